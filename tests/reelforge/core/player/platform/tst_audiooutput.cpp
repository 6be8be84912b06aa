/*
 * Checks the sound output stack against a test-made ALSA configuration rather than the machine's
 * hardware. initTestCase points ALSA and PulseAudio at that configuration before the devices are
 * first listed, and keeps the messages logged while they are created. The other tests use the
 * single AudioDevices object it makes. outputPlaysAndItsClockRuns drives one output through type
 * choice, opening, writing and clock control. The last test plays a generated clip through a whole
 * player.
 */
#include "core/player/platform/audiodevices.h"
#include "core/player/platform/audiooutput.h"
#include "core/player/playercore.h"
#include "waitbound.h"

#include "mediafixtures.h"
#include "messagelog.h"

#include <QtTest>

namespace {

// Time unit of samples and clocks: 100 ns ticks, so one second is ten million.
constexpr qint64 Second = 10000000;

// A sample of `frames` zero-filled frames starting at `time`. For 1024 frames at 48000 Hz it holds
// 1024 times blockAlignment bytes and lasts 1024 * 10000000 / 48000 = 213333 ticks, cut down by
// integer division.
AudioSample silence(const AudioMediaType &type, qint64 time, int frames)
{
    AudioSample sample;
    sample.data = QByteArray(frames * int(*type.blockAlignment), '\0');
    sample.time = time;
    sample.duration = frames * Second / *type.sampleRate;
    return sample;
}

} // namespace

// The system's outputs, pinned to two of the test's own whatever the machine
// has: ALSA reads the test's configuration alone, in which the default names
// a missing card and "nullout" is the null device, which plays nothing and
// needs no sound card; PulseAudio, if installed, is pointed at no server.
class TestAudioOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void devicesListTheSystemsOutputs();
    void outputPlaysAndItsClockRuns();
    void playerPlaysThroughTheSystemOutput();

private:
    QTemporaryDir m_configDir;
    std::unique_ptr<AudioDevices> m_devices;
    // Messages logged while m_devices was created, so devicesListTheSystemsOutputs can check which
    // output was chosen.
    QStringList m_startLog;
};

void TestAudioOutput::initTestCase()
{
    QVERIFY(m_configDir.isValid());
    const QString configPath = m_configDir.filePath(QStringLiteral("asound.conf"));
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("pcm.!default { type hw card 99 hint { show on description \"Missing\" } }\n"
                 "pcm.nullout { type null hint { show on description \"Null\" } }\n");
    config.close();
    // Both are read when the sound module first lists the devices.
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(configPath));
    qputenv("PULSE_SERVER",
            "unix:" + QFile::encodeName(m_configDir.filePath(QStringLiteral("no-server"))));

    MessageLog log;
    // The environment must already be set here, because the configuration is read on this first
    // listing.
    m_devices.reset(AudioDevices::create(nullptr));
    m_startLog = log.messages();
    // Skipping here skips every test in the class, since all of them rely on nullout.
    if (!m_devices->activeDevices().contains(QStringLiteral("nullout")))
        QSKIP("ALSA's null device is not available here");
}

void TestAudioOutput::devicesListTheSystemsOutputs()
{
    // No stream opens on ALSA's default: the output that opens stands in.
    AudioEndpointPtr fallback = m_devices->defaultDevice();
    QVERIFY(fallback);
    QCOMPARE(fallback->id(), QStringLiteral("nullout"));
    const QString startLog = m_startLog.join('\n');
    QVERIFY2(startLog.contains(QLatin1String("Cannot open the sound output default (alsa)"))
                     && startLog.contains(QLatin1String("Sound plays through nullout (alsa)")),
             qPrintable(startLog));

    AudioEndpointPtr endpoint = m_devices->deviceById(QStringLiteral("nullout"));
    QVERIFY(endpoint);
    QCOMPARE(endpoint->id(), QStringLiteral("nullout"));
    // One endpoint per device, so players share its session volume.
    QCOMPARE(m_devices->deviceById(QStringLiteral("nullout")), endpoint);
    QVERIFY(!m_devices->deviceById(QStringLiteral("no such device")));
}

void TestAudioOutput::outputPlaysAndItsClockRuns()
{
    AudioEndpointPtr endpoint = m_devices->deviceById(QStringLiteral("nullout"));
    QVERIFY(endpoint);
    std::unique_ptr<AudioOutput> output = endpoint->createOutput();
    QVERIFY(output);
    const QVector<AudioMediaType> types = output->mediaTypes();
    QVERIFY(!types.isEmpty());
    // Searches from the end, so the last type in list order that the output supports is chosen.
    const auto supported = std::find_if(types.rbegin(), types.rend(), [&](const AudioMediaType &t) {
        return output->isSupported(t);
    });
    QVERIFY(supported != types.rend());
    const AudioMediaType type = *supported;
    QVERIFY(output->setCurrentType(type));
    QVERIFY(output->openWriter());
    QVERIFY(output->beginWriting());
    // The clock is paused before startClock, so it starts at the position the test gives and not
    // when writing begins.
    QVERIFY(output->pauseClock());

    qint64 time = -1;
    QVERIFY(output->clockTime(&time));
    QCOMPARE(time, 0);
    QVERIFY(output->startClock(0));
    for (int i = 0; i < 40; ++i)
        QVERIFY(output->write(silence(type, i * 1024 * Second / *type.sampleRate, 1024)));
    // The 40 samples hold 40960 frames, which is about 0.85 s at 48000 Hz. That is more than the
    // 0.2 s the clock must reach as the device consumes them.
    QTRY_VERIFY(output->clockTime(&time) && time >= Second / 5);

    QVERIFY(output->pauseClock());
    output->clockTime(&time);
    const qint64 paused = time;
    // The clock must stay frozen for 100 ms of real time while paused.
    QTest::qWait(100);
    output->clockTime(&time);
    QCOMPARE(time, paused);

    QVERIFY(output->startClock(AudioOutput::ResumePosition));
    QTRY_VERIFY(output->clockTime(&time) && time >= paused + Second / 10);
    output->flush();
    // After a flush, a fresh start can jump forward. Its reading must fall within the first second
    // after 5 s.
    QVERIFY(output->startClock(5 * Second));
    output->clockTime(&time);
    QVERIFY(time >= 5 * Second && time < 6 * Second);

    endpoint->setVolume(0.5f, QUuid());
    endpoint->setMute(true, QUuid());
    QCOMPARE(endpoint->volume(), 0.5f);
    QVERIFY(endpoint->isMuted());
    // Writing must still succeed once the shared endpoint has been given a volume and then muted.
    QVERIFY(output->write(silence(type, 5 * Second, 1024)));
}

void TestAudioOutput::playerPlaysThroughTheSystemOutput()
{
    MediaFixtures fixtures;
    MediaFixtures::Clip clip;
    clip.frames = 50;
    clip.audioChannels = 2;
    const QString path = fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!path.isEmpty());

    playercore player;
    QSignalSpy volume(&player, &playercore::volumeChanged);
    QSignalSpy stopped(&player, &playercore::stopped);
    MessageLog log;
    QCOMPARE(player.init(path), 0);
    QCOMPARE(volume.count(), 1); // the output opened and its session is watched
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Sound output: \"nullout\"")));
    QTRY_VERIFY(!player.currentImage().isNull());

    QElapsedTimer played;
    played.start();
    // Starts one second in. The lower bound on elapsed time shows the rest of the clip took real
    // time to reach its end instead of ending at once.
    player.setCurrentPosition(Second);
    player.onPlay();
    QVERIFY(stopped.wait(WaitBound::ms()));
    QVERIFY2(played.elapsed() >= 800, qPrintable(QString::number(played.elapsed())));
}

QTEST_GUILESS_MAIN(TestAudioOutput)
#include "tst_audiooutput.moc"
