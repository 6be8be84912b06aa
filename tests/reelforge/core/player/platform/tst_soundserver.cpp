#include "core/player/audiomanager.h"
#include "core/player/playercore.h"
#include "core/player/volumemanager.h"
#include "waitbound.h"

#include "mediafixtures.h"
#include "privatesoundserver.h"
#include "sinkinputwatch.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr qint64 Second = 10000000;
// The sound server's full volume; it keeps volumes in steps of 1/FullVolume.
constexpr int FullVolume = 65536;

enum class Step {
    DialogVolume,
    MixerVolume,
    MixerMute,
    SinkAdded,
    NewDefault,
    StreamEnded,
    SinkRemoved
};

QJsonArray sinkInputs(PrivateSoundServer &server)
{
    return QJsonDocument::fromJson(server.pactl({"-f", "json", "list", "sink-inputs"})).array();
}

// A process's stream in the server, this process's unless named, as a
// mixer shows it; empty when there is none.
QJsonObject ourStream(PrivateSoundServer &server, qint64 processId = ::getpid())
{
    const QString pid = QString::number(processId);
    for (const QJsonValue &input : sinkInputs(server)) {
        const QJsonObject object = input.toObject();
        if (object.value("properties").toObject().value("application.process.id").toString() == pid)
            return object;
    }
    return QJsonObject();
}

int sinkIndex(PrivateSoundServer &server, const QString &name)
{
    const QJsonArray sinks = QJsonDocument::fromJson(server.pactl({"-f", "json", "list", "sinks"}))
                                     .array();
    for (const QJsonValue &sink : sinks) {
        if (sink.toObject().value("name").toString() == name)
            return sink.toObject().value("index").toInt();
    }
    return -1;
}

// The program's preview level, saved as it saves it.
constexpr double SavedLevel = 0.37;
constexpr int SavedVolume = 24248; // SavedLevel in the server's steps

// The program in a process of its own (tests/previewquitprobe), with
// settings of its own in a temporary home, as a user starts it: the named
// dialog open on the clip, in the state named.
class ProgramRun
{
public:
    bool start(const QStringList &arguments, double savedLevel)
    {
        if (!m_home.isValid())
            return false;
        const QString config = m_home.filePath(QStringLiteral(".config"));
        const QString settings = config
                + QStringLiteral("/Corvina/Corvina Reelmorph/reelforge.ini");
        QDir().mkpath(QFileInfo(settings).absolutePath());
        QSettings(settings, QSettings::IniFormat).setValue(QStringLiteral("lastVolume"), savedLevel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           m_home.filePath(QStringLiteral("cache")));
        m_settings = settings;
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(REEL_BIN_DIR "/tests/previewquitprobe"), arguments);
        return m_process.waitForStarted(WaitBound::ms()) && waitForLine("ready");
    }

    // Waits for the line the program prints.
    bool waitForLine(const QByteArray &line)
    {
        const QDeadlineTimer deadline(WaitBound::ms());
        for (;;) {
            while (m_process.canReadLine()) {
                if (m_process.readLine().trimmed() == line)
                    return true;
            }
            if (m_process.state() != QProcess::Running || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        }
    }

    // Ends it as a logout does: true when it ended with status 0.
    bool end()
    {
        m_process.terminate();
        return m_process.waitForFinished(WaitBound::ms())
                && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    qint64 processId() const { return m_process.processId(); }
    double savedLevel() const
    {
        return QSettings(m_settings, QSettings::IniFormat)
                .value(QStringLiteral("lastVolume"))
                .toDouble();
    }

private:
    QTemporaryDir m_home;
    QString m_settings;
    QProcess m_process;
};

int loudestChannel(const QJsonObject &stream)
{
    int loudest = -1;
    const QJsonObject volume = stream.value("volume").toObject();
    for (const QJsonValue &channel : volume)
        loudest = std::max(loudest, channel.toObject().value("value").toInt());
    return loudest;
}

} // namespace

Q_DECLARE_METATYPE(Step)

namespace {

enum class Ending { InputClosed, Terminated, Interrupted };

// The program's way out when its thread pool does not end in time: it then
// leaves without the rest of its teardown.
const QByteArray EndWithoutPool = "App is finished without waiting for the thread pool.";

} // namespace

Q_DECLARE_METATYPE(Ending)

// The preview's sound under a real sound server of the test's own, driven
// with pactl as a user's mixer would drive it.
class TestSoundServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void previewPlaysThroughItsStream();
    void followsTheServer_data();
    void followsTheServer();
    void serverThatComesBackServesTheNextPreview();
    void firstPreviewPlaysAtTheSavedLevel();
    void mixersLevelIsFollowedAndSaved();
    void processEndsCleanly_data();
    void processEndsCleanly();
    void cleanup();

private:
    PrivateSoundServer m_server;
    MediaFixtures m_fixtures;
    QString m_clip;
    // A second long, for the runs that play to the end.
    QString m_shortClip;
    // Plays for twice a wait's bound, so a preview a row started still plays
    // whenever the row looks at it.
    QString m_longClip;
    qint64 m_longClipDuration = 0;
    QStringList m_loadedModules;
};

void TestSoundServer::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    MediaFixtures::Clip clip;
    clip.frames = 50; // 2 s
    clip.audioChannels = 2;
    m_clip = m_fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
    MediaFixtures::Clip shortClip = clip;
    shortClip.frames = 25;
    m_shortClip = m_fixtures.make(QStringLiteral("short.mp4"), shortClip);
    QVERIFY(!m_shortClip.isEmpty());

    MediaFixtures::Clip longClip = clip;
    longClip.size = QSize(64, 48);
    longClip.fps = 10;
    longClip.gop = longClip.fps;
    const int seconds = 2 * WaitBound::ms() / 1000;
    longClip.frames = longClip.fps * seconds;
    m_longClip = m_fixtures.make(QStringLiteral("long.mp4"), longClip);
    QVERIFY(!m_longClip.isEmpty());
    m_longClipDuration = seconds * Second;
}

// The clock follows the stream, which plays while the preview plays and is
// corked while it is paused.
void TestSoundServer::previewPlaysThroughItsStream()
{
    playercore player;
    QSignalSpy stopped(&player, &playercore::stopped);
    QCOMPARE(player.init(m_longClip), 0);
    QTRY_VERIFY(!player.currentImage().isNull());
    QTRY_VERIFY(ourStream(m_server).value("corked").toBool());

    player.onPlay();
    QTRY_VERIFY(!ourStream(m_server).value("corked").toBool());
    player.onPause();
    QTRY_VERIFY(ourStream(m_server).value("corked").toBool());
    player.setCurrentPosition(m_longClipDuration - 2 * Second);
    QElapsedTimer played;
    played.start();
    player.onPlay();
    QVERIFY(stopped.wait(WaitBound::ms()));
    // Two seconds of the clip were left, played in time, not raced through.
    QVERIFY2(played.elapsed() >= 800, qPrintable(QString::number(played.elapsed())));
    QTRY_VERIFY(ourStream(m_server).value("corked").toBool());
}

void TestSoundServer::followsTheServer_data()
{
    QTest::addColumn<Step>("step");
    QTest::newRow("the dialog's volume reaches the server") << Step::DialogVolume;
    QTest::newRow("the mixer's volume comes back as a signal") << Step::MixerVolume;
    QTest::newRow("the mixer's mute comes back as a signal") << Step::MixerMute;
    QTest::newRow("an added sink is available") << Step::SinkAdded;
    QTest::newRow("a new default sink is announced") << Step::NewDefault;
    QTest::newRow("a stream the server ends disables the sound") << Step::StreamEnded;
    QTest::newRow("the sink in use removed disables the sound") << Step::SinkRemoved;
}

void TestSoundServer::followsTheServer()
{
    QFETCH(Step, step);

    // A mixer acts beside the program: the signal may come before pactl ends.
    QElapsedTimer sinceMixer;
    const auto mixer = [this, &sinceMixer](const QStringList &arguments) {
        sinceMixer.start();
        const QByteArray output = arguments.first() == QLatin1String("kill-sink-input")
                ? (m_server.killSinkInput(arguments.at(1).toInt()) ? QByteArray("") : QByteArray())
                : m_server.pactl(arguments);
        if (arguments.first() == QLatin1String("load-module") && !output.isNull())
            m_loadedModules << QString::fromLatin1(output.trimmed());
        return !output.isNull();
    };
    const auto reportLatency = [&sinceMixer](const char *what) {
        qInfo("%s came %lld ms after the mixer started", what, sinceMixer.elapsed());
    };
    if (step == Step::SinkRemoved) {
        // The preview opens on a sink of its own, which then goes.
        QVERIFY2(mixer({"load-module", "module-null-sink", "sink_name=removed"}),
                 qPrintable(m_server.error()));
        QVERIFY2(mixer({"set-default-sink", "removed"}), qPrintable(m_server.error()));
        audiomanager devices;
        QVERIFY(devices.startWatching());
        const auto removedIsDefault = [&devices] {
            AudioEndpointPtr endpoint;
            return devices.defaultDevice(&endpoint) && endpoint->id() == QLatin1String("removed");
        };
        QTRY_VERIFY(removedIsDefault());
    }

    playercore player;
    QCOMPARE(player.init(m_clip), 0);
    volumemanager *volume = player.volumeManager();
    auto *devices = player.findChild<audiomanager *>();
    QVERIFY(volume && devices);
    QSignalSpy volumeChanged(volume, &volumemanager::volumeChanged);
    QSignalSpy muteChanged(volume, &volumemanager::muteChanged);
    QSignalSpy enabledChanged(volume, &volumemanager::enabledChanged);
    QSignalSpy deviceAvailable(devices, &audiomanager::deviceAvailable);
    QSignalSpy defaultChanged(devices, &audiomanager::defaultDeviceChanged);
    QSignalSpy stopped(&player, &playercore::stopped);
    QJsonObject stream;
    QTRY_VERIFY(!(stream = ourStream(m_server)).isEmpty());
    const QString input = QString::number(stream.value("index").toInt());

    switch (step) {
    case Step::DialogVolume:
        volume->setVolume(0.5f);
        QTRY_COMPARE(loudestChannel(ourStream(m_server)), FullVolume / 2);
        // Its own change never comes back: the mute after it comes alone.
        QVERIFY2(mixer({"set-sink-input-mute", input, "1"}), qPrintable(m_server.error()));
        QTRY_COMPARE(muteChanged.count(), 1);
        QCOMPARE(volumeChanged.count(), 0);
        break;
    case Step::MixerVolume:
        QVERIFY2(mixer({"set-sink-input-volume", input, "30%"}), qPrintable(m_server.error()));
        QTRY_COMPARE(volumeChanged.count(), 1);
        reportLatency("volumeChanged");
        QVERIFY2(qAbs(volumeChanged.at(0).at(0).toFloat() - 0.3f) <= 1.0f / FullVolume,
                 qPrintable(volumeChanged.at(0).at(0).toString()));
        QCOMPARE(muteChanged.count(), 0);
        break;
    case Step::MixerMute:
        QVERIFY2(mixer({"set-sink-input-mute", input, "1"}), qPrintable(m_server.error()));
        QTRY_COMPARE(muteChanged.count(), 1);
        reportLatency("muteChanged");
        QCOMPARE(muteChanged.at(0).at(0).toBool(), true);
        QCOMPARE(volumeChanged.count(), 0);
        break;
    case Step::SinkAdded:
        QVERIFY2(mixer({"load-module", "module-null-sink", "sink_name=added"}),
                 qPrintable(m_server.error()));
        QTRY_COMPARE(deviceAvailable.count(), 1);
        QCOMPARE(deviceAvailable.at(0).at(0).toString(), QStringLiteral("added"));
        QCOMPARE(defaultChanged.count(), 0);
        break;
    case Step::NewDefault: {
        QVERIFY2(mixer({"load-module", "module-null-sink", "sink_name=other"}),
                 qPrintable(m_server.error()));
        QVERIFY2(mixer({"set-default-sink", "other"}), qPrintable(m_server.error()));
        QTRY_COMPARE(defaultChanged.count(), 1);
        AudioEndpointPtr endpoint;
        QVERIFY(devices->defaultDevice(&endpoint));
        QCOMPARE(endpoint->id(), QStringLiteral("other"));
        break;
    }
    case Step::StreamEnded:
        QVERIFY2(mixer({"kill-sink-input", input}), qPrintable(m_server.error()));
        QTRY_COMPARE(enabledChanged.count(), 1);
        QCOMPARE(enabledChanged.at(0).at(0).toBool(), false);
        // The preview goes on without sound, to its end.
        player.onPlay();
        QVERIFY(stopped.wait(WaitBound::ms()));
        break;
    case Step::SinkRemoved:
        QCOMPARE(stream.value("sink").toInt(), sinkIndex(m_server, "removed"));
        QVERIFY2(mixer({"unload-module", m_loadedModules.takeLast()}), qPrintable(m_server.error()));
        QTRY_COMPARE(enabledChanged.count(), 1);
        QCOMPARE(enabledChanged.at(0).at(0).toBool(), false);
        break;
    }
}

// A server that stops ends the preview's sound, which goes on silently; one
// that starts again is connected to when the next preview opens, and serves
// it as before.
void TestSoundServer::serverThatComesBackServesTheNextPreview()
{
    {
        playercore player;
        QCOMPARE(player.init(m_clip), 0);
        QSignalSpy enabledChanged(player.volumeManager(), &volumemanager::enabledChanged);
        QTRY_VERIFY(!ourStream(m_server).isEmpty());
        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        QTRY_COMPARE(enabledChanged.count(), 1);
        QCOMPARE(enabledChanged.at(0).at(0).toBool(), false);
    }
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    playercore player;
    QCOMPARE(player.init(m_clip), 0);
    QTRY_VERIFY(!ourStream(m_server).isEmpty());
    player.volumeManager()->setVolume(0.5f);
    QTRY_COMPARE(loudestChannel(ourStream(m_server)), FullVolume / 2);
}

// The server, or its session manager, gives a new stream a level of its
// own while it makes it (PipeWire's leaves it full): each run's first
// preview plays at the level the user left all the same, and the level
// stays saved. PulseAudio makes the stream at that level, so a mixer never
// shows it at another. PipeWire reports 0 until it knows the stream's
// controls, and its session manager may set full before the program sets
// its level again: what it reports is only logged. Ten fresh processes,
// each the first preview of its own.
void TestSoundServer::firstPreviewPlaysAtTheSavedLevel()
{
    SinkInputWatch mixer;
    QVERIFY2(mixer.start(), qPrintable(mixer.error()));
    const bool madeAtItsLevel = m_server.kind() == PrivateSoundServer::Kind::PulseAudio;
    QStringList wrong;
    for (int run = 1; run <= 10; ++run) {
        ProgramRun program;
        QVERIFY2(program.start({"trim", "played", m_shortClip}, SavedLevel),
                 "the program never played");
        const qint64 processId = program.processId();
        const QJsonObject stream = ourStream(m_server, processId);
        const int volume = loudestChannel(stream);
        const bool muted = stream.value("mute").toBool();
        QTRY_VERIFY(!mixer.reportsOf(processId).isEmpty());
        QVERIFY(program.end());
        const double saved = program.savedLevel();
        if (volume != SavedVolume || muted || !qFuzzyCompare(saved, SavedLevel)) {
            wrong << QStringLiteral("run %1: played at %2 of %3%4, saved %5")
                             .arg(run)
                             .arg(volume)
                             .arg(FullVolume)
                             .arg(muted ? QStringLiteral(" muted") : QString())
                             .arg(saved);
        }
        QStringList reported;
        bool reportedAnother = false;
        for (const SinkInputWatch::Report &report : mixer.reportsOf(processId)) {
            reported << QString::number(report.volume) + (report.mute ? " muted" : "");
            reportedAnother = reportedAnother || report.volume != SavedVolume || report.mute;
        }
        const QString reports = reported.join(QStringLiteral(", "));
        qInfo("run %d: the server reported the stream at %s", run, qPrintable(reports));
        if (madeAtItsLevel && reportedAnother)
            wrong << QStringLiteral("run %1: the server reported %2").arg(run).arg(reports);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// A level set in the mixer once the preview plays is the user's: the
// dialog takes it, and it is saved.
void TestSoundServer::mixersLevelIsFollowedAndSaved()
{
    ProgramRun program;
    QVERIFY2(program.start({"trim", "playing", m_longClip}, SavedLevel), "the program never played");
    QJsonObject stream;
    QTRY_VERIFY(loudestChannel(stream = ourStream(m_server, program.processId())) == SavedVolume
                && !stream.value("corked").toBool());
    const QString input = QString::number(stream.value("index").toInt());
    QVERIFY2(!m_server.pactl({"set-sink-input-volume", input, "50%"}).isNull(),
             qPrintable(m_server.error()));
    QVERIFY(program.waitForLine("saved volume 0.5"));
    QVERIFY(program.end());
    QCOMPARE(program.savedLevel(), 0.5);
}

void TestSoundServer::processEndsCleanly_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("no preview opened") << "none" << Ending::InputClosed << QString();
    QTest::newRow("a preview opened and closed") << "closed" << Ending::InputClosed << QString();
    QTest::newRow("a preview paused") << "paused" << Ending::InputClosed << QString();
    QTest::newRow("a preview playing") << "playing" << Ending::InputClosed << QString();
    QTest::newRow("a preview playing, the process asked to end")
            << "playing" << Ending::Terminated << QString();
    // The program itself, with the dialog open.
    QTest::newRow("Trim playing, the program asked to end")
            << "playing" << Ending::Terminated << "trim";
    QTest::newRow("Trim never played, the program asked to end")
            << "unplayed" << Ending::Terminated << "trim";
    QTest::newRow("Watermark paused, the program interrupted")
            << "paused" << Ending::Interrupted << "watermark";
}

// A process that used the sound server ends with status 0, whatever its
// preview was doing; the program, with its whole teardown, never taking the
// way out of a thread pool that did not end.
void TestSoundServer::processEndsCleanly()
{
    QFETCH(QString, state);
    QFETCH(Ending, ending);
    QFETCH(QString, dialog);

    QProcess probe;
    QStringList arguments = {state, m_longClip};
    if (!dialog.isEmpty())
        arguments.prepend(dialog);
    probe.start(QStringLiteral(REEL_BIN_DIR "/tests/previewquitprobe"), arguments);
    QVERIFY2(probe.waitForStarted(WaitBound::ms()), qPrintable(probe.errorString()));
    QDeadlineTimer deadline(WaitBound::ms());
    while (!probe.canReadLine()) {
        QVERIFY2(probe.state() == QProcess::Running, "the probe ended before it was ready");
        QVERIFY2(!deadline.hasExpired(), "the probe was never ready");
        probe.waitForReadyRead(int(deadline.remainingTime()));
    }
    QCOMPARE(probe.readLine().trimmed(), QByteArray("ready"));
    const bool hasStream = state != QLatin1String("none") && state != QLatin1String("closed");
    if (hasStream) {
        const bool corked = state != QLatin1String("playing");
        const auto streamIsAsLeft = [&] {
            const QJsonObject stream = ourStream(m_server, probe.processId());
            return !stream.isEmpty() && stream.value("corked").toBool() == corked;
        };
        QTRY_VERIFY(streamIsAsLeft());
    }

    QElapsedTimer ended;
    ended.start();
    if (ending == Ending::Terminated)
        probe.terminate();
    else if (ending == Ending::Interrupted)
        ::kill(pid_t(probe.processId()), SIGINT);
    else
        probe.closeWriteChannel();
    QVERIFY(probe.waitForFinished(WaitBound::ms()));
    const qint64 endedInMs = ended.elapsed();
    const QByteArray log = probe.readAllStandardError();
    std::fwrite(log.constData(), 1, size_t(log.size()), stderr);
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    if (!dialog.isEmpty()) {
        qInfo("The program ended %lld ms after the request", endedInMs);
        QVERIFY(log.contains("App is finished normally."));
        QVERIFY(log.contains("Left the sound server"));
        QVERIFY(!log.contains(EndWithoutPool));
    }
}

// The server as it was: the first sink the default and alone, the program's
// sound on it full and not muted, and the program's view of it caught up,
// so that no row hears another's changes.
void TestSoundServer::cleanup()
{
    QVERIFY2(!m_server.pactl({"set-default-sink", "out"}).isNull(), qPrintable(m_server.error()));
    for (const QString &module : std::exchange(m_loadedModules, {}))
        QVERIFY2(!m_server.pactl({"unload-module", module}).isNull(), qPrintable(m_server.error()));
    audiomanager devices;
    QVERIFY(devices.startWatching());
    AudioEndpointPtr out;
    QVERIFY(devices.deviceById(QStringLiteral("out"), &out));
    out->setVolume(1.0f, QUuid());
    out->setMute(false, QUuid());
    const auto asAtStart = [&devices] {
        AudioEndpointPtr endpoint;
        QHash<QString, QString> active;
        return devices.defaultDevice(&endpoint) && endpoint->id() == QLatin1String("out")
                && devices.activeDevices(&active) && active.size() == 1;
    };
    QTRY_VERIFY(asAtStart());
}

QTEST_GUILESS_MAIN(TestSoundServer)
#include "tst_soundserver.moc"
