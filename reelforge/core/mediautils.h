#pragma once

#include "core/avptr.h"
#include "core/mediatime.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class PlaylistGate;

// Small helpers shared by the media classes: error and channel-layout text,
// packet times, FFmpeg's rational for the 100-ns time unit (see mediatime.h)
// and the duration scans used when a file states no duration.
namespace MediaUtils {

constexpr AVRational TickTimeBase = {1, MediaTime::TicksPerSecond};

// A filter graph fed through one buffer source and read through one buffer
// sink; both filter contexts belong to the graph.
struct FilterChain
{
    FilterGraphPtr graph;
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
};

// Builds and configures the graph source -> description -> sink into chain.
// sourceName and sinkName are buffer filters ("abuffer", "buffersink"),
// sourceArgs describe the frames fed in, description is a filter chain
// ("scale=640:360,format=yuv420p") or empty to link source and sink
// directly. limitSink, when given, restricts what the sink accepts before the
// graph is configured. Logs why and returns a negative code on failure,
// leaving chain as it was.
int buildFilterChain(FilterChain *chain, const char *sourceName, const QByteArray &sourceArgs,
                     const char *sinkName, const QByteArray &description,
                     const std::function<int(AVFilterContext *sink)> &limitSink = {});

// FFmpeg's text for an error code.
QString errorText(int code);
// FFmpeg's description of a layout ("stereo", "5.1"); empty when it has none.
QString channelLayoutText(const AVChannelLayout &layout);

// A premultiplied ARGB image for swscale to write into or read from: its
// rows are padded, since swscale's vector code runs past a row's end by up
// to 15 pixels. The image owns and frees its memory; null when out of memory.
QImage swscaleImage(int width, int height);

// Matroska and other formats store no decoding time; the presentation time
// serves then.
int64_t packetTime(const AVPacket *packet);

// The input's stream at the index; null without an input or such a stream.
AVStream *streamAt(const AVFormatContext *input, int index);

// FFmpeg's best stream of the type among those the input reads (of an HLS
// master, one variant's), or a negative code.
int bestStream(AVFormatContext *input, AVMediaType type);
// The best video stream that is not an attached picture (cover art), or a
// negative code.
int bestVideoStream(AVFormatContext *input);

// An input opened by openInput, or why it was not.
struct OpenedInput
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
// playlist that has not ended, say): true ends the call with AVERROR_EXIT.
// It is kept with the input and asked on the thread that uses the input.
using Interrupt = std::function<bool()>;

// How an input reads playlists; the defaults read them as FFmpeg does. A
// reading beside an input, or one from the start, reads as that input did.
struct PlaylistReading
{
    // Taken by an input whose source FFmpeg reads as a playlist, and held
    // while it is open; a source that finds it taken is not read
    // (gateTaken).
    PlaylistGate *gate = nullptr;
    // A live playlist is read as it stands when opened, as if it ended
    // there: the input never waits for new segments, and reads none that a
    // reload would add.
    bool liveAsListed = false;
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
// reads it from where it was judged. Of an HLS master one variant is read
// (bestStream() finds its streams): that of the video stream
// av_find_best_stream ranks first before anything is decoded, by its
// disposition, then by the bit rate its first segment's header states (a TS
// segment states none, so of a TS master the first variant; a fragmented MP4
// one states its own, so the highest), with its own sound, or the master's
// best where it has none; without video, the variant of the best sound.
// When nothing could be read because a file was refused, fileProblem says
// so. With StreamInfo::Read the streams' information is read as well.
OpenedInput openInput(const QString &path, StreamInfo streamInfo, const Interrupt &interrupted = {},
                      const PlaylistReading &reading = {});
// Another reading of an input's source, for what the input needs read
// apart (its duration, a picture after a failed seek): with the input's
// interrupt and playlist reading, and when it gives up, so does the input,
// for the same reason. Closed before the input.
OpenedInput openInputBeside(const AVFormatContext *input, const QString &path,
                            StreamInfo streamInfo);
// Closes the input, then opens its source again with the input's interrupt
// and playlist reading, its gate kept between the two: for a reading from
// the start, without holding two at once.
OpenedInput reopenInput(FormatInputPtr input, const QString &path, StreamInfo streamInfo);
// The interrupt an input was opened with.
Interrupt interruptOf(const AVFormatContext *input);
// Why an input opened by openInput gave up reading (a playlist, a file's
// tags or, for a live one, a segment that was refused, here or in a reading
// beside it), as fileProblem puts it; empty while it reads on.
QString givenUpProblem(const AVFormatContext *input);

// A stream's decoder opened by openDecoder, or why it was not.
struct OpenedDecoder
{
    CodecContextPtr context;
    // 0, or FFmpeg's negative code of the failure.
    int error = 0;
    // Why, naming the stream; empty on success.
    QString why;
};

// Finds, sets up and opens the decoder of a stream. configure, when given,
// adjusts the context after it took the stream's parameters, before it is
// opened.
OpenedDecoder openDecoder(const AVStream *stream,
                          const std::function<void(AVCodecContext *)> &configure = {});

// Where the input starts, in ticks: its earliest stream's start, 0 when
// unknown. Durations are measured from there.
qint64 startTime(const AVFormatContext *input);

// The time from start (ticks) to the packet found at the far end of the
// input; 0 when none is found. Moves the input's read position.
qint64 durationFromEndSeek(AVFormatContext *input, qint64 start);

// The time from start (ticks) to the latest end of any packet of the file,
// read on an input beside the given one; 0 when no packet has a time, an
// error code when the file cannot be opened.
qint64 durationFromScan(const AVFormatContext *input, const QString &path, qint64 start);

// The input's duration in ticks by the first rule that gives one: the stated
// duration, the longest stream's, the end seek, the full scan; -1 when none
// does. The packet rules read the file on inputs of their own, with the
// input's interrupt, so the read position of this one stays where it was.
qint64 inputDuration(const AVFormatContext *input, const QString &path);

} // namespace MediaUtils
