#include "core/player/platform/audiodevices.h"

#include "core/player/platform/audiooutput.h"
#include "core/player/platform/audiosystem.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <utility>

AudioEndpoint::~AudioEndpoint() = default;

void AudioEndpoint::addSessionListener(const std::shared_ptr<AudioSessionListener> &listener)
{
    QMutexLocker locker(&m_listenersLock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void AudioEndpoint::removeSessionListener(const std::shared_ptr<AudioSessionListener> &listener)
{
    QMutexLocker locker(&m_listenersLock);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

std::vector<std::shared_ptr<AudioSessionListener>> AudioEndpoint::listeners() const
{
    QMutexLocker locker(&m_listenersLock);
    return m_listeners;
}

// Listeners are called on copies, outside the lock, so a listener may be
// removed meanwhile; holding a reference keeps it alive for the call.
void AudioEndpoint::notifyVolumeMuteChanged(float volume, bool mute, const QUuid &context)
{
    for (const auto &listener : listeners())
        listener->onVolumeMuteChanged(volume, mute, context);
}

void AudioEndpoint::notifySessionDisconnected(AudioDisconnectReason reason)
{
    for (const auto &listener : listeners())
        listener->onSessionDisconnected(reason);
}

namespace {

// A device of an audio system, named as that system names it. One object
// per device and process, so every player shares that device's session
// volume. Its volume and mute state are those the audio system last
// reported or was given; a report that only confirms them is no change.
// It stays with the system it was found in, as the outputs opened on it do,
// when the process later chooses another.
class SystemEndpoint final : public AudioEndpoint,
                             public std::enable_shared_from_this<SystemEndpoint>
{
public:
    // The session's state as the audio system keeps it, from an endpoint of
    // the device before this one.
    SystemEndpoint(AudioSystem *system, const QString &name) : m_system(system), m_name(name)
    {
        m_system->sessionVolume(m_name, &m_volume, &m_mute);
    }

    static std::shared_ptr<SystemEndpoint> forDevice(AudioSystem *system, const QString &name);
    // Null when no player holds the device's endpoint.
    static std::shared_ptr<SystemEndpoint> existing(const AudioSystem *system, const QString &name);
    static void deviceRemoved(const AudioSystem *system, const QString &name);

    QString id() const override { return m_name; }

    std::unique_ptr<AudioOutput> createOutput() override
    {
        std::unique_ptr<AudioOutput> output = m_system->createOutput(m_name);
        if (output) {
            std::weak_ptr<SystemEndpoint> self = shared_from_this();
            output->setLostHandler([self] {
                if (auto endpoint = self.lock())
                    endpoint->notifySessionDisconnected(AudioDisconnectReason::DeviceRemoval);
            });
        }
        return output;
    }

    float volume() const override
    {
        QMutexLocker locker(&m_lock);
        return m_volume;
    }

    bool isMuted() const override
    {
        QMutexLocker locker(&m_lock);
        return m_mute;
    }

    // The audio system takes the new state first: a report of the old one
    // that comes meanwhile finds the endpoint still at it, so is no change,
    // and the system passes on none after it until the server has answered.
    void setVolume(float volume, const QUuid &context) override
    {
        volume = std::clamp(volume, 0.0f, 1.0f);
        bool mute;
        {
            QMutexLocker locker(&m_lock);
            if (volume == m_volume)
                return;
            mute = m_mute;
        }
        apply(volume, mute);
        {
            QMutexLocker locker(&m_lock);
            m_volume = volume;
        }
        notifyVolumeMuteChanged(volume, mute, context);
    }

    void setMute(bool mute, const QUuid &context) override
    {
        float volume;
        {
            QMutexLocker locker(&m_lock);
            if (mute == m_mute)
                return;
            volume = m_volume;
        }
        apply(volume, mute);
        {
            QMutexLocker locker(&m_lock);
            m_mute = mute;
        }
        notifyVolumeMuteChanged(volume, mute, context);
    }

    // A state the audio system reports, on its thread: a change made
    // elsewhere comes to the listeners without a context.
    void reported(float volume, bool mute)
    {
        volume = std::clamp(volume, 0.0f, 1.0f);
        {
            QMutexLocker locker(&m_lock);
            if (volume == m_volume && mute == m_mute)
                return;
            m_volume = volume;
            m_mute = mute;
        }
        notifyVolumeMuteChanged(volume, mute, QUuid());
    }

private:
    // Outside m_lock: the audio system reports under locks of its own.
    void apply(float volume, bool mute) { m_system->setSessionVolume(m_name, volume, mute); }

    AudioSystem *const m_system;
    const QString m_name;
    mutable QMutex m_lock;
    float m_volume = 1.0f;
    bool m_mute = false;
};

// Two systems may name a device alike (ALSA's "default" and a server's).
using EndpointKey = QPair<const AudioSystem *, QString>;

QMutex s_endpointsLock;
QHash<EndpointKey, std::weak_ptr<SystemEndpoint>> s_endpoints;

std::shared_ptr<SystemEndpoint> SystemEndpoint::forDevice(AudioSystem *system, const QString &name)
{
    if (std::shared_ptr<SystemEndpoint> endpoint = existing(system, name))
        return endpoint;
    // Made outside the lock, which the audio system's reports take under
    // locks of its own.
    auto made = std::make_shared<SystemEndpoint>(system, name);
    const EndpointKey key(system, name);
    QMutexLocker locker(&s_endpointsLock);
    std::shared_ptr<SystemEndpoint> endpoint = s_endpoints.value(key).lock();
    if (!endpoint) {
        endpoint = made;
        s_endpoints.insert(key, endpoint);
    }
    return endpoint;
}

std::shared_ptr<SystemEndpoint> SystemEndpoint::existing(const AudioSystem *system,
                                                         const QString &name)
{
    QMutexLocker locker(&s_endpointsLock);
    return s_endpoints.value(EndpointKey(system, name)).lock();
}

void SystemEndpoint::deviceRemoved(const AudioSystem *system, const QString &name)
{
    std::shared_ptr<SystemEndpoint> endpoint;
    {
        QMutexLocker locker(&s_endpointsLock);
        endpoint = s_endpoints.take(EndpointKey(system, name)).lock();
    }
    if (endpoint)
        endpoint->notifySessionDisconnected(AudioDisconnectReason::DeviceRemoval);
}

// The devices of one system, as a listing.
AudioDeviceListing listingOf(AudioSystem *system)
{
    return {[system] { return system->outputDeviceNames(); },
            [system] { return system->defaultOutputDeviceName(); }, QString(),
            [system](const QString &name) { return system->outputDescription(name); }};
}

// A card comes with several device nodes, made one after another.
constexpr int NodesSettleMs = 300;

// Without a server that reports its changes (Qt 5 has none of its own), a
// listing reads the sound configuration anew, which costs tens of
// milliseconds: the devices are listed again only when the device folder's
// entries change, which the kernel reports, so an open preview costs nothing
// while idle. Under such a server its reports are followed instead.
class SystemDevices final : public AudioDevices
{
public:
    // The devices of the listing are the system's.
    SystemDevices(QObject *parent, AudioSystem *system, AudioDeviceListing listing,
                  bool followsReports);
    ~SystemDevices() override;

    AudioEndpointPtr defaultDevice() override
    {
        const QString name = m_listing.defaultName();
        return name.isEmpty() || !m_system ? nullptr : SystemEndpoint::forDevice(m_system, name);
    }

    AudioEndpointPtr deviceById(const QString &id) override
    {
        return m_system && m_listing.names().contains(id) ? SystemEndpoint::forDevice(m_system, id)
                                                          : nullptr;
    }

    QHash<QString, QString> activeDevices() override
    {
        QHash<QString, QString> devices;
        for (const QString &name : m_listing.names())
            devices.insert(name, m_listing.description ? m_listing.description(name) : name);
        return devices;
    }

    // The server's reports, on the GUI thread.
    void outputAdded(const QString &name)
    {
        m_names = m_listing.names();
        emit deviceAvailable(name);
    }

    void outputRemoved(const QString &name)
    {
        m_names = m_listing.names();
        SystemEndpoint::deviceRemoved(m_system, name);
    }

    void defaultOutputChanged() { followDefault(); }

private:
    // The folder itself when it is there, else the folder it would appear in.
    void watchDeviceFolder()
    {
        const QString folder = m_listing.deviceFolder;
        if (folder.isEmpty())
            return;
        if (!m_watcher.directories().isEmpty())
            m_watcher.removePaths(m_watcher.directories());
        const QFileInfo info(folder);
        m_watcher.addPath(info.isDir() ? folder : info.absolutePath());
    }

    void onFolderChanged(const QString &path)
    {
        const bool watchingFolder = path == m_listing.deviceFolder;
        const bool folderThere = QFileInfo(m_listing.deviceFolder).isDir();
        if (watchingFolder != folderThere)
            watchDeviceFolder();
        else if (!watchingFolder)
            return; // another entry beside the missing folder
        m_settle.start();
    }

    void listAgain()
    {
        const QStringList names = m_listing.names();
        for (const QString &name : qAsConst(m_names)) {
            if (!names.contains(name))
                SystemEndpoint::deviceRemoved(m_system, name);
        }
        const QStringList previous = std::exchange(m_names, names);
        for (const QString &name : names) {
            if (!previous.contains(name))
                emit deviceAvailable(name);
        }
        followDefault();
    }

    void followDefault()
    {
        const QString defaultName = m_listing.defaultName();
        if (defaultName != m_defaultName) {
            m_defaultName = defaultName;
            emit defaultDeviceChanged();
        }
    }

    AudioSystem *const m_system;
    const AudioDeviceListing m_listing;
    const bool m_followsReports;
    QFileSystemWatcher m_watcher{this};
    QTimer m_settle{this};
    QStringList m_names;
    QString m_defaultName;
};

// The audio system's one listener: hands device changes to every
// SystemDevices on its thread and volume changes to the device's endpoint.
class SystemReports final : public AudioSystemListener
{
public:
    static SystemReports &instance()
    {
        static const std::shared_ptr<SystemReports> reports = [] {
            auto listener = std::make_shared<SystemReports>();
            if (AudioSystem *system = AudioSystem::instance())
                system->setListener(listener);
            return listener;
        }();
        return *reports;
    }

    void add(SystemDevices *devices)
    {
        QMutexLocker locker(&m_lock);
        m_devices.append(devices);
    }

    void remove(SystemDevices *devices)
    {
        QMutexLocker locker(&m_lock);
        m_devices.removeAll(devices);
    }

    void onOutputAdded(const QString &deviceName) override
    {
        post([deviceName](SystemDevices *devices) { devices->outputAdded(deviceName); });
    }

    void onOutputRemoved(const QString &deviceName) override
    {
        post([deviceName](SystemDevices *devices) { devices->outputRemoved(deviceName); });
    }

    void onDefaultOutputChanged() override
    {
        post([](SystemDevices *devices) { devices->defaultOutputChanged(); });
    }

    void onSessionVolumeChanged(const AudioSystem *system, const QString &deviceName, float volume,
                                bool mute) override
    {
        if (std::shared_ptr<SystemEndpoint> endpoint = SystemEndpoint::existing(system, deviceName))
            endpoint->reported(volume, mute);
    }

private:
    // Under m_lock, which a SystemDevices takes to leave before it dies: each
    // is alive while the call is posted, and Qt drops the call if it dies
    // before it runs.
    template<typename Call>
    void post(Call call)
    {
        QMutexLocker locker(&m_lock);
        for (SystemDevices *devices : qAsConst(m_devices))
            QMetaObject::invokeMethod(
                    devices, [devices, call] { call(devices); }, Qt::QueuedConnection);
    }

    QMutex m_lock;
    QVector<SystemDevices *> m_devices;
};

SystemDevices::SystemDevices(QObject *parent, AudioSystem *system, AudioDeviceListing listing,
                             bool followsReports)
    : AudioDevices(parent), m_system(system), m_listing(std::move(listing)),
      m_followsReports(followsReports)
{
    m_defaultName = m_listing.defaultName();
    m_names = m_listing.names();
    if (m_followsReports) {
        SystemReports::instance().add(this);
        return;
    }
    m_settle.setSingleShot(true);
    m_settle.setInterval(NodesSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &SystemDevices::listAgain);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &SystemDevices::onFolderChanged);
    watchDeviceFolder();
}

SystemDevices::~SystemDevices()
{
    if (m_followsReports)
        SystemReports::instance().remove(this);
}

AudioDevices::Factory s_factory;

} // namespace

AudioDevices::AudioDevices(QObject *parent) : QObject(parent) { }

AudioDevices *AudioDevices::create(QObject *parent)
{
    if (s_factory)
        return s_factory(parent);
    AudioSystem *system = AudioSystem::instance();
    if (!system)
        return createListed(parent,
                            {[] { return QStringList(); }, [] { return QString(); }, QString(),
                             nullptr});
    system->beginUse();
    system = system->inUse();
    AudioDeviceListing listing = listingOf(system);
    if (system->reportsChanges())
        return new SystemDevices(parent, system, std::move(listing), true);
    listing.deviceFolder = QStringLiteral("/dev/snd");
    return new SystemDevices(parent, system, std::move(listing), false);
}

AudioDevices *AudioDevices::createListed(QObject *parent, AudioDeviceListing listing)
{
    AudioSystem *system = AudioSystem::instance();
    return new SystemDevices(parent, system ? system->inUse() : nullptr, std::move(listing), false);
}

void AudioDevices::setFactory(Factory factory)
{
    s_factory = std::move(factory);
}

#include "moc_audiodevices.cpp"
