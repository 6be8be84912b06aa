/*
 * Stands in for the audio platform in tests. FakeAudioSystem holds the endpoints, and
 * FakeAudioDevices, installed as the AudioDevices factory, looks them up by id or as the default
 * and logs each request. Each FakeAudioEndpoint creates FakeAudioOutputs that share one
 * FakeOutputLog with it. That log is both the test's controls (types offered and supported, a
 * stage to fail, a manual clock, held writes) and its record (samples written and kept, clock
 * starts, flushes, outputs made and the volume at each). An output takes the log's lock for each
 * access and reads its own clock before taking it, since QMutex is not recursive.
 */
#pragma once

#include "core/player/platform/audiodevices.h"
#include "core/player/platform/audiooutput.h"
#include "waitbound.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QVector>

#include <functional>
#include <memory>
#include <utility>

// A sound device for tests, behind the audio platform interfaces. Its output
// "plays" in wall time: the clock runs from startClock, and write() waits
// while more than 200 ms of sound is ahead of the clock, like a device buffer.
// With a manual clock the test sets the time instead. The sound written has
// been played once the clock reaches its end. A held output takes no
// sound at all: write() waits until wakeWriter() (or the tests' wait bound).
struct FakeOutputLog
{
    // Stages at which the output can be told to fail.
    enum Stage { None, Create, SetType, OpenWriter, BeginWriting, PauseClock };

    // createOutput reads the endpoint's volume, under the endpoint's own lock, while holding this
    // one, which fixes the order: this lock first.
    mutable QMutex lock;
    QVector<AudioMediaType> mediaTypes;
    // Parallel to mediaTypes: entry i says whether type i is supported, and an index past its end
    // counts as supported, so an empty vector supports every listed type.
    QVector<bool> supported;
    // SetType, OpenWriter, BeginWriting and PauseClock make those calls return false; Create makes
    // createOutput return null.
    Stage failAt = None;
    // When set, clockTime reports manualTime as it stands, running or not, so write's pacing and
    // hasPlayedAll follow the test's time.
    bool manualClock = false;
    qint64 manualTime = 0;
    // Makes every write wait until woken or until WaitBound::ms() has passed, whether the clock
    // runs or not.
    bool held = false;
    // True while a write sleeps in its pacing loop; cleared as each write returns.
    bool writerWaiting = false;
    // Counts wakes that found a writer already sleeping; a wake consumed at a write's first check
    // is not counted.
    int writesWoken = 0;

    std::optional<AudioMediaType> currentType;
    QVector<AudioSample> written;
    // What a flush has not dropped of it: the sound played.
    QVector<AudioSample> kept;
    // Every position passed to startClock, ResumePosition included, even when the call changes
    // nothing.
    QVector<qint64> clockStarts;
    int flushes = 0;
    // Counts successful createOutput calls only.
    int outputsCreated = 0;
    // Makes the endpoint's outputs instead, when set.
    std::function<std::unique_ptr<AudioOutput>()> makeOutput;
    // The endpoint's volume as each output was made.
    QVector<float> createdAtVolume;

    int writtenCount() const
    {
        QMutexLocker locker(&lock);
        return written.size();
    }
    int flushCount() const
    {
        QMutexLocker locker(&lock);
        return flushes;
    }
    QVector<qint64> starts() const
    {
        QMutexLocker locker(&lock);
        return clockStarts;
    }
    QVector<AudioSample> keptSound() const
    {
        QMutexLocker locker(&lock);
        return kept;
    }
    void setManualTime(qint64 time)
    {
        QMutexLocker locker(&lock);
        manualTime = time;
    }
    bool isWriterWaiting() const
    {
        QMutexLocker locker(&lock);
        return writerWaiting;
    }
    int wokenCount() const
    {
        QMutexLocker locker(&lock);
        return writesWoken;
    }
};

// Builds the PCM type and sets its channel mask, which isSupported compares along with the other
// three fields.
inline AudioMediaType fakeMediaType(bool isFloat, quint32 channels, quint32 rate,
                                    std::optional<quint32> mask = std::nullopt)
{
    AudioMediaType type = AudioMediaType::pcm(isFloat, channels, rate);
    type.channelMask = mask;
    return type;
}

// Its clock counts 100 ns ticks: m_anchor holds the position at the last start or pause and m_wall
// the time since a start, so a running clock reads their sum.
class FakeAudioOutput final : public AudioOutput
{
public:
    explicit FakeAudioOutput(std::shared_ptr<FakeOutputLog> log) : m_log(std::move(log)) { }

    QVector<AudioMediaType> mediaTypes() const override
    {
        QMutexLocker locker(&m_log->lock);
        return m_log->mediaTypes;
    }
    bool isSupported(const AudioMediaType &type) const override
    {
        QMutexLocker locker(&m_log->lock);
        // The first listed type equal in all four fields decides; an unlisted type is unsupported.
        for (int i = 0; i < m_log->mediaTypes.size(); ++i) {
            const AudioMediaType &t = m_log->mediaTypes[i];
            if (t.isFloat == type.isFloat && t.channels == type.channels
                && t.sampleRate == type.sampleRate && t.channelMask == type.channelMask)
                return m_log->supported.value(i, true);
        }
        return false;
    }
    bool setCurrentType(const AudioMediaType &type) override
    {
        QMutexLocker locker(&m_log->lock);
        // Fails before storing, so currentType keeps the previous type.
        if (m_log->failAt == FakeOutputLog::SetType)
            return false;
        m_log->currentType = type;
        return true;
    }
    bool openWriter() override { return passes(FakeOutputLog::OpenWriter); }
    bool beginWriting() override { return passes(FakeOutputLog::BeginWriting); }

    bool write(const AudioSample &sample) override
    {
        {
            QMutexLocker locker(&m_log->lock);
            // Logged before any waiting, so a test sees the sample as written even while the write
            // is held.
            m_log->written.append(sample);
            m_log->kept.append(sample);
            // Pacing and hasPlayedAll measure against the end of this latest sample, in clock
            // ticks.
            m_queuedEnd = sample.time + sample.duration;
        }
        // Paces the writer like a device buffer of 200 ms would.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            qint64 now;
            // Read before locking, as clockTime takes the same lock.
            clockTime(&now);
            QMutexLocker locker(&m_log->lock);
            // A wake, even one given before this write began, ends the wait at once and is
            // consumed.
            if (std::exchange(m_wake, false)) {
                m_log->writesWoken += m_log->writerWaiting ? 1 : 0;
                break;
            }
            // Full when held, or when the running clock is more than 2,000,000 ticks (200 ms)
            // behind the queued end: with the end at 5,000,000 and the clock at 2,500,000, the
            // write waits until the clock reaches 3,000,000. A paused clock never makes it full.
            const bool full = m_log->held || (m_running && m_queuedEnd - now > 2000000);
            // Unheld writes give up after 200 ms; held ones after WaitBound::ms(), so a test that
            // never wakes the writer still ends.
            if (!full || waited.elapsed() >= (m_log->held ? WaitBound::ms() : 200))
                break;
            m_log->writerWaiting = true;
            // The lock is released for the sleep so that wakeWriter, the clock and the test's
            // readers can take it.
            locker.unlock();
            QThread::msleep(5);
        }
        QMutexLocker locker(&m_log->lock);
        m_log->writerWaiting = false;
        return true;
    }
    void wakeWriter() override
    {
        QMutexLocker locker(&m_log->lock);
        m_wake = true;
    }
    void flush() override
    {
        QMutexLocker locker(&m_log->lock);
        ++m_log->flushes;
        // Drops what is kept but not what was written, and zeroes the queued end, so hasPlayedAll
        // holds until the next write.
        m_log->kept.clear();
        m_queuedEnd = 0;
    }
    bool startClock(qint64 position) override
    {
        QMutexLocker locker(&m_log->lock);
        m_log->clockStarts.append(position);
        // Resuming a running clock changes nothing; resuming a paused one keeps the anchor where
        // pauseClock left it and restarts the timer; any other position moves the anchor there,
        // running or not.
        if (position == ResumePosition && m_running)
            return true;
        if (position != ResumePosition)
            m_anchor = position;
        m_running = true;
        m_wall.start();
        return true;
    }
    bool pauseClock() override
    {
        QMutexLocker locker(&m_log->lock);
        // A failed pause leaves the clock running.
        if (m_log->failAt == FakeOutputLog::PauseClock)
            return false;
        if (m_running)
            m_anchor += m_wall.nsecsElapsed() / 100;
        m_running = false;
        return true;
    }
    bool clockTime(qint64 *time) const override
    {
        QMutexLocker locker(&m_log->lock);
        if (m_log->manualClock)
            *time = m_log->manualTime;
        else
            *time = m_anchor + (m_running ? m_wall.nsecsElapsed() / 100 : 0);
        return true;
    }
    // The clock is the played position.
    bool hasPlayedAll() const override
    {
        qint64 now;
        clockTime(&now);
        QMutexLocker locker(&m_log->lock);
        // After a flush, or before any write, the end is 0, so any non-negative time counts as all
        // played.
        return now >= m_queuedEnd;
    }

private:
    bool passes(FakeOutputLog::Stage stage) const
    {
        QMutexLocker locker(&m_log->lock);
        return m_log->failAt != stage;
    }

    std::shared_ptr<FakeOutputLog> m_log;
    bool m_running = false;
    bool m_wake = false;
    qint64 m_anchor = 0;
    qint64 m_queuedEnd = 0;
    QElapsedTimer m_wall;
};

// An endpoint whose session the test can change from "elsewhere" or end.
class FakeAudioEndpoint final : public AudioEndpoint
{
public:
    explicit FakeAudioEndpoint(const QString &id,
                               std::shared_ptr<FakeOutputLog> log = std::make_shared<FakeOutputLog>())
        : m_id(id), m_log(std::move(log))
    {
        // A fresh endpoint whose log offers no types gets float stereo at 48 kHz.
        if (m_log->mediaTypes.isEmpty())
            m_log->mediaTypes = {fakeMediaType(true, 2, 48000)};
    }

    QString id() const override { return m_id; }
    std::unique_ptr<AudioOutput> createOutput() override
    {
        QMutexLocker locker(&m_log->lock);
        // Fails before counting, so outputsCreated and createdAtVolume count only outputs made.
        if (m_log->failAt == FakeOutputLog::Create)
            return nullptr;
        ++m_log->outputsCreated;
        m_log->createdAtVolume.append(volume());
        // makeOutput runs with the log's lock held, so it must not take that lock; what it returns
        // is counted as created.
        if (m_log->makeOutput)
            return m_log->makeOutput();
        return std::make_unique<FakeAudioOutput>(m_log);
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
    void setVolume(float volume, const QUuid &context) override
    {
        {
            QMutexLocker locker(&m_lock);
            m_volume = volume;
            ++m_volumeCalls;
        }
        // Notifies after the lock is released; isMuted takes it again for the current mute.
        notifyVolumeMuteChanged(volume, isMuted(), context);
    }
    void setMute(bool mute, const QUuid &context) override
    {
        {
            QMutexLocker locker(&m_lock);
            m_mute = mute;
            ++m_muteCalls;
        }
        notifyVolumeMuteChanged(volume(), mute, context);
    }

    // A change made in the system mixer, reported from another thread.
    void changeElsewhere(float volume, bool mute)
    {
        {
            QMutexLocker locker(&m_lock);
            m_volume = volume;
            m_mute = mute;
        }
        // A fresh context matches no caller's, marking the change as made elsewhere; the call
        // returns only once the notification has run.
        runOnOtherThread([=] { notifyVolumeMuteChanged(volume, mute, QUuid::createUuid()); });
    }
    void disconnect(AudioDisconnectReason reason)
    {
        runOnOtherThread([=] { notifySessionDisconnected(reason); });
    }

    int volumeCalls() const
    {
        QMutexLocker locker(&m_lock);
        return m_volumeCalls;
    }
    int muteCalls() const
    {
        QMutexLocker locker(&m_lock);
        return m_muteCalls;
    }
    const std::shared_ptr<FakeOutputLog> &log() const { return m_log; }

private:
    template<typename Function>
    static void runOnOtherThread(Function function)
    {
        // The thread is joined before the unique_ptr deletes it, so the call is synchronous though
        // it runs on another thread.
        std::unique_ptr<QThread> thread(QThread::create(function));
        thread->start();
        thread->wait();
    }

    const QString m_id;
    const std::shared_ptr<FakeOutputLog> m_log;
    mutable QMutex m_lock;
    float m_volume = 1.0f;
    bool m_mute = false;
    int m_volumeCalls = 0;
    int m_muteCalls = 0;
};

// The endpoints a test offers, shared by every AudioDevices the code creates.
struct FakeAudioSystem
{
    QMutex lock;
    QVector<std::shared_ptr<FakeAudioEndpoint>> endpoints;
    QString defaultId;
    QStringList requests; // "default" or the id asked for

    std::shared_ptr<FakeAudioEndpoint> add(const QString &id)
    {
        auto endpoint = std::make_shared<FakeAudioEndpoint>(id);
        QMutexLocker locker(&lock);
        endpoints.append(endpoint);
        // The first endpoint added becomes the default.
        if (defaultId.isEmpty())
            defaultId = id;
        return endpoint;
    }
    std::shared_ptr<FakeAudioEndpoint> find(const QString &id)
    {
        QMutexLocker locker(&lock);
        for (const auto &endpoint : qAsConst(endpoints)) {
            if (endpoint->id() == id)
                return endpoint;
        }
        return nullptr;
    }
};

class FakeAudioDevices final : public AudioDevices
{
public:
    FakeAudioDevices(std::shared_ptr<FakeAudioSystem> system, QObject *parent)
        : AudioDevices(parent), m_system(std::move(system))
    { }

    // Installs fake devices for every AudioDevices created until uninstall().
    static std::shared_ptr<FakeAudioSystem> install()
    {
        // The factory keeps the system alive while installed, and every AudioDevices it makes sees
        // the same endpoints.
        auto system = std::make_shared<FakeAudioSystem>();
        AudioDevices::setFactory(
                [system](QObject *parent) { return new FakeAudioDevices(system, parent); });
        return system;
    }
    static void uninstall() { AudioDevices::setFactory(nullptr); }

    AudioEndpointPtr defaultDevice() override
    {
        QString id;
        {
            QMutexLocker locker(&m_system->lock);
            // The lock is released before find, which takes it again.
            m_system->requests << QStringLiteral("default");
            id = m_system->defaultId;
        }
        // Null when no endpoint was added or the default id names none.
        return m_system->find(id);
    }
    AudioEndpointPtr deviceById(const QString &id) override
    {
        {
            QMutexLocker locker(&m_system->lock);
            m_system->requests << id;
        }
        return m_system->find(id);
    }
    QHash<QString, QString> activeDevices() override
    {
        QHash<QString, QString> devices;
        QMutexLocker locker(&m_system->lock);
        for (const auto &endpoint : qAsConst(m_system->endpoints))
            devices.insert(endpoint->id(), endpoint->id());
        return devices;
    }

    using AudioDevices::defaultDeviceChanged;
    using AudioDevices::deviceAvailable;

private:
    std::shared_ptr<FakeAudioSystem> m_system;
};
