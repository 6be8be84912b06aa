/*
 * Holds open, under one mutex, the files of live playlists from the moment each playlist is read,
 * keyed by the path FFmpeg will later open them by. hold turns the playlist and its listed files
 * into entries, each an open SourceFile or the reason it failed, until MostHeld entries exist. It
 * also merges the listing's keys into a sorted vector of every file listed. open answers from an
 * entry first, then from that vector, and otherwise leaves the file alone. chooseVariant, once a
 * variant of an HLS master is picked, restricts later holds to that variant's playlists.
 */
#include "core/heldsegments.h"

#include "core/corelogging.h"
#include "core/platform/sourcefile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

namespace {

// A listed file as it stood when its playlist was read: held open, or why
// it could not be opened then.
struct Entry
{
    std::unique_ptr<SourceFile> file;
    QString problem;
    int error = 0;
};

} // namespace

class HeldSegments::Private
{
public:
    void enter(const QByteArray &path, const SourceFile *opened);
    int passedOver(const PlaylistReader::Listing &listing) const;

    // Guards the members below.
    mutable QMutex mutex;
    // No entry is ever replaced or erased, so a path keeps the state it had when it was first
    // listed, even if later playlists list it again.
    std::map<QByteArray, Entry> entries;
    int chosenVariant = -1;
    QList<QByteArray> chosenPlaylists;
    // The keys of every file the playlists list, sorted: a key no entry
    // answers for is a file passed over. Eight bytes a listed file, beside
    // FFmpeg's own record of it.
    std::vector<quint64> listedKeys;
};

// A copy of the file already opened, or the file the path names.
void HeldSegments::Private::enter(const QByteArray &path, const SourceFile *opened)
{
    Entry entry;
    entry.file = std::make_unique<SourceFile>();
    // A playlist is copied from the file its reader already opened, so the held one is the very
    // file that was read; a listed file is opened afresh by its decoded path.
    const bool held = opened ? entry.file->openCopyOf(*opened)
                             : entry.file->open(QFile::decodeName(path));
    // A failed open is still entered, with its message and code, so a later open reports it as
    // passed over instead of opening whatever stands at the path then.
    if (!held) {
        entry.problem = entry.file->problem();
        entry.error = entry.file->error();
        entry.file.reset();
    }
    entries.emplace(path, std::move(entry));
}

// How many of the listing's lines name a file that is not held.
int HeldSegments::Private::passedOver(const PlaylistReader::Listing &listing) const
{
    // Keys of every held path are rebuilt on each call, and each line of the listing is checked
    // against them, so a line listed twice and not held counts twice.
    std::set<quint64> entered;
    for (const auto &entry : entries)
        entered.insert(PlaylistReader::keyOf(entry.first));
    return int(std::count_if(listing.keys.cbegin(), listing.keys.cend(),
                             [&entered](quint64 key) { return entered.count(key) == 0; }));
}

HeldSegments::HeldSegments() : d(std::make_unique<Private>()) { }

HeldSegments::~HeldSegments() = default;

void HeldSegments::chooseVariant(int index, const QList<QByteArray> &playlists)
{
    QMutexLocker locker(&d->mutex);
    // A negative index is never taken as a choice, so a call with -1 leaves room for a later one.
    if (d->chosenVariant >= 0)
        return;
    d->chosenVariant = index;
    d->chosenPlaylists = playlists;
}

int HeldSegments::chosenVariant() const
{
    QMutexLocker locker(&d->mutex);
    return d->chosenVariant;
}

void HeldSegments::hold(const QByteArray &path, const SourceFile &playlist,
                        const PlaylistReader::Listing &listing)
{
    QMutexLocker locker(&d->mutex);
    // Until a variant is chosen every playlist is held; afterwards only the paths in the chosen
    // list are.
    if (d->chosenVariant >= 0 && !d->chosenPlaylists.contains(path))
        return;
    // Failed entries count too, so files that could not be opened still use up the bound.
    const auto isFull = [this] { return d->entries.size() >= size_t(MostHeld); };
    // The playlist takes its place before its listed files do.
    if (d->entries.count(path) == 0 && !isFull())
        d->enter(path, &playlist);
    for (const QByteArray &listed : listing.first) {
        if (isFull())
            break;
        if (d->entries.count(listed) == 0)
            d->enter(listed, nullptr);
    }
    std::vector<quint64> &keys = d->listedKeys;
    // Only the appended keys are sorted, then merged with the already sorted front and
    // deduplicated, so open can use binary_search. For example, {3,7} plus a listing {7,1} becomes
    // {3,7,7,1}, then {3,7,1,7}, then {1,3,7,7}, then {1,3,7}.
    const auto added = keys.insert(keys.end(), listing.keys.cbegin(), listing.keys.cend());
    std::sort(added, keys.end());
    std::inplace_merge(keys.begin(), added, keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    // Counted against every entry, not only those entered by this call, so a file held from an
    // earlier playlist is not reported.
    const int passedOver = d->passedOver(listing);
    if (passedOver > 0)
        qCInfo(lcDecoder).noquote()
                << "Holds the first" << MostHeld << "files of the live playlists read;"
                << passedOver << "segments more that" << QFile::decodeName(path)
                << "lists are passed over";
}

HeldSegments::Listed HeldSegments::open(const QByteArray &path, SourceFile &file, QString *why,
                                        int *error) const
{
    const auto passedOver = [why, error](const QString &problem, int code) {
        if (why)
            *why = problem;
        if (error)
            *error = code;
        return Listed::PassedOver;
    };
    QMutexLocker locker(&d->mutex);
    // An entry answers first, even for a path whose key is also in listedKeys.
    const auto found = d->entries.find(path);
    if (found != d->entries.cend()) {
        const Entry &entry = found->second;
        if (!entry.file)
            return passedOver(entry.problem, entry.error);
        if (file.openCopyOf(*entry.file))
            return Listed::Held;
        // A failed copy reports the copy's own problem and code, not the entry's.
        return passedOver(file.problem(), file.error());
    }
    // A listed key with no entry means the file was listed after the bound was reached. Files of a
    // variant not chosen never reach listedKeys, since hold returns before merging, so they answer
    // No.
    if (!std::binary_search(d->listedKeys.cbegin(), d->listedKeys.cend(),
                            PlaylistReader::keyOf(path)))
        return Listed::No;
    // -EMFILE, the code for too many open files, is the one given for files past the bound.
    return passedOver(QCoreApplication::translate("HeldSegments", "listed past the first %1 files")
                              .arg(MostHeld),
                      -EMFILE);
}
