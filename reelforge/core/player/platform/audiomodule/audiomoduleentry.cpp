#include "core/player/platform/audiomodule/pulseaudiosystem.h"
#include "core/player/platform/audiomodule/qtaudiosystem.h"

// The sound server's when one answers, else the devices Qt Multimedia lists
// (ALSA's).
extern "C" Q_DECL_EXPORT AudioSystem *reelAudioSystem()
{
    static const std::unique_ptr<AudioSystem> system = []() -> std::unique_ptr<AudioSystem> {
        if (std::unique_ptr<PulseAudioSystem> server = PulseAudioSystem::connect())
            return server;
        return std::make_unique<QtAudioSystem>();
    }();
    return system.get();
}
