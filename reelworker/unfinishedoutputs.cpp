/*
 * Keeps a per-process record file of partial outputs. It appends a '+' line when a path is added
 * and a '-' line when one is forgotten, and mirrors the open paths in a list. A later worker
 * replays each abandoned record, deletes the files still open in it, and then deletes the record.
 * removeWritten() works from that list alone.
 */
#include "unfinishedoutputs.h"

#include "platform/lockedfile.h"
#include "workerlogging.h"

#include "core/partialoutput.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <mutex>

namespace {

const char recordSuffix[] = ".outputs";

// One line per change, "+" or "-" and the percent-encoded path, appended so
// that a record cut short by a crash still names every file it began.
QByteArray recordLine(char change, const QString &path)
{
    // Percent-encoding turns a newline in a path into %0A, so each entry stays on one line and
    // pathsIn() can split on '\n'.
    return change + QFile::encodeName(path).toPercentEncoding() + '\n';
}

QStringList pathsIn(const QByteArray &record)
{
    QStringList paths;
    for (const QByteArray &line : record.split('\n')) {
        if (line.size() < 2)
            continue;
        const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(1)));
        // Replays the changes in order: a repeated '+' is listed once and a '-' drops the path, so
        // '+a', '-a', '+a' leaves a.
        if (line.at(0) == '+' && !paths.contains(path))
            paths.append(path);
        else if (line.at(0) == '-')
            paths.removeAll(path);
    }
    return paths;
}

bool removePartialFile(const QString &path)
{
    const QFileInfo file(path);
    // A path whose name PartialOutput does not take for partial is never deleted; a missing file
    // just returns false, without a warning.
    if (!PartialOutput::isPartialFileName(file.fileName()) || !file.exists())
        return false;
    if (QFile::remove(path))
        return true;
    qCWarning(lcWorker).noquote() << "Can't remove unfinished output file:" << path;
    return false;
}

} // namespace

class UnfinishedOutputs::Private
{
public:
    QDir folder;
    QString recordPath;
    std::unique_ptr<LockedFile> record;
    // Guards written, which removeWritten() reads from another thread.
    std::mutex mutex;
    // The outputs added and not yet forgotten.
    QStringList written;
};

UnfinishedOutputs::UnfinishedOutputs(const QString &folder) : d(std::make_unique<Private>())
{
    d->folder = QDir(folder);
    // Without a usable folder the record stays null: add() and forget() then keep only the
    // in-memory list, and removeAbandoned() returns 0.
    if (folder.isEmpty() || !d->folder.mkpath(QStringLiteral("."))) {
        qCWarning(lcWorker).noquote() << "Can't keep a record of unfinished outputs in" << folder;
        return;
    }
    d->recordPath = d->folder.filePath(QUuid::createUuid().toString(QUuid::Id128)
                                       + QLatin1String(recordSuffix));
    d->record = LockedFile::create(d->recordPath);
    if (!d->record)
        qCWarning(lcWorker).noquote()
                << "Can't create the record of unfinished outputs" << d->recordPath;
}

UnfinishedOutputs::~UnfinishedOutputs()
{
    if (d->record)
        d->record->remove();
}

int UnfinishedOutputs::removeAbandoned()
{
    if (!d->record)
        return 0;
    int removed = 0;
    const QStringList names = d->folder.entryList({QLatin1Char('*') + QLatin1String(recordSuffix)},
                                                  QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = d->folder.filePath(name);
        if (path == d->recordPath)
            continue;
        const std::unique_ptr<LockedFile> abandoned = LockedFile::takeAbandoned(path);
        if (!abandoned)
            continue; // its worker still runs
        for (const QString &output : pathsIn(abandoned->readAll())) {
            if (removePartialFile(output)) {
                qCInfo(lcWorker).noquote()
                        << "Removed unfinished output of an ended worker:" << output;
                ++removed;
            }
        }
        abandoned->remove();
    }
    return removed;
}

void UnfinishedOutputs::add(const QString &path)
{
    {
        // The list changes under the lock, since removeWritten() may read it from another thread;
        // the disk append is made outside it.
        std::lock_guard<std::mutex> lock(d->mutex);
        d->written.append(path);
    }
    if (d->record && !d->record->append(recordLine('+', path)))
        qCWarning(lcWorker).noquote() << "Can't record the unfinished output" << path;
}

void UnfinishedOutputs::forget(const QString &path)
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->written.removeAll(path);
    }
    if (d->record)
        d->record->append(recordLine('-', path));
}

void UnfinishedOutputs::discard(const QString &path)
{
    // The file goes before its entry: a process ended between the two leaves a '+' whose file is
    // already gone, which a later worker skips.
    if (removePartialFile(path))
        qCInfo(lcWorker).noquote() << "Removed unfinished output file:" << path;
    forget(path);
}

void UnfinishedOutputs::removeWritten()
{
    // The lock is held for the whole loop, so add() or forget() on the worker's thread waits until
    // the removals end.
    std::lock_guard<std::mutex> lock(d->mutex);
    for (const QString &path : qAsConst(d->written)) {
        if (removePartialFile(path))
            qCInfo(lcWorker).noquote() << "Removed unfinished output file:" << path;
    }
}
