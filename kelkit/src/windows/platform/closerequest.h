#pragma once

class QByteArray;
class QWindow;

namespace KelPlatform {

// Whether the native event is the window system's request to close the
// window: what a window manager sends for the close of its title bar and
// for a task bar's or a pager's close. Qt turns it into the window's close
// event unless a modal window blocks the window, when it drops it unseen.
bool isCloseRequest(const QByteArray &eventType, const void *message, const QWindow *window);

} // namespace KelPlatform
