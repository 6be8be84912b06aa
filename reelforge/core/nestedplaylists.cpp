#include "core/nestedplaylists.h"

#include "core/heldsegments.h"

extern "C" {
#include <libavutil/error.h>
}

#include <QCoreApplication>
#include <QHash>

#include <chrono>
#include <deque>
#include <set>

namespace {

using Text = PlaylistReader::Text;

QString userText(const char *text)
{
    return QCoreApplication::translate("NestedPlaylists", text);
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

class NestedPlaylists::Private
{
public:
    Private(std::function<bool()> interrupted, std::function<qint64()> clock)
        : reader(MostPlaylists + 1, HeldSegments::MostHeld, std::move(interrupted)),
          clock(clock ? std::move(clock) : steadyMs)
    { }

    qint64 textAllowed();
    void judge(const Text &text, SourceFile::Identity identity, const QString &path,
               Opening opening);
    bool namesMasterRead(const Text &text, const QString &path) const;
    void countNamings(const Text &text, const QString &path);
    bool holdsSegmentsOf(const Text &text, const QString &path);
    void noteFaultySegment(const Text &text);
    void refuse(const char *text)
    {
        refusal = userText(text);
        error = AVERROR_INVALIDDATA;
    }

    const PlaylistReader reader;
    const std::function<qint64()> clock;
    bool lastIsPlaylist = false;
    bool lastIsLive = false;
    qint64 lastStart = 0;
    PlaylistReader::Listing lastLiveListing;
    QList<PlaylistReader::Variant> lastVariants;
    QList<PlaylistReader::Rendition> lastRenditions;
    bool lastInitSection = false;
    // When each reading within the window was made, and its text's length.
    std::deque<std::pair<qint64, qint64>> textRead;
    // Every file read as a playlist, and the masters among them.
    std::set<SourceFile::Identity> read;
    std::set<SourceFile::Identity> masters;
    // The paths playlists were opened by, and whether each was a master
    // then: FFmpeg reloads a playlist by the path it first opened.
    QHash<QString, bool> openedAsMaster;
    int playlists = 0;
    // How many playlists FFmpeg made of each path: one for each line naming
    // it, one for a source that is a media playlist.
    QHash<QString, int> namings;
    // The segment bytes of a named path's latest readings, one for each
    // playlist made of it, and what FFmpeg holds for the input in all.
    QHash<QString, std::deque<qint64>> readings;
    qint64 heldBytes = 0;
    bool live = false;
    QString faultySegment;
    QString faultySegmentProblem;
    QString refusal;
    int error = 0;
};

// What the input may still read now: the cap, less the readings within the
// window.
qint64 NestedPlaylists::Private::textAllowed()
{
    const qint64 now = clock();
    while (!textRead.empty() && textRead.front().first <= now - TextWindowMs)
        textRead.pop_front();
    qint64 allowed = MostPlaylistTextBytes;
    for (const auto &reading : textRead)
        allowed -= reading.second;
    return std::max<qint64>(allowed, 0);
}

void NestedPlaylists::Private::judge(const Text &text, SourceFile::Identity identity,
                                     const QString &path, Opening opening)
{
    if (text.verdict == PlaylistReader::Verdict::Interrupted) {
        error = AVERROR_EXIT;
        return;
    }
    if (text.verdict == PlaylistReader::Verdict::TooLarge) {
        if (text.bytes > MostPlaylistTextBytes)
            refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlist is too large"));
        else
            refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlists are too large to read"));
        return;
    }
    if (text.verdict != PlaylistReader::Verdict::Playlist) {
        if (openedAsMaster.contains(path))
            refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlist is no longer a playlist"));
        return;
    }
    textRead.emplace_back(clock(), text.bytes);
    const bool readBefore = !read.insert(identity).second;
    const auto opened = openedAsMaster.constFind(path);
    const bool openedBefore = opened != openedAsMaster.cend();
    const bool reloadOfMedia = openedBefore && !opened.value();
    const bool isMaster = text.playlists > 0;
    openedAsMaster.insert(path, isMaster);
    if (!isMaster) {
        live = live || !text.ended;
        if (opening == Opening::Source)
            namings.insert(path, 1);
        noteFaultySegment(text);
        if (!holdsSegmentsOf(text, path))
            refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlist names too many segments"));
        return;
    }
    if (text.namesSegments || reloadOfMedia) {
        refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlist mixes segments and playlists"));
        return;
    }
    masters.insert(identity);
    if (readBefore || openedBefore || namesMasterRead(text, path))
        refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlist refers to itself"));
    else if ((playlists += text.playlists) > MostPlaylists)
        refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlist names too many playlists"));
    else if (!holdsSegmentsOf(text, path))
        refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlist names too many segments"));
    else
        countNamings(text, path);
}

bool NestedPlaylists::Private::namesMasterRead(const Text &text, const QString &path) const
{
    for (const QByteArray &name : text.playlistNames) {
        const QString named = PlaylistReader::localPath(name, path);
        if (!named.isEmpty() && masters.count(SourceFile::identityOf(named)) > 0)
            return true;
    }
    return false;
}

void NestedPlaylists::Private::countNamings(const Text &text, const QString &path)
{
    for (const QByteArray &name : text.playlistNames) {
        const QString named = PlaylistReader::localPath(name, path);
        if (!named.isEmpty())
            ++namings[named];
    }
}

// Whether FFmpeg may hold what this reading adds: a reading of a path no
// line named adds, one of a named path takes the place of the oldest once
// every playlist made of it was read, but only once it is made: FFmpeg
// holds both until then.
bool NestedPlaylists::Private::holdsSegmentsOf(const Text &text, const QString &path)
{
    heldBytes += text.segmentBytes + text.initSectionBytes;
    if (heldBytes > MostSegmentBytes)
        return false;
    const int made = namings.value(path);
    if (made > 0) {
        std::deque<qint64> &latest = readings[path];
        latest.push_back(text.segmentBytes);
        if (int(latest.size()) > made) {
            heldBytes -= latest.front();
            latest.pop_front();
        }
    }
    return true;
}

void NestedPlaylists::Private::noteFaultySegment(const Text &text)
{
    if (!faultySegment.isEmpty() || text.faultySegment.isEmpty())
        return;
    faultySegment = QString::fromUtf8(text.faultySegment);
    faultySegmentProblem = text.segmentFault == PlaylistReader::SegmentFault::Encrypted
            ? userText(QT_TRANSLATE_NOOP("NestedPlaylists", "an encrypted file"))
            : userText(QT_TRANSLATE_NOOP("NestedPlaylists", "not a local file"));
}

NestedPlaylists::NestedPlaylists(std::function<bool()> interrupted, std::function<qint64()> clock)
    : d(std::make_unique<Private>(std::move(interrupted), std::move(clock)))
{ }

NestedPlaylists::~NestedPlaylists() = default;

QString NestedPlaylists::refusalOf(SourceFile &file, const QString &path, Opening opening)
{
    if (d->error < 0)
        return d->refusal;
    Text text = d->reader.read(file, path, d->textAllowed());
    file.seek(0, SEEK_SET);
    d->lastIsPlaylist = text.verdict == PlaylistReader::Verdict::Playlist;
    d->lastStart = d->lastIsPlaylist ? text.start : 0;
    d->lastIsLive = d->lastIsPlaylist && text.playlists == 0 && !text.ended;
    d->lastLiveListing = d->lastIsLive ? std::move(text.listed) : PlaylistReader::Listing();
    d->lastVariants = std::move(text.variants);
    d->lastRenditions = std::move(text.renditions);
    d->lastInitSection = text.initSectionBytes > 0;
    d->judge(text, file.identity(), path, opening);
    return d->refusal;
}

bool NestedPlaylists::judgedPlaylist() const
{
    return d->lastIsPlaylist;
}

qint64 NestedPlaylists::playlistStart() const
{
    return d->lastStart;
}

bool NestedPlaylists::judgedLive() const
{
    return d->lastIsLive;
}

const PlaylistReader::Listing &NestedPlaylists::judgedLiveListing() const
{
    return d->lastLiveListing;
}

const QList<PlaylistReader::Variant> &NestedPlaylists::judgedVariants() const
{
    return d->lastVariants;
}

const QList<PlaylistReader::Rendition> &NestedPlaylists::judgedRenditions() const
{
    return d->lastRenditions;
}

bool NestedPlaylists::judgedInitSection() const
{
    return d->lastInitSection;
}

QString NestedPlaylists::refusal() const
{
    return d->refusal;
}

int NestedPlaylists::error() const
{
    // The demuxer logs the code's text: the refusal is in the playlist's data.
    return d->error;
}

bool NestedPlaylists::isLive() const
{
    return d->live;
}

QString NestedPlaylists::faultySegment() const
{
    return d->faultySegment;
}

QString NestedPlaylists::faultySegmentProblem() const
{
    return d->faultySegmentProblem;
}
