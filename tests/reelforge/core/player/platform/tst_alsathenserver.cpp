#include "core/player/audiomanager.h"
#include "core/player/playercore.h"
#include "core/player/volumemanager.h"
#include "waitbound.h"

#include "mediafixtures.h"
#include "privatesoundserver.h"

#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

#include <unistd.h>

namespace {

// ALSA's file device writes what it plays to this file, whatever format the
// preview plays in: 16-bit samples, two channels at 48 kHz.
constexpr char PlayedFile[] = "played.raw";
constexpr qint64 PlayedSecond = 48000 * 2 * 2;

// The peak, as a share of full scale, of the last `bytes` the device wrote.
double peakOfLast(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < bytes)
        return -1;
    file.seek((file.size() - bytes) / 2 * 2);
    const QByteArray data = file.read(bytes);
    double peak = 0;
    for (qint64 at = 0; at + 2 <= data.size(); at += 2) {
        qint16 sample;
        std::memcpy(&sample, data.constData() + at, sizeof sample);
        peak = std::max(peak, std::abs(sample / 32768.0));
    }
    return peak;
}

QJsonObject streamOf(PrivateSoundServer &server, qint64 processId)
{
    const QJsonArray inputs
            = QJsonDocument::fromJson(server.pactl({"-f", "json", "list", "sink-inputs"})).array();
    for (const QJsonValue &input : inputs) {
        const QJsonObject object = input.toObject();
        if (object.value("properties").toObject().value("application.process.id").toString()
            == QString::number(processId))
            return object;
    }
    return QJsonObject();
}

} // namespace

// A preview that plays through ALSA while no sound server runs keeps its
// device, volume and mute once a server starts and the next preview plays
// through that: each preview's volume reaches the output that plays it.
class TestAlsaThenServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void alsaPreviewKeepsItsVolumeOnceAServerServes();

private:
    // Waits until the device has played a second more than it had, then
    // gives the peak of its last tenth of a second.
    double peakOfNextSound();

    QTemporaryDir m_dir;
    MediaFixtures m_fixtures;
    QString m_clip;
};

void TestAlsaThenServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString config = m_dir.filePath(QStringLiteral("asound.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("pcm.!default { type hw card 99 hint { show on description "
                              "\"Missing\" } }\n"
                              "pcm.fileout { type plug slave { pcm \"written\" format S16_LE "
                              "rate 48000 channels 2 } hint { show on description \"File\" } }\n"
                              "pcm.written { type file slave.pcm { type null } file \"%1\" format "
                              "\"raw\" }\n")
                       .arg(m_dir.filePath(QLatin1String(PlayedFile)))
                       .toUtf8());
    file.close();
    // Read when the sound module first lists the devices; no server is
    // there until the test starts one.
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(config));
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_dir.filePath(QStringLiteral("none"))));

    MediaFixtures::Clip clip;
    clip.size = QSize(64, 48);
    clip.fps = 10;
    clip.frames = 2 * WaitBound::ms() / 100; // twice a wait's bound
    clip.audioChannels = 2;
    m_clip = m_fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
}

double TestAlsaThenServer::peakOfNextSound()
{
    const QString played = m_dir.filePath(QLatin1String(PlayedFile));
    const qint64 from = QFileInfo(played).size();
    if (!QTest::qWaitFor([&] { return QFileInfo(played).size() >= from + PlayedSecond; },
                         WaitBound::ms()))
        return -1;
    return peakOfLast(played, PlayedSecond / 10);
}

void TestAlsaThenServer::alsaPreviewKeepsItsVolumeOnceAServerServes()
{
    playercore alsa;
    QCOMPARE(alsa.init(m_clip), 0);
    auto *alsaDevices = alsa.findChild<audiomanager *>();
    QVERIFY(alsaDevices);
    QHash<QString, QString> devices;
    QVERIFY(alsaDevices->activeDevices(&devices));
    if (!devices.contains(QStringLiteral("fileout")))
        QFAIL("ALSA's file device is not listed");
    QTRY_VERIFY(!alsa.currentImage().isNull());
    alsa.onPlay();
    const double full = peakOfNextSound();
    QVERIFY2(full > 0.05, qPrintable(QString::number(full)));

    PrivateSoundServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    playercore later;
    QCOMPARE(later.init(m_clip), 0);
    QTRY_VERIFY(!streamOf(server, ::getpid()).isEmpty());

    // The ALSA preview's devices are still ALSA's.
    QVERIFY(alsaDevices->activeDevices(&devices));
    QVERIFY2(devices.contains(QStringLiteral("fileout")) && !devices.contains(QStringLiteral("out")),
             qPrintable(QStringList(devices.keys()).join(QLatin1Char(','))));

    alsa.volumeManager()->setMute(true);
    QCOMPARE(peakOfNextSound(), 0.0);
    alsa.volumeManager()->setMute(false);
    alsa.volumeManager()->setVolume(0.25f);
    const double quarter = peakOfNextSound();
    QVERIFY2(std::abs(quarter - full / 4) < full / 40,
             qPrintable(QStringLiteral("%1 of %2").arg(quarter).arg(full)));

    // The later preview's stream is the server's own, as it was.
    const QJsonObject stream = streamOf(server, ::getpid());
    QCOMPARE(stream.value("mute").toBool(), false);
    alsa.onPause();
}

QTEST_GUILESS_MAIN(TestAlsaThenServer)
#include "tst_alsathenserver.moc"
