#pragma once

#include "core/player/platform/audiosystem.h"

#include <QAudioDeviceInfo>
#include <QMutex>

// The audio module's system: the sound devices as Qt Multimedia lists them,
// each played through a QtAudioOutput.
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
    std::unique_ptr<AudioOutput> createOutput(const QString &deviceName,
                                              AudioSessionGain gain) const override;

private:
    mutable QMutex m_lock;
    // Guarded by m_lock: the devices the choice was made from, and the choice.
    mutable QStringList m_chosenFrom;
    mutable QAudioDeviceInfo m_chosen;
};
