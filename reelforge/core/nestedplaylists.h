#pragma once

#include "core/platform/sourcefile.h"
#include "core/playlistreader.h"

#include <QString>

#include <functional>
#include <memory>

// The playlists that one input reads: its source, when that is one, and
// those its demuxer opens beside it (an HLS master's variants and
// renditions, a live playlist again for its new segments). FFmpeg's HLS
// demuxer opens playlists and segments alike through the input's io_open,
// with nothing to tell them apart, so a playlist is known by its content,
// read as FFmpeg reads it (PlaylistReader), and the input has FFmpeg read
// each from where it was judged. Each is judged before FFmpeg reads it, and
// refused, and with it every later open of the input, when it
// - is longer than MostPlaylistTextBytes: longer than any real playlist, so
//   it is not read at all; or when the input's readings within the last
//   TextWindowMs, this one included, would read more than that in all: a
//   master naming one long playlist many times, a long live playlist
//   reloaded again and again.
// - names segments and playlists both: FFmpeg adds the playlists such a
//   file names to the input whenever it reads it, reloads too, and breaks
//   on them. A playlist read as a media playlist by a name, which names
//   playlists when that name is opened again (a reload), counts as such.
// - is opened again by a path it was read as a playlist by, and is no
//   playlist now: a live playlist's reload that found a file replaced by
//   another, or emptied, which FFmpeg would take for the stream's end.
// - leads back to a master (a playlist naming other playlists) read before,
//   itself included: the demuxer reads every playlist a master names and
//   takes each variant it finds there for a new one, so a master reached
//   twice is read again without end. Files are told apart by their identity,
//   not their names: the playlists a master names are looked up before it is
//   read, and each file opened is checked again. A media playlist read again
//   is no loop: a live one is reloaded for its new segments, and a master
//   may name one twice.
// - takes the playlists named by the masters read past MostPlaylists:
//   FFmpeg keeps a record of each, read or not.
// - takes what FFmpeg holds for the input's segments past MostSegmentBytes.
//   FFmpeg keeps every segment of every playlist it made: a media playlist
//   named by n variant or rendition lines is read, and held, n times over,
//   while reloading a live one replaces what its last reading left (the
//   initialisation sections it names stay), once the new reading is made:
//   until then both are held. A playlist opened by a path no master named,
//   where names and paths do not match, adds at every reading.
// A segment the input never reads (an address that is no local path, or one
// FFmpeg reads through its decryption) is not refused with its playlist: it
// is the input's refused file, named as the playlist wrote it.
//
// Plain class, used on the input's thread.
class NestedPlaylists
{
public:
    // Far more than a master names in practice (its variants, audio and
    // subtitle renditions).
    static constexpr int MostPlaylists = 100;
    // What FFmpeg may hold for one input's segments: refused there, a
    // master naming a VOD of 20,000 segments 100 times took the worker about
    // 125 MiB over its idle size. A day of 2-s segments in five variants,
    // addresses of 50 bytes, holds 216,000 records in 50 MiB.
    static constexpr qint64 MostSegmentBytes = qint64(128) << 20;
    // The longest text a real playlist gives one segment beside its
    // address: its duration and title, a date, a byte range.
    static constexpr qint64 LongestSegmentTags = 256; // bytes
    // The longest a playlist could be that names as many segments as
    // MostSegmentBytes holds, each with the longest tags; every address
    // costs its length in both. One reading of it took 7 s.
    static constexpr qint64 MostPlaylistTextBytes = MostSegmentBytes / PlaylistReader::RecordBytes
            * LongestSegmentTags;
    // The time over which an input's readings share MostPlaylistTextBytes:
    // a live playlist is reloaded every few seconds.
    static constexpr qint64 TextWindowMs = 60000;

    // Whether a file is the input's source, or one its demuxer opens.
    enum class Opening { Source, Nested };

    // interrupted: asked between the chunks of every reading; true stops it.
    // clock: a steady time in milliseconds; the system's when empty.
    explicit NestedPlaylists(std::function<bool()> interrupted = {},
                             std::function<qint64()> clock = {});
    ~NestedPlaylists();

    NestedPlaylists(const NestedPlaylists &) = delete;
    NestedPlaylists &operator=(const NestedPlaylists &) = delete;

    // Whether the file just opened by that full path (the input's source,
    // then each file its demuxer opens) may be read: empty if so, otherwise
    // why not, in the user's words. Empty too when the reading was stopped,
    // which error() tells. The file is left at its start.
    QString refusalOf(SourceFile &file, const QString &path, Opening opening = Opening::Nested);

    // Whether the file refusalOf() judged last is a playlist, and where its
    // text begins: FFmpeg is to read it from there.
    bool judgedPlaylist() const;
    qint64 playlistStart() const;
    // Whether that playlist is a media playlist without its end mark.
    bool judgedLive() const;
    // The files that playlist lists, when it is one of those; the first
    // HeldSegments::MostHeld of them by their paths.
    const PlaylistReader::Listing &judgedLiveListing() const;
    // That playlist's variant and rendition lines, when it is a master.
    const QList<PlaylistReader::Variant> &judgedVariants() const;
    const QList<PlaylistReader::Rendition> &judgedRenditions() const;
    // Whether that playlist names an initialisation section: its segments
    // are fragmented MP4.
    bool judgedInitSection() const;
    // Why an open was refused; empty while none was.
    QString refusal() const;
    // FFmpeg's code for the refusal, AVERROR_EXIT once a reading was
    // stopped; 0 while there is neither.
    int error() const;
    // Whether a media playlist read so far lacks its end mark: the demuxer
    // waits on it for new segments.
    bool isLive() const;
    // The first segment the input never reads, as the playlist wrote it,
    // and why, in the user's words; empty while there is none.
    QString faultySegment() const;
    QString faultySegmentProblem() const;

private:
    class Private;
    std::unique_ptr<Private> const d;
};
