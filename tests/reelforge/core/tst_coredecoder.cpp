#include "core/coredecoder.h"
#include "core/decoderprivate.h"
#include "core/frameimage.h"
#include "core/player/platform/audiooutput.h"
#include "waitbound.h"

#include "mediafixtures.h"

#include <QtTest>

namespace {

constexpr qint64 Second = 10000000;

// Runs an engine from a position and waits for its first full cache.
struct RunningEngine
{
    explicit RunningEngine(const QString &path, qint64 from = 0)
    {
        opened = engine.open(path);
        engine.setAudioFormat(AV_SAMPLE_FMT_FLT, 2, 48000);
        engine.seek(from);
        engine.run();
    }

    bool waitReady()
    {
        return QTest::qWaitFor([this] { return readyCount > 0; }, WaitBound::ms());
    }

    coredecoder engine;
    // cacheReady comes from a decode loop, maybe before the test waits: it
    // is counted on the test's thread.
    QObject receiver;
    int readyCount = 0;
    QMetaObject::Connection counter = QObject::connect(
            &engine, &coredecoder::cacheReady, &receiver, [this] { ++readyCount; },
            Qt::QueuedConnection);
    int opened = -1;
};

// The picture of a clip at a position, decoded the plain way.
QImage referenceImage(const QString &path, const QSize &size, qint64 position)
{
    decoderprivate decoder;
    if (decoder.openInputFile(path) < 0
        || decoder.selectStream(decoder.bestStream(AVMEDIA_TYPE_VIDEO)) < 0)
        return QImage();
    decoder.setTargetSize(size);
    AVFrame *frame = nullptr;
    qint64 pts = 0, duration = 0;
    while (decoder.decode(nullptr, &frame, &pts, &duration) >= 0) {
        if (position >= pts && position < pts + duration)
            return FrameImage().convert(frame).copy();
        decoder.recycleFrame(frame);
    }
    return QImage();
}

// The tone of interleaved float sound, in Hz: its rises through 0 in a
// second of its first channel.
double toneOf(const QByteArray &sound, int channels, int sampleRate)
{
    const auto *samples = reinterpret_cast<const float *>(sound.constData());
    const qsizetype frames = sound.size() / qsizetype(sizeof(float)) / channels;
    int rises = 0;
    for (qsizetype i = 1; i < frames; ++i)
        rises += samples[(i - 1) * channels] < 0 && samples[i * channels] >= 0 ? 1 : 0;
    return frames > 0 ? double(rises) * sampleRate / double(frames) : 0.0;
}

template<typename Condition>
bool waitFor(Condition condition, int timeoutMs = WaitBound::ms())
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// What a preview shows and plays of a source, its engine run as the player
// runs it: from 0, on a clock stepped one frame time at a time, each step
// after the first picture waiting for its own; the sound is what lies on
// that clock's time line, from 0 to the end of the pictures. Each step falls
// at the end of its frame time.
struct Played
{
    int pictures = 0;
    qint64 firstPicture = -1;
    qint64 firstSound = -1;
    qint64 sound = 0;
};

// The first picture may come a little after the first sound (an AAC
// encoder's priming, times rounded to whole frames); the clock passes
// over no more than this before it.
constexpr qint64 FirstPictureLead = Second / 5;

Played playFromStart(RunningEngine &run, int frames, qint64 frameTime)
{
    Played played;
    if (!run.waitReady())
        return played;
    // The first picture is cached once the cache is ready.
    QImage image;
    qint64 framePosition = -1;
    qint64 at = frameTime - 1;
    for (; at < FirstPictureLead && framePosition < 0; at += frameTime)
        run.engine.imageAt(at, &image, &framePosition);
    if (framePosition < 0)
        return played;
    played.firstPicture = framePosition;
    played.pictures = 1;
    for (qint64 shown = framePosition; played.pictures < frames; at += frameTime) {
        if (!waitFor([&] {
                run.engine.imageAt(at, &image, &framePosition);
                return framePosition > shown;
            }))
            break;
        if (at - framePosition >= frameTime)
            break;
        shown = framePosition;
        ++played.pictures;
    }
    // Past the last picture, which leaves the cache empty.
    const qint64 end = played.firstPicture + frames * frameTime;
    run.engine.imageAt(end + frameTime, &image, &framePosition);
    waitFor([&] {
        AudioSample sample;
        while (run.engine.nextAudioSample(&sample) == 0) {
            if (played.firstSound < 0)
                played.firstSound = sample.time;
            if (sample.time >= -frameTime && sample.time + sample.duration <= end + frameTime)
                played.sound += sample.duration;
        }
        return run.engine.isAtEnd();
    });
    return played;
}

} // namespace

class TestCoreDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstPictureIsScaledAndTurned_data();
    void firstPictureIsScaledAndTurned();
    void seekDropsWhatLiesBeforeTheTarget();
    void laterSeekWins();
    void pictureAtTargetComesBeforeTheCacheIsFull();
    void firstPictureIsHeldUntilItsTime_data();
    void firstPictureIsHeldUntilItsTime();
    void endComesAfterBothCachesAreDrained();
    void clipsWithoutVideoOrSound();
    void destructionWaitsForLoopsNotYetStarted();
    void soundReadsWhatThePictureReads();
    void previewCountsFromTheSourcesStart_data();
    void previewCountsFromTheSourcesStart();
    void masterPreviewsTheVariantConverted_data();
    void masterPreviewsTheVariantConverted();
    void soundComesFromTheTarget_data();
    void soundComesFromTheTarget();

private:
    MediaFixtures m_fixtures;
    QString m_clip;
};

void TestCoreDecoder::initTestCase()
{
    MediaFixtures::Clip clip;
    clip.frames = 75; // 3 s at 25 fps
    clip.gop = 25;
    clip.audioChannels = 2;
    m_clip = m_fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
}

void TestCoreDecoder::firstPictureIsScaledAndTurned_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("picture");
    QTest::newRow("landscape grows to the largest edge") << QSize(320, 240) << 0 << QSize(960, 720);
    QTest::newRow("turned 90 degrees") << QSize(1280, 720) << 90 << QSize(540, 960);
}

void TestCoreDecoder::firstPictureIsScaledAndTurned()
{
    QFETCH(QSize, source);
    QFETCH(int, rotation);
    QFETCH(QSize, picture);

    MediaFixtures::Clip clip;
    clip.size = source;
    clip.rotation = rotation;
    clip.frames = 5;
    const QString path = m_fixtures.make(QStringLiteral("shape%1.mp4").arg(rotation), clip);
    QVERIFY(!path.isEmpty());

    RunningEngine run(path);
    QCOMPARE(run.opened, 0);
    QVERIFY(!run.engine.hasAudio());
    QVERIFY(run.waitReady());
    QImage image;
    run.engine.currentImage(&image);
    QCOMPARE(image.size(), picture);
}

void TestCoreDecoder::seekDropsWhatLiesBeforeTheTarget()
{
    // The video seek lands on the key frame at 2 s.
    const qint64 target = 24 * Second / 10;
    RunningEngine run(m_clip, target);
    QVERIFY(run.engine.hasAudio());
    QVERIFY(run.waitReady());

    // Video keeps frames from 0.2 s before the target.
    const QSize size(960, 720);
    QImage image;
    run.engine.currentImage(&image);
    QCOMPARE(image, referenceImage(m_clip, size, target - 2 * Second / 10));
    qint64 framePosition = -1;
    run.engine.imageAt(target, &image, &framePosition);
    QCOMPARE(framePosition, target);
    QCOMPARE(image, referenceImage(m_clip, size, target));

    // The first sound reaches the target; nothing that ends before it is kept.
    AudioSample sample;
    QVERIFY(waitFor([&] { return run.engine.nextAudioSample(&sample) == 0; }));
    QVERIFY(sample.time <= target);
    QVERIFY(sample.time + sample.duration >= target);
    QCOMPARE(sample.data.size(), 1024 * 2 * 4);
}

void TestCoreDecoder::laterSeekWins()
{
    coredecoder engine;
    QCOMPARE(engine.open(m_clip), 0);
    QObject receiver;
    bool ready = false;
    connect(
            &engine, &coredecoder::cacheReady, &receiver, [&ready] { ready = true; },
            Qt::QueuedConnection);
    QCOMPARE(engine.seek(Second), std::numeric_limits<qint64>::min());
    QCOMPARE(engine.seek(2 * Second), Second);
    engine.run();
    QTRY_VERIFY(ready);
    QImage image;
    engine.currentImage(&image);
    QCOMPARE(image, referenceImage(m_clip, QSize(960, 720), 2 * Second));
    AudioSample sample;
    QVERIFY(waitFor([&] { return engine.nextAudioSample(&sample) == 0; }));
    QVERIFY(sample.time <= 2 * Second);
    QVERIFY(sample.time + sample.duration >= 2 * Second);
}

void TestCoreDecoder::pictureAtTargetComesBeforeTheCacheIsFull()
{
    // Key frames are 1 s apart: from the key frame at 0 a full cache would
    // reach 2.36 s.
    const qint64 target = 4 * Second / 10;
    QImage atTarget;
    qint64 targetPosition = -1;
    qint64 laterPosition = -1;
    QAtomicInt seen = 0;
    coredecoder engine;
    QCOMPARE(engine.open(m_clip), 0);
    // Runs on the video loop's thread, which waits meanwhile: the cache is
    // looked at as it was when the signal came.
    connect(
            &engine, &coredecoder::cacheReady, &engine,
            [&] {
                if (seen.loadAcquire() != 0)
                    return;
                QImage image;
                engine.imageAt(target, &image, &targetPosition);
                atTarget = image.copy();
                engine.imageAt(2 * Second, &image, &laterPosition);
                seen.storeRelease(1);
            },
            Qt::DirectConnection);
    engine.seek(target);
    engine.run();
    QTRY_VERIFY(seen.loadAcquire() != 0);
    QCOMPARE(targetPosition, target);
    QCOMPARE(atTarget, referenceImage(m_clip, QSize(960, 720), target));
    QCOMPARE(laterPosition, -1); // not decoded yet
}

void TestCoreDecoder::firstPictureIsHeldUntilItsTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("firstPicture");

    // Five seconds of sound, its pictures from 3 s on.
    const QString latePicture = QStringLiteral(
            "-f lavfi -i sine=sample_rate=48000:duration=5 "
            "-itsoffset 3 -f lavfi -i testsrc2=size=160x90:rate=25:duration=2 "
            "-map 1:v -map 0:a -c:v libx264 -bf 0 -g 25 -c:a aac");
    QTest::newRow("Matroska, picture 3 s late, from the start")
            << QStringLiteral("latepicture.mkv") << latePicture << qint64(0) << 3 * Second;
    // The cache starts 0.2 s before a seek's target, at a key frame's picture.
    QTest::newRow("after a seek to 2.4 s, asked for earlier")
            << QString() << QString() << 24 * Second / 10 << 22 * Second / 10;
}

// Until the first picture since a seek is due, that picture shows, however
// far ahead it lies; from its time on each picture shows at its own time,
// none of them dropped for lying ahead.
void TestCoreDecoder::firstPictureIsHeldUntilItsTime()
{
    QFETCH(QString, name);
    QFETCH(QString, arguments);
    QFETCH(qint64, from);
    QFETCH(qint64, firstPicture);

    const QString path = name.isEmpty()
            ? m_clip
            : m_fixtures.makeWith(name, arguments.split(QLatin1Char(' ')));
    QVERIFY(!path.isEmpty());
    RunningEngine run(path, from);
    QVERIFY(run.waitReady());
    QImage first;
    run.engine.currentImage(&first);
    QVERIFY(!first.isNull());

    for (const qint64 asked : {qint64(0), Second, firstPicture - Second / 10}) {
        QImage image;
        qint64 framePosition = -1;
        run.engine.imageAt(asked, &image, &framePosition);
        QCOMPARE(framePosition, qint64(-1));
        QCOMPARE(image, first);
    }
    // The first picture's own time, within a sound frame of the one made.
    qint64 shown = -1;
    for (qint64 at = firstPicture - Second / 10; at < firstPicture + Second / 10 && shown < 0;
         at += Second / 100) {
        QImage image;
        run.engine.imageAt(at, &image, &shown);
        QCOMPARE(image, first);
    }
    QVERIFY2(qAbs(shown - firstPicture) < Second / 20, qPrintable(QString::number(shown)));
    const qint64 frameTime = Second / 25;
    for (qint64 at = shown + frameTime; at < shown + Second / 2; at += frameTime) {
        QImage image;
        qint64 framePosition = -1;
        QVERIFY2(waitFor([&] {
                     run.engine.imageAt(at, &image, &framePosition);
                     return framePosition >= 0;
                 }),
                 qPrintable(QStringLiteral("no picture at %1").arg(at)));
        QVERIFY2(at - framePosition >= 0 && at - framePosition < frameTime,
                 qPrintable(QStringLiteral("the picture at %1 for %2").arg(framePosition).arg(at)));
    }
}

void TestCoreDecoder::endComesAfterBothCachesAreDrained()
{
    RunningEngine run(m_clip);
    QVERIFY(run.waitReady());

    // Every picture, asked for at its own time as a playing clock would.
    const qint64 frameTime = Second / 25;
    QImage image;
    for (qint64 at = 0; at < 3 * Second; at += frameTime) {
        qint64 framePosition = -1;
        QVERIFY(waitFor([&] {
            run.engine.imageAt(at, &image, &framePosition);
            return framePosition == at;
        }));
    }
    qint64 framePosition = -1;
    run.engine.imageAt(3 * Second, &image, &framePosition);
    QCOMPARE(framePosition, -1);
    QVERIFY(!run.engine.isAtEnd()); // the sound is still cached

    qint64 soundEnd = 0;
    QVERIFY(waitFor([&] {
        AudioSample sample;
        while (run.engine.nextAudioSample(&sample) == 0)
            soundEnd = sample.time + sample.duration;
        return run.engine.isAtEnd();
    }));
    QVERIFY(qAbs(soundEnd - 3 * Second) < Second / 10);
}

void TestCoreDecoder::clipsWithoutVideoOrSound()
{
    MediaFixtures::Clip soundOnly;
    soundOnly.video = false;
    soundOnly.frames = 25;
    soundOnly.audioChannels = 1;
    const QString path = m_fixtures.make(QStringLiteral("sound.m4a"), soundOnly);
    QVERIFY(!path.isEmpty());

    RunningEngine run(path);
    QCOMPARE(run.opened, 0);
    QVERIFY(run.engine.hasAudio());
    QVERIFY(run.waitReady()); // the video input is at its end at once
    QImage image;
    run.engine.currentImage(&image);
    QVERIFY(image.isNull());
    QVERIFY(!run.engine.isAtEnd());
    // Sound consumed as its time passes ends the clip too.
    QVERIFY(waitFor([&] {
        run.engine.discardAudioBefore(2 * Second);
        return run.engine.isAtEnd();
    }));

    coredecoder broken;
    QVERIFY(broken.open(m_fixtures.path(QStringLiteral("missing.mp4"))) < 0);
}

void TestCoreDecoder::destructionWaitsForLoopsNotYetStarted()
{
    // With one pool thread the audio loop waits behind the video loop.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    {
        RunningEngine run(m_clip);
        QVERIFY(run.waitReady());
    }
    pool->setMaxThreadCount(threads);
}

// The picture and the sound of a preview of a live playlist read one
// holding of its files: its writer deleting them once the preview is
// opened, even at the second opening of its master, takes nothing from
// either. The test runs again with the shim (workershim.c) preloaded, which
// deletes them at that opening.
void TestCoreDecoder::soundReadsWhatThePictureReads()
{
    if (!qEnvironmentVariableIsSet("REEL_SHIM_RUN")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"),
                           QStringLiteral(REEL_BIN_DIR "/tests/workershim.so"));
        // A sanitizer runtime wants to be loaded first; the shim is no
        // concern of it.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS"))
                                   + QStringLiteral(":verify_asan_link_order=0"));
        environment.insert(QStringLiteral("REEL_SHIM_RUN"), QStringLiteral("1"));
        QProcess again;
        again.setProcessEnvironment(environment);
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(QTest::currentTestFunction())});
        QVERIFY(again.waitForFinished(WaitBound::ms()));
        const QByteArray output = again.readAll();
        QVERIFY2(again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0,
                 output.constData());
        return;
    }

    const QString folder = m_fixtures.path(QStringLiteral("live"));
    QVERIFY(QDir().mkpath(folder));
    // Three one-second segments from 0 s, pictures and sound.
    const QStringList arguments
            = QStringLiteral("-f lavfi -i testsrc2=size=160x120:rate=25:duration=3 "
                             "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
                             "-c:v libx264 -bf 0 -g 25 -c:a aac -muxdelay 0 -muxpreload 0 "
                             "-f hls -hls_time 1 -hls_list_size 3 -hls_flags omit_endlist "
                             "-hls_segment_filename")
                      .split(QLatin1Char(' '))
            << folder + QStringLiteral("/s%d.ts");
    const QString live = m_fixtures.makeWith(QStringLiteral("live/live.m3u8"), arguments);
    QVERIFY(!live.isEmpty());
    const QByteArray text = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nlive.m3u8\n";
    const QString master = m_fixtures.write(QStringLiteral("live/master.m3u8"), text);
    QVERIFY(!master.isEmpty());
    QStringList written;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.ts")}, QDir::Files))
        written << folder + QLatin1Char('/') + name;
    QCOMPARE(written.size(), 3);
    written << live;
    qputenv("REEL_SHIM_DELETE_AT", "/live/master.m3u8");
    qputenv("REEL_SHIM_DELETE_AT_OPEN", "2");
    qputenv("REEL_SHIM_DELETE", written.join(QLatin1Char(':')).toLocal8Bit());

    RunningEngine run(master);
    QCOMPARE(run.opened, 0);
    for (const QString &file : qAsConst(written))
        QFile::remove(file);
    QVERIFY(run.engine.hasAudio());
    QVERIFY(run.waitReady());

    // A picture for every frame time of the three seconds: the segments'
    // pictures begin a little after 0, where their sound begins.
    const qint64 frameTime = Second / 25;
    QImage image;
    for (qint64 at = frameTime * 3 / 2; at < 3 * Second; at += frameTime) {
        qint64 framePosition = -1;
        QVERIFY2(waitFor([&] {
                     run.engine.imageAt(at, &image, &framePosition);
                     return framePosition >= 0;
                 }),
                 qPrintable(QStringLiteral("no picture at %1").arg(at)));
        QVERIFY(at - framePosition >= 0 && at - framePosition < frameTime);
    }
    qint64 past = -1;
    run.engine.imageAt(4 * Second, &image, &past);
    QCOMPARE(past, qint64(-1));
    qint64 sound = 0;
    QVERIFY(waitFor([&] {
        AudioSample sample;
        while (run.engine.nextAudioSample(&sample) == 0)
            sound += sample.duration;
        return run.engine.isAtEnd();
    }));
    QVERIFY2(qAbs(sound - 3 * Second) < Second / 10, qPrintable(QString::number(sound)));
}

void TestCoreDecoder::previewCountsFromTheSourcesStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("deleteAfterOpening");

    // Seconds of 25 pictures a second, each second a key frame, and sound.
    const QString sources = QStringLiteral(
            "-f lavfi -i testsrc2=size=160x90:rate=25:duration=%1 "
            "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=%1 ");
    const QString h264 = QStringLiteral("-c:v libx264 -bf 0 -g 25 -c:a aac ");
    const QString mpeg2 = QStringLiteral("-c:v mpeg2video -g 12 -c:a mp2 ");
    const QString hls = QStringLiteral("-f hls -hls_time 1 -hls_segment_filename FOLDER/");
    const QString hour = QStringLiteral("-output_ts_offset 3600");

    QTest::newRow("TS whose times start at an hour")
            << QStringLiteral("hour.ts") << sources.arg(4) + h264 + hour << 100 << false;
    QTest::newRow("MPEG-2 in PS from an hour")
            << QStringLiteral("hour.mpg") << sources.arg(4) + mpeg2 + hour << 100 << false;
    // FFmpeg's TS muxer starts the times at 1.4 s.
    const QString ended = sources.arg(4) + h264 + QStringLiteral("-hls_list_size 0 ") + hls
            + QStringLiteral("ended/s%d.ts");
    QTest::newRow("TS playlist written by FFmpeg")
            << QStringLiteral("ended/list.m3u8") << ended << 100 << false;
    // Eight seconds written, a window of the last five listed, the others
    // deleted; what is listed goes too once the preview is open.
    const QString window = sources.arg(8) + h264
            + QStringLiteral("-hls_list_size 5 -hls_flags delete_segments+omit_endlist ") + hls
            + QStringLiteral("window/s%d.ts");
    QTest::newRow("live window deleted after the opening")
            << QStringLiteral("window/live.m3u8") << window << 125 << true;
}

void TestCoreDecoder::previewCountsFromTheSourcesStart()
{
    QFETCH(QString, name);
    QFETCH(QString, arguments);
    QFETCH(int, frames);
    QFETCH(bool, deleteAfterOpening);

    const QString folder = QFileInfo(m_fixtures.path(name)).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    arguments.replace(QStringLiteral("FOLDER"), m_fixtures.path(QString()));
    const QString path = m_fixtures.makeWith(name, arguments.split(QLatin1Char(' ')));
    QVERIFY(!path.isEmpty());

    RunningEngine run(path);
    QCOMPARE(run.opened, 0);
    QVERIFY(run.engine.hasAudio());
    if (deleteAfterOpening) {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        for (const QString &file : files)
            QVERIFY(QFile::remove(folder + QLatin1Char('/') + file));
    }
    const qint64 frameTime = Second / 25;
    const Played played = playFromStart(run, frames, frameTime);
    const QString figures = QStringLiteral("%1 pictures from %2, %3 s of sound from %4")
                                    .arg(played.pictures)
                                    .arg(played.firstPicture)
                                    .arg(double(played.sound) / Second)
                                    .arg(played.firstSound);
    QVERIFY2(played.pictures == frames, qPrintable(figures));
    QVERIFY2(played.firstPicture >= -frameTime && played.firstPicture < FirstPictureLead,
             qPrintable(figures));
    QVERIFY2(qAbs(played.firstSound) < frameTime, qPrintable(figures));
    QVERIFY2(qAbs(played.sound - frames * frameTime) < Second / 10, qPrintable(figures));
}

void TestCoreDecoder::masterPreviewsTheVariantConverted_data()
{
    QTest::addColumn<bool>("live");
    QTest::newRow("ended") << false;
    QTest::newRow("live, its files deleted once opened") << true;
}

// Of a master of five fragmented MP4 variants, as FFmpeg's muxer writes one,
// the preview shows the variant the conversion reads, its picture and its
// own sound, every picture from the start the player seeks to, and again
// after a later seek. FFmpeg's seek loses its place in such segments: after
// it, no picture came, and a little sound.
void TestCoreDecoder::masterPreviewsTheVariantConverted()
{
    QFETCH(bool, live);
    constexpr int Variants = 5;
    constexpr int Seconds = 3;
    const QString folder = QLatin1String(live ? "liveladder" : "endedladder");
    const QString master = m_fixtures.makeSoundLadder(folder, Variants, Seconds, live);
    QVERIFY(!master.isEmpty());

    // The variant converted: the i-th is 96 + 32 i wide, its tone 200 (i + 1) Hz.
    decoderprivate conversion;
    QCOMPARE(conversion.openInputFile(master), 0);
    QCOMPARE(conversion.selectStream(conversion.bestStream(AVMEDIA_TYPE_VIDEO)), 0);
    QSize picture = conversion.sourceSize();
    conversion.close();
    const int variant = (picture.width() - 96) / 32;
    QVERIFY(variant >= 0 && variant < Variants);
    picture.scale(960, 960, Qt::KeepAspectRatio);

    RunningEngine run(master);
    QCOMPARE(run.opened, 0);
    // Its writer deletes every segment and playlist; the master stays.
    if (live) {
        const QDir written(m_fixtures.path(folder));
        for (const QString &name : written.entryList(QDir::Files)) {
            if (written.filePath(name) != master)
                QVERIFY(QFile::remove(written.filePath(name)));
        }
    }
    QVERIFY(run.engine.hasAudio());
    QVERIFY(run.waitReady());

    QByteArray sound;
    qint64 soundLength = 0;
    qint64 fromStart = 0;
    const auto takeSound = [&] {
        AudioSample sample;
        while (run.engine.nextAudioSample(&sample) == 0) {
            sound += sample.data;
            soundLength += sample.duration;
        }
    };
    // Each picture at its time as a clock running from the start asks for
    // it, from a little after the first, then the sound to the end.
    const qint64 frameTime = Second / 25;
    QImage image;
    for (const qint64 start : {qint64(0), Second}) {
        if (start > 0)
            run.engine.seek(start);
        soundLength = 0;
        for (qint64 at = std::max(start, Second / 2); at < Seconds * Second - Second / 2;
             at += frameTime) {
            qint64 framePosition = -1;
            QVERIFY2(waitFor([&] {
                         takeSound();
                         run.engine.imageAt(at, &image, &framePosition);
                         return framePosition >= 0;
                     }),
                     qPrintable(QStringLiteral("no picture at %1 from %2").arg(at).arg(start)));
            QVERIFY(at - framePosition >= 0 && at - framePosition < frameTime);
            QCOMPARE(image.size(), picture);
        }
        QVERIFY(waitFor([&] {
            takeSound();
            qint64 past = -1;
            run.engine.imageAt(2 * Seconds * Second, &image, &past);
            return run.engine.isAtEnd();
        }));
        // The sound of a live window runs on a few frames past its pictures.
        const qint64 expected = start == 0 ? Seconds * Second : fromStart - start;
        QVERIFY2(qAbs(soundLength - expected) < (start == 0 ? Second * 3 / 20 : Second / 20),
                 qPrintable(QStringLiteral("%1 of sound from %2").arg(soundLength).arg(start)));
        if (start == 0)
            fromStart = soundLength;
    }
    const double tone = toneOf(sound, 2, 48000);
    QVERIFY2(qAbs(tone - 200 * (variant + 1)) < 20, qPrintable(QString::number(tone)));
}

void TestCoreDecoder::soundComesFromTheTarget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<qint64>("target");

    // Seven seconds of sound; pictures from 3 s on, or none.
    const QString sound = QStringLiteral("-f lavfi -i sine=sample_rate=48000:duration=7 ");
    const QString latePicture = sound
            + QStringLiteral("-itsoffset 3 -f lavfi -i testsrc2=size=160x90:rate=25:duration=4 "
                             "-map 1:v -map 0:a -c:v libx264 -g 25 -c:a aac");
    const QString soundOnly = sound + QStringLiteral("-c:a aac");
    // FFmpeg seeks such sources on their video stream: a seek to a time
    // before the first picture lands at it, past the sound before it.
    QTest::newRow("TS, picture 3 s late, from 1 s")
            << QStringLiteral("late.ts") << latePicture << Second;
    QTest::newRow("Matroska, picture 3 s late, from 1 s")
            << QStringLiteral("late.mkv") << latePicture << Second;
    QTest::newRow("TS, picture 3 s late, from 4 s")
            << QStringLiteral("late.ts") << latePicture << 4 * Second;
    QTest::newRow("Matroska, picture 3 s late, from the start")
            << QStringLiteral("late.mkv") << latePicture << qint64(0);
    QTest::newRow("Matroska sound only, from 1 s")
            << QStringLiteral("sound.mka") << soundOnly << Second;
}

// After a seek the preview plays the sound from the target on, without a
// gap, as a trim of the conversion from there keeps it.
void TestCoreDecoder::soundComesFromTheTarget()
{
    QFETCH(QString, name);
    QFETCH(QString, arguments);
    QFETCH(qint64, target);

    const QString path = m_fixtures.makeWith(name, arguments.split(QLatin1Char(' ')));
    QVERIFY(!path.isEmpty());
    RunningEngine run(path, target);
    QVERIFY(run.engine.hasAudio());

    const qint64 until = target + 2 * Second;
    qint64 first = -1;
    qint64 firstEnd = -1;
    qint64 end = -1;
    qint64 sound = 0;
    QVERIFY(waitFor([&] {
        AudioSample sample;
        while (end < until && run.engine.nextAudioSample(&sample) == 0) {
            if (first < 0) {
                first = sample.time;
                firstEnd = sample.time + sample.duration;
            }
            end = sample.time + sample.duration;
            sound += sample.duration;
        }
        return end >= until;
    }));
    const QString figures = QStringLiteral("%1 s of sound from %2 s to %3 s")
                                    .arg(double(sound) / Second)
                                    .arg(double(first) / Second)
                                    .arg(double(end) / Second);
    QVERIFY2(first <= target && firstEnd >= target, qPrintable(figures));
    // No gap: Matroska's times are whole milliseconds, a gap at least a
    // frame of 1024 samples.
    QVERIFY2(qAbs(sound - (end - first)) < Second / 100, qPrintable(figures));
}

QTEST_GUILESS_MAIN(TestCoreDecoder)
#include "tst_coredecoder.moc"
