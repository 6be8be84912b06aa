#include "windows/platform/shadowmargin.h"

#include <QByteArray>
#include <QWidget>
#include <QWindow>
#include <QX11Info>
#include <qpa/qplatformwindow.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace {

// The native X11 window of the widget, once made; XCB_NONE otherwise.
xcb_window_t nativeWindowOf(const QWidget *widget)
{
    if (!widget || !QX11Info::isPlatformX11())
        return XCB_NONE;
    const QWindow *handle = widget->windowHandle();
    if (!handle || !handle->handle())
        return XCB_NONE;
    return xcb_window_t(handle->winId());
}

xcb_atom_t frameExtentsAtom(xcb_connection_t *connection)
{
    static xcb_atom_t atom = XCB_NONE;
    if (atom != XCB_NONE)
        return atom;
    static const char name[] = "_GTK_FRAME_EXTENTS";
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection,
                                                           xcb_intern_atom(connection, false,
                                                                           sizeof name - 1, name),
                                                           nullptr);
    if (reply) {
        atom = reply->atom;
        std::free(reply);
    }
    return atom;
}

} // namespace

namespace KelPlatform {

ShadowMargin::ShadowMargin(QWidget *window) : m_window(window) { }

QMargins ShadowMargin::margins() const
{
    return m_margins;
}

void ShadowMargin::setMargins(const QMargins &margins)
{
    if (m_margins == margins)
        return;
    m_margins = margins;
    apply();
}

bool ShadowMargin::hasNativeWindow() const
{
    return nativeWindowOf(m_window) != XCB_NONE;
}

void ShadowMargin::apply()
{
    if (!hasNativeWindow() || (m_margins.isNull() && !m_applied))
        return;
    applyFrameExtents();
    applyInputRegion();
    m_applied = !m_margins.isNull();
    xcb_flush(QX11Info::connection());
}

void ShadowMargin::refreshInputRegion()
{
    if (!hasNativeWindow() || m_margins.isNull())
        return;
    applyInputRegion();
    xcb_flush(QX11Info::connection());
}

void ShadowMargin::applyInputRegion()
{
    // A window that takes no input keeps the empty region Qt gave it.
    if (m_window->windowFlags() & Qt::WindowTransparentForInput)
        return;
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_window_t window = nativeWindowOf(m_window);
    if (m_margins.isNull()) {
        // Back to the window's whole shape.
        xcb_xfixes_set_window_shape_region(connection, window, XCB_SHAPE_SK_INPUT, 0, 0, XCB_NONE);
        return;
    }
    const QRect native = m_window->windowHandle()->handle()->geometry();
    const QRect content = QRect(QPoint(0, 0), native.size()).marginsRemoved(m_margins);
    const xcb_rectangle_t rect = {int16_t(content.x()), int16_t(content.y()),
                                  uint16_t(qMax(0, content.width())),
                                  uint16_t(qMax(0, content.height()))};
    const xcb_xfixes_region_t region = xcb_generate_id(connection);
    xcb_xfixes_create_region(connection, region, 1, &rect);
    xcb_xfixes_set_window_shape_region(connection, window, XCB_SHAPE_SK_INPUT, 0, 0, region);
    xcb_xfixes_destroy_region(connection, region);
}

void ShadowMargin::applyFrameExtents()
{
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_window_t window = nativeWindowOf(m_window);
    const xcb_atom_t atom = frameExtentsAtom(connection);
    if (atom == XCB_NONE)
        return;
    if (m_margins.isNull()) {
        xcb_delete_property(connection, window, atom);
        return;
    }
    // Left, right, top, bottom.
    const uint32_t extents[] = {uint32_t(m_margins.left()), uint32_t(m_margins.right()),
                                uint32_t(m_margins.top()), uint32_t(m_margins.bottom())};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_CARDINAL, 32, 4,
                        extents);
}

void ShadowMargin::nativeEvent(const QByteArray &eventType, void *message)
{
    if (m_margins.isNull() || eventType != "xcb_generic_event_t")
        return;
    const xcb_window_t window = nativeWindowOf(m_window);
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & ~0x80) {
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == window)
            refreshInputRegion();
        break;
    case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window == window)
            refreshInputRegion();
        break;
    default:
        break;
    }
}

} // namespace KelPlatform
