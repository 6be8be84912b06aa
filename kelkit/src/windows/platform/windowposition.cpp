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

} // namespace

namespace KelPlatform {

void followMappedPosition(QWindow *window, const QByteArray &eventType, void *message)
{
    if (eventType != "xcb_generic_event_t" || !window || !window->handle()
        || !QX11Info::isPlatformX11())
        return;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_MAP_NOTIFY)
        return;
    const xcb_window_t native = xcb_window_t(window->winId());
    if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window != native)
        return;
    xcb_connection_t *connection = QX11Info::connection();
    std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> reply(
            xcb_translate_coordinates_reply(connection,
                                            xcb_translate_coordinates(connection, native,
                                                                      QX11Info::appRootWindow(), 0,
                                                                      0),
                                            nullptr));
    if (!reply)
        return;
    const QRect known = window->handle()->geometry();
    const QPoint actual(reply->dst_x, reply->dst_y);
    if (known.topLeft() != actual)
        QWindowSystemInterface::handleGeometryChange(window, QRect(actual, known.size()));
}

} // namespace KelPlatform
