#pragma once

#include <QLoggingCategory>

// The worker program's logging category: tasks taken and answered, the
// watchdog, unfinished outputs. The README lists the categories of both
// programs.
Q_DECLARE_LOGGING_CATEGORY(lcWorker)
