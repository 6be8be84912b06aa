/*
 * Checks that the import gives the same results when FFmpeg is loaded on first use as when it is
 * linked as usual, even when several threads make that first call at once. The test makes a
 * rotated clip with stereo audio and takes its summary in this process as the expected line. It
 * then runs the probe program with eight threads and compares its output line by line.
 */
#include "mediafixtures.h"
#include "mediasummary.h"
#include "waitbound.h"

#include <QProcess>
#include <QtTest>

namespace {

const QString Probe = QStringLiteral(REEL_BIN_DIR "/tests/ffmpegdelayloadprobe");

} // namespace

// FFmpeg loaded on first use, as reelforge links it, against the libraries
// linked as usual (this test).
class tst_FfmpegDelayLoad : public QObject
{
    Q_OBJECT

private slots:
    void firstCallsFromManyThreadsReachFfmpeg();
};

void tst_FfmpegDelayLoad::firstCallsFromManyThreadsReachFfmpeg()
{
    MediaFixtures media;
    QVERIFY(media.isValid());
    MediaFixtures::Clip clip;
    clip.frames = 25;
    clip.rotation = 90;
    clip.audioChannels = 2;
    const QString path = media.make(QStringLiteral("turned.mp4"), clip);
    QVERIFY(!path.isEmpty());
    const QByteArray expected = mediaSummary(path);
    QVERIFY2(expected.startsWith("h264 240x320 ") && expected.contains(" angle 90 ")
                     && expected.contains("| aac 44100 Hz 2 ch | 240x320 "),
             expected.constData());

    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    constexpr int Threads = 8;
    probe.start(Probe, {path, QString::number(Threads)});
    QVERIFY2(probe.waitForFinished(WaitBound::ms()), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);

    // trimmed() drops the final newline, so split gives "loaded 0", then one summary per thread,
    // then "loaded 1": Threads + 2 lines.
    const QList<QByteArray> lines = probe.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), Threads + 2);
    QCOMPARE(lines.first(), QByteArray("loaded 0"));
    for (int i = 1; i <= Threads; ++i)
        QCOMPARE(lines.at(i), expected);
    QCOMPARE(lines.last(), QByteArray("loaded 1"));
}

QTEST_GUILESS_MAIN(tst_FfmpegDelayLoad)

#include "tst_ffmpegdelayload.moc"
