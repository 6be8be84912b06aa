#pragma once

#include <QLoggingCategory>

// The conversion data model's logging categories; their names are in the
// .cpp, and the README lists the categories of both programs.
Q_DECLARE_LOGGING_CATEGORY(lcQueue)   // the queue, its items, presets and codec records
Q_DECLARE_LOGGING_CATEGORY(lcHistory) // the history and its file
