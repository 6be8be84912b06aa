/*
 * Decodes one audio stream of an input and converts it through a filter graph into the output
 * sample format, rate and channel layout, handing out frames stamped in ticks. decode() reads
 * packets of the chosen stream, sends them to the decoder, pushes each decoded frame through the
 * graph and queues the results in a frame pool; frames are handed out one at a time and come back
 * through recycleFrame. Seeking drops read-ahead frames, decoder buffers and the graph, and an
 * input that cannot seek in place is read again from its start. The graph is built on the first
 * decoded frame, so the output format must be set before decoding.
 */
#include "core/decoderaudio.h"

#include "core/audiosample.h"
#include "core/avptr.h"
#include "core/corelogging.h"
#include "core/framepool.h"
#include "core/mediainput.h"
#include "core/mediautils.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using MediaUtils::errorText;
using MediaUtils::MaxInterleaveLag;

// Limit on converted frames waiting to be handed out. Past it, takeSpareFrame gives only spare
// frames, and with none left processFilter stops with ENOMEM.
constexpr int MaxReadyFrames = 100;
// Marks that landedPast has not yet seen a packet of another stream with a time.
constexpr qint64 NoTime = std::numeric_limits<qint64>::min();

QByteArray layoutDescription(const AVChannelLayout &layout)
{
    return MediaUtils::channelLayoutText(layout).toUtf8();
}

} // namespace

class decoderaudio::Private
{
public:
    // Decoding state for one stream: its decoder, the frame it decodes into, and the graph that
    // converts that frame.
    struct StreamContext
    {
        CodecContextPtr decoder;
        FramePtr frame;
        // Both filter contexts belong to the graph.
        AVFilterContext *sinkContext = nullptr;
        AVFilterContext *sourceContext = nullptr;
        FilterGraphPtr graph;

        // The graph owns both filter contexts, so the raw pointers are cleared together with it
        // and none is left pointing into a freed graph.
        void freeGraph()
        {
            sinkContext = nullptr;
            sourceContext = nullptr;
            graph.reset();
        }
    };

    ~Private() { av_channel_layout_uninit(&outputLayout); }

    void forgetReading();
    int initFilter(StreamContext &context);
    int processFilter(StreamContext &context, int streamIndex, bool flush);
    int receiveFrames(StreamContext &context, int streamIndex);
    int drain();
    FramePtr takeSpareFrame();
    int handOut(AVMediaType *type, AVFrame **frame, qint64 *position, qint64 *duration);
    bool landedPast(qint64 soundBy);
    qint64 ticks(int64_t samples) const;
    StreamContext *audioContext() const;

    // The rate and channel count the decoder reports for the selected stream; both are -1 until a
    // stream is selected and after close().
    int sourceSampleRate = -1;
    int sourceChannels = -1;
    // Samples per handed-out frame. When it is positive the sink is asked for exactly that many;
    // otherwise frames come out as the graph makes them.
    int outputFrameSize = -1;
    int audioStreamIndex = -1;
    // The input's stream the sound is read from: audioStreamIndex, unless
    // an opening again laid the streams out otherwise.
    int readFrom = -1;
    qint64 seekTarget = -1;
    // Packed float by default. A rate of 0 and a layout with no channels mean the source's rate
    // and channel count, which initFilter fills in.
    AVSampleFormat outputFormat = AV_SAMPLE_FMT_FLT;
    int outputSampleRate = 0;
    AVChannelLayout outputLayout = {};
    // Set when av_read_frame reports the end. From then on decode() returns AVERROR_EOF once the
    // ready frames are gone, until forgetReading or close clears the flag.
    bool endOfInput = false;
    // Nothing was read of the input since it was opened: it stands at its
    // start.
    bool unread = true;

    // Frames spare for reuse and lent to the caller; the ready ones wait to
    // be handed out.
    FramePool frames;

    // One packet, reused for every read in decode().
    PacketPtr packet;
    QString path;
    FormatInputPtr input;
    // Indexed by the input's stream number; a slot stays empty until selectStream opens a decoder
    // for it.
    std::vector<std::unique_ptr<StreamContext>> streams;
};

decoderaudio::decoderaudio() : d(std::make_unique<Private>()) { }

decoderaudio::~decoderaudio()
{
    close();
}

// The values are only stored. A graph already built keeps its format until a seek, a reopen or
// close frees it.
void decoderaudio::setAudioFormat(AVSampleFormat format, int sampleRate, int channels, int frameSize)
{
    d->outputFormat = format;
    d->outputSampleRate = sampleRate;
    av_channel_layout_uninit(&d->outputLayout);
    // The channel count is turned into the default layout for that many channels.
    av_channel_layout_default(&d->outputLayout, channels);
    d->outputFrameSize = frameSize;
}

int decoderaudio::openInputFile(const QString &path)
{
    // close() also runs inside openInput; on a decoder that is already closed it only resets the
    // fields again.
    close();
    return openInput(MediaInput::open(path, MediaInput::StreamInfo::Read), path);
}

int decoderaudio::openInput(MediaInput::Opened opened, const QString &path)
{
    close();
    // A failed open leaves the decoder closed and returns the error from the open.
    if (!opened.input) {
        opened.logFailure(path);
        return opened.error;
    }
    d->path = path;
    d->input = std::move(opened.input);
    d->unread = true;
    // One empty slot per stream of the new input, filled by selectStream.
    d->streams.resize(d->input->nb_streams);
    return opened.error;
}

int decoderaudio::bestStream() const
{
    if (!d->input)
        return AVERROR_STREAM_NOT_FOUND;
    return MediaUtils::bestStream(d->input.get(), AVMEDIA_TYPE_AUDIO);
}

int decoderaudio::selectStream(int index)
{
    AVStream *stream = MediaUtils::streamAt(d->input.get(), index);
    if (!stream)
        return AVERROR_STREAM_NOT_FOUND;
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return AVERROR_UNKNOWN;
    // Calling it again for an already opened stream keeps the decoder it has.
    if (d->streams[index])
        return 0;

    // The decoder's time base is set to 1/sample_rate, so packets rescaled into it and the frames
    // they yield count samples. When the rate is unknown, the stream's own time base is used
    // instead.
    MediaUtils::OpenedDecoder opened
            = MediaUtils::openDecoder(stream, [stream](AVCodecContext *decoder) {
                  // Packets are rescaled to one sample per tick, so frame times count samples.
                  decoder->time_base = decoder->sample_rate > 0
                          ? AVRational{1, decoder->sample_rate}
                          : stream->time_base;
                  decoder->pkt_timebase = decoder->time_base;
              });
    if (!opened.context) {
        qCCritical(lcDecoder).noquote() << opened.why;
        return opened.error;
    }
    auto context = std::make_unique<Private::StreamContext>();
    context->decoder = std::move(opened.context);
    const AVCodecContext *decoder = context->decoder.get();
    context->frame.reset(av_frame_alloc());
    if (!context->frame)
        return AVERROR(ENOMEM);

    // Selecting a stream also points readFrom at it, so reading follows the newly selected stream.
    d->audioStreamIndex = index;
    d->readFrom = index;
    d->sourceSampleRate = decoder->sample_rate;
    d->sourceChannels = decoder->ch_layout.nb_channels;
    d->streams[index] = std::move(context);
    return 0;
}

int decoderaudio::decode(AVMediaType *type, AVFrame **frame, qint64 *position, qint64 *duration)
{
    // Converted frames are handed out first, without reading, because one packet can yield several
    // of them.
    if (d->frames.readyCount() > 0)
        return d->handOut(type, frame, position, duration);

    Private::StreamContext *context = d->audioContext();
    // When no stream is selected or the input is already drained, nothing more comes, and the type
    // is set to unknown.
    if (!context || d->endOfInput) {
        if (type)
            *type = AVMEDIA_TYPE_UNKNOWN;
        return AVERROR_EOF;
    }
    if (!d->packet) {
        d->packet.reset(av_packet_alloc());
        if (!d->packet)
            return AVERROR(ENOMEM);
    }

    AVPacket *packet = d->packet.get();
    // Reads until at least one converted frame is ready. Packets of other streams are skipped, and
    // a packet that yields no frame, for instance while the sink gathers outputFrameSize samples,
    // leads straight to the next read.
    for (;;) {
        av_packet_unref(packet);
        // Marks the input as moved from its start, so that a later seek on an input that cannot
        // seek in place opens it again.
        d->unread = false;
        int ret = av_read_frame(d->input.get(), packet);
        if (ret == AVERROR_EOF) {
            // The decoder and the graph still hold the last samples.
            d->endOfInput = true;
            av_packet_unref(packet);
            ret = d->drain();
            if (ret < 0)
                return ret;
            if (d->frames.readyCount() > 0)
                break;
            if (type)
                *type = AVMEDIA_TYPE_UNKNOWN;
            return AVERROR_EOF;
        }
        if (ret < 0)
            return ret;
        if (packet->stream_index != d->readFrom)
            continue;
        if (type)
            *type = AVMEDIA_TYPE_AUDIO;

        const AVStream *stream = d->input->streams[packet->stream_index];
        // Example: a packet stamped 500 in a 1/1000 time base becomes 24000 on a 48 kHz decoder.
        av_packet_rescale_ts(packet, stream->time_base, context->decoder->time_base);
        ret = avcodec_send_packet(context->decoder.get(), packet);
        if (ret < 0) {
            qCCritical(lcDecoder).noquote() << "Decoding failed" << errorText(ret);
            return ret;
        }
        // EAGAIN and EOF from receiveFrames only mean the decoder needs more input; they end the
        // packet, not the reading.
        ret = d->receiveFrames(*context, d->audioStreamIndex);
        if (d->frames.readyCount() > 0)
            break;
        if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
            return ret;
    }
    return d->handOut(type, frame, position, duration);
}

// Puts a frame lent out by decode() back into the pool for reuse.
void decoderaudio::recycleFrame(AVFrame *frame)
{
    d->frames.recycle(frame);
}

int decoderaudio::seek(qint64 position, int flags)
{
    d->seekTarget = position;
    // The read-ahead is dropped before anything else, so even a failed seek leaves no stale frames
    // behind.
    d->forgetReading();
    if (!d->input)
        return AVERROR(EINVAL);
    // An input that cannot seek in place is read from its start instead. It is not opened again
    // when nothing has been read yet or no stream is chosen.
    if (!MediaInput::seeksInPlace(d->input.get()))
        return d->unread || d->readFrom < 0 ? 0 : reopen();
    // The input no longer stands at its start, even where nothing is read.
    d->unread = false;
    // With stream index -1, av_seek_frame takes microseconds, so the position is converted from
    // ticks.
    return av_seek_frame(d->input.get(), -1, MediaTime::microsecondsFromTicks(position), flags);
}

int decoderaudio::seekToSoundAt(qint64 position)
{
    // An input read from its start again lands before every position.
    if (!d->audioContext() || !d->input || !MediaInput::seeksInPlace(d->input.get()))
        return seek(position, AVSEEK_FLAG_BACKWARD);
    // The sound must start by the later of the position and the stream's start, so a position
    // before the start is treated as the start.
    const qint64 soundBy = std::max(position, startTime());
    const qint64 earliest = MediaUtils::startTime(d->input.get());
    // The callbacks are, in order: a backward seek to a given time; the test whether that seek
    // landed past soundBy; and a way back to the start. That way back does nothing when the input
    // is unread, reopens it otherwise, and seeks to the earliest time if the reopen fails.
    return MediaUtils::seekBackUntilLanded(
            position, earliest, [this](qint64 from) { return seek(from, AVSEEK_FLAG_BACKWARD); },
            [&] { return d->landedPast(soundBy); },
            [&] { return d->unread || reopen() >= 0 ? 0 : seek(earliest, AVSEEK_FLAG_BACKWARD); });
}

int decoderaudio::reopen()
{
    if (!d->input)
        return AVERROR(EINVAL);
    MediaInput::Opened opened = MediaInput::openAgain(d->input.get(), d->path,
                                                      MediaInput::StreamInfo::Read,
                                                      MediaInput::interruptOf(d->input.get()));
    // The sound is read from the stream that stands for it there.
    const int again = MediaInput::sameStream(d->input.get(), d->readFrom, opened.input.get());
    if (opened.input && d->readFrom >= 0 && again < 0) {
        opened.error = AVERROR_STREAM_NOT_FOUND;
        opened.input.reset();
    }
    if (!opened.input) {
        qCCritical(lcDecoder).noquote()
                << "Cannot open the input again:" << d->path << opened.why();
        return opened.error;
    }
    // The read-ahead is dropped before the input it came from is replaced.
    d->forgetReading();
    d->input = std::move(opened.input);
    d->readFrom = again;
    d->unread = true;
    return 0;
}

// Returns ticks: the read stream's own start when it has one, otherwise the input's start.
qint64 decoderaudio::startTime() const
{
    const AVStream *stream = MediaUtils::streamAt(d->input.get(), d->readFrom);
    if (stream && stream->start_time != AV_NOPTS_VALUE)
        return av_rescale_q(stream->start_time, stream->time_base, MediaUtils::TickTimeBase);
    return MediaUtils::startTime(d->input.get());
}

int decoderaudio::frameToSample(const AVFrame *frame, AudioSample *sample) const
{
    if (!frame || !sample || d->outputSampleRate <= 0)
        return AVERROR(EINVAL);
    // The output format is packed: every channel is interleaved in plane 0.
    const int bytesPerFrame = av_get_bytes_per_sample(AVSampleFormat(frame->format))
            * frame->ch_layout.nb_channels;
    // Example: 1024 stereo float samples take 1024 × 4 × 2 = 8192 bytes; a frame whose plane 0
    // holds less is rejected.
    const qint64 size = qint64(frame->nb_samples) * bytesPerFrame;
    if (bytesPerFrame <= 0 || !frame->data[0] || size > frame->linesize[0])
        return AVERROR(EINVAL);
    // The pts is already counted in output samples after the graph, so both time and duration go
    // through ticks().
    sample->time = d->ticks(frame->pts);
    sample->duration = d->ticks(frame->nb_samples);
    sample->data = QByteArray(reinterpret_cast<const char *>(frame->data[0]), int(size));
    return 0;
}

int decoderaudio::sourceSampleRate() const
{
    return d->sourceSampleRate;
}

int decoderaudio::sourceChannels() const
{
    return d->sourceChannels;
}

// The packet and decoder contexts are freed before the input they came from. The output format set
// by setAudioFormat survives close().
void decoderaudio::close()
{
    d->packet.reset();
    d->streams.clear();
    d->frames.clear();
    d->input.reset();
    d->path.clear();
    d->audioStreamIndex = -1;
    d->readFrom = -1;
    d->sourceSampleRate = -1;
    d->sourceChannels = -1;
    d->seekTarget = -1;
    d->endOfInput = false;
}

// ---------------------------------------------------------------------------

// Drops everything read ahead, so that reading starts afresh at the input's
// read position.
void decoderaudio::Private::forgetReading()
{
    frames.dropReady();
    for (const auto &context : streams) {
        if (!context)
            continue;
        // Flushing the decoder and freeing the graph keeps samples from before the seek out of
        // what is read next. The graph is built again on the next frame, with the output format
        // current at that time.
        avcodec_flush_buffers(context->decoder.get());
        context->freeGraph();
    }
    endOfInput = false;
}

int decoderaudio::Private::initFilter(StreamContext &context)
{
    const AVCodecContext *decoder = context.decoder.get();
    if (decoder->codec_type != AVMEDIA_TYPE_AUDIO)
        return AVERROR_UNKNOWN;
    // An output rate or layout left unset takes the source's value. The value is written back, so
    // it stays in force for later graphs.
    if (outputSampleRate == 0)
        outputSampleRate = decoder->sample_rate;
    if (outputLayout.nb_channels == 0)
        av_channel_layout_default(&outputLayout, decoder->ch_layout.nb_channels);

    AVChannelLayout sourceLayout = {};
    // A layout of unspecified order is replaced by the default layout for its channel count, so
    // that abuffer gets a standard layout.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&sourceLayout, decoder->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&sourceLayout, &decoder->ch_layout);
    const QByteArray sourceLayoutText = layoutDescription(sourceLayout);
    av_channel_layout_uninit(&sourceLayout);
    const char *sourceFormatName = av_get_sample_fmt_name(decoder->sample_fmt);
    // Example: time_base=1/48000:sample_rate=48000:sample_fmt=fltp:channel_layout=stereo.
    const QByteArray args
            = QStringLiteral("time_base=%1/%2:sample_rate=%3:sample_fmt=%4:channel_layout=%5")
                      .arg(decoder->time_base.num)
                      .arg(decoder->time_base.den)
                      .arg(decoder->sample_rate)
                      .arg(QString::fromLatin1(sourceFormatName ? sourceFormatName : ""))
                      .arg(QString::fromUtf8(sourceLayoutText))
                      .toUtf8();

    const QByteArray outputLayoutText = layoutDescription(outputLayout);
    const char *outputFormatName = av_get_sample_fmt_name(outputFormat);
    const QByteArray description
            = QStringLiteral("aformat=sample_fmts=%1:channel_layouts=%2:sample_rates=%3")
                      .arg(QString::fromLatin1(outputFormatName ? outputFormatName : ""))
                      .arg(QString::fromUtf8(outputLayoutText))
                      .arg(outputSampleRate)
                      .toUtf8();

    // Both the aformat filter and the sink's own options restrict the output to the single chosen
    // format, layout and rate.
    MediaUtils::FilterChain chain;
    const int ret = MediaUtils::buildFilterChain(
            &chain, "abuffer", args, "abuffersink", description, [&](AVFilterContext *sink) {
                const AVSampleFormat formats[] = {outputFormat, AV_SAMPLE_FMT_NONE};
                int ret = av_opt_set_int_list(sink, "sample_fmts", formats, -1,
                                              AV_OPT_SEARCH_CHILDREN);
                if (ret >= 0)
                    ret = av_opt_set(sink, "ch_layouts", outputLayoutText.constData(),
                                     AV_OPT_SEARCH_CHILDREN);
                const int rates[] = {outputSampleRate, -1};
                if (ret >= 0)
                    ret = av_opt_set_int_list(sink, "sample_rates", rates, -1,
                                              AV_OPT_SEARCH_CHILDREN);
                return ret;
            });
    if (ret < 0)
        return ret;
    context.sourceContext = chain.source;
    context.sinkContext = chain.sink;
    context.graph = std::move(chain.graph);
    return 0;
}

int decoderaudio::Private::processFilter(StreamContext &context, int streamIndex, bool flush)
{
    // The graph is built on first use, which also means after each seek or reopen.
    if (!context.graph) {
        const int ret = initFilter(context);
        if (ret < 0)
            return ret;
    }
    // A null frame tells the source that input has ended, so the graph gives up the samples it
    // still holds.
    AVFrame *input = flush ? nullptr : context.frame.get();
    // The best-effort timestamp becomes the pts, counted in source samples because the decoder's
    // time base is 1/rate.
    if (input)
        input->pts = input->best_effort_timestamp;
    int ret = av_buffersrc_add_frame_flags(context.sourceContext, input, 0);
    if (ret < 0) {
        qCCritical(lcDecoder).noquote() << "Error while feeding the filtergraph" << errorText(ret);
        return ret;
    }
    // Takes every frame the sink has. The loop ends only through an error, normally EAGAIN when
    // the sink needs more input, or EOF after a flush.
    for (;;) {
        FramePtr frame = takeSpareFrame();
        if (!frame)
            return AVERROR(ENOMEM);
        ret = outputFrameSize > 0
                ? av_buffersink_get_samples(context.sinkContext, frame.get(), outputFrameSize)
                : av_buffersink_get_frame(context.sinkContext, frame.get());
        if (ret < 0) {
            // The frame that received nothing goes back to the spare ones.
            frames.giveBack(std::move(frame));
            return ret;
        }
        ReadyFrame ready;
        ready.stream = streamIndex;
        ready.type = AVMEDIA_TYPE_AUDIO;
        // Example: at a 48000 output rate, a pts of 96000 is two seconds, that is 2 ×
        // TicksPerSecond ticks.
        ready.pts = ticks(frame->pts);
        ready.duration = ticks(frame->nb_samples);
        ready.frame = std::move(frame);
        frames.addReady(std::move(ready));
    }
}

int decoderaudio::Private::receiveFrames(StreamContext &context, int streamIndex)
{
    // A packet may carry more than one frame; leaving one in the decoder
    // would make the next send fail.
    for (;;) {
        int ret = avcodec_receive_frame(context.decoder.get(), context.frame.get());
        // EAGAIN means the packet is used up; EOF comes after a drain.
        if (ret < 0)
            return ret;
        ret = processFilter(context, streamIndex, false);
        // EAGAIN and EOF from the filter are normal, so only other filter errors stop the loop.
        if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
            return ret;
    }
}

int decoderaudio::Private::drain()
{
    StreamContext *context = audioContext();
    // A null packet puts the decoder into draining mode, so it gives up the frames it has
    // buffered.
    int ret = avcodec_send_packet(context->decoder.get(), nullptr);
    if (ret >= 0) {
        ret = receiveFrames(*context, audioStreamIndex);
        if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR(EAGAIN))
            return ret;
    }
    // A stream that never produced a frame has no graph to flush.
    if (context->graph) {
        ret = processFilter(*context, audioStreamIndex, true);
        if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR(EAGAIN))
            return ret;
    }
    return 0;
}

// Whether the first sound read from the read position lies past the time
// it must start by. Where no sound comes near, the sound ends before the
// read position, and the first packet of any stream tells whether the seek
// landed past the position, over sound that lies before it. Packets are read
// without decoding: each sound packet decodes by itself. A failure to read
// is left for the reading that follows to meet.
bool decoderaudio::Private::landedPast(qint64 soundBy)
{
    // A packet of its own, so the decoder's reused packet is left untouched.
    PacketPtr read(av_packet_alloc());
    if (!read)
        return false;
    qint64 first = NoTime;
    for (;;) {
        const int ret = av_read_frame(input.get(), read.get());
        if (ret == AVERROR_EOF)
            break;
        if (ret < 0)
            return false;
        const int64_t time = MediaUtils::packetTime(read.get());
        const AVStream *stream = input->streams[read->stream_index];
        const bool isSound = read->stream_index == readFrom;
        av_packet_unref(read.get());
        // Packets without a time tell nothing and are skipped.
        if (time == AV_NOPTS_VALUE)
            continue;
        const qint64 ticks = av_rescale_q(time, stream->time_base, MediaUtils::TickTimeBase);
        // The first sound packet with a time settles the question.
        if (isSound)
            return ticks > soundBy;
        if (first == NoTime)
            first = ticks;
        // Once other streams run more than MaxInterleaveLag past soundBy, no sound is expected
        // near it and the first timed packet decides. Example: with soundBy at 10 s and the first
        // video packet at 12 s, the seek landed past.
        if (ticks > soundBy + MaxInterleaveLag)
            break;
    }
    return first != NoTime && first > soundBy;
}

// New frames stop once enough wait to be handed out; a spare one still serves.
FramePtr decoderaudio::Private::takeSpareFrame()
{
    if (!frames.hasSpare() && frames.readyCount() > MaxReadyFrames)
        return nullptr;
    return frames.take();
}

int decoderaudio::Private::handOut(AVMediaType *type, AVFrame **frame, qint64 *position,
                                   qint64 *duration)
{
    // A frame of another stream would be taken for sound.
    if (frames.nextReadyStream() != audioStreamIndex)
        return -1;
    // The ready frame is lent to the caller, who returns it through recycleFrame.
    return frames.handOutReady(type, frame, position, duration);
}

// The graph's output counts time in samples of the output rate.
qint64 decoderaudio::Private::ticks(int64_t samples) const
{
    // -1 stands for an unknown time or rate. Example: 48000 samples at a 48000 rate give
    // TicksPerSecond.
    if (samples == AV_NOPTS_VALUE || outputSampleRate <= 0)
        return -1;
    return samples * MediaTime::TicksPerSecond / outputSampleRate;
}

decoderaudio::Private::StreamContext *decoderaudio::Private::audioContext() const
{
    // Null while no stream is selected, or when the index lies outside the stream slots.
    if (audioStreamIndex < 0 || audioStreamIndex >= int(streams.size()))
        return nullptr;
    return streams[audioStreamIndex].get();
}
