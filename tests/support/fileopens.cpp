/*
 * Counts the IN_OPEN events of one inotify watch, draining them when asked and keeping the names
 * carried by events on a folder's entries.
 */
#include "fileopens.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

FileOpens::FileOpens(const QString &path)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // If the watch cannot be added, the descriptor is closed and the object stays invalid,
    // counting zero.
    if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileOpens::~FileOpens()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileOpens::isValid() const
{
    return m_fd >= 0;
}

int FileOpens::count()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // The descriptor is non-blocking, so read fails once the queue is empty, ending the drain.
        const ssize_t size = m_fd >= 0 ? ::read(m_fd, buffer, sizeof buffer) : -1;
        if (size <= 0)
            return m_count;
        for (ssize_t at = 0; at < size;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.mask & IN_OPEN) {
                ++m_count;
                if (event.len > 0)
                    m_names << QFile::decodeName(buffer + at + sizeof event);
            }
            // Each event is its header followed by len name bytes.
            at += ssize_t(sizeof event) + event.len;
        }
    }
}

QStringList FileOpens::names()
{
    count();
    return m_names;
}
