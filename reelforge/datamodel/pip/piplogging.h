#pragma once

#include <QLoggingCategory>

// The overlays' logging category: their painters and the SRT reader. The
// README lists the categories of both programs.
Q_DECLARE_LOGGING_CATEGORY(lcOverlay)
