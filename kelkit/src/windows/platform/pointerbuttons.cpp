/*
 * Answers whether the left button is held by asking the X server directly, unless a test override
 * fixes the answer; the override lives in one file-wide integer, -1 for none.
 */
#include "windows/platform/pointerbuttons.h"

#include <QGuiApplication>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

int overrideState = -1;

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

} // namespace

namespace KelPlatform {

bool isLeftButtonHeld()
{
    // The override wins on every platform.
    if (overrideState >= 0)
        return overrideState == 1;
    if (!QX11Info::isPlatformX11())
        return QGuiApplication::mouseButtons() & Qt::LeftButton;
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(connection,
                                                                QX11Info::appRootWindow());
    std::unique_ptr<xcb_query_pointer_reply_t, FreeDeleter> reply(
            xcb_query_pointer_reply(connection, cookie, nullptr));
    // A failed query counts as released.
    return reply && (reply->mask & XCB_BUTTON_MASK_1);
}

void setLeftButtonHeldOverride(int held)
{
    // Any negative value clears the override; any other nonzero value means held, so 2 becomes 1.
    overrideState = held < 0 ? -1 : (held ? 1 : 0);
}

} // namespace KelPlatform
