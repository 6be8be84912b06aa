#pragma once

#include <QLoggingCategory>

// The application core's logging category: start-up, the application
// object, its settings and the platform's services. The README lists the
// categories of both programs.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
