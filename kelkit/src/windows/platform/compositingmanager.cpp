/*
 * Tracks whether an X11 compositing manager is running by watching who owns the per-screen
 * _NET_WM_CM_S selection, using the XFixes extension. One watcher is made lazily as a child of the
 * application. Its constructor reads the current state from QX11Info, then asks for
 * selection-owner events on the root window and installs itself as a native event filter. Each
 * matching notify sets the running state from whether the selection has an owner, and
 * runningChanged is emitted only on a real change. An override set by setOverride() takes
 * precedence in isRunning() and silences the display's own change reports while it is in force.
 */
#include "windows/platform/compositingmanager.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QX11Info>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace {

// -1 means no override; 0 or 1 fixes isRunning()'s answer.
int overrideState = -1;
// A QPointer, so instance() builds a new watcher should the old one be deleted.
QPointer<KelPlatform::CompositingManager> theInstance;

bool displayHasCompositingManager()
{
    return QX11Info::isPlatformX11() && QX11Info::isCompositingManagerRunning();
}

} // namespace

namespace KelPlatform {

// Hears the X server report a new owner of the compositing manager's
// selection, or its loss, on the root window.
class CompositingManager::Private : public QAbstractNativeEventFilter
{
public:
    explicit Private(CompositingManager *q) : q(q) { }

    void watchSelection();
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
    void setDisplayRunning(bool running);

    CompositingManager *const q;
    bool displayRunning = false;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t selection = XCB_NONE;
    // XFixes event codes are offset by the extension's first_event, which is known only at run
    // time; the value stays 0 until watchSelection() succeeds.
    uint8_t selectionNotifyType = 0;
};

void CompositingManager::Private::watchSelection()
{
    if (!QX11Info::isPlatformX11())
        return;
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    // Without XFixes no change is ever heard, so the state read in the constructor stays as it is.
    if (!xfixes || !xfixes->present)
        return;
    // The selection name ends in the application's screen number, e.g. screen 0 gives
    // _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(QX11Info::appScreen());
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection,
                                                          xcb_intern_atom(connection, false,
                                                                          name.size(),
                                                                          name.constData()),
                                                          nullptr);
    if (!atom)
        return;
    selection = atom->atom;
    std::free(atom);
    root = QX11Info::appRootWindow();
    selectionNotifyType = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    xcb_xfixes_select_selection_input(
            connection, root, selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Flushing sends the request at once instead of leaving it until the next outgoing request.
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool CompositingManager::Private::nativeEventFilter(const QByteArray &eventType, void *message,
                                                    long *)
{
    // The selection stays XCB_NONE when watchSelection() gave up, and then every event is passed
    // on untouched.
    if (eventType != "xcb_generic_event_t" || selection == XCB_NONE)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != selectionNotifyType)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    // An owner of XCB_NONE follows a released selection, a destroyed owner window or a closed
    // owner client, the three cases selected above.
    if (notify->window == root && notify->selection == selection)
        setDisplayRunning(notify->owner != XCB_NONE);
    // Qt follows the selection too.
    return false;
}

void CompositingManager::Private::setDisplayRunning(bool running)
{
    if (displayRunning == running)
        return;
    displayRunning = running;
    // While an override is set, a display change is recorded but not reported; setOverride(-1)
    // reports it later if the answer then differs.
    if (overrideState < 0)
        emit q->runningChanged(running);
}

CompositingManager::CompositingManager(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{
    d->displayRunning = displayHasCompositingManager();
    d->watchSelection();
}

CompositingManager::~CompositingManager()
{
    // The filter is removed so the application no longer calls into the Private being destroyed;
    // this is skipped when no application exists.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(d.get());
}

CompositingManager *CompositingManager::instance()
{
    // Without an application this returns null, and isRunning() then asks QX11Info directly.
    if (!theInstance && QCoreApplication::instance())
        theInstance = new CompositingManager(QCoreApplication::instance());
    return theInstance;
}

bool CompositingManager::isRunning()
{
    if (overrideState >= 0)
        return overrideState == 1;
    CompositingManager *watcher = instance();
    return watcher ? watcher->d->displayRunning : displayHasCompositingManager();
}

void CompositingManager::setOverride(int running)
{
    const bool before = isRunning();
    // Any positive value maps to 1, so setOverride(5) acts like setOverride(1).
    overrideState = running < 0 ? -1 : (running ? 1 : 0);
    const bool after = isRunning();
    // Comparing the answers before and after means an override equal to what the display already
    // reports emits nothing; instance() may create the watcher here.
    if (before != after && instance())
        emit instance()->runningChanged(after);
}

} // namespace KelPlatform

#include "moc_compositingmanager.cpp"
