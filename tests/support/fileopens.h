#pragma once

#include <QString>
#include <QStringList>

// Counts the opens of one file as the system reports them (inotify): a sign
// that a program reads a file again where it gives no other, such as a
// demuxer reloading a live playlist while it waits for new segments. Made on
// a folder, it also tells which of its files were opened, in order.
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
    // The names of the folder's files opened since then, in the order of
    // their opens.
    QStringList names();

private:
    int m_fd = -1;
    int m_count = 0;
    QStringList m_names;
};
