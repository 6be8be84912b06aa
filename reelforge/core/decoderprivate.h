#pragma once

#include "core/avptr.h"
#include "core/mediainput.h"

// FFmpeg's headers need the C99 constant macros, which <cstdint> provides.
#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

#include <QFlags>
#include <QSize>
#include <QString>

#include <memory>

struct AVFrame;
struct AVStream;

// Reads one media file: decodes the selected streams and runs each stream's
// frames through a filter graph that sets frame rate, size, rotation and pixel
// format (video) or sample format, rate and layout (audio). Positions and
// durations are in 100-ns units. Plain class, used by one thread at a time.
//
// Frames handed out by decode() stay owned by the decoder; give each one back
// with recycleFrame(). All of them are freed by close().
class decoderprivate
{
public:
    decoderprivate();
    ~decoderprivate();

    decoderprivate(const decoderprivate &) = delete;
    decoderprivate &operator=(const decoderprivate &) = delete;

    // How a video stream's decoder spreads its work: over as many threads as
    // there are cores, several frames at once (throughput, for runs of
    // frames), or within one frame only (latency, for a single frame).
    enum class VideoThreading { Frames, Slices };
    // The selected streams by whose first frames a seek's landing is judged
    // (seekToPictureAt).
    enum LandingStream { PictureLanding = 0x1, SoundLanding = 0x2 };
    Q_DECLARE_FLAGS(LandingStreams, LandingStream)

    // Asked while FFmpeg waits on the inputs that openInputFile and reopen
    // open from then on.
    void setInterrupt(const MediaInput::Interrupt &interrupted);
    // fileProblem, when given, gets why the path names no file to read (no
    // full path, no regular file, no permission); empty when the file was
    // read and FFmpeg failed on it.
    int openInputFile(const QString &path, QString *fileProblem = nullptr);
    // Takes over an input that was opened and had its stream information
    // read already (by a probe), instead of opening the file again.
    int openInput(FormatInputPtr input, const QString &path);
    int bestStream(AVMediaType type) const;
    // MediaUtils::unreadableStream() of the input: a stream of the type that
    // it lists and none of whose kind can be read; -1 where there is none.
    int unreadableStream(AVMediaType type) const;
    // The best video stream that is not an attached picture (cover art).
    int bestVideoStream() const;
    int selectStream(int index);

    // Damaged packets are skipped with a warning; a long run of them fails.
    int decode(AVMediaType *type, AVFrame **frame, qint64 *pts, qint64 *duration);
    void recycleFrame(AVFrame *frame);
    // Positions are the input's own times, which need not start at 0. A
    // video graph without frame-rate conversion is kept across the seek. An
    // input FFmpeg cannot seek in (MediaInput::seeksInPlace) is read from
    // its start again: what lies before the position comes as well.
    int seek(qint64 position, int flags);
    // Seeks so that the picture at the position is decoded, and the sound
    // from it. FFmpeg seeks on the video stream and reads the others from
    // where it lands; inputs that seek by searching their times rather than
    // an index of key frames (MPEG-TS, MPEG-PS) land after the key frame
    // before the position, and nothing up to the next key frame can be
    // decoded. The seek then goes further back until the first picture and
    // the first sound decoded lie at or before the position (or at their
    // stream's first frame, where that lies after it), and last of all
    // reads the input from its start. Only the judged streams count, and of
    // them only those with packets near the position: a sound that ended
    // long before it is not waited for. An input read from its start again
    // anyway is so once. Without a stream selected it is seek() with the
    // backward flag.
    int seekToPictureAt(qint64 position, LandingStreams judged = {PictureLanding, SoundLanding});
    // Packets that lie past the position end the input, until the next
    // seek: decode() hands out what the decoders hold, then AVERROR_EOF.
    void stopReadingAt(qint64 position);
    // Decoded video frames that start before the position are dropped before
    // they are filtered; the lowest qint64 keeps them all (the default).
    void dropVideoBefore(qint64 position);
    // Reads from the beginning again, for inputs that cannot seek there. The
    // streams keep their indexes, those of the input first opened, where the
    // source is opened again with its streams laid out otherwise (a live
    // master whose other variants are gone).
    int reopen();
    // Another opening of the input's source that reads what the input
    // reads (a live playlist's held files), for a reader beside it.
    MediaInput::Opened openSourceAgain() const;
    // Why the input gave up reading (MediaInput::givenUpProblem); empty
    // while it reads on.
    QString givenUpProblem() const;
    // The time of the source's start (0 when unknown): the earliest start of
    // its picture and its sound, whether selected or not, as the import and
    // the preview count it. A task that converts one of them counts its
    // positions from there too.
    qint64 startTime() const;

    qint64 duration() const;
    QSize sourceSize() const;
    int rotation() const;

    void setTargetSize(const QSize &size);
    // Takes effect when the video stream is selected.
    void setVideoThreading(VideoThreading threading);
    void setPixelFormat(AVPixelFormat format);
    void setFrameRate(int numerator, int denominator);
    void setAudioFormat(AVSampleFormat format, int sampleRate, int channels, int frameSize);

    double frameRate() const;
    AVRational sourceFrameRate() const;
    AVPixelFormat sourcePixelFormat() const;
    AVSampleFormat sourceSampleFormat() const;
    int videoBitrate() const;
    int audioBitrate() const;
    int audioSampleRate() const;
    int audioChannels() const;
    QString videoCodecName() const;
    QString audioCodecName() const;

    int closeStreams(int index);
    void close();

    // Rotation in whole degrees: the "rotate" tag, else the display matrix.
    static int streamRotation(const AVStream *stream);
    // 0, 90, 180 or 270: the right angle nearest to the degrees.
    static int normalizedAngle(double degrees);
    static QString videoFilterDescription(AVRational targetFrameRate, const QSize &targetSize,
                                          int angle, AVPixelFormat pixelFormat);

private:
    struct StreamContext;
    class Private;
    std::unique_ptr<Private> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(decoderprivate::LandingStreams)
