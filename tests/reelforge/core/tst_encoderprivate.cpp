/*
 * Tests the encoder wrapper by encoding synthetic frames into real files and reading the results
 * back with ffprobe. SyntheticEncode drives the wrapper in the order a conversion uses. It opens
 * the output, adds and configures each stream, and then opens that stream's codec. It then
 * interleaves generated video and audio frames by presentation time and finalizes. Probe gathers
 * what ffprobe reports about codecs, formats, sizes and decoded sample counts. The test slots
 * compare those reports, and the wrapper's return codes, against table-driven expectations. This
 * covers the happy paths, refused inputs, vanished outputs and a failing trailer.
 */
#include "core/avptr.h"
#include "core/encoderprivate.h"
#include "waitbound.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include <cmath>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Defaults give 50 frames at 25 fps, so two seconds of 4:4:4 video at 320x240. That matches
// AudioInput's two seconds.
struct VideoInput
{
    QSize size{320, 240};
    AVRational rate{25, 1};
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV444P;
    int frames = 50;
};

// Input audio as requested. The encoder may settle on another rate, channel count or format, and
// the frames written follow the encoder's choice.
struct AudioInput
{
    int sampleRate = 44100;
    int channels = 2;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
    double seconds = 2.0;
};

// Drives the encoder the way a conversion does and feeds it synthetic frames.
class SyntheticEncode
{
public:
    encoderprivate encoder;
    // Stays -1 until addVideo opens a stream. writeAll then writes no video.
    int videoIndex = -1;
    // Stays -1 until an audio stream is opened. The tests that set up audio by hand assign it
    // themselves.
    int audioIndex = -1;
    // Filled by setPixelFormat with the format the encoder actually takes, which may differ from
    // the one requested.
    AVPixelFormat chosenPixelFormat = AV_PIX_FMT_NONE;
    // Kept so writeAll can turn a frame index into seconds. For example, frame 10 at 25/1 is at
    // 0.4 s.
    AVRational frameRate{0, 0};
    // Running sample count: it is both the next audio frame's pts and the total that decoded
    // output is checked against.
    qint64 audioSamplesWritten = 0;
    // Size of the last audio frame written. The containers test uses it as the tolerance for
    // priming and padding.
    int audioFrameSamples = 0;

    // The container is the file's extension unless given.
    bool open(const QString &path, const QString &container = QString())
    {
        // openOutputFile returns 0 on success. With no container given, "containers.mp4" is opened
        // as "mp4".
        return encoder.openOutputFile(path,
                                      container.isEmpty() ? QFileInfo(path).suffix() : container)
                == 0;
    }

    // Settings are applied between addStream and openVideoStream. failuresAreReturned shows that
    // opening without a frame rate fails, so they must precede the open. Returns false if no
    // encoder is found, the stream cannot be added or the codec does not open.
    bool addVideo(const QString &name, const VideoInput &input, int bitRate = 1000000)
    {
        const AVCodec *codec = encoder.findEncoder(encoder.defaultVideoCodec(), name);
        if (!codec || encoder.addStream(codec) < 0)
            return false;
        frameRate = input.rate;
        encoder.setFrameRate(frameRate.num, frameRate.den);
        // The requested format may be refused. The encoder's pick lands in chosenPixelFormat, and
        // writeVideoFrame follows the codec context rather than the input.
        encoder.setPixelFormat(input.pixelFormat, chosenPixelFormat);
        encoder.setFrameSize(input.size);
        encoder.setBitRate(bitRate);
        videoIndex = encoder.openVideoStream();
        return videoIndex >= 0;
    }

    // Same order as addVideo: find, add, configure, open. The default audio codec comes from the
    // container.
    bool addAudio(const QString &name, const AudioInput &input, int bitRate = 128000)
    {
        const AVCodec *codec = encoder.findEncoder(encoder.defaultAudioCodec(), name);
        if (!codec || encoder.addStream(codec) < 0)
            return false;
        AVSampleFormat format = input.sampleFormat;
        int rate = input.sampleRate;
        AVChannelLayout layout;
        av_channel_layout_default(&layout, input.channels);
        // The format, rate and layout are passed as variables. The audioFormat test shows that the
        // encoder hands back its chosen values through them.
        encoder.setAudioFormat(format, rate, layout, bitRate);
        // The layout was initialised here, so it is released here.
        av_channel_layout_uninit(&layout);
        audioIndex = encoder.openAudioStream();
        return audioIndex >= 0;
    }

    // Video and audio frames in time order, as a decoder delivers them.
    int writeAll(const VideoInput &video, const AudioInput &audio)
    {
        // A null context, as when no audio stream exists, gives an audio total of zero, so only
        // video is written.
        const AVCodecContext *audioContext = encoder.codecContext(audioIndex);
        // The total uses the encoder's rate, not the input's. Two seconds at 48000 Hz is 96000
        // samples even if 44100 was requested.
        const qint64 audioTotal = audioContext ? qint64(audio.seconds * audioContext->sample_rate)
                                               : 0;
        qint64 videoFrame = 0;
        const int videoTotal = videoIndex >= 0 ? video.frames : 0;
        // Audio goes out in whole frames, so it can overshoot the total by up to one frame. For
        // example, 88200 samples in 1024-sample frames become 87 frames, or 89088 samples.
        while (videoFrame < videoTotal || audioSamplesWritten < audioTotal) {
            const double videoTime = videoFrame < videoTotal
                    ? videoFrame * av_q2d(av_inv_q(frameRate))
                    : HUGE_VAL;
            const double audioTime = audioSamplesWritten < audioTotal
                    ? double(audioSamplesWritten) / audioContext->sample_rate
                    : HUGE_VAL;
            // Ties go to video. At 25 fps and 1024 samples at 44100 Hz, the order is: video 0 (0
            // s), audio (0 s), audio (0.023 s), video 1 (0.04 s) once audio reaches 0.046 s.
            const int ret = videoTime <= audioTime ? writeVideoFrame(videoFrame++)
                                                   : writeAudioFrame();
            if (ret < 0)
                return ret;
        }
        return 0;
    }

    int writeVideoFrame(qint64 index)
    {
        const AVCodecContext *context = encoder.codecContext(videoIndex);
        // The frame is built at the context's size and pixel format, not the input's. Odd sizes
        // made even and refused formats therefore still match what the encoder accepts.
        FramePtr frame(makeVideoFrame(context->width, context->height, context->pix_fmt, index));
        if (!frame)
            return AVERROR(ENOMEM);
        // pts counts frames, because the video time base is the inverse of the frame rate, as
        // videoSettings checks.
        frame->pts = index;
        return encoder.writeFrame(frame.get(), videoIndex);
    }

    // Always whole encoder frames: not every encoder takes a short last one.
    int writeAudioFrame()
    {
        const AVCodecContext *context = encoder.codecContext(audioIndex);
        // A frame size of 0 means the encoder sets no fixed size, and 1024 samples is used then.
        const int samples = context->frame_size > 0 ? context->frame_size : 1024;
        audioFrameSamples = samples;
        FramePtr frame(makeAudioFrame(context, samples, audioSamplesWritten));
        if (!frame)
            return AVERROR(ENOMEM);
        // Audio pts counts samples, so it also marks where this frame's tone starts.
        frame->pts = audioSamplesWritten;
        audioSamplesWritten += samples;
        return encoder.writeFrame(frame.get(), audioIndex);
    }

    // Returns an owned frame, or nullptr if a buffer or the scaler cannot be set up. Each index
    // gets a distinct picture so encoders have changing content.
    static AVFrame *makeVideoFrame(int width, int height, AVPixelFormat format, qint64 index)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // Hue steps 7 degrees per frame, wrapping at 360. Frame 60 has hue 60.
        image.fill(QColor::fromHsv(int(index * 7 % 360), 200, 220));
        QPainter painter(&image);
        // A white bar half the height tall and an eighth of the width wide moves 4 pixels per
        // frame. At 320 wide, frame 10 puts it at x = 40. qMax keeps the modulus nonzero.
        painter.fillRect(int(index * 4 % qMax(1, width)), height / 4, width / 8, height / 2,
                         Qt::white);
        painter.end();

        FramePtr frame(av_frame_alloc());
        frame->width = width;
        frame->height = height;
        frame->format = format;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return nullptr;
        // QImage's RGB32 pixels are read as BGRA bytes, as they lie in memory on little-endian
        // machines. The scaler converts them to the requested format at the same size.
        SwsContextPtr sws(sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, format,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!sws)
            return nullptr;
        const uint8_t *source[] = {image.constBits()};
        const int sourceStride[] = {int(image.bytesPerLine())};
        sws_scale(sws.get(), source, sourceStride, 0, height, frame->data, frame->linesize);
        // Ownership passes to the caller. Every earlier return lets FramePtr free the frame.
        return frame.release();
    }

    // Builds one frame of the codec's own format, rate and layout, filled with a tone that
    // continues from the given sample offset.
    static AVFrame *makeAudioFrame(const AVCodecContext *context, int samples, qint64 offset)
    {
        const int channels = context->ch_layout.nb_channels;
        FramePtr frame(av_frame_alloc());
        frame->format = context->sample_fmt;
        frame->sample_rate = context->sample_rate;
        frame->nb_samples = samples;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return nullptr;

        // Interleaved floats: sample i of channel c sits at i * channels + c.
        std::vector<float> tone(size_t(samples * channels));
        for (int i = 0; i < samples; ++i) {
            // Time comes from the absolute sample position, so the sine stays continuous across
            // frames. Channel c plays 440 * (c + 1) Hz, so the second channel is 880 Hz.
            const double t = double(offset + i) / context->sample_rate;
            for (int c = 0; c < channels; ++c)
                tone[size_t(i * channels + c)] = float(0.3 * std::sin(2 * M_PI * 440 * (c + 1) * t));
        }
        // This FFmpeg's resampler set-up takes its layouts non-const.
        AVChannelLayout layout;
        av_channel_layout_copy(&layout, &context->ch_layout);
        SwrContext *raw = nullptr;
        swr_alloc_set_opts2(&raw, &layout, context->sample_fmt, context->sample_rate, &layout,
                            AV_SAMPLE_FMT_FLT, context->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        SwrContextPtr swr(raw);
        if (!swr || swr_init(swr.get()) < 0)
            return nullptr;
        const uint8_t *source[] = {reinterpret_cast<const uint8_t *>(tone.data())};
        // The same rate on both sides means every input sample should come out. Fewer is treated
        // as failure.
        if (swr_convert(swr.get(), frame->data, samples, source, samples) != samples)
            return nullptr;
        return frame.release();
    }
};

// What ffprobe reads back from a written file.
struct Probe
{
    // True only when both ffprobe runs succeeded and returned JSON objects.
    bool ok = false;
    QString videoCodec;
    QString pixelFormat;
    QSize size;
    int videoFrames = 0;
    QString audioCodec;
    int channels = 0;
    int sampleRate = 0;
    qint64 audioSamples = 0; // decoded, summed over all audio frames
};

// Returns an empty object if ffprobe does not finish within WaitBound::ms(), crashes or exits
// nonzero. It is also empty if the output is not a JSON object.
QJsonObject runProbe(const QStringList &arguments)
{
    QProcess process;
    // Errors only, in JSON, so stdout holds nothing but the document.
    process.start("ffprobe", QStringList{"-v", "error", "-of", "json"} + arguments);
    if (!process.waitForFinished(WaitBound::ms()) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Two runs: one reads stream properties and counts video frames, the other lists every audio
// frame's sample count.
Probe probe(const QString &path)
{
    Probe result;
    // -count_frames makes ffprobe decode the streams so nb_read_frames is filled.
    const QJsonObject streams = runProbe({"-count_frames", "-show_entries",
                                          "stream=codec_type,codec_name,pix_fmt,width,height,"
                                          "channels,sample_rate,nb_read_frames",
                                          path});
    const QJsonObject frames = runProbe(
            {"-select_streams", "a", "-show_entries", "frame=nb_samples", path});
    // A failure of either run leaves ok false and every field at its default.
    if (streams.isEmpty() || frames.isEmpty())
        return result;
    for (const QJsonValue &value : streams.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() == "video") {
            result.videoCodec = stream.value("codec_name").toString();
            result.pixelFormat = stream.value("pix_fmt").toString();
            result.size = QSize(stream.value("width").toInt(), stream.value("height").toInt());
            // ffprobe writes nb_read_frames and sample_rate as JSON strings, hence the string
            // conversion. Width, height and channels are numbers.
            result.videoFrames = stream.value("nb_read_frames").toString().toInt();
        } else if (stream.value("codec_type").toString() == "audio") {
            result.audioCodec = stream.value("codec_name").toString();
            result.channels = stream.value("channels").toInt();
            result.sampleRate = stream.value("sample_rate").toString().toInt();
        }
    }
    // Summing nb_samples over decoded frames measures what a player would get, including any
    // priming or padding.
    for (const QJsonValue &frame : frames.value("frames").toArray())
        result.audioSamples += frame.toObject().value("nb_samples").toInt();
    result.ok = true;
    return result;
}

} // namespace

// Lets these FFmpeg types be used as QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(AVCodecID)
Q_DECLARE_METATYPE(AVPixelFormat)
Q_DECLARE_METATYPE(AVSampleFormat)
Q_DECLARE_METATYPE(AVRational)

class tst_EncoderPrivate : public QObject
{
    Q_OBJECT

private slots:
    void containers_data();
    void containers();
    void containerChoosesTheFormat_data();
    void containerChoosesTheFormat();
    void defaultCodecs_data();
    void defaultCodecs();
    void findEncoder_data();
    void findEncoder();
    void videoSettings_data();
    void videoSettings();
    void oddSizeIsEncodedEven_data();
    void oddSizeIsEncodedEven();
    void standInChoosesItsThreads_data();
    void standInChoosesItsThreads();
    void audioFormat_data();
    void audioFormat();
    void noFrameLeavesNoFile();
    void outputGoneIsNoSuccess_data();
    void outputGoneIsNoSuccess();
    void failuresAreReturned();
    void trailerFailureIsReported();

private:
    // Every file goes into the temporary directory, which is removed with it when the test object
    // is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Shared by all slots. Rows that reuse a name, such as "odd.mp4", write over the earlier file.
    QTemporaryDir m_dir;
};

// Each row gives the encoder names requested and the codec names ffprobe should report. An empty
// video column makes the row audio-only.
void tst_EncoderPrivate::containers_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("videoEncoder");
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");

    QTest::newRow("mp4") << "mp4"
                         << "h264_mf"
                         << "aac_mf"
                         << "h264"
                         << "aac";
    QTest::newRow("mov") << "mov"
                         << "h264_mf"
                         << "aac_mf"
                         << "h264"
                         << "aac";
    QTest::newRow("mkv") << "mkv"
                         << "h264_mf"
                         << "aac_mf"
                         << "h264"
                         << "aac";
    QTest::newRow("avi") << "avi"
                         << "h264_mf"
                         << "ac3_mf"
                         << "h264"
                         << "ac3";
    QTest::newRow("webm") << "webm"
                          << "libvpx"
                          << "libvorbis"
                          << "vp8"
                          << "vorbis";
    QTest::newRow("mpeg") << "mpeg"
                          << "mpeg2video"
                          << "mp2"
                          << "mpeg2video"
                          << "mp2";
    // Audio-only containers: no video stream is added, and ffprobe should report no video codec.
    QTest::newRow("mp3") << "mp3" << QString() << "mp3_mf" << QString() << "mp3";
    QTest::newRow("wav") << "wav" << QString() << "pcm_s16le" << QString() << "pcm_s16le";
    QTest::newRow("m4a") << "m4a" << QString() << "aac_mf" << QString() << "aac";
    QTest::newRow("wma") << "wma" << QString() << "wmav2" << QString() << "wmav2";
}

// A 4:4:4 source must still come out as playable 4:2:0, and draining must
// keep every frame up to the end.
void tst_EncoderPrivate::containers()
{
    // For example, the "avi" row requests h264_mf and ac3_mf and expects ffprobe to report h264
    // and ac3.
    QFETCH(QString, extension);
    QFETCH(QString, videoEncoder);
    QFETCH(QString, audioEncoder);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);

    const QString file = path("containers." + extension);
    const VideoInput video;
    const AudioInput audio;
    SyntheticEncode encode;
    QVERIFY(encode.open(file));
    // Audio-only rows skip the video stream, so writeAll sees videoIndex -1 and writes audio
    // alone.
    if (!videoEncoder.isEmpty())
        QVERIFY(encode.addVideo(videoEncoder, video));
    QVERIFY(encode.addAudio(audioEncoder, audio));
    QCOMPARE(encode.writeAll(video, audio), 0);
    // finalize has to flush the encoders and write the trailer. A nonzero result fails the row
    // before anything is probed.
    QCOMPARE(encode.encoder.finalize(), 0);

    const Probe result = probe(file);
    QVERIFY(result.ok);
    QCOMPARE(result.videoCodec, videoCodec);
    // VideoInput requests 4:4:4, so the yuv420p check also shows the encoder did not keep that
    // request for these codecs.
    if (!videoCodec.isEmpty()) {
        QCOMPARE(result.pixelFormat, QString("yuv420p"));
        QCOMPARE(result.videoFrames, video.frames);
    }
    QCOMPARE(result.audioCodec, audioCodec);
    // Decoders may add the encoder's priming or drop its padding: one frame.
    QVERIFY2(qAbs(result.audioSamples - encode.audioSamplesWritten) <= encode.audioFrameSamples,
             qPrintable(QString("decoded %1 samples of %2")
                                .arg(result.audioSamples)
                                .arg(encode.audioSamplesWritten)));
}

// The result column holds openOutputFile's expected return: 0, AVERROR_MUXER_NOT_FOUND or
// AVERROR(EINVAL). %1 in the path is replaced by the temporary directory.
void tst_EncoderPrivate::containerChoosesTheFormat_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("result");

    // Each program container keeps the muxer its extension gave a target.
    for (const char *container :
         {"mp4", "mov", "avi", "webm", "mkv", "mpeg", "mp3", "wav", "m4a", "wma", "MP4"})
        QTest::newRow(container) << container << "%1/format.mpd" << 0;
    // Muxers that write files of their own choosing, or none at all.
    for (const char *container : {"dash", "hls", "segment", "image2", "tee", "null", ""})
        QTest::newRow(container) << container << "%1/format.mp4" << AVERROR_MUXER_NOT_FOUND;
    // Only an absolute path is taken as a target.
    QTest::newRow("relative path") << "mp4"
                                   << "format.mp4" << AVERROR(EINVAL);
    // A URL with a protocol prefix is refused even though the file would land in the same place.
    QTest::newRow("file: URL") << "mp4"
                               << "file:%1/format.mp4" << AVERROR(EINVAL);
}

// The target's name chooses nothing: a ".mpd" target is written as an MP4
// file, never by the DASH muxer.
void tst_EncoderPrivate::containerChoosesTheFormat()
{
    QFETCH(QString, container);
    QFETCH(QString, path);
    QFETCH(int, result);

    encoderprivate encoder;
    QCOMPARE(encoder.openOutputFile(path.arg(m_dir.path()), container), result);
    // On refusal no output format may be left set.
    if (result < 0) {
        QVERIFY(!encoder.outputFormat());
        return;
    }
    // The container chooses the format as av_guess_format would for that extension, in lower case.
    // "MP4" and "mp4" should therefore give the same muxer.
    const QByteArray byExtension = "x." + container.toLower().toLatin1();
    QCOMPARE(encoder.outputFormat(), av_guess_format(nullptr, byExtension.constData(), nullptr));
}

// Each row expects the defaults the wrapper gives for a container, which may differ from FFmpeg's
// own defaults as the row tags say.
void tst_EncoderPrivate::defaultCodecs_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<AVCodecID>("video");
    QTest::addColumn<AVCodecID>("audio");

    QTest::newRow("mp4: MPEG-4 part 2 becomes H.264")
            << "mp4" << AV_CODEC_ID_H264 << AV_CODEC_ID_AAC;
    QTest::newRow("webm: VP9 and Opus become VP8 and Vorbis")
            << "webm" << AV_CODEC_ID_VP8 << AV_CODEC_ID_VORBIS;
    QTest::newRow("mpeg: MPEG-1 becomes MPEG-2")
            << "mpeg" << AV_CODEC_ID_MPEG2VIDEO << AV_CODEC_ID_MP2;
    // WAV has no video default, so AV_CODEC_ID_NONE is expected.
    QTest::newRow("wav") << "wav" << AV_CODEC_ID_NONE << AV_CODEC_ID_PCM_S16LE;
}

// Only openOutputFile is called before the defaults are read: no stream is needed.
void tst_EncoderPrivate::defaultCodecs()
{
    QFETCH(QString, extension);
    QFETCH(AVCodecID, video);
    QFETCH(AVCodecID, audio);

    encoderprivate encoder;
    QCOMPARE(encoder.openOutputFile(path("defaults." + extension), extension), 0);
    QCOMPARE(encoder.defaultVideoCodec(), video);
    QCOMPARE(encoder.defaultAudioCodec(), audio);
}

// The expected column is the FFmpeg encoder name found, or empty when none is found.
void tst_EncoderPrivate::findEncoder_data()
{
    QTest::addColumn<AVCodecID>("codec");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty: the codec's default") << AV_CODEC_ID_VP8 << QString() << "libvpx";
    QTest::newRow("auto in any case") << AV_CODEC_ID_AAC << "AUTO"
                                      << "aac";
    QTest::newRow("own encoder by name") << AV_CODEC_ID_VORBIS << "libvorbis"
                                         << "libvorbis";
    // These rows expect a request for h264_mf, in either case, to resolve to libx264, and mp3_mf
    // to libmp3lame.
    QTest::newRow("h264_mf") << AV_CODEC_ID_H264 << "h264_mf"
                             << "libx264";
    QTest::newRow("H264_MF") << AV_CODEC_ID_H264 << "H264_MF"
                             << "libx264";
    QTest::newRow("mp3_mf") << AV_CODEC_ID_MP3 << "mp3_mf"
                            << "libmp3lame";
    // The named encoder's codec decides, not the container's default.
    QTest::newRow("ac3_mf in an AAC container") << AV_CODEC_ID_AAC << "ac3_mf"
                                                << "ac3";
    // An unknown name is expected to give no encoder rather than falling back to the codec's
    // default.
    QTest::newRow("unknown name") << AV_CODEC_ID_H264 << "no_such_encoder" << QString();
}

void tst_EncoderPrivate::findEncoder()
{
    QFETCH(AVCodecID, codec);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    encoderprivate encoder;
    const AVCodec *found = encoder.findEncoder(codec, name);
    QCOMPARE(found ? QString::fromLatin1(found->name) : QString(), expected);
}

// Each row asks for a pixel format and frame rate and gives what the encoder should settle on.
void tst_EncoderPrivate::videoSettings_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");
    QTest::addColumn<AVPixelFormat>("requested");
    QTest::addColumn<AVRational>("rate");
    QTest::addColumn<AVPixelFormat>("chosen");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<AVRational>("encodedRate");

    // Acceptance is derived: setPixelFormat should report true only when the chosen format equals
    // the requested one. For example, 4:4:4 into h264_mf becomes NV12, so false.
    const auto row = [](const char *tag, const char *extension, const char *name,
                        AVPixelFormat requested, AVRational rate, AVPixelFormat chosen,
                        AVRational encodedRate) {
        QTest::newRow(tag) << QString(extension) << QString(name) << requested << rate << chosen
                           << (chosen == requested) << encodedRate;
    };
    const AVRational r25{25, 1};
    row("h264_mf takes 4:2:0", "mp4", "h264_mf", AV_PIX_FMT_YUV420P, r25, AV_PIX_FMT_YUV420P, r25);
    row("h264_mf refuses 4:4:4", "mp4", "h264_mf", AV_PIX_FMT_YUV444P, r25, AV_PIX_FMT_NV12, r25);
    row("h264_mf refuses 10 bit", "mp4", "h264_mf", AV_PIX_FMT_YUV420P10LE, r25, AV_PIX_FMT_NV12,
        r25);
    row("libx264 by name takes 4:4:4", "mkv", "libx264", AV_PIX_FMT_YUV444P, r25,
        AV_PIX_FMT_YUV444P, r25);
    // mpeg2video allows only certain rates, and 33 fps is expected to become 32. libvpx keeps 33.
    row("mpeg2video snaps the rate", "mpeg", "mpeg2video", AV_PIX_FMT_RGB24, {33, 1},
        AV_PIX_FMT_YUV420P, {32, 1});
    row("libvpx keeps any rate", "webm", "libvpx", AV_PIX_FMT_YUV420P, {33, 1}, AV_PIX_FMT_YUV420P,
        {33, 1});
    // Uncompressed pictures read back only in the formats the container names.
    row("rawvideo in mov refuses 4:2:0", "mov", "rawvideo", AV_PIX_FMT_YUV420P, r25,
        AV_PIX_FMT_UYVY422, r25);
    row("rawvideo in mov takes RGB", "mov", "rawvideo", AV_PIX_FMT_RGB24, r25, AV_PIX_FMT_RGB24,
        r25);
    row("rawvideo in avi takes 4:2:0", "avi", "rawvideo", AV_PIX_FMT_YUV420P, r25,
        AV_PIX_FMT_YUV420P, r25);
    row("rawvideo in mkv refuses RGB", "mkv", "rawvideo", AV_PIX_FMT_RGB24, r25, AV_PIX_FMT_YUV420P,
        r25);
}

// Only configures the stream and reads the codec context back. Nothing is opened or written.
void tst_EncoderPrivate::videoSettings()
{
    QFETCH(QString, extension);
    QFETCH(QString, name);
    QFETCH(AVPixelFormat, requested);
    QFETCH(AVRational, rate);
    QFETCH(AVPixelFormat, chosen);
    QFETCH(bool, accepted);
    QFETCH(AVRational, encodedRate);

    encoderprivate encoder;
    QCOMPARE(encoder.openOutputFile(path("settings." + extension), extension), 0);
    QVERIFY(encoder.addStream(encoder.findEncoder(encoder.defaultVideoCodec(), name)) >= 0);

    AVPixelFormat taken = AV_PIX_FMT_NONE;
    // The return value says whether the request was taken. The out parameter carries the format
    // actually set.
    QCOMPARE(encoder.setPixelFormat(requested, taken), accepted);
    QCOMPARE(taken, chosen);
    // setFrameRate adjusts the numerator and denominator in place, so afterwards they hold the
    // rate that will be encoded.
    encoder.setFrameRate(rate.num, rate.den);
    QCOMPARE(rate.num, encodedRate.num);
    QCOMPARE(rate.den, encodedRate.den);
    encoder.setBitRate(3000000);

    const AVCodecContext *context = encoder.codecContext(encoder.videoStreamIndex());
    QCOMPARE(context->pix_fmt, chosen);
    // The time base is the inverse of the encoded rate, so 32 fps gives 1/32.
    QCOMPARE(av_cmp_q(context->time_base, av_inv_q(encodedRate)), 0);
    // The row checks the tolerance the wrapper derives from this bit rate. The value 1000000 is
    // expected for 3000000.
    QCOMPARE(context->bit_rate, 3000000);
    QCOMPARE(context->bit_rate_tolerance, 1000000);
}

void tst_EncoderPrivate::oddSizeIsEncodedEven_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("encoded");

    // Each odd side drops one pixel: 1279 becomes 1278.
    QTest::newRow("odd sides lose a pixel") << QSize(1279, 719) << QSize(1278, 718);
    // Rounding down would leave nothing to encode.
    QTest::newRow("a single pixel becomes two") << QSize(1, 1) << QSize(2, 2);
}

// Writes five frames through the whole pipeline, so the size ffprobe reports is the one actually
// encoded.
void tst_EncoderPrivate::oddSizeIsEncodedEven()
{
    QFETCH(QSize, size);
    QFETCH(QSize, encoded);

    const QString file = path("odd.mp4");
    VideoInput video;
    video.size = size;
    // writeVideoFrame builds frames at the encoder's size, so the even size is what gets fed in.
    video.frames = 5;
    SyntheticEncode encode;
    QVERIFY(encode.open(file));
    QVERIFY(encode.addVideo("h264_mf", video));
    QCOMPARE(encode.writeAll(video, AudioInput()), 0);
    QCOMPARE(encode.encoder.finalize(), 0);

    const Probe result = probe(file);
    QVERIFY(result.ok);
    QCOMPARE(result.size, encoded);
    QCOMPARE(result.videoFrames, 5);
}

void tst_EncoderPrivate::standInChoosesItsThreads_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");
    // 4 is the count the other rows expect to be set explicitly.
    QTest::addColumn<int>("threads"); // 0: as many as the encoder chooses

    QTest::newRow("h264_mf's stand-in") << "mp4"
                                        << "h264_mf" << 0;
    QTest::newRow("libx264 by its name") << "mkv"
                                         << "libx264" << 4;
    QTest::newRow("libvpx") << "webm"
                            << "libvpx" << 4;
    QTest::newRow("mpeg2video") << "mpeg"
                                << "mpeg2video" << 4;
}

// Only opens the stream and reads thread_count from the context the wrapper configured. No frame
// is written.
void tst_EncoderPrivate::standInChoosesItsThreads()
{
    QFETCH(QString, extension);
    QFETCH(QString, name);
    QFETCH(int, threads);

    SyntheticEncode encode;
    QVERIFY(encode.open(path("threads." + extension)));
    VideoInput video;
    video.pixelFormat = AV_PIX_FMT_YUV420P;
    QVERIFY(encode.addVideo(name, video));
    QCOMPARE(encode.encoder.codecContext(encode.videoIndex)->thread_count, threads);
}

// Each row gives the requested rate, channel count and sample format, and what the encoder should
// hand back and write.
void tst_EncoderPrivate::audioFormat_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<AVSampleFormat>("sampleFormat");
    QTest::addColumn<int>("encodedRate");
    QTest::addColumn<int>("encodedChannels");
    QTest::addColumn<AVSampleFormat>("encodedFormat");

    const auto row = [](const char *tag, const char *extension, const char *name, int rate,
                        int channels, AVSampleFormat format, int encodedRate, int encodedChannels,
                        AVSampleFormat encodedFormat) {
        QTest::newRow(tag) << QString(extension) << QString(name) << rate << channels << format
                           << encodedRate << encodedChannels << encodedFormat;
    };
    const AVSampleFormat fltp = AV_SAMPLE_FMT_FLTP;
    // 22050 Hz into aac_mf is expected to come back as 48000, while 44100 is kept.
    row("aac_mf at 22050 Hz opens at 48000", "m4a", "aac_mf", 22050, 2, fltp, 48000, 2, fltp);
    row("aac_mf keeps 44100 and 5.1", "m4a", "aac_mf", 44100, 6, fltp, 44100, 6, fltp);
    row("wmav2 keeps 44100", "wma", "wmav2", 44100, 2, fltp, 44100, 2, fltp);
    row("wmav2 at 22050 Hz opens at 48000", "wma", "wmav2", 22050, 2, fltp, 48000, 2, fltp);
    row("mp2 takes its first rate and format", "mpeg", "mp2", 8000, 2, fltp, 44100, 2,
        AV_SAMPLE_FMT_S16);
    row("vorbis makes mono stereo", "webm", "libvorbis", 48000, 1, fltp, 48000, 2, fltp);
    row("vorbis makes 5.1 stereo", "webm", "libvorbis", 48000, 6, fltp, 48000, 2, fltp);
    // Six channels into mp3_mf are expected to come back as stereo in planar 32-bit samples.
    row("5.1 into mp3 gives stereo", "mp3", "mp3_mf", 44100, 6, AV_SAMPLE_FMT_S16, 44100, 2,
        AV_SAMPLE_FMT_S32P);
    // Eight channels into AC-3 should fall to six, not to a single channel.
    row("7.1 into AC-3 gives 5.1, not mono", "avi", "ac3_mf", 48000, 8, fltp, 48000, 6, fltp);
    row("pcm takes 16 bit", "wav", "pcm_s16le", 32000, 1, fltp, 32000, 1, AV_SAMPLE_FMT_S16);
}

// The values chosen are handed back, opened with, and found in the file.
void tst_EncoderPrivate::audioFormat()
{
    QFETCH(QString, extension);
    QFETCH(QString, name);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(AVSampleFormat, sampleFormat);
    QFETCH(int, encodedRate);
    QFETCH(int, encodedChannels);
    QFETCH(AVSampleFormat, encodedFormat);

    const QString file = path("audio." + extension);
    SyntheticEncode encode;
    QVERIFY(encode.open(file));
    QVERIFY(encode.encoder.addStream(
                    encode.encoder.findEncoder(encode.encoder.defaultAudioCodec(), name))
            >= 0);

    AVSampleFormat format = sampleFormat;
    int rate = sampleRate;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    encode.encoder.setAudioFormat(format, rate, layout, 128000);
    // Read before av_channel_layout_uninit clears the layout.
    const int handedBackChannels = layout.nb_channels;
    av_channel_layout_uninit(&layout);
    QCOMPARE(format, encodedFormat);
    QCOMPARE(rate, encodedRate);
    QCOMPARE(handedBackChannels, encodedChannels);

    // Opening with the handed-back values has to succeed, and writeAll then writes frames built
    // from the opened context.
    encode.audioIndex = encode.encoder.openAudioStream();
    QVERIFY(encode.audioIndex >= 0);
    AudioInput audio;
    // Half a second is enough for ffprobe to read the rate and channels. At 48000 Hz that is 24000
    // samples, rounded up to whole frames.
    audio.seconds = 0.5;
    QCOMPARE(encode.writeAll(VideoInput(), audio), 0);
    QCOMPARE(encode.encoder.finalize(), 0);

    const Probe result = probe(file);
    QVERIFY(result.ok);
    QCOMPARE(result.sampleRate, encodedRate);
    QCOMPARE(result.channels, encodedChannels);
}

// Two streams are opened but no frame is written before finalizing.
void tst_EncoderPrivate::noFrameLeavesNoFile()
{
    const QString file = path("empty.mp4");
    SyntheticEncode encode;
    QVERIFY(encode.open(file));
    QVERIFY(encode.addVideo("h264_mf", VideoInput()));
    QVERIFY(encode.addAudio("aac_mf", AudioInput()));
    // Nothing written is no finished conversion.
    QCOMPARE(encode.encoder.finalize(), AVERROR(ENODATA));
    // No output file is expected at the path when no frame was written.
    QVERIFY(!QFileInfo::exists(file));
}

// The replaced column picks the case. False removes the folder, and true moves the file aside and
// writes another file at its path.
void tst_EncoderPrivate::outputGoneIsNoSuccess_data()
{
    QTest::addColumn<bool>("replaced"); // else the folder is removed

    QTest::newRow("folder removed while writing") << false;
    QTest::newRow("another file put in its place") << true;
}

// Finishing checks that the path still names the file written: a file
// written into a removed folder or moved aside is not there to be used.
void tst_EncoderPrivate::outputGoneIsNoSuccess()
{
    QFETCH(bool, replaced);

    // A separate folder per row, so removing one does not touch the other row's files.
    const QString folder = path(replaced ? "replaced" : "removed");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/out.mp4";
    VideoInput video;
    video.frames = 5;
    SyntheticEncode encode;
    QVERIFY(encode.open(file));
    QVERIFY(encode.addVideo("h264_mf", video));
    QCOMPARE(encode.writeAll(video, AudioInput()), 0);

    // Both cases happen after the frames are written and before finalize, so only the finishing
    // steps can notice.
    if (replaced) {
        QVERIFY(QFile::rename(file, folder + "/aside.mp4"));
        QFile other(file);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not the output");
    } else {
        QVERIFY(QDir(folder).removeRecursively());
    }
    // Finishing must fail even though every frame was written without error.
    QVERIFY(encode.encoder.finalize() < 0);
    // verifyWrittenFile is expected to reject the path in both cases, whether nothing is there or
    // another file is.
    QVERIFY(encode.encoder.verifyWrittenFile(file) < 0);
    // The moved file is expected to pass, so the check accepts the file that was written even
    // under a new name.
    if (replaced)
        QCOMPARE(encode.encoder.verifyWrittenFile(folder + "/aside.mp4"), 0);
}

// Each block uses a fresh encoder and checks the exact error codes returned along a failing
// sequence.
void tst_EncoderPrivate::failuresAreReturned()
{
    {
        // A container the program does not write: no codecs can be guessed either.
        encoderprivate encoder;
        // After this refusal every later step fails with its own code instead of crashing:
        // addStream gives AVERROR_UNKNOWN, opening gives AVERROR_EXTERNAL and finalize gives
        // ENODATA.
        QCOMPARE(encoder.openOutputFile(path("unknown.mp4"), "nosuchformat"),
                 AVERROR_MUXER_NOT_FOUND);
        QCOMPARE(encoder.addStream(encoder.findEncoder(AV_CODEC_ID_H264, "h264_mf")),
                 AVERROR_UNKNOWN);
        QCOMPARE(encoder.openVideoStream(), AVERROR_EXTERNAL);
        QCOMPARE(encoder.openAudioStream(), AVERROR_EXTERNAL);
        QCOMPARE(encoder.finalize(), AVERROR(ENODATA));
    }
    {
        // Without a frame rate the encoder cannot open, and says so.
        encoderprivate encoder;
        QCOMPARE(encoder.openOutputFile(path("norate.mp4"), "mp4"), 0);
        QVERIFY(encoder.addStream(encoder.findEncoder(AV_CODEC_ID_H264, "h264_mf")) >= 0);
        encoder.setFrameSize(QSize(320, 240));
        // Only the out parameter is filled here. The call's result is not needed.
        AVPixelFormat chosen;
        encoder.setPixelFormat(AV_PIX_FMT_YUV420P, chosen);
        QVERIFY(encoder.openVideoStream() < 0);
        // A stream that never opened leaves nothing written, so finalize reports ENODATA.
        QCOMPARE(encoder.finalize(), AVERROR(ENODATA));
    }
    {
        // A file that cannot be created fails the first frame and every
        // later one, and finalizing writes nothing.
        const QString file = path("missing-folder/out.mp4");
        // Opening the output is expected to succeed even though the folder is missing. The failure
        // comes with the first frame.
        SyntheticEncode encode;
        QVERIFY(encode.open(file));
        QVERIFY(encode.addVideo("h264_mf", VideoInput()));
        // The first frame fails, and the second is expected to fail as well instead of retrying.
        QVERIFY(encode.writeVideoFrame(0) < 0);
        QVERIFY(encode.writeVideoFrame(1) < 0);
        // A null frame drains the encoder. It also returns the ENOENT from creating the file.
        QCOMPARE(encode.encoder.writeFrame(nullptr, encode.videoIndex), AVERROR(ENOENT));
        QCOMPARE(encode.encoder.finalize(), AVERROR(ENOENT));
        QVERIFY(!QFileInfo::exists(file));
    }
    {
        // A frame for a stream that does not exist is refused.
        SyntheticEncode encode;
        QVERIFY(encode.open(path("badindex.mp4")));
        QVERIFY(encode.addVideo("h264_mf", VideoInput()));
        FramePtr frame(SyntheticEncode::makeVideoFrame(320, 240, AV_PIX_FMT_YUV420P, 0));
        QCOMPARE(encode.encoder.writeFrame(frame.get(), 3), AVERROR(EINVAL));
        // writeFrame is expected to unreference the frame even when it refuses it, leaving a width
        // of 0.
        QCOMPARE(frame->width, 0); // unreferenced all the same
        QCOMPARE(encode.encoder.finalize(), AVERROR(ENODATA));
    }
    {
        // A frame of another size or format than the encoder's would be read
        // with the encoder's layout: refused, and no file is begun for it.
        const QString file = path("misfit.mp4");
        SyntheticEncode encode;
        QVERIFY(encode.open(file));
        QVERIFY(encode.addVideo("h264_mf", VideoInput()));
        // One frame with width and height swapped, and one in 4:4:4 where the encoder took another
        // format.
        for (const auto &[size, format] : {std::make_pair(QSize(240, 320), AV_PIX_FMT_YUV420P),
                                           std::make_pair(QSize(320, 240), AV_PIX_FMT_YUV444P)}) {
            FramePtr frame(SyntheticEncode::makeVideoFrame(size.width(), size.height(), format, 0));
            // Each misfit is expected to be refused with EINVAL before any output file is created.
            QCOMPARE(encode.encoder.writeFrame(frame.get(), encode.videoIndex), AVERROR(EINVAL));
        }
        QVERIFY(!QFileInfo::exists(file));
        // After the refusals a fitting frame is still accepted, so a refusal leaves the encoder
        // usable.
        QCOMPARE(encode.writeVideoFrame(0), 0);
    }
}

// The pipe's reader goes away before the trailer: the last bytes cannot be
// written, and finalizing must say so even though every drain succeeded.
void tst_EncoderPrivate::trailerFailureIsReported()
{
    // A FIFO stands in the place of the output file, so the test controls when its reader
    // disappears.
    const QString file = path("pipe.mkv");
    const QByteArray encoded = QFile::encodeName(file);
    // Creating the FIFO must succeed, or the rest of the test has no pipe to write to.
    QCOMPARE(mkfifo(encoded.constData(), 0600), 0);
    // Opening the read end without blocking returns at once. The encoder's later open for writing
    // then finds a reader instead of waiting for one.
    const int reader = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // Writing to a pipe with no reader raises SIGPIPE, which would end the process. Ignoring it
    // turns that into a write error.
    const auto previousHandler = signal(SIGPIPE, SIG_IGN);

    SyntheticEncode encode;
    QVERIFY(encode.open(file));
    QVERIFY(encode.addAudio("pcm_s16le", AudioInput()));
    AudioInput audio;
    // At 44100 Hz this is 4410 samples. With 1024-sample frames when the encoder sets no frame
    // size, that means five frames.
    audio.seconds = 0.1; // one cluster, written by the trailer
    QCOMPARE(encode.writeAll(VideoInput(), audio), 0);
    ::close(reader);
    // The reader is gone by now, so the trailer's writes fail even though every frame before it
    // succeeded.
    const int result = encode.encoder.finalize();

    // The earlier SIGPIPE handler is restored before checking, so a failed check does not leave
    // the signal ignored.
    signal(SIGPIPE, previousHandler);
    QVERIFY(result < 0);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_EncoderPrivate)
#include "tst_encoderprivate.moc"
