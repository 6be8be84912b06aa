#pragma once

#include <QLoggingCategory>

// The application's windows, dialogs and widgets log through this category.
// The README lists the categories of both programs.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
