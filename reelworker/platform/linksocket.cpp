/*
 * Wraps POSIX calls on a raw socket descriptor: a close-on-exec duplicate, a close, a zero-wait
 * hangup poll, a non-blocking MSG_PEEK read, and a send loop bounded by one deadline.
 */
#include "linksocket.h"

#include <QDeadlineTimer>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LinkSocket {

qintptr duplicate(qintptr descriptor)
{
    return descriptor < 0 ? -1 : ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
}

void close(qintptr descriptor)
{
    if (descriptor >= 0)
        ::close(int(descriptor));
}

bool isClosed(qintptr descriptor)
{
    pollfd watched = {int(descriptor), POLLRDHUP, 0};
    // A zero timeout makes poll return at once, and a failed poll counts as still open.
    if (::poll(&watched, 1, 0) < 0)
        return false;
    return watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL);
}

QByteArray peekPending(qintptr descriptor, int maxBytes)
{
    QByteArray bytes(maxBytes, Qt::Uninitialized);
    ssize_t count = -1;
    do {
        count = ::recv(int(descriptor), bytes.data(), size_t(maxBytes), MSG_PEEK | MSG_DONTWAIT);
    } while (count < 0 && errno == EINTR);
    // Both an error and zero (peer closed) yield an empty array.
    bytes.resize(count > 0 ? int(count) : 0);
    return bytes;
}

bool writeAll(qintptr descriptor, const QByteArray &bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    qint64 written = 0;
    while (written < bytes.size()) {
        // With MSG_NOSIGNAL, a closed peer gives EPIPE, and so false, rather than SIGPIPE.
        const ssize_t count = ::send(int(descriptor), bytes.constData() + written,
                                     size_t(bytes.size() - written), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            written += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd watched = {int(descriptor), POLLOUT, 0};
        const qint64 left = deadline.remainingTime();
        // One deadline covers every wait: with timeoutMs 2000 and 1500 ms gone, poll waits at most
        // 500.
        if (left == 0 || ::poll(&watched, 1, int(left)) <= 0)
            return false;
    }
    return true;
}

} // namespace LinkSocket
