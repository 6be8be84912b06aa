#pragma once

// FFmpeg's headers need the C99 constant macros, which <cstdint> provides.
#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <QString>
#include <QStringList>

// The output containers the program writes, in one table that both programs
// ask: the GUI for its lists of formats, the file name's extension and the
// default encoders, the worker for the muxer and whether video is written.
// The task and the presets name a container in any letter case.
namespace ContainerFormats {

struct Container
{
    // The container's name, in lower case, which is also its files' extension.
    const char *name;
    // FFmpeg's muxer: the one it guesses for a file of that extension.
    const char *muxer;
    // The encoders asked for by default; an audio-only container has no
    // video encoder.
    const char *videoEncoder;
    const char *audioEncoder;
    // The most audio channels its default audio encoder takes; 0 for no
    // limit of its own.
    int maxAudioChannels;
    // The pixel formats of uncompressed video that the container names so
    // that they are read back as written, the first one for any other
    // source; terminated by AV_PIX_FMT_NONE. Null where it holds none.
    const AVPixelFormat *rawVideoFormats;

    bool isAudioOnly() const { return !*videoEncoder; }
};

// The container of that name, in any letter case; null for another name.
const Container *find(const QString &name);
bool isAudioOnly(const QString &name);

// The names, in the table's order: the containers with video, then the
// audio-only ones.
QStringList videoContainers();
QStringList audioContainers();

} // namespace ContainerFormats
