#pragma once

#include <QLoggingCategory>

// The UI framework's logging categories, one per part; their names are in
// the .cpp, and the README lists the categories of both programs.
Q_DECLARE_LOGGING_CATEGORY(lcKelStyle)   // styles, painting, animators
Q_DECLARE_LOGGING_CATEGORY(lcKelWidgets) // widgets, layouts, item views
Q_DECLARE_LOGGING_CATEGORY(lcKelApp)     // application, UI object, windows, popups, utilities
