/*
 * Turns SIGTERM and SIGINT into an orderly quit of the Qt event loop through a self-pipe. The
 * handler only writes the signal number as one byte into a non-blocking pipe. A socket notifier on
 * the read end, once watch() enables it, drains the pipe in the event loop, emits requested() and
 * quits. The handler finds the pipe through one global, so only one object takes the signals at a
 * time, and the destructor puts back the handlers that were there before.
 */
#include "platform/terminationrequest.h"

#include "shared/applogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

const int Signals[] = {SIGTERM, SIGINT};

// Written by the handler only; -1 while no object watches.
volatile std::sig_atomic_t requestPipe = -1;

void onSignal(int number)
{
    // write may change errno, and the interrupted code must find errno as it left it.
    const int savedErrno = errno;
    const char byte = char(number);
    // A full pipe already holds a request.
    const ssize_t ignored [[maybe_unused]] = ::write(requestPipe, &byte, 1);
    errno = savedErrno;
}

} // namespace

class TerminationRequest::Private
{
public:
    void onReadable(TerminationRequest *q);

    int pipe[2] = {-1, -1};
    struct sigaction previous[std::size(Signals)] = {};
    bool installed = false;
    bool quitting = false;
    QSocketNotifier *notifier = nullptr;
};

void TerminationRequest::Private::onReadable(TerminationRequest *q)
{
    char number = 0;
    char byte;
    // The pipe is non-blocking, so the loop stops once the pipe is empty. Several signals leave
    // only the last number, and reading nothing leaves 0, which does nothing.
    while (::read(pipe[0], &byte, 1) == 1)
        number = byte;
    if (quitting || number == 0)
        return;
    quitting = true;
    qCInfo(lcApp).noquote() << "Quit on the system's request:" << strsignal(number);
    emit q->requested();
    QCoreApplication::quit();
}

TerminationRequest::TerminationRequest(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    if (requestPipe != -1) {
        qCWarning(lcApp, "Termination requests are taken in already");
        return;
    }
    if (::pipe2(d->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp) << "Can't watch for termination requests:" << std::strerror(errno);
        return;
    }
    requestPipe = d->pipe[1];

    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &action, &d->previous[i]);
    d->installed = true;

    d->notifier = new QSocketNotifier(d->pipe[0], QSocketNotifier::Read, this);
    // Until watch() enables the notifier, signal bytes wait in the pipe and are read once it is
    // enabled.
    d->notifier->setEnabled(false);
    connect(d->notifier, &QSocketNotifier::activated, this, [this] { d->onReadable(this); });
}

TerminationRequest::~TerminationRequest()
{
    // The earlier handlers come back before the global is cleared and the pipe is closed, so
    // onSignal is no longer installed by the time its descriptor goes away.
    if (d->installed) {
        for (size_t i = 0; i < std::size(Signals); ++i)
            sigaction(Signals[i], &d->previous[i], nullptr);
        requestPipe = -1;
    }
    delete d->notifier;
    for (int fd : d->pipe) {
        if (fd != -1)
            ::close(fd);
    }
}

bool TerminationRequest::isInstalled() const
{
    return d->installed;
}

void TerminationRequest::watch()
{
    if (d->notifier)
        d->notifier->setEnabled(true);
}

#include "moc_terminationrequest.cpp"
