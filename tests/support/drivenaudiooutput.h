#pragma once

#include "core/player/platform/audiomodule/bufferedaudiooutput.h"

#include <QByteArray>
#include <QMutex>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class DrivenAudioOutput;

// A sound device under the sound module's buffered output, for tests: it
// holds up to a tenth of a second of sound and plays only when the test says
// time has passed (play()), which is also the time the output's clock runs
// by. What it played is kept, silence as zero bytes. Float stereo at 48 kHz.
// A test may hold the writes at the output's door, as a decoder that has no
// sound yet would.
//
// Thread-safe. Lock order: the output's lock before the device's.
class DrivenDevice
{
public:
    static constexpr int Channels = 2;
    static constexpr int SampleRate = 48000;
    static constexpr int BytesPerFrame = Channels * int(sizeof(float));
    static constexpr qint64 Capacity = 1000000; // 0.1 s

    static qint64 bytesToTicks(qint64 bytes);
    static qint64 ticksToBytes(qint64 ticks);

    // Time passes: while its output runs, the device plays what it holds of
    // that time, then fills up from the output and reports what it holds.
    void play(qint64 ticks);

    QByteArray played() const;
    // Every sample written to the output, and the positions its clock was
    // started at, in order.
    QVector<AudioSample> written() const;
    QVector<qint64> clockStarts() const;
    void holdWrites(bool hold);
    // A write waits at the held door.
    bool isWriteHeld() const;

private:
    friend class DrivenAudioOutput;

    std::atomic<qint64> m_wall{0};
    mutable QMutex m_lock;
    QWaitCondition m_doorOpened;
    QByteArray m_held;
    QByteArray m_played;
    QVector<AudioSample> m_written;
    QVector<qint64> m_starts;
    bool m_holdWrites = false;
    bool m_writeHeld = false;
    bool m_writerWoken = false;
    // The output being driven; play() holds the lock, so that the output
    // cannot go meanwhile.
    QMutex m_outputLock;
    DrivenAudioOutput *m_output = nullptr;
};

class DrivenAudioOutput final : public BufferedAudioOutput
{
public:
    explicit DrivenAudioOutput(std::shared_ptr<DrivenDevice> device);
    ~DrivenAudioOutput() override;

    QVector<AudioMediaType> mediaTypes() const override;
    bool isSupported(const AudioMediaType &type) const override;
    bool setCurrentType(const AudioMediaType &type) override;
    bool openWriter() override { return true; }
    bool beginWriting() override { return true; }
    bool write(const AudioSample &sample) override;
    void wakeWriter() override;
    bool startClock(qint64 position) override;

protected:
    void dropDeviceSound() override;
    void followRunning() override { }
    qint64 wallClock() const override;

private:
    friend class DrivenDevice;
    void refill();

    const std::shared_ptr<DrivenDevice> m_device;
};
