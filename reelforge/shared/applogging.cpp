/*
 * Defines lcApp as "reel.app"; its debug messages are off unless logging rules enable them.
 */
#include "shared/applogging.h"

Q_LOGGING_CATEGORY(lcApp, "reel.app", QtInfoMsg)
