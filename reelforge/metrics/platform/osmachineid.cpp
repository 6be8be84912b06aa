/*
 * Reads the system's machine id from the first of two files under rootPath that opens and has a
 * non-empty first line; gives an empty string when none does.
 */
#include "metrics/platform/osmachineid.h"

#include <kellogger/kelbaselogging.h>

#include <QDebug>
#include <QDir>
#include <QFile>

namespace {

const char *const Candidates[] = {"etc/machine-id", "var/lib/dbus/machine-id"};

} // namespace

QString osMachineId(const QString &rootPath)
{
    const QDir root(rootPath);
    for (const char *candidate : Candidates) {
        QFile file(root.filePath(QLatin1String(candidate)));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qCDebug(lcMachineId) << "Could not open" << file.fileName();
            continue;
        }
        // Only the first line counts, trimmed of its newline.
        const QString id = QString::fromLatin1(file.readLine()).trimmed();
        if (!id.isEmpty())
            return id;
        qCDebug(lcMachineId) << "Empty machine id in" << file.fileName();
    }
    return QString();
}
