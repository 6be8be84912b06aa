#pragma once

#include <remotehandler/remotehandler.h>

#include <QString>
#include <QUuid>

#include <memory>

class UnfinishedOutputs;

// Watches the calls of a conversion (opening a source, a step, finishing)
// that hold the worker's only thread, for what the worker's loop sees only
// once the call returns: the GUI closed the link, an exit request or an
// abort of the call's task waits on it (or a pause of it, once the call has
// held the worker StuckCallMs), or the system asked the process to
// terminate. It first asks the call to stop (interruptRequested(), which
// FFmpeg asks while it waits on an input). A call that is still held
// StuckCallMs after that while the worker is told to end (an encoder or a
// muxer that does not return) ends the process: the unfinished outputs are
// removed, the held task reported failed where the link still stands.
//
// The worker's thread marks each such call with a Call. The watchdog ends
// the process only after it has claimed a call that is still running; a
// call that returns after that claim never lets the worker's thread go on.
// So the worker's thread, held in an encoder, writes nothing (no link frame,
// no rename, no removal) once the watchdog acts, and the watchdog does
// nothing while the worker's thread may still act.
//
// Created, started and destroyed on the worker's thread; the marks may be
// set there at any time.
class StuckCallWatchdog
{
public:
    // A call held this long after it was asked to stop, while the worker is
    // told to end, is taken for one that does not return; one held this long
    // at all is stopped for a pause.
    static constexpr int StuckCallMs = 2000;

    StuckCallWatchdog();
    // Stops the watching thread.
    ~StuckCallWatchdog();

    StuckCallWatchdog(const StuckCallWatchdog &) = delete;
    StuckCallWatchdog &operator=(const StuckCallWatchdog &) = delete;

    // Starts watching, with the link's socket descriptor (-1 without a link)
    // and the outputs to remove before the process is ended, which must
    // outlive the watchdog.
    void start(qintptr linkDescriptor, UnfinishedOutputs *outputs);

    // Whether the call under way has been asked to stop; asked by what the
    // call waits in (FFmpeg), on the worker's thread. False outside a call.
    bool interruptRequested() const;

    // Marks one call of the task's conversion for as long as it lives.
    // link: what the link held as the call began. The worker's thread
    // neither reads nor writes the link during the call, so what the socket
    // receives meanwhile follows the frames undelivered then, and the
    // watchdog reads them all, and writes only where all written had gone
    // out. A call inside another one adds nothing.
    class Call
    {
    public:
        Call(StuckCallWatchdog &watchdog, const QUuid &task, const RemoteHandler::Backlog &link);
        ~Call();

        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

        // Whether the call was stopped: what it waited in asked whether to
        // stop, and was told to. What it read is cut short then; what asked
        // for the stop (an abort, a pause, an exit request, the link's end)
        // reaches the worker's loop next.
        bool interrupted() const;

    private:
        StuckCallWatchdog &m_watchdog;
        quint64 m_mark = 0;
    };

private:
    class Private;
    std::unique_ptr<Private> const d;
};
