#pragma once

#include "core/player/platform/audiomodule/bufferedaudiooutput.h"

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>

class QAudioOutput;
class QIODevice;
class QTimer;

// The gain of a device's session, 0.0 to 1.0 (0.0 while muted), shared with
// the outputs opened on it, which follow its changes.
using AudioSessionGain = std::shared_ptr<const std::atomic<float>>;

// Runs a QAudioOutput in push mode on a thread of its own (it needs an event
// loop for its timers); a pump on that thread moves queued samples into the
// device as it has room, scaled by the session's gain. The output thread's
// objects are only touched on that thread, and no lock is held while
// waiting for it.
class QtAudioOutput final : public BufferedAudioOutput
{
public:
    QtAudioOutput(const QAudioDeviceInfo &device, AudioSessionGain gain);
    ~QtAudioOutput() override;

    QVector<AudioMediaType> mediaTypes() const override;
    bool isSupported(const AudioMediaType &type) const override;
    bool setCurrentType(const AudioMediaType &type) override;
    bool openWriter() override;
    bool beginWriting() override;

protected:
    void dropDeviceSound() override;
    void followRunning() override;

private:
    void runOnOutputThread(const std::function<void()> &function) const;
    void onStateChanged(QAudio::State state);
    void pump();
    void suspendOrResume();
    void followGain();

    const QAudioDeviceInfo m_device;
    const AudioSessionGain m_gain;
    QThread m_thread;
    QObject *m_context = nullptr;

    // Output thread only.
    QAudioOutput *m_audio = nullptr;
    QIODevice *m_io = nullptr;
    QTimer *m_pump = nullptr;
    float m_appliedGain = -1.0f;

    mutable QMutex m_formatLock;
    QAudioFormat m_format;
};
