/*
 * Follows one widget through an event filter on it and, in window and screen modes, on its
 * top-level window as well, and emits a signal only when a cached value differs from the newly
 * read one. The constructor fills the parent and visibility caches and picks the window to watch.
 * It then sets m_initialized, and eventFilter ignores every event until that flag is set. The
 * geometry caches start as null rects, so the first Move, Resize or Show reports a geometry.
 * ParentChange and WinIdChange rerun every check, because reparenting can move the widget into
 * another window.
 */
#include "eventfilters/kelgeometrywatcher.h"

#include "utils/kelkitlogging.h"
#include "windows/kelwindow.h"

#include <QDebug>
#include <QEvent>
#include <QWidget>

KelGeometryWatcher::KelGeometryWatcher(QWidget *widget, int mode)
    : QObject(widget), m_mode(mode), m_widget(widget)
{
    // With no widget, no filter is installed and m_initialized stays false, so the watcher never
    // emits anything.
    if (!widget) {
        qCWarning(lcKelApp) << "KelGeometryWatcher needs a widget";
        return;
    }
    widget->installEventFilter(this);
    m_parent = widget->parentWidget();
    m_visible = widget->isVisible();
    // This needs m_widget and m_mode already set, because rewatchWindow reads both.
    rewatchWindow();
    m_initialized = true;
}

KelGeometryWatcher::~KelGeometryWatcher()
{
    // m_watchedWindow is a QPointer: if the window is already deleted, it reads null and nothing
    // is removed.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

void KelGeometryWatcher::updateGeometry()
{
    QWidget *w = m_widget;
    if (!w)
        return;
    switch (m_mode) {
    case LocalGeometry:
        if (w->geometry() != m_geometry) {
            m_geometry = w->geometry();
            emit geometryChanged(m_geometry);
        }
        break;
    // For a window, the content geometry is moved by the window's own position. For example, a
    // window at (100,100) with its content at (116,112) 300x200 gives (16,12) 300x200. A child is
    // mapped into its window's coordinates.
    case WindowGeometry: {
        // A framework window's own is its content, without its shadow.
        const QRect rect = w->isWindow()
                ? KelWindow::contentGeometryOf(w).translated(-w->geometry().topLeft())
                : QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
        if (rect != m_windowGeometry) {
            m_windowGeometry = rect;
            emit windowGeometryChanged(rect);
        }
        break;
    }
    case ScreenGeometry: {
        const QRect rect = w->isWindow() ? KelWindow::contentGeometryOf(w)
                                         : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (rect != m_screenGeometry) {
            m_screenGeometry = rect;
            emit screenGeometryChanged(rect);
        }
        break;
    }
    default:
        break;
    }
}

void KelGeometryWatcher::updateVisibility()
{
    if (!m_widget || m_widget->isVisible() == m_visible)
        return;
    m_visible = m_widget->isVisible();
    emit visibilityChanged(m_visible);
}

void KelGeometryWatcher::updateParent()
{
    if (!m_widget || m_widget->parentWidget() == m_parent)
        return;
    m_parent = m_widget->parentWidget();
    emit parentWidgetChanged(m_parent);
}

void KelGeometryWatcher::rewatchWindow()
{
    QWidget *window = nullptr;
    // In local mode, and for a widget that is its own window, no extra window is watched.
    // Otherwise the current top-level window is watched, so that its moves, resizes and state
    // changes reach updateGeometry.
    if (m_widget && (m_mode == WindowGeometry || m_mode == ScreenGeometry) && !m_widget->isWindow())
        window = m_widget->window();
    // If the window is unchanged, the existing filter stays as it is.
    if (window == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    if (window)
        window->installEventFilter(this);
}

bool KelGeometryWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Drops events that arrive before construction ends and events from a window that is no longer
    // watched.
    if (!m_initialized || (watched != m_widget && watched != m_watchedWindow))
        return false;
    const bool onWindow = watched != m_widget;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        updateGeometry();
        break;
    // Only the watched window's state change (for example, maximising) triggers a geometry check;
    // the widget's own state change does not.
    case QEvent::WindowStateChange:
        if (onWindow)
            updateGeometry();
        break;
    case QEvent::Show:
    case QEvent::ShowToParent:
        updateVisibility();
        updateGeometry();
        break;
    case QEvent::Hide:
        updateVisibility();
        break;
    case QEvent::ParentChange:
    // The parent and window are updated before geometry, so that the geometry is computed against
    // the new window.
    case QEvent::WinIdChange:
        updateParent();
        rewatchWindow();
        updateVisibility();
        updateGeometry();
        break;
    default:
        break;
    }
    // Every event still reaches its target; the watcher only observes.
    return false;
}

#include "moc_kelgeometrywatcher.cpp"
