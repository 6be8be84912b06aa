/*
 * Makes a frameless window behave like a framed one on X11. A hit test maps points in physical
 * screen pixels to resize edges, caption or client, and SystemMoveResize uses it to start the
 * window manager's moves and resizes, whose start and end are re-emitted as signals. Native events
 * feed the trackers of window position and maximized orientations and the custom shadow. The event
 * filter on the window passes native window creation, show, hide, resize, screen changes and state
 * changes on to them. The custom shadow exists only while the system draws no frame, and it gets
 * its native window only once one exists, so construction and WinIdChange both go through
 * updateFrame().
 */
#include "windows/kelnativewindowutils.h"

#include "utils/kelgeometryutils.h"
#include "utils/kelkitlogging.h"
#include "windows/kelcustomshadow.h"
#include "windows/kelwindowframe.h"
#include "windows/platform/maximizedorientations.h"
#include "windows/platform/pointerbuttons.h"
#include "windows/platform/systemmoveresize.h"
#include "windows/platform/windowhints.h"
#include "windows/platform/windowposition.h"

#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <QWindow>

class KelNativeWindowUtils::Private
{
public:
    QWindow *nativeWindow() const;
    bool isClientAreaWidget(const QWidget *widget) const;
    // The content of the window in physical screen pixels: its native
    // rectangle without the shadow's margin.
    QRect contentRect() const;
    HitZone resizeZone(int x, int y) const;
    void updateFrame();

    KelNativeWindowUtils *q = nullptr;
    QPointer<QWidget> window;
    KelWindowFrame *frame = nullptr;
    bool resizable = false;
    bool movable = false;
    QPointer<QWidget> captionWidget;
    QVector<QPointer<QWidget>> clientAreaWidgets;
    QPointer<QWindow> handle;
    bool dwmFrame = false;
    QPointer<KelCustomShadow> customShadow;
    KelPlatform::SystemMoveResize *moveResize = nullptr;
    KelPlatform::WindowPosition position;
    KelPlatform::MaximizedOrientations maximized;
};

QWindow *KelNativeWindowUtils::Private::nativeWindow() const
{
    // Null until the platform window is created, so hit tests and trackers treat a window not yet
    // created as absent.
    QWindow *w = window ? window->windowHandle() : nullptr;
    return w && w->handle() ? w : nullptr;
}

bool KelNativeWindowUtils::Private::isClientAreaWidget(const QWidget *widget) const
{
    // Exact matches only: a child of a registered widget is not client area itself. Destroyed
    // entries turn null and never match, but they stay in the list.
    for (const QPointer<QWidget> &client : clientAreaWidgets) {
        if (client == widget)
            return true;
    }
    return false;
}

QRect KelNativeWindowUtils::Private::contentRect() const
{
    const QRect rect = KelPlatform::nativeWindowRect(nativeWindow());
    // Points in the shadow margin therefore lie outside the content and get HitNone from
    // hitTest().
    return customShadow ? rect.marginsRemoved(customShadow->nativeMargins()) : rect;
}

KelNativeWindowUtils::HitZone KelNativeWindowUtils::Private::resizeZone(int x, int y) const
{
    // There is no resize zone on a maximized or full-screen window, nor before setResizable(true).
    if (!resizable || window->isMaximized() || window->isFullScreen())
        return HitNone;
    const QRect r = contentRect();
    const int left = r.x();
    const int top = r.y();
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    const int band = KelPlatform::resizeBandWidth(window->devicePixelRatioF());
    // An axis is resizable only when its minimum and maximum sizes differ; a fixed-width window
    // gets no left or right edge.
    const bool horizontal = window->minimumWidth() != window->maximumWidth();
    const bool vertical = window->minimumHeight() != window->maximumHeight();
    // The band lies inside the content. Example: content at x 100 with width 800 and a band of 8
    // gives a left edge of 100..107 and a right edge of 892..899.
    const bool inLeft = left <= x && x < left + band;
    const bool inRight = right - band <= x && x < right;
    const bool inTop = top <= y && y < top + band;
    const bool inBottom = bottom - band <= y && y < bottom;

    // Later tests override earlier ones: right beats left and top beats bottom when a window
    // narrower or lower than two bands puts a point in both.
    HitZone zone = HitNone;
    if (horizontal) {
        if (inLeft)
            zone = HitLeft;
        if (inRight)
            zone = HitRight;
    }
    if (vertical) {
        if (inBottom)
            zone = HitBottom;
        if (inTop)
            zone = HitTop;
    }
    // Corners exist only when both axes resize; a point that lies in left, right and top bands
    // resolves to top-right.
    if (horizontal && vertical) {
        if (inLeft && inBottom)
            zone = HitBottomLeft;
        if (inRight && inBottom)
            zone = HitBottomRight;
        if (inLeft && inTop)
            zone = inRight ? HitTopRight : HitTopLeft;
        else if (inRight && inTop)
            zone = HitTopRight;
    }
    return zone;
}

void KelNativeWindowUtils::Private::updateFrame()
{
    if (dwmFrame) {
        // Deleting through the QPointer nulls it, and deleting null does nothing when no shadow
        // exists.
        delete customShadow;
        return;
    }
    if (!customShadow) {
        customShadow = new KelCustomShadow(q, window, frame);
        // Forwarded signal to signal, so users of the utils hear of margin changes without
        // reaching the shadow.
        QObject::connect(customShadow, &KelCustomShadow::marginsChanged, q,
                         &KelNativeWindowUtils::shadowMarginsChanged);
    }
    // Without a native window the shadow waits; WinIdChange calls this again once one exists.
    if (nativeWindow())
        customShadow->updateShadowWindow();
}

KelNativeWindowUtils::KelNativeWindowUtils(QWidget *window)
    : QObject(window), d(std::make_unique<Private>())
{
    d->q = this;
    d->window = window;
    d->frame = new KelWindowFrame(this, window);
    // The hit-test callback receives points in physical screen pixels and answers with the zone as
    // an int.
    d->moveResize = new KelPlatform::SystemMoveResize(
            window, [this](const QPoint &p) { return int(hitTest(p.x(), p.y())); }, this);
    connect(d->moveResize, &KelPlatform::SystemMoveResize::moveStarted, this, [this] {
        qCInfo(lcKelApp) << "System move started";
        emit moveByUserStarted();
    });
    connect(d->moveResize, &KelPlatform::SystemMoveResize::moveFinished, this, [this] {
        qCInfo(lcKelApp) << "System move finished";
        emit moveByUserFinished();
    });
    connect(d->moveResize, &KelPlatform::SystemMoveResize::resizeStarted, this, [this] {
        qCInfo(lcKelApp) << "System resize started";
        emit resizeByUserStarted();
    });
    connect(d->moveResize, &KelPlatform::SystemMoveResize::resizeFinished, this, [this] {
        qCInfo(lcKelApp) << "System resize finished";
        emit resizeByUserFinished();
    });
    d->updateFrame();
    // A filter only: every event still reaches the window, because eventFilter() returns false.
    if (window)
        window->installEventFilter(this);
}

KelNativeWindowUtils::~KelNativeWindowUtils() = default;

void KelNativeWindowUtils::setResizable(bool resizable)
{
    d->resizable = resizable;
}

void KelNativeWindowUtils::setMovable(bool movable)
{
    d->movable = movable;
}

void KelNativeWindowUtils::setUseDwmShadow(bool on)
{
    // The same value neither deletes nor rebuilds the shadow.
    if (d->dwmFrame == on)
        return;
    d->dwmFrame = on;
    d->updateFrame();
}

bool KelNativeWindowUtils::usesDwmShadow() const
{
    return d->dwmFrame;
}

void KelNativeWindowUtils::setTitleBar(QWidget *titleBar)
{
    d->captionWidget = titleBar;
}

void KelNativeWindowUtils::addClientAreaWidget(QWidget *widget)
{
    if (!widget || d->isClientAreaWidget(widget))
        return;
    d->clientAreaWidgets.append(widget);
}

void KelNativeWindowUtils::addClientAreaWidgets(const QList<QWidget *> &widgets)
{
    for (QWidget *widget : widgets)
        addClientAreaWidget(widget);
}

KelWindowFrame *KelNativeWindowUtils::windowFrame() const
{
    return d->frame;
}

KelCustomShadow *KelNativeWindowUtils::customShadow() const
{
    return d->customShadow;
}

QSize KelNativeWindowUtils::clientSize() const
{
    if (!d->window)
        return QSize();
    const double ratio = d->window->devicePixelRatioF();
    // Example: 801 by 600 at ratio 1.25 gives 1001 by 750, since 1001.25 rounds to 1001.
    return QSize(qRound(d->window->width() * ratio), qRound(d->window->height() * ratio));
}

Qt::Orientations KelNativeWindowUtils::maximizedOrientations() const
{
    return d->maximized.orientations();
}

bool KelNativeWindowUtils::isSystemMoveInProgress() const
{
    return d->moveResize->isMoveInProgress();
}

bool KelNativeWindowUtils::isInSizeMoveLoop() const
{
    return d->moveResize->isMoveInProgress() || d->moveResize->isResizeInProgress();
}

KelNativeWindowUtils::HitZone KelNativeWindowUtils::hitTest(int x, int y) const
{
    QWindow *handle = d->nativeWindow();
    if (!handle)
        return HitNone;
    // Edge bands come first, so a caption that reaches the window's edge still resizes there.
    const HitZone band = d->resizeZone(x, y);
    if (band != HitNone)
        return band;

    const QPoint point(x, y);
    QWidget *caption = d->captionWidget;
    if (d->movable && caption && caption->isVisible()
        && caption->rect().contains(KelUtils::mapDeviceToWidget(caption, point))) {
        // childAt() returns the deepest child at the point, and that widget itself must be
        // registered to count as client.
        QWidget *child = d->window->childAt(KelUtils::mapDeviceToWidget(d->window, point));
        return child && d->isClientAreaWidget(child) ? HitClient : HitCaption;
    }

    const QRect r = d->contentRect();
    // The strict comparisons leave out the content's outermost rows and columns; only the resize
    // band covers them, and only when the window is resizable.
    const bool inside = r.x() < x && x < r.x() + r.width() && r.y() < y && y < r.y() + r.height();
    return inside ? HitClient : HitNone;
}

bool KelNativeWindowUtils::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    // The X11 window manager asks the window nothing; moves and resizes
    // are requested from the mouse events (SystemMoveResize). The window's
    // position and its shadow follow its being mapped and framed.
    Q_UNUSED(result)
    d->position.setWindow(d->nativeWindow());
    // The trackers are pointed at the current native window before each message, so they follow
    // one that is made anew.
    d->position.nativeEvent(eventType, message);
    d->maximized.setWindow(d->nativeWindow());
    if (d->maximized.nativeEvent(eventType, message))
        emit maximizedOrientationsChanged(d->maximized.orientations());
    if (d->customShadow)
        d->customShadow->nativeEvent(eventType, message);
    // Returning false lets Qt handle every message as usual.
    return false;
}

bool KelNativeWindowUtils::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != d->window)
        return false;
    switch (event->type()) {
    case QEvent::WinIdChange: {
        QWindow *handle = d->nativeWindow();
        if (!handle) {
            qCCritical(lcKelApp) << "WinIdChange but not created";
            break;
        }
        // Only a second, different native window is logged; the first creation is not.
        if (d->handle && d->handle != handle)
            qCWarning(lcKelApp) << "WinId changed:" << handle->winId();
        d->handle = handle;
        // Both the move and resize helper and the shadow are bound to the new native window.
        d->moveResize->attach();
        d->updateFrame();
        break;
    }
    case QEvent::Show:
        d->moveResize->attach();
        if (d->customShadow)
            d->customShadow->updateVisibility();
        break;
    case QEvent::Hide:
        if (d->customShadow)
            d->customShadow->updateVisibility();
        break;
    case QEvent::Resize:
        if (d->customShadow)
            d->customShadow->updateGeometry();
        break;
    case QEvent::ScreenChangeInternal:
        // The margin fits the new screen.
        if (d->customShadow) {
            // The margin is decided first, so updateGeometry() builds the image for the new
            // screen's pixel ratio with that margin.
            d->customShadow->updateMargins(true);
            d->customShadow->updateGeometry();
        }
        break;
    case QEvent::WindowStateChange:
        // The window manager placed the window for its new state.
        if (d->customShadow)
            d->customShadow->updateMargins(false);
        break;
    default:
        break;
    }
    return false;
}

void KelNativeWindowUtils::startSystemMove(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window || !window->isVisible())
        return;
    // The utils are looked up as a direct child of the widget's window; a window without them
    // falls back to Qt's own system move.
    auto *utils = window->findChild<KelNativeWindowUtils *>(QString(), Qt::FindDirectChildrenOnly);
    if (utils) {
        utils->d->moveResize->startMove();
    } else if (QWindow *handle = window->windowHandle(); handle && KelPlatform::isLeftButtonHeld()) {
        handle->startSystemMove();
    }
}

void KelNativeWindowUtils::forcedActivateWindow(QWidget *widget)
{
    if (!KelPlatform::forceActivate(widget))
        qCCritical(lcKelApp) << "Has no created native toplevel window";
}

void KelNativeWindowUtils::setStaysOnTop(QWidget *widget, bool on)
{
    KelPlatform::setStaysOnTop(widget, on);
}

void KelNativeWindowUtils::setShowWithoutActivating(QWidget *widget, bool on)
{
    KelPlatform::setShowWithoutActivating(widget, on);
}

void KelNativeWindowUtils::setShowInTaskbar(QWidget *widget, bool on)
{
    KelPlatform::setShowInTaskbar(widget, on);
}

bool KelNativeWindowUtils::isDwmCompositionEnabled()
{
    return false;
}

bool KelNativeWindowUtils::isWindows10OrGreater(int build)
{
    Q_UNUSED(build)
    return false;
}

#include "moc_kelnativewindowutils.cpp"
