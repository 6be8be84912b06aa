#pragma once

#include <QEvent>
#include <Qt>

class QWidget;

// Window-level requests to the window manager, made through the window's
// flags and attributes. Each takes any widget and acts on its window. GUI
// thread only.
namespace KelPlatform {

void setStaysOnTop(QWidget *widget, bool on);
// The window neither takes the focus when shown nor accepts it later.
void setShowWithoutActivating(QWidget *widget, bool on);
// A window left out of the task bar is a tool window.
void setShowInTaskbar(QWidget *widget, bool on);
// Raises the window and asks for the focus; until the window manager
// grants it, the window asks for the user's attention. False when the
// window has no native window yet.
bool forceActivate(QWidget *widget);
// Asks the window manager to minimize, maximize, restore or show full
// screen a shown window; the window takes the state when the window manager
// grants it, and keeps its own when it refuses. A window not shown takes the
// state at once, as Qt sets it.
void requestWindowState(QWidget *widget, Qt::WindowStates states);
// The type of the event a window is sent just before requestWindowState()
// asks for it maximized or full screen while it is neither: what the window
// manager does to it from then on may already be for the new state.
QEvent::Type leavingNormalStateEventType();
// A window once minimized asks the window manager for an iconic start no
// more: a window manager that starts again maps it as it is.
void clearIconicStart(QWidget *widget);

} // namespace KelPlatform
