/*
 * Defines the three categories; each logs info and above by default, debug off.
 */
#include "utils/kelkitlogging.h"

Q_LOGGING_CATEGORY(lcKelStyle, "reel.kelkit.style", QtInfoMsg)
Q_LOGGING_CATEGORY(lcKelWidgets, "reel.kelkit.widgets", QtInfoMsg)
Q_LOGGING_CATEGORY(lcKelApp, "reel.kelkit.app", QtInfoMsg)
