#include "datamodel/pip/piplogging.h"

Q_LOGGING_CATEGORY(lcOverlay, "reel.overlay", QtInfoMsg)
