/*
 * Chooses between the sound server's system and the device list's system, and sends most
 * AudioSystem calls to whichever one Private::chosen returns. The constructor tries to connect to
 * the server once and makes the device system only if that fails. While no server is held, each
 * beginUse tries to connect again, and useServer installs the first connection that succeeds. The
 * listener is stored so that a server found later is given it. close marks the object closed,
 * after which no connection or listener is installed.
 */
#include "core/player/platform/audiomodule/choosingaudiosystem.h"

#include "core/player/platform/audiomodule/pulseaudiosystem.h"
#include "core/player/platform/audiomodule/qtaudiosystem.h"

#include <QMutex>

class ChoosingAudioSystem::Private
{
public:
    AudioSystem *chosen() const;
    void useServer(std::unique_ptr<PulseAudioSystem> found);

    // Guarded by lock. Neither goes before the module: each keeps the
    // objects its outputs use.
    mutable QMutex lock;
    std::unique_ptr<PulseAudioSystem> server;
    std::unique_ptr<QtAudioSystem> devices;
    // Stored even when no server is held, so that useServer can pass it on. close resets it.
    std::shared_ptr<AudioSystemListener> listener;
    // Set by close. After that, beginUse and setListener return early and useServer drops what it
    // found.
    bool closed = false;
};

// Once chosen, the server's system stays: the pointer outlives the lock.
AudioSystem *ChoosingAudioSystem::Private::chosen() const
{
    // beginUse on another thread may set server at any moment, so it is read under the lock.
    QMutexLocker locker(&lock);
    if (server)
        return server.get();
    // devices is not null here: the constructor makes it whenever the first connection fails, and
    // server is never reset once set.
    return devices.get();
}

void ChoosingAudioSystem::Private::useServer(std::unique_ptr<PulseAudioSystem> found)
{
    QMutexLocker locker(&lock);
    // Another caller's answer came first, or the process is ending: the
    // connection goes with found.
    if (closed || server)
        return;
    // A listener set before the server answered goes to the server now, so the server's reports
    // reach it from the start.
    if (listener)
        found->setListener(listener);
    server = std::move(found);
}

ChoosingAudioSystem::ChoosingAudioSystem() : d(std::make_unique<Private>())
{
    // A single connection attempt. A null result means no server answered, and the device system
    // is used instead.
    d->server = PulseAudioSystem::connect();
    if (!d->server)
        d->devices = std::make_unique<QtAudioSystem>();
}

ChoosingAudioSystem::~ChoosingAudioSystem() = default;

// Each query goes to the system chosen at the moment of the call, so a server found between two
// calls changes the answers from then on.
QStringList ChoosingAudioSystem::outputDeviceNames() const
{
    return d->chosen()->outputDeviceNames();
}

QString ChoosingAudioSystem::outputDescription(const QString &deviceName) const
{
    return d->chosen()->outputDescription(deviceName);
}

QString ChoosingAudioSystem::defaultOutputDeviceName() const
{
    return d->chosen()->defaultOutputDeviceName();
}

std::unique_ptr<AudioOutput> ChoosingAudioSystem::createOutput(const QString &deviceName)
{
    return d->chosen()->createOutput(deviceName);
}

void ChoosingAudioSystem::setSessionVolume(const QString &deviceName, float volume, bool mute)
{
    d->chosen()->setSessionVolume(deviceName, volume, mute);
}

bool ChoosingAudioSystem::sessionVolume(const QString &deviceName, float *volume, bool *mute) const
{
    return d->chosen()->sessionVolume(deviceName, volume, mute);
}

// The server is asked outside the lock: its answer may take the whole bound
// a caller waits for it.
void ChoosingAudioSystem::beginUse()
{
    PulseAudioSystem *server;
    {
        QMutexLocker locker(&d->lock);
        if (d->closed)
            return;
        // The raw pointer is used after unlocking; this relies on server never being replaced or
        // reset once set.
        server = d->server.get();
    }
    if (server) {
        server->beginUse();
        return;
    }
    // Several threads may try at once; useServer keeps the first connection and drops any later
    // one.
    if (std::unique_ptr<PulseAudioSystem> found = PulseAudioSystem::connect())
        d->useServer(std::move(found));
}

AudioSystem *ChoosingAudioSystem::inUse()
{
    return d->chosen();
}

bool ChoosingAudioSystem::reportsChanges() const
{
    return d->chosen()->reportsChanges();
}

void ChoosingAudioSystem::setListener(std::shared_ptr<AudioSystemListener> listener)
{
    QMutexLocker locker(&d->lock);
    if (d->closed)
        return;
    d->listener = listener;
    // Only the server's system is given the listener; the device system never receives one here.
    if (d->server)
        d->server->setListener(std::move(listener));
}

void ChoosingAudioSystem::close()
{
    QMutexLocker locker(&d->lock);
    d->closed = true;
    d->listener.reset();
    // Both systems stay alive after close, because outputs made from them may still use their
    // objects.
    if (d->server)
        d->server->close();
}
