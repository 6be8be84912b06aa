/*
 * Lists Qt Multimedia's output devices by name, picks a default by actually opening streams on
 * candidates, and keeps each device's session volume, whose gain is shared with the outputs made
 * on it. defaultOutputDeviceName caches its choice against the identities of Qt's default and the
 * listed devices, so the trial opens run again only when those change. createOutput prefers that
 * chosen device when the name matches, since several devices can share a name. The cached choice
 * and the sessions are guarded by m_lock.
 */
#include "core/player/platform/audiomodule/qtaudiosystem.h"

#include "core/player/platform/audiomodule/audiologging.h"
#include "core/player/platform/audiomodule/qtaudiooutput.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QDebug>

namespace {

// Qt Multimedia's name for its ALSA plugin, and ALSA's name for its default.
const QString AlsaRealm = QStringLiteral("alsa");
const QString AlsaDefault = QStringLiteral("default");

bool isNamed(const QAudioDeviceInfo &device)
{
    // Nameless or null devices cannot be found again by name, so they are left out.
    return !device.isNull() && !device.deviceName().isEmpty();
}

QList<QAudioDeviceInfo> namedOutputs()
{
    QList<QAudioDeviceInfo> outputs;
    const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    for (const QAudioDeviceInfo &device : devices) {
        if (isNamed(device))
            outputs << device;
    }
    return outputs;
}

QString identity(const QAudioDeviceInfo &device)
{
    // Name with realm, so same-named devices of different plugins count apart, as in "default
    // (alsa)".
    return QStringLiteral("%1 (%2)").arg(device.deviceName(), device.realm());
}

// Whether a stream opens on the device; nothing is played.
bool opens(const QAudioDeviceInfo &device)
{
    // Opens with the device's preferred format and stops at once; a failed open shows as a null
    // device or an error.
    QAudioOutput output(device, device.preferredFormat());
    const QIODevice *io = output.start();
    const bool opened = io && output.error() == QAudio::NoError;
    output.stop();
    return opened;
}

QAudioDeviceInfo firstOutputThatOpens(const QAudioDeviceInfo &qtDefault,
                                      const QList<QAudioDeviceInfo> &outputs)
{
    // Devices may appear more than once here; the identity check below tries each only once.
    QList<QAudioDeviceInfo> candidates;
    if (isNamed(qtDefault))
        candidates << qtDefault;
    for (const QAudioDeviceInfo &device : outputs) {
        if (device.realm() == AlsaRealm && device.deviceName() == AlsaDefault)
            candidates << device;
    }
    candidates << outputs;

    QStringList tried;
    for (const QAudioDeviceInfo &device : qAsConst(candidates)) {
        if (tried.contains(identity(device)))
            continue;
        tried << identity(device);
        if (opens(device)) {
            qCInfo(lcAudioOutput).noquote() << "Sound plays through" << identity(device);
            return device;
        }
        qCWarning(lcAudioOutput).noquote() << "Cannot open the sound output" << identity(device);
    }
    // An empty list returns a null device, whose name is empty, without the warning.
    if (!tried.isEmpty())
        qCWarning(lcAudioOutput) << "No sound output opens";
    return QAudioDeviceInfo();
}

// The output of that name: the chosen one where it bears the name, as
// another sound system may list a device of the same name that does not
// open; otherwise the first listed.
QAudioDeviceInfo deviceNamed(const QString &name, const QAudioDeviceInfo &chosen)
{
    if (isNamed(chosen) && chosen.deviceName() == name)
        return chosen;
    for (const QAudioDeviceInfo &device : namedOutputs()) {
        if (device.deviceName() == name)
            return device;
    }
    return QAudioDeviceInfo();
}

} // namespace

QStringList QtAudioSystem::outputDeviceNames() const
{
    QStringList names;
    for (const QAudioDeviceInfo &device : namedOutputs()) {
        // Several realms may list one name; it is kept once.
        if (!names.contains(device.deviceName()))
            names << device.deviceName();
    }
    return names;
}

QString QtAudioSystem::defaultOutputDeviceName() const
{
    const QAudioDeviceInfo qtDefault = QAudioDeviceInfo::defaultOutputDevice();
    const QList<QAudioDeviceInfo> outputs = namedOutputs();
    // Qt's default is part of the key, so a change of default alone chooses again.
    QStringList devices{identity(qtDefault)};
    for (const QAudioDeviceInfo &device : outputs)
        devices << identity(device);

    // Opening costs more than listing, and the devices are listed every few
    // seconds: only a change of them opens anything.
    QMutexLocker locker(&m_lock);
    // The lock is held through the trial opens, so concurrent callers do not both probe; the first
    // call always chooses, as m_chosenFrom starts empty and devices has at least one entry.
    if (devices != m_chosenFrom) {
        m_chosenFrom = devices;
        m_chosen = firstOutputThatOpens(qtDefault, outputs);
    }
    return m_chosen.deviceName();
}

std::unique_ptr<AudioOutput> QtAudioSystem::createOutput(const QString &deviceName)
{
    QAudioDeviceInfo chosen;
    AudioSessionGain gain;
    {
        QMutexLocker locker(&m_lock);
        chosen = m_chosen;
        // operator[] makes the session on first use, so an output made before any volume is set
        // shares the gain that a later setSessionVolume changes.
        gain = m_sessions[deviceName].gain;
    }
    const QAudioDeviceInfo device = deviceNamed(deviceName, chosen);
    // No listed device bears that name.
    if (device.isNull())
        return nullptr;
    return std::make_unique<QtAudioOutput>(device, std::move(gain));
}

void QtAudioSystem::setSessionVolume(const QString &deviceName, float volume, bool mute)
{
    QMutexLocker locker(&m_lock);
    Session &session = m_sessions[deviceName];
    session.volume = volume;
    session.mute = mute;
    // Muted stores 0 whatever the volume, 0.6 muted gives gain 0; outputs read it on each pump
    // tick.
    session.gain->store(mute ? 0.0f : volume);
}

bool QtAudioSystem::sessionVolume(const QString &deviceName, float *volume, bool *mute) const
{
    QMutexLocker locker(&m_lock);
    const auto session = m_sessions.constFind(deviceName);
    // A session exists once setSessionVolume or createOutput has named the device; after
    // createOutput alone this reports 1.0, not muted.
    if (session == m_sessions.constEnd())
        return false;
    *volume = session->volume;
    *mute = session->mute;
    return true;
}
