/*
 * Carries out WindowPosition on X11 by watching, in the raw XCB events Qt hands in, the unmap and
 * map notifications for the followed window. An unmap records whether Qt still had the window
 * shown. The next map uses that flag to choose between asking again for Qt's geometry and
 * correcting Qt's idea of the position, then clears it. The X server's answers come from
 * synchronous round trips on Qt's connection.
 */
#include "windows/platform/windowposition.h"

#include <QByteArray>
#include <QWindow>
#include <QX11Info>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

// The window's position on the root window, as the X server has it.
std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> serverPosition(xcb_window_t window)
{
    xcb_connection_t *connection = QX11Info::connection();
    return std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter>(
            xcb_translate_coordinates_reply(connection,
                                            xcb_translate_coordinates(connection, window,
                                                                      QX11Info::appRootWindow(), 0,
                                                                      0),
                                            nullptr));
}

} // namespace

namespace KelPlatform {

void WindowPosition::setWindow(QWindow *window)
{
    // A new window drops the unmap flag, which belonged to the old one.
    if (m_window == window)
        return;
    m_window = window;
    m_unmappedWhileShown = false;
}

void WindowPosition::nativeEvent(const QByteArray &eventType, void *message)
{
    // Only XCB events are looked at, and only while the followed window has a created native
    // window.
    if (eventType != "xcb_generic_event_t" || !m_window || !m_window->handle()
        || !QX11Info::isPlatformX11())
        return;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const xcb_window_t native = xcb_window_t(m_window->winId());
    // The high bit of response_type marks an event sent by another client. Masking it off lets
    // sent events match as well.
    switch (event->response_type & ~0x80) {
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window == native)
            m_unmappedWhileShown = m_window->isVisible();
        break;
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window != native)
            break;
        if (m_unmappedWhileShown)
            askGeometryAgain();
        else
            followMappedPosition();
        m_unmappedWhileShown = false;
        break;
    default:
        break;
    }
}

void WindowPosition::followMappedPosition()
{
    const auto position = serverPosition(xcb_window_t(m_window->winId()));
    if (!position)
        return;
    const QRect known = m_window->handle()->geometry();
    const QPoint actual(position->dst_x, position->dst_y);
    // Only the top-left is corrected and Qt's size kept. For example, Qt at (0, 0) 800x600 and the
    // server at (120, 80) gives (120, 80) 800x600.
    if (known.topLeft() != actual)
        QWindowSystemInterface::handleGeometryChange(m_window, QRect(actual, known.size()));
}

void WindowPosition::askGeometryAgain()
{
    // The window manager sizes a maximized or full-screen window itself, and
    // one (metacity) takes a request for the screen's rectangle from such a
    // window for the old way of asking to be full screen, which outlives the
    // restore.
    if (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const xcb_window_t native = xcb_window_t(m_window->winId());
    xcb_connection_t *connection = QX11Info::connection();
    // Requested before serverPosition waits, so both replies come back within that one wait.
    const auto sizeCookie = xcb_get_geometry(connection, native);
    const auto position = serverPosition(native);
    std::unique_ptr<xcb_get_geometry_reply_t, FreeDeleter> size(
            xcb_get_geometry_reply(connection, sizeCookie, nullptr));
    if (!position || !size)
        return;
    QPlatformWindow *platformWindow = m_window->handle();
    const QRect asked = platformWindow->geometry();
    // Asks again through the platform window only when Qt's last geometry and the server's differ.
    if (asked != QRect(position->dst_x, position->dst_y, size->width, size->height))
        platformWindow->setGeometry(asked);
}

} // namespace KelPlatform
