#include "core/nestedplaylists.h"

extern "C" {
#include <libavutil/error.h>
}

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

constexpr int ScanChunk = 32768; // bytes

enum class PlaylistKind { None, Media, Master };

// FFmpeg's playlist reader takes nothing else for a playlist.
const QByteArray PlaylistMark = QByteArrayLiteral("#EXTM3U");
// The tags by which a master names playlists, each at a line's start.
const QByteArray MasterTags[] = {QByteArrayLiteral("\n#EXT-X-STREAM-INF:"),
                                 QByteArrayLiteral("\n#EXT-X-MEDIA:")};

bool namesPlaylists(const QByteArray &text)
{
    for (const QByteArray &tag : MasterTags) {
        if (text.contains(tag))
            return true;
    }
    return false;
}

// What of a chunk's end is scanned again with the next: a tag less a byte.
int carriedLength()
{
    int longest = 0;
    for (const QByteArray &tag : MasterTags)
        longest = std::max(longest, tag.size());
    return longest - 1;
}

int readInto(SourceFile &file, QByteArray &text)
{
    return file.read(reinterpret_cast<uint8_t *>(text.data()), text.size());
}

// Reads the file from where it stands (its start, just opened): only the
// mark of a segment, a playlist to its end or to the first tag of a master.
// Lines end at a CR as at an LF.
PlaylistKind playlistKind(SourceFile &file)
{
    QByteArray text(PlaylistMark.size(), Qt::Uninitialized);
    if (readInto(file, text) != text.size() || text != PlaylistMark)
        return PlaylistKind::None;
    QByteArray carried;
    text.resize(ScanChunk);
    int count = readInto(file, text);
    while (count > 0) {
        text.resize(count);
        text.replace('\r', '\n');
        const QByteArray scanned = carried + text;
        if (namesPlaylists(scanned))
            return PlaylistKind::Master;
        carried = scanned.right(carriedLength());
        text.resize(ScanChunk);
        count = readInto(file, text);
    }
    return PlaylistKind::Media;
}

QString userText(const char *text)
{
    return QCoreApplication::translate("NestedPlaylists", text);
}

} // namespace

class NestedPlaylists::Private
{
public:
    void refuse(const char *text) { refusal = userText(text); }

    std::set<SourceFile::Identity> opened;
    int openedWhileOpening = 0;
    bool opening = true;
    QString refusal;
};

NestedPlaylists::NestedPlaylists(SourceFile::Identity source) : d(std::make_unique<Private>())
{
    d->opened.insert(source);
}

NestedPlaylists::~NestedPlaylists() = default;

QString NestedPlaylists::refusalOf(SourceFile &file)
{
    if (!d->refusal.isEmpty())
        return d->refusal;
    const PlaylistKind kind = playlistKind(file);
    file.seek(0, SEEK_SET);
    if (kind == PlaylistKind::None)
        return QString();
    const bool openedBefore = !d->opened.insert(file.identity()).second;
    if (kind == PlaylistKind::Master && openedBefore)
        d->refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlist refers to itself"));
    else if (d->opening && ++d->openedWhileOpening > MostWhileOpening)
        d->refuse(QT_TRANSLATE_NOOP("NestedPlaylists", "the playlist names too many playlists"));
    return d->refusal;
}

void NestedPlaylists::endOpening()
{
    d->opening = false;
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
