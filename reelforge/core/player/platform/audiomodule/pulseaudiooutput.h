#pragma once

#include "core/player/platform/audiomodule/bufferedaudiooutput.h"

#include <QString>

#include <pulse/sample.h>

#include <memory>

class PulseAudioSystem;

// One stream of the sound server: flushing drops what the server holds,
// pausing corks the stream, and the stream's volume and mute in the server
// are the session's. The server's main loop takes its sound when it asks
// for it and when a sample is queued; the clock follows the stream's
// latency, read after each write. Nothing runs while it is corked.
class PulseAudioOutput final : public BufferedAudioOutput
{
public:
    PulseAudioOutput(PulseAudioSystem *system, const QString &deviceName,
                     const pa_sample_spec &deviceSpec);
    ~PulseAudioOutput() override;

    QVector<AudioMediaType> mediaTypes() const override;
    bool isSupported(const AudioMediaType &type) const override;
    bool setCurrentType(const AudioMediaType &type) override;
    bool openWriter() override;
    bool beginWriting() override;

    // For the system, with the loop locked.
    QString deviceName() const;
    void applyVolume(float volume, bool mute);
    // The server changed the stream: its volume is read and reported.
    void serverChanged();
    // The system closes: the stream ends with no word from it, and the
    // output plays nothing more.
    void serverClosed();

protected:
    void dropDeviceSound() override;
    void followRunning() override;
    void sampleQueued() override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
