#pragma once

#include "core/avptr.h"

#include <QString>

#include <functional>

class PlaylistGate;

// The opening of every media input, in both programs: the file checked and
// read through its descriptor, its leading tags, its playlists and the
// files its demuxer opens beside it, the playlist gate and the interrupt.
namespace MediaInput {

// An input opened by open(), or why it was not.
struct Opened
{
    FormatInputPtr input;
    // 0, or FFmpeg's negative code of the failure.
    int error = 0;
    // Why the path names no source to read at all (no full path, no regular
    // file, no permission), or the file that it names was refused; empty
    // when FFmpeg failed on the file, or none did.
    QString fileProblem;
    // The file was opened, but its streams could not be told.
    bool streamInfoFailed = false;
    // The source is a playlist and another thread held the reading's gate:
    // nothing was read, and it may be opened again once the gate is free.
    bool gateTaken = false;

    // fileProblem, else FFmpeg's text of the error.
    QString why() const;
    // Logs the failure at critical level, naming the path.
    void logFailure(const QString &path) const;
};

enum class StreamInfo { Skip, Read };

// Asked now and then while FFmpeg waits in a call on an input (reading a
// large playlist, say): true ends the call with AVERROR_EXIT.
// It is kept with the input and asked on the thread that uses the input.
using Interrupt = std::function<bool()>;

// The gate an input's playlists are read through. A reading beside an
// input, or one from the start, reads as that input did.
struct PlaylistReading
{
    // Taken by an input whose source FFmpeg reads as a playlist, with the
    // ticket, and held while it is open; a source turned away is not read
    // (gateTaken). Any other source withdraws the ticket once probed.
    PlaylistGate *gate = nullptr;
    quint64 ticket = 0;
};

// Every media input is opened here, in both programs. Only a local file's
// full path that names a readable regular file is opened, as it stands
// (never as a URL), and FFmpeg reads it through the very file that was
// checked (SourceFile), so that opening never waits on a pipe or a device
// put in its place. A file that a demuxer opens beside it (a playlist's
// segments) gets the same checks; a demuxer that would open files past
// them (a concat list) opens none. Each file is judged before FFmpeg reads
// any of it: leading ID3v2 tags larger than any real file carries are
// refused (Id3Tags), a playlist is judged by NestedPlaylists and FFmpeg
// reads it from where it was judged. A live playlist is read as it stands
// when opened, as if it ended there: the input never waits for new
// segments. It and the files it lists are opened then and read from those
// descriptors (HeldSegments), whatever its writer deletes or replaces
// afterwards; one of its segments that could not be opened then, or one
// listed past what an input holds, is passed over, as in a playlist that
// ended. Of an HLS master one variant is read
// (MediaUtils::bestStream() finds its streams): that of the video stream
// av_find_best_stream ranks first before anything is decoded, by its
// disposition, then by the bit rate its first segment's header states (a TS
// segment states none, so of a TS master the first variant; a fragmented MP4
// one states its own, so the highest), with its own sound, or the master's
// best where it has none; without video, the variant of the best sound. Of
// a live master the variant is told from the master's text before anything
// is held, as the rule tells it: of one whose playlists name no
// initialisation section (TS) the first variant, otherwise that of the
// highest bandwidth the master states, the first of equals. Only that
// variant's files (and its renditions') are held; it is the one read.
// When nothing could be read because a file was refused, fileProblem says
// so. With StreamInfo::Read the streams' information is read as well: of a
// source that lists a picture or a sound whose packets start past what
// FFmpeg reads for it by default, further, up to a minute and a bound in
// bytes, so that both are known.
Opened open(const QString &path, StreamInfo streamInfo, const Interrupt &interrupted = {},
            const PlaylistReading &reading = {});
// Another opening of an input's source, to take its place: with the
// input's playlist reading and held files, so that a live playlist is read
// as the input read it, and the interrupt given. Both may be open at once.
Opened openAgain(const AVFormatContext *input, const QString &path, StreamInfo streamInfo,
                 const Interrupt &interrupted);
// Another reading of an input's source, for what the input needs read
// apart (its duration, a picture after a failed seek): with the input's
// interrupt, playlist reading and held files, and when it gives up, so does
// the input, for the same reason. Closed before the input.
Opened openBeside(const AVFormatContext *input, const QString &path, StreamInfo streamInfo);
// Closes the input, then opens its source again with the input's interrupt,
// playlist reading and held files, its gate kept between the two: for a
// reading from the start, without holding two at once.
Opened reopen(FormatInputPtr input, const QString &path, StreamInfo streamInfo);
// The interrupt an input was opened with.
Interrupt interruptOf(const AVFormatContext *input);
// The stream of the type that the input reads of an HLS master's variants;
// -1 when it reads every stream.
int keptStream(const AVFormatContext *input, AVMediaType type);
// The stream of another opening of the input's source (openAgain(),
// reopen()) that stands for the input's stream at the index: the same index
// where both have as many streams, else the variant's own picture or sound
// of an HLS master, whose other variants may be gone since the input was
// opened (a live writer deleted them); -1 when none does.
int sameStream(const AVFormatContext *input, int index, const AVFormatContext *again);
// Whether FFmpeg's seek lands where asked in the input. FFmpeg's HLS
// demuxer loses its place in fragmented MP4 segments after a seek and hands
// out damaged packets from then on (no picture, a little sound): such an
// input is read from its start again instead (openAgain(), reopen()).
bool seeksInPlace(const AVFormatContext *input);
// Why an input opened by open() gave up reading (a playlist or a file's
// tags that were refused, here or in a reading beside it), as fileProblem
// puts it; empty while it reads on.
QString givenUpProblem(const AVFormatContext *input);

} // namespace MediaInput
