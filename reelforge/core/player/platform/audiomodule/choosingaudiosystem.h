#pragma once

#include "core/player/platform/audiosystem.h"

#include <memory>

// The audio module's system: the sound server's once one answers, else the
// devices Qt Multimedia lists (ALSA's). A server that is not there is asked
// again whenever a player begins to use the system, as one that restarts
// after a crash, or starts after the program, comes back; from its first
// answer on the sound goes to it, and the server's system joins it again
// itself should it end. Outputs made before go on where they play.
//
// Thread-safe. Lock order: lock of Private, then the server's.
class ChoosingAudioSystem final : public AudioSystem
{
public:
    ChoosingAudioSystem();
    ~ChoosingAudioSystem() override;

    QStringList outputDeviceNames() const override;
    QString outputDescription(const QString &deviceName) const override;
    QString defaultOutputDeviceName() const override;
    std::unique_ptr<AudioOutput> createOutput(const QString &deviceName) override;
    void setSessionVolume(const QString &deviceName, float volume, bool mute) override;
    bool sessionVolume(const QString &deviceName, float *volume, bool *mute) const override;
    void beginUse() override;
    AudioSystem *inUse() override;
    bool reportsChanges() const override;
    void setListener(std::shared_ptr<AudioSystemListener> listener) override;
    void close() override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
