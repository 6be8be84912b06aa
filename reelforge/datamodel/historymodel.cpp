/*
 * Keeps the list of finished video items shown as history. The constructor loads it from a JSON
 * array file in the thumbnail folder, and the destructor writes it back together with each item's
 * thumbnail. Items enter at the top through addItem and leave through remove, through clear, or
 * through their own remove request, which a per-item connection routes to remove by id. A file
 * that cannot be opened or parsed is moved aside and all thumbnails are kept; if the move fails,
 * nothing is written. A partly read file is copied aside before being replaced, and after a
 * successful write any thumbnail not belonging to a current item is deleted unless all are to be
 * kept.
 */
#include "datamodel/historymodel.h"

#include "datamodel/datamodellogging.h"
#include "shared/formattables.h"
#include "utils/kelfileutils.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QSaveFile>
#include <QSet>
#include <QVector>

namespace {

// File names are joined to this path by plain concatenation, so any separator has to come from one
// of the two parts.
QString historyFolder()
{
    return FormatTables::historyThumbnailPath();
}

// The thumbnail name depends only on the item's id; writeHistory matches folder entries against
// these names to decide what to delete.
QString thumbnailName(const VideoItemPtr &item)
{
    return item->id().toString() + FormatTables::historyThumbnailSuffix();
}

// Gives the enum's key name for log messages; valueToKey returns null for a value that has no key.
const char *stateName(VideoItem::State state)
{
    return QMetaEnum::fromType<VideoItem::State>().valueToKey(state);
}

} // namespace

class HistoryModel::Private
{
public:
    explicit Private(HistoryModel *q) : q(q) { }

    // The id is captured instead of the pointer, so the row is looked up at click time. Because q
    // is the receiver, disconnecting the item from this model in remove or clear cuts this
    // connection too.
    void watchRemoveRequest(const VideoItemPtr &item)
    {
        QObject::connect(item.data(), &VideoItem::removeClicked, q,
                         [this, id = item->id()] { q->remove(id); });
    }

    void setUnreadableFileAside(const QString &path);

    HistoryModel *q;
    // Newest first: addItem prepends, while readHistory appends in file order, so writing and
    // reading back keeps the same order.
    QVector<VideoItemPtr> items;
    // The file of this run could not be read: its items' thumbnails are still
    // in the folder and stay there.
    bool keepAllThumbnails = false;
    // It could not be moved aside either, and writing would destroy it.
    bool writeRefused = false;
    // The file as read when some of its records did not load; kept beside
    // it before the first write replaces it.
    QByteArray partlyReadFile;
};

// All thumbnails are marked as kept before the move is tried, so even a failed move leaves the
// folder untouched. An empty result from moveFileAside means the move failed, and every later
// write is then refused.
void HistoryModel::Private::setUnreadableFileAside(const QString &path)
{
    keepAllThumbnails = true;
    const QString aside = KelUtils::moveFileAside(path);
    if (aside.isEmpty()) {
        writeRefused = true;
        qCCritical(lcHistory) << "Can't move the unreadable history aside" << path
                              << "- the history of this run will not be saved";
        return;
    }
    qCWarning(lcHistory) << "Unreadable history kept as" << aside
                         << "- starting with an empty history";
}

// readHistory fills the list without begin/end insert calls; this works only because no view can
// be attached during construction.
HistoryModel::HistoryModel(QObject *parent) : QAbstractListModel(parent), d(new Private(this))
{
    readHistory();
    setObjectName(QStringLiteral("HistoryModel"));
}

HistoryModel::~HistoryModel()
{
    // The history reaches disk as the model is destroyed, while the items and their thumbnails are
    // still held.
    writeHistory();
}

int HistoryModel::rowCount(const QModelIndex &) const
{
    return d->items.size();
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    // Only Qt::UserRole in column 0 gives a value, the shared item pointer wrapped in a QVariant;
    // every other role or column gives an empty variant.
    if (!index.isValid() || index.column() != 0 || index.row() >= d->items.size()
        || role != Qt::UserRole)
        return QVariant();
    return QVariant::fromValue(d->items.at(index.row()));
}

void HistoryModel::addItem(VideoItemPtr item)
{
    // A null pointer is ignored without logging; an item in any state other than History is
    // refused with a critical message.
    if (!item)
        return;
    if (item->state() != VideoItem::History) {
        qCCritical(lcHistory) << "Trying to add" << stateName(item->state())
                              << "into history. Ignore";
        return;
    }
    // Inserting at row 0 puts the newest item first in every attached view.
    beginInsertRows(QModelIndex(), 0, 0);
    d->items.prepend(item);
    endInsertRows();
    d->watchRemoveRequest(item);
}

void HistoryModel::remove(const QUuid &id)
{
    // Linear search by id; only the first matching row is removed, then the loop ends. An unknown
    // id changes nothing.
    for (int row = 0; row < d->items.size(); ++row) {
        if (d->items.at(row)->id() != id)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        const VideoItemPtr item = d->items.takeAt(row);
        endRemoveRows();
        // Drops every connection from the item to this model, including the remove request, so a
        // later click on the removed item does nothing here.
        item->disconnect(this);
        return;
    }
}

void HistoryModel::clear()
{
    if (d->items.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, d->items.size() - 1);
    // The list is swapped out between the begin and end calls, so views see exactly the announced
    // rows vanish; the items are disconnected only afterwards.
    const QVector<VideoItemPtr> removed = std::exchange(d->items, {});
    endRemoveRows();
    for (const VideoItemPtr &item : removed)
        item->disconnect(this);
}

void HistoryModel::readHistory()
{
    const QString folder = historyFolder();
    QFile file(folder + FormatTables::historyFilePath());
    // A missing file is not an error: the history simply starts empty and nothing is set aside.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcHistory) << "Can't open file for reading" << file.fileName();
        d->setUnreadableFileAside(file.fileName());
        return;
    }

    QJsonParseError error;
    // The raw bytes are kept so they can be stored as partlyReadFile if some records fail.
    const QByteArray content = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    file.close();
    // An unopenable file, a parse error and a non-array root all take the same route: the file is
    // set aside and the history starts empty.
    if (document.isNull()) {
        qCCritical(lcHistory) << "Can't parse json" << file.fileName() << error.errorString()
                              << "at" << error.offset;
        d->setUnreadableFileAside(file.fileName());
        return;
    }
    if (!document.isArray()) {
        qCCritical(lcHistory) << "Can't parse json" << file.fileName()
                              << "root item must be an array";
        d->setUnreadableFileAside(file.fileName());
        return;
    }

    const QJsonArray records = document.array();
    int leftOut = 0;
    for (const QJsonValue &record : records) {
        // Each record gets a fresh item over an empty QFileInfo, and loadFromJson decides whether
        // the record is usable. A failing record is counted and skipped, not fatal.
        auto item = VideoItemPtr::create(QFileInfo());
        if (!item->loadFromJson(record)) {
            ++leftOut;
            continue;
        }
        d->items.append(item);
        d->watchRemoveRequest(item);

        // Decoded only when the item's card is shown: a long history would
        // otherwise hold every picture from the start.
        item->setThumbnailFile(folder + thumbnailName(item));
    }
    if (leftOut > 0) {
        qCWarning(lcHistory) << leftOut << "of" << records.size()
                             << "history records could not be read"
                             << "and are left out; the file is kept before it is written again";
        // Example: if 3 of 10 records fail, the 7 others stay in the model, the raw bytes wait for
        // writeHistory to copy aside, and the stale-thumbnail sweep is switched off.
        d->partlyReadFile = content;
        // The thumbnails of the records left out stay with the kept file.
        d->keepAllThumbnails = true;
    }
}

// Order matters. The partly read file is copied aside before the save file can replace it, and
// thumbnails are saved before the JSON is committed. Stale thumbnails are swept only after a
// successful commit.
void HistoryModel::writeHistory()
{
    const QString folder = historyFolder();
    QSaveFile file(folder + FormatTables::historyFilePath());
    // The unreadable file is still at this path, because moving it aside failed.
    if (d->writeRefused) {
        qCCritical(lcHistory) << "Not writing" << file.fileName() << "over the unreadable history";
        return;
    }
    // Clearing the bytes after one successful copy makes them null again, so a second write does
    // not copy them again.
    if (!d->partlyReadFile.isNull()) {
        const QString aside = KelUtils::writeFileAside(file.fileName(), d->partlyReadFile);
        // An empty path means the copy failed; the write is skipped so the only copy of the
        // skipped records is not overwritten.
        if (aside.isEmpty()) {
            qCCritical(lcHistory) << "Can't keep the partly read history beside" << file.fileName()
                                  << "- not writing over it";
            return;
        }
        qCWarning(lcHistory) << "Partly read history kept as" << aside;
        d->partlyReadFile.clear();
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCCritical(lcHistory) << "Can't open file for writing" << file.fileName();
        return;
    }

    QJsonArray records;
    QSet<QString> keptThumbnails;
    // A thumbnail whose save fails is left out of the kept set, but its item's record is still
    // written.
    for (const VideoItemPtr &item : qAsConst(d->items)) {
        records.append(item->toJson());
        const QString name = thumbnailName(item);
        // An existing thumbnail is never rewritten.
        if (QFileInfo::exists(folder + name) || item->thumbnail().save(folder + name))
            keptThumbnails.insert(name);
    }

    // QSaveFile commits even when its buffered write failed; check first.
    const QByteArray json = QJsonDocument(records).toJson();
    // A short write or a failed flush cancels the save, so the previous file stays in place.
    if (file.write(json) != json.size() || !file.flush()) {
        qCCritical(lcHistory) << "Can't write file" << file.fileName() << file.errorString();
        file.cancelWriting();
        return;
    }
    if (!file.commit()) {
        qCCritical(lcHistory) << "Can't write file" << file.fileName() << file.errorString();
        return;
    }

    // Set when the file was unreadable or partly read: the thumbnails of records not loaded stay
    // with the kept file.
    if (d->keepAllThumbnails)
        return;
    // Paths are collected first and deleted afterwards, so the directory does not change while it
    // is iterated. Hidden files are included; the suffix is matched case-insensitively, but the
    // kept names must match exactly.
    QStringList stale;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (path.endsWith(FormatTables::historyThumbnailSuffix(), Qt::CaseInsensitive)
            && !keptThumbnails.contains(entries.fileName()))
            stale.append(path);
    }
    for (const QString &path : qAsConst(stale))
        QFile::remove(path);
}

#include "moc_historymodel.cpp"
