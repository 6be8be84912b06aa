#pragma once

#include "core/avptr.h"
#include "core/mediatime.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// Small helpers shared by the media classes: filter chains, error and
// channel-layout text, packet times, the streams an input reads, decoders,
// FFmpeg's rational for the 100-ns time unit (see mediatime.h) and the
// duration scans used when a file states no duration. Inputs are opened by
// MediaInput.
namespace MediaUtils {

constexpr AVRational TickTimeBase = {1, MediaTime::TicksPerSecond};
// Streams are interleaved loosely in a file, but never this far apart.
constexpr qint64 MaxInterleaveLag = MediaTime::ticksFromSeconds(5);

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

// Whether the stream has what its decoder needs to be opened and converted
// from: a picture's size and pixel format, a sound's rate and channels.
bool hasParameters(const AVStream *stream);
// A stream of the type that the input lists and reads, and that has a
// decoder, where none of that type got its parameters: its packets start
// past what the streams' information was read from, or never come. Cover
// art does not count. Its index, or -1 where the input has none such.
int unreadableStream(const AVFormatContext *input, AVMediaType type);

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

// Seeks, through seek(), so that reading starts at or before what lies at
// the position (ticks). landedPast() reads on from each landing and says
// whether it lay past that; the seek then goes a second back, twice as far
// each time, and once landed seeks there again, for the reading to start
// there. Where only the input's start (earliest) is left to try,
// readFromStart() is returned instead: FFmpeg resolves a seek to the start
// on one stream, the video stream by preference, and lands at its first
// packet, past what the other streams have before it.
int seekBackUntilLanded(qint64 position, qint64 earliest,
                        const std::function<int(qint64 from)> &seek,
                        const std::function<bool()> &landedPast,
                        const std::function<int()> &readFromStart);

// The duration the input states, counted from its start, in ticks; 0 when it
// states none. Some sources state where they end on a time line from 0
// instead (FFmpeg's Matroska writer, an MP4's edits): of one whose times
// start late, the wait before its start is no part of its length. Which
// one a source states is told by where its last packets end (its streams'
// stated lengths, else lastPacketsEnd() on an input beside it, opened from
// path); one whose end is not found keeps what it states.
qint64 statedDuration(const AVFormatContext *input, const QString &path);

// The time from start (ticks) to the packet found at the far end of the
// input; 0 when none is found. Moves the input's read position.
qint64 durationFromEndSeek(AVFormatContext *input, qint64 start);

// Where the packets from the one found at the far end of the input on end
// at the latest, on the input's own time line, in ticks; 0 when the seek
// there fails. Reads the input to its end.
qint64 lastPacketsEnd(AVFormatContext *input);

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
