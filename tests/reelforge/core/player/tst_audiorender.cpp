/*
 * Tests the audio renderer against a fake audio endpoint and, where sound is needed, a decoder
 * engine reading a generated stereo clip. The clip is made once in initTestCase, and each test
 * builds its own endpoint and renderer. The tests cover which output format init picks, which
 * failing stage init reports, the software clock used without an output, and a clock and written
 * sound that follow the output. They also cover the fallback when the session is lost and that
 * GUI-thread calls wake a render thread blocked in a write. Tests that play call startThread
 * before start, and the longer ones end with shutdown.
 */
#include "core/coredecoder.h"
#include "core/player/audiorender.h"
#include "waitbound.h"

#include "fakeaudio.h"
#include "mediafixtures.h"
#include "messagelog.h"

#include <QtTest>

namespace {

// Renderer times are in ticks of 100 ns, so one second is 10^7 ticks; the tests turn QElapsedTimer
// nanoseconds into ticks by dividing by 100.
constexpr qint64 Second = 10000000;
using Types = QVector<AudioMediaType>;

} // namespace

// Registered so QFETCH and the data columns can carry the fake's stage enum and the media type
// list.
Q_DECLARE_METATYPE(FakeOutputLog::Stage)
Q_DECLARE_METATYPE(Types)

class TestAudioRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lastSupportedTypeIsChosen_data();
    void lastSupportedTypeIsChosen();
    void initReportsTheFailingStage_data();
    void initReportsTheFailingStage();
    void softwareClockFollowsWallTime();
    void clockAndSamplesFollowTheOutput();
    void lostSessionFallsBackToTheSoftwareClock();
    void callsDoNotWaitBehindABlockedWriter_data();
    void callsDoNotWaitBehindABlockedWriter();

private:
    // Owns the generated media files; m_clip holds the path of the one made in initTestCase.
    MediaFixtures m_fixtures;
    QString m_clip;
};

void TestAudioRender::initTestCase()
{
    // An audio-only clip of 75 frames with two channels; make returns an empty path when
    // generation fails, which the check below catches.
    MediaFixtures::Clip clip;
    clip.video = false;
    clip.frames = 75;
    clip.audioChannels = 2;
    m_clip = m_fixtures.make(QStringLiteral("sound.m4a"), clip);
    QVERIFY(!m_clip.isEmpty());
}

void TestAudioRender::lastSupportedTypeIsChosen_data()
{
    // Each row gives the endpoint's offered types, which of them it accepts, the index init must
    // pick (-1 for none) and the channel mask the output format must report.
    QTest::addColumn<Types>("types");
    QTest::addColumn<QVector<bool>>("supported");
    QTest::addColumn<int>("chosen"); // -1: none
    QTest::addColumn<quint32>("mask");

    // Both types are accepted, so the later one, 16-bit at index 1, wins over float.
    QTest::newRow("float then 16-bit")
            << Types{fakeMediaType(true, 2, 48000), fakeMediaType(false, 2, 48000)}
            << QVector<bool>{true, true} << 1 << 3u;
    // The last type is refused, so the choice falls back to index 0.
    QTest::newRow("unsupported last type")
            << Types{fakeMediaType(true, 2, 48000), fakeMediaType(false, 2, 44100)}
            << QVector<bool>{true, false} << 0 << 3u;
    // With no mask stated by the type, the expected mask depends on the channel count: mono
    // expects 4, stereo 3 and six channels 0x80000000.
    QTest::newRow("mono without mask")
            << Types{fakeMediaType(false, 1, 44100)} << QVector<bool>{true} << 0 << 4u;
    QTest::newRow("six channels without mask")
            << Types{fakeMediaType(true, 6, 48000)} << QVector<bool>{true} << 0 << 0x80000000u;
    // A mask stated by the type is passed through unchanged.
    QTest::newRow("stated mask") << Types{fakeMediaType(true, 2, 48000, 0x603u)}
                                 << QVector<bool>{true} << 0 << 0x603u;
    // Nothing is accepted: init must fail and report MediaTypeError.
    QTest::newRow("nothing supported")
            << Types{fakeMediaType(true, 2, 48000)} << QVector<bool>{false} << -1 << 0u;
}

void TestAudioRender::lastSupportedTypeIsChosen()
{
    QFETCH(Types, types);
    QFETCH(QVector<bool>, supported);
    QFETCH(int, chosen);
    QFETCH(quint32, mask);

    auto endpoint = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    endpoint->log()->mediaTypes = types;
    endpoint->log()->supported = supported;
    audiorender render;
    audiorender::DeviceInitState state = audiorender::Ok;
    // init returns true only when some type was accepted.
    QCOMPARE(render.init(endpoint, &state), chosen >= 0);
    if (chosen < 0) {
        QCOMPARE(state, audiorender::MediaTypeError);
        return;
    }
    QCOMPARE(state, audiorender::Ok);
    const AudioMediaType &type = types[chosen];
    const audiorender::OutputFormat format = render.outputFormat();
    QCOMPARE(format.isFloat, type.isFloat);
    // The type's fields are dereferenced, so the fixture must fill channels, rate, bits and
    // alignment for each row.
    QCOMPARE(format.channels, *type.channels);
    QCOMPARE(format.sampleRate, *type.sampleRate);
    QCOMPARE(format.bitsPerSample, *type.bitsPerSample);
    QCOMPARE(format.blockAlignment, *type.blockAlignment);
    QCOMPARE(format.channelMask, mask);
    // The fake records the type the renderer set on it, which must be the chosen one.
    QVERIFY(endpoint->log()->currentType.has_value());
    QCOMPARE(endpoint->log()->currentType->isFloat, type.isFloat);
    QCOMPARE(endpoint->log()->currentType->sampleRate, type.sampleRate);
}

void TestAudioRender::initReportsTheFailingStage_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<FakeOutputLog::Stage>("failAt");
    QTest::addColumn<audiorender::DeviceInitState>("state");
    // An empty id fails before any output stage, so the reported state is Init.
    QTest::newRow("no id") << QString() << FakeOutputLog::None << audiorender::Init;
    QTest::newRow("no output") << "a" << FakeOutputLog::Create << audiorender::SinkCreateError;
    QTest::newRow("type refused") << "a" << FakeOutputLog::SetType << audiorender::MediaTypeError;
    QTest::newRow("no writer") << "a" << FakeOutputLog::OpenWriter
                               << audiorender::RenderCreateError;
    QTest::newRow("writer does not start")
            << "a" << FakeOutputLog::BeginWriting << audiorender::StartRenderError;
    QTest::newRow("no clock") << "a" << FakeOutputLog::PauseClock
                              << audiorender::PresentaionClockFailed;
    QTest::newRow("opened") << "a" << FakeOutputLog::None << audiorender::Ok;
}

void TestAudioRender::initReportsTheFailingStage()
{
    QFETCH(QString, id);
    QFETCH(FakeOutputLog::Stage, failAt);
    QFETCH(audiorender::DeviceInitState, state);

    auto endpoint = std::make_shared<FakeAudioEndpoint>(id);
    endpoint->log()->failAt = failAt;
    audiorender render;
    audiorender::DeviceInitState reached = audiorender::Ok;
    // init must succeed only for the row that expects Ok, and in every row it reports the stage it
    // reached.
    QCOMPARE(render.init(endpoint, &reached), state == audiorender::Ok);
    QCOMPARE(reached, state);

    // The state is reset so the null-endpoint check cannot pass on a leftover value.
    reached = audiorender::Ok;
    QVERIFY(!render.init(nullptr, &reached));
    QCOMPARE(reached, audiorender::Init);
}

void TestAudioRender::softwareClockFollowsWallTime()
{
    // No endpoint is given, so the clock runs from wall time.
    audiorender render;
    render.startThread();
    QVERIFY(!render.isPlaying());
    QCOMPARE(render.currentTime(), 0);

    render.start(0);
    QVERIFY(render.isPlaying());
    // QTRY polls until at least a tenth of a second of ticks has passed.
    QTRY_VERIFY(render.currentTime() >= Second / 10);
    render.pause();
    const qint64 paused = render.currentTime();
    QTest::qWait(50);
    QCOMPARE(render.currentTime(), paused);

    // A seek while paused sets the clock exactly, with no drift.
    render.setPosition(5 * Second);
    QCOMPARE(render.currentTime(), 5 * Second);
    QElapsedTimer wall;
    wall.start();
    render.start(audiorender::ResumePosition);
    QTRY_VERIFY(render.currentTime() >= 5 * Second + Second / 10);
    // It ran from the position set, never faster than the wall clock.
    render.pause();
    // The ticks gained since the seek must not exceed the wall time elapsed, in ticks.
    QVERIFY(render.currentTime() - 5 * Second <= wall.nsecsElapsed() / 100);
}

void TestAudioRender::clockAndSamplesFollowTheOutput()
{
    auto endpoint = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    const std::shared_ptr<FakeOutputLog> log = endpoint->log();
    // With a manual clock, the output's time is whatever setManualTime gives, so the test steers
    // currentTime directly.
    log->manualClock = true;

    coredecoder engine;
    QCOMPARE(engine.open(m_clip), 0);
    // Float stereo at 48 kHz: each written block of 1024 frames is 1024 × 2 × 4 = 8192 bytes, as
    // checked below.
    engine.setAudioFormat(AV_SAMPLE_FMT_FLT, 2, 48000);
    engine.seek(0);
    engine.run();

    audiorender render;
    audiorender::DeviceInitState state;
    QVERIFY(render.init(endpoint, &state));
    render.setDecoder(&engine);
    render.startThread();

    // Far ahead of the sound, the output takes it without pacing the writer.
    // Its clock starts once the first sound is on its way, so that none of
    // it comes late.
    log->setManualTime(100 * Second);
    render.start(0);
    // start at a position flushes the output once, synchronously, before it returns.
    QCOMPARE(log->flushCount(), 1);
    QTRY_COMPARE(log->starts(), QVector<qint64>{0});
    QVERIFY(log->writtenCount() > 0);

    // The render thread writes the engine's sound in order, without gaps.
    QTRY_VERIFY(log->writtenCount() >= 20);
    {
        QMutexLocker locker(&log->lock);
        QCOMPARE(log->written.first().time, 0);
        for (int i = 1; i < log->written.size(); ++i) {
            const AudioSample &previous = log->written[i - 1];
            // Each block must begin where the previous one ended, allowing one tick for rounding
            // of the durations.
            QVERIFY(qAbs(log->written[i].time - previous.time - previous.duration) <= 1);
            QCOMPARE(log->written[i].data.size(), 1024 * 2 * 4);
        }
    }

    log->setManualTime(1234567);
    // While playing, currentTime is the output's clock and not the wall clock.
    QCOMPARE(render.currentTime(), 1234567);

    // Paused, the clock stands where the output's clock stood, and nothing
    // is written once pause() has returned.
    render.pause();
    log->setManualTime(2 * Second);
    QCOMPARE(render.currentTime(), 1234567);
    const int written = log->writtenCount();
    QTest::qWait(150);
    QCOMPARE(log->writtenCount(), written);

    // Resuming keeps the queued sound; starting at a position drops it.
    render.start(audiorender::ResumePosition);
    // Resuming must not flush again, so the count stays at 1.
    QCOMPARE(log->flushCount(), 1);
    QCOMPARE(render.currentTime(), 2 * Second);
    render.start(Second);
    QCOMPARE(log->flushCount(), 2);
    // The output's starts log holds the ResumePosition value itself for the resume, then Second
    // for the positioned start.
    QTRY_COMPARE(log->starts(), (QVector<qint64>{0, audiorender::ResumePosition, Second}));
    render.shutdown();
}

void TestAudioRender::lostSessionFallsBackToTheSoftwareClock()
{
    auto endpoint = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    coredecoder engine;
    QCOMPARE(engine.open(m_clip), 0);
    engine.seek(0);
    engine.run();

    audiorender render;
    // Emitted on the render thread, maybe before the test could wait for it:
    // taken in on the test's thread.
    QList<QVariantList> lost;
    // The receiver lives on the test thread, so the queued lambda runs only while QTRY spins the
    // event loop, and lost is never touched from the render thread.
    QObject receiver;
    connect(
            &render, &audiorender::sessionDisconnected, &receiver,
            [&lost](qlonglong position, bool inplay, int reason) {
                lost.append({position, inplay, reason});
            },
            Qt::QueuedConnection);
    audiorender::DeviceInitState state;
    QVERIFY(render.init(endpoint, &state));
    render.setDecoder(&engine);
    render.startThread();
    QElapsedTimer wall;
    wall.start();
    render.start(0);
    QTRY_VERIFY(render.currentTime() >= Second / 5);

    // The fake drops its session, which the renderer must report once through sessionDisconnected.
    endpoint->disconnect(AudioDisconnectReason::DeviceRemoval);
    QTRY_COMPARE(lost.count(), 1);
    const qint64 position = lost.at(0).at(0).toLongLong();
    // The reported position lies between the 0.2 s already reached and the wall time elapsed since
    // start.
    QVERIFY(position >= Second / 5 && position <= wall.nsecsElapsed() / 100);
    QCOMPARE(lost.at(0).at(1).toBool(), true);
    QCOMPARE(lost.at(0).at(2).toInt(), int(AudioDisconnectReason::DeviceRemoval));

    // The output is gone; the clock went on from where the sound stopped.
    QVERIFY(!render.isPlaying());
    const qint64 stoodAt = render.currentTime();
    QVERIFY(stoodAt >= position);
    const int written = endpoint->log()->writtenCount();
    // Resuming after the loss runs the software clock, and writtenCount stays put because nothing
    // is written anymore.
    render.start(audiorender::ResumePosition);
    QTRY_VERIFY(render.currentTime() >= stoodAt + Second / 5);
    QCOMPARE(endpoint->log()->writtenCount(), written);
    QCOMPARE(lost.count(), 1);
}

void TestAudioRender::callsDoNotWaitBehindABlockedWriter_data()
{
    QTest::addColumn<QString>("call");
    // One row per GUI-thread call that must not block behind the writer.
    for (const char *call : {"pause", "seek", "start at a position", "init", "stop"})
        QTest::newRow(call) << QString::fromLatin1(call);
}

// The output takes no sound: the render thread's write waits for room until
// it is woken. Each call from the GUI thread must wake it rather than wait.
void TestAudioRender::callsDoNotWaitBehindABlockedWriter()
{
    QFETCH(QString, call);
    auto endpoint = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    const std::shared_ptr<FakeOutputLog> log = endpoint->log();
    // A held output takes no sound, so the render thread's write waits for room.
    log->held = true;

    coredecoder engine;
    QCOMPARE(engine.open(m_clip), 0);
    engine.setAudioFormat(AV_SAMPLE_FMT_FLT, 2, 48000);
    engine.seek(0);
    engine.run();
    audiorender render;
    audiorender::DeviceInitState state;
    QVERIFY(render.init(endpoint, &state));
    render.setDecoder(&engine);
    render.startThread();
    render.start(0);
    // The call under test is made only once the writer is known to be waiting.
    QTRY_VERIFY(log->isWriterWaiting());

    // Captures the messages logged from here on, so the TIMEOUT warning can be looked for.
    MessageLog messages;
    if (call == QLatin1String("pause"))
        render.pause();
    else if (call == QLatin1String("seek"))
        render.setPosition(Second);
    else if (call == QLatin1String("start at a position"))
        render.start(Second);
    else if (call == QLatin1String("init"))
        QVERIFY(render.init(endpoint, &state));
    else
        render.stop();
    // Returned because the write was woken, not because it gave up.
    QCOMPARE(log->wokenCount(), 1);
    // The render thread started no other write meanwhile, which would hold
    // it past stop's time-out.
    QVERIFY(!messages.contains(QtWarningMsg, QStringLiteral("TIMEOUT")));
    // Shuts the render thread down before the engine and the endpoint go out of scope.
    render.shutdown();
}

// No GUI application is needed, since only Qt Core and the test event loop are used.
QTEST_GUILESS_MAIN(TestAudioRender)
#include "tst_audiorender.moc"
