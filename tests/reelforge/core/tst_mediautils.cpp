#include "core/mediautils.h"
#include "mediafixtures.h"
#include "waitbound.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

// Every input of both programs is opened by MediaUtils::openInput: the
// import's probe and thumbnail, the preview's decoders and the worker's.
class tst_MediaUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyLocalFilesAreOpened_data();
    void onlyLocalFilesAreOpened();
    void demuxersOpenOnlyLocalFiles_data();
    void demuxersOpenOnlyLocalFiles();

private:
    // The form with %1 as the fixtures' folder and %2 as the server's port.
    QString expanded(const QString &form) const;
    QString writeFile(const QString &name, const QString &form) const;

    MediaFixtures m_media;
    QTcpServer m_server;
    QString m_clip;
};

void tst_MediaUtils::initTestCase()
{
    QVERIFY(m_media.isValid());
    MediaFixtures::Clip clip;
    clip.frames = 25;
    m_clip = m_media.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
    QVERIFY(!m_media.make(QStringLiteral("segment.ts"), clip).isEmpty());
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
}

QString tst_MediaUtils::expanded(const QString &form) const
{
    return QString(form)
            .replace(QLatin1String("%1"), QFileInfo(m_clip).absolutePath())
            .replace(QLatin1String("%2"), QString::number(m_server.serverPort()));
}

QString tst_MediaUtils::writeFile(const QString &name, const QString &form) const
{
    const QString path = m_media.path(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(expanded(form).toUtf8()) < 0)
        return QString();
    return path;
}

void tst_MediaUtils::onlyLocalFilesAreOpened_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("problem");

    const QString notLocal = QStringLiteral("not the full path of a local file");
    QTest::newRow("the clip by its full path") << "%1/clip.mp4" << QString();
    QTest::newRow("HTTP") << "http://127.0.0.1:%2/clip.mp4" << notLocal;
    QTest::newRow("TCP") << "tcp://127.0.0.1:%2" << notLocal;
    QTest::newRow("file: URL of the clip") << "file:%1/clip.mp4" << notLocal;
    QTest::newRow("concatenation of the clip") << "concat:%1/clip.mp4|%1/clip.mp4" << notLocal;
    // Found in the working folder, were the name taken relative to it.
    QTest::newRow("relative name") << "clip.mp4" << notLocal;
}

void tst_MediaUtils::onlyLocalFilesAreOpened()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);

    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QFileInfo(m_clip).absolutePath()));
    const MediaUtils::OpenedInput opened = MediaUtils::openInput(expanded(path),
                                                                 MediaUtils::StreamInfo::Read);
    QVERIFY(QDir::setCurrent(workingFolder));

    QCOMPARE(opened.fileProblem, problem);
    QCOMPARE(opened.input != nullptr, problem.isEmpty());
    if (opened.input)
        QCOMPARE(opened.input->nb_streams, 1u);
    else
        QCOMPARE(opened.error, AVERROR(EINVAL));
    // Opening connects before it returns, so a connection would be waiting.
    QVERIFY(!m_server.waitForNewConnection(0));
}

void tst_MediaUtils::demuxersOpenOnlyLocalFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("opened");

    const QString playlist = QStringLiteral(
            "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n%1\n#EXT-X-ENDLIST\n");
    QTest::newRow("playlist of a local segment")
            << "local.m3u8" << playlist.arg(QStringLiteral("%1/segment.ts")) << true;
    QTest::newRow("playlist of a server's segment")
            << "remote.m3u8" << playlist.arg(QStringLiteral("http://127.0.0.1:%2/segment.ts"))
            << false;
}

// A playlist is a local file like any other, but what it names is opened
// by its demuxer, never from a server.
void tst_MediaUtils::demuxersOpenOnlyLocalFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(bool, opened);

    const QString path = writeFile(name, content);
    QVERIFY(!path.isEmpty());
    const MediaUtils::OpenedInput input = MediaUtils::openInput(path, MediaUtils::StreamInfo::Read);
    QVERIFY(input.fileProblem.isEmpty());
    QCOMPARE(input.input && input.input->nb_streams > 0, opened);
    QVERIFY(!m_server.waitForNewConnection(0));
}

QTEST_GUILESS_MAIN(tst_MediaUtils)
#include "tst_mediautils.moc"
