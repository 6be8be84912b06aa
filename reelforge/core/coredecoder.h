#pragma once

// FFmpeg's headers need the C99 constant macros, which <cstdint> provides.
#include <cstdint>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

struct AudioSample;

// Keeps the preview player supplied with pictures and sound: two loops on the
// global thread pool decode ahead into a video and an audio cache of up to 60
// frames each. A seek is a request that each loop picks up on its next pass.
// Positions are in 100-ns units counted from the source's start (the first
// time of its streams read), as the conversion counts them, whatever times
// the source carries: a preview runs from 0 to the source's length.
//
// Threads: the loops run on pool threads; seek(), imageAt(), currentImage(),
// isAtEnd(), endPosition() and setAudioFormat() are called on the GUI thread,
// which never waits for a decode, seek or scale; nextAudioSample() on the
// audio render thread. Lock order, everywhere: a decoder's lock before its
// cache's.
class coredecoder : public QObject
{
    Q_OBJECT

public:
    explicit coredecoder(QObject *parent = nullptr);
    ~coredecoder() override;

    // Fails only when the video decoder cannot open the file; a missing video
    // or audio stream is not an error.
    int open(const QString &path);
    // Takes effect when the audio graph is next built (at the start or after a
    // seek): the audio loop applies it on its next pass.
    void setAudioFormat(AVSampleFormat format, int channels, int sampleRate);
    // Returns the video request it replaced (INT64_MIN when none was pending).
    qint64 seek(qint64 position);
    // A seek must be pending: the loops start at the requested position.
    void run();

    // The oldest cached picture; the image is left alone while the cache is empty.
    void currentImage(QImage *image);
    // The picture for a playback position, and that frame's position; both are
    // left alone when the cache has none for it. Before the first picture
    // since the last seek is due, that picture is given, without a position.
    // Pictures behind the position are dropped, none ahead of it.
    void imageAt(qint64 position, QImage *image, qint64 *framePosition);
    // Takes the oldest cached sound; a negative code when there is none, or
    // while a seek is pending.
    int nextAudioSample(AudioSample *sample);
    // Drops cached sound that ends before the position: without an output the
    // sound is consumed as its time passes.
    void discardAudioBefore(qint64 position);

    bool hasAudio() const;
    // No sound is left from the position last sought: the sound read to its
    // end and all of it taken.
    bool isAudioAtEnd() const;
    // Both inputs read to their end and both caches drained; never while a
    // seek is pending.
    bool isAtEnd() const;
    // The end of what was read since the last seek: the later of the last
    // cached picture's end and the last cached sound's end, and so the
    // source's end once isAtEnd(). INT64_MAX while nothing is read.
    qint64 endPosition() const;

signals:
    void ready();
    // Once per fill of the video cache, from the video loop's thread: as soon
    // as the picture at the seek target is cached (the cache fills on), or
    // when the video ends before it.
    void cacheReady();

private:
    class Private;
    std::unique_ptr<Private> d;
};
