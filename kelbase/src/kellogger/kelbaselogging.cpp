#include "kelbaselogging.h"

Q_LOGGING_CATEGORY(lcLink, "reel.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLogger, "reel.logger", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdater, "reel.updater", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMetrics, "reel.metrics", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCrash, "reel.crash", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMachineId, "reel.machineid", QtInfoMsg)
