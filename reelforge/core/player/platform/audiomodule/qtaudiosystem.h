#pragma once

#include "core/player/platform/audiosystem.h"

// The audio module's system: the sound devices as Qt Multimedia lists them,
// each played through a QtAudioOutput.
class QtAudioSystem final : public AudioSystem
{
public:
    QStringList outputDeviceNames() const override;
    QString defaultOutputDeviceName() const override;
    std::unique_ptr<AudioOutput> createOutput(const QString &deviceName,
                                              AudioSessionGain gain) const override;
};
