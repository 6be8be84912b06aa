#pragma once

class QByteArray;
class QWindow;

namespace KelPlatform {

// Where the X server has a window, for Qt to know it. Qt learns a framed
// window's position from the window manager's events, and loses it when a
// window configured before its first map is framed: Qt then takes it for
// (0, 0), places its popups from there and hands clicks on to wrong places.
// Once mapped, the window's position is read from the X server, and Qt is
// told it where it differs. Never consumes the event. GUI thread only.
void followMappedPosition(QWindow *window, const QByteArray &eventType, void *message);

} // namespace KelPlatform
