#include "core/player/platform/audiomodule/pulseaudiosystem.h"

#include "core/player/platform/audiomodule/audiologging.h"
#include "core/player/platform/audiomodule/pulseaudiooutput.h"
#include "core/player/platform/audiomodule/pulseowners.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QVector>

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A server that has not answered by then is taken as none.
constexpr pa_usec_t ConnectTimeoutUs = 3 * PA_USEC_PER_SEC;

void drop(pa_operation *operation)
{
    PulseOperationPtr owner(operation);
}

} // namespace

class PulseAudioSystem::Private
{
public:
    struct Sink
    {
        quint32 index = PA_INVALID_INDEX;
        QString name;
        QString description;
        pa_sample_spec spec{};
    };

    ~Private() { end(); }

    bool start();
    void end();
    bool connectContext();
    bool ensureConnected();
    bool waitWhile(const std::function<bool()> &pending);
    const Sink *sinkLocked(const QString &name) const;
    void takeSink(const pa_sink_info *info);
    void sinkRemoved(quint32 index);
    void takeServerInfo(const pa_server_info *info);
    void serverGone();

    static void onContextState(pa_context *context, void *userdata);
    static void onDeadline(pa_mainloop_api *, pa_time_event *, const struct timeval *,
                           void *userdata);
    static void onStartupStep(pa_context *, int success, void *userdata);
    static void onSinkListed(pa_context *, const pa_sink_info *info, int eol, void *userdata);
    static void onServerInfoAtStart(pa_context *, const pa_server_info *info, void *userdata);
    static void onEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index,
                        void *userdata);
    static void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata);
    static void onServerInfo(pa_context *, const pa_server_info *info, void *userdata);

    // Destroyed in reverse: the connection before its loop.
    PulseMainloopPtr mainloop;
    PulseContextPtr context;
    bool loopRunning = false;

    // Loop thread, or with the loop locked.
    bool timedOut = false;
    int startupSteps = 0;
    bool startupFailed = false;
    bool connected = false;
    bool closed = false;
    std::shared_ptr<AudioSystemListener> listener;
    QHash<quint32, PulseAudioOutput *> streams;

    // Guarded by lock, which readers on any thread take without the loop's.
    struct Session
    {
        float volume = 1.0f;
        bool mute = false;
    };
    mutable QMutex lock;
    QVector<Sink> sinks;
    QString defaultSink;
    QHash<QString, Session> sessions;
};

bool PulseAudioSystem::Private::start()
{
    mainloop.reset(pa_threaded_mainloop_new());
    if (!mainloop || pa_threaded_mainloop_start(mainloop.get()) < 0)
        return false;
    loopRunning = true;
    PulseLocker locker(mainloop.get());
    return connectContext();
}

// Quietly: the streams and the connection end with their callbacks taken
// away first, so that neither the listener nor an output hears of it, then
// the loop's thread ends, before the objects it uses go. The objects stay,
// for outputs that still hold them.
void PulseAudioSystem::Private::end()
{
    if (!loopRunning)
        return;
    {
        PulseLocker locker(mainloop.get());
        closed = true;
        connected = false;
        listener.reset();
        for (PulseAudioOutput *output : qAsConst(streams))
            output->serverClosed();
        streams.clear();
        if (context) {
            pa_context_set_state_callback(context.get(), nullptr, nullptr);
            pa_context_set_subscribe_callback(context.get(), nullptr, nullptr);
            pa_context_disconnect(context.get());
        }
        QMutexLocker sinksLocker(&lock);
        sinks.clear();
        defaultSink.clear();
    }
    pa_threaded_mainloop_stop(mainloop.get());
    loopRunning = false;
}

// With the loop locked: a new connection in place of the last one, whose
// word no longer counts.
bool PulseAudioSystem::Private::connectContext()
{
    if (context) {
        pa_context_set_state_callback(context.get(), nullptr, nullptr);
        pa_context_set_subscribe_callback(context.get(), nullptr, nullptr);
        context.reset();
    }
    timedOut = false;
    startupSteps = 0;
    startupFailed = false;
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Reelmorph");
    context.reset(pa_context_new(pa_threaded_mainloop_get_api(mainloop.get()),
                                 name.toUtf8().constData()));
    if (!context)
        return false;
    pa_context_set_state_callback(context.get(), &Private::onContextState, this);
    // Never starts a server: without one the sound goes to ALSA.
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        qCInfo(lcAudioOutput) << "No sound server:" << pa_strerror(pa_context_errno(context.get()));
        return false;
    }
    pa_time_event *deadline = pa_context_rttime_new(context.get(),
                                                    pa_rtclock_now() + ConnectTimeoutUs,
                                                    &Private::onDeadline, this);
    const bool ready = waitWhile([this] {
        const pa_context_state_t state = pa_context_get_state(context.get());
        return state != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state);
    });
    bool listed = false;
    if (ready && pa_context_get_state(context.get()) == PA_CONTEXT_READY) {
        pa_context_set_subscribe_callback(context.get(), &Private::onEvent, this);
        startupSteps = 3;
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK
                                                 | PA_SUBSCRIPTION_MASK_SINK_INPUT
                                                 | PA_SUBSCRIPTION_MASK_SERVER);
        drop(pa_context_subscribe(context.get(), mask, &Private::onStartupStep, this));
        drop(pa_context_get_server_info(context.get(), &Private::onServerInfoAtStart, this));
        drop(pa_context_get_sink_info_list(context.get(), &Private::onSinkListed, this));
        listed = waitWhile([this] { return startupSteps > 0 && !startupFailed; })
                && startupSteps == 0 && !startupFailed;
    }
    if (deadline)
        pa_threaded_mainloop_get_api(mainloop.get())->time_free(deadline);
    if (!listed) {
        qCInfo(lcAudioOutput) << "No sound server answers:"
                              << (timedOut ? "no answer in time"
                                           : pa_strerror(pa_context_errno(context.get())));
        return false;
    }
    connected = true;
    return true;
}

// A server that ended the connection is asked again when a player next
// looks for its outputs, as a server that restarts serves again: its outputs
// are then announced anew. Nothing is tried in between.
bool PulseAudioSystem::Private::ensureConnected()
{
    PulseLocker locker(mainloop.get());
    if (connected)
        return true;
    if (closed || !connectContext())
        return false;
    qCInfo(lcAudioOutput).noquote() << "Connected to the sound server again:"
                                    << QString::fromUtf8(pa_context_get_server(context.get()));
    return true;
}

// With the loop locked: waits for the loop's callbacks while pending says
// so, the connection holds and the deadline has not passed. False when
// either ended the wait.
bool PulseAudioSystem::Private::waitWhile(const std::function<bool()> &pending)
{
    for (;;) {
        if (timedOut || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context.get())))
            return false;
        if (!pending())
            return true;
        pa_threaded_mainloop_wait(mainloop.get());
    }
}

const PulseAudioSystem::Private::Sink *PulseAudioSystem::Private::sinkLocked(const QString &name) const
{
    for (const Sink &sink : sinks) {
        if (sink.name == name)
            return &sink;
    }
    return nullptr;
}

void PulseAudioSystem::Private::takeSink(const pa_sink_info *info)
{
    Sink sink;
    sink.index = info->index;
    sink.name = QString::fromUtf8(info->name);
    sink.description = QString::fromUtf8(info->description);
    sink.spec = info->sample_spec;
    bool added = false;
    {
        QMutexLocker locker(&lock);
        auto known = std::find_if(sinks.begin(), sinks.end(),
                                  [&](const Sink &s) { return s.index == sink.index; });
        if (known != sinks.end()) {
            *known = sink;
        } else {
            sinks.append(sink);
            added = true;
        }
    }
    if (added && listener)
        listener->onOutputAdded(sink.name);
}

void PulseAudioSystem::Private::sinkRemoved(quint32 index)
{
    QString name;
    {
        QMutexLocker locker(&lock);
        auto known = std::find_if(sinks.begin(), sinks.end(),
                                  [&](const Sink &s) { return s.index == index; });
        if (known == sinks.end())
            return;
        name = known->name;
        sinks.erase(known);
    }
    if (listener)
        listener->onOutputRemoved(name);
}

void PulseAudioSystem::Private::takeServerInfo(const pa_server_info *info)
{
    const QString name = QString::fromUtf8(info->default_sink_name);
    {
        QMutexLocker locker(&lock);
        if (name == defaultSink)
            return;
        defaultSink = name;
    }
    if (listener)
        listener->onDefaultOutputChanged();
}

void PulseAudioSystem::Private::serverGone()
{
    QVector<Sink> gone;
    bool hadDefault;
    {
        QMutexLocker locker(&lock);
        gone = std::exchange(sinks, {});
        hadDefault = !std::exchange(defaultSink, QString()).isEmpty();
    }
    if (!listener)
        return;
    for (const Sink &sink : qAsConst(gone))
        listener->onOutputRemoved(sink.name);
    if (hadDefault)
        listener->onDefaultOutputChanged();
}

void PulseAudioSystem::Private::onContextState(pa_context *context, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if (d->connected && !PA_CONTEXT_IS_GOOD(state)) {
        // Its streams fail with it and report their loss; its outputs go.
        qCWarning(lcAudioOutput) << "The sound server connection ended:"
                                 << pa_strerror(pa_context_errno(context));
        d->connected = false;
        d->serverGone();
    }
    pa_threaded_mainloop_signal(d->mainloop.get(), 0);
}

void PulseAudioSystem::Private::onDeadline(pa_mainloop_api *, pa_time_event *,
                                           const struct timeval *, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    d->timedOut = true;
    pa_threaded_mainloop_signal(d->mainloop.get(), 0);
}

void PulseAudioSystem::Private::onStartupStep(pa_context *, int success, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    if (!success)
        d->startupFailed = true;
    --d->startupSteps;
    pa_threaded_mainloop_signal(d->mainloop.get(), 0);
}

void PulseAudioSystem::Private::onSinkListed(pa_context *context, const pa_sink_info *info, int eol,
                                             void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    if (!eol && info) {
        d->takeSink(info);
        return;
    }
    onStartupStep(context, eol > 0, userdata);
}

void PulseAudioSystem::Private::onServerInfoAtStart(pa_context *context, const pa_server_info *info,
                                                    void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    if (info)
        d->takeServerInfo(info);
    onStartupStep(context, info != nullptr, userdata);
}

void PulseAudioSystem::Private::onEvent(pa_context *context, pa_subscription_event_type_t type,
                                        uint32_t index, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SINK:
        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE)
            d->sinkRemoved(index);
        else
            drop(pa_context_get_sink_info_by_index(context, index, &Private::onSinkInfo, d));
        break;
    case PA_SUBSCRIPTION_EVENT_SERVER:
        drop(pa_context_get_server_info(context, &Private::onServerInfo, d));
        break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
        // A stream that ends reports that itself.
        if (kind == PA_SUBSCRIPTION_EVENT_CHANGE) {
            if (PulseAudioOutput *output = d->streams.value(index))
                output->serverChanged();
        }
        break;
    default:
        break;
    }
}

void PulseAudioSystem::Private::onSinkInfo(pa_context *, const pa_sink_info *info, int eol,
                                           void *userdata)
{
    // A sink gone before its description came is reported by its removal.
    if (!eol && info)
        static_cast<Private *>(userdata)->takeSink(info);
}

void PulseAudioSystem::Private::onServerInfo(pa_context *, const pa_server_info *info,
                                             void *userdata)
{
    if (info)
        static_cast<Private *>(userdata)->takeServerInfo(info);
}

// ---------------------------------------------------------------------------

PulseAudioSystem::PulseAudioSystem() : d(std::make_unique<Private>()) { }

PulseAudioSystem::~PulseAudioSystem() = default;

std::unique_ptr<PulseAudioSystem> PulseAudioSystem::connect()
{
    std::unique_ptr<PulseAudioSystem> system(new PulseAudioSystem);
    if (!system->d->start())
        return nullptr;
    qCInfo(lcAudioOutput).noquote()
            << "Sound plays through the sound server"
            << QString::fromUtf8(pa_context_get_server(system->d->context.get()));
    return system;
}

QStringList PulseAudioSystem::outputDeviceNames() const
{
    d->ensureConnected();
    QMutexLocker locker(&d->lock);
    QStringList names;
    for (const Private::Sink &sink : qAsConst(d->sinks))
        names << sink.name;
    return names;
}

QString PulseAudioSystem::outputDescription(const QString &deviceName) const
{
    QMutexLocker locker(&d->lock);
    const Private::Sink *sink = d->sinkLocked(deviceName);
    return sink && !sink->description.isEmpty() ? sink->description : deviceName;
}

QString PulseAudioSystem::defaultOutputDeviceName() const
{
    d->ensureConnected();
    QMutexLocker locker(&d->lock);
    if (d->sinkLocked(d->defaultSink))
        return d->defaultSink;
    return d->sinks.isEmpty() ? QString() : d->sinks.first().name;
}

std::unique_ptr<AudioOutput> PulseAudioSystem::createOutput(const QString &deviceName)
{
    pa_sample_spec spec;
    {
        QMutexLocker locker(&d->lock);
        const Private::Sink *sink = d->sinkLocked(deviceName);
        if (!sink)
            return nullptr;
        spec = sink->spec;
    }
    return std::make_unique<PulseAudioOutput>(this, deviceName, spec);
}

void PulseAudioSystem::setSessionVolume(const QString &deviceName, float volume, bool mute)
{
    PulseLocker locker(d->mainloop.get());
    {
        QMutexLocker sessionsLocker(&d->lock);
        d->sessions.insert(deviceName, {volume, mute});
    }
    for (PulseAudioOutput *output : qAsConst(d->streams)) {
        if (output->deviceName() == deviceName)
            output->applyVolume(volume, mute);
    }
}

void PulseAudioSystem::setListener(std::shared_ptr<AudioSystemListener> listener)
{
    PulseLocker locker(d->mainloop.get());
    if (!d->closed)
        d->listener = std::move(listener);
}

void PulseAudioSystem::close()
{
    if (!d->loopRunning)
        return;
    d->end();
    qCInfo(lcAudioOutput) << "Left the sound server";
}

pa_volume_t PulseAudioSystem::serverVolume(float volume)
{
    return pa_volume_t(std::lround(double(std::clamp(volume, 0.0f, 1.0f)) * PA_VOLUME_NORM));
}

pa_threaded_mainloop *PulseAudioSystem::mainloop() const
{
    return d->mainloop.get();
}

pa_context *PulseAudioSystem::context() const
{
    return d->context.get();
}

bool PulseAudioSystem::sessionVolume(const QString &deviceName, float *volume, bool *mute) const
{
    QMutexLocker locker(&d->lock);
    const auto session = d->sessions.constFind(deviceName);
    if (session == d->sessions.constEnd())
        return false;
    *volume = session->volume;
    *mute = session->mute;
    return true;
}

void PulseAudioSystem::addStream(quint32 index, PulseAudioOutput *output)
{
    d->streams.insert(index, output);
}

void PulseAudioSystem::removeStream(quint32 index)
{
    d->streams.remove(index);
}

void PulseAudioSystem::reportSessionVolume(const QString &deviceName, pa_volume_t volume, bool mute)
{
    float level = float(double(volume) / PA_VOLUME_NORM);
    {
        QMutexLocker locker(&d->lock);
        Private::Session &session = d->sessions[deviceName];
        // The level this program set, where the server holds just that, so
        // that the report confirms it exactly.
        if (serverVolume(session.volume) != volume)
            session.volume = level;
        level = session.volume;
        session.mute = mute;
    }
    if (d->listener)
        d->listener->onSessionVolumeChanged(deviceName, level, mute);
}
