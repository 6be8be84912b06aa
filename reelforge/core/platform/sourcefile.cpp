/*
 * Opens a local file by its full path for reading, and tells why it could not, in the user's
 * words, with a negative errno code. open() refuses empty and relative paths, opens without
 * blocking, and accepts only what fstat() calls a regular file on the descriptor itself, keeping
 * its device and inode as identity. read() uses pread() at a position held in the object, so
 * seek() only moves that position, and a copy made by openCopyOf() keeps its own. Every open first
 * closes, and close() resets all state.
 */
#include "core/platform/sourcefile.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stores the negated code and returns the text translated in the SourceFile context.
QString refused(int code, const char *text, int *error)
{
    *error = -code;
    return QCoreApplication::translate("SourceFile", text);
}

QString systemError(int code, int *error)
{
    *error = -code;
    return QString::fromLocal8Bit(std::strerror(code));
}

QString accessProblem(int code, int *error)
{
    // ENOENT and ENOTDIR both mean the path leads to no file.
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return refused(code, QT_TRANSLATE_NOOP("SourceFile", "the file does not exist"), error);
    case EACCES:
    case EPERM:
        return refused(code, QT_TRANSLATE_NOOP("SourceFile", "no permission to read the file"),
                       error);
    default:
        return systemError(code, error);
    }
}

// Only the kind of file is looked at here: reading a device may act on it.
QString kindProblem(mode_t mode, int *error)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return refused(EISDIR, QT_TRANSLATE_NOOP("SourceFile", "a folder, not a file"), error);
    if (S_ISFIFO(mode))
        return refused(EINVAL, QT_TRANSLATE_NOOP("SourceFile", "a pipe, not a file"), error);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return refused(ENODEV, QT_TRANSLATE_NOOP("SourceFile", "a device, not a file"), error);
    if (S_ISSOCK(mode))
        return refused(EINVAL, QT_TRANSLATE_NOOP("SourceFile", "a socket, not a file"), error);
    return refused(EINVAL, QT_TRANSLATE_NOOP("SourceFile", "not a regular file"), error);
}

} // namespace

SourceFile::SourceFile() = default;

SourceFile::~SourceFile()
{
    close();
}

// Resets the error and problem too, so a closed file reports none until the next open.
void SourceFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_position = 0;
    m_error = 0;
    m_problem.clear();
    m_identity = Identity();
}

bool SourceFile::open(const QString &path)
{
    close();
    if (path.isEmpty()) {
        m_problem = refused(ENOENT, QT_TRANSLATE_NOOP("SourceFile", "the file does not exist"),
                            &m_error);
        return false;
    }
    if (!isFullPath(path)) {
        m_problem = refused(EINVAL,
                            QT_TRANSLATE_NOOP("SourceFile", "not the full path of a local file"),
                            &m_error);
        return false;
    }

    // Without O_NONBLOCK opening a pipe waits for a writer, and without
    // O_NOCTTY a terminal would become ours. What was opened is what is checked.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        m_problem = accessProblem(errno, &m_error);
        return false;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        m_problem = systemError(errno, &m_error);
    else
        m_problem = kindProblem(status.st_mode, &m_error);
    // On any refusal the descriptor is closed, so a failed open holds nothing.
    if (!m_problem.isEmpty()) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // Device and inode tell files apart whatever name reached them.
    m_identity = Identity(uint64_t(status.st_dev), uint64_t(status.st_ino));
    return true;
}

QString SourceFile::problem() const
{
    return m_problem;
}

int SourceFile::error() const
{
    return m_error;
}

bool SourceFile::openCopyOf(const SourceFile &other)
{
    close();
    if (other.m_fd < 0) {
        m_problem = systemError(EBADF, &m_error);
        return false;
    }
    // The duplicate refers to the same open file, but since close() reset the position, reading
    // through the copy starts at 0 and never moves the original's position.
    const int fd = ::fcntl(other.m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        m_problem = systemError(errno, &m_error);
        return false;
    }
    m_fd = fd;
    m_identity = other.m_identity;
    return true;
}

int SourceFile::read(uint8_t *buffer, int size)
{
    if (m_fd < 0)
        return -EBADF;
    for (;;) {
        // pread() leaves the descriptor's offset alone, so duplicated descriptors do not disturb
        // each other. It returns 0 at the end of the file, is retried when a signal interrupts it,
        // and returns any other failure as a negative errno.
        const ssize_t count = ::pread(m_fd, buffer, size_t(size), off_t(m_position));
        if (count >= 0) {
            m_position += count;
            return int(count);
        }
        if (errno != EINTR)
            return -errno;
    }
}

int64_t SourceFile::seek(int64_t offset, int whence)
{
    if (m_fd < 0)
        return -EBADF;
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = m_position;
    } else if (whence == SEEK_END) {
        // Measured from the file's current size: -10 from SEEK_END on a 100-byte file gives 90. A
        // position past the end is accepted.
        base = size();
        if (base < 0)
            return base;
    } else if (whence != SEEK_SET) {
        return -EINVAL;
    }
    // Rejects a sum that would overflow int64_t and any negative position.
    if (offset > std::numeric_limits<int64_t>::max() - base || base + offset < 0)
        return -EINVAL;
    m_position = base + offset;
    return m_position;
}

int64_t SourceFile::size() const
{
    // Queried afresh each time, so a file that grows while open is seen at its new size.
    struct stat status = {};
    if (m_fd < 0)
        return -EBADF;
    if (::fstat(m_fd, &status) != 0)
        return -errno;
    return int64_t(status.st_size);
}

SourceFile::Identity SourceFile::identity() const
{
    return m_identity;
}

SourceFile::Identity SourceFile::identityOf(const QString &path)
{
    struct stat status = {};
    // stat() follows symbolic links, so a link and its target get the same identity. A path that
    // is not full, or cannot be read, gives a default Identity.
    if (!isFullPath(path) || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return Identity();
    return Identity(uint64_t(status.st_dev), uint64_t(status.st_ino));
}

// The system reads a name only up to a NUL character.
bool SourceFile::isFullPath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0));
}
