#include "core/player/platform/audiosystem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <dlfcn.h>

namespace {

// Found beside the program first; then as the dynamic loader finds
// libraries (the tests' run path names the programs' folder).
void *openModule()
{
    const QByteArray fileName = REEL_AUDIO_MODULE;
    if (QCoreApplication::instance()) {
        const QString besideProgram = QCoreApplication::applicationDirPath() + QLatin1Char('/')
                + QFile::decodeName(fileName);
        if (QFile::exists(besideProgram))
            return dlopen(QFile::encodeName(besideProgram).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    return dlopen(fileName.constData(), RTLD_NOW | RTLD_LOCAL);
}

AudioSystem *loadAudioSystem()
{
    // Never closed: the outputs it makes run its code until the process ends.
    void *module = openModule();
    if (!module) {
        qWarning() << "Cannot load the audio module, there is no sound:" << dlerror();
        return nullptr;
    }
    const auto entry = reinterpret_cast<AudioSystemEntry>(dlsym(module, REEL_AUDIO_SYSTEM_ENTRY));
    if (!entry) {
        qWarning() << "The audio module has no entry, there is no sound:" << dlerror();
        return nullptr;
    }
    return entry();
}

} // namespace

AudioSystem *AudioSystem::instance()
{
    static AudioSystem *const system = loadAudioSystem();
    return system;
}
