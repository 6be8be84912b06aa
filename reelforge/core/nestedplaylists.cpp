#include "core/nestedplaylists.h"

extern "C" {
#include <libavutil/error.h>
}

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cstdio>
#include <set>

namespace {

constexpr int ScanChunk = 32768; // bytes
// FFmpeg's playlist reader keeps this much of a line and drops the rest.
constexpr int MostLineLength = 4095; // bytes

// FFmpeg's playlist reader takes nothing else for a playlist.
const QByteArray PlaylistMark = QByteArrayLiteral("#EXTM3U");
// Tags as FFmpeg's playlist reader finds them, at a line's start.
const QByteArray VariantTag = QByteArrayLiteral("#EXT-X-STREAM-INF:");
const QByteArray RenditionTag = QByteArrayLiteral("#EXT-X-MEDIA:");
const QByteArray SegmentTag = QByteArrayLiteral("#EXTINF:");
const QByteArray EndTag = QByteArrayLiteral("#EXT-X-ENDLIST");
const QString FileUrlPrefix = QStringLiteral("file:");

// What one reading of a playlist found.
struct PlaylistText
{
    bool isPlaylist = false;
    // Variants and renditions: every one becomes a playlist of the input.
    int playlists = 0;
    bool namesSegments = false;
    bool ended = false;
    // The variants' names as written, the first distinct ones: enough to
    // find one that leads back before the count alone refuses the file.
    QSet<QByteArray> variants;
};

// Reads a playlist's lines as FFmpeg does: each ends at an LF, a CR or a
// NUL, and its trailing white space is dropped.
class PlaylistScanner
{
public:
    PlaylistScanner() { m_line.reserve(MostLineLength + 1); }

    void scan(const char *data, int size)
    {
        for (int i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n' || c == '\r' || c == '\0')
                endLine();
            else if (m_line.size() < MostLineLength)
                m_line.append(c);
        }
    }

    PlaylistText finish()
    {
        endLine();
        m_text.isPlaylist = true;
        return m_text;
    }

private:
    static bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    void endLine()
    {
        while (!m_line.isEmpty() && isSpace(m_line.back()))
            m_line.chop(1);
        if (m_line.startsWith(VariantTag)) {
            ++m_text.playlists;
            m_variantNext = true;
        } else if (m_line.startsWith(RenditionTag)) {
            ++m_text.playlists;
        } else if (m_line.startsWith(SegmentTag)) {
            m_text.namesSegments = true;
        } else if (m_line.startsWith(EndTag)) {
            m_text.ended = true;
        } else if (m_variantNext && !m_line.isEmpty() && !m_line.startsWith('#')) {
            // The first line after a variant's tag that is no tag names it.
            m_variantNext = false;
            if (m_text.variants.size() <= NestedPlaylists::MostPlaylists)
                m_text.variants.insert(m_line);
        }
        m_line.resize(0);
    }

    QByteArray m_line;
    bool m_variantNext = false;
    PlaylistText m_text;
};

// Reads the file from where it stands (its start, just opened): only the
// mark of anything else, a playlist to its end.
PlaylistText readPlaylist(SourceFile &file)
{
    QByteArray chunk(ScanChunk, Qt::Uninitialized);
    auto *buffer = reinterpret_cast<uint8_t *>(chunk.data());
    int count = file.read(buffer, PlaylistMark.size());
    if (count != PlaylistMark.size() || !chunk.startsWith(PlaylistMark))
        return PlaylistText();
    PlaylistScanner scanner;
    while (count > 0) {
        scanner.scan(chunk.constData(), count);
        count = file.read(buffer, chunk.size());
    }
    return scanner.finish();
}

// A scheme, as in "http:", before any slash.
bool hasScheme(const QString &name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 0 || !name.at(0).isLetter())
        return false;
    for (int i = 1; i < colon; ++i) {
        const QChar c = name.at(i);
        if (!c.isLetterOrNumber() && c != QLatin1Char('+') && c != QLatin1Char('-')
            && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// The full path that the input opens for a variant named in the playlist at
// playlistPath, as FFmpeg makes it from the name; empty for a name that
// leads to no local file.
QString variantPath(const QByteArray &written, const QString &playlistPath)
{
    QString name = QFile::decodeName(written);
    if (name.startsWith(FileUrlPrefix)) {
        name.remove(0, FileUrlPrefix.size());
        return name.startsWith(QLatin1Char('/')) ? name : QString();
    }
    if (name.startsWith(QLatin1Char('/')))
        return name;
    if (hasScheme(name))
        return QString();
    return playlistPath.left(playlistPath.lastIndexOf(QLatin1Char('/')) + 1) + name;
}

QString userText(const char *text)
{
    return QCoreApplication::translate("NestedPlaylists", text);
}

} // namespace

class NestedPlaylists::Private
{
public:
    void judge(const PlaylistText &text, SourceFile::Identity identity, const QString &path);
    bool namesMasterRead(const PlaylistText &text, const QString &path) const;
    void refuse(const char *text) { refusal = userText(text); }

    // Every file read as a playlist, and the masters among them.
    std::set<SourceFile::Identity> read;
    std::set<SourceFile::Identity> masters;
    // The paths playlists were opened by, and whether each was a master
    // then: FFmpeg reloads a playlist by the path it first opened.
    QHash<QString, bool> openedAsMaster;
    int playlists = 0;
    bool live = false;
    QString refusal;
};

void NestedPlaylists::Private::judge(const PlaylistText &text, SourceFile::Identity identity,
                                     const QString &path)
{
    const bool readBefore = !read.insert(identity).second;
    const auto opened = openedAsMaster.constFind(path);
    const bool openedBefore = opened != openedAsMaster.cend();
    const bool reloadOfMedia = openedBefore && !opened.value();
    const bool isMaster = text.playlists > 0;
    openedAsMaster.insert(path, isMaster);
    if (!isMaster) {
        live = live || !text.ended;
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
}

bool NestedPlaylists::Private::namesMasterRead(const PlaylistText &text, const QString &path) const
{
    for (const QByteArray &variant : text.variants) {
        const QString variantFile = variantPath(variant, path);
        if (!variantFile.isEmpty() && masters.count(SourceFile::identityOf(variantFile)) > 0)
            return true;
    }
    return false;
}

NestedPlaylists::NestedPlaylists() : d(std::make_unique<Private>()) { }

NestedPlaylists::~NestedPlaylists() = default;

QString NestedPlaylists::refusalOf(SourceFile &file, const QString &path)
{
    if (!d->refusal.isEmpty())
        return d->refusal;
    const PlaylistText text = readPlaylist(file);
    file.seek(0, SEEK_SET);
    if (text.isPlaylist)
        d->judge(text, file.identity(), path);
    return d->refusal;
}

QString NestedPlaylists::refusal() const
{
    return d->refusal;
}

int NestedPlaylists::error() const
{
    // The demuxer logs the code's text: the refusal is in the playlist's data.
    return d->refusal.isEmpty() ? 0 : AVERROR_INVALIDDATA;
}

bool NestedPlaylists::isLive() const
{
    return d->live;
}
