#pragma once

#include <QLoggingCategory>

// The core services' logging categories, one per service; their names are
// in the .cpp, and the README lists the categories of both programs and how
// QT_LOGGING_RULES switches one on.
Q_DECLARE_LOGGING_CATEGORY(lcLink)      // the worker link's transport
Q_DECLARE_LOGGING_CATEGORY(lcLogger)    // the log session's header
Q_DECLARE_LOGGING_CATEGORY(lcUpdater)   // the update checker
Q_DECLARE_LOGGING_CATEGORY(lcMetrics)   // usage metrics, built and sent
Q_DECLARE_LOGGING_CATEGORY(lcCrash)     // the crash reporter and the crash attribute
Q_DECLARE_LOGGING_CATEGORY(lcMachineId) // the machine identifier
