#pragma once

#include "core/player/platform/audiooutput.h"

#include <QString>
#include <QStringList>

#include <memory>

// The system's sound devices and output streams, from a module loaded at the
// first call to instance(), as COM loads an audio server when its first
// object is made. The module brings Qt Multimedia and the sound server's
// libraries, which would otherwise load before main(); only a preview plays
// sound.
//
//     if (AudioSystem *system = AudioSystem::instance())
//         output = system->createOutput(system->defaultOutputDeviceName(), gain);
//
// Thread-safe.
class AudioSystem
{
public:
    virtual ~AudioSystem() = default;

    // The output devices' names, in the system's order, each once.
    virtual QStringList outputDeviceNames() const = 0;
    // The default output's name: the system's default, or, when no stream
    // opens on that, another output that opens; empty when none does.
    virtual QString defaultOutputDeviceName() const = 0;
    // A stream on the device of that name; null when there is no such device.
    virtual std::unique_ptr<AudioOutput> createOutput(const QString &deviceName,
                                                      AudioSessionGain gain) const = 0;

    // Loads the module at the first call, from the program's folder or the
    // build folder; null when it cannot, with the reason in the log: then
    // there is no sound.
    static AudioSystem *instance();
};

// The module's entry, which instance() looks up by this name.
#define REEL_AUDIO_SYSTEM_ENTRY "reelAudioSystem"
using AudioSystemEntry = AudioSystem *(*)();
