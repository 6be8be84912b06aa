/*
 * Defines the queue and history logging categories, each logging info messages and above by
 * default.
 */
#include "datamodel/datamodellogging.h"

Q_LOGGING_CATEGORY(lcQueue, "reel.queue", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHistory, "reel.history", QtInfoMsg)
