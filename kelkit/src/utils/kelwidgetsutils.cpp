/*
 * Small helpers on widgets and their windows; the notable one runs a callback after a widget's
 * native window is first exposed. ExposeWatcher, a child of the widget, filters the widget's Show
 * events to pick up its native window once one exists, then that window's Expose events. On the
 * first exposure it queues the call with the widget as context and deletes itself.
 */
#include "utils/kelwidgetsutils.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Waits for the first expose of a widget's native window, which it may not
// have yet; a child of the widget, gone once it has called.
class ExposeWatcher : public QObject
{
public:
    ExposeWatcher(QWidget *widget, std::function<void()> call)
        : QObject(widget), m_widget(widget), m_call(std::move(call))
    {
        widget->installEventFilter(this);
        watchNativeWindow();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Show)
            watchNativeWindow();
        else if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
            finish();
        return false;
    }

private:
    void watchNativeWindow()
    {
        QWindow *window = m_widget->windowHandle();
        // Nothing to do when there is no native window yet, or when this window is already
        // watched, since Show comes with every showing.
        if (!window || window == m_window)
            return;
        m_window = window;
        window->installEventFilter(this);
        if (window->isExposed())
            finish();
    }

    void finish()
    {
        m_widget->removeEventFilter(this);
        if (m_window)
            m_window->removeEventFilter(this);
        // Queued: after the window's own handling of the expose.
        QTimer::singleShot(0, m_widget, std::move(m_call));
        deleteLater();
    }

    QWidget *m_widget;
    QPointer<QWindow> m_window;
    std::function<void()> m_call;
};

} // namespace

namespace KelUtils {

QWidget *topLevelOwnerWindow(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    // Climbs from a window to the window of its parent widget until a window has no parent.
    while (QWidget *owner = window->parentWidget())
        window = owner->window();
    return window;
}

void setRetainSizeWhenHidden(QWidget *widget, bool retain)
{
    if (!widget)
        return;
    QSizePolicy policy = widget->sizePolicy();
    // Sets the policy only on a change, so an unchanged call triggers no layout update.
    if (policy.retainSizeWhenHidden() == retain)
        return;
    policy.setRetainSizeWhenHidden(retain);
    widget->setSizePolicy(policy);
}

void callOnceExposed(QWidget *window, std::function<void()> call)
{
    // A null widget or an empty call does nothing; the watcher is owned by the widget.
    if (window && call)
        new ExposeWatcher(window, std::move(call));
}

} // namespace KelUtils
