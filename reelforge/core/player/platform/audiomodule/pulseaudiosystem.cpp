#include "core/player/platform/audiomodule/pulseaudiosystem.h"

#include "core/player/platform/audiomodule/audiologging.h"
#include "core/player/platform/audiomodule/pulseaudiooutput.h"
#include "core/player/platform/audiomodule/pulseowners.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QVector>

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// PulseAudio's name for its default sink, the one output of a server that
// is there but has not answered yet.
const QString DefaultSinkAlias = QStringLiteral("@DEFAULT_SINK@");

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

    // How far the connection has come: an attempt is under way while the
    // server has not answered, and connected once it listed its outputs.
    enum class Link { None, Connecting, Connected };

    ~Private() { end(); }

    Link start();
    void end();
    bool startAttempt();
    void dropContext();
    void startupDone();
    Link ensureConnected();
    const Sink *sinkLocked(const QString &name) const;
    void takeSink(const pa_sink_info *info);
    void sinkRemoved(quint32 index);
    void takeServerInfo(const pa_server_info *info);
    void serverGone();
    void releaseGivenUp(pa_stream *stream);
    void givenUpFailed(pa_stream *stream);

    static void onContextState(pa_context *context, void *userdata);
    static void onStartupStep(pa_context *, int success, void *userdata);
    static void onSinkListed(pa_context *, const pa_sink_info *info, int eol, void *userdata);
    static void onServerInfoAtStart(pa_context *, const pa_server_info *info, void *userdata);
    static void onEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index,
                        void *userdata);
    static void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata);
    static void onServerInfo(pa_context *, const pa_server_info *info, void *userdata);
    static void onGivenUpState(pa_stream *stream, void *userdata);
    static void onStreamInfo(pa_context *context, const pa_sink_input_info *info, int eol,
                             void *userdata);

    // Destroyed in reverse: the connection before its loop.
    PulseMainloopPtr mainloop;
    PulseContextPtr context;
    bool loopRunning = false;

    // Loop thread, or with the loop locked.
    Link link = Link::None;
    bool everConnected = false;
    QDeadlineTimer attemptBound;
    int startupSteps = 0;
    bool startupFailed = false;
    bool closed = false;
    std::shared_ptr<AudioSystemListener> listener;
    QHash<quint32, PulseAudioOutput *> streams;
    // Streams whose outputs went while the server was making them.
    struct GivenUp
    {
        PulseStreamPtr stream;
        QByteArray tag;
    };
    std::vector<GivenUp> givenUp;
    // The tags of those the client library gave up on before the server
    // answered: a server that hung for that long makes them when it goes on.
    QSet<QByteArray> unanswered;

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

// Whether a server is there: one that takes the connection but does not
// answer on it still is. The wait leaves the rest of the attempt's bound to
// the calls that follow.
PulseAudioSystem::Private::Link PulseAudioSystem::Private::start()
{
    mainloop.reset(pa_threaded_mainloop_new());
    if (!mainloop || pa_threaded_mainloop_start(mainloop.get()) < 0)
        return Link::None;
    loopRunning = true;
    PulseLocker locker(mainloop.get());
    if (!startAttempt())
        return Link::None;
    PulseAudioSystem::waitFor(
            mainloop.get(), context.get(),
            [this] {
                const pa_context_state_t state = pa_context_get_state(context.get());
                return link == Link::Connecting
                        && (state == PA_CONTEXT_UNCONNECTED || state == PA_CONTEXT_CONNECTING);
            },
            attemptBound.remainingTime());
    return link;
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
        link = Link::None;
        listener.reset();
        for (PulseAudioOutput *output : qAsConst(streams))
            output->serverClosed();
        streams.clear();
        // The connection's end ends them in the server.
        for (const GivenUp &stream : givenUp)
            pa_stream_set_state_callback(stream.stream.get(), nullptr, nullptr);
        givenUp.clear();
        unanswered.clear();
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
// word no longer counts. The loop's thread carries it on; false when it
// cannot even start, as when no server is there.
bool PulseAudioSystem::Private::startAttempt()
{
    dropContext();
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
        dropContext();
        return false;
    }
    link = Link::Connecting;
    // The attempt itself goes on until the server answers or the client
    // library gives up; its callers wait this long in all.
    attemptBound.setRemainingTime(PulseAudioSystem::AnswerBoundMs);
    return true;
}

void PulseAudioSystem::Private::dropContext()
{
    link = Link::None;
    // The server ends the streams of a connection that ends.
    unanswered.clear();
    if (!context)
        return;
    pa_context_set_state_callback(context.get(), nullptr, nullptr);
    pa_context_set_subscribe_callback(context.get(), nullptr, nullptr);
    context.reset();
}

// On the loop's thread, when the server has answered every question of the
// connection's start.
void PulseAudioSystem::Private::startupDone()
{
    if (startupFailed) {
        qCInfo(lcAudioOutput) << "No sound server answers:"
                              << pa_strerror(pa_context_errno(context.get()));
        pa_context_set_state_callback(context.get(), nullptr, nullptr);
        pa_context_set_subscribe_callback(context.get(), nullptr, nullptr);
        pa_context_disconnect(context.get());
        link = Link::None;
        serverGone();
        return;
    }
    link = Link::Connected;
    const QString server = QString::fromUtf8(pa_context_get_server(context.get()));
    if (std::exchange(everConnected, true))
        qCInfo(lcAudioOutput).noquote() << "Connected to the sound server again:" << server;
    else
        qCInfo(lcAudioOutput).noquote() << "Sound plays through the sound server" << server;
}

// A server that ended the connection is asked again when a player next
// looks for its outputs, as a server that restarts serves again: its outputs
// are then announced anew. Nothing is tried in between. The caller waits
// for an attempt up to its bound, once: one that has not come through by
// then goes on without a waiter, and serves whoever asks after it has.
PulseAudioSystem::Private::Link PulseAudioSystem::Private::ensureConnected()
{
    PulseLocker locker(mainloop.get());
    if (closed)
        return Link::None;
    if (link == Link::None && !startAttempt())
        return Link::None;
    const bool hadBound = !attemptBound.hasExpired();
    if (!PulseAudioSystem::waitFor(
                mainloop.get(), context.get(), [this] { return link == Link::Connecting; },
                attemptBound.remainingTime())
        && hadBound) {
        qCWarning(lcAudioOutput) << "The sound server does not answer; there is no sound until "
                                    "it does";
    }
    return link;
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

void PulseAudioSystem::Private::releaseGivenUp(pa_stream *stream)
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    givenUp.erase(std::remove_if(givenUp.begin(), givenUp.end(),
                                 [stream](const GivenUp &s) { return s.stream.get() == stream; }),
                  givenUp.end());
}

// Before the server answered: the client library stopped waiting, and drops
// the answer when it comes. The server, on a connection that goes on, makes
// the stream all the same and announces it; one may list it before it
// answers, so those it lists already are looked at too.
void PulseAudioSystem::Private::givenUpFailed(pa_stream *stream)
{
    pa_context *streamContext = pa_stream_get_context(stream);
    if (pa_context_errno(streamContext) == PA_ERR_TIMEOUT && streamContext == context.get()
        && PA_CONTEXT_IS_GOOD(pa_context_get_state(streamContext))) {
        for (const GivenUp &s : givenUp) {
            if (s.stream.get() == stream) {
                qCInfo(lcAudioOutput) << "The sound server has not answered for a stream; it is "
                                         "ended should the server make it";
                unanswered.insert(s.tag);
                drop(pa_context_get_sink_input_info_list(streamContext, &Private::onStreamInfo,
                                                         this));
            }
        }
    }
    releaseGivenUp(stream);
}

void PulseAudioSystem::Private::onContextState(pa_context *context, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY && d->link == Link::Connecting && d->startupSteps == 0) {
        pa_context_set_subscribe_callback(context, &Private::onEvent, d);
        d->startupSteps = 3;
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK
                                                 | PA_SUBSCRIPTION_MASK_SINK_INPUT
                                                 | PA_SUBSCRIPTION_MASK_SERVER);
        drop(pa_context_subscribe(context, mask, &Private::onStartupStep, d));
        drop(pa_context_get_server_info(context, &Private::onServerInfoAtStart, d));
        drop(pa_context_get_sink_info_list(context, &Private::onSinkListed, d));
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        if (d->link == Link::Connected) {
            // Its streams fail with it and report their loss; its outputs go.
            qCWarning(lcAudioOutput) << "The sound server connection ended:"
                                     << pa_strerror(pa_context_errno(context));
            d->serverGone();
        } else if (d->link == Link::Connecting) {
            qCInfo(lcAudioOutput) << "No sound server answers:"
                                  << pa_strerror(pa_context_errno(context));
        }
        d->link = Link::None;
    }
    pa_threaded_mainloop_signal(d->mainloop.get(), 0);
}

void PulseAudioSystem::Private::onStartupStep(pa_context *, int success, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    if (!success)
        d->startupFailed = true;
    if (--d->startupSteps == 0 && d->link == Link::Connecting)
        d->startupDone();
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
        } else if (kind == PA_SUBSCRIPTION_EVENT_NEW && !d->unanswered.isEmpty()) {
            drop(pa_context_get_sink_input_info(context, index, &Private::onStreamInfo, d));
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

// The client library holds the stream through the call.
void PulseAudioSystem::Private::onGivenUpState(pa_stream *stream, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        pa_stream_disconnect(stream);
        break;
    case PA_STREAM_FAILED:
        d->givenUpFailed(stream);
        break;
    case PA_STREAM_TERMINATED:
        d->releaseGivenUp(stream);
        break;
    default:
        break;
    }
}

void PulseAudioSystem::Private::onStreamInfo(pa_context *context, const pa_sink_input_info *info,
                                             int eol, void *userdata)
{
    if (eol || !info)
        return;
    auto *d = static_cast<Private *>(userdata);
    // The server makes a stream on the connection that asked for it: one of
    // another client is not ours, whatever its tag says.
    if (info->client != pa_context_get_index(context))
        return;
    const char *tag = pa_proplist_gets(info->proplist, PulseAudioSystem::StreamTagProperty);
    if (tag && d->unanswered.remove(QByteArray(tag)))
        drop(pa_context_kill_sink_input(context, info->index, nullptr, nullptr));
}

// ---------------------------------------------------------------------------

PulseAudioSystem::PulseAudioSystem() : d(std::make_unique<Private>()) { }

PulseAudioSystem::~PulseAudioSystem() = default;

std::unique_ptr<PulseAudioSystem> PulseAudioSystem::connect()
{
    std::unique_ptr<PulseAudioSystem> system(new PulseAudioSystem);
    // A server that is there but silent is not left for another way to the
    // sound: every other way on this desktop leads to the same server.
    if (system->d->start() == Private::Link::None)
        return nullptr;
    return system;
}

QStringList PulseAudioSystem::outputDeviceNames() const
{
    if (d->ensureConnected() == Private::Link::Connecting)
        return {DefaultSinkAlias};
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
    if (d->ensureConnected() == Private::Link::Connecting)
        return DefaultSinkAlias;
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

void PulseAudioSystem::beginUse()
{
    PulseLocker locker(d->mainloop.get());
    if (d->link == Private::Link::Connecting && d->attemptBound.hasExpired())
        d->attemptBound.setRemainingTime(AnswerBoundMs);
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

namespace {

struct Alarm
{
    pa_threaded_mainloop *loop;
    bool rang = false;
};

void ring(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
{
    auto *alarm = static_cast<Alarm *>(userdata);
    alarm->rang = true;
    pa_threaded_mainloop_signal(alarm->loop, 0);
}

} // namespace

bool PulseAudioSystem::waitFor(pa_threaded_mainloop *mainloop, pa_context *context,
                               const std::function<bool()> &pending, qint64 boundMs)
{
    if (!pending())
        return true;
    if (boundMs <= 0)
        return false;
    Alarm alarm{mainloop};
    pa_time_event *event = pa_context_rttime_new(context,
                                                 pa_rtclock_now()
                                                         + pa_usec_t(boundMs) * PA_USEC_PER_MSEC,
                                                 &ring, &alarm);
    if (!event)
        return false;
    while (pending() && !alarm.rang)
        pa_threaded_mainloop_wait(mainloop);
    pa_threaded_mainloop_get_api(mainloop)->time_free(event);
    return !pending();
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

void PulseAudioSystem::adoptStream(PulseStreamPtr stream, const QByteArray &tag)
{
    if (d->closed || pa_stream_get_state(stream.get()) != PA_STREAM_CREATING)
        return;
    pa_stream_set_state_callback(stream.get(), &Private::onGivenUpState, d.get());
    d->givenUp.push_back({std::move(stream), tag});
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
        d->listener->onSessionVolumeChanged(this, deviceName, level, mute);
}
