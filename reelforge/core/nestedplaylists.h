#pragma once

#include "core/platform/sourcefile.h"

#include <QString>

#include <memory>

// The playlists that one input's demuxer opens beside its source (an HLS
// master's variants and renditions). FFmpeg's HLS demuxer opens playlists
// and segments alike through the input's io_open, with nothing to tell them
// apart, so a playlist is known by its content: text that begins with the
// mark every playlist begins with. Two kinds of open are refused, and once
// one is, every later open of the input:
// - A loop: a master (a playlist naming other playlists) opened again, the
//   source counting as opened. The demuxer reads every playlist a master
//   names and takes each variant it finds there for a new one, so a master
//   reached twice is read again without end. Files are told apart by their
//   identity, not their names. A media playlist opened again is no loop: a
//   live one is reloaded for its new segments, and a master may name one
//   twice.
// - More than MostWhileOpening playlists while the input is being opened:
//   each one read then adds its segments to the input. Reloads after that
//   replace what they read, and are not counted.
//
// Plain class, used on the input's thread.
class NestedPlaylists
{
public:
    // Far more than a master names in practice (its variants, audio and
    // subtitle renditions).
    static constexpr int MostWhileOpening = 100;

    explicit NestedPlaylists(SourceFile::Identity source);
    ~NestedPlaylists();

    NestedPlaylists(const NestedPlaylists &) = delete;
    NestedPlaylists &operator=(const NestedPlaylists &) = delete;

    // Whether the file that the demuxer just opened may be read: empty if
    // so, otherwise why not, in the user's words. A playlist's text is read
    // up to a master's first tag or to its end; the file is left at its
    // start.
    QString refusalOf(SourceFile &file);
    // The input has been opened: playlists opened from now on are reloads.
    void endOpening();

    // Why an open was refused; empty while none was.
    QString refusal() const;
    // FFmpeg's code for the refusal; 0 while there is none.
    int error() const;

private:
    class Private;
    std::unique_ptr<Private> const d;
};
