#pragma once

#include <QPointer>
#include <Qt>

class QByteArray;
class QWindow;

namespace KelPlatform {

// The ways the window manager has maximized a window, as its _NET_WM_STATE
// names them. Qt on X11 names a window maximized only both ways, and takes
// one maximized one way only (a pager's vertical maximize) for a normal
// window. Read when the window manager changes the state, before Qt hands
// on its own reading. Never consumes an event. GUI thread only.
class MaximizedOrientations
{
public:
    // Follows the window's current native window; a new one is not
    // maximized until the window manager says so.
    void setWindow(QWindow *window);
    // True when the ways changed.
    bool nativeEvent(const QByteArray &eventType, void *message);
    Qt::Orientations orientations() const;

private:
    Qt::Orientations read() const;

    QPointer<QWindow> m_window;
    Qt::Orientations m_orientations;
};

} // namespace KelPlatform
