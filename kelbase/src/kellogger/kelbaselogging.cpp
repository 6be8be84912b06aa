#include "kelbaselogging.h"

Q_LOGGING_CATEGORY(lcLink, "reel.link")
Q_LOGGING_CATEGORY(lcLogger, "reel.logger")
Q_LOGGING_CATEGORY(lcUpdater, "reel.updater")
Q_LOGGING_CATEGORY(lcMetrics, "reel.metrics")
Q_LOGGING_CATEGORY(lcCrash, "reel.crash")
Q_LOGGING_CATEGORY(lcMachineId, "reel.machineid")
