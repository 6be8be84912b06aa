#include "core/player/platform/audiomodule/choosingaudiosystem.h"

// The sound server's when one answers, else the devices Qt Multimedia lists
// (ALSA's).
extern "C" Q_DECL_EXPORT AudioSystem *reelAudioSystem()
{
    static const std::unique_ptr<AudioSystem> system = std::make_unique<ChoosingAudioSystem>();
    return system.get();
}
