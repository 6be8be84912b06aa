#include "datamodel/datamodellogging.h"

Q_LOGGING_CATEGORY(lcQueue, "reel.queue")
Q_LOGGING_CATEGORY(lcHistory, "reel.history")
