#pragma once

#include <QString>
#include <QUuid>

#include <memory>

// Ends the worker when its thread is held in one call of a conversion (an
// encoder or a muxer that does not return) while the worker is told to end:
// the GUI closed the link, an exit request waits on it, or the system asked
// the process to terminate. The worker's loop sees none of these until the
// call returns, so a thread of its own watches for them. It removes the
// unfinished outputs, reports the held task failed where the link still
// stands, and ends the process.
//
// The worker's thread marks each such call with a Call. The watchdog acts
// only after it has claimed a call that is still running; a call that
// returns after that claim never lets the worker's thread go on. So the
// worker's thread, held in an encoder, writes nothing (no link frame, no
// rename, no removal) once the watchdog acts, and the watchdog does nothing
// while the worker's thread may still act.
//
// Created, started and destroyed on the worker's thread; the output list
// and the marks may be changed there at any time.
class StuckCallWatchdog
{
public:
    // A call held this long while the worker is told to end is taken for
    // one that does not return.
    static constexpr int StuckCallMs = 2000;

    StuckCallWatchdog();
    // Stops the watching thread.
    ~StuckCallWatchdog();

    StuckCallWatchdog(const StuckCallWatchdog &) = delete;
    StuckCallWatchdog &operator=(const StuckCallWatchdog &) = delete;

    // Starts watching, with the link's socket descriptor (-1 without a link).
    void start(qintptr linkDescriptor);

    // The partial outputs being written, removed if the process is ended.
    void addOutput(const QString &path);
    void removeOutput(const QString &path);

    // Marks one call of the task's conversion for as long as it lives.
    // linkIdle: the link holds whole frames only (RemoteHandler::isLinkIdle),
    // so that the watchdog may read what waits on it and write to it. A call
    // inside another one adds nothing.
    class Call
    {
    public:
        Call(StuckCallWatchdog &watchdog, const QUuid &task, bool linkIdle);
        ~Call();

        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

    private:
        StuckCallWatchdog &m_watchdog;
        quint64 m_mark = 0;
    };

private:
    class Private;
    std::unique_ptr<Private> const d;
};
