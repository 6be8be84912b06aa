#include "core/mediautils.h"
#include "core/nestedplaylists.h"
#include "core/platform/sourcefile.h"
#include "mediafixtures.h"
#include "waitbound.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

#include <sys/stat.h>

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
    void interruptEndsWaitOnPlaylist();
    void interruptEndsNestedOpens();
    void refusedPlaylistsEndInWords_data();
    void refusedPlaylistsEndInWords();
    void tooManyPlaylistsAreRefused();
    void reloadNamingPlaylistsIsRefused();

private:
    // The form with %1 as the fixtures' folder and %2 as the server's port.
    QString expanded(const QString &form) const;
    QString writeFile(const QString &name, const QString &form) const;

    MediaFixtures m_media;
    QTcpServer m_server;
    QString m_clip;
    QList<MediaFixtures::RefusedPlaylist> m_refused;
};

void tst_MediaUtils::initTestCase()
{
    QVERIFY(m_media.isValid());
    MediaFixtures::Clip clip;
    clip.frames = 25;
    m_clip = m_media.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
    QVERIFY(!m_media.make(QStringLiteral("segment.ts"), clip).isEmpty());
    // Nobody writes to it: an open of it would wait for good.
    QVERIFY(::mkfifo(QFile::encodeName(m_media.path(QStringLiteral("pipe.ts"))).constData(), 0600)
            == 0);
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    m_refused = m_media.makeRefusedPlaylists();
    QVERIFY(!m_refused.isEmpty());
    QVERIFY(!writeFile(QStringLiteral("segment.m3u8"),
                       QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n"
                                      "segment.ts\n#EXT-X-ENDLIST\n"))
                     .isEmpty());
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
    QTest::addColumn<QString>("problem");

    const QString playlist = QStringLiteral(
            "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n%1\n#EXT-X-ENDLIST\n");
    const QString concat = QStringLiteral("ffconcat version 1.0\nfile %1\n");
    const QString variant = QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1000\n%1\n");
    // clang-format off
    QTest::newRow("playlist of a local segment") << "local.m3u8" << playlist.arg("segment.ts") << "";
    QTest::newRow("master of two variants") << "two.m3u8" << "#EXTM3U\n" + variant.arg("segment.m3u8") + variant.arg("local.m3u8") << "";
    // The one media playlist is read twice, and is no loop.
    QTest::newRow("master naming a variant twice") << "twice.m3u8" << "#EXTM3U\n" + variant.arg("segment.m3u8").repeated(2) << "";
    QTest::newRow("playlist of a segment's file: URL") << "url.m3u8" << playlist.arg("file:%1/segment.ts") << "";
    QTest::newRow("playlist of a server's segment") << "remote.m3u8" << playlist.arg("http://127.0.0.1:%2/segment.ts") << "not the full path of a local file (segment.ts, which it names)";
    QTest::newRow("playlist of a pipe") << "piped.m3u8" << playlist.arg("pipe.ts") << "a pipe, not a file (pipe.ts, which it names)";
    // Its demuxer opens the files it names past every check.
    QTest::newRow("concat list of a local file") << "local.ffconcat" << concat.arg("segment.ts") << "-";
    QTest::newRow("concat list of a pipe") << "piped.ffconcat" << concat.arg("pipe.ts") << "-";
    // clang-format on
}

// A playlist is a local file like any other, and what its demuxer opens
// beside it is opened as the source is: never from a server, never a pipe
// that would hold the open for good. Problem "-": refused by FFmpeg, with
// its own reason.
void tst_MediaUtils::demuxersOpenOnlyLocalFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QString, problem);

    const QString path = writeFile(name, content);
    QVERIFY(!path.isEmpty());
    const MediaUtils::OpenedInput input = MediaUtils::openInput(path, MediaUtils::StreamInfo::Read);
    if (problem.isEmpty()) {
        QVERIFY2(input.input && input.input->nb_streams > 0, qPrintable(input.why()));
    } else {
        QVERIFY(!input.input);
        QVERIFY(input.error < 0);
        QCOMPARE(input.fileProblem, problem == QLatin1String("-") ? QString() : problem);
    }
    QVERIFY(!m_server.waitForNewConnection(0));
}

// A playlist without its end mark is live: once its segments are read, its
// demuxer waits for more, asking the interrupt.
void tst_MediaUtils::interruptEndsWaitOnPlaylist()
{
    const QString path
            = writeFile(QStringLiteral("live.m3u8"),
                        QStringLiteral(
                                "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nsegment.ts\n"));
    QVERIFY(!path.isEmpty());
    int asked = 0;
    const MediaUtils::OpenedInput input = MediaUtils::openInput(path, MediaUtils::StreamInfo::Read,
                                                                [&asked] { return ++asked > 2; });
    int read = input.error;
    const PacketPtr packet(av_packet_alloc());
    while (read >= 0 && input.input) {
        read = av_read_frame(input.input.get(), packet.get());
        av_packet_unref(packet.get());
    }
    // Told to stop, the demuxer ends the stream there; it would ask on for
    // minutes.
    QVERIFY(read == AVERROR_EXIT || read == AVERROR_EOF);
    QVERIFY2(asked >= 3 && asked <= 5, qPrintable(QString::number(asked)));
}

// The loop of an HLS master that names itself never asks FFmpeg's own
// interrupt: each open of the input's files asks it.
void tst_MediaUtils::interruptEndsNestedOpens()
{
    const QString master
            = writeFile(QStringLiteral("interrupted.m3u8"),
                        QStringLiteral(
                                "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nsegment.m3u8\n"));
    QVERIFY(!master.isEmpty());
    QVERIFY(MediaUtils::openInput(master, MediaUtils::StreamInfo::Skip).input);
    int asked = 0;
    const MediaUtils::OpenedInput input = MediaUtils::openInput(master,
                                                                MediaUtils::StreamInfo::Skip,
                                                                [&asked] { return ++asked > 0; });
    QVERIFY(!input.input);
    QCOMPARE(input.error, AVERROR_EXIT);
    QCOMPARE(asked, 1);
}

void tst_MediaUtils::refusedPlaylistsEndInWords_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("problem");
    for (const MediaFixtures::RefusedPlaylist &playlist : qAsConst(m_refused))
        QTest::newRow(qPrintable(playlist.row)) << playlist.path << playlist.problem;
    const QString loop = QStringLiteral("the playlist refers to itself");
    QTest::newRow("master naming itself, CR LF lines")
            << writeFile(QStringLiteral("crlf.m3u8"),
                         QStringLiteral(
                                 "#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=1\r\ncrlf.m3u8\r\n"))
            << loop;
    // The tag spans the end of the first 32 KiB read.
    QTest::newRow("master naming itself after a long comment")
            << writeFile(QStringLiteral("long.m3u8"),
                         QStringLiteral("#EXTM3U\n#%1\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlong.m3u8\n")
                                 .arg(QString(32761, QLatin1Char('x'))))
            << loop;
    // By its full path, after a variant that is no master.
    QTest::newRow("master naming itself second, by its full path")
            << writeFile(QStringLiteral("second.m3u8"),
                         QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nsegment.m3u8\n"
                                        "#EXT-X-STREAM-INF:BANDWIDTH=1\n%1/second.m3u8\n"))
            << loop;
}

// Refused in words before FFmpeg reads the playlist at fault, and with it
// every later open of the input: the opens stay within the bound. The
// interrupt, asked at each open, ends a loop that got past the refusal.
void tst_MediaUtils::refusedPlaylistsEndInWords()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);

    int opens = 0;
    const MediaUtils::OpenedInput input
            = MediaUtils::openInput(path, MediaUtils::StreamInfo::Read, [&opens] {
                  return ++opens > 10 * NestedPlaylists::MostPlaylists;
              });
    QVERIFY(!input.input);
    QCOMPARE(input.fileProblem, problem);
    QVERIFY(input.error < 0 && input.error != AVERROR_EXIT);
    QVERIFY2(opens <= NestedPlaylists::MostPlaylists, qPrintable(QString::number(opens)));
}

// A master naming one real variant once more than the bound: no loop, but
// every reading of it adds to the input.
void tst_MediaUtils::tooManyPlaylistsAreRefused()
{
    const QString variant = QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1000\nsegment.m3u8\n");
    const QString most = writeFile(QStringLiteral("most.m3u8"),
                                   "#EXTM3U\n" + variant.repeated(NestedPlaylists::MostPlaylists));
    const QString tooMany = writeFile(QStringLiteral("toomany.m3u8"),
                                      "#EXTM3U\n"
                                              + variant.repeated(NestedPlaylists::MostPlaylists
                                                                 + 1));
    QVERIFY(!most.isEmpty() && !tooMany.isEmpty());

    const MediaUtils::OpenedInput allowed = MediaUtils::openInput(most,
                                                                  MediaUtils::StreamInfo::Read);
    QVERIFY2(allowed.input, qPrintable(allowed.why()));
    const MediaUtils::OpenedInput refused = MediaUtils::openInput(tooMany,
                                                                  MediaUtils::StreamInfo::Read);
    QVERIFY(!refused.input);
    QCOMPARE(refused.fileProblem, QStringLiteral("the playlist names too many playlists"));
}

// FFmpeg reloads a live playlist by the name it first opened; a master put
// in its place would add playlists to an input that reads on.
void tst_MediaUtils::reloadNamingPlaylistsIsRefused()
{
    const QString live
            = writeFile(QStringLiteral("reloaded.m3u8"),
                        QStringLiteral(
                                "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nsegment.ts\n"));
    const QString master
            = writeFile(QStringLiteral("replacement.m3u8"),
                        QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nsegment.m3u8\n"));
    QVERIFY(!live.isEmpty() && !master.isEmpty());

    NestedPlaylists playlists;
    SourceFile first;
    QVERIFY(first.open(live));
    QCOMPARE(playlists.refusalOf(first, live), QString());
    QVERIFY(playlists.isLive());
    QVERIFY(QFile::remove(live) && QFile::rename(master, live));
    SourceFile reloaded;
    QVERIFY(reloaded.open(live));
    QCOMPARE(playlists.refusalOf(reloaded, live),
             QStringLiteral("the playlist mixes segments and playlists"));
    QCOMPARE(playlists.error(), AVERROR_INVALIDDATA);
}

QTEST_GUILESS_MAIN(tst_MediaUtils)
#include "tst_mediautils.moc"
