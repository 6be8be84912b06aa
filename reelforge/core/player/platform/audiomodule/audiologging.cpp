/*
 * Defines the sound module's logging category, with info messages and above shown by default.
 */
#include "core/player/platform/audiomodule/audiologging.h"

Q_LOGGING_CATEGORY(lcAudioOutput, "reel.core.player.audio", QtInfoMsg)
