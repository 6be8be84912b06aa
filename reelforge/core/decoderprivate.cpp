#include "core/decoderprivate.h"

#include "core/avptr.h"
#include "core/corelogging.h"
#include "core/framepool.h"
#include "core/mediainput.h"
#include "core/mediautils.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <QByteArray>
#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using MediaUtils::errorText;
using MediaUtils::MaxInterleaveLag;
using MediaUtils::TickTimeBase;

// Frames pulled from the graphs ahead of the caller; what lies beyond waits
// in the graphs until the caller has taken these.
constexpr int MaxReadyFrames = 100;
// Damaged packets are skipped, but a run this long means the input is not
// worth reading on.
constexpr int MaxDamagedRun = 100;
// Larger jumps of an input's times are taken for a restart of its clock.
constexpr int64_t MaxTimestampJump = 10 * AV_TIME_BASE;

// A stream that the landing of a seek is not judged by.
constexpr qint64 NoTime = std::numeric_limits<qint64>::min();
// A stream's start and its first frame's time, each rounded on its own way
// into ticks, may be this far apart.
constexpr qint64 StartRounding = MediaTime::ticksFromMilliseconds(1);

// What the reading for a seek's landing gives once the packets read pass
// the time it waits until.
constexpr int PassedLandingWindow = FFERRTAG('L', 'N', 'D', 'W');

bool isValidRate(AVRational rate)
{
    return rate.num > 0 && rate.den > 0;
}

// Layouts of unknown order are read as the default layout of their count.
void copyUsableLayout(AVChannelLayout *to, const AVChannelLayout &from)
{
    av_channel_layout_uninit(to);
    if (from.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(to, from.nb_channels);
    else
        av_channel_layout_copy(to, &from);
}

bool isEndOrAgain(int ret)
{
    return ret == AVERROR_EOF || ret == AVERROR(EAGAIN);
}

// What a decoder says of damaged input: not always AVERROR_INVALIDDATA (the
// AAC decoder gives -1 for a broken element), never a lack of memory.
bool isDamage(int ret)
{
    return ret < 0 && !isEndOrAgain(ret) && ret != AVERROR(ENOMEM);
}

} // namespace

struct decoderprivate::StreamContext
{
    ~StreamContext() { av_channel_layout_uninit(&graphLayout); }

    CodecContextPtr decoder;
    FramePtr frame;
    // Both filter contexts belong to the graph.
    AVFilterContext *sinkContext = nullptr;
    AVFilterContext *sourceContext = nullptr;
    FilterGraphPtr graph;
    // Packets are rescaled to this base before decoding: one frame for video,
    // one sample for audio.
    AVRational packetTimeBase = {0, 1};
    // End of the last frame fed to the graph, in packetTimeBase; tells the
    // graph at the end of input how long that frame lasts.
    int64_t endPts = AV_NOPTS_VALUE;
    // What the graph was built for: a frame that differs gets a new graph.
    int graphWidth = 0;
    int graphHeight = 0;
    int graphFormat = -1;
    int graphSampleRate = 0;
    AVChannelLayout graphLayout = {};

    // Audio of a fixed frame size is cut in a graph of its own, after the
    // conversion graph, so that a conversion graph rebuilt for a new source
    // format continues the same run of samples.
    FilterGraphPtr chunkGraph;
    AVFilterContext *chunkSource = nullptr;
    AVFilterContext *chunkSink = nullptr;
    bool chunkClosed = false;
    // The end of input was pushed into the graph.
    bool inputEnded = false;
    // Decoding times of the last packet and the one expected next, in
    // AV_TIME_BASE units, for inputs whose times may restart.
    int64_t lastDts = AV_NOPTS_VALUE;
    int64_t nextDts = AV_NOPTS_VALUE;
    // While a seek's landing is judged: the stream's packets are passed over
    // undecoded (it is judged already, or not at all), and whether one was
    // read.
    bool passedOver = false;
    bool packetRead = false;

    AVMediaType type() const { return decoder->codec_type; }
    AVFilterContext *outputSink() const { return chunkSink ? chunkSink : sinkContext; }
    void freeGraph()
    {
        sinkContext = nullptr;
        sourceContext = nullptr;
        graph.reset();
        endPts = AV_NOPTS_VALUE;
    }
    void freeGraphs()
    {
        freeGraph();
        chunkSource = nullptr;
        chunkSink = nullptr;
        chunkGraph.reset();
        chunkClosed = false;
        inputEnded = false;
        lastDts = AV_NOPTS_VALUE;
        nextDts = AV_NOPTS_VALUE;
    }
};

class decoderprivate::Private
{
public:
    ~Private() { av_channel_layout_uninit(&channelLayout); }

    qint64 computeDuration() const;

    int initFilter(StreamContext &context);
    int initVideoFilter(StreamContext &context);
    int initAudioFilter(StreamContext &context);
    int initChunkGraph(StreamContext &context);
    bool graphFits(const StreamContext &context, const AVFrame *frame) const;
    void rememberGraphInput(StreamContext &context, const AVFrame *frame);
    int feedFrame(StreamContext &context, int streamIndex);
    int retireGraph(StreamContext &context, int streamIndex);
    static int closeGraphInput(StreamContext &context);
    int endStream(StreamContext &context, int streamIndex);
    int pullOutput(StreamContext &context, int streamIndex, bool uncapped);
    int moveIntoChunkGraph(StreamContext &context);
    int pullHeldFrames();
    int readIntoReadyFrames();
    int receiveFrames(StreamContext &context, int streamIndex);
    int skipDamaged(int code);
    void mendDiscontinuity(StreamContext &context, AVPacket *packet);
    int drainStreams();
    void appendReadyFrame(const StreamContext &context, int streamIndex, FramePtr frame);
    bool hasSelectedStream() const;
    int inputIndexOf(int selected) const;
    int selectedOf(int inputIndex) const;
    StreamContext *streamContext(int index) const;
    void forgetReading(bool keepVideoGraphs);
    bool keepsGraphAcrossSeek(const StreamContext &context) const;
    void emptyGraph(StreamContext &context);
    bool isDroppedBeforeFiltering(const StreamContext &context) const;
    qint64 firstFrameBy(int selected, qint64 position) const;
    bool landedPast(qint64 pictureBy, qint64 soundBy);
    qint64 packetTicks(const AVPacket *packet) const;
    void resetInputState();

    // Settings
    VideoThreading videoThreading = VideoThreading::Frames;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational targetFrameRate = {0, 0};
    QSize targetSize = QSize(1920, 1080);
    AVSampleFormat audioSampleFormat = AV_SAMPLE_FMT_FLT;
    int audioOutputSampleRate = 0;
    int audioFrameSize = -1;
    AVChannelLayout channelLayout = {};

    // Input properties, filled by selectStream()
    int sourceSampleRate = -1;
    int sourceChannels = -1;
    AVRational sourceFrameRate = {0, 0};
    int angle = 0;
    int videoBitrate = 0;
    int audioBitrate = 0;
    QSize sourceSize;
    int audioStreamIndex = -1;
    int videoStreamIndex = -1;

    qint64 seekTarget = -1;
    qint64 dropVideoBefore = std::numeric_limits<qint64>::min();
    // While a seek's landing is judged, packets past this time end the
    // reading (PassedLandingWindow); NoTime otherwise.
    qint64 landingWindowEnd = NoTime;
    // The time of the first packet read for that judgement: where the seek
    // landed.
    qint64 landingFirstRead = NoTime;
    // Packets past this time end the input (stopReadingAt()); NoTime: none.
    qint64 readEnd = NoTime;
    qint64 inputDuration = -1;
    bool endOfInput = false;
    // Nothing was read of the input since it was opened: it stands at its
    // start.
    bool unread = true;
    // The first failure met while frames were still to be handed out; given
    // from then on, once they are.
    int pendingError = 0;
    int damagedRun = 0;
    // Added to every packet's times, in AV_TIME_BASE units, where the input's
    // times restarted.
    int64_t timestampOffset = 0;

    // Frames spare for reuse and lent to the caller; the ready ones wait to
    // be handed out.
    FramePool frames;

    PacketPtr packet;
    QString path;
    MediaInput::Interrupt interrupted;
    FormatInputPtr input;
    std::vector<std::unique_ptr<StreamContext>> streams;
    // The stream of the input that each stream is read from, by its index
    // when the input was first opened (-1 where none is); empty while each
    // is read from its own.
    std::vector<int> readFrom;
};

decoderprivate::decoderprivate() : d(std::make_unique<Private>()) { }

decoderprivate::~decoderprivate()
{
    if (d->input)
        close();
}

int decoderprivate::openInputFile(const QString &path, QString *fileProblem)
{
    if (d->input)
        close();

    MediaInput::Opened opened = MediaInput::open(path, MediaInput::StreamInfo::Read, d->interrupted);
    if (fileProblem)
        *fileProblem = opened.fileProblem;
    if (!opened.input) {
        opened.logFailure(path);
        return opened.error;
    }
    openInput(std::move(opened.input), path);
    return opened.error;
}

void decoderprivate::setInterrupt(const MediaInput::Interrupt &interrupted)
{
    d->interrupted = interrupted;
}

int decoderprivate::openInput(FormatInputPtr input, const QString &path)
{
    if (d->input)
        close();
    if (!input)
        return AVERROR(EINVAL);
    d->path = path;
    d->input = std::move(input);
    d->unread = true;
    d->readFrom.clear();
    d->streams.resize(d->input->nb_streams);
    d->inputDuration = d->computeDuration();
    return 0;
}

int decoderprivate::bestStream(AVMediaType type) const
{
    if (!d->input)
        return AVERROR_STREAM_NOT_FOUND;
    return MediaUtils::bestStream(d->input.get(), type);
}

int decoderprivate::unreadableStream(AVMediaType type) const
{
    return MediaUtils::unreadableStream(d->input.get(), type);
}

int decoderprivate::bestVideoStream() const
{
    if (!d->input)
        return AVERROR_STREAM_NOT_FOUND;
    return MediaUtils::bestVideoStream(d->input.get());
}

int decoderprivate::selectStream(int index)
{
    AVStream *stream = index >= 0 && size_t(index) < d->streams.size()
            ? MediaUtils::streamAt(d->input.get(), d->inputIndexOf(index))
            : nullptr;
    if (!stream)
        return AVERROR_STREAM_NOT_FOUND;
    if (d->streams[index])
        return 0;
    const AVMediaType type = stream->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
        return AVERROR_UNKNOWN;

    auto context = std::make_unique<StreamContext>();
    const AVRational guessedRate = type == AVMEDIA_TYPE_VIDEO
            ? av_guess_frame_rate(d->input.get(), stream, nullptr)
            : AVRational{0, 0};
    MediaUtils::OpenedDecoder opened = MediaUtils::openDecoder(stream, [&](AVCodecContext *decoder) {
        if (type == AVMEDIA_TYPE_VIDEO) {
            decoder->framerate = guessedRate;
            context->packetTimeBase = isValidRate(guessedRate) ? av_inv_q(guessedRate)
                                                               : stream->time_base;
            // libavcodec decodes on one thread unless told otherwise.
            decoder->thread_count = 0;
            decoder->thread_type = d->videoThreading == VideoThreading::Frames
                    ? FF_THREAD_FRAME | FF_THREAD_SLICE
                    : FF_THREAD_SLICE;
        } else {
            context->packetTimeBase = decoder->sample_rate > 0 ? AVRational{1, decoder->sample_rate}
                                                               : stream->time_base;
        }
        decoder->pkt_timebase = context->packetTimeBase;
    });
    if (!opened.context) {
        qCCritical(lcDecoder).noquote() << opened.why;
        return opened.error;
    }
    context->decoder = std::move(opened.context);
    const AVCodecContext *decoder = context->decoder.get();

    context->frame.reset(av_frame_alloc());
    if (!context->frame)
        return AVERROR(ENOMEM);

    if (type == AVMEDIA_TYPE_VIDEO) {
        d->videoStreamIndex = index;
        d->sourceFrameRate = guessedRate;
        d->videoBitrate = int(stream->codecpar->bit_rate);
        d->sourceSize = QSize(decoder->width, decoder->height);
        // Only a picture has an orientation; an audio stream must not reset it.
        d->angle = streamRotation(stream);
    } else {
        d->audioStreamIndex = index;
        d->sourceSampleRate = decoder->sample_rate;
        d->sourceChannels = stream->codecpar->ch_layout.nb_channels;
        d->audioBitrate = int(stream->codecpar->bit_rate);
        copyUsableLayout(&d->channelLayout, decoder->ch_layout);
    }
    d->streams[index] = std::move(context);
    return 0;
}

int decoderprivate::decode(AVMediaType *type, AVFrame **frame, qint64 *pts, qint64 *duration)
{
    if (d->frames.readyCount() == 0) {
        const int ret = d->readIntoReadyFrames();
        if (ret < 0) {
            if (type)
                *type = AVMEDIA_TYPE_UNKNOWN;
            return ret;
        }
    }
    return d->frames.handOutReady(type, frame, pts, duration);
}

void decoderprivate::recycleFrame(AVFrame *frame)
{
    d->frames.recycle(frame);
}

int decoderprivate::seek(qint64 position, int flags)
{
    d->seekTarget = position;
    if (d->input && !MediaInput::seeksInPlace(d->input.get()))
        return d->unread ? 0 : reopen();
    d->forgetReading(true);
    if (!d->input)
        return AVERROR(EINVAL);
    // The input no longer stands at its start, even where nothing is read.
    d->unread = false;
    return av_seek_frame(d->input.get(), -1, MediaTime::microsecondsFromTicks(position), flags);
}

int decoderprivate::seekToPictureAt(qint64 position, LandingStreams judged)
{
    const StreamContext *picture = judged.testFlag(PictureLanding)
            ? d->streamContext(d->videoStreamIndex)
            : nullptr;
    const StreamContext *sound = judged.testFlag(SoundLanding)
            ? d->streamContext(d->audioStreamIndex)
            : nullptr;
    // An input read from its start again lands before every position:
    // checking where it landed would decode the span up to it twice.
    if ((!picture && !sound) || !d->input || !MediaInput::seeksInPlace(d->input.get()))
        return seek(position, AVSEEK_FLAG_BACKWARD);
    const qint64 pictureBy = picture ? d->firstFrameBy(d->videoStreamIndex, position) : NoTime;
    const qint64 soundBy = sound ? d->firstFrameBy(d->audioStreamIndex, position) : NoTime;
    const qint64 earliest = startTime();
    return MediaUtils::seekBackUntilLanded(
            position, earliest, [this](qint64 from) { return seek(from, AVSEEK_FLAG_BACKWARD); },
            [&] { return d->landedPast(pictureBy, soundBy); },
            // As an untrimmed reading reads it.
            [&] { return d->unread || reopen() >= 0 ? 0 : seek(earliest, AVSEEK_FLAG_BACKWARD); });
}

int decoderprivate::reopen()
{
    if (!d->input)
        return AVERROR(EINVAL);
    MediaInput::Opened opened = MediaInput::openAgain(d->input.get(), d->path,
                                                      MediaInput::StreamInfo::Read, d->interrupted);
    std::vector<int> readFrom(d->streams.size(), -1);
    for (size_t i = 0; opened.input && i < d->streams.size(); ++i) {
        if (!d->streams[i])
            continue;
        readFrom[i] = MediaInput::sameStream(d->input.get(), d->inputIndexOf(int(i)),
                                             opened.input.get());
        if (readFrom[i] < 0) {
            opened.error = AVERROR_STREAM_NOT_FOUND;
            opened.input.reset();
        }
    }
    if (!opened.input) {
        qCCritical(lcDecoder).noquote()
                << "Cannot open the input again:" << d->path << opened.why();
        return opened.error;
    }
    d->forgetReading(false);
    d->input = std::move(opened.input);
    d->readFrom = std::move(readFrom);
    d->unread = true;
    return 0;
}

MediaInput::Opened decoderprivate::openSourceAgain() const
{
    if (!d->input) {
        MediaInput::Opened none;
        none.error = AVERROR(EINVAL);
        return none;
    }
    return MediaInput::openAgain(d->input.get(), d->path, MediaInput::StreamInfo::Read,
                                 d->interrupted);
}

QString decoderprivate::givenUpProblem() const
{
    return MediaInput::givenUpProblem(d->input.get());
}

qint64 decoderprivate::startTime() const
{
    if (!d->input)
        return 0;
    int64_t earliest = AV_NOPTS_VALUE;
    const auto take = [this, &earliest](int index) {
        const AVStream *stream = MediaUtils::streamAt(d->input.get(), index);
        if (!stream || stream->start_time == AV_NOPTS_VALUE)
            return;
        const int64_t start = av_rescale_q(stream->start_time, stream->time_base, TickTimeBase);
        if (earliest == AV_NOPTS_VALUE || start < earliest)
            earliest = start;
    };
    // The picture and the sound, selected or not; other streams (subtitles,
    // data) may start elsewhere.
    for (size_t i = 0; i < d->streams.size(); ++i) {
        if (d->streams[i])
            take(d->inputIndexOf(int(i)));
    }
    take(MediaUtils::bestVideoStream(d->input.get()));
    take(MediaUtils::bestStream(d->input.get(), AVMEDIA_TYPE_AUDIO));
    if (earliest != AV_NOPTS_VALUE)
        return earliest;
    return MediaUtils::startTime(d->input.get());
}

// Found when the input is opened, which may read it at its far end or
// through: not again.
qint64 decoderprivate::duration() const
{
    return d->inputDuration;
}

QSize decoderprivate::sourceSize() const
{
    return d->sourceSize;
}

int decoderprivate::rotation() const
{
    return d->angle;
}

void decoderprivate::setTargetSize(const QSize &size)
{
    d->targetSize = size;
}

void decoderprivate::stopReadingAt(qint64 position)
{
    d->readEnd = position;
}

void decoderprivate::dropVideoBefore(qint64 position)
{
    d->dropVideoBefore = position;
}

void decoderprivate::setVideoThreading(VideoThreading threading)
{
    d->videoThreading = threading;
}

void decoderprivate::setPixelFormat(AVPixelFormat format)
{
    d->pixelFormat = format;
}

void decoderprivate::setFrameRate(int numerator, int denominator)
{
    d->targetFrameRate = AVRational{numerator, denominator};
}

void decoderprivate::setAudioFormat(AVSampleFormat format, int sampleRate, int channels,
                                    int frameSize)
{
    d->audioSampleFormat = format;
    d->audioOutputSampleRate = sampleRate;
    d->audioFrameSize = frameSize;
    av_channel_layout_uninit(&d->channelLayout);
    av_channel_layout_default(&d->channelLayout, channels);
}

double decoderprivate::frameRate() const
{
    if (d->sourceFrameRate.den == 0)
        return 0.0;
    return av_q2d(d->sourceFrameRate);
}

AVRational decoderprivate::sourceFrameRate() const
{
    return d->sourceFrameRate;
}

AVPixelFormat decoderprivate::sourcePixelFormat() const
{
    const StreamContext *context = d->streamContext(d->videoStreamIndex);
    return context ? context->decoder->pix_fmt : AV_PIX_FMT_NONE;
}

AVSampleFormat decoderprivate::sourceSampleFormat() const
{
    const StreamContext *context = d->streamContext(d->audioStreamIndex);
    return context ? context->decoder->sample_fmt : AV_SAMPLE_FMT_NONE;
}

int decoderprivate::videoBitrate() const
{
    return d->videoBitrate;
}

int decoderprivate::audioBitrate() const
{
    return d->audioBitrate;
}

int decoderprivate::audioSampleRate() const
{
    return d->sourceSampleRate;
}

int decoderprivate::audioChannels() const
{
    return d->sourceChannels;
}

QString decoderprivate::videoCodecName() const
{
    const StreamContext *context = d->streamContext(d->videoStreamIndex);
    return context ? QString::fromUtf8(context->decoder->codec->name) : QString();
}

QString decoderprivate::audioCodecName() const
{
    const StreamContext *context = d->streamContext(d->audioStreamIndex);
    return context ? QString::fromUtf8(context->decoder->codec->name) : QString();
}

int decoderprivate::closeStreams(int index)
{
    if (index < 0) {
        for (auto &context : d->streams)
            context.reset();
        return 0;
    }
    if (index >= int(d->streams.size()))
        return AVERROR_STREAM_NOT_FOUND;
    d->streams[index].reset();
    return 0;
}

void decoderprivate::close()
{
    d->packet.reset();
    closeStreams(-1);
    d->streams.clear();
    d->frames.clear();
    d->input.reset();
    d->resetInputState();
}

int decoderprivate::streamRotation(const AVStream *stream)
{
    double angle = 0.0;
    bool tagged = false;
    const AVDictionaryEntry *tag = av_dict_get(stream->metadata, "rotate", nullptr, 0);
    if (tag && tag->value[0] != '\0' && qstrcmp(tag->value, "0") != 0)
        angle = QByteArray(tag->value).toDouble(&tagged);
    if (!tagged) {
        angle = 0.0;
        size_t size = 0;
        const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix && size >= 9 * sizeof(int32_t))
            angle = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    }
    if (!std::isfinite(angle))
        angle = 0.0;
    return normalizedAngle(angle);
}

int decoderprivate::normalizedAngle(double degrees)
{
    // The small bias turns angles just below a full turn into small negative ones.
    degrees -= std::floor(degrees / 360 + 0.0025) * 360;
    // Pictures are turned by right angles only, so every other angle is taken
    // to the nearest one; size, scale and transpose all follow from this.
    return int(std::lround(degrees / 90) % 4) * 90;
}

QString decoderprivate::videoFilterDescription(AVRational targetFrameRate, const QSize &targetSize,
                                               int angle, AVPixelFormat pixelFormat)
{
    QStringList filters;
    // Even at the source's nominal rate: frames of a variable-rate source are
    // then repeated or dropped to keep their times, and a constant-rate
    // source passes unchanged.
    if (targetFrameRate.den != 0)
        filters << QStringLiteral("fps=%1/%2").arg(targetFrameRate.num).arg(targetFrameRate.den);
    angle = normalizedAngle(angle);
    if (!targetSize.isEmpty()) {
        // Scaling comes before the transpose, so it works on the unrotated picture.
        const bool sideways = angle % 180 != 0;
        filters << QStringLiteral("scale=%1:%2")
                           .arg(sideways ? targetSize.height() : targetSize.width())
                           .arg(sideways ? targetSize.width() : targetSize.height());
    }
    if (angle == 90)
        filters << QStringLiteral("transpose=1");
    else if (angle == 270)
        filters << QStringLiteral("transpose=2");
    if (pixelFormat != AV_PIX_FMT_NONE) {
        if (const char *name = av_get_pix_fmt_name(pixelFormat))
            filters << QStringLiteral("format=") + QString::fromUtf8(name);
    }
    return filters.isEmpty() ? QStringLiteral("null") : filters.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------

qint64 decoderprivate::Private::computeDuration() const
{
    return MediaUtils::inputDuration(input.get(), path);
}

int decoderprivate::Private::initFilter(StreamContext &context)
{
    int ret = AVERROR_UNKNOWN;
    if (context.type() == AVMEDIA_TYPE_VIDEO)
        ret = initVideoFilter(context);
    else if (context.type() == AVMEDIA_TYPE_AUDIO)
        ret = initAudioFilter(context);
    if (ret < 0)
        return ret;
    rememberGraphInput(context, context.frame.get());
    if (context.type() == AVMEDIA_TYPE_AUDIO && audioFrameSize > 0 && !context.chunkGraph)
        ret = initChunkGraph(context);
    return ret;
}

// A pass-through graph whose sink hands out frames of exactly the audio
// frame size, in the output format.
int decoderprivate::Private::initChunkGraph(StreamContext &context)
{
    const int rate = av_buffersink_get_sample_rate(context.sinkContext);
    if (rate <= 0)
        return AVERROR(ENOMEM);
    const char *formatName = av_get_sample_fmt_name(audioSampleFormat);
    const QByteArray args = QStringLiteral("sample_fmt=%1:sample_rate=%2:channel_layout=%3:"
                                           "time_base=1/%2")
                                    .arg(QString::fromUtf8(formatName ? formatName : ""))
                                    .arg(rate)
                                    .arg(MediaUtils::channelLayoutText(channelLayout))
                                    .toUtf8();
    MediaUtils::FilterChain chunk;
    const int ret = MediaUtils::buildFilterChain(&chunk, "abuffer", args, "abuffersink", {});
    if (ret < 0) {
        qCCritical(lcDecoder).noquote() << "Cannot build the audio frame graph" << errorText(ret);
        return ret;
    }
    context.chunkSource = chunk.source;
    context.chunkSink = chunk.sink;
    context.chunkGraph = std::move(chunk.graph);
    context.chunkClosed = false;
    return 0;
}

bool decoderprivate::Private::graphFits(const StreamContext &context, const AVFrame *frame) const
{
    if (frame->format != context.graphFormat)
        return false;
    if (context.type() == AVMEDIA_TYPE_VIDEO)
        return frame->width == context.graphWidth && frame->height == context.graphHeight;
    if (frame->sample_rate != context.graphSampleRate)
        return false;
    AVChannelLayout layout = {};
    copyUsableLayout(&layout, frame->ch_layout);
    const bool sameLayout = av_channel_layout_compare(&layout, &context.graphLayout) == 0;
    av_channel_layout_uninit(&layout);
    return sameLayout;
}

void decoderprivate::Private::rememberGraphInput(StreamContext &context, const AVFrame *frame)
{
    context.graphFormat = frame->format;
    context.graphWidth = frame->width;
    context.graphHeight = frame->height;
    context.graphSampleRate = frame->sample_rate;
    copyUsableLayout(&context.graphLayout, frame->ch_layout);
}

// Runs the stream's decoded frame through its graph; a frame whose format,
// size or layout differs from what the graph was built for gets a new graph.
int decoderprivate::Private::feedFrame(StreamContext &context, int streamIndex)
{
    AVFrame *input = context.frame.get();
    int ret = 0;
    if (context.graph && !graphFits(context, input)) {
        qCInfo(lcDecoder) << "The stream's format changes; rebuilding its filter graph, stream #"
                          << streamIndex;
        ret = retireGraph(context, streamIndex);
        if (ret < 0)
            return ret;
    }
    if (!context.graph) {
        ret = initFilter(context);
        if (ret < 0)
            return ret;
    }

    input->pts = input->best_effort_timestamp;
    if (input->pts != AV_NOPTS_VALUE) {
        const int64_t length = context.type() == AVMEDIA_TYPE_AUDIO
                ? av_rescale_q(input->nb_samples, AVRational{1, input->sample_rate},
                               context.packetTimeBase)
                : std::max<int64_t>(input->pkt_duration, 1);
        context.endPts = input->pts + length;
    }
    ret = av_buffersrc_add_frame_flags(context.sourceContext, input, 0);
    if (ret < 0) {
        qCCritical(lcDecoder).noquote() << "Error while feeding the filtergraph" << errorText(ret);
        return ret;
    }
    return pullOutput(context, streamIndex, false);
}

// The end time lets the fps filter repeat the last frame for its full length.
int decoderprivate::Private::closeGraphInput(StreamContext &context)
{
    return context.endPts != AV_NOPTS_VALUE
            ? av_buffersrc_close(context.sourceContext, context.endPts, 0)
            : av_buffersrc_add_frame_flags(context.sourceContext, nullptr, 0);
}

// Ends the graph and takes all it still holds, then frees it; the next frame
// builds a new one.
int decoderprivate::Private::retireGraph(StreamContext &context, int streamIndex)
{
    int ret = closeGraphInput(context);
    if (ret >= 0)
        ret = pullOutput(context, streamIndex, true);
    context.freeGraph();
    if (ret < 0 && !isEndOrAgain(ret)) {
        qCCritical(lcDecoder).noquote()
                << "Cannot finish the stream's filter graph" << errorText(ret);
        return ret;
    }
    return 0;
}

// Pushes the end of input into the stream's graph; what comes out of it is
// taken by later pulls.
int decoderprivate::Private::endStream(StreamContext &context, int streamIndex)
{
    // A stream that never produced a frame has no graph to flush.
    if (!context.graph || context.inputEnded)
        return 0;
    const int ret = closeGraphInput(context);
    if (ret < 0) {
        qCCritical(lcDecoder).noquote() << "Error while feeding the filtergraph" << errorText(ret);
        return ret;
    }
    context.inputEnded = true;
    return pullOutput(context, streamIndex, false);
}

// Takes filtered frames onto the ready list: up to the cap, or all when
// uncapped. Frames beyond the cap wait in the sink, which keeps one decoded
// frame that yields many small ones from piling up. Returns EAGAIN or EOF
// when the sink is empty, 0 when the cap stopped it.
int decoderprivate::Private::pullOutput(StreamContext &context, int streamIndex, bool uncapped)
{
    if (context.chunkSink) {
        const int ret = moveIntoChunkGraph(context);
        if (ret < 0)
            return ret;
    }
    AVFilterContext *sink = context.outputSink();
    const bool fixedAudioFrames = context.chunkSink != nullptr;
    while (uncapped || frames.readyCount() < MaxReadyFrames) {
        FramePtr frame = frames.take();
        if (!frame)
            return AVERROR(ENOMEM);
        const int ret = fixedAudioFrames
                ? av_buffersink_get_samples(sink, frame.get(), audioFrameSize)
                : av_buffersink_get_frame(sink, frame.get());
        if (ret < 0) {
            frames.giveBack(std::move(frame));
            if (!isEndOrAgain(ret))
                qCCritical(lcDecoder).noquote() << "Error while filtering" << errorText(ret);
            return ret;
        }
        appendReadyFrame(context, streamIndex, std::move(frame));
    }
    return 0;
}

// Moves everything the conversion graph has made into the frame-size graph;
// that one is ended only with the stream, not with a retired conversion graph.
int decoderprivate::Private::moveIntoChunkGraph(StreamContext &context)
{
    if (!context.sinkContext)
        return 0;
    const AVRational from = av_buffersink_get_time_base(context.sinkContext);
    const AVRational to = av_buffersink_get_time_base(context.chunkSink);
    for (;;) {
        FramePtr frame = frames.take();
        if (!frame)
            return AVERROR(ENOMEM);
        int ret = av_buffersink_get_frame(context.sinkContext, frame.get());
        if (ret >= 0) {
            if (frame->pts != AV_NOPTS_VALUE)
                frame->pts = av_rescale_q(frame->pts, from, to);
            ret = av_buffersrc_add_frame_flags(context.chunkSource, frame.get(), 0);
        }
        frames.giveBack(std::move(frame));
        if (ret == AVERROR_EOF && context.inputEnded && !context.chunkClosed) {
            context.chunkClosed = true;
            ret = av_buffersrc_add_frame_flags(context.chunkSource, nullptr, 0);
            return ret < 0 ? ret : 0;
        }
        if (isEndOrAgain(ret))
            return 0;
        if (ret < 0) {
            qCCritical(lcDecoder).noquote() << "Error while cutting audio frames" << errorText(ret);
            return ret;
        }
    }
}

// Pulls what the graphs still hold from earlier input.
int decoderprivate::Private::pullHeldFrames()
{
    for (size_t i = 0; i < streams.size() && frames.readyCount() == 0; ++i) {
        StreamContext *context = streams[i].get();
        if (!context || !context->graph)
            continue;
        const int ret = pullOutput(*context, int(i), false);
        if (ret < 0 && !isEndOrAgain(ret))
            return ret;
    }
    return 0;
}

// Fills the ready list: from the graphs first, then by reading packets. An
// error met after frames were made waits until they are handed out.
int decoderprivate::Private::readIntoReadyFrames()
{
    if (pendingError < 0)
        return pendingError;
    if (!hasSelectedStream())
        return AVERROR_EOF;
    int ret = pullHeldFrames();
    if (ret < 0)
        return pendingError = ret;
    if (frames.readyCount() > 0)
        return 0;
    if (endOfInput)
        return AVERROR_EOF;
    if (!packet) {
        packet.reset(av_packet_alloc());
        if (!packet)
            return AVERROR(ENOMEM);
    }

    AVPacket *current = packet.get();
    for (;;) {
        av_packet_unref(current);
        unread = false;
        ret = av_read_frame(input.get(), current);
        if (ret == AVERROR_INVALIDDATA) {
            ret = skipDamaged(ret);
            if (ret < 0)
                return pendingError = ret;
            continue;
        }
        if (ret >= 0 && readEnd != NoTime && packetTicks(current) > readEnd)
            ret = AVERROR_EOF;
        if (ret == AVERROR_EOF) {
            // The decoders and filters still hold the last frames.
            endOfInput = true;
            av_packet_unref(current);
            ret = drainStreams();
            if (ret < 0)
                pendingError = ret;
            if (frames.readyCount() > 0)
                return 0;
            return ret < 0 ? ret : AVERROR_EOF;
        }
        if (ret < 0) {
            qCCritical(lcDecoder).noquote() << "Decoding error:" << ret << errorText(ret);
            return pendingError = ret;
        }

        const int selected = selectedOf(current->stream_index);
        StreamContext *context = streamContext(selected);
        if (landingWindowEnd != NoTime) {
            if (context)
                context->packetRead = true;
            const qint64 time = packetTicks(current);
            if (landingFirstRead == NoTime)
                landingFirstRead = time;
            if (time > landingWindowEnd)
                return PassedLandingWindow;
            if (context && context->passedOver)
                continue;
        }
        if (!context)
            continue;
        if (input->iformat->flags & AVFMT_TS_DISCONT)
            mendDiscontinuity(*context, current);
        const AVStream *stream = input->streams[current->stream_index];
        av_packet_rescale_ts(current, stream->time_base, context->packetTimeBase);
        ret = avcodec_send_packet(context->decoder.get(), current);
        if (isDamage(ret)) {
            ret = skipDamaged(ret);
            if (ret < 0)
                return pendingError = ret;
            continue;
        }
        if (ret < 0) {
            qCCritical(lcDecoder).noquote() << "Decoding failed" << errorText(ret);
            return pendingError = ret;
        }
        ret = receiveFrames(*context, selected);
        if (ret < 0 && !isEndOrAgain(ret))
            pendingError = ret;
        if (frames.readyCount() > 0)
            return 0;
        if (pendingError < 0)
            return pendingError;
    }
}

// Transport streams joined end to end, and broadcast captures, start their
// times afresh inside the file. As the ffmpeg command does, a jump back, or
// one of more than MaxTimestampJump either way, is closed, so that times run
// on for every stream.
void decoderprivate::Private::mendDiscontinuity(StreamContext &context, AVPacket *packet)
{
    const AVRational timeBase = input->streams[packet->stream_index]->time_base;
    const auto shift = [packet, timeBase](int64_t by) {
        const int64_t ticks = av_rescale_q(by, AV_TIME_BASE_Q, timeBase);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += ticks;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += ticks;
    };
    if (timestampOffset != 0)
        shift(timestampOffset);
    if (packet->dts == AV_NOPTS_VALUE)
        return;

    int64_t dts = av_rescale_q(packet->dts, timeBase, AV_TIME_BASE_Q);
    if (context.nextDts != AV_NOPTS_VALUE) {
        const int64_t delta = dts - context.nextDts;
        if (delta < -MaxTimestampJump || delta > MaxTimestampJump
            || dts + AV_TIME_BASE / 10 < context.lastDts) {
            qCInfo(lcDecoder).nospace()
                    << "Times of stream #" << packet->stream_index << " jump by "
                    << double(delta) / AV_TIME_BASE << " s; they are made to run on";
            timestampOffset -= delta;
            shift(-delta);
            dts -= delta;
        }
    }
    context.lastDts = dts;
    context.nextDts = dts
            + (packet->duration > 0 ? av_rescale_q(packet->duration, timeBase, AV_TIME_BASE_Q) : 0);
}

int decoderprivate::Private::skipDamaged(int code)
{
    if (++damagedRun > MaxDamagedRun) {
        qCCritical(lcDecoder).noquote()
                << "Too much damaged data in a row, giving up:" << errorText(code);
        return code;
    }
    qCWarning(lcDecoder).noquote() << "Skipped damaged data:" << errorText(code);
    return 0;
}

int decoderprivate::Private::initVideoFilter(StreamContext &context)
{
    const AVFrame *frame = context.frame.get();
    const AVPixelFormat sourceFormat = AVPixelFormat(frame->format);
    const AVPixelFormat outputFormat = pixelFormat != AV_PIX_FMT_NONE ? pixelFormat : sourceFormat;
    const QString description = videoFilterDescription(targetFrameRate, targetSize, angle,
                                                       pixelFormat);

    const AVRational timeBase = context.packetTimeBase;
    const AVRational aspect = context.decoder->sample_aspect_ratio.den > 0
            ? context.decoder->sample_aspect_ratio
            : AVRational{0, 1};
    const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:"
                                           "pixel_aspect=%6/%7")
                                    .arg(frame->width)
                                    .arg(frame->height)
                                    .arg(int(sourceFormat))
                                    .arg(timeBase.num)
                                    .arg(timeBase.den)
                                    .arg(aspect.num)
                                    .arg(aspect.den)
                                    .toLatin1();
    MediaUtils::FilterChain chain;
    const int ret = MediaUtils::buildFilterChain(
            &chain, "buffer", args, "buffersink", description.toUtf8(),
            [outputFormat](AVFilterContext *sink) {
                const AVPixelFormat formats[] = {outputFormat, AV_PIX_FMT_NONE};
                return av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE,
                                           AV_OPT_SEARCH_CHILDREN);
            });
    if (ret < 0)
        return ret;
    context.sourceContext = chain.source;
    context.sinkContext = chain.sink;
    context.graph = std::move(chain.graph);
    return 0;
}

// The source describes what the decoder delivers; the output layout set by
// setAudioFormat() is what aformat converts to.
int decoderprivate::Private::initAudioFilter(StreamContext &context)
{
    const AVFrame *frame = context.frame.get();
    AVChannelLayout sourceLayout = {};
    copyUsableLayout(&sourceLayout, frame->ch_layout);
    const QString sourceLayoutText = MediaUtils::channelLayoutText(sourceLayout);
    av_channel_layout_uninit(&sourceLayout);
    const char *sampleFormatName = av_get_sample_fmt_name(AVSampleFormat(frame->format));
    const QByteArray args
            = QStringLiteral("time_base=%1/%2:sample_rate=%3:sample_fmt=%4:channel_layout=%5")
                      .arg(context.packetTimeBase.num)
                      .arg(context.packetTimeBase.den)
                      .arg(frame->sample_rate)
                      .arg(QString::fromLatin1(sampleFormatName ? sampleFormatName : ""))
                      .arg(sourceLayoutText)
                      .toUtf8();

    // Without a requested rate the decoder's rate is kept.
    const int outputRate = audioOutputSampleRate > 0 ? audioOutputSampleRate : frame->sample_rate;
    const char *outputFormatName = av_get_sample_fmt_name(audioSampleFormat);
    const QByteArray description
            = QStringLiteral("aformat=sample_fmts=%1:sample_rates=%2:channel_layouts=%3")
                      .arg(QString::fromUtf8(outputFormatName ? outputFormatName : ""))
                      .arg(outputRate)
                      .arg(MediaUtils::channelLayoutText(channelLayout))
                      .toUtf8();

    MediaUtils::FilterChain chain;
    const int ret = MediaUtils::buildFilterChain(&chain, "abuffer", args, "abuffersink",
                                                 description);
    if (ret < 0)
        return ret;
    context.sourceContext = chain.source;
    context.sinkContext = chain.sink;
    context.graph = std::move(chain.graph);
    return 0;
}

void decoderprivate::Private::appendReadyFrame(const StreamContext &context, int streamIndex,
                                               FramePtr frame)
{
    ReadyFrame ready;
    ready.stream = streamIndex;
    ready.type = context.type();
    // The sink's time base already accounts for the fps filter and resampling.
    const AVRational sinkTimeBase = av_buffersink_get_time_base(context.outputSink());
    if (frame->pts != AV_NOPTS_VALUE)
        ready.pts = av_rescale_q(frame->pts, sinkTimeBase, TickTimeBase);

    if (ready.type == AVMEDIA_TYPE_VIDEO) {
        const int64_t frameCount = std::max<int64_t>(frame->pkt_duration, 1);
        const AVRational frameTime = targetFrameRate.den != 0 && targetFrameRate.num != 0
                ? av_inv_q(targetFrameRate)
                : context.packetTimeBase;
        ready.duration = av_rescale_q(frameCount, frameTime, TickTimeBase);
    } else {
        const int rate = av_buffersink_get_sample_rate(context.outputSink());
        ready.duration = rate > 0 ? frame->nb_samples * MediaTime::TicksPerSecond / rate : 0;
    }
    ready.frame = std::move(frame);
    frames.addReady(std::move(ready));
}

int decoderprivate::Private::receiveFrames(StreamContext &context, int streamIndex)
{
    // A packet may carry more than one frame; leaving one in the decoder
    // would make the next send fail.
    for (;;) {
        int ret = avcodec_receive_frame(context.decoder.get(), context.frame.get());
        if (isDamage(ret)) {
            ret = skipDamaged(ret);
            if (ret < 0)
                return ret;
            continue;
        }
        if (ret < 0)
            return ret;
        damagedRun = 0;
        if (isDroppedBeforeFiltering(context)) {
            av_frame_unref(context.frame.get());
            continue;
        }
        ret = feedFrame(context, streamIndex);
        if (ret < 0 && !isEndOrAgain(ret))
            return ret;
    }
}

// Sends the end of input through every decoder and graph. Every stream is
// ended even when one fails, so that all that can be handed out is.
int decoderprivate::Private::drainStreams()
{
    int result = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        StreamContext *context = streams[i].get();
        if (!context)
            continue;
        int ret = avcodec_send_packet(context->decoder.get(), nullptr);
        if (ret >= 0)
            ret = receiveFrames(*context, int(i));
        if (ret >= 0 || isEndOrAgain(ret))
            ret = endStream(*context, int(i));
        if (ret < 0 && !isEndOrAgain(ret)) {
            qCCritical(lcDecoder).noquote()
                    << "Draining stream #" << i << "failed:" << errorText(ret);
            if (result == 0)
                result = ret;
        }
    }
    return result;
}

bool decoderprivate::Private::hasSelectedStream() const
{
    return std::any_of(streams.begin(), streams.end(),
                       [](const std::unique_ptr<StreamContext> &c) { return c != nullptr; });
}

int decoderprivate::Private::inputIndexOf(int selected) const
{
    return readFrom.empty() ? selected : readFrom[size_t(selected)];
}

int decoderprivate::Private::selectedOf(int inputIndex) const
{
    if (readFrom.empty())
        return inputIndex;
    const auto found = std::find(readFrom.begin(), readFrom.end(), inputIndex);
    return found != readFrom.end() ? int(found - readFrom.begin()) : -1;
}

decoderprivate::StreamContext *decoderprivate::Private::streamContext(int index) const
{
    if (index < 0 || index >= int(streams.size()))
        return nullptr;
    return streams[index].get();
}

// Drops everything read ahead, so that reading starts afresh at the input's
// read position.
void decoderprivate::Private::forgetReading(bool keepVideoGraphs)
{
    frames.dropReady();
    for (const auto &context : streams) {
        if (!context)
            continue;
        avcodec_flush_buffers(context->decoder.get());
        if (keepVideoGraphs && keepsGraphAcrossSeek(*context))
            emptyGraph(*context);
        else
            context->freeGraphs();
    }
    endOfInput = false;
    readEnd = NoTime;
    pendingError = 0;
    damagedRun = 0;
    timestampOffset = 0;
}

// Scaling, turning and format conversion keep nothing from one frame to the
// next, so such a graph serves after a seek as well as a new one, and its
// frame pools stay filled. An fps filter remembers times and cannot stay.
bool decoderprivate::Private::keepsGraphAcrossSeek(const StreamContext &context) const
{
    return context.type() == AVMEDIA_TYPE_VIDEO && context.graph && !context.inputEnded
            && targetFrameRate.den == 0;
}

// Takes out and drops whatever the graph still holds from before the seek.
void decoderprivate::Private::emptyGraph(StreamContext &context)
{
    FramePtr frame = frames.take();
    while (frame && av_buffersink_get_frame(context.sinkContext, frame.get()) >= 0)
        av_frame_unref(frame.get());
    frames.giveBack(std::move(frame));
    context.endPts = AV_NOPTS_VALUE;
    context.lastDts = AV_NOPTS_VALUE;
    context.nextDts = AV_NOPTS_VALUE;
}

bool decoderprivate::Private::isDroppedBeforeFiltering(const StreamContext &context) const
{
    if (context.type() != AVMEDIA_TYPE_VIDEO
        || dropVideoBefore == std::numeric_limits<qint64>::min())
        return false;
    const int64_t pts = context.frame->best_effort_timestamp;
    return pts != AV_NOPTS_VALUE
            && av_rescale_q(pts, context.packetTimeBase, TickTimeBase) < dropVideoBefore;
}

// The time by which a stream's first frame after a seek must start for the
// stream to be read from the position: the position itself, or the
// stream's first frame where the stream starts after it (a picture that
// starts after the sound), taken into the frames' own time base as its
// packets are.
qint64 decoderprivate::Private::firstFrameBy(int selected, qint64 position) const
{
    const StreamContext *context = streamContext(selected);
    if (!context)
        return position;
    const AVStream *stream = input->streams[inputIndexOf(selected)];
    if (stream->start_time == AV_NOPTS_VALUE)
        return position;
    const int64_t start = av_rescale_q(stream->start_time, stream->time_base,
                                       context->packetTimeBase);
    const qint64 first = av_rescale_q(start, context->packetTimeBase, TickTimeBase);
    return first > position ? first + StartRounding : position;
}

// Whether the first picture or the first sound decoded from the read
// position lies past the time it must start by (NoTime: the stream is not
// judged). Once a stream's first frame is seen, its packets are passed over
// undecoded. A stream with no packet read from a landing at or before its
// time until the packets of the input pass the latest of those times by
// MaxInterleaveLag, or until its end, has nothing near the position (a
// sound that ended long before it, a picture that starts after it): it
// does not make the landing late. One whose packets were read without a
// frame coming (a picture that needs the key frame before the landing)
// does, and so does a landing past its time. A failure to read is left for
// the reading that follows to meet.
bool decoderprivate::Private::landedPast(qint64 pictureBy, qint64 soundBy)
{
    struct Judged
    {
        StreamContext *context;
        qint64 by;
        bool seen;
    };
    std::vector<Judged> judged;
    for (const auto &context : streams) {
        if (!context)
            continue;
        const qint64 by = context->type() == AVMEDIA_TYPE_VIDEO ? pictureBy
                : context->type() == AVMEDIA_TYPE_AUDIO         ? soundBy
                                                                : NoTime;
        context->packetRead = false;
        context->passedOver = by == NoTime;
        if (by != NoTime)
            judged.push_back({context.get(), by, false});
    }
    const auto latest = std::max_element(judged.begin(), judged.end(),
                                         [](const Judged &a, const Judged &b) {
                                             return a.by < b.by;
                                         });
    landingWindowEnd = latest != judged.end() ? latest->by + MaxInterleaveLag : NoTime;
    landingFirstRead = NoTime;
    const auto finish = [this](bool past) {
        landingWindowEnd = NoTime;
        for (const auto &context : streams) {
            if (context)
                context->passedOver = false;
        }
        return past;
    };

    size_t seen = 0;
    while (seen < judged.size()) {
        if (frames.readyCount() == 0) {
            const int ret = readIntoReadyFrames();
            if (ret == PassedLandingWindow || ret == AVERROR_EOF)
                break;
            if (ret < 0)
                return finish(false);
        }
        qint64 pts = -1;
        const StreamContext *context = streamContext(
                frames.handOutReady(nullptr, nullptr, &pts, nullptr));
        for (Judged &entry : judged) {
            if (entry.context != context || entry.seen)
                continue;
            if (pts > entry.by)
                return finish(true);
            entry.seen = true;
            entry.context->passedOver = true;
            ++seen;
        }
    }
    return finish(std::any_of(judged.begin(), judged.end(), [this](const Judged &entry) {
        return !entry.seen
                && (entry.context->packetRead || landingFirstRead == NoTime
                    || landingFirstRead > entry.by);
    }));
}

// NoTime for a packet without a time, which lies past no time.
qint64 decoderprivate::Private::packetTicks(const AVPacket *packet) const
{
    const int64_t time = MediaUtils::packetTime(packet);
    if (time == AV_NOPTS_VALUE)
        return NoTime;
    return av_rescale_q(time, input->streams[packet->stream_index]->time_base, TickTimeBase);
}

void decoderprivate::Private::resetInputState()
{
    sourceSampleRate = -1;
    sourceChannels = -1;
    sourceFrameRate = AVRational{0, 0};
    angle = 0;
    videoBitrate = 0;
    audioBitrate = 0;
    sourceSize = QSize();
    audioStreamIndex = -1;
    videoStreamIndex = -1;
    seekTarget = -1;
    dropVideoBefore = std::numeric_limits<qint64>::min();
    inputDuration = -1;
    endOfInput = false;
    unread = true;
    readFrom.clear();
    pendingError = 0;
    damagedRun = 0;
    timestampOffset = 0;
    path.clear();
}
