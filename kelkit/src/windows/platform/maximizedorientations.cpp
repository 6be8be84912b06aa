/*
 * Tracks which ways the window manager has maximized one window by reading its _NET_WM_STATE
 * property. setWindow picks the window and clears the remembered ways. nativeEvent picks out a
 * property change of that state on that window from the raw XCB events, rereads the property
 * through read() and reports whether the ways differ from the last reading. The three atoms are
 * interned once, on first use, and shared by every instance.
 */
#include "windows/platform/maximizedorientations.h"

#include <QByteArray>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

// Asks the X server for the atom of the name and waits for the reply; XCB_NONE when no reply
// comes. XCB allocates the reply with malloc, hence the FreeDeleter.
xcb_atom_t internAtom(const char *name)
{
    xcb_connection_t *connection = QX11Info::connection();
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name),
                                  nullptr));
    return reply ? reply->atom : XCB_NONE;
}

struct StateAtoms
{
    xcb_atom_t state = internAtom("_NET_WM_STATE");
    xcb_atom_t vertical = internAtom("_NET_WM_STATE_MAXIMIZED_VERT");
    xcb_atom_t horizontal = internAtom("_NET_WM_STATE_MAXIMIZED_HORZ");
};

const StateAtoms &stateAtoms()
{
    // Interned on the first call, which therefore needs the X11 connection; later calls reuse the
    // same atoms.
    static const StateAtoms atoms;
    return atoms;
}

// _NET_WM_STATE holds at most a dozen atoms; read a few more.
constexpr uint32_t MaxStateAtoms = 32;

} // namespace

namespace KelPlatform {

void MaximizedOrientations::setWindow(QWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    m_orientations = {};
}

bool MaximizedOrientations::nativeEvent(const QByteArray &eventType, void *message)
{
    if (eventType != "xcb_generic_event_t" || !m_window || !m_window->handle()
        || !QX11Info::isPlatformX11())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit marks an event sent by another client; masking it out lets those events match
    // too.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (property->window != xcb_window_t(m_window->winId()) || property->atom != stateAtoms().state)
        return false;
    const Qt::Orientations orientations = read();
    // An unchanged state returns false, so the caller only reacts to a real change of the ways.
    if (orientations == m_orientations)
        return false;
    m_orientations = orientations;
    return true;
}

Qt::Orientations MaximizedOrientations::orientations() const
{
    return m_orientations;
}

Qt::Orientations MaximizedOrientations::read() const
{
    xcb_connection_t *connection = QX11Info::connection();
    const StateAtoms &atoms = stateAtoms();
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, false,
                                                    xcb_window_t(m_window->winId()), atoms.state,
                                                    XCB_ATOM_ATOM, 0, MaxStateAtoms),
                                   nullptr));
    Qt::Orientations orientations;
    // Without the property, or with a format other than 32 bits, the window counts as not
    // maximized.
    if (!reply || reply->format != 32)
        return orientations;
    const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes; dividing by the atom size gives the number of atoms, at most the
    // MaxStateAtoms requested.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    // Other state atoms are ignored; each maximize atom adds its orientation, so both together
    // give Qt::Vertical | Qt::Horizontal.
    for (int i = 0; i < count; ++i) {
        if (values[i] == atoms.vertical)
            orientations |= Qt::Vertical;
        else if (values[i] == atoms.horizontal)
            orientations |= Qt::Horizontal;
    }
    return orientations;
}

} // namespace KelPlatform
