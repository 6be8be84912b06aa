/*
 * Tracks which output path each queued item has claimed, keyed by item id, so that a free-name
 * search for one item skips the paths held by the others. Paths are stored cleaned, and a claim
 * lasts until release, a new reserve for the same id, or discardAll. discardAll also deletes any
 * unfinished output file that still belongs to a reservation before forgetting them all.
 */
#include "datamodel/targetreservations.h"

#include "core/partialoutput.h"
#include "datamodel/datamodellogging.h"
#include "datamodel/videoitem.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>

class TargetReservations::Private
{
public:
    QHash<QUuid, QString> paths;
};

TargetReservations::TargetReservations() : d(std::make_unique<Private>()) { }

TargetReservations::~TargetReservations() = default;

QString TargetReservations::reserve(VideoItem &item)
{
    const QUuid uid = item.id();
    // Dropping the item's own claim first keeps its cached path usable; otherwise the search would
    // see that path as held and move on to "name (1)".
    d->paths.remove(uid);
    const QString path = item.freeTargetFilePath(
            [this](const QString &candidate) { return isReserved(candidate); });
    // Stored cleaned so that isReserved, which also cleans its candidate, matches the same file
    // spelled with extra separators or dot segments.
    d->paths.insert(uid, QDir::cleanPath(path));
    return path;
}

void TargetReservations::release(const QUuid &uid)
{
    d->paths.remove(uid);
}

void TargetReservations::discardAll()
{
    for (auto it = d->paths.cbegin(); it != d->paths.cend(); ++it) {
        const QString partial = PartialOutput::pathFor(it.value(), it.key());
        if (!QFile::exists(partial))
            continue;
        if (QFile::remove(partial))
            qCInfo(lcQueue).noquote()
                    << "Removed the unfinished output of a lost worker:" << partial;
        else
            qCWarning(lcQueue).noquote() << "Can't remove the unfinished output" << partial;
    }
    d->paths.clear();
}

bool TargetReservations::isReserved(const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    for (const QString &reserved : qAsConst(d->paths)) {
        if (reserved == clean)
            return true;
    }
    return false;
}
