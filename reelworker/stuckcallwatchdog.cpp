#include "stuckcallwatchdog.h"

#include "platform/linksocket.h"
#include "platform/terminationrequest.h"
#include "workerlogging.h"

#include "core/linkmessages.h"
#include "core/partialoutput.h"

#include <remotehandler/remotehandler.h>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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
    EndReason reasonToEnd() const;
    [[noreturn]] void end(EndReason reason);

    std::thread thread;
    // Guards stopping and outputs.
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    QStringList outputs;
    // The watchdog's own descriptor of the link, set before the thread
    // starts: the link's may be closed and its number reused meanwhile.
    qintptr link = -1;

    // The current call's mark and start, and whether the link held whole
    // frames then; stored by the worker's thread before the mark, so that
    // the watchdog sees them with it.
    std::atomic<quint64> mark{0};
    std::atomic<qint64> since{0};
    std::atomic<bool> linkIdle{false};
    // Read by the watchdog only once it has claimed the call.
    QUuid task;
    // The worker's thread's own.
    quint64 calls = 0;
    int depth = 0;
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

void StuckCallWatchdog::start(qintptr linkDescriptor)
{
    if (d->thread.joinable())
        return;
    d->link = LinkSocket::duplicate(linkDescriptor);
    d->thread = std::thread([this] { d->run(); });
}

void StuckCallWatchdog::addOutput(const QString &path)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->outputs.append(path);
}

void StuckCallWatchdog::removeOutput(const QString &path)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->outputs.removeAll(path);
}

StuckCallWatchdog::Call::Call(StuckCallWatchdog &watchdog, const QUuid &task, bool linkIdle)
    : m_watchdog(watchdog)
{
    Private *d = watchdog.d.get();
    if (d->depth++ > 0)
        return;
    d->task = task;
    d->linkIdle.store(linkIdle, std::memory_order_relaxed);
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

void StuckCallWatchdog::Private::check()
{
    const quint64 seen = mark.load(std::memory_order_acquire);
    if (!(seen & Running) || seen == Ending)
        return;
    if (nowMs() - since.load(std::memory_order_relaxed) < StuckCallMs)
        return;
    const EndReason reason = reasonToEnd();
    if (reason == EndReason::None)
        return;
    quint64 expected = seen;
    if (mark.compare_exchange_strong(expected, Ending, std::memory_order_acq_rel))
        end(reason);
}

EndReason StuckCallWatchdog::Private::reasonToEnd() const
{
    if (TerminationRequest::isPending())
        return EndReason::Terminated;
    if (link < 0)
        return EndReason::None;
    if (LinkSocket::isClosed(link))
        return EndReason::LinkClosed;
    // Only from a frame's start can what waits be read as frames.
    if (linkIdle.load(std::memory_order_relaxed)
        && RemoteHandler::holdsExitRequest(LinkSocket::peekPending(link, PeekedBytes)))
        return EndReason::ExitRequested;
    return EndReason::None;
}

void StuckCallWatchdog::Private::end(EndReason reason)
{
    qCWarning(lcWorker).noquote() << "The conversion of" << task.toString()
                                  << "has not returned for" << (nowMs() - since.load()) << "ms and"
                                  << describe(reason) << "- ending the worker";
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const QString &path : qAsConst(outputs)) {
            if (PartialOutput::isPartialFileName(QFileInfo(path).fileName()) && QFile::remove(path))
                qCInfo(lcWorker).noquote() << "Removed unfinished output file:" << path;
        }
    }
    if (reason != EndReason::LinkClosed && link >= 0 && linkIdle.load()) {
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
