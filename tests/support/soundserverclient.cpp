/*
 * Talks to the sound server synchronously over an unthreaded libpulse main loop. Each call builds
 * a Connection, which connects and then drives the loop itself in runUntil() until a flag set by a
 * callback holds. A Connection's single deadline starts when it is built, so all of a call's waits
 * share one bound. On failure, the reason goes into the caller's error, with the server's own
 * message where there is one, and the call returns false.
 */
#include "soundserverclient.h"

#include "waitbound.h"

#include "core/player/platform/audiomodule/pulseowners.h"

#include <QDeadlineTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <functional>
#include <memory>

namespace {

struct MainloopDeleter
{
    // Lets a unique_ptr free the unthreaded main loop.
    void operator()(pa_mainloop *m) const { pa_mainloop_free(m); }
};
// One connection on a main loop of its own, run by the caller's waits.
class Connection
{
public:
    // The bound counts from construction and covers open() and every later wait of this
    // connection.
    Connection() : m_deadline(WaitBound::ms()) { }

    bool open(QString *error)
    {
        m_loop.reset(pa_mainloop_new());
        if (!m_loop)
            return fail(error, QStringLiteral("no main loop"));
        m_context.reset(pa_context_new(pa_mainloop_get_api(m_loop.get()), "reel-test-client"));
        if (!m_context
            || pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return failWithServer(error, QStringLiteral("cannot connect"));
        // Done once the connection is ready, has failed or has ended; the state is read again
        // afterwards to tell which.
        const auto settled = [this] {
            const pa_context_state_t state = pa_context_get_state(m_context.get());
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        };
        if (!runUntil(settled) || pa_context_get_state(m_context.get()) != PA_CONTEXT_READY)
            return failWithServer(error, QStringLiteral("no connection"));
        return true;
    }

    pa_context *context() const { return m_context.get(); }

    // Runs the loop until done() holds; false when the bound passed or the
    // connection failed first.
    bool runUntil(const std::function<bool()> &done)
    {
        while (!done()) {
            // A failed or ended connection stops the wait early, instead of spinning until the
            // bound.
            if (m_deadline.hasExpired()
                || (m_context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context.get()))))
                return false;
            // remainingTime() is in milliseconds, but prepare takes microseconds. Each round
            // blocks at most 100 ms: with 2.5 s left it polls for 100000 µs, with 40 ms left for
            // 40000 µs. So the deadline and the connection state are checked again at least every
            // 100 ms.
            const qint64 remainingUs = m_deadline.remainingTime() * 1000;
            // An error from prepare, poll or dispatch ends the wait as a failure.
            if (pa_mainloop_prepare(m_loop.get(), int(std::min<qint64>(remainingUs, 100000))) < 0
                || pa_mainloop_poll(m_loop.get()) < 0 || pa_mainloop_dispatch(m_loop.get()) < 0)
                return false;
        }
        return true;
    }

    bool failWithServer(QString *error, const QString &what) const
    {
        const int code = m_context ? pa_context_errno(m_context.get()) : PA_ERR_UNKNOWN;
        return fail(error, what + QStringLiteral(": ") + QString::fromUtf8(pa_strerror(code)));
    }

    static bool fail(QString *error, const QString &what)
    {
        // error may be null when only the result matters.
        if (error)
            *error = what;
        return false;
    }

private:
    QDeadlineTimer m_deadline;
    // Declared before the context, so the context is destroyed first and never outlives its loop.
    std::unique_ptr<pa_mainloop, MainloopDeleter> m_loop;
    PulseContextPtr m_context;
};

} // namespace

namespace SoundServerClient {

bool makesAStream(QString *error)
{
    Connection connection;
    if (!connection.open(error))
        return false;
    // Signed 16-bit little-endian, 48000 Hz, two channels.
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
    // Declared after the connection, so it is released before the context it belongs to.
    PulseStreamPtr stream(pa_stream_new(connection.context(), "reel-test-probe", &spec, nullptr));
    // A null device means the default sink. The stream starts corked, so once made it plays
    // nothing.
    if (!stream
        || pa_stream_connect_playback(stream.get(), nullptr, nullptr, PA_STREAM_START_CORKED,
                                      nullptr, nullptr)
                < 0)
        return connection.failWithServer(error, QStringLiteral("cannot ask for a stream"));
    // Creating ends in ready, failed or terminated; runUntil also gives up if the connection
    // drops.
    const bool answered = connection.runUntil(
            [&stream] { return pa_stream_get_state(stream.get()) != PA_STREAM_CREATING; });
    if (!answered)
        return connection.failWithServer(error, QStringLiteral("no stream made"));
    // Any state but ready means the server answered by refusing the stream.
    if (pa_stream_get_state(stream.get()) != PA_STREAM_READY)
        return connection.failWithServer(error, QStringLiteral("stream refused"));
    return true;
}

bool killSinkInput(int index, QString *error)
{
    Connection connection;
    if (!connection.open(error))
        return false;
    // A pulse server may acknowledge the kill before the stream is gone, and
    // drop the kill once this client leaves (PipeWire's does): the client
    // stays until the server reports the sink input removed. Its removals
    // are watched before the kill is asked for, so none is missed.
    struct Progress
    {
        // Only removal events for this index count; events for other sink inputs are ignored.
        uint32_t index = PA_INVALID_INDEX;
        bool subscribed = false;
        // Kept apart from killed, so the wait can end on a refusal too.
        bool killAnswered = false;
        bool killed = false;
        bool removed = false;
    } progress;
    progress.index = uint32_t(index);
    // Capture-less lambdas convert to the C callbacks. progress, on this stack frame, is their
    // userdata, and they run only while runUntil dispatches.
    pa_context_set_subscribe_callback(
            connection.context(),
            [](pa_context *, pa_subscription_event_type_t type, uint32_t index, void *userdata) {
                auto *progress = static_cast<Progress *>(userdata);
                if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT
                    && (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE
                    && index == progress->index)
                    progress->removed = true;
            },
            &progress);
    const PulseOperationPtr subscription(pa_context_subscribe(
            connection.context(), PA_SUBSCRIPTION_MASK_SINK_INPUT,
            [](pa_context *, int success, void *userdata) {
                static_cast<Progress *>(userdata)->subscribed = success != 0;
            },
            &progress));
    // Waits until the reply sets subscribed or the operation stops running unanswered; only a true
    // subscribed lets the kill go ahead.
    if (!subscription || !connection.runUntil([&] {
            return progress.subscribed
                    || pa_operation_get_state(subscription.get()) != PA_OPERATION_RUNNING;
        })
        || !progress.subscribed)
        return connection.failWithServer(error, QStringLiteral("cannot watch the sink inputs"));

    // Asked only after the subscription is confirmed, so the removal event cannot come before the
    // watch.
    const PulseOperationPtr kill(pa_context_kill_sink_input(
            connection.context(), progress.index,
            [](pa_context *, int success, void *userdata) {
                auto *progress = static_cast<Progress *>(userdata);
                progress->killAnswered = true;
                progress->killed = success != 0;
            },
            &progress));
    if (!kill || !connection.runUntil([&progress] { return progress.killAnswered; })
        || !progress.killed)
        return connection.failWithServer(error, QStringLiteral("kill-sink-input %1").arg(index));
    // The removal may arrive with or before the kill's reply; then removed is already set and this
    // returns at once. This wait uses what is left of the connection's bound.
    if (!connection.runUntil([&progress] { return progress.removed; })) {
        // A dropped connection and a server that stays silent get different messages.
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(connection.context())))
            return connection.failWithServer(error,
                                             QStringLiteral("kill-sink-input %1: connection lost")
                                                     .arg(index));
        return Connection::fail(
                error,
                QStringLiteral("kill-sink-input %1 was acknowledged, but the server did not report "
                               "the sink input removed within %2 ms")
                        .arg(index)
                        .arg(WaitBound::ms()));
    }
    return true;
}

} // namespace SoundServerClient
