#pragma once

#include <QString>

// Counts the opens of one file as the system reports them (inotify): a sign
// that a program reads a file again where it gives no other, such as a
// demuxer reloading a live playlist while it waits for new segments.
class FileOpens
{
public:
    explicit FileOpens(const QString &path);
    ~FileOpens();

    FileOpens(const FileOpens &) = delete;
    FileOpens &operator=(const FileOpens &) = delete;

    bool isValid() const;
    // The opens reported since the object was made.
    int count();

private:
    int m_fd = -1;
    int m_count = 0;
};
