#include "core/player/platform/audiomodule/bufferedaudiooutput.h"

#include "core/mediatime.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <utility>

namespace {

// Sound queued ahead of the device beyond this makes write() wait, so the
// writer keeps pace with playback instead of racing through the clip.
constexpr qint64 QueueLimit = MediaTime::ticksFromMilliseconds(200);
constexpr int MaxWriteWaitMs = 200;
// The clock follows the played sound; small differences are absorbed over
// several feeds so the picture does not jitter, large ones are taken at once.
constexpr qint64 SnapDrift = MediaTime::ticksFromMilliseconds(100);
constexpr qint64 SlewDivisor = 8;
// Sound that starts this much after the end of what went before it has a
// gap before it, which is played as silence; less is a time's rounding
// (Matroska's whole milliseconds), not missing sound.
constexpr qint64 MinSilence = MediaTime::ticksFromMilliseconds(10);

} // namespace

class BufferedAudioOutput::Private
{
public:
    explicit Private(const BufferedAudioOutput *q) : q(q) { }

    qint64 clockLocked() const
    {
        if (!running)
            return anchor;
        const qint64 now = anchor + (q->wallClock() - anchorWall);
        // Never step back while running: a repeated picture is better than a jump.
        lastTime = std::max(lastTime, now);
        return lastTime;
    }

    qint64 bytesToTicks(qint64 bytes) const
    {
        const qint64 bytesPerSecond = qint64(bytesPerFrame) * sampleRate;
        return bytesPerSecond > 0 ? bytes * MediaTime::TicksPerSecond / bytesPerSecond : 0;
    }

    // Whole frames, rounded down.
    qint64 ticksToBytes(qint64 ticks) const
    {
        return ticks * sampleRate / MediaTime::TicksPerSecond * bytesPerFrame;
    }

    void startAnchorWall() { anchorWall = q->wallClock(); }

    const BufferedAudioOutput *const q;
    mutable QMutex lock;
    QWaitCondition drained;
    int bytesPerFrame = 0;
    int sampleRate = 0;
    std::deque<AudioSample> queue;
    int headOffset = 0;
    qint64 queuedTicks = 0;
    bool running = false;
    bool lost = false;
    bool wakeWriter = false;
    // Sound went into the device since the last flush.
    bool deviceFed = false;
    bool pushedSinceStart = false;
    // The time at the end of what went into the device; before anything has
    // since the clock's start, where the clock was started. What is queued
    // plays on from there.
    qint64 pushedEnd = 0;
    qint64 anchor = 0;
    // wallClock() when the anchor was set.
    qint64 anchorWall = 0;
    mutable qint64 lastTime = 0;
};

BufferedAudioOutput::BufferedAudioOutput() : d(std::make_unique<Private>(this)) { }

BufferedAudioOutput::~BufferedAudioOutput() = default;

void BufferedAudioOutput::setFrameFormat(int bytesPerFrame, int sampleRate)
{
    QMutexLocker locker(&d->lock);
    d->bytesPerFrame = bytesPerFrame;
    d->sampleRate = sampleRate;
}

bool BufferedAudioOutput::isRunning() const
{
    QMutexLocker locker(&d->lock);
    return d->running;
}

bool BufferedAudioOutput::write(const AudioSample &sample)
{
    {
        QMutexLocker locker(&d->lock);
        if (d->lost || d->bytesPerFrame <= 0)
            return false;
        d->queue.push_back(sample);
        d->queuedTicks += sample.duration;
    }
    sampleQueued();
    QMutexLocker locker(&d->lock);
    QElapsedTimer waited;
    waited.start();
    while (d->running && !d->lost && !d->wakeWriter && d->queuedTicks > QueueLimit) {
        const qint64 left = MaxWriteWaitMs - waited.elapsed();
        if (left <= 0)
            break;
        d->drained.wait(&d->lock, QDeadlineTimer(left));
    }
    d->wakeWriter = false;
    return true;
}

void BufferedAudioOutput::wakeWriter()
{
    QMutexLocker locker(&d->lock);
    d->wakeWriter = true;
    d->drained.wakeAll();
}

void BufferedAudioOutput::flush()
{
    {
        QMutexLocker locker(&d->lock);
        d->queue.clear();
        d->headOffset = 0;
        d->queuedTicks = 0;
        d->pushedSinceStart = false;
        d->drained.wakeAll();
        // A seek while nothing reached the device drops nothing there.
        if (!std::exchange(d->deviceFed, false))
            return;
    }
    dropDeviceSound();
}

bool BufferedAudioOutput::startClock(qint64 position)
{
    {
        QMutexLocker locker(&d->lock);
        if (position == ResumePosition && d->running)
            return true;
        if (position != ResumePosition) {
            d->anchor = position;
            d->lastTime = position;
            d->pushedSinceStart = false;
        }
        if (!d->pushedSinceStart)
            d->pushedEnd = d->anchor;
        d->running = true;
        d->startAnchorWall();
    }
    followRunning();
    return true;
}

bool BufferedAudioOutput::pauseClock()
{
    {
        QMutexLocker locker(&d->lock);
        if (d->running) {
            d->anchor = d->clockLocked();
            d->running = false;
        }
        d->drained.wakeAll();
    }
    followRunning();
    return true;
}

bool BufferedAudioOutput::clockTime(qint64 *time) const
{
    QMutexLocker locker(&d->lock);
    *time = d->clockLocked();
    return true;
}

// The clock is the played position: it follows the device's play head and,
// between its reports, wall time.
bool BufferedAudioOutput::hasPlayedAll() const
{
    QMutexLocker locker(&d->lock);
    if (!d->queue.empty())
        return false;
    return !d->deviceFed || d->clockLocked() >= d->pushedEnd;
}

void BufferedAudioOutput::feed(qint64 room, const std::function<qint64(const char *, qint64)> &push)
{
    QMutexLocker locker(&d->lock);
    if (!d->running || d->lost || d->bytesPerFrame <= 0)
        return;
    const int alignment = d->bytesPerFrame;
    // Sound from `from` to `end` went into the device. The first since the
    // clock's start begins to play now: the clock reads its time from here
    // on, however long it ran without sound before it.
    auto pushed = [this](qint64 from, qint64 end) {
        if (!d->pushedSinceStart) {
            d->anchor = from;
            d->lastTime = from;
            d->startAnchorWall();
        }
        d->pushedEnd = end;
        d->pushedSinceStart = true;
        d->deviceFed = true;
    };
    while (room >= alignment && !d->queue.empty()) {
        const AudioSample &sample = d->queue.front();
        if (d->headOffset == 0) {
            // What goes in now plays on from the end of what went before, or
            // at once when the device has played all that.
            const qint64 playsFrom = d->pushedSinceStart ? std::max(d->pushedEnd, d->clockLocked())
                                                         : d->pushedEnd;
            // Sound that starts later, as a source's sound that starts after
            // its picture, is played at its time: silence fills the gap, and
            // the clock runs through it.
            const qint64 gap = sample.time - playsFrom;
            if (gap >= MinSilence) {
                const qint64 silence = std::min(d->ticksToBytes(gap), room / alignment * alignment);
                const qint64 written = push(QByteArray(int(silence), '\0').constData(), silence);
                if (written <= 0)
                    break;
                room -= written;
                pushed(playsFrom, playsFrom + d->bytesToTicks(written));
                continue;
            }
            if (!d->pushedSinceStart) {
                // The first sound since the clock's start plays from where the
                // clock was started, none of it late; what lies before that
                // is not played.
                const qint64 before = d->ticksToBytes(d->pushedEnd - sample.time);
                if (before >= sample.data.size()) {
                    d->queuedTicks -= sample.duration;
                    d->queue.pop_front();
                    continue;
                }
                d->headOffset = int(std::max<qint64>(before, 0));
            } else if (sample.time + sample.duration < d->clockLocked()) {
                // Too late to be heard in time: keeping it would delay all that follows.
                d->queuedTicks -= sample.duration;
                d->queue.pop_front();
                continue;
            }
        }
        const qint64 left = sample.data.size() - d->headOffset;
        const qint64 chunk = std::min(left, room / alignment * alignment);
        const qint64 written = push(sample.data.constData() + d->headOffset, chunk);
        if (written <= 0)
            break;
        const qint64 from = sample.time + d->bytesToTicks(d->headOffset);
        d->headOffset += int(written);
        room -= written;
        pushed(from, sample.time + d->bytesToTicks(d->headOffset));
        if (d->headOffset >= sample.data.size()) {
            d->queuedTicks -= sample.duration;
            d->queue.pop_front();
            d->headOffset = 0;
        }
    }
    if (d->queuedTicks <= QueueLimit)
        d->drained.wakeAll();
}

void BufferedAudioOutput::followPlayHead(qint64 heldTicks)
{
    QMutexLocker locker(&d->lock);
    if (!d->running || d->lost || !d->pushedSinceStart)
        return;
    if (heldTicks <= 0)
        return; // starving: the clock runs on by itself
    const qint64 playHead = d->pushedEnd - heldTicks;
    const qint64 now = d->clockLocked();
    const qint64 drift = playHead - now;
    if (std::abs(drift) >= SnapDrift)
        d->anchor = playHead;
    else
        d->anchor = now + drift / SlewDivisor;
    d->startAnchorWall();
    if (drift <= -SnapDrift)
        d->lastTime = playHead;
}

qint64 BufferedAudioOutput::bytesToTicks(qint64 bytes) const
{
    QMutexLocker locker(&d->lock);
    return d->bytesToTicks(bytes);
}

qint64 BufferedAudioOutput::wallClock() const
{
    static const QElapsedTimer since = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return MediaTime::ticksFromNanoseconds(since.nsecsElapsed());
}

void BufferedAudioOutput::markLost()
{
    {
        QMutexLocker locker(&d->lock);
        if (d->lost)
            return;
        d->lost = true;
        d->drained.wakeAll();
    }
    reportLost();
}
