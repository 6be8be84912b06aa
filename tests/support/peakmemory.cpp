/*
 * Reads a process's peak resident memory and its bytes read from the Linux /proc files status and
 * io, through one parser that takes the first number on a "key:" line and scales it. VmHWM is
 * given in kB, hence the factor of 1024. Resetting the peak writes to this process's clear_refs.
 */
#include "peakmemory.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace {

// The number after "key:" in a /proc file, times unit; -1 when absent.
qint64 figureIn(const QString &path, const QByteArray &key, qint64 unit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Matching "key:" rather than the bare key keeps a longer key with the same start from
        // matching.
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * unit;
    }
    return -1;
}

QString procFile(qint64 pid, const char *name)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

} // namespace

qint64 peakMemoryOf(qint64 pid)
{
    return figureIn(procFile(pid, "status"), "VmHWM", 1024);
}

qint64 peakMemoryOfThisProcess()
{
    return figureIn(QStringLiteral("/proc/self/status"), "VmHWM", 1024);
}

bool resetPeakMemoryOfThisProcess()
{
    // "5" resets the peak resident set.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // Succeeds only when the single byte was written.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

qint64 bytesReadBy(qint64 pid)
{
    return figureIn(procFile(pid, "io"), "rchar", 1);
}

qint64 bytesReadByThisProcess()
{
    return figureIn(QStringLiteral("/proc/self/io"), "rchar", 1);
}
