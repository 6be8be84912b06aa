#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class SourceFile;

// Reads a playlist file as FFmpeg's HLS reader reads it, and tells what
// that reading leaves FFmpeg holding: a playlist is text that begins with
// the mark every playlist begins with, read in lines that end at an LF, a CR
// or a NUL, each cut to FFmpeg's line buffer and stripped of its trailing
// white space. The mark is looked for where FFmpeg's format probe looks: at
// the file's first byte, or past an ID3v2 tag there; the input has FFmpeg
// read the playlist from that same place. A text longer than the most bytes
// allowed is not read, and the interrupt is asked between the chunks of
// every reading.
//
// Plain class, used on the input's thread.
class PlaylistReader
{
public:
    // What FFmpeg keeps for one segment or initialisation section besides
    // its address: the record, the allocator's share of it and of the
    // address, and its place in the playlist's list. Measured in the worker:
    // 201 bytes a segment with a 20-byte address, 1.1 bytes more for each
    // byte more of it.
    static constexpr qint64 RecordBytes = 192;

    enum class Verdict { NotPlaylist, Playlist, TooLarge, Interrupted };

    // Why the input never reads a segment FFmpeg keeps: its address is no
    // local path, or FFmpeg reads it decrypted through an address of its own.
    enum class SegmentFault { None, NotLocal, Encrypted };

    // The local files that a playlist's segment and initialisation-section
    // lines name, each by the path the input opens it by (a "file:" taken
    // off): the first mostListed distinct ones in their order, and the key
    // (keyOf()) of every one, so that a long list costs no more than FFmpeg's
    // own record of it. Segments FFmpeg reads through its decryption are not
    // among them.
    struct Listing
    {
        QList<QByteArray> first;
        std::vector<quint64> keys;
    };

    // A master's variant line: the playlist it names, as written, the
    // bandwidth it states and the rendition groups it reads from.
    struct Variant
    {
        QByteArray name;
        qint64 bandwidth = 0;
        QByteArray audioGroup;
        QByteArray videoGroup;
        QByteArray subtitlesGroup;
    };
    // A master's rendition line that names a playlist.
    struct Rendition
    {
        QByteArray type;
        QByteArray group;
        QByteArray name;
    };

    struct Text
    {
        Verdict verdict = Verdict::NotPlaylist;
        // Where the text begins in the file, and its length to the file's
        // end; both known for a playlist, read or not.
        qint64 start = 0;
        qint64 bytes = 0;
        // Variant and rendition lines: FFmpeg makes a playlist of each.
        int playlists = 0;
        // The playlists named, as written, in their order: the first
        // mostNames, each as often as a line names it.
        QList<QByteArray> playlistNames;
        // A master's variant lines and renditions, in their order: the first
        // mostNames of each.
        QList<Variant> variants;
        QList<Rendition> renditions;
        bool namesSegments = false;
        bool ended = false;
        // What FFmpeg holds for the segments and for the initialisation
        // sections this reading names.
        qint64 segmentBytes = 0;
        qint64 initSectionBytes = 0;
        // The first segment the input never reads, as written, and why.
        QByteArray faultySegment;
        SegmentFault segmentFault = SegmentFault::None;
        Listing listed;
    };

    // mostNames: how many playlist names a reading keeps; mostListed: how
    // many of the files it lists.
    PlaylistReader(int mostNames, int mostListed, std::function<bool()> interrupted);
    ~PlaylistReader();

    PlaylistReader(const PlaylistReader &) = delete;
    PlaylistReader &operator=(const PlaylistReader &) = delete;

    // Reads the file opened by that path (where FFmpeg resolves relative
    // addresses from); a text longer than mostBytes is TooLarge, unread. The
    // file's position is left anywhere.
    Text read(SourceFile &file, const QString &path, qint64 mostBytes) const;

    // The path FFmpeg opens for an address written in the playlist opened
    // by that path, with any "file:" taken off as the input takes it off;
    // empty for an address of another kind.
    static QString localPath(const QByteArray &written, const QString &playlistPath);
    // A path's key in a Listing: a 64-bit hash, which two paths share once in
    // 2^64 / n for a list of n.
    static quint64 keyOf(const QByteArray &path);

private:
    class Private;
    std::unique_ptr<Private> const d;
};
