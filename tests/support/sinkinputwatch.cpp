/*
 * Keeps a record of the server's sink inputs, gathered on a threaded main loop. start() builds the
 * loop and the context, connects before the loop thread runs, and then waits on the condition
 * until onState settles. It then subscribes under the loop lock and waits again until onSubscribed
 * settles. From then on, onEvent runs on the loop thread and asks about each new or changed sink
 * input. onInfo appends one Entry per answer under lock, and reportsOf() reads those entries from
 * the test's thread.
 */
#include "sinkinputwatch.h"

#include "waitbound.h"

#include "core/player/platform/audiomodule/pulseowners.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <functional>

namespace {

// Hands the operation to a PulseOperationPtr that goes out of scope at once: no handle is kept,
// and the answer comes only through the callback given with the operation.
void drop(pa_operation *operation)
{
    PulseOperationPtr owner(operation);
}

} // namespace

class SinkInputWatch::Private
{
public:
    struct Entry
    {
        // -1 when the stream has no process id property; 0 when it has one that is not a number,
        // as QByteArray::toLongLong gives.
        qint64 processId;
        Report report;
    };

    // Waits, with the loop unlocked, until the loop's callbacks make done()
    // true or a wait's bound passes.
    bool waitUntil(const std::function<bool()> &done);
    // Stores what with the server's message for the context's last error (PA_ERR_UNKNOWN's without
    // a context) and returns false, so callers can return it directly. It may run with the loop
    // locked, which keeps the lock order.
    bool fail(const QString &what);

    static void onState(pa_context *context, void *userdata);
    static void onSubscribed(pa_context *, int success, void *userdata);
    static void onEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index,
                        void *userdata);
    static void onInfo(pa_context *, const pa_sink_input_info *info, int eol, void *userdata);

    // Destroyed in reverse, the loop's thread stopped first.
    PulseMainloopPtr loop;
    PulseContextPtr context;
    // Set once the loop thread runs, so the destructor knows it must stop it.
    bool running = false;

    // Lock order: the loop's lock, then lock.
    mutable QMutex lock;
    QWaitCondition changed;
    // The one flag both of start()'s waits share: set when the step waited for has ended either
    // way, and cleared between the two waits.
    bool settled = false;
    bool subscribed = false;
    // One per answer, in arrival order: a stream's appearance and each later change each add one.
    QVector<Entry> entries;
    QString error;
};

bool SinkInputWatch::Private::waitUntil(const std::function<bool()> &done)
{
    // One deadline for the whole wait, so wakes that leave done() false do not restart the bound.
    const QDeadlineTimer deadline(WaitBound::ms());
    QMutexLocker locker(&lock);
    while (!done()) {
        // On timeout, done() is asked once more, since it may have turned true just as the bound
        // passed.
        if (!changed.wait(&lock, deadline))
            return done();
    }
    return true;
}

bool SinkInputWatch::Private::fail(const QString &what)
{
    const int code = context ? pa_context_errno(context.get()) : PA_ERR_UNKNOWN;
    QMutexLocker locker(&lock);
    error = what + QStringLiteral(": ") + QString::fromUtf8(pa_strerror(code));
    return false;
}

void SinkInputWatch::Private::onState(pa_context *context, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    // Intermediate states pass silently; start() tells READY from failure by reading the state
    // itself.
    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) {
        QMutexLocker locker(&d->lock);
        d->settled = true;
        d->changed.wakeAll();
    }
}

void SinkInputWatch::Private::onSubscribed(pa_context *, int success, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    QMutexLocker locker(&d->lock);
    d->subscribed = success != 0;
    d->settled = true;
    d->changed.wakeAll();
}

// Asked at once, as a mixer asks: the answer is the state the server has
// when it gets the question.
void SinkInputWatch::Private::onEvent(pa_context *context, pa_subscription_event_type_t type,
                                      uint32_t index, void *userdata)
{
    // Only new and changed sink inputs are asked about; a removed one has nothing left to report.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT
        || (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE)
        return;
    drop(pa_context_get_sink_input_info(context, index, &Private::onInfo, userdata));
}

void SinkInputWatch::Private::onInfo(pa_context *, const pa_sink_input_info *info, int eol,
                                     void *userdata)
{
    // The query ends with a call that has eol set and no info, or with a null info on failure;
    // neither adds an entry.
    if (eol || !info)
        return;
    auto *d = static_cast<Private *>(userdata);
    const char *pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    Entry entry;
    entry.processId = pid ? QByteArray(pid).toLongLong() : -1;
    entry.report.index = int(info->index);
    // The loudest channel: with left at 30000 and right at 45000, 45000 is reported.
    entry.report.volume = int(pa_cvolume_max(&info->volume));
    entry.report.mute = info->mute != 0;
    QMutexLocker locker(&d->lock);
    d->entries.append(entry);
}

SinkInputWatch::SinkInputWatch() : d(std::make_unique<Private>()) { }

// The connection ends with its callbacks taken away: they would find the
// rest gone.
SinkInputWatch::~SinkInputWatch()
{
    // The thread stops first, so no callback runs while the callbacks are cleared and the context
    // is released.
    if (d->running)
        pa_threaded_mainloop_stop(d->loop.get());
    if (d->context) {
        pa_context_set_state_callback(d->context.get(), nullptr, nullptr);
        pa_context_set_subscribe_callback(d->context.get(), nullptr, nullptr);
        d->context.reset();
    }
}

bool SinkInputWatch::start()
{
    d->loop.reset(pa_threaded_mainloop_new());
    if (!d->loop)
        return d->fail(QStringLiteral("no main loop"));
    {
        PulseLocker locker(d->loop.get());
        d->context.reset(
                pa_context_new(pa_threaded_mainloop_get_api(d->loop.get()), "reel-test-watch"));
        if (!d->context)
            return d->fail(QStringLiteral("no connection"));
        // The state callback is in place before connecting and before the thread starts, so no
        // state change goes unseen.
        pa_context_set_state_callback(d->context.get(), &Private::onState, d.get());
        // A null server means the default, which PULSE_SERVER names; NOAUTOSPAWN makes a missing
        // server a failure instead of starting one.
        if (pa_context_connect(d->context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return d->fail(QStringLiteral("cannot connect"));
    }
    if (pa_threaded_mainloop_start(d->loop.get()) < 0)
        return d->fail(QStringLiteral("no main loop thread"));
    d->running = true;
    if (!d->waitUntil([this] { return d->settled; }))
        return d->fail(QStringLiteral("no answer"));
    {
        PulseLocker locker(d->loop.get());
        // settled only says the attempt ended; the state says whether it succeeded.
        if (pa_context_get_state(d->context.get()) != PA_CONTEXT_READY)
            return d->fail(QStringLiteral("no connection"));
        {
            QMutexLocker stateLocker(&d->lock);
            // Cleared before the subscription is sent, so only its reply can set the flag again;
            // the mutex is taken inside the loop lock, as the lock order asks.
            d->settled = false;
        }
        // The event callback is set before subscribing, so no event after the subscription takes
        // effect is missed.
        pa_context_set_subscribe_callback(d->context.get(), &Private::onEvent, d.get());
        drop(pa_context_subscribe(d->context.get(), PA_SUBSCRIPTION_MASK_SINK_INPUT,
                                  &Private::onSubscribed, d.get()));
    }
    // A timeout and a refused subscription both end here.
    if (!d->waitUntil([this] { return d->settled; }) || !d->subscribed)
        return d->fail(QStringLiteral("cannot subscribe"));
    return true;
}

QString SinkInputWatch::error() const
{
    QMutexLocker locker(&d->lock);
    return d->error;
}

QVector<SinkInputWatch::Report> SinkInputWatch::reportsOf(qint64 processId) const
{
    // Copied under lock, so the loop thread can go on appending meanwhile.
    QMutexLocker locker(&d->lock);
    QVector<Report> reports;
    for (const Private::Entry &entry : qAsConst(d->entries)) {
        if (entry.processId == processId)
            reports << entry.report;
    }
    return reports;
}
