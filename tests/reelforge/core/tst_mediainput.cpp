#include "core/heldsegments.h"
#include "core/id3tags.h"
#include "core/mediainput.h"
#include "core/mediautils.h"
#include "core/nestedplaylists.h"
#include "core/platform/sourcefile.h"
#include "core/playlistgate.h"
#include "mediafixtures.h"
#include "messagelog.h"
#include "waitbound.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <sys/stat.h>

#include <cstdio>
#include <future>
#include <limits>

// Every input of both programs is opened by MediaInput::open(): the
// import's probe and thumbnail, the preview's decoders and the worker's.
class tst_MediaInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyLocalFilesAreOpened_data();
    void onlyLocalFilesAreOpened();
    void demuxersOpenOnlyLocalFiles_data();
    void demuxersOpenOnlyLocalFiles();
    void interruptEndsNestedOpens();
    void refusedPlaylistsEndInWords_data();
    void refusedPlaylistsEndInWords();
    void tooManyPlaylistsAreRefused();
    void reloadOfAnotherKindIsRefused_data();
    void reloadOfAnotherKindIsRefused();
    void playlistsAreJudgedAsFFmpegReadsThem_data();
    void playlistsAreJudgedAsFFmpegReadsThem();
    void reloadsReplaceWhatTheyHeld_data();
    void reloadsReplaceWhatTheyHeld();
    void liveReadAsListedNeverWaits_data();
    void liveReadAsListedNeverWaits();
    void listedFilesAreHeldFromTheOpening_data();
    void listedFilesAreHeldFromTheOpening();
    void masterIsReadOneVariant_data();
    void masterIsReadOneVariant();
    void liveMasterHoldsTheVariantRead_data();
    void liveMasterHoldsTheVariantRead();
    void onlyAPlaylistKeepsItsTicket_data();
    void onlyAPlaylistKeepsItsTicket();

private:
    // The form with %1 as the fixtures' folder and %2 as the server's port.
    QString expanded(const QString &form) const;
    QString writeFile(const QString &name, const QString &form) const;
    // How many of the fixtures' segments FFmpeg holds in that many bytes,
    // in a playlist named by that many variant lines.
    int segmentsHeldIn(qint64 bytes, int variants) const;
    // A sparse file of that size that begins with the text.
    QString writeSparse(const QString &name, const QByteArray &text, qint64 size) const;
    // A file that begins with ID3v2 tags, each its header, the start of its
    // data and, sparse, the rest of the size the header states; then the text.
    QString writeTagged(const QString &name, const QList<QByteArray> &headers,
                        const QByteArray &text) const;
    // A live playlist of one segment whose text is just over half of what
    // an input reads within the window: a long comment line.
    QString halfTextCapPlaylist();

    MediaFixtures m_media;
    QTcpServer m_server;
    QString m_clip;
    QList<MediaFixtures::RefusedPlaylist> m_refused;
    QString m_halfTextCap;
};

void tst_MediaInput::initTestCase()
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

QString tst_MediaInput::expanded(const QString &form) const
{
    return QString(form)
            .replace(QLatin1String("%1"), QFileInfo(m_clip).absolutePath())
            .replace(QLatin1String("%2"), QString::number(m_server.serverPort()));
}

QString tst_MediaInput::writeFile(const QString &name, const QString &form) const
{
    const QString path = m_media.path(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(expanded(form).toUtf8()) < 0)
        return QString();
    return path;
}

int tst_MediaInput::segmentsHeldIn(qint64 bytes, int variants) const
{
    const qint64 record = PlaylistReader::RecordBytes
            + QFile::encodeName(m_media.path(QStringLiteral("segment.ts"))).size();
    return int(bytes / (variants * record));
}

QString tst_MediaInput::writeSparse(const QString &name, const QByteArray &text, qint64 size) const
{
    QFile file(m_media.path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.resize(size))
        return QString();
    return file.fileName();
}

namespace {

// An ID3v2 header: version, flags, and the size of the data after it.
QByteArray id3Header(char version, char flags, qint64 size)
{
    QByteArray header("ID3", 3);
    header += version;
    header += '\0';
    header += flags;
    for (int shift = 21; shift >= 0; shift -= 7)
        header += char((size >> shift) & 0x7f);
    return header;
}

qint64 id3DataSize(const QByteArray &header)
{
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (header.at(i) & 0x7f);
    return size;
}

} // namespace

QString tst_MediaInput::writeTagged(const QString &name, const QList<QByteArray> &headers,
                                    const QByteArray &text) const
{
    QFile file(m_media.path(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    qint64 position = 0;
    for (const QByteArray &header : headers) {
        if (!file.seek(position) || file.write(header) != header.size())
            return QString();
        position += Id3Tags::HeaderBytes + id3DataSize(header);
    }
    if (!file.seek(position) || file.write(text) != text.size())
        return QString();
    return file.fileName();
}

QString tst_MediaInput::halfTextCapPlaylist()
{
    if (m_halfTextCap.isEmpty()) {
        // Not sparse: a run of NULs is read as many empty lines, slowly.
        const QByteArray head = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nsegment.ts\n#";
        const qint64 padding = NestedPlaylists::MostPlaylistTextBytes / 2 + 1 - head.size();
        m_halfTextCap = m_media.write(QStringLiteral("half-cap.m3u8"),
                                      head + QByteArray(int(padding), 'x') + '\n');
    }
    return m_halfTextCap;
}

void tst_MediaInput::onlyLocalFilesAreOpened_data()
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

void tst_MediaInput::onlyLocalFilesAreOpened()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);

    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QFileInfo(m_clip).absolutePath()));
    const MediaInput::Opened opened = MediaInput::open(expanded(path), MediaInput::StreamInfo::Read);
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

void tst_MediaInput::demuxersOpenOnlyLocalFiles_data()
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
    QTest::newRow("playlist of a server's segment") << "remote.m3u8" << playlist.arg("http://127.0.0.1:%2/segment.ts") << "not a local file (http://127.0.0.1:%2/segment.ts, which it names)";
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
void tst_MediaInput::demuxersOpenOnlyLocalFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QString, problem);

    const QString path = writeFile(name, content);
    QVERIFY(!path.isEmpty());
    const MediaInput::Opened input = MediaInput::open(path, MediaInput::StreamInfo::Read);
    if (problem.isEmpty()) {
        QVERIFY2(input.input && input.input->nb_streams > 0, qPrintable(input.why()));
    } else {
        QVERIFY(!input.input);
        QVERIFY(input.error < 0);
        QCOMPARE(input.fileProblem, problem == QLatin1String("-") ? QString() : expanded(problem));
    }
    QVERIFY(!m_server.waitForNewConnection(0));
}

// The loop of an HLS master that names itself never asks FFmpeg's own
// interrupt: each reading of the input's files, and each open, asks it.
void tst_MediaInput::interruptEndsNestedOpens()
{
    const QString master
            = writeFile(QStringLiteral("interrupted.m3u8"),
                        QStringLiteral(
                                "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nsegment.m3u8\n"));
    QVERIFY(!master.isEmpty());
    QVERIFY(MediaInput::open(master, MediaInput::StreamInfo::Skip).input);
    int asked = 0;
    const MediaInput::Opened input = MediaInput::open(master, MediaInput::StreamInfo::Skip,
                                                      [&asked] { return ++asked > 0; });
    QVERIFY(!input.input);
    QCOMPARE(input.error, AVERROR_EXIT);
    QCOMPARE(asked, 1);
}

void tst_MediaInput::refusedPlaylistsEndInWords_data()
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
void tst_MediaInput::refusedPlaylistsEndInWords()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);

    int opens = 0;
    const MediaInput::Opened input = MediaInput::open(path, MediaInput::StreamInfo::Read, [&opens] {
        return ++opens > 10 * NestedPlaylists::MostPlaylists;
    });
    QVERIFY(!input.input);
    QCOMPARE(input.fileProblem, problem);
    QVERIFY(input.error < 0 && input.error != AVERROR_EXIT);
    QVERIFY2(opens <= NestedPlaylists::MostPlaylists, qPrintable(QString::number(opens)));
}

// A master naming one real variant once more than the bound: no loop, but
// every reading of it adds to the input.
void tst_MediaInput::tooManyPlaylistsAreRefused()
{
    const QString variant = QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1000\nsegment.m3u8\n");
    const QString most = writeFile(QStringLiteral("most.m3u8"),
                                   "#EXTM3U\n" + variant.repeated(NestedPlaylists::MostPlaylists));
    const QString tooMany = writeFile(QStringLiteral("toomany.m3u8"),
                                      "#EXTM3U\n"
                                              + variant.repeated(NestedPlaylists::MostPlaylists
                                                                 + 1));
    QVERIFY(!most.isEmpty() && !tooMany.isEmpty());

    const MediaInput::Opened allowed = MediaInput::open(most, MediaInput::StreamInfo::Read);
    QVERIFY2(allowed.input, qPrintable(allowed.why()));
    const MediaInput::Opened refused = MediaInput::open(tooMany, MediaInput::StreamInfo::Read);
    QVERIFY(!refused.input);
    QCOMPARE(refused.fileProblem, QStringLiteral("the playlist names too many playlists"));
}

namespace {

// What a live playlist's file may be replaced by, and the words that end
// the input reading it when it is reloaded.
void addReplacementRows()
{
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QString>("problem");

    QByteArray noise(4096, 0);
    quint32 value = 12345;
    for (char &byte : noise) {
        value = value * 1103515245u + 12345u;
        byte = char(value >> 16);
    }
    QTest::newRow("master") << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nsegment.m3u8\n")
                            << "the playlist mixes segments and playlists";
    QTest::newRow("random bytes") << noise << "the playlist is no longer a playlist";
    QTest::newRow("emptied") << QByteArray() << "the playlist is no longer a playlist";
    QTest::newRow("a segment") << QByteArray("G\x40\x00\x10\x00\x00\xb0\x0d", 8)
                               << "the playlist is no longer a playlist";
}

// Replaces the file by one of that content, as a writer renames its new
// file over the old.
bool replaceFile(const QString &path, const QByteArray &content)
{
    QFile next(path + QStringLiteral(".next"));
    return next.open(QIODevice::WriteOnly) && next.write(content) == content.size() && next.flush()
            && QFile::remove(path) && next.rename(path);
}

} // namespace

void tst_MediaInput::reloadOfAnotherKindIsRefused_data()
{
    addReplacementRows();
}

// FFmpeg reloads a live playlist by the name it first opened: a master put
// in its place would add playlists to an input that reads on, and anything
// but a playlist would end the stream as if it were whole.
void tst_MediaInput::reloadOfAnotherKindIsRefused()
{
    QFETCH(QByteArray, replacement);
    QFETCH(QString, problem);

    const QString live
            = writeFile(QStringLiteral("reloaded.m3u8"),
                        QStringLiteral(
                                "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nsegment.ts\n"));
    QVERIFY(!live.isEmpty());

    NestedPlaylists playlists;
    SourceFile first;
    QVERIFY(first.open(live));
    QCOMPARE(playlists.refusalOf(first, live), QString());
    QVERIFY(playlists.isLive());
    QVERIFY(replaceFile(live, replacement));
    SourceFile reloaded;
    QVERIFY(reloaded.open(live));
    QCOMPARE(playlists.refusalOf(reloaded, live), problem);
    QCOMPARE(playlists.error(), AVERROR_INVALIDDATA);
}

namespace {

QByteArray mediaPlaylist(int segments, bool ended)
{
    return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n"
            + QByteArray("#EXTINF:1.0,\nsegment.ts\n").repeated(segments)
            + (ended ? "#EXT-X-ENDLIST\n" : "");
}

QByteArray masterOf(const QByteArray &variant, int lines)
{
    return "#EXTM3U\n" + ("#EXT-X-STREAM-INF:BANDWIDTH=1000\n" + variant + '\n').repeated(lines);
}

// The 20 bytes of an empty ID3v2.4 tag, and a tag with a footer.
const QByteArray Id3Tag = QByteArray("ID3\x04\0\0\0\0\0\x0a", 10) + QByteArray(10, '\0');
const QByteArray Id3TagWithFooter = QByteArray("ID3\x04\0\x10\0\0\0\x02", 10) + QByteArray(2, '\0')
        + QByteArray("3DI\x04\0\x10\0\0\0\x02", 10);

} // namespace

void tst_MediaInput::playlistsAreJudgedAsFFmpegReadsThem_data()
{
    QTest::addColumn<QString>("path");
    // Empty: the input opens.
    QTest::addColumn<QString>("problem");
    // The interrupt says stop from this ask on; 0: never.
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<int>("mostAsks");

    // FFmpeg holds every segment once for each variant line naming its playlist.
    const int variants = 10;
    const int most = segmentsHeldIn(NestedPlaylists::MostSegmentBytes, variants);
    const QString under = m_media.write(QStringLiteral("under.m3u8"), mediaPlaylist(most, true));
    const QString over = m_media.write(QStringLiteral("over.m3u8"), mediaPlaylist(most + 1, true));
    QVERIFY(!under.isEmpty() && !over.isEmpty());
    const QString tooManySegments = QStringLiteral("the playlist names too many segments");
    const QString mixes = QStringLiteral("the playlist mixes segments and playlists");
    const QByteArray mixed = mediaPlaylist(1, true) + masterOf("segment.m3u8", 1);
    // Reading asks at every chunk: an input that opens asks many times.
    const int anyAsks = std::numeric_limits<int>::max();
    // Waiting for a live playlist's next segments asks the interrupt ten
    // times a second: no row waits past this.
    const int waitAsks = 200;
    const auto row = [](const char *name, const QString &path, const QString &problem, int stopAt,
                        int mostAsks) {
        QVERIFY(!path.isEmpty());
        QTest::newRow(name) << path << problem << stopAt << mostAsks;
    };

    // clang-format off
    row("product of master and media just under the bound", m_media.write(QStringLiteral("master-under.m3u8"), masterOf("under.m3u8", variants)), QString(), 0, anyAsks);
    row("product of master and media just over the bound", m_media.write(QStringLiteral("master-over.m3u8"), masterOf("over.m3u8", variants)), tooManySegments, 0, anyAsks);
    row("VOD of 20,000 segments", m_media.write(QStringLiteral("vod.m3u8"), mediaPlaylist(20000, true)), QString(), 0, anyAsks);
    // FFmpeg skips the tags before a source, and reads the rest as a playlist.
    row("ID3 tag before a master over the bound", m_media.write(QStringLiteral("tagged-over.mp4"), Id3Tag + masterOf("over.m3u8", variants)), tooManySegments, 0, anyAsks);
    row("ID3 tag before a master naming 101 playlists", m_media.write(QStringLiteral("tagged-many.mp4"), Id3Tag + masterOf("segment.m3u8", NestedPlaylists::MostPlaylists + 1)), QStringLiteral("the playlist names too many playlists"), 0, anyAsks);
    row("ID3 tag before a mixed playlist", m_media.write(QStringLiteral("tagged-mixed.mp4"), Id3Tag + mixed), mixes, 0, anyAsks);
    row("ID3 tag with a footer before a mixed playlist", m_media.write(QStringLiteral("footer-mixed.mp4"), Id3TagWithFooter + mixed), mixes, 0, anyAsks);
    // FFmpeg's probe looks past the first tag, the input's own reading past
    // every tag it can read; a footer the first one names makes the two
    // places differ. The text FFmpeg reads is the text judged.
    QByteArray drifting = QByteArray("ID3\x03\x00\x10\x00\x00\x00\x00", 10);
    drifting += QByteArray("ID3\x04\x00\x50\x00\x00\x00\x64", 10);
    drifting += "#EXTM3U\n" + QByteArray(91, '#') + "\n#EXTM3U\n\n\nx\n";
    for (int i = 0; i <= NestedPlaylists::MostPlaylists; ++i)
        drifting += "#EXT-X-STREAM-INF:BANDWIDTH=1000\nv" + QByteArray::number(i) + ".m3u8\n";
    row("two ID3 tags the probe and the reading skip apart, before a master naming 101 playlists", m_media.write(QStringLiteral("drifting.m3u8"), drifting), QStringLiteral("the playlist names too many playlists"), 0, anyAsks);
    // FFmpeg keeps their pictures while the input opens, whatever follows.
    const QString tooLargeTags = QStringLiteral("its tags are too large");
    const qint64 tagData = Id3Tags::MostLeadingBytes * 2 / 3;
    row("two tags of two thirds of the bound each", writeTagged(QStringLiteral("tagged.mp3"), {id3Header(4, 0, tagData), id3Header(3, 0, tagData)}, "#EXTM3U\n"), tooLargeTags, 0, anyAsks);
    // Its extended header too long, FFmpeg skips no footer of the first tag.
    row("a tag FFmpeg gives up on, then a large one where it reads on", writeTagged(QStringLiteral("given-up.mp3"), {id3Header(4, 0x50, 100) + "#EXT" + QByteArray(96, '\0'), id3Header(3, 0, Id3Tags::MostLeadingBytes)}, QByteArray()), tooLargeTags, 0, anyAsks);
    row("MP3 with a cover picture", m_media.makeWith(QStringLiteral("cover.mp3"), {"-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi", "-i", "testsrc2=size=600x600:duration=0.04", "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "mjpeg", "-frames:v", "1", "-disposition:v", "attached_pic", "-id3v2_version", "3"}), QString(), 0, anyAsks);
    // What an input reads over all its readings has one cap.
    row("master naming a playlist of over half the text cap twice", m_media.write(QStringLiteral("half-cap-twice.m3u8"), masterOf(QFileInfo(halfTextCapPlaylist()).fileName().toUtf8(), 2)), QStringLiteral("the playlists are too large to read"), 0, anyAsks);
    // Sparse: neither file takes room on the disk.
    row("playlist over the size cap, never read", writeSparse(QStringLiteral("huge.m3u8"), "#EXTM3U\n", NestedPlaylists::MostPlaylistTextBytes + 1), QStringLiteral("the playlist is too large"), 0, 0);
    row("large sparse playlist stopped while it is read", writeSparse(QStringLiteral("sparse.m3u8"), mediaPlaylist(1, false), NestedPlaylists::MostPlaylistTextBytes), QString(), 3, 3);
    // Live or ended, a playlist whose only segment the input never opens is
    // refused, naming it; read as listed, none waits for more.
    const QByteArray live = mediaPlaylist(0, false) + "#EXTINF:1.0,\n";
    row("live playlist of a subfile segment", m_media.write(QStringLiteral("subfile.m3u8"), live + "subfile,,start,0,end,100,,:segment.ts\n"), QStringLiteral("not a local file (subfile,,start,0,end,100,,:segment.ts, which it names)"), waitAsks, waitAsks);
    row("live playlist of a data segment", m_media.write(QStringLiteral("data.m3u8"), live + "data:video/mp2t;base64,AAAA\n"), QStringLiteral("not a local file (data:video/mp2t;base64,AAAA, which it names)"), waitAsks, waitAsks);
    row("live playlist of a server's segment", writeFile(QStringLiteral("http.m3u8"), QString::fromUtf8(live + "http://127.0.0.1:%2/segment.ts\n")), expanded(QStringLiteral("not a local file (http://127.0.0.1:%2/segment.ts, which it names)")), waitAsks, waitAsks);
    row("live playlist of a crypto segment", m_media.write(QStringLiteral("crypto.m3u8"), live + "crypto:segment.ts\n"), QStringLiteral("not a local file (crypto:segment.ts, which it names)"), waitAsks, waitAsks);
    row("live playlist of a segment FFmpeg decrypts", m_media.write(QStringLiteral("encrypted.m3u8"), mediaPlaylist(0, false) + "#EXT-X-KEY:METHOD=AES-128,URI=\"segment.ts\"\n#EXTINF:1.0,\nsegment.ts\n"), QStringLiteral("an encrypted file (segment.ts, which it names)"), waitAsks, waitAsks);
    // clang-format on
}

// Judged as FFmpeg reads each file: what it would hold, what it reads past
// a source's tags, which segments it would never have the input open. A
// file too large for a playlist is not read, and a reading asks the
// interrupt between chunks.
void tst_MediaInput::playlistsAreJudgedAsFFmpegReadsThem()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);
    QFETCH(int, stopAt);
    QFETCH(int, mostAsks);

    int asked = 0;
    const MediaInput::Opened input = MediaInput::open(path, MediaInput::StreamInfo::Read,
                                                      [&asked, stopAt] {
                                                          return ++asked >= stopAt && stopAt > 0;
                                                      });
    if (problem.isEmpty() && stopAt == 0) {
        QVERIFY2(input.input && input.input->nb_streams > 0, qPrintable(input.why()));
    } else if (problem.isEmpty()) {
        QVERIFY(!input.input);
        QCOMPARE(input.error, AVERROR_EXIT);
        QCOMPARE(asked, stopAt);
    } else {
        QVERIFY(!input.input);
        QCOMPARE(input.fileProblem, problem);
        QVERIFY(input.error < 0 && input.error != AVERROR_EXIT);
    }
    QVERIFY2(asked <= mostAsks, qPrintable(QString::number(asked)));
    QVERIFY(!m_server.waitForNewConnection(0));
}

void tst_MediaInput::reloadsReplaceWhatTheyHeld_data()
{
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QString>("reloadedBy");
    QTest::addColumn<int>("reloads");
    QTest::addColumn<int>("everyMs");
    QTest::addColumn<QString>("problem");

    const QString large = m_media.write(
            QStringLiteral("large-live.m3u8"),
            mediaPlaylist(segmentsHeldIn(NestedPlaylists::MostSegmentBytes * 2 / 5, 1), false));
    const QString larger = m_media.write(
            QStringLiteral("larger-live.m3u8"),
            mediaPlaylist(segmentsHeldIn(NestedPlaylists::MostSegmentBytes * 3 / 5, 1), false));
    const QString small
            = m_media.write(QStringLiteral("small-live.m3u8"),
                            "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MAP:URI=\"segment.ts\"\n"
                                    + QByteArray("#EXTINF:2.0,\nsegment.ts\n").repeated(5));
    const QString link = m_media.path(QStringLiteral("large-link.m3u8"));
    const QString halfCap = halfTextCapPlaylist();
    QVERIFY(!large.isEmpty() && !larger.isEmpty() && !small.isEmpty() && !halfCap.isEmpty()
            && QFile::link(large, link));
    const QString tooManySegments = QStringLiteral("the playlist names too many segments");

    QTest::newRow("live playlist of two fifths of the bound")
            << large << large << 4 << 2000 << QString();
    // FFmpeg makes the new reading before it frees the last.
    QTest::newRow("live playlist of three fifths of the bound")
            << larger << larger << 1 << 2000 << tooManySegments;
    // Every 2 s for an hour; FFmpeg keeps each reload's initialisation section.
    QTest::newRow("live playlist reloaded for an hour")
            << small << small << 1800 << 2000 << QString();
    // As FFmpeg opens no name twice for one playlist but to reload it, a
    // name no line gave is a playlist of its own.
    QTest::newRow("the same file by a name no line gave")
            << large << link << 4 << 2000 << tooManySegments;
    // Its text read twice within the window is more than an input reads.
    QTest::newRow("live playlist of over half the text cap, reloaded")
            << halfCap << halfCap << 1 << 2000
            << QStringLiteral("the playlists are too large to read");
    QTest::newRow("the same, reloaded once a window")
            << halfCap << halfCap << 2 << int(NestedPlaylists::TextWindowMs) << QString();
}

// A live playlist FFmpeg reloads takes the place of what its last reading
// left; here reloaded as the demuxer would, on a clock of the test's.
void tst_MediaInput::reloadsReplaceWhatTheyHeld()
{
    QFETCH(QString, playlist);
    QFETCH(QString, reloadedBy);
    QFETCH(int, reloads);
    QFETCH(int, everyMs);
    QFETCH(QString, problem);

    qint64 now = 0;
    NestedPlaylists playlists({}, [&now] { return now; });
    SourceFile source;
    QVERIFY(source.open(playlist));
    QCOMPARE(playlists.refusalOf(source, playlist, NestedPlaylists::Opening::Source), QString());
    QString refusal;
    for (int i = 0; i < reloads && refusal.isEmpty(); ++i) {
        now += everyMs;
        SourceFile reloaded;
        QVERIFY(reloaded.open(reloadedBy));
        refusal = playlists.refusalOf(reloaded, reloadedBy);
    }
    QCOMPARE(refusal, problem);
    QVERIFY(playlists.isLive());
}

void tst_MediaInput::liveReadAsListedNeverWaits_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("segments");

    QTest::newRow("live playlist of three segments")
            << m_media.write(QStringLiteral("listed.m3u8"), mediaPlaylist(3, false)) << 3;
    // No line end after the last address.
    QByteArray cut = mediaPlaylist(2, false);
    cut.chop(1);
    QTest::newRow("live playlist without its last line's end")
            << m_media.write(QStringLiteral("listed-cut.m3u8"), cut) << 2;
    QTest::newRow("master of a live variant")
            << m_media.write(QStringLiteral("listed-master.m3u8"), masterOf("listed.m3u8", 1)) << 3;
    // Passed over, as in the same text ended; followed, it would end the input.
    QTest::newRow("live playlist whose first segment is not there")
            << m_media.write(QStringLiteral("listed-gone.m3u8"),
                             mediaPlaylist(2, false).replace("TARGETDURATION:1\n",
                                                             "TARGETDURATION:1\n"
                                                             "#EXTINF:1.0,\ngone.ts\n"))
            << 3;
}

// Unless followed, a live playlist ends where its text ends: the input
// reads the segments it names and never reloads it. Followed, it would wait
// for new segments for minutes.
void tst_MediaInput::liveReadAsListedNeverWaits()
{
    QFETCH(QString, path);
    QFETCH(int, segments);

    QVERIFY(!path.isEmpty());
    const MediaInput::Opened input = MediaInput::open(path, MediaInput::StreamInfo::Read);
    QVERIFY2(input.input, qPrintable(input.why()));
    AVFormatContext *context = input.input.get();
    // FFmpeg states the duration of an ended playlist.
    QCOMPARE(context->duration, qint64(segments) * AV_TIME_BASE);
    const PacketPtr packet(av_packet_alloc());
    int read = 0;
    while (read >= 0) {
        read = av_read_frame(context, packet.get());
        av_packet_unref(packet.get());
    }
    QCOMPARE(read, AVERROR_EOF);
    QCOMPARE(MediaInput::givenUpProblem(context), QString());
}

void tst_MediaInput::listedFilesAreHeldFromTheOpening_data()
{
    QTest::addColumn<int>("segments"); // each a file of its own, a second long
    QTest::addColumn<bool>("throughMaster");
    // What the playlist's writer does once the input is open: deletes the
    // segments and the playlist, or puts others in their place.
    QTest::addColumn<QString>("change");
    // Whether the input is then read again from its start.
    QTest::addColumn<bool>("reopened");
    QTest::addColumn<int>("seconds");
    // A segment the log names as passed over; empty for none.
    QTest::addColumn<QString>("passedOver");

    // The playlist itself is one of the files held.
    const int heldSegments = HeldSegments::MostHeld - 1;
    // clang-format off
    QTest::newRow("segments deleted once opened") << 3 << false << "delete" << false << 3 << "";
    QTest::newRow("segments replaced once opened") << 3 << false << "replace" << false << 3 << "";
    QTest::newRow("read again from the start once deleted") << 3 << false << "delete" << true << 3 << "";
    QTest::newRow("master of a live variant, read again once deleted") << 3 << true << "delete" << true << 3 << "";
    QTest::newRow("more files listed than are held") << heldSegments + 3 << false << "" << false << heldSegments
                                                     << QStringLiteral("s%1.ts").arg(heldSegments);
    // clang-format on
}

// A live playlist and the files it lists are opened when the input reads
// it, and read from those descriptors: a writer that deletes or replaces
// them afterwards changes nothing, even for a reading from the start. Of a
// long list the first files are held and the others are passed over, each
// named in the log.
void tst_MediaInput::listedFilesAreHeldFromTheOpening()
{
    QFETCH(int, segments);
    QFETCH(bool, throughMaster);
    QFETCH(QString, change);
    QFETCH(bool, reopened);
    QFETCH(int, seconds);
    QFETCH(QString, passedOver);

    const QString row = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("\\W+")),
                                         QStringLiteral("-"));
    const QDir folder(m_media.path(row));
    QVERIFY(QDir().mkpath(folder.path()));
    QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
    QStringList files;
    for (int i = 0; i < segments; ++i) {
        files << folder.filePath(QStringLiteral("s%1.ts").arg(i));
        QVERIFY(QFile::copy(m_media.path(QStringLiteral("segment.ts")), files.last()));
        text += "#EXTINF:1.0,\ns" + QByteArray::number(i) + ".ts\n";
    }
    const QString live = folder.filePath(QStringLiteral("live.m3u8"));
    QVERIFY(!m_media.write(row + QStringLiteral("/live.m3u8"), text).isEmpty());
    const QString source = throughMaster
            ? m_media.write(row + QStringLiteral("/master.m3u8"), masterOf("live.m3u8", 1))
            : live;
    QVERIFY(!source.isEmpty());

    MessageLog log;
    MediaInput::Opened input = MediaInput::open(source, MediaInput::StreamInfo::Read);
    QVERIFY2(input.input, qPrintable(input.why()));
    if (change == QLatin1String("delete")) {
        for (const QString &file : files << live)
            QVERIFY(QFile::remove(file));
    } else if (change == QLatin1String("replace")) {
        // Another picture in each place, and a playlist of one of them.
        MediaFixtures::Clip other;
        other.frames = 5;
        other.size = QSize(160, 120);
        for (const QString &file : files) {
            const QString beside = m_media.make(row + QStringLiteral("-other.ts"), other);
            QVERIFY(!beside.isEmpty()
                    && ::rename(QFile::encodeName(beside).constData(),
                                QFile::encodeName(file).constData())
                            == 0);
        }
        QVERIFY(!m_media.write(row + QStringLiteral("/live.m3u8"), mediaPlaylist(1, false))
                         .isEmpty());
    }
    if (reopened) {
        input = MediaInput::reopen(std::move(input.input), source, MediaInput::StreamInfo::Read);
        QVERIFY2(input.input, qPrintable(input.why()));
    }

    AVFormatContext *context = input.input.get();
    const int video = MediaUtils::bestVideoStream(context);
    QVERIFY(video >= 0);
    QCOMPARE(context->streams[video]->codecpar->width, 320);
    const PacketPtr packet(av_packet_alloc());
    int frames = 0;
    while (av_read_frame(context, packet.get()) >= 0) {
        frames += packet->stream_index == video ? 1 : 0;
        av_packet_unref(packet.get());
    }
    QCOMPARE(frames, seconds * 25);
    const QStringList passed = log.messages(QtWarningMsg).filter(QStringLiteral("Passed over"));
    if (passedOver.isEmpty()) {
        QVERIFY2(passed.isEmpty(), qPrintable(passed.join(QLatin1Char('\n'))));
    } else {
        QVERIFY(!passed.isEmpty());
        QVERIFY2(passed.first().contains(QLatin1Char('/') + passedOver + QLatin1Char(' ')),
                 qPrintable(passed.first()));
    }
}

void tst_MediaInput::masterIsReadOneVariant_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("streams");
    QTest::addColumn<int>("width");

    QTest::newRow("TS segments state no bit rate: the first variant")
            << m_media.makeThreeVariantMaster() << 6 << 640;
    // Fragmented MP4 segments state theirs: the variant of the highest.
    QByteArray master = "#EXTM3U\n";
    for (const QSize &size : {QSize(320, 180), QSize(640, 360), QSize(480, 270)}) {
        const QString name = QStringLiteral("fmp4-%1").arg(size.width());
        const QString playlist = m_media.makeWith(
                name + QStringLiteral(".m3u8"),
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=1")
                         .arg(size.width())
                         .arg(size.height()),
                 QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-b:v"),
                 QStringLiteral("%1k").arg(size.width()), QStringLiteral("-f"),
                 QStringLiteral("hls"), QStringLiteral("-hls_segment_type"), QStringLiteral("fmp4"),
                 QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                 QStringLiteral("-hls_fmp4_init_filename"), name + QStringLiteral(".mp4"),
                 QStringLiteral("-hls_segment_filename"),
                 m_media.path(name + QStringLiteral("-%d.m4s"))});
        QVERIFY(!playlist.isEmpty());
        master += "#EXT-X-STREAM-INF:BANDWIDTH=1000\n" + name.toUtf8() + ".m3u8\n";
    }
    QTest::newRow("fMP4 segments state their bit rates: the highest")
            << m_media.write(QStringLiteral("fmp4-master.m3u8"), master) << 3 << 640;
}

// Of a master's variants, one is read: that of the video stream FFmpeg
// ranks first before decoding, with its own sound. The streams of the
// others are discarded before any of their pictures is decoded, and give no
// packet.
void tst_MediaInput::masterIsReadOneVariant()
{
    QFETCH(QString, path);
    QFETCH(int, streams);
    QFETCH(int, width);
    QVERIFY(!path.isEmpty());

    const MediaInput::Opened input = MediaInput::open(path, MediaInput::StreamInfo::Read);
    QVERIFY2(input.input, qPrintable(input.why()));
    AVFormatContext *context = input.input.get();
    QCOMPARE(int(context->nb_streams), streams);
    const int video = MediaUtils::bestVideoStream(context);
    QVERIFY(video >= 0);
    QCOMPARE(context->streams[video]->codecpar->width, width);
    const int audio = MediaUtils::bestStream(context, AVMEDIA_TYPE_AUDIO);
    const bool sound = streams == 6;
    QCOMPARE(audio >= 0, sound);
    if (sound) {
        QCOMPARE(context->streams[audio]->codecpar->ch_layout.nb_channels, 2);
        QCOMPARE(av_find_program_from_stream(context, nullptr, audio),
                 av_find_program_from_stream(context, nullptr, video));
    }
    int kept = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        kept += context->streams[i]->discard < AVDISCARD_ALL ? 1 : 0;
    QCOMPARE(kept, sound ? 2 : 1);

    const PacketPtr packet(av_packet_alloc());
    int packets = 0;
    while (av_read_frame(context, packet.get()) >= 0) {
        QVERIFY(packet->stream_index == video || packet->stream_index == audio);
        ++packets;
        av_packet_unref(packet.get());
    }
    QVERIFY(packets >= 25);
}

void tst_MediaInput::liveMasterHoldsTheVariantRead_data()
{
    QTest::addColumn<int>("variants");
    QTest::addColumn<int>("window"); // segments each playlist lists
    // Whether the master lists the variant read, that of the highest
    // bandwidth, first rather than last, as FFmpeg's muxer does.
    QTest::addColumn<bool>("readFirst");

    QTest::newRow("5 variants of 5 segments") << 5 << 5 << false;
    QTest::newRow("5 variants of 10 segments") << 5 << 10 << false;
    QTest::newRow("8 variants of 5 segments") << 8 << 5 << false;
    QTest::newRow("5 variants of 5 segments, the one read listed first") << 5 << 5 << true;
}

// Of a live master only the variant read is held, whichever its place: it
// is read whole, all of its files deleted after the opening, while every
// variant's files together would take more than an input holds.
void tst_MediaInput::liveMasterHoldsTheVariantRead()
{
    QFETCH(int, variants);
    QFETCH(int, window);
    QFETCH(bool, readFirst);

    const QString row = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("\\W+")),
                                         QStringLiteral("-"));
    const QString master = m_media.makeLiveLadder(row, variants, window);
    QVERIFY(!master.isEmpty());
    if (readFirst) {
        QFile file(master);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArrayList lines = file.readAll().split('\n');
        file.close();
        QByteArrayList listed;
        for (int i = 0; i + 1 < lines.size(); ++i) {
            if (lines.at(i).startsWith("#EXT-X-STREAM-INF:"))
                listed.prepend(lines.at(i) + '\n' + lines.at(i + 1) + '\n');
        }
        QCOMPARE(listed.size(), variants);
        QVERIFY(!m_media.write(row + QStringLiteral("/master.m3u8"), "#EXTM3U\n" + listed.join())
                         .isEmpty());
    }

    MessageLog log;
    const MediaInput::Opened input = MediaInput::open(master, MediaInput::StreamInfo::Read);
    QVERIFY2(input.input, qPrintable(input.why()));
    const QDir folder(m_media.path(row));
    for (const QString &name : folder.entryList(QDir::Files))
        QVERIFY(QFile::remove(folder.filePath(name)));

    AVFormatContext *context = input.input.get();
    const int video = MediaUtils::bestVideoStream(context);
    QVERIFY(video >= 0);
    QCOMPARE(context->streams[video]->codecpar->width, 96 + 32 * (variants - 1));
    const PacketPtr packet(av_packet_alloc());
    int frames = 0;
    while (av_read_frame(context, packet.get()) >= 0) {
        frames += packet->stream_index == video ? 1 : 0;
        av_packet_unref(packet.get());
    }
    QCOMPARE(frames, window * 25);
    const QStringList passed = log.messages(QtWarningMsg).filter(QStringLiteral("Passed over"));
    QVERIFY2(passed.isEmpty(), qPrintable(passed.join(QLatin1Char('\n'))));
    QCOMPARE(MediaInput::givenUpProblem(context), QString());
}

void tst_MediaInput::onlyAPlaylistKeepsItsTicket_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("nextEnters");
    QTest::newRow("a clip") << m_clip << true;
    QTest::newRow("a playlist") << m_media.write(
            QStringLiteral("ticket.m3u8"),
            "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nsegment.ts\n"
            "#EXT-X-ENDLIST\n") << false;
}

// The next playlist handed in waits for an earlier input only while that is
// a playlist being read: any other gives its ticket up once it is probed,
// not once its reader is done with it.
void tst_MediaInput::onlyAPlaylistKeepsItsTicket()
{
    QFETCH(QString, path);
    QFETCH(bool, nextEnters);

    PlaylistGate gate;
    gate.take(0);
    gate.take(1);
    MediaInput::PlaylistReading reading;
    reading.gate = &gate;
    reading.ticket = 0;
    const MediaInput::Opened input = MediaInput::open(path, MediaInput::StreamInfo::Read, {},
                                                      reading);
    QVERIFY2(input.input, qPrintable(input.why()));
    // Asked on a thread of its own, as the next input's reader asks.
    const bool entered = std::async(std::launch::async, [&gate] {
                             return gate.tryEnter(1).isHeld();
                         }).get();
    QCOMPARE(entered, nextEnters);
}

QTEST_GUILESS_MAIN(tst_MediaInput)
#include "tst_mediainput.moc"
