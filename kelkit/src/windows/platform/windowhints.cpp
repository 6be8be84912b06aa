/*
 * Carries out the window-level requests of windowhints.h on X11 through XCB and Qt. Flag changes
 * go through setWindowFlags, which swaps the flags in place on a created window so it is not
 * hidden and shown again. State requests for a mapped window go to the window manager as
 * _NET_WM_STATE or WM_CHANGE_STATE client messages sent to the root window. Otherwise they fall
 * back on Qt's own show calls. Atom names are interned on first use and kept in a process-wide
 * table afterwards.
 */
#include "windows/platform/windowhints.h"

#include "utils/kelkitlogging.h"

#include <QApplication>
#include <QDebug>
#include <QHash>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Releases XCB replies, which the caller owns and must free with free().
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

// Answers from the cache after the first call for a name. The first call sends the intern request
// and waits for its reply, which costs one round trip to the X server. A failed reply caches
// XCB_NONE, so that name is never asked for again.
xcb_atom_t atom(const char *name)
{
    // Process-wide and unlocked, relying on the GUI-thread-only rule of the header.
    static QHash<QByteArray, xcb_atom_t> atoms;
    const QByteArray key(name);
    auto it = atoms.constFind(key);
    if (it != atoms.constEnd())
        return *it;
    xcb_connection_t *connection = QX11Info::connection();
    // only_if_exists is false, so the server creates the atom when it does not exist yet.
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, false, uint16_t(key.size()),
                                                  key.constData()),
                                  nullptr));
    // A null reply, meaning the request failed, gives XCB_NONE.
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    atoms.insert(key, value);
    return value;
}

// The window's X11 window while the window manager has it; XCB_NONE
// otherwise.
xcb_window_t mappedNativeWindow(const QWidget *window)
{
    if (!QX11Info::isPlatformX11() || !window->isVisible())
        return XCB_NONE;
    const QWindow *handle = window->windowHandle();
    return handle && handle->handle() ? xcb_window_t(handle->winId()) : XCB_NONE;
}

// A request to the window manager about the window, sent to the root window
// as the window manager specifications ask.
void sendToWindowManager(xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5])
{
    xcb_client_message_event_t event;
    // The event is sent as raw bytes, so it is zeroed first and no unset byte carries stale
    // memory.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the payload five 32-bit values, which data32 receives below.
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    // The window manager selects substructure redirect on the root window, so a message sent there
    // with these masks reaches it. Propagate is false.
    xcb_send_event(QX11Info::connection(), false, QX11Info::appRootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

// _NET_WM_STATE's actions; the source is an application.
constexpr uint32_t StateRemove = 0;
constexpr uint32_t StateAdd = 1;
constexpr uint32_t SourceApplication = 1;
// ICCCM's states and WM_HINTS' state flag.
constexpr uint32_t IconicState = 3;
constexpr uint32_t NormalState = 1;
constexpr uint32_t StateHint = 1u << 1;
// WM_HINTS is nine 32-bit fields: the flags are field 0, and initial_state is field 2, which
// StateHint in the flags marks as valid.
constexpr int WmHintsLength = 9;
constexpr int WmHintsInitialState = 2;

// One _NET_WM_STATE message can change two properties at once, as maximizing does with its
// vertical and horizontal atoms. Without a second one, that slot holds XCB_NONE.
void setNetWmState(xcb_window_t window, bool on, const char *first, const char *second = nullptr)
{
    sendToWindowManager(window, atom("_NET_WM_STATE"),
                        {on ? StateAdd : StateRemove, atom(first),
                         second ? atom(second) : xcb_atom_t(XCB_NONE), SourceApplication, 0});
}

// Qt's own request: it takes the state at once.
void requestFromQt(QWidget *window, Qt::WindowStates states)
{
    // When several bits are set, minimized wins over full screen and full screen over maximized.
    // An empty set restores the window.
    if (states & Qt::WindowMinimized)
        window->showMinimized();
    else if (states & Qt::WindowFullScreen)
        window->showFullScreen();
    else if (states & Qt::WindowMaximized)
        window->showMaximized();
    else
        window->showNormal();
}

// A shown window takes new flags without being hidden and shown again;
// one not yet created keeps them for its creation.
void setWindowFlags(QWidget *window, Qt::WindowFlags flags)
{
    // Equal flags return early, so a created window is not touched needlessly.
    if (window->windowFlags() == flags)
        return;
    QWindow *handle = window->windowHandle();
    // On a created native window, overrideWindowFlags only records the flags on the widget, and
    // QWindow::setFlags applies them to the existing native window. This avoids the hide that
    // QWidget::setWindowFlags causes.
    if (handle && handle->handle()) {
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

// Changes one flag and keeps the rest: adding WindowStaysOnTopHint to Qt::Window gives Qt::Window
// | WindowStaysOnTopHint.
void setWindowFlag(QWidget *window, Qt::WindowType flag, bool on)
{
    const Qt::WindowFlags flags = window->windowFlags();
    setWindowFlags(window, on ? flags | flag : flags & ~flag);
}

} // namespace

namespace KelPlatform {

void setStaysOnTop(QWidget *widget, bool on)
{
    if (widget)
        setWindowFlag(widget->window(), Qt::WindowStaysOnTopHint, on);
}

void setShowWithoutActivating(QWidget *widget, bool on)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    // The attribute governs the show and the flag governs focus afterwards, so both are set
    // together.
    window->setAttribute(Qt::WA_ShowWithoutActivating, on);
    setWindowFlag(window, Qt::WindowDoesNotAcceptFocus, on);
}

void setShowInTaskbar(QWidget *widget, bool on)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    // Only the type bits are replaced; every hint bit stays. For example, Qt::Window |
    // WindowStaysOnTopHint with on false becomes Qt::Tool | WindowStaysOnTopHint.
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowFlags type = on ? Qt::Window : Qt::Tool;
    // A popup keeps its type whatever on asks.
    if ((flags & Qt::WindowType_Mask) == Qt::Popup)
        return;
    setWindowFlags(window, (flags & ~Qt::WindowType_Mask) | type);
}

// Needs a created native window. It returns true once the requests are made, whatever the window
// manager then does with them.
bool forceActivate(QWidget *widget)
{
    if (!widget)
        return false;
    QWidget *window = widget->window();
    QWindow *handle = window->windowHandle();
    if (!handle || !handle->handle())
        return false;
    window->raise();
    handle->requestActivate();
    // Activation arrives later or not at all (focus stealing prevention);
    // an alert is dropped by Qt as soon as the window is activated.
    QApplication::alert(window);
    return true;
}

QEvent::Type leavingNormalStateEventType()
{
    // Registered on the first call and the same type returned on every later one. The static local
    // makes the registration happen once.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void requestWindowState(QWidget *widget, Qt::WindowStates states)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    const Qt::WindowStates filling = Qt::WindowMaximized | Qt::WindowFullScreen;
    // Sent synchronously before any request, and only when going into maximized or full screen
    // from neither. A maximized window asked for full screen gets no such event.
    if ((states & filling) && !(window->windowState() & filling)) {
        QEvent leaving(leavingNormalStateEventType());
        QCoreApplication::sendEvent(window, &leaving);
    }
    // A hidden window, one without a native window, or a non-X11 platform takes Qt's path instead.
    const xcb_window_t native = mappedNativeWindow(window);
    if (native == XCB_NONE) {
        requestFromQt(window, states);
        return;
    }
    // Qt learns the state from the window manager's answer, so that a
    // refused request changes nothing.
    const Qt::WindowStates current = window->windowState();
    // The XOR keeps only the bits that differ, so a message goes out only for a state that
    // changes. From Maximized to Maximized | FullScreen, only the full-screen message is sent.
    const Qt::WindowStates changed = current ^ states;
    if (changed & Qt::WindowMaximized)
        setNetWmState(native, states & Qt::WindowMaximized, "_NET_WM_STATE_MAXIMIZED_VERT",
                      "_NET_WM_STATE_MAXIMIZED_HORZ");
    if (changed & Qt::WindowFullScreen)
        setNetWmState(native, states & Qt::WindowFullScreen, "_NET_WM_STATE_FULLSCREEN");
    if (changed & Qt::WindowMinimized) {
        // Minimizing is the ICCCM WM_CHANGE_STATE message with IconicState. Leaving the minimized
        // state maps the window again.
        if (states & Qt::WindowMinimized)
            sendToWindowManager(native, atom("WM_CHANGE_STATE"), {IconicState, 0, 0, 0, 0});
        else
            xcb_map_window(QX11Info::connection(), native);
    }
    // Flushed so the requests leave now instead of waiting in XCB's output buffer.
    xcb_flush(QX11Info::connection());
    qCInfo(lcKelApp) << "Asked the window manager for" << states;
}

void clearIconicStart(QWidget *widget)
{
    const QWindow *handle = widget ? widget->window()->windowHandle() : nullptr;
    if (!QX11Info::isPlatformX11() || !handle || !handle->handle())
        return;
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_window_t window = xcb_window_t(handle->winId());
    // Reads only the first nine fields of WM_HINTS.
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, false, window, XCB_ATOM_WM_HINTS,
                                                    XCB_ATOM_WM_HINTS, 0, WmHintsLength),
                                   nullptr));
    // A missing property, a wrong format or fewer than nine fields leaves the hints alone.
    if (!reply || reply->format != 32
        || xcb_get_property_value_length(reply.get()) < int(WmHintsLength * sizeof(uint32_t)))
        return;
    uint32_t hints[WmHintsLength];
    std::memcpy(hints, xcb_get_property_value(reply.get()), sizeof hints);
    // The initial state is rewritten only when the flags mark it valid and it is iconic.
    if (!(hints[0] & StateHint) || hints[WmHintsInitialState] != IconicState)
        return;
    hints[WmHintsInitialState] = NormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, WmHintsLength, hints);
    xcb_flush(connection);
}

} // namespace KelPlatform
