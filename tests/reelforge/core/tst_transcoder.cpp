#include "core/transcoder.h"
#include "core/transcodinginfo.h"
#include "mediafixtures.h"
#include "paintprobe.h"
#include "waitbound.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cmath>
#include <cstring>

namespace {

constexpr qint64 Second = 10000000; // 100-ns units

// A conversion task as the worker hands it over.
struct Task
{
    QString source;
    QString target;
    // The target's extension when empty.
    QString container;
    VideoCodecInfo video;
    AudioCodecInfo audio;
    bool useVideo = true;
    bool useAudio = true;
    qint64 trimStart = 0;
    qint64 trimEnd = 0;
    PipObjectPtr watermark;
    PipObjectPtr subtitles;
};

struct Run
{
    int result = 0;
    int steps = 0;
    QVector<qint64> progress;
    QString failure;
};

// Sets a transcoder up and drives it to the end the way the worker does.
Run convert(const Task &task)
{
    Run run;
    transcoder t;
    if (!task.audio.name.isEmpty())
        t.setAudioInfo(task.audio);
    if (!task.video.name.isEmpty())
        t.setVideoInfo(task.video);
    t.setUseVideo(task.useVideo);
    t.setUseAudio(task.useAudio);
    run.result = t.openInputFile(task.source);
    if (run.result < 0)
        return run;
    t.dumpInputFileInfo();
    run.result = t.openOutputFile(task.target,
                                  task.container.isEmpty() ? QFileInfo(task.target).suffix()
                                                           : task.container);
    if (run.result < 0)
        return run;
    t.setTrim(task.trimStart, task.trimEnd);
    t.rewind();
    t.setSubtitles(task.subtitles);
    t.setWatermark(task.watermark);

    bool done = false;
    while (!done) {
        run.result = t.processNextFrame(done);
        if (run.result < 0)
            break;
        ++run.steps;
        run.progress.append(t.progressValue());
    }
    const int finished = t.finish();
    if (run.result >= 0)
        run.result = finished;
    run.failure = t.failureText();
    return run;
}

VideoCodecInfo videoInfo(const QString &name, const QSize &resolution, int quality = 95)
{
    VideoCodecInfo info;
    info.name = name;
    info.resolution = resolution;
    info.quality = quality;
    return info;
}

AudioCodecInfo audioInfo(const QString &name, int kbps, int channels = 0, int sampleRate = 0)
{
    AudioCodecInfo info;
    info.name = name;
    info.bitrate = kbps;
    info.channels = channels;
    info.samplerate = sampleRate;
    return info;
}

// What ffprobe reads back, with decoded frames counted.
struct Probe
{
    QJsonObject format;
    QJsonObject video;
    QJsonObject audio;
    int streams = 0;

    int videoFrames() const { return video.value("nb_read_frames").toString().toInt(); }
    double startTime() const { return format.value("start_time").toString().toDouble(); }
    double videoStartTime() const { return video.value("start_time").toString().toDouble(); }
};

Probe probe(const QString &path)
{
    QProcess process;
    // Far enough to find a picture or sound that starts seconds late.
    process.start("ffprobe",
                  {"-v", "error", "-analyzeduration", "60000000", "-of", "json", "-count_frames",
                   "-show_entries",
                   "stream=codec_type,codec_name,pix_fmt,width,height,r_frame_rate,channels,"
                   "nb_read_frames,duration,start_time:format=duration,start_time",
                   path});
    Probe result;
    if (!process.waitForFinished(WaitBound::ms()) || process.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    result.format = root.value("format").toObject();
    const QJsonArray streams = root.value("streams").toArray();
    result.streams = streams.size();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type") == "video")
            result.video = stream;
        else if (stream.value("codec_type") == "audio")
            result.audio = stream;
    }
    return result;
}

// Seconds of sound that the file's first audio stream decodes to.
double decodedAudioSeconds(const QString &path)
{
    QProcess process;
    process.start("ffprobe",
                  {"-v", "error", "-select_streams", "a:0", "-show_entries",
                   "stream=sample_rate:frame=nb_samples", "-of", "json", path});
    if (!process.waitForFinished(WaitBound::ms()) || process.exitCode() != 0)
        return -1;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    const int rate = root.value("streams")[0]["sample_rate"].toString().toInt();
    qint64 samples = 0;
    for (const QJsonValue &frame : root.value("frames").toArray())
        samples += frame["nb_samples"].toInt();
    return rate > 0 ? double(samples) / rate : -1;
}

// One decoded frame of a file at a time in seconds, as ffmpeg sees it.
QImage frameAt(const QString &path, double seconds, const QString &pngPath)
{
    QProcess process;
    process.start("ffmpeg",
                  {"-hide_banner", "-loglevel", "error", "-y", "-ss", QString::number(seconds),
                   "-i", path, "-frames:v", "1", "-pix_fmt", "rgb24", pngPath});
    if (!process.waitForFinished(WaitBound::ms()) || process.exitCode() != 0)
        return QImage();
    return QImage(pngPath).convertToFormat(QImage::Format_RGB32);
}

// Share of the pixels in the area where some colour channel differs by more
// than a codec's error.
double changedShare(const QImage &a, const QImage &b, const QRect &area)
{
    if (a.size() != b.size() || a.isNull())
        return -1;
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 60 || qAbs(qGreen(p) - qGreen(q)) > 60
                || qAbs(qBlue(p) - qBlue(q)) > 60)
                ++changed;
        }
    }
    return double(changed) / (area.width() * area.height());
}

// A picture of this size shows its frame number above a band of noise: the
// left half's brightness the number modulo 16, the right half's the number
// divided by 16, in steps no codec blurs into each other. The noise makes
// every picture large, as pictures of a film are, so that a seek by position
// can land between two key frames.
const QSize NumberedSize(160, 120);
constexpr int NumberedHeight = 80;
constexpr int NumberedBase = 16;
constexpr int NumberedBlack = 16;
constexpr int NumberedStep = 13;

QString numberedPictures(double seconds)
{
    return QStringLiteral("nullsrc=size=%1x%2:rate=25:duration=%3,format=yuv420p,"
                          "geq=lum='if(gte(Y,%4),random(1)*255,"
                          "%5+%6*if(lt(X,W/2),mod(N,%7),floor(N/%7)))':cb=128:cr=128")
            .arg(NumberedSize.width())
            .arg(NumberedSize.height())
            .arg(seconds)
            .arg(NumberedHeight)
            .arg(NumberedBlack)
            .arg(NumberedStep)
            .arg(NumberedBase);
}

int numberShown(const uchar *brightness)
{
    // Away from the halves' edges, where codecs blur.
    const int margin = 8;
    const int half = NumberedSize.width() / 2;
    const auto level = [&](int left) {
        qint64 sum = 0;
        int count = 0;
        for (int y = margin; y < NumberedHeight - margin; ++y) {
            for (int x = left + margin; x < left + half - margin; ++x) {
                sum += brightness[y * NumberedSize.width() + x];
                ++count;
            }
        }
        return int(std::lround((double(sum) / count - NumberedBlack) / NumberedStep));
    };
    return level(0) + NumberedBase * level(half);
}

// The frame numbers of the pictures stored in a file made of numbered
// pictures, in the order shown, each once.
QVector<int> numbersShown(const QString &path)
{
    QProcess process;
    process.start("ffmpeg",
                  {"-hide_banner", "-loglevel", "error", "-i", path, "-map", "0:v:0", "-fps_mode",
                   "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    QVector<int> numbers;
    if (!process.waitForFinished(WaitBound::ms()) || process.exitCode() != 0)
        return numbers;
    const QByteArray pictures = process.readAllStandardOutput();
    // The brightness plane comes first, the two colour planes of a quarter
    // of its size each after it.
    const int size = NumberedSize.width() * NumberedSize.height() * 3 / 2;
    for (int at = 0; at + size <= pictures.size(); at += size)
        numbers.append(numberShown(reinterpret_cast<const uchar *>(pictures.constData()) + at));
    return numbers;
}

// A tone rising by 100 Hz a second from 200 Hz: its pitch tells the time in
// the sound that a stretch of it was taken from.
QString risingTone(double seconds)
{
    return QStringLiteral("aevalsrc='0.5*sin(2*PI*(200*t+50*t*t))':s=48000:d=%1").arg(seconds);
}

// The decoded sound of a file's first audio stream, mono at 48 kHz.
QVector<qint16> decodedSound(const QString &path)
{
    QProcess process;
    process.start("ffmpeg",
                  {"-hide_banner", "-loglevel", "error", "-i", path, "-map", "0:a:0", "-ac", "1",
                   "-ar", "48000", "-f", "s16le", "-"});
    QVector<qint16> samples;
    if (!process.waitForFinished(WaitBound::ms()) || process.exitCode() != 0)
        return samples;
    const QByteArray bytes = process.readAllStandardOutput();
    samples.resize(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
    return samples;
}

// The time in the rising tone of the decoded sound at the second given, from
// the tone's pitch over the 0.3 s that follow; -1 where there is too little.
double toneTimeAt(const QVector<qint16> &sound, double at)
{
    constexpr int Rate = 48000;
    constexpr double Window = 0.3;
    const int first = int(at * Rate);
    const int last = first + int(Window * Rate);
    if (first < 0 || last >= sound.size())
        return -1;
    int crossings = 0;
    for (int i = first + 1; i <= last; ++i) {
        if ((sound.at(i - 1) < 0) != (sound.at(i) < 0))
            ++crossings;
    }
    // The mean pitch is the pitch at the window's middle.
    const double pitch = crossings / (2 * Window);
    return (pitch - 200) / 100 - Window / 2;
}

bool rising(const QVector<qint64> &values)
{
    for (int i = 1; i < values.size(); ++i) {
        if (values[i] < values[i - 1])
            return false;
    }
    return true;
}

} // namespace

class tst_Transcoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void containers_data();
    void containers();
    void trim_data();
    void trim();
    void trimBetweenKeyFrames_data();
    void trimBetweenKeyFrames();
    void trimBeforeFirstPicture_data();
    void trimBeforeFirstPicture();
    void soundOnlyTrimOfLateSound_data();
    void soundOnlyTrimOfLateSound();
    void lateTrimOfShortSound_data();
    void lateTrimOfShortSound();
    void nothingKeptLeavesNoFile_data();
    void nothingKeptLeavesNoFile();
    void videoSettings_data();
    void videoSettings();
    void bitRateRule_data();
    void bitRateRule();
    void multichannelAudio_data();
    void multichannelAudio();
    void overlaysAreBurnedIn();
    void failureMidwayIsReturned();
    void setUpFailures_data();
    void setUpFailures();

private:
    QString target(const QString &name) const { return m_media.path(name); }

    MediaFixtures m_media;
    QString m_clip;         // 2 s, 320 x 240 at 25 fps, stereo
    double m_clipSound = 0; // seconds of sound the clip decodes to
    QString m_longClip;     // 6 s, 320 x 240 at 25 fps, stereo
    QString m_fastClip;     // 1 s at 240 fps
    QString m_sixAudio;     // 2 s, six channels, no video
    QString m_sixVideo;     // 2 s, video and six channels
};

void tst_Transcoder::initTestCase()
{
    QVERIFY(m_media.isValid());
    MediaFixtures::Clip clip;
    clip.audioChannels = 2;
    m_clip = m_media.make("clip.mp4", clip);
    clip.frames = 150;
    clip.bFrames = true;
    m_longClip = m_media.make("long.mp4", clip);
    clip.bFrames = false;
    clip.frames = 240;
    clip.fps = 240;
    clip.audioChannels = 0;
    m_fastClip = m_media.make("fast.mp4", clip);

    MediaFixtures::Clip turned;
    turned.rotation = 90;
    QVERIFY(!m_media.make("turned.mp4", turned).isEmpty());

    MediaFixtures::Clip rgb;
    rgb.videoCodec = "png"; // ffmpeg falls back to RGB for it
    QVERIFY(!m_media.make("rgb.mkv", rgb).isEmpty());

    MediaFixtures::Clip six;
    six.audioChannels = 6;
    m_sixVideo = m_media.make("six.mp4", six);
    six.video = false;
    m_sixAudio = m_media.make("six.m4a", six);

    QVERIFY(!m_clip.isEmpty() && !m_longClip.isEmpty() && !m_fastClip.isEmpty());
    m_clipSound = decodedAudioSeconds(m_clip);
    QVERIFY(m_clipSound >= 2.0);
    QVERIFY(!m_sixVideo.isEmpty() && !m_sixAudio.isEmpty());
}

void tst_Transcoder::containers_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("videoEncoder");
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<int>("audioKbps");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");

    // The encoder tables' names with the "Same as source" audio settings.
    QTest::newRow("mp4") << "mp4"
                         << "h264_mf"
                         << "aac_mf" << 256 << 0 << "h264"
                         << "aac";
    QTest::newRow("mov") << "mov"
                         << "h264_mf"
                         << "aac_mf" << 256 << 0 << "h264"
                         << "aac";
    QTest::newRow("mkv") << "mkv"
                         << "h264_mf"
                         << "aac_mf" << 256 << 0 << "h264"
                         << "aac";
    QTest::newRow("avi") << "avi"
                         << "h264_mf"
                         << "ac3_mf" << 256 << 0 << "h264"
                         << "ac3";
    QTest::newRow("webm") << "webm"
                          << "libvpx"
                          << "libvorbis" << 256 << 0 << "vp8"
                          << "vorbis";
    QTest::newRow("mpeg") << "mpeg"
                          << "mpeg2video"
                          << "mp2" << 256 << 2 << "mpeg2video"
                          << "mp2";
    QTest::newRow("mp3") << "mp3"
                         << ""
                         << "mp3_mf" << 320 << 2 << ""
                         << "mp3";
    QTest::newRow("wav") << "wav"
                         << ""
                         << "pcm_s16le" << 0 << 2 << ""
                         << "pcm_s16le";
    QTest::newRow("m4a") << "m4a"
                         << ""
                         << "aac_mf" << 320 << 0 << ""
                         << "aac";
    QTest::newRow("wma") << "wma"
                         << ""
                         << "wmav2" << 256 << 2 << ""
                         << "wmav2";
}

void tst_Transcoder::containers()
{
    QFETCH(QString, extension);
    QFETCH(QString, videoEncoder);
    QFETCH(QString, audioEncoder);
    QFETCH(int, audioKbps);
    QFETCH(int, channels);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);

    Task task;
    task.source = m_clip;
    task.target = target("containers." + extension);
    task.video = videoInfo(videoEncoder, QSize(320, 240));
    task.audio = audioInfo(audioEncoder, audioKbps, channels);
    task.useVideo = !videoEncoder.isEmpty();
    const Run run = convert(task);
    QCOMPARE(run.result, 0);
    QCOMPARE(run.progress.last(), 1000);
    QVERIFY(rising(run.progress));
    // Only one stream counts: with both, the end would come half way. The
    // decoder's threads deliver video a few frames after the sound read
    // beside it, so steps are not quite in time order.
    const int firstDone = run.progress.indexOf(1000);
    QVERIFY2(firstDone >= run.progress.size() * 3 / 4,
             qPrintable(QStringLiteral("%1 of %2").arg(firstDone).arg(run.progress.size())));

    const Probe out = probe(task.target);
    QCOMPARE(out.streams, videoCodec.isEmpty() ? 1 : 2);
    QCOMPARE(out.audio.value("codec_name").toString(), audioCodec);
    QCOMPARE(out.audio.value("channels").toInt(), 2);
    if (!videoCodec.isEmpty()) {
        QCOMPARE(out.video.value("codec_name").toString(), videoCodec);
        QCOMPARE(out.video.value("width").toInt(), 320);
        QCOMPARE(out.video.value("height").toInt(), 240);
        if (videoCodec == "h264")
            QCOMPARE(out.video.value("pix_fmt").toString(), QString("yuv420p"));
        // Every source frame, the last ones included.
        QCOMPARE(out.videoFrames(), 50);
    }
    // Within one video frame of the source's sound.
    const double sound = decodedAudioSeconds(task.target);
    QVERIFY2(std::abs(sound - m_clipSound) <= 0.04, qPrintable(QString::number(sound)));
}

void tst_Transcoder::trim_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");

    QTest::newRow("2 s to 4 s") << 2 * Second << 4 * Second;
    QTest::newRow("4 s to the end") << 4 * Second << qint64(0);
    QTest::newRow("4 s to an untrimmed item's open end") << 4 * Second << TranscodingInfo::InputEnd;
}

void tst_Transcoder::trim()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);

    Task task;
    task.source = m_longClip;
    task.target = target(QStringLiteral("trim-%1-%2.mp4").arg(start).arg(end));
    task.video = videoInfo("h264_mf", QSize(320, 240));
    task.audio = audioInfo("aac_mf", 128);
    task.trimStart = start;
    task.trimEnd = end;
    const Run run = convert(task);
    QCOMPARE(run.result, 0);
    QVERIFY(rising(run.progress));
    QCOMPARE(run.progress.last(), 1000);

    const Probe out = probe(task.target);
    QCOMPARE(out.videoFrames(), 50);
    QVERIFY2(std::abs(out.startTime()) < 0.03, qPrintable(QString::number(out.startTime())));
    const double sound = decodedAudioSeconds(task.target);
    QVERIFY2(std::abs(sound - 2.0) < 0.05, qPrintable(QString::number(sound)));

    // The first frame is the source's frame at the trim start.
    const double startSeconds = double(start) / Second;
    const QImage first = frameAt(task.target, 0, target("trim-first.png"));
    const QImage atStart = frameAt(m_longClip, startSeconds, target("trim-at.png"));
    const QImage before = frameAt(m_longClip, startSeconds - 0.2, target("trim-before.png"));
    const QImage after = frameAt(m_longClip, startSeconds + 0.2, target("trim-after.png"));
    QVERIFY(!first.isNull());
    const double same = PaintProbe::meanDifference(first, atStart);
    QVERIFY2(same < PaintProbe::meanDifference(first, before)
                     && same < PaintProbe::meanDifference(first, after),
             qPrintable(QString::number(same)));
}

void tst_Transcoder::trimBetweenKeyFrames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("encoding");

    const QStringList h264
            = QString("-c:v libx264 -preset ultrafast -g 25 -sc_threshold 0 -c:a aac").split(' ');
    // The MPEG-2 encoder takes each change of brightness for a new scene
    // unless its threshold is out of reach.
    const QStringList mpeg2 = QString("-c:v mpeg2video -q:v 2 -sc_threshold 1000000000 -c:a mp2")
                                      .split(' ');
    // A key frame each second, or each 12 pictures as on a disc.
    QTest::newRow("MPEG-TS") << "keyed.ts" << h264;
    QTest::newRow("M2TS from 601.4 s")
            << "keyed.m2ts"
            << h264 + QStringList{"-mpegts_m2ts_mode", "1", "-output_ts_offset", "600"};
    QTest::newRow("MPEG-PS") << "keyed.mpg" << mpeg2 + QStringList{"-g", "25"};
    QTest::newRow("VOB, a key frame each 12 pictures")
            << "keyed.vob" << mpeg2 + QStringList{"-g", "12"};
    QTest::newRow("MP4") << "keyed.mp4" << h264;
    QTest::newRow("Matroska") << "keyed.mkv" << h264;
}

// Inputs that seek by searching their times land between key frames: the
// pictures up to the next key frame must still be converted.
void tst_Transcoder::trimBetweenKeyFrames()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, encoding);

    const QString source = m_media.makeWith(fileName,
                                            QStringList{"-f", "lavfi", "-i", numberedPictures(4),
                                                        "-f", "lavfi", "-i", "sine=duration=4"}
                                                    + encoding);
    QVERIFY(!source.isEmpty());
    Task task;
    task.source = source;
    task.target = target(fileName + ".trimmed.mp4");
    task.video = videoInfo("h264_mf", NumberedSize);
    task.audio = audioInfo("aac_mf", 128);
    // Between the key frames at 1 s and 2 s, and at 0.96 s and 1.44 s.
    task.trimStart = 12 * Second / 10;
    task.trimEnd = 3 * Second;
    const Run run = convert(task);
    QCOMPARE(run.result, 0);

    // The picture at 1.2 s, frame 30, and every one after it up to 3 s.
    const QVector<int> numbers = numbersShown(task.target);
    QVERIFY(!numbers.isEmpty());
    const QString found = QStringLiteral("picture %1 first, %2 pictures")
                                  .arg(numbers.first())
                                  .arg(numbers.size());
    QVERIFY2(qAbs(numbers.first() - 30) <= 1, qPrintable(found));
    QCOMPARE(numbers.size(), 45);
    for (int i = 1; i < numbers.size(); ++i)
        QCOMPARE(numbers.at(i), numbers.first() + i);
    const double start = probe(task.target).startTime();
    QVERIFY2(std::abs(start) < 0.03, qPrintable(QString::number(start)));
    const double sound = decodedAudioSeconds(task.target);
    QVERIFY2(std::abs(sound - 1.8) < 0.05, qPrintable(QString::number(sound)));
}

void tst_Transcoder::trimBeforeFirstPicture_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("pictureDelay");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("picture");

    // FFmpeg seeks such inputs on their video stream, so that a seek to a
    // time before the first picture lands at it, past the sound before it.
    QTest::newRow("MPEG-TS, 2.2 s to 6 s")
            << "late3.ts" << 3.0 << 22 * Second / 10 << 6 * Second << true;
    QTest::newRow("MPEG-TS, 1 s to 6 s") << "late3.ts" << 3.0 << 1 * Second << 6 * Second << true;
    // The first step back already goes to the start.
    QTest::newRow("MPEG-TS, picture 0.54 s late, 0.2 s to 4 s")
            << "late05.ts" << 0.5 << 2 * Second / 10 << 4 * Second << true;
    QTest::newRow("Matroska, 2.2 s to 6 s")
            << "late3.mkv" << 3.0 << 22 * Second / 10 << 6 * Second << true;
    QTest::newRow("Matroska, 1 s to 6 s") << "late3.mkv" << 3.0 << 1 * Second << 6 * Second << true;
    // The video stream is not read, but FFmpeg still seeks on it.
    QTest::newRow("Matroska to sound only, 1 s to 6 s")
            << "late3.mkv" << 3.0 << 1 * Second << 6 * Second << false;
    // It lands at the first picture, more than the interleave lag past the
    // position: the sound there is no sound that ended before it.
    QTest::newRow("Matroska to sound only, picture 7 s late, 1 s to 9 s")
            << "late7.mkv" << 7.0 << 1 * Second << 9 * Second << false;
}

// A recording whose picture starts after its sound, trimmed from before the
// first picture: the sound is kept from the trim's start, the picture from
// its own first time, as an untrimmed conversion keeps both.
void tst_Transcoder::trimBeforeFirstPicture()
{
    QFETCH(QString, fileName);
    QFETCH(double, pictureDelay);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, picture);

    // Four seconds of picture at least.
    const double seconds = std::max(7.0, pictureDelay + 4);
    const QString source = m_media.makeWith(fileName,
                                            {"-f",
                                             "lavfi",
                                             "-i",
                                             QStringLiteral("sine=duration=%1").arg(seconds),
                                             "-itsoffset",
                                             QString::number(pictureDelay),
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             numberedPictures(seconds - pictureDelay),
                                             "-map",
                                             "1:v",
                                             "-map",
                                             "0:a",
                                             "-c:v",
                                             "libx264",
                                             "-preset",
                                             "ultrafast",
                                             "-g",
                                             "25",
                                             "-sc_threshold",
                                             "0",
                                             "-c:a",
                                             "aac"});
    QVERIFY(!source.isEmpty());
    // A little more than asked: the encoder's priming delays the picture.
    const Probe in = probe(source);
    const double pictureLate = in.videoStartTime() - in.startTime();
    QVERIFY2(pictureLate >= pictureDelay, qPrintable(QString::number(pictureLate)));

    Task task;
    task.source = source;
    task.target = target(
            fileName + QStringLiteral(".%1.trimmed.%2").arg(start).arg(picture ? "mp4" : "wav"));
    if (picture) {
        task.video = videoInfo("h264_mf", NumberedSize);
        task.audio = audioInfo("aac_mf", 128);
    } else {
        task.audio = audioInfo("pcm_s16le", 0);
        task.useVideo = false;
    }
    task.trimStart = start;
    task.trimEnd = end;
    QCOMPARE(convert(task).result, 0);

    const double startSeconds = double(start) / Second;
    const double endSeconds = double(end) / Second;
    const double sound = decodedAudioSeconds(task.target);
    QVERIFY2(std::abs(sound - (endSeconds - startSeconds)) < 0.05,
             qPrintable(QString::number(sound)));
    if (!picture)
        return;
    // Every picture from the source's first on, where it lies in the source;
    // its time is taken to whole frames.
    const QVector<int> numbers = numbersShown(task.target);
    QVERIFY(!numbers.isEmpty());
    QCOMPARE(numbers.first(), 0);
    for (int i = 1; i < numbers.size(); ++i)
        QCOMPARE(numbers.at(i), i);
    QVERIFY2(std::abs(numbers.size() - (endSeconds - pictureLate) * 25) <= 1,
             qPrintable(QString::number(numbers.size())));
    const double pictureAt = probe(task.target).videoStartTime();
    QVERIFY2(std::abs(pictureAt - (pictureLate - startSeconds)) <= 0.04,
             qPrintable(QString::number(pictureAt)));
}

void tst_Transcoder::soundOnlyTrimOfLateSound_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("soundDelay");
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("keptFrom");
    QTest::addColumn<double>("keptTo");

    // The trim counts from the picture's start, as the card and the preview
    // count it; the sound is kept from its own start, where an output with
    // the picture places it.
    QTest::newRow("MPEG-TS to WAV, 0 s to 5 s")
            << "soundlate3.ts" << 3.0 << "pcm_s16le" << 0.0 << 5.0 << 3.0 << 5.0;
    QTest::newRow("Matroska to M4A, 0 s to 5 s")
            << "soundlate3.mkv" << 3.0 << "aac_mf" << 0.0 << 5.0 << 3.0 << 5.0;
    QTest::newRow("MP4 to MP3, 4 s to 6 s")
            << "soundlate3.mp4" << 3.0 << "mp3_mf" << 4.0 << 6.0 << 4.0 << 6.0;
    QTest::newRow("MP4 to WAV, sound 0.5 s late, 0 s to 3 s")
            << "soundlate05.mp4" << 0.5 << "pcm_s16le" << 0.0 << 3.0 << 0.5 << 3.0;
}

// A recording whose sound starts after its picture, converted to sound
// only: the stretch kept is the one the trim marks on the source.
void tst_Transcoder::soundOnlyTrimOfLateSound()
{
    QFETCH(QString, fileName);
    QFETCH(double, soundDelay);
    QFETCH(QString, audioEncoder);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, keptFrom);
    QFETCH(double, keptTo);

    constexpr double SoundSeconds = 7;
    const QString picture = m_media.makeWith(fileName + ".picture.mkv",
                                             {"-f", "lavfi", "-i",
                                              QStringLiteral(
                                                      "testsrc2=size=160x120:rate=25:duration=%1")
                                                      .arg(soundDelay + SoundSeconds),
                                              "-c:v", "libx264", "-preset", "ultrafast", "-g",
                                              "25"});
    const QString sound = m_media.makeWith(fileName + ".sound.mka",
                                           {"-f", "lavfi", "-i", risingTone(SoundSeconds), "-c:a",
                                            "aac"});
    QVERIFY(!picture.isEmpty() && !sound.isEmpty());
    const QString source = m_media.makeWith(fileName,
                                            {"-i", picture, "-itsoffset",
                                             QString::number(soundDelay), "-i", sound, "-map",
                                             "0:v", "-map", "1:a", "-c", "copy"});
    QVERIFY(!source.isEmpty());

    const QString extension = audioEncoder == "pcm_s16le" ? "wav"
            : audioEncoder == "mp3_mf"                    ? "mp3"
                                                          : "m4a";
    Task task;
    task.source = source;
    task.target = target(fileName + ".trimmed." + extension);
    task.audio = audioInfo(audioEncoder, audioEncoder == "pcm_s16le" ? 0 : 192, 2);
    task.useVideo = false;
    task.trimStart = qint64(start * Second);
    task.trimEnd = qint64(end * Second);
    const Run run = convert(task);
    QCOMPARE(run.result, 0);
    QCOMPARE(run.progress.last(), 1000);

    const double length = decodedAudioSeconds(task.target);
    QVERIFY2(std::abs(length - (keptTo - keptFrom)) < 0.05, qPrintable(QString::number(length)));
    // Where the sound at each end of the output lies in the source.
    const QVector<qint16> decoded = decodedSound(task.target);
    const double first = toneTimeAt(decoded, 0.05) - 0.05 + soundDelay;
    const double last = toneTimeAt(decoded, length - 0.35) + 0.35 + soundDelay;
    QVERIFY2(std::abs(first - keptFrom) < 0.05, qPrintable(QString::number(first)));
    QVERIFY2(std::abs(last - keptTo) < 0.05, qPrintable(QString::number(last)));
}

void tst_Transcoder::lateTrimOfShortSound_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("withSound");

    QTest::newRow("MPEG-TS") << "shortsound.ts" << true;
    QTest::newRow("Matroska") << "shortsound.mkv" << true;
    // The sound is read but not converted: where it lands does not count.
    QTest::newRow("MPEG-TS, picture only") << "shortsound.ts" << false;
}

// A long recording whose sound lasts its first seconds only, trimmed far
// past them: the trim is read from the key frame before its start, as the
// picture alone would be, and not from the source's start.
void tst_Transcoder::lateTrimOfShortSound()
{
    QFETCH(QString, fileName);
    QFETCH(bool, withSound);

    const QString source = m_media.makeWith(fileName,
                                            {"-f", "lavfi", "-i",
                                             "testsrc2=size=160x120:rate=25:duration=60", "-f",
                                             "lavfi", "-i", "sine=duration=5", "-c:v", "libx264",
                                             "-preset", "ultrafast", "-g", "25", "-c:a", "aac"});
    QVERIFY(!source.isEmpty());
    Task task;
    task.source = source;
    task.target = target(fileName + (withSound ? ".trimmed.mp4" : ".picture.mp4"));
    task.video = videoInfo("h264_mf", QSize(160, 120));
    task.audio = audioInfo("aac_mf", 128);
    task.useAudio = withSound;
    task.trimStart = 50 * Second;
    task.trimEnd = 52 * Second;
    const Run run = convert(task);
    QCOMPARE(run.result, 0);

    QCOMPARE(probe(task.target).videoFrames(), 50);
    // The frames read are about those of the 2 s trimmed: the pictures from
    // a key frame a second before at most (a transport stream lands past the
    // one at the start), none of the sound 45 s before.
    QVERIFY2(run.steps <= 2 * 50, qPrintable(QString::number(run.steps)));
}

void tst_Transcoder::nothingKeptLeavesNoFile_data()
{
    QTest::addColumn<qint64>("start");

    // Nothing is left to convert: the progress must not divide by zero.
    QTest::newRow("start at the end") << 2 * Second;
    QTest::newRow("start beyond the end") << 10 * Second;
}

void tst_Transcoder::nothingKeptLeavesNoFile()
{
    QFETCH(qint64, start);

    Task task;
    task.source = m_clip;
    task.target = target("nothing.mp4");
    task.video = videoInfo("h264_mf", QSize(320, 240));
    task.audio = audioInfo("aac_mf", 128);
    task.trimStart = start;
    const Run run = convert(task);
    // A conversion that wrote nothing has not succeeded, and says that the
    // part chosen, not the source, held nothing.
    QCOMPARE(run.result, AVERROR(ENODATA));
    QCOMPARE(run.failure,
             QStringLiteral("the trimmed part of the source file holds nothing to convert"));
    QCOMPARE(run.progress.last(), 0);
    QVERIFY(!QFile::exists(task.target));
}

void tst_Transcoder::videoSettings_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<QSize>("encodedSize");
    QTest::addColumn<QString>("frameRate");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QByteArray>("x264BitRate");
    QTest::addColumn<bool>("tooFast");

    QTest::newRow("odd size") << "clip.mp4" << QSize(1279, 719) << QSize(1278, 718) << "25/1" << 50
                              << QByteArray("bitrate=2625 ") << false;
    // The encoder takes no RGB: the decoder is asked for what the encoder chose.
    QTest::newRow("RGB source") << "rgb.mkv" << QSize(320, 240) << QSize(320, 240) << "25/1" << 50
                                << QByteArray("bitrate=1050 ") << false;
    // No size stands for the source's, upright.
    QTest::newRow("no size") << "clip.mp4" << QSize(-1, -1) << QSize(320, 240) << "25/1" << 50
                             << QByteArray("bitrate=1050 ") << false;
    QTest::newRow("no size, turned source") << "turned.mp4" << QSize(-1, -1) << QSize(240, 320)
                                            << "25/1" << 50 << QByteArray("bitrate=1050 ") << false;
    // The bit rate still counts the source's 240 fps.
    QTest::newRow("240 fps") << "fast.mp4" << QSize(320, 240) << QSize(320, 240) << "30/1" << 30
                             << QByteArray("bitrate=1575 ") << true;
}

void tst_Transcoder::videoSettings()
{
    QFETCH(QString, source);
    QFETCH(QSize, resolution);
    QFETCH(QSize, encodedSize);
    QFETCH(QString, frameRate);
    QFETCH(int, frames);
    QFETCH(QByteArray, x264BitRate);
    QFETCH(bool, tooFast);

    Task task;
    task.source = m_media.path(source);
    task.target = target("video-" + QString(QTest::currentDataTag()) + ".mp4");
    task.video = videoInfo("h264_mf", resolution);
    task.video.bitrate = 123; // the task's rate gives way to the rule
    task.useAudio = false;
    if (tooFast) {
        QTest::ignoreMessage(QtWarningMsg, "framerate too high: 240");
        QTest::ignoreMessage(QtWarningMsg, "use fixed output framerate: 30.0");
    }
    const Run run = convert(task);
    QCOMPARE(run.result, 0);

    const Probe out = probe(task.target);
    QCOMPARE(out.streams, 1);
    QCOMPARE(QSize(out.video.value("width").toInt(), out.video.value("height").toInt()),
             encodedSize);
    QCOMPARE(out.video.value("r_frame_rate").toString(), frameRate);
    QCOMPARE(out.video.value("pix_fmt").toString(), QString("yuv420p"));
    QCOMPARE(out.videoFrames(), frames);

    // The H.264 encoder writes its settings into the stream.
    QFile file(task.target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll().contains(x264BitRate), x264BitRate.constData());
}

void tst_Transcoder::bitRateRule_data()
{
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<double>("frameRate");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("bitRate");

    QTest::newRow("1080p at 25") << QSize(1920, 1080) << 25.0 << 95 << 8400000;
    QTest::newRow("wide at 60") << QSize(1920, 800) << 60.0 << 95 << 11812500;
    // Compression level 2 gives quality 2 x 20 + 50.
    QTest::newRow("compression level 2") << QSize(1280, 720) << 30.0 << 90 << 5000000;
    QTest::newRow("portrait, not narrow") << QSize(720, 1280) << 30.0 << 90 << 5000000;
    QTest::newRow("tall and narrow") << QSize(400, 1000) << 24.0 << 90 << 1500000;
    QTest::newRow("4K") << QSize(3840, 2160) << 30.0 << 130 << 63000000;
    QTest::newRow("small") << QSize(320, 240) << 30.0 << 50 << 600000;
}

void tst_Transcoder::bitRateRule()
{
    QFETCH(QSize, resolution);
    QFETCH(double, frameRate);
    QFETCH(int, quality);
    QFETCH(int, bitRate);

    QCOMPARE(transcoder::videoBitRate(resolution, frameRate, quality), bitRate);
}

void tst_Transcoder::multichannelAudio_data()
{
    QTest::addColumn<bool>("withVideo");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<int>("channels");

    QTest::newRow("mp3 without video") << false << "mp3"
                                       << "mp3_mf"
                                       << "mp3" << 2;
    QTest::newRow("mp3 by default") << false << "mp3"
                                    << "auto"
                                    << "mp3" << 2;
    // The container's default audio codec is MP3; AAC carries all six.
    QTest::newRow("avi with video") << true << "avi"
                                    << "auto"
                                    << "aac" << 6;
}

void tst_Transcoder::multichannelAudio()
{
    QFETCH(bool, withVideo);
    QFETCH(QString, extension);
    QFETCH(QString, audioEncoder);
    QFETCH(QString, audioCodec);
    QFETCH(int, channels);

    Task task;
    task.source = withVideo ? m_sixVideo : m_sixAudio;
    task.target = target(QStringLiteral("six-%1-%2.%3").arg(withVideo).arg(audioEncoder, extension));
    if (withVideo)
        task.video = videoInfo("h264_mf", QSize(320, 240));
    task.audio = audioInfo(audioEncoder, 192);
    task.useVideo = withVideo;
    const Run run = convert(task);
    QCOMPARE(run.result, 0);

    const Probe out = probe(task.target);
    QCOMPARE(out.audio.value("codec_name").toString(), audioCodec);
    QCOMPARE(out.audio.value("channels").toInt(), channels);
    const double sound = decodedAudioSeconds(task.target);
    QVERIFY2(std::abs(sound - 2.0) < 0.05, qPrintable(QString::number(sound)));
}

void tst_Transcoder::overlaysAreBurnedIn()
{
    const QString srt = target("cues.srt");
    {
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    }
    auto subtitles = PipObjectPtr::create();
    subtitles->setType(PipObject::Subtitles);
    subtitles->setFilePath(srt);
    subtitles->setFontFamily("Arial");
    subtitles->setSize(0.2);
    subtitles->setOpacity(1.0);
    subtitles->setForegroundBrush(QBrush(Qt::white));
    subtitles->setBackgroundBrush(QBrush(Qt::black));
    subtitles->setLocation(PipObject::Aligned);
    subtitles->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);

    auto watermark = PipObjectPtr::create();
    watermark->setType(PipObject::TextWatermark);
    watermark->setText("WM");
    watermark->setFontFamily("Arial");
    watermark->setForegroundBrush(QBrush(Qt::red));
    watermark->setOpacity(1.0);
    watermark->setSize(0.5);
    watermark->setCenterPoint(QPointF(0.5, 0.5));

    // Cue times count from the trim start: the cue shows at 2 s to 3 s of the
    // source.
    Task task;
    task.source = m_longClip;
    task.video = videoInfo("h264_mf", QSize(320, 240));
    task.useAudio = false;
    task.trimStart = 1 * Second;
    task.trimEnd = 4 * Second;
    task.target = target("plain.mkv");
    QCOMPARE(convert(task).result, 0);
    const QString plain = task.target;
    task.target = target("overlays.mkv");
    task.watermark = watermark;
    task.subtitles = subtitles;
    QCOMPARE(convert(task).result, 0);

    const QRect middle(80, 90, 160, 60);
    // The cue's box sits at the bottom centre.
    const QRect bottom(110, 205, 100, 30);
    struct Sample
    {
        double seconds;
        bool cue;
    };
    for (const Sample sample : {Sample{0.5, false}, Sample{1.5, true}, Sample{2.5, false}}) {
        const QString at = QString::number(sample.seconds);
        const QImage without = frameAt(plain, sample.seconds, target("plain.png"));
        const QImage with = frameAt(task.target, sample.seconds, target("overlays.png"));
        const double mark = changedShare(with, without, middle);
        const double cue = changedShare(with, without, bottom);
        QVERIFY2(mark > 0.1, qPrintable(at + ": watermark " + QString::number(mark)));
        if (sample.cue)
            QVERIFY2(cue > 0.1, qPrintable(at + ": cue " + QString::number(cue)));
        else
            QVERIFY2(cue < 0.01, qPrintable(at + ": no cue " + QString::number(cue)));
    }
}

void tst_Transcoder::failureMidwayIsReturned()
{
    // A raw clip whose twelfth frame header is damaged: the demuxer gives up there.
    MediaFixtures::Clip clip;
    clip.videoCodec = "wrapped_avframe";
    const QString source = m_media.make("broken.y4m", clip);
    QVERIFY(!source.isEmpty());
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray data = file.readAll();
    int at = -1;
    for (int i = 0; i < 12; ++i)
        at = data.indexOf("FRAME", at + 1);
    QVERIFY(at > 0);
    data.replace(at, 5, "XXXXX");
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(data), qint64(data.size()));
    file.close();

    Task task;
    task.source = source;
    task.target = target("broken.mkv");
    task.video = videoInfo("h264_mf", QSize(320, 240));
    task.useAudio = false;
    const Run run = convert(task);
    QVERIFY2(run.result < 0, qPrintable(QString::number(run.result)));
    QVERIFY(run.steps >= 10);
    QVERIFY(run.progress.last() > 0 && run.progress.last() < 1000);
}

void tst_Transcoder::setUpFailures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("videoEncoder");
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<int>("result");

    QTest::newRow("missing source") << "missing.mp4"
                                    << "out.mp4"
                                    << "h264_mf"
                                    << "aac_mf" << AVERROR(ENOENT);
    QTest::newRow("unknown container") << "clip.mp4"
                                       << "out.nosuchformat"
                                       << "h264_mf"
                                       << "aac_mf" << AVERROR_MUXER_NOT_FOUND;
    QTest::newRow("unknown video encoder") << "clip.mp4"
                                           << "out.mp4"
                                           << "nosuchencoder"
                                           << "aac_mf" << AVERROR_ENCODER_NOT_FOUND;
    QTest::newRow("unknown audio encoder") << "clip.mp4"
                                           << "out.mp4"
                                           << "h264_mf"
                                           << "nosuchencoder" << AVERROR_ENCODER_NOT_FOUND;
}

void tst_Transcoder::setUpFailures()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, videoEncoder);
    QFETCH(QString, audioEncoder);
    QFETCH(int, result);

    Task task;
    task.source = m_media.path(source);
    task.target = this->target(target);
    task.video = videoInfo(videoEncoder, QSize(320, 240));
    task.audio = audioInfo(audioEncoder, 128);
    const Run run = convert(task);
    QCOMPARE(run.result, result);
    QCOMPARE(run.steps, 0);
    QVERIFY(!QFile::exists(task.target));
}

int main(int argc, char *argv[])
{
    av_log_set_level(AV_LOG_ERROR);
    // The worker paints overlays without widgets.
    QGuiApplication app(argc, argv);
    tst_Transcoder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transcoder.moc"
