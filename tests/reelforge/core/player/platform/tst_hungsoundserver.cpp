#include "core/player/playercore.h"
#include "core/player/volumemanager.h"
#include "waitbound.h"

#include "mediafixtures.h"
#include "messagelog.h"
#include "privatesoundserver.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// The player waits about a second for a server that does not answer; the
// client library's own bound, which ended the wait before, is 30 s.
constexpr qint64 OpeningBoundMs = 5000;
// The server's full volume.
constexpr int FullVolume = 65536;
// The client library stopped waiting for the server to make a stream.
const QString NoAnswerForAStream = QStringLiteral("The sound server has not answered for a stream");
const QString SoundError = QStringLiteral("Sound device error. Application will use silent mode.");
// The property that tells the program's streams in the server apart: the
// process id, a dot, and how many outputs the process has made.
const QString StreamTag = QStringLiteral("reelforge.stream.tag");

// A process's streams in the server, this process's unless named, as a
// mixer shows them.
QJsonArray streamsOf(PrivateSoundServer &server, qint64 processId = ::getpid())
{
    const QString pid = QString::number(processId);
    const QJsonArray inputs
            = QJsonDocument::fromJson(server.pactl({"-f", "json", "list", "sink-inputs"})).array();
    QJsonArray streams;
    for (const QJsonValue &input : inputs) {
        const QJsonObject properties = input.toObject().value("properties").toObject();
        if (properties.value("application.process.id").toString() == pid)
            streams.append(input);
    }
    return streams;
}

// A process's preview streams in the server.
QJsonArray previewStreams(PrivateSoundServer &server, qint64 processId = ::getpid())
{
    QJsonArray previews;
    for (const QJsonValue &stream : streamsOf(server, processId)) {
        const QJsonObject properties = stream.toObject().value("properties").toObject();
        if (properties.value("media.name").toString() == QLatin1String("Preview"))
            previews.append(stream);
    }
    return previews;
}

// The tag of this process's preview stream at that volume; empty when
// there is none.
QString previewStreamAt(PrivateSoundServer &server, int volume)
{
    for (const QJsonValue &stream : previewStreams(server)) {
        const QJsonObject channels = stream.toObject().value("volume").toObject();
        bool atVolume = !channels.isEmpty();
        for (const QJsonValue &channel : channels)
            atVolume = atVolume && channel.toObject().value("value").toInt() == volume;
        if (atVolume)
            return stream.toObject().value("properties").toObject().value(StreamTag).toString();
    }
    return QString();
}

// Asks the server, at a pace it follows, until the check holds; false once
// a wait's bound has passed, or at once when the test has failed (the
// server's programs are watched).
template<typename Check>
bool serverAgrees(Check check)
{
    const QDeadlineTimer deadline(WaitBound::ms());
    while (!check()) {
        if (deadline.hasExpired() || QTest::currentTestFailed())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Whether the server lists a client of this process: it has taken up the
// connection this process made.
bool knowsThisProcess(PrivateSoundServer &server)
{
    const QString pid = QString::number(::getpid());
    const QJsonArray clients
            = QJsonDocument::fromJson(server.pactl({"-f", "json", "list", "clients"})).array();
    for (const QJsonValue &client : clients) {
        const QJsonObject properties = client.toObject().value("properties").toObject();
        if (properties.value("application.process.id").toString() == pid)
            return true;
    }
    return false;
}

} // namespace

// A sound server that hangs (stopped where it stands, its socket still
// taking connections) never holds a preview's opening for longer than
// about a second: the preview opens silent with the sound device's error,
// and the next one after the server goes on has its sound; the streams of
// the previews it did not serve go once it answers. A server that was not
// there at a process's first preview serves the next one once it starts.
// The first row needs the process's first preview, so the rows run in this
// order.
class TestHungSoundServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstPreviewOfTheRun();
    void laterPreview();
    void previewsClosedWhileTheServerHangsLeaveNoStream_data();
    void previewsClosedWhileTheServerHangsLeaveNoStream();
    void serverStartedAfterTheFirstPreview_data();
    void serverStartedAfterTheFirstPreview();
    void cleanup();
    void cleanupTestCase();

private:
    // Opens a preview while the server hangs: it opens in time, silent, with
    // the error shown.
    void opensSilentInTime();
    // Opens a preview that has sound: the process's preview stream at a
    // level the player sets, which no stream before it had, is its own.
    void opensWithSound();
    // Lets the server go on, and waits until it has answered this process,
    // as a user opens the next preview some time after.
    void resumeServer();

    PrivateSoundServer m_server;
    MediaFixtures m_fixtures;
    QString m_clip;
    QStringList m_messages;
    // Halved for each preview with sound: exact in the server's steps.
    float m_level = 1.0f;
    // The tag of the last preview stream opened with sound.
    QString m_lastTag;
};

void TestHungSoundServer::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    MediaFixtures::Clip clip;
    clip.frames = 50;
    clip.audioChannels = 2;
    m_clip = m_fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
    playercore::setMessageHandler([this](const QString &text) { m_messages << text; });
}

void TestHungSoundServer::opensSilentInTime()
{
    m_messages.clear();
    QElapsedTimer opening;
    opening.start();
    playercore player;
    QCOMPARE(player.init(m_clip), 0);
    const qint64 openedMs = opening.elapsed();
    QVERIFY2(openedMs < OpeningBoundMs, qPrintable(QStringLiteral("opened in %1 ms").arg(openedMs)));
    QTRY_COMPARE(m_messages, QStringList{SoundError});
    QTRY_VERIFY(!player.currentImage().isNull());
}

void TestHungSoundServer::resumeServer()
{
    QVERIFY2(m_server.resume(), qPrintable(m_server.error()));
    QTRY_VERIFY(knowsThisProcess(m_server));
}

void TestHungSoundServer::opensWithSound()
{
    m_messages.clear();
    playercore player;
    QCOMPARE(player.init(m_clip), 0);
    m_level /= 2;
    const int volume = qRound(m_level * FullVolume);
    player.volumeManager()->setVolume(m_level);
    QVERIFY2(serverAgrees(
                     [&] { return !(m_lastTag = previewStreamAt(m_server, volume)).isEmpty(); }),
             qPrintable(
                     QStringLiteral("no preview stream at %1 of %2").arg(volume).arg(FullVolume)));
    QVERIFY(m_messages.isEmpty());
}

// The module's first connection finds the server hung: no other way to the
// sound is tried (each reaches the same server), and the connection comes
// through once the server goes on.
void TestHungSoundServer::firstPreviewOfTheRun()
{
    QVERIFY2(m_server.pause(), qPrintable(m_server.error()));
    opensSilentInTime();
    if (QTest::currentTestFailed())
        return;
    resumeServer();
    if (QTest::currentTestFailed())
        return;
    opensWithSound();
}

// A server that hangs after it served: the stream it does not make in time
// leaves the preview silent, and the next preview makes its stream again.
void TestHungSoundServer::laterPreview()
{
    opensWithSound();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(serverAgrees([this] { return previewStreams(m_server).isEmpty(); }));
    QVERIFY2(m_server.pause(), qPrintable(m_server.error()));
    opensSilentInTime();
    if (QTest::currentTestFailed())
        return;
    resumeServer();
    if (QTest::currentTestFailed())
        return;
    opensWithSound();
}

void TestHungSoundServer::previewsClosedWhileTheServerHangsLeaveNoStream_data()
{
    QTest::addColumn<int>("openings");
    QTest::addColumn<bool>("pastClientBound");
    QTest::newRow("one preview") << 1 << false;
    QTest::newRow("three previews") << 3 << false;
    QTest::newRow("the server hanging past the client library's wait") << 1 << true;
}

// The server makes the streams it was asked for while it hung; they are
// ended as it makes them, before the next preview's, which is made after
// them: once that one has gone, every stream of the process has. The same
// when the client library stopped waiting for the server's answer (its own
// bound, 30 s) and drops it: the server makes the stream all the same, and
// it is found by its tag; another client's stream that carries the same
// tag (a process of the same id in another container) stays.
void TestHungSoundServer::previewsClosedWhileTheServerHangsLeaveNoStream()
{
    QFETCH(int, openings);
    QFETCH(bool, pastClientBound);
    MessageLog log;
    // Connected, as the previews that hang are made on a connection.
    opensWithSound();
    if (QTest::currentTestFailed())
        return;
    // Streams of another client, tagged as the next outputs of this
    // process will be, made before the server hangs.
    std::vector<std::unique_ptr<QProcess>> others;
    if (pastClientBound) {
        const QString pid = m_lastTag.section(QLatin1Char('.'), 0, 0);
        const int made = m_lastTag.section(QLatin1Char('.'), 1).toInt();
        for (int next = made + 1; next <= made + 3; ++next) {
            auto other = std::make_unique<QProcess>();
            other->start(QStringLiteral("pacat"),
                         {QStringLiteral("--property=%1=%2.%3").arg(StreamTag, pid).arg(next),
                          QStringLiteral("/dev/zero")});
            QVERIFY2(other->waitForStarted(WaitBound::ms()), "pacat did not start");
            others.push_back(std::move(other));
        }
        QVERIFY(serverAgrees([&] {
            for (const auto &other : others) {
                if (streamsOf(m_server, other->processId()).isEmpty())
                    return false;
            }
            return true;
        }));
    }
    const auto othersEnd = qScopeGuard([&others] {
        for (const auto &other : others) {
            other->kill();
            other->waitForFinished(WaitBound::ms());
        }
    });
    QVERIFY2(m_server.pause(), qPrintable(m_server.error()));
    for (int opening = 0; opening < openings; ++opening) {
        opensSilentInTime();
        if (QTest::currentTestFailed())
            return;
    }
    if (pastClientBound) {
        QVERIFY(QTest::qWaitFor([&log] { return log.contains(QtInfoMsg, NoAnswerForAStream); },
                                WaitBound::ms()));
    }
    resumeServer();
    if (QTest::currentTestFailed())
        return;
    opensWithSound();
    if (QTest::currentTestFailed())
        return;
    QJsonArray left;
    QVERIFY2(serverAgrees([&] { return (left = streamsOf(m_server)).isEmpty(); }),
             qPrintable(QStringLiteral("streams left: ")
                        + QString::fromUtf8(QJsonDocument(left).toJson(QJsonDocument::Compact))));
    for (const auto &other : others)
        QVERIFY2(!streamsOf(m_server, other->processId()).isEmpty(),
                 "another client's stream ended");
}

void TestHungSoundServer::serverStartedAfterTheFirstPreview_data()
{
    QTest::addColumn<bool>("socketLeft");
    QTest::newRow("no socket") << false;
    QTest::newRow("its socket left, no one listening") << true;
}

// A process of its own, whose first preview finds no server: one that
// starts after it serves the next preview.
void TestHungSoundServer::serverStartedAfterTheFirstPreview()
{
    QFETCH(bool, socketLeft);
    QVERIFY2(socketLeft ? m_server.crash() : m_server.stop(), qPrintable(m_server.error()));
    const QString socket = QString::fromLocal8Bit(qgetenv("PULSE_SERVER")).section(':', 1);
    QCOMPARE(QFile::exists(socket), socketLeft);

    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(REEL_BIN_DIR "/tests/previewopenprobe"), {m_clip});
    QVERIFY2(probe.waitForStarted(WaitBound::ms()), qPrintable(probe.errorString()));
    // A row that fails leaves no probe behind; one that passes has ended it.
    const auto ended = qScopeGuard([&probe] {
        probe.kill();
        probe.waitForFinished(WaitBound::ms());
    });
    const auto opens = [&probe] {
        probe.write("open\n");
        const QDeadlineTimer deadline(WaitBound::ms());
        while (!probe.canReadLine()) {
            if (probe.state() != QProcess::Running || deadline.hasExpired())
                return false;
            probe.waitForReadyRead(int(deadline.remainingTime()));
        }
        return probe.readLine().trimmed() == "opened";
    };
    QVERIFY2(opens(), "the first preview did not open");
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY2(opens(), "the next preview did not open");
    QVERIFY2(serverAgrees([&] { return !previewStreams(m_server, probe.processId()).isEmpty(); }),
             "the next preview has no stream");
    probe.closeWriteChannel();
    QVERIFY(probe.waitForFinished(WaitBound::ms()));
    QCOMPARE(probe.exitCode(), 0);
}

void TestHungSoundServer::cleanup()
{
    QVERIFY2(m_server.resume(), qPrintable(m_server.error()));
}

void TestHungSoundServer::cleanupTestCase()
{
    playercore::setMessageHandler(nullptr);
}

QTEST_GUILESS_MAIN(TestHungSoundServer)
#include "tst_hungsoundserver.moc"
