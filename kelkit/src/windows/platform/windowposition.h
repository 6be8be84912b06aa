#pragma once

#include <QPointer>

class QByteArray;
class QWindow;

namespace KelPlatform {

// Keeps where the X server has a window and where Qt has it in step:
// - Qt learns a framed window's position from the window manager's events,
//   and loses it when a window configured before its first map is framed:
//   Qt then takes it for (0, 0), places its popups from there and hands
//   clicks on to wrong places. Once mapped, the window's position is read
//   from the X server, and Qt is told it where it differs.
// - A window manager that ends drops the requests it has not handled, and
//   the next one frames the window as the X server has it: a window whose
//   margin changed as its compositing manager went with the window manager
//   would keep its former size. Mapped again while it stays shown, the
//   window asks again for the geometry Qt asked for last, where the X
//   server's differs, unless it is maximized or full screen.
// Never consumes an event. GUI thread only.
class WindowPosition
{
public:
    // Follows the window's current native window.
    void setWindow(QWindow *window);
    void nativeEvent(const QByteArray &eventType, void *message);

private:
    void followMappedPosition();
    void askGeometryAgain();

    QPointer<QWindow> m_window;
    // Unmapped while Qt kept it shown: by a window manager that framed it
    // anew, or minimized it.
    bool m_unmappedWhileShown = false;
};

} // namespace KelPlatform
