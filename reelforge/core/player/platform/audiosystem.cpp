#include "core/player/platform/audiosystem.h"

#include "core/corelogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QStringList>

#include <dlfcn.h>

namespace {

// Beside the program, or where the build put it (the tests run from a folder
// of their own).
void *openModule()
{
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/')
                        + QLatin1String(REEL_AUDIO_MODULE);
    candidates << QStringLiteral(REEL_AUDIO_MODULE_BUILT);
    for (const QString &candidate : qAsConst(candidates)) {
        if (QFile::exists(candidate))
            return dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    return dlopen(REEL_AUDIO_MODULE, RTLD_NOW | RTLD_LOCAL);
}

AudioSystem *loadAudioSystem()
{
    // Never closed: the outputs it makes run its code until the process ends.
    void *module = openModule();
    if (!module) {
        qCWarning(lcPlayer) << "Cannot load the audio module, there is no sound:" << dlerror();
        return nullptr;
    }
    const auto entry = reinterpret_cast<AudioSystemEntry>(dlsym(module, REEL_AUDIO_SYSTEM_ENTRY));
    if (!entry) {
        qCWarning(lcPlayer) << "The audio module has no entry, there is no sound:" << dlerror();
        return nullptr;
    }
    AudioSystem *system = entry();
    if (system && QCoreApplication::instance())
        qAddPostRoutine([] { AudioSystem::instance()->close(); });
    return system;
}

} // namespace

AudioSystem *AudioSystem::instance()
{
    static AudioSystem *const system = loadAudioSystem();
    return system;
}
