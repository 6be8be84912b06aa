/*
 * Wraps the sound server's client objects in unique_ptr owners whose deleters release each one,
 * and gives a scoped lock on the threaded main loop that takes nothing when made on the loop's own
 * thread.
 */
#pragma once

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <memory>

// Owners of the sound server's client objects.
struct PulseMainloopDeleter
{
    void operator()(pa_threaded_mainloop *m) const { pa_threaded_mainloop_free(m); }
};
struct PulseContextDeleter
{
    void operator()(pa_context *c) const
    {
        // Disconnects first so the connection to the server ends with the owner, then drops this
        // owner's reference.
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};
struct PulseStreamDeleter
{
    // Only drops a reference; the stream is not disconnected here.
    void operator()(pa_stream *s) const { pa_stream_unref(s); }
};
struct PulseOperationDeleter
{
    void operator()(pa_operation *o) const { pa_operation_unref(o); }
};
struct PulseProplistDeleter
{
    void operator()(pa_proplist *p) const { pa_proplist_free(p); }
};
using PulseMainloopPtr = std::unique_ptr<pa_threaded_mainloop, PulseMainloopDeleter>;
using PulseContextPtr = std::unique_ptr<pa_context, PulseContextDeleter>;
using PulseStreamPtr = std::unique_ptr<pa_stream, PulseStreamDeleter>;
using PulseOperationPtr = std::unique_ptr<pa_operation, PulseOperationDeleter>;
using PulseProplistPtr = std::unique_ptr<pa_proplist, PulseProplistDeleter>;

// Holds the main loop's lock for a scope; on the loop's own thread, where
// every callback runs with the lock held, it takes nothing.
class PulseLocker
{
public:
    // Decided once: on the loop's thread m_loop stays null, so neither constructor nor destructor
    // touches the lock, which the library does not allow that thread to take.
    explicit PulseLocker(pa_threaded_mainloop *loop)
        : m_loop(pa_threaded_mainloop_in_thread(loop) ? nullptr : loop)
    {
        if (m_loop)
            pa_threaded_mainloop_lock(m_loop);
    }
    ~PulseLocker()
    {
        if (m_loop)
            pa_threaded_mainloop_unlock(m_loop);
    }
    // Not copyable, so the lock is released exactly once.
    PulseLocker(const PulseLocker &) = delete;
    PulseLocker &operator=(const PulseLocker &) = delete;

private:
    pa_threaded_mainloop *const m_loop;
};
