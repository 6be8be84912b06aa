#include "core/coredecoder.h"

#include "core/audiosample.h"
#include "core/corelogging.h"
#include "core/decoderaudio.h"
#include "core/decoderprivate.h"
#include "core/frameimage.h"
#include "core/mediatime.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDebug>
#include <QMutex>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr qint64 NoRequest = std::numeric_limits<qint64>::min();
constexpr size_t CacheLimit = 60;
constexpr int IdleMs = 100;
constexpr int LargestPreviewEdge = 960;
// Video frames this far before a seek target are still kept: the picture at
// the target may start a little earlier.
constexpr qint64 VideoKeepBefore = MediaTime::ticksFromMilliseconds(200);
// The audio decoder starts this far before the target, so the first sound at
// the target is complete.
constexpr qint64 AudioPreroll = MediaTime::ticksFromMilliseconds(10);

struct CacheEntry
{
    AVFrame *frame = nullptr;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    qint64 position = 0;
    qint64 duration = 0;
};

struct AudioFormat
{
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int channels = 0;
    int sampleRate = 0;
};

class LoopTask : public QRunnable
{
public:
    explicit LoopTask(std::function<void()> loop) : m_loop(std::move(loop))
    {
        setAutoDelete(false);
    }
    void run() override { m_loop(); }

private:
    std::function<void()> m_loop;
};

// Where the video cache starts after a seek to the target. Not bounded by 0:
// a first picture whose time rounds to just before the source's start is
// still the source's.
qint64 keepFrom(qint64 seekTarget)
{
    return seekTarget == NoRequest ? std::numeric_limits<qint64>::min()
                                   : seekTarget - VideoKeepBefore;
}

// Whether the frame is the one shown at the seek target (or the first after it).
bool showsTarget(const CacheEntry &entry, qint64 seekTarget)
{
    return seekTarget == NoRequest
            || entry.position + std::max<qint64>(entry.duration, 1) > seekTarget;
}

// Whether a seek to the target goes to the source's start, which is read
// from the beginning instead: a playlist's reader cannot seek to before its
// first packet's time, and one that seeks to that time still passes over
// what comes before the first key frame after it.
bool isAtStart(qint64 seekTarget)
{
    return seekTarget <= 0;
}

bool isSideways(int rotation)
{
    return rotation == 90 || rotation == -90 || rotation == 270 || rotation == -270;
}

} // namespace

class coredecoder::Private
{
public:
    explicit Private(coredecoder *q) : q(q) { }

    void videoLoop();
    void audioLoop();
    void seekVideo(qint64 target, bool *read);
    void seekAudio(qint64 target, bool *read);
    void idle();
    void wake();
    void loopFinished();
    static qint64 takeRequest(std::atomic<qint64> &request, std::atomic<bool> &atEnd,
                              std::atomic<qint64> &readEnd);
    void recycleSpentVideoFrames();
    void applyAudioFormat();
    void clearVideoCache();
    void clearAudioCache();

    coredecoder *const q;

    std::atomic<bool> hasAudio{false};
    std::atomic<bool> videoCacheReady{false};
    std::atomic<bool> videoAtEnd{false};
    std::atomic<bool> audioAtEnd{false};
    std::atomic<qint64> videoSeekRequest{NoRequest};
    std::atomic<qint64> audioSeekRequest{NoRequest};
    // The end of the last picture and of the last sound cached since the
    // last seek; NoRequest while none was.
    std::atomic<qint64> videoEnd{NoRequest};
    std::atomic<qint64> audioEnd{NoRequest};
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> videoLoopRunning{false};
    std::atomic<bool> audioLoopRunning{false};
    // Loops handed to the pool that have not finished yet, started or not.
    std::atomic<int> loopsPending{0};
    // Where the source starts in its own times, as the conversion takes it:
    // the earliest start of the streams read. Every position given and
    // handed out counts from there, so that the preview runs from 0 to the
    // source's length whatever times the source carries. Set by open().
    qint64 origin = 0;

    decoderprivate video;
    decoderaudio audio;
    std::deque<CacheEntry> videoCache;
    std::deque<CacheEntry> audioCache;
    const int largestPreviewEdge = LargestPreviewEdge;

    // Lock order: a decoder's lock before its cache's lock. The GUI thread
    // takes only the video cache's lock, which no thread holds while it
    // decodes, seeks or scales: it shows pictures with a converter of its
    // own, and the frames it is done with wait in spentVideoFrames for the
    // video loop to give them back to their decoder.
    QMutex videoDecoderLock;
    QMutex audioDecoderLock;
    QMutex videoCacheLock;
    QMutex audioCacheLock;

    // Guarded by videoCacheLock.
    FrameImage pictures;
    std::vector<AVFrame *> spentVideoFrames;
    // Whether imageAt() gave a picture at its time since the last seek;
    // until it has, the first cached picture is held.
    bool pictureShownSinceSeek = false;

    // A format for the audio decoder, which the audio loop applies on its
    // next pass. A lock of its own, held for nothing else.
    QMutex audioFormatLock;
    std::optional<AudioFormat> pendingAudioFormat;

    QMutex idleLock;
    QWaitCondition idleWake;

    LoopTask videoTask{[this] { videoLoop(); }};
    LoopTask audioTask{[this] { audioLoop(); }};
};

coredecoder::coredecoder(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this)) { }

coredecoder::~coredecoder()
{
    // Set in any case: a loop may be running while the other has not started.
    d->stopRequest = true;
    d->wake();
    QThreadPool *pool = QThreadPool::globalInstance();
    for (LoopTask *task : {&d->videoTask, &d->audioTask}) {
        if (pool->tryTake(task))
            d->loopFinished();
    }
    while (d->loopsPending.load() > 0)
        QThread::msleep(10);
    d->clearVideoCache();
    d->clearAudioCache();
}

int coredecoder::open(const QString &path)
{
    int ret = d->video.openInputFile(path);
    if (ret < 0)
        return ret;
    const int videoStream = d->video.bestStream(AVMEDIA_TYPE_VIDEO);
    if (videoStream >= 0 && d->video.selectStream(videoStream) >= 0) {
        QSize size = d->video.sourceSize();
        if (isSideways(d->video.rotation()))
            size.transpose();
        size.scale(d->largestPreviewEdge, d->largestPreviewEdge, Qt::KeepAspectRatio);
        d->video.setTargetSize(size);
    }
    // The sound reads what the picture reads: a live playlist's files as
    // they stood at the picture's opening.
    d->hasAudio = d->audio.openInput(d->video.openSourceAgain(), path) >= 0
            && d->audio.selectStream(d->audio.bestStream()) >= 0;
    d->origin = d->video.startTime();
    if (d->hasAudio)
        d->origin = videoStream >= 0 ? std::min(d->origin, d->audio.startTime())
                                     : d->audio.startTime();
    return 0;
}

void coredecoder::setAudioFormat(AVSampleFormat format, int channels, int sampleRate)
{
    QMutexLocker locker(&d->audioFormatLock);
    d->pendingAudioFormat = AudioFormat{format, channels, sampleRate};
}

qint64 coredecoder::seek(qint64 position)
{
    d->audioSeekRequest.exchange(position);
    const qint64 previous = d->videoSeekRequest.exchange(position);
    d->wake();
    return previous;
}

void coredecoder::run()
{
    if (d->loopsPending > 0)
        return;
    d->stopRequest = false;
    QThreadPool *pool = QThreadPool::globalInstance();
    for (LoopTask *task : {&d->videoTask, &d->audioTask}) {
        ++d->loopsPending;
        pool->start(task);
    }
}

void coredecoder::currentImage(QImage *image)
{
    QMutexLocker cacheLocker(&d->videoCacheLock);
    if (!d->videoCache.empty())
        *image = d->pictures.convert(d->videoCache.front().frame);
}

void coredecoder::imageAt(qint64 position, QImage *image, qint64 *framePosition)
{
    // The request first: the video loop marks the cache unready before it
    // takes one, and what a pending seek leaves cached is for the old position.
    if (d->videoSeekRequest != NoRequest || !d->videoCacheReady)
        return;
    QMutexLocker cacheLocker(&d->videoCacheLock);
    std::deque<CacheEntry> &cache = d->videoCache;
    while (!cache.empty()) {
        const CacheEntry &entry = cache.front();
        if (position < entry.position) {
            // Not due yet. A source's picture may start seconds after its
            // sound: its first picture shows until then, as the card shows it.
            if (!d->pictureShownSinceSeek)
                *image = d->pictures.convert(entry.frame);
            return;
        }
        const qint64 end = cache.size() > 1 ? cache[1].position : entry.position + entry.duration;
        if (position < end) {
            *framePosition = entry.position;
            *image = d->pictures.convert(entry.frame);
            d->pictureShownSinceSeek = true;
            return;
        }
        d->spentVideoFrames.push_back(entry.frame);
        cache.pop_front();
    }
}

int coredecoder::nextAudioSample(AudioSample *sample)
{
    QMutexLocker decoderLocker(&d->audioDecoderLock);
    QMutexLocker cacheLocker(&d->audioCacheLock);
    // What a pending seek leaves cached is for the old position; the audio
    // loop takes a request under these locks.
    if (d->audioSeekRequest != NoRequest || d->audioCache.empty())
        return AVERROR(EAGAIN);
    const CacheEntry entry = d->audioCache.front();
    const int ret = d->audio.frameToSample(entry.frame, sample);
    if (ret >= 0)
        sample->time = entry.position;
    // A frame that cannot be converted would block all sound behind it.
    d->audio.recycleFrame(entry.frame);
    d->audioCache.pop_front();
    return ret;
}

void coredecoder::discardAudioBefore(qint64 position)
{
    QMutexLocker decoderLocker(&d->audioDecoderLock);
    QMutexLocker cacheLocker(&d->audioCacheLock);
    std::deque<CacheEntry> &cache = d->audioCache;
    while (!cache.empty()
           && cache.front().position + std::max<qint64>(cache.front().duration, 0) <= position) {
        d->audio.recycleFrame(cache.front().frame);
        cache.pop_front();
    }
}

bool coredecoder::hasAudio() const
{
    return d->hasAudio;
}

bool coredecoder::isAudioAtEnd() const
{
    if (d->audioSeekRequest != NoRequest || !d->audioAtEnd)
        return false;
    QMutexLocker locker(&d->audioCacheLock);
    return d->audioCache.empty();
}

bool coredecoder::isAtEnd() const
{
    // The requests first: a loop clears its end flag before it takes one.
    if (d->videoSeekRequest != NoRequest || d->audioSeekRequest != NoRequest)
        return false;
    if (!d->videoAtEnd || !d->audioAtEnd)
        return false;
    {
        QMutexLocker locker(&d->videoCacheLock);
        if (!d->videoCache.empty())
            return false;
    }
    QMutexLocker locker(&d->audioCacheLock);
    return d->audioCache.empty();
}

qint64 coredecoder::endPosition() const
{
    constexpr qint64 Unknown = std::numeric_limits<qint64>::max();
    if (d->videoSeekRequest != NoRequest || d->audioSeekRequest != NoRequest)
        return Unknown;
    const qint64 end = std::max(d->videoEnd.load(), d->audioEnd.load());
    return end == NoRequest ? Unknown : end;
}

// ---------------------------------------------------------------------------

void coredecoder::Private::idle()
{
    QMutexLocker locker(&idleLock);
    if (!stopRequest)
        idleWake.wait(&idleLock, IdleMs);
}

// Seeks and the stop request cut a loop's idle wait short.
void coredecoder::Private::wake()
{
    QMutexLocker locker(&idleLock);
    idleWake.wakeAll();
}

void coredecoder::Private::loopFinished()
{
    --loopsPending;
}

// Takes a pending seek request, if any. What was known of the end is
// forgotten before the request leaves: no one who finds no request pending
// sees the end of what was read for the old position.
qint64 coredecoder::Private::takeRequest(std::atomic<qint64> &request, std::atomic<bool> &atEnd,
                                         std::atomic<qint64> &readEnd)
{
    if (request == NoRequest)
        return NoRequest;
    atEnd = false;
    readEnd = NoRequest;
    return request.exchange(NoRequest);
}

void coredecoder::Private::recycleSpentVideoFrames()
{
    QMutexLocker decoderLocker(&videoDecoderLock);
    std::vector<AVFrame *> spent;
    {
        QMutexLocker cacheLocker(&videoCacheLock);
        spent.swap(spentVideoFrames);
    }
    for (AVFrame *frame : spent)
        video.recycleFrame(frame);
}

void coredecoder::Private::applyAudioFormat()
{
    std::optional<AudioFormat> format;
    {
        QMutexLocker locker(&audioFormatLock);
        format.swap(pendingAudioFormat);
    }
    if (!format)
        return;
    QMutexLocker decoderLocker(&audioDecoderLock);
    audio.setAudioFormat(format->sampleFormat, format->sampleRate, format->channels, 1024);
}

void coredecoder::Private::clearVideoCache()
{
    QMutexLocker decoderLocker(&videoDecoderLock);
    QMutexLocker cacheLocker(&videoCacheLock);
    for (const CacheEntry &entry : videoCache)
        video.recycleFrame(entry.frame);
    videoCache.clear();
    for (AVFrame *frame : spentVideoFrames)
        video.recycleFrame(frame);
    spentVideoFrames.clear();
}

void coredecoder::Private::clearAudioCache()
{
    QMutexLocker decoderLocker(&audioDecoderLock);
    QMutexLocker cacheLocker(&audioCacheLock);
    for (const CacheEntry &entry : audioCache)
        audio.recycleFrame(entry.frame);
    audioCache.clear();
}

// Called with the video decoder's lock held. Sought as the conversion seeks
// a trim's start, so that the picture shown at a position is there in TS
// and PS too, whose seeks land between key frames.
void coredecoder::Private::seekVideo(qint64 target, bool *read)
{
    if (!isAtStart(target)) {
        video.seekToPictureAt(origin + target);
        return;
    }
    if (*read && video.reopen() < 0)
        video.seek(origin, AVSEEK_FLAG_BACKWARD);
    *read = false;
}

// Called with the audio decoder's lock held. Sought as the conversion seeks
// a trim's start, so that the sound before a late first picture is played.
void coredecoder::Private::seekAudio(qint64 target, bool *read)
{
    if (!isAtStart(target)) {
        audio.seekToSoundAt(origin + (target >= AudioPreroll ? target - AudioPreroll : 0));
        return;
    }
    if (*read && audio.reopen() < 0)
        audio.seek(origin, AVSEEK_FLAG_BACKWARD);
    *read = false;
}

void coredecoder::Private::videoLoop()
{
    videoCacheReady = false;
    videoLoopRunning = true;
    qint64 lastSeekTarget = NoRequest;
    // Whether anything was read since the input was opened at its start.
    bool videoRead = false;
    auto markReady = [this] {
        if (!videoCacheReady.exchange(true))
            emit q->cacheReady();
    };

    while (!stopRequest) {
        recycleSpentVideoFrames();
        // Unready before the request leaves: imageAt() never finds the old
        // cache ready with no request pending.
        if (videoSeekRequest != NoRequest)
            videoCacheReady = false;
        const qint64 request = takeRequest(videoSeekRequest, videoAtEnd, videoEnd);
        if (request != NoRequest) {
            lastSeekTarget = request;
            qCDebug(lcDecoder) << "clear video for " << request;
            // Emptied at once; the seek runs without the cache's lock.
            std::deque<CacheEntry> stale;
            {
                QMutexLocker cacheLocker(&videoCacheLock);
                stale.swap(videoCache);
                pictureShownSinceSeek = false;
            }
            QMutexLocker decoderLocker(&videoDecoderLock);
            for (const CacheEntry &entry : stale)
                video.recycleFrame(entry.frame);
            // Frames that would be dropped here are not scaled first; set
            // before the seek, which looks at the first picture it reaches.
            video.dropVideoBefore(origin + keepFrom(request));
            seekVideo(request, &videoRead);
        }

        if (videoAtEnd) {
            markReady();
            idle();
            continue;
        }
        size_t cached;
        {
            QMutexLocker cacheLocker(&videoCacheLock);
            cached = videoCache.size();
        }
        if (cached >= CacheLimit) {
            markReady();
            idle();
            continue;
        }

        CacheEntry entry;
        QMutexLocker decoderLocker(&videoDecoderLock);
        videoRead = true;
        const int ret = video.decode(&entry.type, &entry.frame, &entry.position, &entry.duration);
        if (ret == AVERROR_EOF)
            videoAtEnd = true;
        if (ret < 0) {
            decoderLocker.unlock();
            idle();
            continue;
        }
        entry.position -= origin;
        if (entry.position < keepFrom(lastSeekTarget) || entry.type != AVMEDIA_TYPE_VIDEO) {
            video.recycleFrame(entry.frame);
            continue;
        }
        // Before the picture can be shown: no position shown lies past it.
        videoEnd = std::max(videoEnd.load(), entry.position + std::max<qint64>(entry.duration, 0));
        QMutexLocker cacheLocker(&videoCacheLock);
        videoCache.push_back(entry);
        cacheLocker.unlock();
        decoderLocker.unlock();
        // The picture at the target can be shown now; the cache fills on.
        if (showsTarget(entry, lastSeekTarget))
            markReady();
    }

    clearVideoCache();
    {
        QMutexLocker decoderLocker(&videoDecoderLock);
        video.close();
    }
    videoLoopRunning = false;
    loopFinished();
}

void coredecoder::Private::audioLoop()
{
    audioLoopRunning = true;
    bool justSought = false;
    qint64 target = NoRequest;
    bool audioRead = false;

    while (!stopRequest) {
        const bool requested = audioSeekRequest != NoRequest;
        // After the request is seen: a format set before a seek applies to it.
        applyAudioFormat();
        if (requested) {
            // Taken under the locks under which nextAudioSample() looks at
            // the request, so that no sound cached for the old position
            // leaves once it is gone.
            QMutexLocker decoderLocker(&audioDecoderLock);
            QMutexLocker cacheLocker(&audioCacheLock);
            target = takeRequest(audioSeekRequest, audioAtEnd, audioEnd);
            qCDebug(lcDecoder) << "seek audio to:" << target;
            seekAudio(target, &audioRead);
            for (const CacheEntry &entry : audioCache)
                audio.recycleFrame(entry.frame);
            audioCache.clear();
            justSought = true;
        }

        size_t cached;
        {
            QMutexLocker cacheLocker(&audioCacheLock);
            cached = audioCache.size();
        }
        if (audioAtEnd || cached >= CacheLimit) {
            idle();
            continue;
        }

        CacheEntry entry;
        QMutexLocker decoderLocker(&audioDecoderLock);
        audioRead = true;
        const int ret = audio.decode(&entry.type, &entry.frame, &entry.position, &entry.duration);
        if (ret == AVERROR_EOF)
            audioAtEnd = true;
        if (ret < 0) {
            decoderLocker.unlock();
            idle();
            continue;
        }
        entry.position -= origin;
        qCDebug(lcDecoder) << "decoded audio" << entry.position;
        if (justSought) {
            if (entry.position + std::max<qint64>(entry.duration, 0) < target) {
                audio.recycleFrame(entry.frame);
                continue;
            }
            justSought = false;
        }
        QMutexLocker cacheLocker(&audioCacheLock);
        if (!audioCache.empty() && entry.position <= audioCache.back().position) {
            audio.recycleFrame(audioCache.back().frame);
            audioCache.pop_back();
        }
        audioEnd = std::max(audioEnd.load(), entry.position + std::max<qint64>(entry.duration, 0));
        audioCache.push_back(entry);
        qCDebug(lcDecoder) << "stored audio" << entry.position;
    }

    clearAudioCache();
    {
        QMutexLocker decoderLocker(&audioDecoderLock);
        audio.close();
    }
    audioLoopRunning = false;
    loopFinished();
}

#include "moc_coredecoder.cpp"
