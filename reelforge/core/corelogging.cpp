/*
 * Defines the media core's logging categories under dotted names, each letting info messages and
 * more severe ones through by default.
 */
#include "core/corelogging.h"

Q_LOGGING_CATEGORY(lcDecoder, "reel.core.decoder", QtInfoMsg)
Q_LOGGING_CATEGORY(lcImport, "reel.core.import", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExchange, "reel.core.exchange", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlayer, "reel.core.player", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTranscoder, "reel.core.transcoder", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEncoder, "reel.core.encoder", QtInfoMsg)
