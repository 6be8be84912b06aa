/*
 * Recognises, among Qt's native events, the X11 WM_PROTOCOLS client message carrying
 * WM_DELETE_WINDOW that is addressed to one given window. Both atoms are interned once, on first
 * use, through a blocking round trip to the server, and are then kept for the life of the process.
 */
#include "windows/platform/closerequest.h"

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

xcb_atom_t internAtom(const char *name)
{
    xcb_connection_t *connection = QX11Info::connection();
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name),
                                  nullptr));
    // The reply is heap memory owned by the caller, which is why it is freed through FreeDeleter.
    return reply ? reply->atom : XCB_NONE;
}

struct ProtocolAtoms
{
    xcb_atom_t protocols = internAtom("WM_PROTOCOLS");
    xcb_atom_t deleteWindow = internAtom("WM_DELETE_WINDOW");
};

const ProtocolAtoms &protocolAtoms()
{
    static const ProtocolAtoms atoms;
    return atoms;
}

} // namespace

namespace KelPlatform {

bool isCloseRequest(const QByteArray &eventType, const void *message, const QWindow *window)
{
    if (eventType != "xcb_generic_event_t" || !window || !window->handle()
        || !QX11Info::isPlatformX11())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit marks an event sent by another client through SendEvent, which is how a window
    // manager delivers this message, so it is masked off before the type is compared.
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
    const ProtocolAtoms &atoms = protocolAtoms();
    // Format 32 makes the data five 32-bit words, and the first word holds the protocol atom.
    return client->format == 32 && client->window == xcb_window_t(window->winId())
            && client->type == atoms.protocols && client->data.data32[0] == atoms.deleteWindow;
}

} // namespace KelPlatform
