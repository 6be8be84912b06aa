/*
 * Defines the worker's logging category, with info messages and above shown by default.
 */
#include "workerlogging.h"

Q_LOGGING_CATEGORY(lcWorker, "reel.worker", QtInfoMsg)
