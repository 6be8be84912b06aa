#include "core/player/playercore.h"
#include "waitbound.h"

#include "mediafixtures.h"
#include "privatesoundserver.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace {

// The player waits about a second for a server that does not answer; the
// client library's own bound, which ended the wait before, is 30 s.
constexpr qint64 OpeningBoundMs = 5000;
const QString SoundError = QStringLiteral("Sound device error. Application will use silent mode.");

// This process's preview stream in the server, as a mixer shows it; empty
// when there is none.
QJsonObject previewStream(PrivateSoundServer &server)
{
    const QString pid = QString::number(::getpid());
    const QJsonArray inputs
            = QJsonDocument::fromJson(server.pactl({"-f", "json", "list", "sink-inputs"})).array();
    for (const QJsonValue &input : inputs) {
        const QJsonObject properties = input.toObject().value("properties").toObject();
        if (properties.value("application.process.id").toString() == pid
            && properties.value("media.name").toString() == QLatin1String("Preview"))
            return input.toObject();
    }
    return QJsonObject();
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
// and the next one after the server goes on has its sound. The first row
// needs the process's first preview, so the rows run in this order.
class TestHungSoundServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstPreviewOfTheRun();
    void laterPreview();
    void cleanup();
    void cleanupTestCase();

private:
    // Opens a preview while the server hangs: it opens in time, silent, with
    // the error shown.
    void opensSilentInTime();
    void opensWithSound();
    // Lets the server go on, and waits until it has answered this process,
    // as a user opens the next preview some time after.
    void resumeServer();

    PrivateSoundServer m_server;
    MediaFixtures m_fixtures;
    QString m_clip;
    QStringList m_messages;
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
    m_server.resume();
    QTRY_VERIFY(knowsThisProcess(m_server));
}

void TestHungSoundServer::opensWithSound()
{
    m_messages.clear();
    playercore player;
    QCOMPARE(player.init(m_clip), 0);
    QTRY_VERIFY(!previewStream(m_server).isEmpty());
    QVERIFY(m_messages.isEmpty());
}

// The module's first connection finds the server hung: no other way to the
// sound is tried (each reaches the same server), and the connection comes
// through once the server goes on.
void TestHungSoundServer::firstPreviewOfTheRun()
{
    m_server.pause();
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
    QTRY_VERIFY(previewStream(m_server).isEmpty());
    m_server.pause();
    opensSilentInTime();
    if (QTest::currentTestFailed())
        return;
    resumeServer();
    if (QTest::currentTestFailed())
        return;
    opensWithSound();
}

void TestHungSoundServer::cleanup()
{
    m_server.resume();
}

void TestHungSoundServer::cleanupTestCase()
{
    playercore::setMessageHandler(nullptr);
}

QTEST_GUILESS_MAIN(TestHungSoundServer)
#include "tst_hungsoundserver.moc"
