// Times the preview engine from a seek to the picture at the target, against
// an in-process libav decode to the same target (seek to the key frame before
// it, decode with libavcodec's automatic threads up to the frame at the
// target, scale that one frame to the preview size). Runs are paired and
// alternate which side goes first; the ratio is taken per pair.
//
// A second row per clip follows the GUI thread's calls into the engine during
// those seeks and during 10 s of playback driven as the player drives it (a
// picture every 20 ms, the sound taken as its time passes): how long the
// thread waited inside a call, that is the time it spent off the processor
// in the calls where it gave the processor up itself (a lock held by a loop),
// and the longest call. A call that was only preempted waited for no lock.
//
// Usage: bench_preview_seek [SEEKS]   (default 9 seeks per clip)

#include "core/avptr.h"
#include "core/coredecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int Seconds = 24;
constexpr int FrameRate = 25;
constexpr qint64 TicksPerSecond = 10000000;
const QSize PreviewSize(960, 540);
// Time for the engine's loops to fill their caches between runs, so that
// neither side runs beside the other's leftover work.
constexpr int SettleMs = 700;
constexpr int PlaybackSeconds = 10;
// The player's frame timer, and how often its silent clock takes sound.
constexpr int FrameTickMs = 20;
constexpr int SoundTickMs = 20;

qint64 nanoseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Times the calling thread gave the processor up, as when it blocks on a lock.
long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// The GUI thread's calls into the engine: the longest call and, per call,
// the time the thread waited.
class GuiThreadCalls
{
public:
    template<typename Call>
    void measure(Call call)
    {
        const long switchesBefore = voluntarySwitches();
        const qint64 wallStart = nanoseconds(CLOCK_MONOTONIC);
        const qint64 cpuStart = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        call();
        const qint64 wall = nanoseconds(CLOCK_MONOTONIC) - wallStart;
        const qint64 cpu = nanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        const bool blocked = voluntarySwitches() != switchesBefore;
        ++m_calls;
        m_longestCallMs = std::max(m_longestCallMs, wall / 1e6);
        if (blocked) {
            ++m_blockedCalls;
            m_longestWaitMs = std::max(m_longestWaitMs, std::max<qint64>(wall - cpu, 0) / 1e6);
        }
    }

    int calls() const { return m_calls; }
    int blockedCalls() const { return m_blockedCalls; }
    double longestWaitMs() const { return m_longestWaitMs; }
    double longestCallMs() const { return m_longestCallMs; }

private:
    int m_calls = 0;
    int m_blockedCalls = 0;
    double m_longestWaitMs = 0;
    double m_longestCallMs = 0;
};

bool makeClip(const QString &path, int keyFrameSeconds)
{
    const QString gop = QString::number(keyFrameSeconds * FrameRate);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner",
                  "-loglevel",
                  "error",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  QStringLiteral("testsrc2=size=1920x1080:rate=%1:duration=%2,noise=alls=8:allf=t")
                          .arg(FrameRate)
                          .arg(Seconds),
                  "-f",
                  "lavfi",
                  "-i",
                  QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(Seconds),
                  "-c:v",
                  "libx264",
                  "-preset",
                  "veryfast",
                  "-pix_fmt",
                  "yuv420p",
                  "-g",
                  gop,
                  "-keyint_min",
                  gop,
                  "-sc_threshold",
                  "0",
                  "-c:a",
                  "aac",
                  "-ac",
                  "2",
                  path});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The plain way: one demuxer and one decoder kept open, as the engine keeps its own.
class DirectDecoder
{
public:
    bool open(const QString &path)
    {
        AVFormatContext *raw = nullptr;
        if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
            return false;
        m_input.reset(raw);
        if (avformat_find_stream_info(raw, nullptr) < 0)
            return false;
        m_stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0)
            return false;
        const AVStream *stream = raw->streams[m_stream];
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        m_decoder.reset(avcodec_alloc_context3(codec));
        if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), stream->codecpar) < 0)
            return false;
        m_decoder->thread_count = 0;
        m_decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        m_packet.reset(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        m_image.resize(size_t(PreviewSize.width()) * PreviewSize.height() * 4);
        return avcodec_open2(m_decoder.get(), codec, nullptr) >= 0 && m_packet && m_frame;
    }

    // Decodes up to the frame shown at the position and converts it.
    bool pictureAt(qint64 position)
    {
        const AVStream *stream = m_input->streams[m_stream];
        if (av_seek_frame(m_input.get(), -1, position / 10, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(m_decoder.get());
        const int64_t target = av_rescale_q(position, AVRational{1, int(TicksPerSecond)},
                                            stream->time_base);
        const int64_t frameTicks = av_rescale_q(1, av_inv_q(stream->avg_frame_rate),
                                                stream->time_base);
        bool sent = true;
        while (sent) {
            int ret = av_read_frame(m_input.get(), m_packet.get());
            if (ret < 0) {
                avcodec_send_packet(m_decoder.get(), nullptr);
                sent = false;
            } else {
                if (m_packet->stream_index == m_stream)
                    avcodec_send_packet(m_decoder.get(), m_packet.get());
                av_packet_unref(m_packet.get());
            }
            while (avcodec_receive_frame(m_decoder.get(), m_frame.get()) >= 0) {
                if (m_frame->best_effort_timestamp + frameTicks > target)
                    return convert();
                av_frame_unref(m_frame.get());
            }
        }
        return false;
    }

private:
    bool convert()
    {
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), m_frame->width, m_frame->height,
                                            AVPixelFormat(m_frame->format), PreviewSize.width(),
                                            PreviewSize.height(), AV_PIX_FMT_BGRA, SWS_BICUBIC,
                                            nullptr, nullptr, nullptr));
        uint8_t *planes[4] = {m_image.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {PreviewSize.width() * 4, 0, 0, 0};
        sws_scale(m_scaler.get(), m_frame->data, m_frame->linesize, 0, m_frame->height, planes,
                  strides);
        av_frame_unref(m_frame.get());
        return true;
    }

    FormatInputPtr m_input;
    CodecContextPtr m_decoder;
    PacketPtr m_packet;
    FramePtr m_frame;
    SwsContextPtr m_scaler;
    std::vector<uint8_t> m_image;
    int m_stream = -1;
};

class EngineRun
{
public:
    bool open(const QString &path)
    {
        QObject::connect(
                &m_engine, &coredecoder::cacheReady, &m_engine, [this] { m_ready.release(); },
                Qt::DirectConnection);
        if (m_engine.open(path) < 0)
            return false;
        m_engine.setAudioFormat(AV_SAMPLE_FMT_FLT, 2, 48000);
        m_engine.seek(0);
        m_engine.run();
        return m_ready.tryAcquire(1, 30000);
    }

    // The player's way: seek, wait for the engine's signal, take the picture.
    bool pictureAt(qint64 position)
    {
        m_gui.measure([&] { m_engine.seek(position); });
        if (!m_ready.tryAcquire(1, 30000))
            return false;
        QImage image;
        qint64 framePosition = -1;
        m_gui.measure([&] { m_engine.imageAt(position, &image, &framePosition); });
        return !image.isNull() && framePosition <= position;
    }

    // Plays from the start on a software clock, as the player does without
    // sound: the picture at the clock every frame tick, and the sound behind
    // the clock dropped on a thread of its own, as the renderer's does.
    bool play(int seconds)
    {
        m_engine.seek(0);
        if (!m_ready.tryAcquire(1, 30000))
            return false;
        QElapsedTimer clock;
        clock.start();
        std::atomic<bool> playing{true};
        std::thread sound([&] {
            while (playing) {
                m_engine.discardAudioBefore(clock.nsecsElapsed() / 100);
                std::this_thread::sleep_for(std::chrono::milliseconds(SoundTickMs));
            }
        });
        int pictures = 0;
        for (int tick = 1; clock.elapsed() < seconds * 1000; ++tick) {
            QImage image;
            qint64 framePosition = -1;
            const qint64 now = clock.nsecsElapsed() / 100;
            m_gui.measure([&] {
                m_engine.imageAt(now, &image, &framePosition);
                m_engine.isAtEnd();
            });
            pictures += image.isNull() ? 0 : 1;
            const qint64 untilTick = qint64(tick) * FrameTickMs - clock.elapsed();
            if (untilTick > 0)
                QThread::msleep(untilTick);
        }
        playing = false;
        sound.join();
        return pictures > 0;
    }

    const GuiThreadCalls &guiThreadCalls() const { return m_gui; }

private:
    coredecoder m_engine;
    QSemaphore m_ready;
    GuiThreadCalls m_gui;
};

struct Spread
{
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

template<typename Run>
double timedMs(Run run, bool *ok)
{
    QElapsedTimer timer;
    timer.start();
    *ok = run() && *ok;
    return timer.nsecsElapsed() / 1e6;
}

bool benchClip(const QString &path, int keyFrameSeconds, int seeks)
{
    EngineRun engine;
    DirectDecoder direct;
    if (!engine.open(path) || !direct.open(path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return false;
    }
    std::vector<double> ours, anchor, ratios;
    bool ok = true;
    for (int i = 0; i < seeks; ++i) {
        // Spread over the clip and over the places within a group of pictures.
        const qint64 target = (TicksPerSecond * 13 / 10
                               + qint64(i) * (Seconds - 3) * TicksPerSecond / seeks)
                % ((Seconds - 2) * TicksPerSecond);
        double engineMs = 0, directMs = 0;
        for (int side = 0; side < 2; ++side) {
            QThread::msleep(SettleMs);
            if ((side == 0) == (i % 2 == 0))
                engineMs = timedMs([&] { return engine.pictureAt(target); }, &ok);
            else
                directMs = timedMs([&] { return direct.pictureAt(target); }, &ok);
        }
        ours.push_back(engineMs);
        anchor.push_back(directMs);
        ratios.push_back(engineMs / directMs);
    }
    if (!ok) {
        std::fprintf(stderr, "a seek gave no picture\n");
        return false;
    }
    const Spread o = spread(ours), a = spread(anchor), r = spread(ratios);
    std::printf("key frame every %2d s: engine %6.1f %6.1f %6.1f ms   in-process %6.1f %6.1f %6.1f "
                "ms   ratio %.2f %.2f %.2f\n",
                keyFrameSeconds, o.min, o.median, o.max, a.min, a.median, a.max, r.min, r.median,
                r.max);

    QThread::msleep(SettleMs);
    if (!engine.play(PlaybackSeconds)) {
        std::fprintf(stderr, "playback gave no picture\n");
        return false;
    }
    const GuiThreadCalls &gui = engine.guiThreadCalls();
    std::printf("key frame every %2d s: GUI thread, %d calls (%d seeks, %d s of playback): blocked "
                "in %d, longest wait %.2f ms (target 2 ms), longest call %.2f ms\n",
                keyFrameSeconds, gui.calls(), seeks, PlaybackSeconds, gui.blockedCalls(),
                gui.longestWaitMs(), gui.longestCallMs());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seeks = argc > 1 ? QByteArray(argv[1]).toInt() : 9;
    if (seeks < 1) {
        std::fprintf(stderr, "usage: bench_preview_seek [SEEKS]\n");
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("reel.*.info=false\nreel.*.debug=false"));
    av_log_set_level(AV_LOG_ERROR);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("preview seek to picture, %d s 1920x1080 %d fps H.264 + AAC, %d paired seeks, "
                "min / median / max\n",
                Seconds, FrameRate, seeks);
    for (const int keyFrameSeconds : {2, 10}) {
        const QString path = dir.filePath(QStringLiteral("gop%1.mp4").arg(keyFrameSeconds));
        if (!makeClip(path, keyFrameSeconds) || !benchClip(path, keyFrameSeconds, seeks))
            return 1;
    }
    return 0;
}
