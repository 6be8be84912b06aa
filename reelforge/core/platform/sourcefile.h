#pragma once

#include <QString>

#include <cstdint>
#include <utility>

// A media source opened for reading. Only a regular file this process may
// read is opened: a pipe, a device or a socket may block an open or a read
// until some other process acts, and a folder is no medium. The name is
// opened once, without waiting, and what was opened is checked, so that a
// name swapped for a pipe after any earlier look at it is still refused;
// reading goes through that same opened file, never through the name again.
// A copy reads the same opened file at a position of its own, so a file
// deleted or replaced since it was opened is still read as it was then.
//
// Plain class, used by one thread at a time.
class SourceFile
{
public:
    // The device and inode of an opened file: the same whichever name, link
    // or relative form reached it.
    using Identity = std::pair<uint64_t, uint64_t>;

    SourceFile();
    ~SourceFile();

    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    // False when the path names no readable regular file; problem() and
    // error() tell why. The path is a local file's full path, taken as it
    // stands; a relative name or a URL is refused.
    bool open(const QString &path);
    // Why the last open() failed, in words for a log line or the user; empty
    // after a successful one.
    QString problem() const;
    // The negative errno value of the failure, which is FFmpeg's error code
    // for it; 0 after a successful open().
    int error() const;
    // Reads the file that other opened, from its start, at a position of its
    // own: neither moves the other. False when no descriptor is left (or
    // other has none), with error() telling why.
    bool openCopyOf(const SourceFile &other);

    // Reads up to size bytes at the current position: the count read, 0 at
    // the end of the file, or a negative code.
    int read(uint8_t *buffer, int size);
    // Moves the position as lseek() does (SEEK_SET, SEEK_CUR, SEEK_END): the
    // new position or a negative code.
    int64_t seek(int64_t offset, int whence);
    // The file's size in bytes, or a negative code.
    int64_t size() const;
    // The opened file's identity; {0, 0} when none is open.
    Identity identity() const;
    // The identity of the file a full path names, links followed, without
    // opening it; {0, 0} when it names none.
    static Identity identityOf(const QString &path);

    // Whether the path is the full path of a local file: never a relative
    // name, which would depend on the working folder, nor a URL, nor a name
    // holding a NUL character.
    static bool isFullPath(const QString &path);

private:
    void close();

    int m_fd = -1;
    // Where the next read starts: copies share their descriptor's offset,
    // so each reads at its own.
    int64_t m_position = 0;
    int m_error = 0;
    QString m_problem;
    Identity m_identity;
};
