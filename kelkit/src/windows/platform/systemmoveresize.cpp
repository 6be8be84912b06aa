/*
 * Moves and resizes a frameless widget's window from presses on its caption and resize band. An
 * event filter on the window's QWindow hands mouse events to Private::mouseEvent, which asks the
 * zone function what lies under the pointer: a band press begins a resize at once, and a caption
 * press begins a move only after a drag past DragThreshold. begin first asks the window manager
 * through startSystemMove or startSystemResize. When the manager takes over, the next press,
 * release or Enter, or a poll that finds the button up, ends the operation; otherwise follow sets
 * the geometry itself until the left release. Each operation emits a started and a finished
 * signal.
 */
#include "windows/platform/systemmoveresize.h"

#include "utils/kelkitlogging.h"
#include "windows/platform/hitzone.h"
#include "windows/platform/pointerbuttons.h"
#include "windows/platform/windowhints.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QX11Info>
#include <qpa/qwindowsysteminterface.h>

namespace {

using Zone = KelPlatform::HitZones::HitZone;

// How often the pointer is asked whether the window manager's move or
// resize has ended.
constexpr int PointerPollMs = 50;
// A caption drag starts moving past this Manhattan distance.
constexpr int DragThreshold = 4;

// Maps a resize zone to the edges it moves; any other zone, caption and client included, gives no
// edges.
Qt::Edges edgesOf(int zone)
{
    switch (zone) {
    case Zone::HitLeft:
        return Qt::LeftEdge;
    case Zone::HitTop:
        return Qt::TopEdge;
    case Zone::HitRight:
        return Qt::RightEdge;
    case Zone::HitBottom:
        return Qt::BottomEdge;
    case Zone::HitTopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case Zone::HitTopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case Zone::HitBottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case Zone::HitBottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return Qt::Edges();
    }
}

// The two diagonal pairs pick the diagonal cursors, a single left or right edge the horizontal
// one, and anything else the vertical one.
Qt::CursorShape cursorOf(Qt::Edges edges)
{
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

} // namespace

namespace KelPlatform {

int resizeBandWidth(double devicePixelRatio)
{
    // Example: a ratio of 1 gives 8 pixels, 1.5 gives 10, 2 gives 12.
    return qRound(4 + 4 * devicePixelRatio);
}

QPoint toNativePosition(const QWindow *window, const QPointF &globalPos)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        return globalPos.toPoint();
    // Qt scales logical coordinates around each screen's top-left corner,
    // which is the same in logical and physical pixels.
    const QPointF origin = screen->geometry().topLeft();
    const double ratio = window->devicePixelRatio();
    // Example: on a screen at (1920, 0) with ratio 2, logical (2020, 50) maps to native (2120,
    // 100).
    return (origin + (globalPos - origin) * ratio).toPoint();
}

QRect nativeWindowRect(const QWindow *window)
{
    if (!window)
        return QRect();
    // The frame geometry includes any window manager frame; the size is scaled and rounded apart
    // from the position.
    const QRect frame = window->frameGeometry();
    const QPoint topLeft = toNativePosition(window, frame.topLeft());
    const double ratio = window->devicePixelRatio();
    return QRect(topLeft, QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
}

class SystemMoveResize::Private
{
public:
    enum class Operation { None, Move, Resize };

    bool mouseEvent(QMouseEvent *event);
    bool begin(Operation what, Qt::Edges which);
    // How the mouse came back from the window manager, when it ran it.
    enum class Return { Release, Press, Other };
    void finish(Return how = Return::Release);
    void releaseButtonInQt();
    void follow(const QPoint &globalPos);
    void showZoneCursor(int zone, const QPoint &globalPos);
    void restoreCursor(const QPoint &globalPos);
    void toggleMaximized();
    int zoneAt(const QMouseEvent *event) const;

    SystemMoveResize *q = nullptr;
    QPointer<QWidget> window;
    ZoneFunction zoneFunction;
    QPointer<QWindow> handle;

    Operation operation = Operation::None;
    // The window manager runs the operation and holds the mouse.
    bool byManager = false;
    Qt::Edges edges;
    QPoint origin;
    QRect startGeometry;

    QPoint lastGlobalPos;
    bool captionPressed = false;
    QPoint pressGlobalPos;
    bool bandCursorShown = false;
    QTimer pointerPoll;
};

int SystemMoveResize::Private::zoneAt(const QMouseEvent *event) const
{
    // Without a zone function every point is client area, so no press starts anything.
    return zoneFunction ? zoneFunction(toNativePosition(handle, event->screenPos()))
                        : int(Zone::HitClient);
}

bool SystemMoveResize::Private::mouseEvent(QMouseEvent *event)
{
    const QPoint globalPos = event->screenPos().toPoint();
    lastGlobalPos = globalPos;
    const QEvent::Type type = event->type();

    // While an operation runs, events never reach the zone handling below.
    if (operation != Operation::None) {
        // With the manager holding the mouse, moves are left to Qt; a press or release means the
        // mouse came back.
        if (byManager) {
            // The manager gave the mouse back: its operation is over.
            if (type == QEvent::MouseButtonPress)
                finish(Return::Press);
            else if (type == QEvent::MouseButtonRelease)
                finish(Return::Release);
            else
                return false;
        } else {
            // A self-run operation consumes every move and press; only the left release ends it.
            if (type == QEvent::MouseMove) {
                follow(globalPos);
            } else if (type == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton) {
                follow(globalPos);
                finish();
                // Qt's own press bookkeeping ends with the release.
                return false;
            }
            return true;
        }
    }

    switch (type) {
    case QEvent::MouseButtonPress: {
        // Other buttons are consumed while a caption press waits for its drag, so widgets don't
        // see them meanwhile.
        if (event->button() != Qt::LeftButton)
            return captionPressed;
        const int zone = zoneAt(event);
        const Qt::Edges which = edgesOf(zone);
        if (which) {
            // A band press is consumed whether or not begin starts a resize.
            begin(Operation::Resize, which);
            return true;
        }
        if (zone == Zone::HitCaption) {
            captionPressed = true;
            pressGlobalPos = globalPos;
            return true;
        }
        return false;
    }
    case QEvent::MouseMove:
        if (captionPressed) {
            // A move with the left button already up means its release never came here; the
            // pending caption press is dropped and the move passes on.
            if (!(event->buttons() & Qt::LeftButton)) {
                captionPressed = false;
                return false;
            }
            // Example: a press at (100, 100) and a move to (103, 102) are 5 apart, past the
            // threshold of 4, so the move begins.
            if ((globalPos - pressGlobalPos).manhattanLength() > DragThreshold) {
                captionPressed = false;
                begin(Operation::Move, Qt::Edges());
            }
            return true;
        }
        // Only a hovering pointer changes the cursor, so a drag that started in a widget keeps the
        // widget's cursor.
        if (event->buttons() == Qt::NoButton)
            showZoneCursor(zoneAt(event), globalPos);
        return false;
    case QEvent::MouseButtonRelease:
        // A release before the threshold was crossed is a plain click on the caption, consumed
        // without moving.
        if (captionPressed && event->button() == Qt::LeftButton) {
            captionPressed = false;
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick: {
        if (event->button() != Qt::LeftButton)
            return false;
        const int zone = zoneAt(event);
        if (zone == Zone::HitCaption) {
            captionPressed = false;
            toggleMaximized();
            return true;
        }
        // A double click in the band is consumed so widgets under it don't see it; in client area
        // it passes on.
        return bool(edgesOf(zone));
    }
    default:
        return false;
    }
}

bool SystemMoveResize::Private::begin(Operation what, Qt::Edges which)
{
    // One operation at a time, and only for a shown window.
    if (operation != Operation::None || !window || !window->isVisible())
        return false;
    // A press or drag read after the user let go: a window manager's
    // operation would wait for a release that has happened already and
    // take the user's next click to end.
    if (!isLeftButtonHeld()) {
        qCInfo(lcKelApp) << "System" << (what == Operation::Move ? "move" : "resize")
                         << "not started: the left button is up";
        return false;
    }
    operation = what;
    edges = which;
    // Without a QWindow, or when the manager refuses, byManager stays false and follow runs the
    // operation.
    if (handle)
        byManager = what == Operation::Move ? handle->startSystemMove()
                                            : handle->startSystemResize(which);
    if (!byManager) {
        // Deltas are taken from the last event's position; before any event, QCursor::pos() is
        // used.
        origin = lastGlobalPos.isNull() ? QCursor::pos() : lastGlobalPos;
        startGeometry = window->geometry();
    } else if (QX11Info::isPlatformX11()) {
        pointerPoll.start();
    }
    if (what == Operation::Move)
        emit q->moveStarted();
    else
        emit q->resizeStarted();
    return true;
}

void SystemMoveResize::Private::finish(Return how)
{
    // The state is cleared before the signals go out, so a slot that starts a new operation finds
    // none in progress.
    const Operation finished = operation;
    const bool ranByManager = byManager;
    operation = Operation::None;
    byManager = false;
    pointerPoll.stop();
    // A press or release that ended it came through Qt already; only an end seen another way needs
    // a synthetic release.
    if (ranByManager && how == Return::Other)
        releaseButtonInQt();
    if (finished == Operation::Move)
        emit q->moveFinished();
    else if (finished == Operation::Resize)
        emit q->resizeFinished();
}

// The window manager took the release of the button that started its
// operation; without it Qt would take the button as still held, and widgets
// entered later would not show hover.
void SystemMoveResize::Private::releaseButtonInQt()
{
    if (!handle || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    const QPoint global = QCursor::pos();
    // Synchronous delivery makes Qt's button state up to date by the time finish emits its signal.
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            handle, handle->mapFromGlobal(global), global,
            QGuiApplication::mouseButtons() & ~Qt::LeftButton, Qt::LeftButton,
            QEvent::MouseButtonRelease, QGuiApplication::keyboardModifiers());
}

void SystemMoveResize::Private::follow(const QPoint &globalPos)
{
    if (!window)
        return;
    // Both move and resize take the pointer's offset from the press point and apply it to the
    // starting geometry.
    const QPoint delta = globalPos - origin;
    if (operation == Operation::Move) {
        window->move(startGeometry.topLeft() + delta);
        return;
    }
    const QSize minimum = window->minimumSize();
    const QSize maximum = window->maximumSize();
    QRect geometry = startGeometry;
    if (edges & Qt::LeftEdge) {
        const int width = qBound(minimum.width(), startGeometry.width() - delta.x(),
                                 maximum.width());
        // The right side stays put while the left moves. Example: a right of 499 and a width
        // bounded to 300 give a left of 200.
        geometry.setLeft(startGeometry.right() + 1 - width);
    } else if (edges & Qt::RightEdge) {
        geometry.setWidth(
                qBound(minimum.width(), startGeometry.width() + delta.x(), maximum.width()));
    }
    if (edges & Qt::TopEdge) {
        const int height = qBound(minimum.height(), startGeometry.height() - delta.y(),
                                  maximum.height());
        geometry.setTop(startGeometry.bottom() + 1 - height);
    } else if (edges & Qt::BottomEdge) {
        geometry.setHeight(
                qBound(minimum.height(), startGeometry.height() + delta.y(), maximum.height()));
    }
    // The geometry is set only when it differs from the window's current one.
    if (geometry != window->geometry())
        window->setGeometry(geometry);
}

void SystemMoveResize::Private::showZoneCursor(int zone, const QPoint &globalPos)
{
    const Qt::Edges which = edgesOf(zone);
    if (!which) {
        restoreCursor(globalPos);
        return;
    }
    // Widgets entered on the way set their own cursor on the window; the
    // next move in the band takes it back.
    const Qt::CursorShape shape = cursorOf(which);
    // Set only on a change of shape, so moves within the band don't set the cursor each time.
    if (handle && handle->cursor().shape() != shape)
        handle->setCursor(shape);
    bandCursorShown = true;
}

void SystemMoveResize::Private::restoreCursor(const QPoint &globalPos)
{
    if (!bandCursorShown || !handle || !window)
        return;
    bandCursorShown = false;
    // The cursor goes back to that of the widget under the pointer, or to the window's own.
    QWidget *under = window->childAt(window->mapFromGlobal(globalPos));
    handle->setCursor((under ? under : window.data())->cursor());
}

void SystemMoveResize::Private::toggleMaximized()
{
    // Only a window that offers a maximize button toggles on a caption double click.
    if (!window || !(window->windowFlags() & Qt::WindowMaximizeButtonHint))
        return;
    // XOR flips only the maximized bit and keeps the other state flags, such as minimized or full
    // screen.
    requestWindowState(window, window->windowState() ^ Qt::WindowMaximized);
}

SystemMoveResize::SystemMoveResize(QWidget *window, ZoneFunction zoneAt, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->window = window;
    d->zoneFunction = std::move(zoneAt);
    d->pointerPoll.setInterval(PointerPollMs);
    // Catches the end the manager never reports to the window: a release outside the window that
    // never comes back as an event.
    connect(&d->pointerPoll, &QTimer::timeout, this, [this] {
        if (!isLeftButtonHeld())
            d->finish(Private::Return::Other);
    });
    attach();
}

SystemMoveResize::~SystemMoveResize()
{
    // The filter comes off so the QWindow stops calling into this object once it is gone.
    if (d->handle)
        d->handle->removeEventFilter(this);
}

// Follows the widget's current QWindow: moves the filter from the old handle to the new one; with
// the same handle it does nothing.
void SystemMoveResize::attach()
{
    QWindow *handle = d->window ? d->window->windowHandle() : nullptr;
    if (handle == d->handle)
        return;
    if (d->handle)
        d->handle->removeEventFilter(this);
    d->handle = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool SystemMoveResize::startMove()
{
    return d->begin(Private::Operation::Move, Qt::Edges());
}

bool SystemMoveResize::isMoveInProgress() const
{
    return d->operation == Private::Operation::Move;
}

bool SystemMoveResize::isResizeInProgress() const
{
    return d->operation == Private::Operation::Resize;
}

bool SystemMoveResize::eventFilter(QObject *watched, QEvent *event)
{
    // Events from a QWindow this object no longer follows pass by.
    if (watched != d->handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return d->mouseEvent(static_cast<QMouseEvent *>(event));
    case QEvent::Enter:
        // Entering the window while the manager runs its operation means the manager has let go of
        // the mouse.
        if (d->byManager)
            d->finish(Private::Return::Other);
        return false;
    case QEvent::Hide:
        // A hidden window ends any operation and any pending caption drag.
        d->captionPressed = false;
        if (d->operation != Private::Operation::None)
            d->finish(Private::Return::Other);
        return false;
    default:
        return false;
    }
}

} // namespace KelPlatform

#include "moc_systemmoveresize.cpp"
