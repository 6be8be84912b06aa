#pragma once

#include <functional>

class QWidget;

// Small operations on widgets and their windows. GUI thread only.
namespace KelUtils {

// The outermost window above the widget: its window, then the window of
// that window's parent widget, and so on. Null for null.
QWidget *topLevelOwnerWindow(QWidget *widget);

// Whether a hidden widget keeps its place in its layout.
void setRetainSizeWhenHidden(QWidget *widget, bool retain);

// Calls call once, after the window's own handling of the first expose of
// its native window, that is once it is on screen and painted; soon when it
// is exposed already. Never when the window goes first.
void callOnceExposed(QWidget *window, std::function<void()> call);

} // namespace KelUtils
