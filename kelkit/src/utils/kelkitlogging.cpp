#include "utils/kelkitlogging.h"

Q_LOGGING_CATEGORY(lcKelStyle, "reel.kelkit.style")
Q_LOGGING_CATEGORY(lcKelWidgets, "reel.kelkit.widgets")
Q_LOGGING_CATEGORY(lcKelApp, "reel.kelkit.app")
