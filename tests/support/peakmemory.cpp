#include "peakmemory.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace {

qint64 peakMemoryIn(const QString &statusPath)
{
    QFile status(statusPath);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

qint64 peakMemoryOf(qint64 pid)
{
    return peakMemoryIn(QStringLiteral("/proc/%1/status").arg(pid));
}

qint64 peakMemoryOfThisProcess()
{
    return peakMemoryIn(QStringLiteral("/proc/self/status"));
}
