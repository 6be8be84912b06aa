#pragma once

#include "core/player/platform/audiooutput.h"

#include <functional>
#include <memory>

// An output that queues the samples written and moves them into its device
// as the device has room, and whose clock runs in wall time from startClock,
// following the sound the device reports played. The device's side is the
// subclass's: it calls feed() when the device takes sound and
// followPlayHead() with what the device still holds.
//
// Thread-safe. Lock order: a subclass's own device lock before this class's
// lock, which is never held while calling the subclass.
class BufferedAudioOutput : public AudioOutput
{
public:
    ~BufferedAudioOutput() override;

    bool write(const AudioSample &sample) override;
    void wakeWriter() override;
    void flush() override;
    bool startClock(qint64 position) override;
    bool pauseClock() override;
    bool clockTime(qint64 *time) const override;
    bool hasPlayedAll() const override;

protected:
    BufferedAudioOutput();

    // The format written: bytes per frame and frames per second.
    void setFrameFormat(int bytesPerFrame, int sampleRate);
    bool isRunning() const;
    // Moves queued sound into the device while the clock runs: at most room
    // bytes, whole frames, through push, which returns the bytes it took.
    // Each sample plays at its time: silence fills a gap before it, and the
    // first sound since the clock's start plays from where the clock was
    // started. After that, samples too late to be heard in time are dropped.
    void feed(qint64 room, const std::function<qint64(const char *data, qint64 size)> &push);
    // Takes the clock towards the sound being played: the device holds
    // heldTicks of what was fed.
    void followPlayHead(qint64 heldTicks);
    qint64 bytesToTicks(qint64 bytes) const;
    // The device failed for good: writes fail and the lost handler is called.
    void markLost();

    // Drops the sound the device holds; called by flush() once sound has
    // reached the device since the last flush.
    virtual void dropDeviceSound() = 0;
    // Plays or holds the device as isRunning() says.
    virtual void followRunning() = 0;
    // A sample was queued; called by write() before it waits for room.
    virtual void sampleQueued() { }
    // A monotonic time in 100-ns units, which the clock runs by between the
    // device's reports; any thread.
    virtual qint64 wallClock() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};
