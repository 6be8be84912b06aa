#include "core/corelogging.h"

Q_LOGGING_CATEGORY(lcDecoder, "reel.core.decoder")
Q_LOGGING_CATEGORY(lcImport, "reel.core.import")
Q_LOGGING_CATEGORY(lcExchange, "reel.core.exchange")
Q_LOGGING_CATEGORY(lcPlayer, "reel.core.player")
Q_LOGGING_CATEGORY(lcTranscoder, "reel.core.transcoder")
Q_LOGGING_CATEGORY(lcEncoder, "reel.core.encoder")
