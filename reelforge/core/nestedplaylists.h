#pragma once

#include "core/platform/sourcefile.h"

#include <QString>

#include <memory>

// The playlists that one input reads: its source, when that is one, and
// those its demuxer opens beside it (an HLS master's variants and
// renditions, a live playlist again for its new segments). FFmpeg's HLS
// demuxer opens playlists and segments alike through the input's io_open,
// with nothing to tell them apart, so a playlist is known by its content:
// text that begins with the mark every playlist begins with, read in lines
// as FFmpeg reads them (a line ends at an LF, a CR or a NUL). Each is judged
// before FFmpeg reads it, and refused, and with it every later open of the
// input, when it
// - names segments and playlists both: FFmpeg adds the playlists such a
//   file names to the input whenever it reads it, reloads too, and breaks
//   on them. A playlist read as a media playlist by a name, which names
//   playlists when that name is opened again (a reload), counts as such.
// - leads back to a master (a playlist naming other playlists) read before,
//   itself included: the demuxer reads every playlist a master names and
//   takes each variant it finds there for a new one, so a master reached
//   twice is read again without end. Files are told apart by their identity,
//   not their names: the variants a master names are looked up before it is
//   read, and each file opened is checked again. A media playlist read again
//   is no loop: a live one is reloaded for its new segments, and a master
//   may name one twice.
// - takes the playlists named by the masters read past MostPlaylists:
//   FFmpeg keeps a record of each, read or not. A media playlist names none,
//   so reloads never count.
//
// Plain class, used on the input's thread.
class NestedPlaylists
{
public:
    // Far more than a master names in practice (its variants, audio and
    // subtitle renditions).
    static constexpr int MostPlaylists = 100;

    NestedPlaylists();
    ~NestedPlaylists();

    NestedPlaylists(const NestedPlaylists &) = delete;
    NestedPlaylists &operator=(const NestedPlaylists &) = delete;

    // Whether the file just opened by that full path (the input's source,
    // then each file its demuxer opens) may be read: empty if so, otherwise
    // why not, in the user's words. The file is left at its start.
    QString refusalOf(SourceFile &file, const QString &path);

    // Why an open was refused; empty while none was.
    QString refusal() const;
    // FFmpeg's code for the refusal; 0 while there is none.
    int error() const;
    // Whether a media playlist read so far lacks its end mark: the demuxer
    // waits on it for new segments.
    bool isLive() const;

private:
    class Private;
    std::unique_ptr<Private> const d;
};
