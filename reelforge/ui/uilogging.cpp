/*
 * Defines the UI logging category; messages below info level are off by default.
 */
#include "ui/uilogging.h"

Q_LOGGING_CATEGORY(lcUi, "reel.ui", QtInfoMsg)
