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

} // namespace

class BufferedAudioOutput::Private
{
public:
    qint64 clockLocked() const
    {
        if (!running)
            return anchor;
        const qint64 now = anchor + MediaTime::ticksFromNanoseconds(anchorWall.nsecsElapsed());
        // Never step back while running: a repeated picture is better than a jump.
        lastTime = std::max(lastTime, now);
        return lastTime;
    }

    qint64 bytesToTicks(qint64 bytes) const
    {
        const qint64 bytesPerSecond = qint64(bytesPerFrame) * sampleRate;
        return bytesPerSecond > 0 ? bytes * MediaTime::TicksPerSecond / bytesPerSecond : 0;
    }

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
    qint64 pushedEnd = 0;
    qint64 anchor = 0;
    QElapsedTimer anchorWall;
    mutable qint64 lastTime = 0;
};

BufferedAudioOutput::BufferedAudioOutput() : d(std::make_unique<Private>()) { }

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
        d->running = true;
        d->anchorWall.start();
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
    while (room >= alignment && !d->queue.empty()) {
        const AudioSample &sample = d->queue.front();
        if (d->headOffset == 0 && sample.time + sample.duration < d->clockLocked()) {
            // Too late to be heard in time: keeping it would delay all that follows.
            d->queuedTicks -= sample.duration;
            d->queue.pop_front();
            continue;
        }
        const qint64 left = sample.data.size() - d->headOffset;
        const qint64 chunk = std::min(left, room / alignment * alignment);
        const qint64 written = push(sample.data.constData() + d->headOffset, chunk);
        if (written <= 0)
            break;
        d->headOffset += int(written);
        room -= written;
        d->pushedEnd = sample.time + d->bytesToTicks(d->headOffset);
        d->pushedSinceStart = true;
        d->deviceFed = true;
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
    d->anchorWall.start();
    if (drift <= -SnapDrift)
        d->lastTime = playHead;
}

qint64 BufferedAudioOutput::bytesToTicks(qint64 bytes) const
{
    QMutexLocker locker(&d->lock);
    return d->bytesToTicks(bytes);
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
