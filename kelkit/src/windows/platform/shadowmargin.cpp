/*
 * Keeps the X server's view of a frameless window's shadow margin in step with the margins:
 * _GTK_FRAME_EXTENTS on the native window names the margin, and an XFixes input region limited to
 * the content lets presses in the margin pass through. setMargins and apply write both;
 * refreshInputRegion and nativeEvent write only the region. Each of these writes nothing without a
 * native window, and each flushes the connection itself. m_applied records whether anything of
 * ours is on the window, so null margins clear the window only after non-null ones were written.
 * The two atoms are interned lazily into function statics shared by all instances.
 */
#include "windows/platform/shadowmargin.h"

#include <QByteArray>
#include <QWidget>
#include <QWindow>
#include <QX11Info>
#include <qpa/qplatformwindow.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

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

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

// N counts the terminating null of the string literal, so N - 1 is the length of the name.
template<std::size_t N>
xcb_atom_t internAtom(xcb_connection_t *connection, const char (&name)[N])
{
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, N - 1, name),
                                  nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

xcb_atom_t frameExtentsAtom(xcb_connection_t *connection)
{
    // Interned once it succeeds; a failed lookup leaves XCB_NONE and is tried again on the next
    // call.
    static xcb_atom_t atom = XCB_NONE;
    if (atom == XCB_NONE)
        atom = internAtom(connection, "_GTK_FRAME_EXTENTS");
    return atom;
}

xcb_atom_t netSupportedAtom(xcb_connection_t *connection)
{
    static xcb_atom_t atom = XCB_NONE;
    if (atom == XCB_NONE)
        atom = internAtom(connection, "_NET_SUPPORTED");
    return atom;
}

// More than any window manager names.
constexpr uint32_t SupportedAtomsRead = 4096;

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
    // Null margins on a window that never carried ours send nothing; null margins after non-null
    // ones delete the extents and restore the whole input shape.
    if (!hasNativeWindow() || (m_margins.isNull() && !m_applied))
        return;
    applyFrameExtents();
    applyInputRegion();
    // Once cleared, later null margins send nothing again.
    m_applied = !m_margins.isNull();
    xcb_flush(QX11Info::connection());
}

bool ShadowMargin::windowManagerReadsMargin()
{
    if (!QX11Info::isPlatformX11())
        return false;
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_atom_t extents = frameExtentsAtom(connection);
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, false,
                                                              QX11Info::appRootWindow(),
                                                              netSupportedAtom(connection),
                                                              XCB_ATOM_ATOM, 0, SupportedAtomsRead);
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(
            xcb_get_property_reply(connection, cookie, nullptr));
    // No reply, a format other than 32 bits, or an atom that could not be interned all read as
    // false.
    if (!reply || reply->format != 32 || extents == XCB_NONE)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, extents) != atoms + count;
}

void ShadowMargin::refreshInputRegion()
{
    // With null margins the window keeps its whole shape, so there is no region to set again.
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
    // The platform window's geometry is in native pixels, as the margins are.
    const QRect native = m_window->windowHandle()->handle()->geometry();
    // Example: a 400x300 native window with margins of 20 on each side gives the content rect at
    // (20, 20) of size 360x260.
    const QRect content = QRect(QPoint(0, 0), native.size()).marginsRemoved(m_margins);
    // Margins wider than the window give a negative size, clamped to zero, which leaves no input
    // area at all.
    const xcb_rectangle_t rect = {int16_t(content.x()), int16_t(content.y()),
                                  uint16_t(qMax(0, content.width())),
                                  uint16_t(qMax(0, content.height()))};
    // The region is needed only to be copied into the window's input shape, so it is destroyed
    // right after.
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
    // Null margins remove the property rather than setting four zeros.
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
    // With null margins there is no region to set again, so events are not inspected.
    if (m_margins.isNull() || eventType != "xcb_generic_event_t")
        return;
    const xcb_window_t window = nativeWindowOf(m_window);
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // Only map and reparent events of the window itself count; those naming another window, such
    // as its frame, pass by.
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
