#pragma once

#include <QLoggingCategory>

// The media core's logging categories, one per part; their names are in the
// .cpp, and the README lists the categories of both programs.
Q_DECLARE_LOGGING_CATEGORY(lcDecoder)    // the video and audio decoders, the preview's engine
Q_DECLARE_LOGGING_CATEGORY(lcImport)     // probing files and taking thumbnails
Q_DECLARE_LOGGING_CATEGORY(lcExchange)   // the link's messages and the GUI's end of it
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)     // the preview player and its sound
Q_DECLARE_LOGGING_CATEGORY(lcTranscoder) // the conversion of one task, overlays painted
Q_DECLARE_LOGGING_CATEGORY(lcEncoder)    // encoders and the output file
