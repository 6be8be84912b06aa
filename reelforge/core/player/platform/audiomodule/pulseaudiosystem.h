#pragma once

#include "core/player/platform/audiomodule/pulseowners.h"
#include "core/player/platform/audiosystem.h"

#include <pulse/context.h>
#include <pulse/sample.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <functional>
#include <memory>

class PulseAudioOutput;

// The audio module's system under a sound server: one connection of the
// process on a main loop thread of its own, subscribed to the server's
// outputs (sinks), its default, and the streams (sink inputs). The outputs
// are the server's sinks, by name; each stream is a PulseAudioOutput, whose
// volume and mute are the stream's own in the server. A device's session
// volume is what this program last set or the server last reported for one
// of its streams there, full and not muted before either. A new stream is
// made at it and set to it once more when the server says the stream is
// ready; what the server reports of the stream before it has answered that
// is its own making of the stream (a level it restores, or under PipeWire
// the full level its session manager leaves when it sets the stream up),
// not a change made elsewhere, and is not taken. Closed, or destroyed, it
// ends the connection and the loop's thread without a word to anyone.
//
// No caller waits on the server for more than about a second: a connection
// that has not come through by then goes on in the background, and until it
// does the server has one output, its default, on which no stream opens.
//
// Thread-safe. Lock order: the main loop's lock, then m_lock of Private.
// Every server callback runs on the loop's thread with the loop locked.
class PulseAudioSystem final : public AudioSystem
{
public:
    // Connected, or connecting, to the sound server the environment names,
    // without starting one; null when none is there, with the reason in the
    // log.
    static std::unique_ptr<PulseAudioSystem> connect();
    ~PulseAudioSystem() override;

    QStringList outputDeviceNames() const override;
    QString outputDescription(const QString &deviceName) const override;
    QString defaultOutputDeviceName() const override;
    std::unique_ptr<AudioOutput> createOutput(const QString &deviceName) override;
    void setSessionVolume(const QString &deviceName, float volume, bool mute) override;
    bool sessionVolume(const QString &deviceName, float *volume, bool *mute) const override;
    void beginUse() override;
    bool reportsChanges() const override { return true; }
    void setListener(std::shared_ptr<AudioSystemListener> listener) override;
    void close() override;

    // The server's volume for a level of 0.0 to 1.0, which the server's
    // mixers show as the same percentage.
    static pa_volume_t serverVolume(float volume);

    // With the loop locked: waits for the loop's callbacks while pending
    // says so, for at most the bound. False when it still does.
    static bool waitFor(pa_threaded_mainloop *mainloop, pa_context *context,
                        const std::function<bool()> &pending, qint64 boundMs);
    // How long a caller waits for the server: a window that waits so long
    // still answers its desktop within a second.
    static constexpr qint64 AnswerBoundMs = 800;

    // For the outputs, with the loop locked.
    pa_threaded_mainloop *mainloop() const;
    pa_context *context() const;
    void addStream(quint32 index, PulseAudioOutput *output);
    void removeStream(quint32 index);
    // Takes a stream whose output went while the server was still making
    // it: the client library cannot end it before the server has answered,
    // and the server would make it all the same. It is ended once made, or
    // let go when it fails; one whose answer the client library stopped
    // waiting for is ended should the server make it later. So no stream
    // outlives its output. The tag is the stream's StreamTagProperty.
    void adoptStream(PulseStreamPtr stream, const QByteArray &tag);
    // The property, unique in the process, that tells a stream in the
    // server from any other.
    static constexpr const char *StreamTagProperty = "reelforge.stream.tag";
    // A stream on the device is at this volume in the server.
    void reportSessionVolume(const QString &deviceName, pa_volume_t volume, bool mute);

private:
    PulseAudioSystem();

    class Private;
    std::unique_ptr<Private> d;
};
