#include "core/mediautils.h"

#include "core/corelogging.h"
#include "core/nestedplaylists.h"
#include "core/platform/sourcefile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <memory>

namespace MediaUtils {

namespace {

constexpr int64_t FarTimestamp = 100000000000LL; // microseconds, beyond any real input
constexpr int SwscaleRowAlignment = 64;          // bytes: 16 pixels of 4 bytes
constexpr int SourceBufferSize = 32768;          // bytes, as FFmpeg reads files itself
// The protocols a demuxer may open files with past io_open: none, since
// such an open (a concat list's, a VobSub index's) gets none of the checks
// below and waits on a pipe for good. No protocol has this name.
constexpr char NoProtocol[] = "none";
constexpr char FileUrlPrefix[] = "file:";

// What an input reads besides its source: the interrupt it was opened with,
// the playlists it read and the first file it was refused. The format
// context points to it; its source's I/O context owns it.
struct InputState
{
    explicit InputState(const Interrupt &interrupted)
        : interrupted(interrupted), playlists(interrupted)
    { }

    bool isInterrupted() const { return interrupted && interrupted(); }
    // A refused playlist ends the input, and so does a refused file where
    // the demuxer would wait for a live playlist's next segments instead:
    // FFmpeg's waits end and so does every later open.
    bool givesUp() const
    {
        return playlists.error() < 0 || (!refusedName.isEmpty() && playlists.isLive());
    }
    // Why the input cannot be read on, in the user's words; empty while it can.
    QString problem() const
    {
        if (!playlists.refusal().isEmpty())
            return playlists.refusal();
        if (refusedName.isEmpty())
            return QString();
        return QCoreApplication::translate("MediaUtils", "%1 (%2, which it names)")
                .arg(refusedProblem, refusedName);
    }
    int error() const { return playlists.error() < 0 ? playlists.error() : refusedError; }
    // The first file refused is the one named.
    void noteRefused(const QString &name, const QString &problem, int error)
    {
        if (!refusedName.isEmpty())
            return;
        refusedName = name;
        refusedProblem = problem;
        refusedError = error;
    }
    // A playlist just judged may name a segment that is never read.
    void noteFaultySegment()
    {
        if (!playlists.faultySegment().isEmpty())
            noteRefused(playlists.faultySegment(), playlists.faultySegmentProblem(),
                        AVERROR(EINVAL));
    }

    Interrupt interrupted;
    NestedPlaylists playlists;
    QString refusedName;
    QString refusedProblem;
    int refusedError = 0;
};

// The opaque value of each I/O context made here: the opened file, and for
// an input's source the input's state.
struct SourceIoData
{
    SourceFile file;
    std::unique_ptr<InputState> state;
    // For a playlist, the input it is read for, whose interrupt each read
    // asks: the source's own state, or the one of the source the file was
    // opened beside, which outlives it.
    const InputState *playlistOf = nullptr;
};

// Judges a file just opened for the input before FFmpeg reads it: false when
// a playlist is refused or its reading was stopped, which the input's
// playlists tell. A playlist admitted asks the input's interrupt at each read.
bool admitFile(InputState &state, SourceIoData &data, const QString &path,
               NestedPlaylists::Opening opening)
{
    state.playlists.refusalOf(data.file, path, opening);
    if (state.playlists.error() < 0)
        return false;
    state.noteFaultySegment();
    if (state.playlists.judgedPlaylist())
        data.playlistOf = &state;
    return true;
}

// FFmpeg's read and seek callbacks on a SourceFile; its codes are negative
// errno values, which FFmpeg's are too. FFmpeg reads a playlist to its end
// without asking the interrupt, so each read of one asks it.
int readSource(void *opaque, uint8_t *buffer, int size)
{
    auto *data = static_cast<SourceIoData *>(opaque);
    if (data->playlistOf && data->playlistOf->isInterrupted())
        return AVERROR_EXIT;
    const int count = data->file.read(buffer, size);
    return count == 0 ? AVERROR_EOF : count;
}

int64_t seekSource(void *opaque, int64_t offset, int whence)
{
    SourceFile &file = static_cast<SourceIoData *>(opaque)->file;
    if (whence & AVSEEK_SIZE)
        return file.size();
    return file.seek(offset, whence & ~AVSEEK_FORCE);
}

// FFmpeg may have replaced the buffer it was given while it probed.
void freeSourceIo(AVIOContext *io)
{
    if (!io || io->read_packet != readSource)
        return;
    delete static_cast<SourceIoData *>(io->opaque);
    av_free(io->buffer);
    io->buffer = nullptr;
    avio_context_free(&io);
}

struct SourceIoDeleter
{
    void operator()(AVIOContext *io) const { freeSourceIo(io); }
};
using SourceIoPtr = std::unique_ptr<AVIOContext, SourceIoDeleter>;

// The I/O context FFmpeg reads an opened file through; it owns the data.
SourceIoPtr sourceIo(std::unique_ptr<SourceIoData> data)
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(SourceBufferSize));
    if (!buffer)
        return nullptr;
    AVIOContext *io = avio_alloc_context(buffer, SourceBufferSize, 0, data.get(), readSource,
                                         nullptr, seekSource);
    if (!io) {
        av_free(buffer);
        return nullptr;
    }
    data.release();
    return SourceIoPtr(io);
}

int checkInterrupt(void *opaque)
{
    const auto *state = static_cast<const InputState *>(opaque);
    return state->isInterrupted() || state->givesUp() ? 1 : 0;
}

// A file that a demuxer opens beside its source (a playlist's segments, a
// playlist again) is opened as the source is: a local file by its full
// path, without waiting, and only a readable regular file. A demuxer may
// open files in a loop that never asks the interrupt (an HLS master that
// names itself), so each open asks it, and once the input gives up every
// open fails.
int openNestedFile(AVFormatContext *context, AVIOContext **pb, const char *url, int flags,
                   AVDictionary **)
{
    auto *state = static_cast<InputState *>(context->opaque);
    if (state && state->isInterrupted())
        return AVERROR_EXIT;
    if (state && state->givesUp())
        return state->error();
    QString path = QFile::decodeName(url);
    if (path.startsWith(QLatin1String(FileUrlPrefix)))
        path.remove(0, int(sizeof FileUrlPrefix) - 1);
    auto data = std::make_unique<SourceIoData>();
    const bool opened = !(flags & AVIO_FLAG_WRITE) && data->file.open(path);
    if (!opened) {
        const QString problem = flags & AVIO_FLAG_WRITE
                ? QCoreApplication::translate("MediaUtils", "a file to write")
                : data->file.problem();
        qCWarning(lcDecoder).noquote()
                << "Refused to open" << path << "for" << context->url << "-" << problem;
        const int error = flags & AVIO_FLAG_WRITE ? AVERROR(EPERM) : data->file.error();
        // A URL (FFmpeg's own "crypto:" one) is named whole, a path by its file.
        if (state)
            state->noteRefused(SourceFile::isFullPath(path) ? QFileInfo(path).fileName() : path,
                               problem, error);
        return error;
    }
    if (state && !admitFile(*state, *data, path, NestedPlaylists::Opening::Nested)) {
        const QString refusal = state->playlists.refusal();
        if (!refusal.isEmpty())
            qCWarning(lcDecoder).noquote()
                    << "Refused to open" << path << "for" << context->url << "-" << refusal;
        return state->playlists.error();
    }
    SourceIoPtr io = sourceIo(std::move(data));
    if (!io)
        return AVERROR(ENOMEM);
    *pb = io.release();
    return 0;
}

int closeNestedFile(AVFormatContext *, AVIOContext *pb)
{
    freeSourceIo(pb);
    return 0;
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

int bestVideoStream(AVFormatContext *input)
{
    const int best = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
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

QString OpenedInput::why() const
{
    return fileProblem.isEmpty() ? errorText(error) : fileProblem;
}

void OpenedInput::logFailure(const QString &path) const
{
    if (streamInfoFailed)
        qCCritical(lcDecoder).noquote()
                << "Cannot find stream information:" << path << "-" << why();
    else
        qCCritical(lcDecoder).noquote() << "Cannot open input file:" << path << "-" << why();
}

OpenedInput openInput(const QString &path, StreamInfo streamInfo, const Interrupt &interrupted)
{
    OpenedInput result;
    auto data = std::make_unique<SourceIoData>();
    if (!data->file.open(path)) {
        result.error = data->file.error();
        result.fileProblem = data->file.problem();
        return result;
    }
    data->state = std::make_unique<InputState>(interrupted);
    InputState *state = data->state.get();
    // A playlist is judged before FFmpeg reads it, the source as every other.
    if (!admitFile(*state, *data, path, NestedPlaylists::Opening::Source)) {
        result.fileProblem = state->playlists.refusal();
        result.error = state->playlists.error();
        return result;
    }
    SourceIoPtr io = sourceIo(std::move(data));
    AVFormatContext *raw = io ? avformat_alloc_context() : nullptr;
    if (!raw) {
        result.error = AVERROR(ENOMEM);
        return result;
    }
    raw->pb = io.get();
    raw->opaque = state;
    raw->io_open = openNestedFile;
    raw->io_close2 = closeNestedFile;
    raw->interrupt_callback = {checkInterrupt, state};
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", NoProtocol, 0);
    // The name still serves FFmpeg's guess of the format by its extension.
    // On failure the context is freed, the I/O context is left to its owner.
    result.error = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (result.error >= 0) {
        // From here on the input frees the I/O context with itself.
        io.release();
        result.input.reset(raw);
        if (streamInfo == StreamInfo::Read) {
            result.error = avformat_find_stream_info(raw, nullptr);
            result.streamInfoFailed = result.error < 0;
        }
    }
    // The demuxer goes on past a file it could not open; but when nothing
    // could be read, or the input gave up, the refused file is why.
    const bool nothingRead = result.error < 0 || result.input->nb_streams == 0;
    const QString problem = state->problem();
    if (!problem.isEmpty() && (nothingRead || state->givesUp())) {
        result.fileProblem = problem;
        result.error = state->error();
    }
    if (result.error < 0)
        result.input.reset();
    return result;
}

namespace {

const InputState *stateOf(const AVFormatContext *input)
{
    if (!input || input->interrupt_callback.callback != checkInterrupt)
        return nullptr;
    return static_cast<const InputState *>(input->interrupt_callback.opaque);
}

} // namespace

Interrupt interruptOf(const AVFormatContext *input)
{
    const InputState *state = stateOf(input);
    return state ? state->interrupted : Interrupt();
}

QString givenUpProblem(const AVFormatContext *input)
{
    const InputState *state = stateOf(input);
    return state && state->givesUp() ? state->problem() : QString();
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
qint64 durationFromEndSeek(AVFormatContext *input, qint64 start)
{
    PacketPtr packet(av_packet_alloc());
    if (!input || !packet || avformat_seek_file(input, -1, 0, FarTimestamp, FarTimestamp, 0) < 0
        || av_read_frame(input, packet.get()) < 0)
        return 0;
    const int64_t time = packetTime(packet.get());
    if (time == AV_NOPTS_VALUE)
        return 0;
    const AVRational timeBase = input->streams[packet->stream_index]->time_base;
    return std::max<qint64>(0, av_rescale_q(time, timeBase, TickTimeBase) - start);
}

qint64 durationFromScan(const QString &path, qint64 start, const Interrupt &interrupted)
{
    const OpenedInput opened = openInput(path, StreamInfo::Skip, interrupted);
    if (!opened.input)
        return opened.error;
    AVFormatContext *scan = opened.input.get();
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return AVERROR(ENOMEM);

    // With reordered frames or interleaved streams the last packet read is
    // not always the one that ends last.
    qint64 end = start;
    while (av_read_frame(scan, packet.get()) >= 0) {
        const int64_t time = packetTime(packet.get());
        if (time != AV_NOPTS_VALUE) {
            const AVStream *stream = scan->streams[packet->stream_index];
            end = std::max<qint64>(end,
                                   av_rescale_q(time + packet->duration, stream->time_base,
                                                TickTimeBase));
        }
        av_packet_unref(packet.get());
    }
    return end - start;
}

qint64 inputDuration(const AVFormatContext *input, const QString &path)
{
    if (!input || input->nb_streams == 0)
        return -1;
    qint64 result = input->duration > 0 ? MediaTime::ticksFromMicroseconds(input->duration) : 0;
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
    const Interrupt interrupted = interruptOf(input);
    const qint64 start = startTime(input);
    if (result <= 0)
        result = durationFromEndSeek(openInput(path, StreamInfo::Skip, interrupted).input.get(),
                                     start);
    if (result <= 0)
        result = durationFromScan(path, start, interrupted);
    return result > 0 ? result : -1;
}

} // namespace MediaUtils

void FormatInputDeleter::operator()(AVFormatContext *c) const
{
    AVIOContext *io = c->flags & AVFMT_FLAG_CUSTOM_IO ? c->pb : nullptr;
    avformat_close_input(&c);
    MediaUtils::freeSourceIo(io);
}
