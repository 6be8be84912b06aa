#include "core/decoderprivate.h"
#include "core/frameimage.h"
#include "core/player/playercore.h"
#include "core/player/volumemanager.h"
#include "waitbound.h"

#include "drivenaudiooutput.h"
#include "fakeaudio.h"
#include "mediafixtures.h"
#include "messagelog.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

constexpr qint64 Second = 10000000;
const QString SilentModeMessage = QStringLiteral(
        "Sound device error. Application will use silent mode.");

// The picture of a clip at a position counted from the clip's start (its
// first picture when before it), decoded the plain way.
QImage referenceImage(const QString &path, qint64 position)
{
    decoderprivate decoder;
    if (decoder.openInputFile(path) < 0
        || decoder.selectStream(decoder.bestStream(AVMEDIA_TYPE_VIDEO)) < 0)
        return QImage();
    // The sound's start counts too, as in the player.
    decoder.selectStream(decoder.bestStream(AVMEDIA_TYPE_AUDIO));
    decoder.setTargetSize(QSize(960, 720));
    const qint64 start = decoder.startTime();
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVFrame *frame = nullptr;
    qint64 pts = 0, duration = 0;
    bool first = true;
    while (decoder.decode(&type, &frame, &pts, &duration) >= 0) {
        pts -= start;
        if (type == AVMEDIA_TYPE_VIDEO
            && ((first && position < pts) || (position >= pts && position < pts + duration)))
            return FrameImage().convert(frame).copy();
        first = first && type != AVMEDIA_TYPE_VIDEO;
        decoder.recycleFrame(frame);
    }
    return QImage();
}

// The end of the sound written so far.
qint64 writtenEnd(const FakeOutputLog &log)
{
    QMutexLocker locker(&log.lock);
    return log.written.isEmpty() ? 0 : log.written.last().time + log.written.last().duration;
}

qint64 soundLength(const QVector<AudioSample> &samples)
{
    qint64 length = 0;
    for (const AudioSample &sample : samples)
        length += sample.duration;
    return length;
}

// Sources whose picture or sound starts 3 s after the other (FFmpeg's
// -itsoffset), five seconds long.
const QString LateSound = QStringLiteral(
        "-f lavfi -i testsrc2=size=160x120:rate=25:duration=5 "
        "-itsoffset 3 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 "
        "-map 0:v -map 1:a -c:v libx264 -bf 0 -g 25 -c:a aac");
const QString LatePicture = QStringLiteral(
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=5 "
        "-itsoffset 3 -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 "
        "-map 1:v -map 0:a -c:v libx264 -bf 0 -g 25 -c:a aac");

// The default endpoint's outputs play on the device, which the test drives.
void installDrivenDevice(const std::shared_ptr<DrivenDevice> &device)
{
    auto endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    endpoint->log()->makeOutput = [device] { return std::make_unique<DrivenAudioOutput>(device); };
}

// Plays the device for the time, a fiftieth of a second at a time, after it
// took what it holds at first.
void playDevice(DrivenDevice &device, qint64 ticks)
{
    device.play(0);
    for (qint64 played = 0; played < ticks; played += Second / 50)
        device.play(Second / 50);
}

} // namespace

class TestPlayerCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void initShowsTheFirstPicture();
    void unusableFileIsReported();
    void secondInitIsRefused();
    void keptPictureDoesNotChange();
    void seekWhilePausedShowsThatFrameAndStaysPaused();
    void playRunsToTheEndAndStopsOnce();
    void quickSuccessionNeitherDeadlocksNorCrashes_data();
    void quickSuccessionNeitherDeadlocksNorCrashes();
    void lostDeviceGoesSilentWithoutStopping();
    void changedFormatReopensTheDefaultDevice();
    void failedOutputPlaysSilentlyAndTellsTheUserLater();
    void volumeAndMuteReachTheSession();
    void startVolumeIsTheSessionsBeforeItsOutput();
    void lateSourcePlaysFromItsFirstPictureAndSound();
    void soundOnlyEndsOnceItsSoundIsPlayed();
    void lastPositionIsTheSourcesEnd_data();
    void lastPositionIsTheSourcesEnd();
    void latePictureShowsFromTheOpening();
    void lateSoundPlaysAtItsTime();
    void firstPlayWaitsForItsFirstSound();
    void soundEndedBeforeThePositionHoldsNoClock();

private:
    bool waitForFirstPicture(playercore &player);

    MediaFixtures m_fixtures;
    QString m_clip;
};

void TestPlayerCore::initTestCase()
{
    MediaFixtures::Clip clip;
    clip.frames = 75; // 3 s
    clip.gop = 25;
    clip.audioChannels = 2;
    m_clip = m_fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
}

void TestPlayerCore::cleanup()
{
    FakeAudioDevices::uninstall();
    playercore::setMessageHandler(nullptr);
}

bool TestPlayerCore::waitForFirstPicture(playercore &player)
{
    return QTest::qWaitFor([&] { return !player.currentImage().isNull(); }, WaitBound::ms());
}

void TestPlayerCore::initShowsTheFirstPicture()
{
    playercore player;
    QSignalSpy frames(&player, &playercore::hasNewFrame);
    QCOMPARE(player.init(m_clip), 0);
    QVERIFY(frames.wait(WaitBound::ms()));
    QCOMPARE(player.currentImage(), referenceImage(m_clip, 0));
    QCOMPARE(player.position(), 0);
    QVERIFY(player.volumeManager());
}

void TestPlayerCore::unusableFileIsReported()
{
    playercore player;
    QSignalSpy errors(&player, &playercore::sourceFileError);
    const QString path = m_fixtures.path(QStringLiteral("missing.mp4"));
    QVERIFY(player.init(path) < 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), path);
}

void TestPlayerCore::secondInitIsRefused()
{
    auto endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    playercore player;
    QCOMPARE(player.init(m_clip, Second, 2 * Second), 0);
    QCOMPARE(player.trim(), qMakePair(Second, 2 * Second));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The player is initialised already"));
    QVERIFY(player.init(m_clip, 0, Second) < 0);
    QCOMPARE(player.trim(), qMakePair(Second, 2 * Second));
    QCOMPARE(endpoint->log()->outputsCreated, 1);
    // The whole file plays, whatever the trim.
    QVERIFY(waitForFirstPicture(player));
    QCOMPARE(player.currentImage(), referenceImage(m_clip, 0));
}

void TestPlayerCore::keptPictureDoesNotChange()
{
    playercore player;
    QCOMPARE(player.init(m_clip), 0);
    QVERIFY(waitForFirstPicture(player));
    const QImage kept = player.currentImage();
    const QImage firstFrame = kept.copy();

    const QImage expected = referenceImage(m_clip, 15 * Second / 10);
    player.setCurrentPosition(15 * Second / 10);
    QTRY_COMPARE(player.currentImage(), expected);
    QCOMPARE(kept, firstFrame);
}

void TestPlayerCore::seekWhilePausedShowsThatFrameAndStaysPaused()
{
    playercore player;
    QCOMPARE(player.init(m_clip), 0);
    QVERIFY(waitForFirstPicture(player));

    const qint64 target = 15 * Second / 10;
    const QImage expected = referenceImage(m_clip, target);
    QSignalSpy positions(&player, &playercore::currentPosChanged);
    player.setCurrentPosition(target);
    QTRY_COMPARE(player.currentImage(), expected);
    QTest::qWait(200);
    QCOMPARE(positions.count(), 0);
    QCOMPARE(player.position(), target);
    QCOMPARE(player.currentImage(), expected);

    // Play starts the clock at the sought position.
    QElapsedTimer wall;
    wall.start();
    player.onPlay();
    QVERIFY(positions.wait(WaitBound::ms()));
    const qint64 first = positions.at(0).at(0).toLongLong();
    QVERIFY2(first >= target && first - target <= wall.nsecsElapsed() / 100,
             qPrintable(QString::number(first)));
}

void TestPlayerCore::playRunsToTheEndAndStopsOnce()
{
    playercore player;
    QCOMPARE(player.init(m_clip), 0);
    QVERIFY(waitForFirstPicture(player));
    QSignalSpy stopped(&player, &playercore::stopped);
    QSignalSpy positions(&player, &playercore::currentPosChanged);

    QElapsedTimer played;
    played.start();
    player.onPlay();
    QVERIFY(stopped.wait(WaitBound::ms()));
    // The clip plays in its own time, not as fast as it decodes.
    QVERIFY2(played.elapsed() >= 2700, qPrintable(QString::number(played.elapsed())));
    // Positions come with the frame timer's ticks, however late a busy
    // machine makes them; none runs ahead of the time played.
    const qint64 last = positions.last().at(0).toLongLong();
    QVERIFY2(last > 0 && last <= played.nsecsElapsed() / 100, qPrintable(QString::number(last)));
    QTest::qWait(300);
    QCOMPARE(stopped.count(), 1);
}

void TestPlayerCore::quickSuccessionNeitherDeadlocksNorCrashes_data()
{
    QTest::addColumn<bool>("withSound");
    QTest::newRow("software clock") << false;
    QTest::newRow("sound output") << true;
}

void TestPlayerCore::quickSuccessionNeitherDeadlocksNorCrashes()
{
    QFETCH(bool, withSound);
    std::shared_ptr<FakeAudioEndpoint> endpoint;
    if (withSound)
        endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    playercore player;
    QCOMPARE(player.init(m_clip), 0);
    QVERIFY(waitForFirstPicture(player));

    QRandomGenerator random(15);
    for (int i = 0; i < 200; ++i) {
        player.onPlay();
        player.setCurrentPosition(qint64(random.bounded(3.0) * Second));
        if (i % 3 == 0)
            QTest::qWait(1);
        player.onPause();
        if (i % 7 == 0)
            QCoreApplication::processEvents();
    }

    // Still a working player afterwards.
    QSignalSpy stopped(&player, &playercore::stopped);
    player.setCurrentPosition(25 * Second / 10);
    player.onPlay();
    QVERIFY(stopped.wait(WaitBound::ms()));
    if (endpoint)
        QVERIFY(endpoint->log()->writtenCount() > 0);
}

void TestPlayerCore::lostDeviceGoesSilentWithoutStopping()
{
    auto system = FakeAudioDevices::install();
    auto endpoint = system->add(QStringLiteral("speakers"));
    // The output's clock stands at 1.3 s until the device goes, so a slow
    // machine cannot play to the end while it is still there.
    endpoint->log()->manualClock = true;
    endpoint->log()->setManualTime(13 * Second / 10);
    playercore player;
    QSignalSpy status(&player, &playercore::soundDeviceStatusChanged);
    QSignalSpy stopped(&player, &playercore::stopped);
    QSignalSpy positions(&player, &playercore::currentPosChanged);
    QCOMPARE(player.init(m_clip), 0);
    QCOMPARE(endpoint->log()->outputsCreated, 1);
    QVERIFY(waitForFirstPicture(player));

    player.setCurrentPosition(Second);
    player.onPlay();
    QTRY_VERIFY(endpoint->log()->writtenCount() > 0);
    QTRY_VERIFY(!positions.isEmpty() && positions.last().at(0).toLongLong() >= 13 * Second / 10);

    const int flushes = endpoint->log()->flushCount();
    endpoint->disconnect(AudioDisconnectReason::DeviceRemoval);
    QVERIFY(status.count() > 0 || status.wait(WaitBound::ms()));
    QCOMPARE(status.at(0).at(0).toBool(), false);
    // The renderer lets the output go, flushing it, on its own thread, and a
    // write it had begun may land before that; after it, none may.
    QTRY_VERIFY(endpoint->log()->flushCount() > flushes);
    const int written = endpoint->log()->writtenCount();
    const int before = positions.count();
    const qint64 lostAt = positions.last().at(0).toLongLong();
    // The player stops only at the clip's end; the picture went on till then.
    QVERIFY(stopped.count() == 1 || stopped.wait(WaitBound::ms()));
    QCOMPARE(stopped.count(), 1);
    QVERIFY(positions.count() > before);
    QVERIFY(positions.last().at(0).toLongLong() > lostAt);
    QCOMPARE(endpoint->log()->writtenCount(), written);
    QCOMPARE(endpoint->log()->outputsCreated, 1);
}

void TestPlayerCore::changedFormatReopensTheDefaultDevice()
{
    auto system = FakeAudioDevices::install();
    auto endpoint = system->add(QStringLiteral("speakers"));
    // The output's clock stands still until the end, so a slow machine cannot
    // play past the clip's end before the format changes.
    endpoint->log()->manualClock = true;
    endpoint->log()->setManualTime(3 * Second / 2);
    playercore player;
    QSignalSpy stopped(&player, &playercore::stopped);
    QCOMPARE(player.init(m_clip), 0);
    QVERIFY(waitForFirstPicture(player));
    player.setCurrentPosition(Second);
    player.onPlay();
    QTRY_VERIFY(endpoint->log()->writtenCount() > 0);

    // The device now plays 16-bit mono at 44.1 kHz.
    {
        QMutexLocker locker(&endpoint->log()->lock);
        endpoint->log()->mediaTypes = {fakeMediaType(false, 1, 44100)};
    }
    endpoint->disconnect(AudioDisconnectReason::FormatChanged);
    QTRY_COMPARE(endpoint->log()->outputsCreated, 2);
    {
        QMutexLocker locker(&system->lock);
        QCOMPARE(system->requests, (QStringList{"default", "default"}));
    }
    // Sound and picture go on from where the old output stopped, the sound in
    // the new format.
    const int written = endpoint->log()->writtenCount();
    QTRY_VERIFY(endpoint->log()->writtenCount() > written + 5);
    const QVector<qint64> starts = endpoint->log()->starts();
    QVERIFY(starts.last() >= Second && starts.last() < 3 * Second);
    {
        QMutexLocker locker(&endpoint->log()->lock);
        QCOMPARE(endpoint->log()->written.last().data.size(), 1024 * 2);
        QCOMPARE(endpoint->log()->written.last().duration, 1024 * Second / 44100);
    }
    endpoint->log()->setManualTime(4 * Second);
    QVERIFY(stopped.wait(WaitBound::ms()));
}

void TestPlayerCore::failedOutputPlaysSilentlyAndTellsTheUserLater()
{
    auto system = FakeAudioDevices::install();
    auto endpoint = system->add(QStringLiteral("speakers"));
    endpoint->log()->failAt = FakeOutputLog::BeginWriting;
    QStringList messages;
    QElapsedTimer sinceInit;
    qint64 shownAfter = -1;
    playercore::setMessageHandler([&](const QString &text) {
        messages << text;
        shownAfter = sinceInit.elapsed();
    });

    playercore player;
    QSignalSpy stopped(&player, &playercore::stopped);
    sinceInit.start();
    QCOMPARE(player.init(m_clip), 0);
    QTRY_COMPARE(messages, QStringList{SilentModeMessage});
    QVERIFY2(shownAfter >= 290, qPrintable(QString::number(shownAfter)));

    QVERIFY(waitForFirstPicture(player));
    player.setCurrentPosition(2 * Second);
    player.onPlay();
    QVERIFY(stopped.wait(WaitBound::ms()));
    QCOMPARE(endpoint->log()->writtenCount(), 0);
}

void TestPlayerCore::volumeAndMuteReachTheSession()
{
    auto system = FakeAudioDevices::install();
    auto endpoint = system->add(QStringLiteral("speakers"));
    playercore player;
    QSignalSpy volume(&player, &playercore::volumeChanged);
    QSignalSpy mute(&player, &playercore::muteChanged);
    QCOMPARE(player.init(m_clip), 0);
    QCOMPARE(volume.count(), 1); // the session's level when the output opened
    volume.clear();
    mute.clear();

    player.onVolumeLevelChanged(0.5);
    player.onVolumeLevelChanged(0.5);
    QCOMPARE(endpoint->volumeCalls(), 1);
    QCOMPARE(endpoint->volume(), 0.5f);
    player.volumeManager()->setMute(true);
    QVERIFY(endpoint->isMuted());

    endpoint->changeElsewhere(0.8f, false);
    QTRY_COMPARE(volume.count(), 1);
    QCOMPARE(volume.at(0).at(0).toFloat(), 0.8f);
    QCOMPARE(mute.count(), 1);
    QCOMPARE(mute.at(0).at(0).toBool(), false);

    // Muted in a mixer: a level of 0 leaves it so, any other brings the
    // sound back.
    endpoint->changeElsewhere(0.8f, true);
    QTRY_COMPARE(mute.count(), 2);
    player.onVolumeLevelChanged(0.0);
    QVERIFY(endpoint->isMuted());
    player.onVolumeLevelChanged(0.8);
    QVERIFY(!endpoint->isMuted());
    QCOMPARE(endpoint->volume(), 0.8f);
}

// The level given before init is the session's before its first output is
// made; an output made again later keeps the level set since.
void TestPlayerCore::startVolumeIsTheSessionsBeforeItsOutput()
{
    auto endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    playercore player;
    QSignalSpy volume(&player, &playercore::volumeChanged);
    player.setStartVolume(0.37f);
    QCOMPARE(player.init(m_clip), 0);
    QCOMPARE(volume.count(), 1);
    QCOMPARE(volume.at(0).at(0).toFloat(), 0.37f);

    player.onVolumeLevelChanged(0.6);
    endpoint->disconnect(AudioDisconnectReason::FormatChanged);
    QTRY_COMPARE(endpoint->log()->outputsCreated, 2);
    QMutexLocker locker(&endpoint->log()->lock);
    QCOMPARE(endpoint->log()->createdAtVolume, (QVector<float>{0.37f, 0.6f}));
}

// A TS whose times start at an hour, as a broadcast recording's: the player
// opens on its first picture and plays its sound from 0, its clock (the
// output's, held still here) counting from there.
void TestPlayerCore::lateSourcePlaysFromItsFirstPictureAndSound()
{
    const QString path = m_fixtures.makeWith(
            QStringLiteral("hour.ts"),
            QStringLiteral("-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 "
                           "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 "
                           "-c:v libx264 -bf 0 -g 25 -c:a aac -output_ts_offset 3600")
                    .split(QLatin1Char(' ')));
    QVERIFY(!path.isEmpty());
    auto endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    endpoint->log()->manualClock = true;
    endpoint->log()->setManualTime(Second / 2);
    playercore player;
    QSignalSpy positions(&player, &playercore::currentPosChanged);
    QCOMPARE(player.init(path), 0);
    QVERIFY(waitForFirstPicture(player));
    QCOMPARE(player.currentImage(), referenceImage(path, -1));

    player.onPlay();
    QTRY_VERIFY(endpoint->log()->writtenCount() > 0);
    {
        QMutexLocker locker(&endpoint->log()->lock);
        const AudioSample &first = endpoint->log()->written.first();
        QVERIFY2(qAbs(first.time) < Second / 10, qPrintable(QString::number(first.time)));
    }
    QVERIFY(positions.wait(WaitBound::ms()));
    QCOMPARE(positions.last().at(0).toLongLong(), Second / 2);
    QTRY_COMPARE(player.currentImage(), referenceImage(path, Second / 2));
}

// The engine gives its last sound while the output still holds what came
// before it: the preview ends once the output has played it all, and shows
// the end reached. Play then starts it again from the start.
void TestPlayerCore::soundOnlyEndsOnceItsSoundIsPlayed()
{
    const QString path = m_fixtures.makeWith(
            QStringLiteral("tone.mp3"),
            QStringLiteral("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                           "-c:a libmp3lame")
                    .split(QLatin1Char(' ')));
    QVERIFY(!path.isEmpty());
    auto endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    FakeOutputLog &log = *endpoint->log();
    log.manualClock = true;
    log.setManualTime(9 * Second / 10);
    playercore player;
    QSignalSpy stopped(&player, &playercore::stopped);
    QSignalSpy positions(&player, &playercore::currentPosChanged);
    QSignalSpy cacheReady(&player, &playercore::hasNewFrame);
    QCOMPARE(player.init(path), 0);
    QVERIFY(cacheReady.wait(WaitBound::ms()));
    player.onPlay();

    // All the sound written, the ticks go on while the output plays it, up
    // to a unit short of its end.
    QTRY_VERIFY(writtenEnd(log) >= Second - Second / 100);
    const qint64 end = writtenEnd(log);
    log.setManualTime(end - 1);
    QTRY_VERIFY((!positions.isEmpty() && positions.last().at(0).toLongLong() == end - 1)
                || !stopped.isEmpty());
    const int ticks = positions.count() + 2;
    QTRY_VERIFY(positions.count() >= ticks || !stopped.isEmpty());
    QVERIFY(stopped.isEmpty());
    QCOMPARE(writtenEnd(log), end);

    log.setManualTime(end);
    QVERIFY(stopped.wait(WaitBound::ms()));
    QCOMPARE(positions.last().at(0).toLongLong(), end);
    for (const QList<QVariant> &position : qAsConst(positions))
        QVERIFY(position.at(0).toLongLong() <= end);

    // Played again, the clock starts once, at 0, and the output keeps the
    // sound from its first sample: a second start would drop what was on
    // its way.
    const int starts = log.starts().size();
    log.setManualTime(Second / 2);
    positions.clear();
    player.setCurrentPosition(0);
    player.onPlay();
    // Halfway, long after the engine had its pictures and sound ready.
    QTRY_VERIFY(soundLength(log.keptSound()) >= Second / 2 && positions.count() >= 2);
    log.setManualTime(end);
    QTRY_COMPARE(stopped.count(), 2);
    QCOMPARE(log.starts().mid(starts), QVector<qint64>{0});
    const QVector<AudioSample> kept = log.keptSound();
    QVERIFY(!kept.isEmpty());
    QVERIFY2(qAbs(kept.first().time) < Second / 100, qPrintable(QString::number(kept.first().time)));
    QVERIFY2(qAbs(soundLength(kept) - end) < Second / 20,
             qPrintable(QString::number(soundLength(kept))));
}

void TestPlayerCore::lastPositionIsTheSourcesEnd_data()
{
    QTest::addColumn<qint64>("pictureEnd");
    QTest::addColumn<qint64>("soundEnd");
    QTest::newRow("picture and sound end at 10 s") << 10 * Second << 10 * Second;
    QTest::newRow("sound ends after the picture") << 96 * Second / 10 << 10 * Second;
    QTest::newRow("picture ends after the sound") << 10 * Second << 96 * Second / 10;
}

// Picture and sound each end at their own time; the source ends at the later
// of them, which is the last position reported, however late the tick that
// finds it. The sound's rate makes whole coded frames of it.
void TestPlayerCore::lastPositionIsTheSourcesEnd()
{
    QFETCH(qint64, pictureEnd);
    QFETCH(qint64, soundEnd);
    const auto seconds = [](qint64 time) { return QString::number(double(time) / Second); };
    const QString path = m_fixtures.makeWith(
            QStringLiteral("ends-%1-%2.mp4").arg(seconds(pictureEnd), seconds(soundEnd)),
            QStringLiteral("-f lavfi -i testsrc2=size=64x48:rate=25:duration=%1 "
                           "-f lavfi -i sine=frequency=440:sample_rate=64000:duration=%2 "
                           "-c:v libx264 -bf 0 -g 25 -c:a aac")
                    .arg(seconds(pictureEnd), seconds(soundEnd))
                    .split(QLatin1Char(' ')));
    QVERIFY(!path.isEmpty());
    const qint64 end = std::max(pictureEnd, soundEnd);
    auto endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    FakeOutputLog &log = *endpoint->log();
    log.manualClock = true;
    const qint64 beforeEnd = end - Second / 10;
    log.setManualTime(beforeEnd);
    playercore player;
    QSignalSpy stopped(&player, &playercore::stopped);
    QSignalSpy positions(&player, &playercore::currentPosChanged);
    QCOMPARE(player.init(path), 0);
    QVERIFY(waitForFirstPicture(player));
    player.onPlay();

    // The sound all written and the clock short of the end: playing on.
    QTRY_VERIFY(writtenEnd(log) >= soundEnd - Second / 1000);
    QTRY_VERIFY((!positions.isEmpty() && positions.last().at(0).toLongLong() == beforeEnd)
                || !stopped.isEmpty());
    const int ticks = positions.count() + 2;
    QTRY_VERIFY(positions.count() >= ticks || !stopped.isEmpty());
    QVERIFY(stopped.isEmpty());

    log.setManualTime(end + Second / 50);
    QVERIFY(stopped.wait(WaitBound::ms()));
    QCOMPARE(positions.last().at(0).toLongLong(), end);
    for (const QList<QVariant> &position : qAsConst(positions))
        QVERIFY(position.at(0).toLongLong() <= end);
}

// A source whose picture starts 3 s after its sound shows its first picture
// from the opening until that picture is due, then each at its time.
void TestPlayerCore::latePictureShowsFromTheOpening()
{
    const QString path = m_fixtures.makeWith(QStringLiteral("latepicture.mkv"),
                                             LatePicture.split(' '));
    QVERIFY(!path.isEmpty());
    const QImage first = referenceImage(path, 0);
    QVERIFY(!first.isNull());
    auto endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    FakeOutputLog &log = *endpoint->log();
    log.manualClock = true;
    log.setManualTime(Second);
    playercore player;
    QSignalSpy positions(&player, &playercore::currentPosChanged);
    QCOMPARE(player.init(path), 0);
    QVERIFY(waitForFirstPicture(player));
    QCOMPARE(player.currentImage(), first);

    player.onPlay();
    QTRY_VERIFY(!positions.isEmpty() && positions.last().at(0).toLongLong() == Second);
    QCOMPARE(player.currentImage(), first);
    const qint64 later = 35 * Second / 10;
    log.setManualTime(later);
    QTRY_COMPARE(player.currentImage(), referenceImage(path, later));
}

// A source whose sound starts 3 s after its picture, played from 0: the
// clock runs from 0 through silence, the pictures before the sound show at
// their times, and the sound plays from its own.
void TestPlayerCore::lateSoundPlaysAtItsTime()
{
    const QString path = m_fixtures.makeWith(QStringLiteral("latesound.mkv"), LateSound.split(' '));
    QVERIFY(!path.isEmpty());
    auto device = std::make_shared<DrivenDevice>();
    installDrivenDevice(device);
    playercore player;
    QSignalSpy positions(&player, &playercore::currentPosChanged);
    QCOMPARE(player.init(path), 0);
    QVERIFY(waitForFirstPicture(player));

    player.onPlay();
    QTRY_VERIFY(!device->written().isEmpty() && !device->clockStarts().isEmpty());
    playDevice(*device, Second);
    QTRY_VERIFY(!positions.isEmpty() && positions.last().at(0).toLongLong() >= Second - Second / 50);
    QVERIFY2(positions.last().at(0).toLongLong() <= Second + Second / 50,
             qPrintable(QString::number(positions.last().at(0).toLongLong())));
    QTRY_COMPARE(player.currentImage(), referenceImage(path, Second));
    const QByteArray played = device->played();
    QCOMPARE(played.size(), DrivenDevice::ticksToBytes(Second));
    QCOMPARE(played.count('\0'), played.size());

    // The sound's first frame, heard at its time.
    const AudioSample firstSound = device->written().first();
    playDevice(*device, 22 * Second / 10);
    const QByteArray heard = device->played();
    const int silence = int(std::find_if(heard.begin(), heard.end(), [](char c) { return c != 0; })
                            - heard.begin());
    const qint64 soundAt = DrivenDevice::bytesToTicks(silence);
    QVERIFY2(qAbs(soundAt - firstSound.time) < Second / 100
                     && qAbs(soundAt - 3 * Second) < Second / 20,
             qPrintable(
                     QStringLiteral("sound at %1, its time %2").arg(soundAt).arg(firstSound.time)));
}

// The output is started before the engine's first sound has come: the clock
// stands at the play position meanwhile, and that sound plays from its
// first sample, none of it dropped as late.
void TestPlayerCore::firstPlayWaitsForItsFirstSound()
{
    auto device = std::make_shared<DrivenDevice>();
    installDrivenDevice(device);
    device->holdWrites(true);
    playercore player;
    QSignalSpy positions(&player, &playercore::currentPosChanged);
    QCOMPARE(player.init(m_clip), 0);
    QVERIFY(waitForFirstPicture(player));

    player.onPlay();
    QTRY_VERIFY(device->isWriteHeld());
    playDevice(*device, 3 * Second / 10);
    const int ticks = positions.count();
    QTRY_VERIFY(positions.count() > ticks);
    QCOMPARE(positions.last().at(0).toLongLong(), 0);

    device->holdWrites(false);
    QTRY_VERIFY(device->clockStarts() == QVector<qint64>{0} && device->written().size() >= 9);
    playDevice(*device, Second / 5);
    QByteArray written;
    for (const AudioSample &sample : device->written())
        written += sample.data;
    const QByteArray played = device->played();
    QCOMPARE(played.size(), DrivenDevice::ticksToBytes(Second / 5));
    QVERIFY2(qAbs(device->written().first().time) < Second / 100,
             qPrintable(QString::number(device->written().first().time)));
    QVERIFY(written.startsWith(played));
}

// Played from after its sound's end, a source has no first sound to wait
// for: the clock runs at once, and the pictures play to their end.
void TestPlayerCore::soundEndedBeforeThePositionHoldsNoClock()
{
    const QString path = m_fixtures.makeWith(
            QStringLiteral("shortsound.mp4"),
            QStringLiteral("-f lavfi -i testsrc2=size=160x120:rate=25:duration=3 "
                           "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                           "-c:v libx264 -bf 0 -g 25 -c:a aac")
                    .split(QLatin1Char(' ')));
    QVERIFY(!path.isEmpty());
    auto endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    FakeOutputLog &log = *endpoint->log();
    log.manualClock = true;
    log.setManualTime(2 * Second);
    playercore player;
    QSignalSpy stopped(&player, &playercore::stopped);
    QCOMPARE(player.init(path), 0);
    QVERIFY(waitForFirstPicture(player));

    MessageLog messages;
    player.setCurrentPosition(2 * Second);
    player.onPlay();
    QTRY_VERIFY(log.starts().contains(2 * Second));
    QCOMPARE(log.writtenCount(), 0);
    log.setManualTime(3 * Second + Second / 10);
    QVERIFY(stopped.wait(WaitBound::ms()));
    QVERIFY(!messages.contains(QtWarningMsg, QStringLiteral("No sound came")));
}

QTEST_GUILESS_MAIN(TestPlayerCore)
#include "tst_playercore.moc"
