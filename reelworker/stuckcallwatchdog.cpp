#include "stuckcallwatchdog.h"

#include "platform/linksocket.h"
#include "platform/terminationrequest.h"
#include "unfinishedoutputs.h"
#include "workerlogging.h"

#include "core/linkmessages.h"
#include "core/linkreader.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr auto WatchInterval = std::chrono::milliseconds(250);
// What waits on the link is looked through this far for an exit request.
constexpr int PeekedBytes = 256 * 1024;
constexpr int ReportWriteMs = 2000;

// A call's mark: its number shifted left by one, with the lowest bit set
// while it runs; Ending once the watchdog has claimed it.
constexpr quint64 Running = 1;
constexpr quint64 Ending = ~quint64(0);

enum class EndReason { None, LinkClosed, ExitRequested, Terminated };

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

enum class TaskRequest { None, Pause, Abort };

// What the payloads ask of the task, an abort before a pause; a pause of
// none pauses all.
TaskRequest requestFor(const QList<QByteArray> &payloads, const QUuid &task)
{
    TaskRequest request = TaskRequest::None;
    for (const QByteArray &payload : payloads) {
        QDataStream in(payload);
        LinkReader reader(in);
        qint32 code = 0;
        QList<QUuid> uids;
        if (!reader.readCode(code)
            || (code != LinkMessages::AbortItems && code != LinkMessages::PauseItems)
            || !reader.readUuidList(uids))
            continue;
        if (code == LinkMessages::AbortItems && uids.contains(task))
            return TaskRequest::Abort;
        if (code == LinkMessages::PauseItems && (uids.isEmpty() || uids.contains(task)))
            request = TaskRequest::Pause;
    }
    return request;
}

const char *describe(EndReason reason)
{
    switch (reason) {
    case EndReason::LinkClosed:
        return "the link has closed";
    case EndReason::ExitRequested:
        return "an exit request waits";
    case EndReason::Terminated:
        return "termination was requested";
    default:
        return "";
    }
}

} // namespace

class StuckCallWatchdog::Private
{
public:
    void run();
    void check();
    EndReason reasonToEnd(const QByteArray &waiting) const;
    bool stopsTask(const QByteArray &waiting, const QUuid &running) const;
    [[noreturn]] void end(EndReason reason);

    std::thread thread;
    // Guards stopping, task and undelivered.
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // Set before the thread starts: the watchdog's own descriptor of the
    // link (the link's may be closed and its number reused meanwhile), and
    // the outputs it removes.
    qintptr link = -1;
    UnfinishedOutputs *outputs = nullptr;

    // The current call's mark and start, and whether all written had gone
    // out then; stored by the worker's thread before the mark, so that the
    // watchdog sees them with it.
    std::atomic<quint64> mark{0};
    std::atomic<qint64> since{0};
    std::atomic<bool> writtenOut{false};
    // The mark of the call asked to stop; the watchdog's thread alone writes
    // it, and the time it asked.
    std::atomic<quint64> interrupted{0};
    qint64 interruptedAt = 0;
    // The current call's task and the link's frames undelivered as it began:
    // set at the call's start, stable while it runs.
    QUuid task;
    QByteArray undelivered;
    // The worker's thread's own, and the mark of the last call it told to
    // stop.
    quint64 calls = 0;
    int depth = 0;
    quint64 told = 0;
};

StuckCallWatchdog::StuckCallWatchdog() : d(std::make_unique<Private>()) { }

StuckCallWatchdog::~StuckCallWatchdog()
{
    if (!d->thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    d->thread.join();
    LinkSocket::close(d->link);
}

void StuckCallWatchdog::start(qintptr linkDescriptor, UnfinishedOutputs *outputs)
{
    if (d->thread.joinable())
        return;
    d->link = LinkSocket::duplicate(linkDescriptor);
    d->outputs = outputs;
    d->thread = std::thread([this] { d->run(); });
}

bool StuckCallWatchdog::interruptRequested() const
{
    const quint64 current = d->mark.load(std::memory_order_relaxed);
    const bool requested = (current & Running)
            && d->interrupted.load(std::memory_order_relaxed) == current;
    if (requested)
        d->told = current;
    return requested;
}

StuckCallWatchdog::Call::Call(StuckCallWatchdog &watchdog, const QUuid &task,
                              const RemoteHandler::Backlog &link)
    : m_watchdog(watchdog)
{
    Private *d = watchdog.d.get();
    if (d->depth++ > 0)
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->task = task;
        d->undelivered = link.undelivered;
    }
    d->writtenOut.store(link.writtenOut, std::memory_order_relaxed);
    d->since.store(nowMs(), std::memory_order_relaxed);
    m_mark = (++d->calls << 1) | Running;
    d->mark.store(m_mark, std::memory_order_release);
}

StuckCallWatchdog::Call::~Call()
{
    Private *d = m_watchdog.d.get();
    if (--d->depth > 0)
        return;
    quint64 expected = m_mark;
    if (d->mark.compare_exchange_strong(expected, m_mark & ~Running, std::memory_order_acq_rel))
        return;
    // The watchdog claimed this call and is ending the process: nothing this
    // thread would do next may happen.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

bool StuckCallWatchdog::Call::interrupted() const
{
    const Private *d = m_watchdog.d.get();
    return d->told == (m_mark != 0 ? m_mark : d->mark.load(std::memory_order_relaxed));
}

void StuckCallWatchdog::Private::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        wake.wait_for(lock, WatchInterval);
        if (stopping)
            break;
        lock.unlock();
        check();
        lock.lock();
    }
}

// The call's task and undelivered frames are read once its mark is seen
// running: the worker's thread sets them only before a call's mark.
void StuckCallWatchdog::Private::check()
{
    const quint64 seen = mark.load(std::memory_order_acquire);
    if (!(seen & Running) || seen == Ending)
        return;
    QUuid running;
    QByteArray waiting;
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = task;
        waiting = undelivered;
    }
    if (link >= 0)
        waiting += LinkSocket::peekPending(link, PeekedBytes);
    // Only while the call runs does the socket hold what follows them.
    if (mark.load(std::memory_order_acquire) != seen)
        return;
    const EndReason reason = reasonToEnd(waiting);
    if (reason == EndReason::None && !stopsTask(waiting, running))
        return;
    if (interrupted.load(std::memory_order_relaxed) != seen) {
        interruptedAt = nowMs();
        interrupted.store(seen, std::memory_order_relaxed);
    }
    // An abort or a pause never ends the process: the task's call just
    // takes longer.
    if (reason == EndReason::None || nowMs() - interruptedAt < StuckCallMs)
        return;
    quint64 expected = seen;
    if (mark.compare_exchange_strong(expected, Ending, std::memory_order_acq_rel))
        end(reason);
}

// A stopped call is started again, so a pause stops only one that holds
// the worker: a shorter one is paused once it returns.
bool StuckCallWatchdog::Private::stopsTask(const QByteArray &waiting, const QUuid &running) const
{
    switch (requestFor(RemoteHandler::payloadsIn(waiting), running)) {
    case TaskRequest::Abort:
        return true;
    case TaskRequest::Pause:
        return nowMs() - since.load(std::memory_order_relaxed) >= StuckCallMs;
    default:
        return false;
    }
}

EndReason StuckCallWatchdog::Private::reasonToEnd(const QByteArray &waiting) const
{
    if (TerminationRequest::isPending())
        return EndReason::Terminated;
    if (link < 0)
        return EndReason::None;
    if (LinkSocket::isClosed(link))
        return EndReason::LinkClosed;
    if (RemoteHandler::holdsExitRequest(waiting))
        return EndReason::ExitRequested;
    return EndReason::None;
}

void StuckCallWatchdog::Private::end(EndReason reason)
{
    qCWarning(lcWorker).noquote() << "The conversion of" << task.toString()
                                  << "has not returned for" << (nowMs() - since.load()) << "ms and"
                                  << describe(reason) << "- ending the worker";
    if (outputs)
        outputs->removeWritten();
    if (reason != EndReason::LinkClosed && link >= 0 && writtenOut.load()) {
        const QString why = QCoreApplication::translate("reelworker",
                                                        "the encoder stopped responding");
        const QByteArray report = LinkMessages::itemState(task, qint32(QueueItemState::Failed),
                                                          QVariant(why));
        if (!LinkSocket::writeAll(link, RemoteHandler::frame(report), ReportWriteMs))
            qCWarning(lcWorker, "Can't report the held conversion as failed");
    }
    qCInfo(lcWorker, "Exit app request done");
    std::_Exit(0);
}
