#pragma once

#include "core/player/platform/audiooutput.h"

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <deque>

class QAudioOutput;
class QIODevice;
class QTimer;

// Runs a QAudioOutput in push mode on a thread of its own (it needs an event
// loop for its timers); a pump on that thread moves queued samples into the
// device as it has room. Lock order: the output thread's objects are only
// touched on that thread, and m_lock is never held while waiting for it.
class QtAudioOutput final : public AudioOutput
{
public:
    QtAudioOutput(const QAudioDeviceInfo &device, AudioSessionGain gain);
    ~QtAudioOutput() override;

    QVector<AudioMediaType> mediaTypes() const override;
    bool isSupported(const AudioMediaType &type) const override;
    bool setCurrentType(const AudioMediaType &type) override;
    bool openWriter() override;
    bool beginWriting() override;
    bool write(const AudioSample &sample) override;
    void wakeWriter() override;
    void flush() override;
    bool startClock(qint64 position) override;
    bool pauseClock() override;
    bool clockTime(qint64 *time) const override;

private:
    void runOnOutputThread(const std::function<void()> &function) const;
    void onStateChanged(QAudio::State state);
    void pump();
    void followPlayedSound();
    void suspendOrResume();
    void followGain();
    qint64 bytesToTicks(qint64 bytes) const;
    qint64 clockLocked() const;

    const QAudioDeviceInfo m_device;
    const AudioSessionGain m_gain;
    QThread m_thread;
    QObject *m_context = nullptr;

    // Output thread only.
    QAudioOutput *m_audio = nullptr;
    QIODevice *m_io = nullptr;
    QTimer *m_pump = nullptr;
    float m_appliedGain = -1.0f;

    mutable QMutex m_lock;
    QWaitCondition m_drained;
    QAudioFormat m_format;
    std::deque<AudioSample> m_queue;
    int m_headOffset = 0;
    qint64 m_queuedTicks = 0;
    bool m_running = false;
    bool m_lost = false;
    bool m_wakeWriter = false;
    // Sound went into the device since it was last restarted.
    bool m_deviceFed = false;
    bool m_pushedSinceStart = false;
    qint64 m_pushedEnd = 0;
    qint64 m_anchor = 0;
    QElapsedTimer m_anchorWall;
    mutable qint64 m_lastTime = 0;
};
