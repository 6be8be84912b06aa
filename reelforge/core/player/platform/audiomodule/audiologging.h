#pragma once

#include <QLoggingCategory>

// The sound module's logging category ("reel.core.player.audio"): the module
// links none of the GUI's libraries, so its category is its own.
Q_DECLARE_LOGGING_CATEGORY(lcAudioOutput)
