#include "core/mediautils.h"

#include "core/corelogging.h"
#include "core/mediainput.h"

#include <QDebug>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace MediaUtils {

namespace {

constexpr int64_t FarTimestamp = 100000000000LL; // microseconds, beyond any real input
constexpr int SwscaleRowAlignment = 64;          // bytes: 16 pixels of 4 bytes
// Times that start this late are no encoder's delay: the source was cut out
// of a longer one, or its writer started its clock late.
constexpr qint64 LateStart = MediaTime::ticksFromSeconds(1);
// How far a seek that landed too late first goes back; it doubles each time.
constexpr qint64 FirstSeekStepBack = MediaTime::ticksFromSeconds(1);

bool seekToFarEnd(AVFormatContext *input)
{
    return avformat_seek_file(input, -1, 0, FarTimestamp, FarTimestamp, 0) >= 0;
}

// The latest end of the packets read from the input's read position on, in
// ticks, at least `from`. With reordered frames or interleaved streams the
// last packet read is not always the one that ends last.
qint64 packetsEnd(AVFormatContext *input, AVPacket *packet, qint64 from)
{
    qint64 end = from;
    while (av_read_frame(input, packet) >= 0) {
        const int64_t time = packetTime(packet);
        if (time != AV_NOPTS_VALUE) {
            const AVStream *stream = input->streams[packet->stream_index];
            end = std::max<qint64>(end,
                                   av_rescale_q(time + packet->duration, stream->time_base,
                                                TickTimeBase));
        }
        av_packet_unref(packet);
    }
    return end;
}

// Where the input's streams state that they end, on its own time line; 0
// when none states its length.
qint64 streamsEnd(const AVFormatContext *input)
{
    qint64 end = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        if (stream->duration > 0 && stream->start_time != AV_NOPTS_VALUE)
            end = std::max<qint64>(end,
                                   av_rescale_q(stream->start_time + stream->duration,
                                                stream->time_base, TickTimeBase));
    }
    return end;
}

// Where the input's last packets end, on its own time line: as its streams
// state it, else as read at its far end on an input beside it. 0 when
// neither tells; an input whose seek loses its place is not read for it.
qint64 sourceEnd(const AVFormatContext *input, const QString &path)
{
    const qint64 stated = streamsEnd(input);
    if (stated > 0 || !MediaInput::seeksInPlace(input))
        return stated;
    return lastPacketsEnd(
            MediaInput::openBeside(input, path, MediaInput::StreamInfo::Skip).input.get());
}

// Whether the stated duration is where the input ends on a time line from
// 0 (the Duration FFmpeg's Matroska writer fills in, an MP4's edits) rather
// than how long it lasts, as other writers state it. Told by where the
// source's last packets end: the reading nearer to that is taken.
bool statesItsEnd(const AVFormatContext *input, const QString &path, qint64 stated, qint64 start)
{
    const qint64 end = sourceEnd(input, path);
    return end > 0 && std::abs(end - stated) < std::abs(end - start - stated);
}

QString streamFailure(const char *text, const AVStream *stream)
{
    return QStringLiteral("%1%2").arg(QLatin1String(text)).arg(stream->index);
}

} // namespace

int buildFilterChain(FilterChain *chain, const char *sourceName, const QByteArray &sourceArgs,
                     const char *sinkName, const QByteArray &description,
                     const std::function<int(AVFilterContext *sink)> &limitSink)
{
    const AVFilter *sourceFilter = avfilter_get_by_name(sourceName);
    const AVFilter *sinkFilter = avfilter_get_by_name(sinkName);
    if (!sourceFilter || !sinkFilter) {
        qCCritical(lcDecoder) << "Filtering source or sink element not found:" << sourceName
                              << sinkName;
        return AVERROR_FILTER_NOT_FOUND;
    }
    FilterGraphPtr graph(avfilter_graph_alloc());
    if (!graph) {
        qCCritical(lcDecoder) << "Unable to create filter graph.";
        return AVERROR(ENOMEM);
    }
    AVFilterContext *source = nullptr;
    int ret = avfilter_graph_create_filter(&source, sourceFilter, "in", sourceArgs.constData(),
                                           nullptr, graph.get());
    if (ret < 0) {
        qCCritical(lcDecoder).noquote()
                << "Cannot create the filter source" << sourceArgs << errorText(ret);
        return ret;
    }
    AVFilterContext *sink = nullptr;
    ret = avfilter_graph_create_filter(&sink, sinkFilter, "out", nullptr, nullptr, graph.get());
    if (ret < 0) {
        qCCritical(lcDecoder).noquote() << "Cannot create the filter sink" << errorText(ret);
        return ret;
    }
    if (limitSink) {
        ret = limitSink(sink);
        if (ret < 0) {
            qCCritical(lcDecoder).noquote()
                    << "Cannot set the filter sink's formats" << errorText(ret);
            return ret;
        }
    }

    if (description.isEmpty()) {
        ret = avfilter_link(source, 0, sink, 0);
    } else {
        // The parsed chain runs from the source's output "in" to the sink's input "out".
        FilterInOutPtr outputs(avfilter_inout_alloc());
        FilterInOutPtr inputs(avfilter_inout_alloc());
        if (!outputs || !inputs)
            return AVERROR(ENOMEM);
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        if (!outputs->name || !inputs->name)
            return AVERROR(ENOMEM);
        AVFilterInOut *in = inputs.release();
        AVFilterInOut *out = outputs.release();
        ret = avfilter_graph_parse_ptr(graph.get(), description.constData(), &in, &out, nullptr);
        inputs.reset(in);
        outputs.reset(out);
    }
    if (ret < 0) {
        qCCritical(lcDecoder).noquote()
                << "Cannot build the filter chain" << description << errorText(ret);
        return ret;
    }
    ret = avfilter_graph_config(graph.get(), nullptr);
    if (ret < 0) {
        qCCritical(lcDecoder).noquote()
                << "Error configuring the filter graph" << description << errorText(ret);
        return ret;
    }
    chain->source = source;
    chain->sink = sink;
    chain->graph = std::move(graph);
    return 0;
}

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return QString::fromUtf8(text);
}

QString channelLayoutText(const AVChannelLayout &layout)
{
    char text[256] = {};
    if (av_channel_layout_describe(&layout, text, sizeof(text)) < 0)
        return QString();
    return QString::fromUtf8(text);
}

QImage swscaleImage(int width, int height)
{
    if (width <= 0 || height <= 0 || width > (INT_MAX - SwscaleRowAlignment) / 4)
        return QImage();
    const int bytesPerLine = FFALIGN(width * 4, SwscaleRowAlignment);
    if (height > INT_MAX / bytesPerLine)
        return QImage();
    auto *buffer = static_cast<uchar *>(av_malloc(size_t(bytesPerLine) * size_t(height)));
    if (!buffer)
        return QImage();
    return QImage(buffer, width, height, bytesPerLine, QImage::Format_ARGB32_Premultiplied, av_free,
                  buffer);
}

int64_t packetTime(const AVPacket *packet)
{
    return packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
}

AVStream *streamAt(const AVFormatContext *input, int index)
{
    if (!input || index < 0 || unsigned(index) >= input->nb_streams)
        return nullptr;
    return input->streams[index];
}

int bestStream(AVFormatContext *input, AVMediaType type)
{
    const int kept = MediaInput::keptStream(input, type);
    if (kept < 0)
        return av_find_best_stream(input, type, -1, -1, nullptr, 0);
    int found = av_find_best_stream(input, type, kept, -1, nullptr, 0);
    // Another stream the input reads, should that one lack what the search
    // asks of a stream (an audio stream's rate and channels).
    for (unsigned i = 0; found < 0 && i < input->nb_streams; ++i) {
        if (input->streams[i]->discard < AVDISCARD_ALL)
            found = av_find_best_stream(input, type, int(i), -1, nullptr, 0);
    }
    return found;
}

int bestVideoStream(AVFormatContext *input)
{
    const int best = bestStream(input, AVMEDIA_TYPE_VIDEO);
    if (best < 0 || !(input->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return best;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return AVERROR_STREAM_NOT_FOUND;
}

bool hasParameters(const AVStream *stream)
{
    const AVCodecParameters *parameters = stream->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
        return parameters->width > 0 && parameters->height > 0
                && parameters->format != AV_PIX_FMT_NONE;
    return parameters->sample_rate > 0 && parameters->ch_layout.nb_channels > 0;
}

// More reading tells nothing of a stream without a decoder.
int unreadableStream(const AVFormatContext *input, AVMediaType type)
{
    int unreadable = -1;
    for (unsigned i = 0; input && i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        if (stream->codecpar->codec_type != type || stream->discard >= AVDISCARD_ALL
            || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            || !avcodec_find_decoder(stream->codecpar->codec_id))
            continue;
        if (hasParameters(stream))
            return -1;
        if (unreadable < 0)
            unreadable = int(i);
    }
    return unreadable;
}

OpenedDecoder openDecoder(const AVStream *stream,
                          const std::function<void(AVCodecContext *)> &configure)
{
    OpenedDecoder result;
    const auto fail = [&result, stream](int code, const char *text) {
        result.error = code;
        result.why = streamFailure(text, stream);
        result.context.reset();
        return std::move(result);
    };
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return fail(AVERROR_DECODER_NOT_FOUND, "Failed to find decoder for stream #");
    result.context.reset(avcodec_alloc_context3(codec));
    if (!result.context)
        return fail(AVERROR(ENOMEM), "Failed to allocate the decoder context for stream #");
    int ret = avcodec_parameters_to_context(result.context.get(), stream->codecpar);
    if (ret < 0)
        return fail(ret, "Failed to copy decoder parameters to input decoder context for stream #");
    if (configure)
        configure(result.context.get());
    ret = avcodec_open2(result.context.get(), codec, nullptr);
    if (ret < 0)
        return fail(ret, "Failed to open decoder for stream #");
    return result;
}

qint64 startTime(const AVFormatContext *input)
{
    return input && input->start_time != AV_NOPTS_VALUE
            ? MediaTime::ticksFromMicroseconds(input->start_time)
            : 0;
}

// The packet's own stream gives the time base: it need not be the stream
// being measured.
int seekBackUntilLanded(qint64 position, qint64 earliest,
                        const std::function<int(qint64 from)> &seek,
                        const std::function<bool()> &landedPast,
                        const std::function<int()> &readFromStart)
{
    qint64 from = position;
    for (qint64 stepBack = FirstSeekStepBack; from > earliest; stepBack *= 2) {
        const int ret = seek(from);
        if (ret < 0)
            return ret;
        if (!landedPast())
            return seek(from);
        qCInfo(lcDecoder).nospace() << "The seek to " << from << " landed past what lies at "
                                    << position << "; seeking further back";
        from = stepBack >= position - earliest ? earliest : position - stepBack;
    }
    return readFromStart();
}

qint64 durationFromEndSeek(AVFormatContext *input, qint64 start)
{
    PacketPtr packet(av_packet_alloc());
    if (!input || !packet || !seekToFarEnd(input) || av_read_frame(input, packet.get()) < 0)
        return 0;
    const int64_t time = packetTime(packet.get());
    if (time == AV_NOPTS_VALUE)
        return 0;
    const AVRational timeBase = input->streams[packet->stream_index]->time_base;
    return std::max<qint64>(0, av_rescale_q(time, timeBase, TickTimeBase) - start);
}

qint64 lastPacketsEnd(AVFormatContext *input)
{
    PacketPtr packet(av_packet_alloc());
    if (!input || !packet || !seekToFarEnd(input))
        return 0;
    return packetsEnd(input, packet.get(), 0);
}

qint64 durationFromScan(const AVFormatContext *input, const QString &path, qint64 start)
{
    const MediaInput::Opened opened = MediaInput::openBeside(input, path,
                                                             MediaInput::StreamInfo::Skip);
    if (!opened.input)
        return opened.error;
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return AVERROR(ENOMEM);
    return packetsEnd(opened.input.get(), packet.get(), start) - start;
}

qint64 statedDuration(const AVFormatContext *input, const QString &path)
{
    if (!input || input->duration <= 0)
        return 0;
    const qint64 stated = MediaTime::ticksFromMicroseconds(input->duration);
    const qint64 start = startTime(input);
    if (start >= LateStart && stated > start && statesItsEnd(input, path, stated, start))
        return stated - start;
    return stated;
}

qint64 inputDuration(const AVFormatContext *input, const QString &path)
{
    if (!input || input->nb_streams == 0)
        return -1;
    qint64 result = statedDuration(input, path);
    if (result <= 0) {
        const AVStream *longest = nullptr;
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream *stream = input->streams[i];
            if (stream->duration > 0 && (!longest || stream->duration > longest->duration))
                longest = stream;
        }
        if (longest)
            result = av_rescale_q(longest->duration, longest->time_base, TickTimeBase);
    }
    const qint64 start = startTime(input);
    if (result <= 0)
        result = durationFromEndSeek(MediaInput::openBeside(input, path,
                                                            MediaInput::StreamInfo::Skip)
                                             .input.get(),
                                     start);
    if (result <= 0)
        result = durationFromScan(input, path, start);
    return result > 0 ? result : -1;
}

} // namespace MediaUtils
