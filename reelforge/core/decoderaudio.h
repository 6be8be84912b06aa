#pragma once

// FFmpeg's headers need the C99 constant macros, which <cstdint> provides.
#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/samplefmt.h>
}

#include "core/mediainput.h"

#include <QString>

#include <memory>

struct AVFrame;
struct AudioSample;

// Decodes one audio stream of a file for the preview's sound: each frame goes
// through a filter graph into the sample format, rate and channel layout that
// the audio output asked for, in frames of a fixed sample count. Positions and
// durations are in 100-ns units. Plain class, used by one thread at a time.
//
// Frames handed out by decode() stay owned by the decoder; give each one back
// with recycleFrame(). All of them are freed by close().
class decoderaudio
{
public:
    decoderaudio();
    ~decoderaudio();

    decoderaudio(const decoderaudio &) = delete;
    decoderaudio &operator=(const decoderaudio &) = delete;

    // Takes effect when the filter graph is next built: at the first frame
    // after opening or after a seek.
    void setAudioFormat(AVSampleFormat format, int sampleRate, int channels, int frameSize);

    int openInputFile(const QString &path);
    // Takes over an input of the path opened for it, by open() or beside
    // another reader of the source.
    int openInput(MediaInput::Opened opened, const QString &path);
    int bestStream() const;
    int selectStream(int index);

    int decode(AVMediaType *type, AVFrame **frame, qint64 *position, qint64 *duration);
    void recycleFrame(AVFrame *frame);
    // Positions are the input's own times, which need not start at 0. An
    // input FFmpeg cannot seek in (MediaInput::seeksInPlace) is read from
    // its start again: what lies before the position comes as well.
    int seek(qint64 position, int flags);
    // Seeks so that the sound from the position is decoded. FFmpeg seeks on
    // the video stream where there is one and reads the sound from where it
    // lands: at a position before a late first picture, at the picture,
    // past the sound before it. The seek then goes back until the first
    // sound read lies at or before the position (or at the sound's start,
    // where that lies after it), and last of all reads the input from its
    // start. An input read from its start again anyway is so once.
    int seekToSoundAt(qint64 position);
    // The time of the selected stream's first sample (0 when unknown).
    qint64 startTime() const;
    // Reads from the beginning again, for inputs that cannot seek there. The
    // sound is read from the stream that stands for it where the source is
    // opened again with its streams laid out otherwise (a live master whose
    // other variants are gone).
    int reopen();

    // Copies a filtered frame's interleaved samples with its time and duration.
    int frameToSample(const AVFrame *frame, AudioSample *sample) const;

    int sourceSampleRate() const;
    int sourceChannels() const;

    void close();

private:
    class Private;
    std::unique_ptr<Private> d;
};
