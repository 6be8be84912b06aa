#pragma once

#include "core/player/platform/audiooutput.h"

#include <QString>
#include <QStringList>

#include <memory>

class AudioSystem;

// Hears what the sound server changes: its outputs, its default output, and
// the volume of this process's sound on an output. Called on the server's
// thread: an implementation only stores values or posts queued calls, and
// never calls back into the system.
class AudioSystemListener
{
public:
    virtual ~AudioSystemListener() = default;
    virtual void onOutputAdded(const QString &deviceName) = 0;
    virtual void onOutputRemoved(const QString &deviceName) = 0;
    virtual void onDefaultOutputChanged() = 0;
    // The volume (1.0 the output's full level) and mute state of this
    // process's sound on the system's output, as the server has them now.
    virtual void onSessionVolumeChanged(const AudioSystem *system, const QString &deviceName,
                                        float volume, bool mute)
            = 0;
};

// The system's sound devices and output streams, from a module loaded at the
// first call to instance(), as COM loads an audio server when its first
// object is made. The module brings Qt Multimedia and the sound server's
// libraries, which would otherwise load before main(); only a preview plays
// sound. Under a sound server its outputs are the server's, and the volume
// of this process's sound on one is the server's volume of its streams;
// without one the outputs are ALSA's and the volume is applied to the
// samples.
//
//     if (AudioSystem *system = AudioSystem::instance())
//         output = system->createOutput(system->defaultOutputDeviceName());
//
// Thread-safe.
class AudioSystem
{
public:
    virtual ~AudioSystem() = default;

    // The output devices' names, in the system's order, each once.
    virtual QStringList outputDeviceNames() const = 0;
    // The name a user knows the device by.
    virtual QString outputDescription(const QString &deviceName) const { return deviceName; }
    // The default output's name: the system's default, or, when no stream
    // opens on that, another output that opens; empty when none does.
    virtual QString defaultOutputDeviceName() const = 0;
    // A stream on the device of that name; null when there is no such device.
    virtual std::unique_ptr<AudioOutput> createOutput(const QString &deviceName) = 0;

    // The volume (0.0 to 1.0) and mute state of this process's sound on the
    // device: of every stream on it, and of those opened later.
    virtual void setSessionVolume(const QString &deviceName, float volume, bool mute) = 0;
    // That volume and mute state as last set or reported; false when the
    // device has had none yet (then full and not muted).
    virtual bool sessionVolume(const QString &deviceName, float *volume, bool *mute) const = 0;

    // A player starts looking for its outputs: a connection to the system
    // that is still being made is waited for once more, as long as the
    // first caller waited, by the calls that follow.
    virtual void beginUse() { }
    // The system a player that begins now lists its devices from, plays
    // through and sets its volume on, for as long as it lives: this one,
    // or the one that a system choosing among others has chosen. It lives
    // as long as the module. An output goes on where it plays when another
    // is chosen later, and so does its volume.
    virtual AudioSystem *inUse() { return this; }

    // Whether the listener hears the system's changes. Otherwise nothing is
    // reported: the caller watches the devices itself, and the volume
    // changes only through setSessionVolume.
    virtual bool reportsChanges() const { return false; }
    // The one listener of the process; set once.
    virtual void setListener(std::shared_ptr<AudioSystemListener> listener) { Q_UNUSED(listener) }

    // Leaves the system before the objects it reports to go: the listener
    // hears nothing more, outputs still open play nothing more, and no device
    // is found again. instance() has it called when the application object
    // is destroyed, before its children and the logger go.
    virtual void close() { }

    // Loads the module at the first call, from the program's folder or the
    // build folder; null when it cannot, with the reason in the log: then
    // there is no sound.
    static AudioSystem *instance();
};

// The module's entry, which instance() looks up by this name.
#define REEL_AUDIO_SYSTEM_ENTRY "reelAudioSystem"
using AudioSystemEntry = AudioSystem *(*)();
