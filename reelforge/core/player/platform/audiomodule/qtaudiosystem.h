#pragma once

#include "core/player/platform/audiosystem.h"

#include <QAudioDeviceInfo>
#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>

// The audio module's system without a sound server: the sound devices as Qt
// Multimedia lists them, each played through a QtAudioOutput, which applies
// the session's volume to the samples.
class QtAudioSystem final : public AudioSystem
{
public:
    QStringList outputDeviceNames() const override;
    // The first output a stream opens on, of: Qt's default, ALSA's default,
    // the others as listed. Qt's default may belong to a sound server that
    // is not running (PulseAudio's libraries installed, no server). Chosen
    // again, and the choice logged, when Qt's default or the list changes.
    QString defaultOutputDeviceName() const override;
    // On the default output's name, a stream on the very device chosen.
    std::unique_ptr<AudioOutput> createOutput(const QString &deviceName) override;
    void setSessionVolume(const QString &deviceName, float volume, bool mute) override;
    bool sessionVolume(const QString &deviceName, float *volume, bool *mute) const override;

private:
    struct Session
    {
        float volume = 1.0f;
        bool mute = false;
        std::shared_ptr<std::atomic<float>> gain = std::make_shared<std::atomic<float>>(1.0f);
    };

    mutable QMutex m_lock;
    // Guarded by m_lock: the devices the choice was made from, and the choice.
    mutable QStringList m_chosenFrom;
    mutable QAudioDeviceInfo m_chosen;
    // Guarded by m_lock: each device's session, whose gain its outputs follow.
    QHash<QString, Session> m_sessions;
};
