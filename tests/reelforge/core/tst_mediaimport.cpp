#include "core/appservices.h"
#include "core/decoderprivate.h"
#include "core/frameimage.h"
#include "core/mediaimport.h"
#include "core/nestedplaylists.h"
#include "core/playlistgate.h"
#include "core/thumbnailencoder.h"
#include "datamodel/codecinfo.h"
#include "datamodel/videoitem.h"
#include "fileopens.h"
#include "httpstubserver.h"
#include "mediafixtures.h"
#include "messagelog.h"
#include "metrics/metricsender.h"
#include "metrics/usagestatistics.h"
#include "peakmemory.h"
#include "waitbound.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>

namespace {

constexpr qint64 Second = 10000000; // 100-ns units
constexpr qint64 Frame = Second / 25;

// Writes milliseconds into the Duration of a Matroska file FFmpeg wrote,
// which stores it as an 8-byte float: its element's id and size, then the
// number, big-endian.
bool setMatroskaDuration(const QString &path, double milliseconds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const int at = file.readAll().indexOf(QByteArray("\x44\x89\x88", 3));
    if (at < 0)
        return false;
    quint64 bits = 0;
    std::memcpy(&bits, &milliseconds, sizeof bits);
    const quint64 stored = qToBigEndian(bits);
    return file.seek(at + 3)
            && file.write(reinterpret_cast<const char *>(&stored), sizeof stored) == sizeof stored;
}

VideoItemPtr newItem(const QString &path)
{
    return VideoItemPtr(new VideoItem(QFileInfo(path)));
}

// An item of the history whose converted file is `output`.
VideoItemPtr historyItem(const QString &source, const QString &output, qint64 trimStart)
{
    VideoItemPtr item = newItem(QString());
    const QJsonObject codec{{QStringLiteral("Width"), -1},
                            {QStringLiteral("Height"), -1},
                            {QStringLiteral("Bitrate"), 0},
                            {QStringLiteral("Format"), QStringLiteral("MP4")}};
    const QJsonObject record{{QStringLiteral("ItemId"), QUuid::createUuid().toString()},
                             {QStringLiteral("ItemState"), int(VideoItem::History)},
                             {QStringLiteral("SourcePath"), source},
                             {QStringLiteral("SourceCodecInfo"), codec},
                             {QStringLiteral("SourceDuration"), QStringLiteral("0")},
                             {QStringLiteral("TargetName"), QFileInfo(output).completeBaseName()},
                             {QStringLiteral("CalcTargetName"), output},
                             {QStringLiteral("TargetCodecInfo"), codec},
                             {QStringLiteral("CompressionLevel"), 3},
                             {QStringLiteral("TrimStart"), QString::number(trimStart)},
                             {QStringLiteral("TrimEnd"),
                              QString::number(trimStart > 0 ? trimStart + Second : -1)},
                             {QStringLiteral("UseAudio"), true}};
    if (!item->loadFromJson(record))
        return VideoItemPtr();
    return item;
}

// The picture as the decoder's scaling graph makes it, seeking and turning as
// the thumbnail does: the reference a thumbnail keeps to.
QImage decoderPicture(const QString &path, const QSize &maxSize)
{
    decoderprivate decoder;
    if (decoder.openInputFile(path) < 0)
        return QImage();
    const int stream = decoder.bestStream(AVMEDIA_TYPE_VIDEO);
    if (stream < 0 || decoder.selectStream(stream) < 0)
        return QImage();
    QSize size = decoder.sourceSize();
    if (decoder.rotation() % 180 != 0)
        size.transpose();
    decoder.setTargetSize(size.scaled(maxSize, Qt::KeepAspectRatio));
    if (decoder.seek(qint64(decoder.duration() * 0.05), 0) < 0)
        decoder.seek(0, 0);
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVFrame *frame = nullptr;
    if (decoder.decode(&type, &frame, nullptr, nullptr) < 0 || type != AVMEDIA_TYPE_VIDEO)
        return QImage();
    const QImage picture = FrameImage().convert(frame).copy();
    decoder.recycleFrame(frame);
    return picture;
}

// The largest difference of a colour channel's mean over 8 x 8 blocks of two
// pictures of the same size. Scalers differ at sharp colour edges, by single
// pixels that the blocks average out; another frame, turn or crop differs
// by whole blocks.
int blockDifference(const QImage &a, const QImage &b)
{
    constexpr int Block = 8;
    int largest = 0;
    for (int top = 0; top + Block <= a.height(); top += Block) {
        for (int left = 0; left + Block <= a.width(); left += Block) {
            int sums[3] = {0, 0, 0};
            for (int y = top; y < top + Block; ++y) {
                for (int x = left; x < left + Block; ++x) {
                    const QRgb p = a.pixel(x, y);
                    const QRgb q = b.pixel(x, y);
                    sums[0] += qRed(p) - qRed(q);
                    sums[1] += qGreen(p) - qGreen(q);
                    sums[2] += qBlue(p) - qBlue(q);
                }
            }
            for (const int sum : sums)
                largest = qMax(largest, qAbs(sum) / (Block * Block));
        }
    }
    return largest;
}

// A playlist of one segment beside it; ended, or live without its end mark.
QString writePlaylist(const QString &path, const QString &segment, bool ended)
{
    QFile file(path);
    const QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n"
            + QFile::encodeName(segment) + (ended ? "\n#EXT-X-ENDLIST\n" : "\n");
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? path : QString();
}

bool settled(const VideoItemPtr &item)
{
    return item->state() != VideoItem::Importing;
}

// Changes a stream's four-character code in place: the file then names a
// codec that this FFmpeg cannot decode.
bool replaceCodecTag(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray header = file.read(8192);
    if (!header.contains(from))
        return false;
    header.replace(from, to);
    return file.seek(0) && file.write(header) == header.size();
}

// "key:value" or "key:value:extra" for every event in the requests.
QStringList eventsOf(const QStringList &requests)
{
    QStringList events;
    static const QRegularExpression event(QStringLiteral("&m\\d+=([^&]*)"));
    for (const QString &request : requests) {
        auto it = event.globalMatch(request);
        while (it.hasNext()) {
            const QStringList parts = it.next().captured(1).split(QLatin1Char(':'));
            QStringList decoded;
            for (const QString &part : parts)
                decoded << QUrl::fromPercentEncoding(part.toUtf8());
            events << decoded.join(QLatin1Char(':'));
        }
    }
    return events;
}

// Holds every thread of the global pool until it is let go: what is handed
// to the pool meanwhile waits for a thread, as it does beside busy work.
class BusyPool
{
public:
    BusyPool() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_letGo.acquire();
            });
        }
    }
    ~BusyPool() { letGo(); }

    // Whether every thread took its share.
    bool isBusy() { return m_started.tryAcquire(m_threads, WaitBound::ms()); }
    void letGo() { m_letGo.release(std::exchange(m_threads, 0)); }

private:
    int m_threads;
    QSemaphore m_started;
    QSemaphore m_letGo;
};

} // namespace

class tst_mediaimport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void probedItems_data();
    void probedItems();
    void lengthCountsFromTheStart_data();
    void lengthCountsFromTheStart();
    void errorEvents_data();
    void errorEvents();
    void manyItemsAtOnce();
    void outputCheck_data();
    void outputCheck();
    void destroyedWhileProbing();
    void destroyedWhileReadingLargePlaylist();
    void refusedSourcesFailAtOnce_data();
    void refusedSourcesFailAtOnce();
    void thumbnailKeepsTheDecodersFraming_data();
    void thumbnailKeepsTheDecodersFraming();
    void playlistInputsAreBounded_data();
    void playlistInputsAreBounded();
    void playlistInputsWaitHoldingNoThread();
    void playlistLineKeepsTheOrderAdded_data();
    void playlistLineKeepsTheOrderAdded();
    void playlistsAddedAtOnceAreReadInTheOrderAdded();
    void removalAtAdmissionFreesTheLine();
    void burstOfRemovalsLeavesNothingImporting();
    void liveSourceIsReadAsListed();
    void liveAndEndedTextGetOneVerdict();

private:
    QString fixture(const QString &name) const { return m_media.path(name); }
    // Masters of 60 variants, each holding two fifths of what one input may
    // hold for its segments.
    QStringList largeMasters(int count);
    // Playlists "<prefix>/pN.m3u8", each of its own segment "sN.ts" of a
    // few frames, ended; empty when a file could not be made.
    QStringList smallPlaylists(const QString &prefix, int count);

    MediaFixtures m_media;
    UsageStatistics m_usage;
};

void tst_mediaimport::initTestCase()
{
    QVERIFY(m_media.isValid());
    appServices().usageStatistics = &m_usage;

    MediaFixtures::Clip rotated;
    rotated.size = QSize(640, 360);
    rotated.rotation = 90;
    rotated.audioChannels = 2;
    QVERIFY(!m_media.make(QStringLiteral("rotated.mp4"), rotated).isEmpty());

    MediaFixtures::Clip tone;
    tone.video = false;
    tone.audioChannels = 2;
    QVERIFY(!m_media.make(QStringLiteral("tone.mp3"), tone).isEmpty());
    QVERIFY(!m_media.make(QStringLiteral("tone.m4a"), tone).isEmpty());
    tone.audioChannels = 1;
    QVERIFY(!m_media.make(QStringLiteral("tone.wav"), tone).isEmpty());

    const MediaFixtures::Clip silent;
    QVERIFY(!m_media.make(QStringLiteral("silent.mp4"), silent).isEmpty());

    MediaFixtures::Clip withAudio;
    withAudio.audioChannels = 2;
    QVERIFY(!m_media.make(QStringLiteral("clip.MOV"), withAudio).isEmpty());
    QVERIFY(QFile::copy(fixture(QStringLiteral("silent.mp4")), fixture(QStringLiteral("clip.xyz"))));

    MediaFixtures::Clip streamed;
    streamed.streamedFormat = QStringLiteral("matroska");
    QVERIFY(!m_media.make(QStringLiteral("streamed.mkv"), streamed).isEmpty());

    MediaFixtures::Clip still;
    still.videoCodec = QStringLiteral("mjpeg");
    still.frames = 1;
    QVERIFY(!m_media.make(QStringLiteral("still.jpg"), still).isEmpty());
    QVERIFY(QFile::rename(fixture(QStringLiteral("still.jpg")),
                          fixture(QStringLiteral("still.mp4"))));

    // Stream headers, but not one whole packet: no rule finds a duration.
    const QString headerOnly = fixture(QStringLiteral("header-only.mkv"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("streamed.mkv")), headerOnly));
    QVERIFY(QFile(headerOnly).resize(1000));

    QFile empty(fixture(QStringLiteral("empty.mp4")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    const QString truncated = fixture(QStringLiteral("truncated.mp4"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("silent.mp4")), truncated));
    QFile cut(truncated);
    QVERIFY(cut.resize(cut.size() / 2));

    MediaFixtures::Clip mpeg4;
    mpeg4.videoCodec = QStringLiteral("mpeg4");
    const QString undecodable = m_media.make(QStringLiteral("undecodable.avi"), mpeg4);
    QVERIFY(!undecodable.isEmpty());
    QVERIFY(replaceCodecTag(undecodable, "FMP4", "AVS2"));

    // FFmpeg states no duration for a master naming a master; its segment
    // starts an hour in.
    QVERIFY(!m_media.makeWith(QStringLiteral("late.ts"),
                              {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=320x240:rate=25:duration=2"),
                               QStringLiteral("-c:v"), QStringLiteral("libx264"),
                               QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                               QStringLiteral("-output_ts_offset"), QStringLiteral("3600")})
                     .isEmpty());
    QVERIFY(!m_media.write(QStringLiteral("late.m3u8"),
                           "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nlate.ts\n"
                           "#EXT-X-ENDLIST\n")
                     .isEmpty());
    QVERIFY(!m_media.write(QStringLiteral("latevariant.m3u8"),
                           "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\nlate.m3u8\n")
                     .isEmpty());
    QVERIFY(!m_media.write(QStringLiteral("latemaster.m3u8"),
                           "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\nlatevariant.m3u8\n")
                     .isEmpty());

    // Copied out of a recording ten minutes in: Matroska and MP4 state where
    // they end, not how long they last.
    for (const QString &name : {QStringLiteral("late.mkv"), QStringLiteral("late.mp4")}) {
        QVERIFY(!m_media.makeWith(name,
                                  {QStringLiteral("-f"), QStringLiteral("lavfi"),
                                   QStringLiteral("-i"),
                                   QStringLiteral("testsrc2=size=320x240:rate=25:duration=2"),
                                   QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                   QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                   QStringLiteral("-output_ts_offset"), QStringLiteral("600")})
                         .isEmpty());
    }
    // Four seconds whose times start two seconds in, and whose Duration says
    // how long they last, as some writers fill it in: FFmpeg's writes where
    // they end, and is set right after it.
    const QString stating
            = m_media.makeWith(QStringLiteral("stateslength.mkv"),
                               {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=320x240:rate=25:duration=4"),
                                QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                QStringLiteral("-g"), QStringLiteral("25"),
                                QStringLiteral("-output_ts_offset"), QStringLiteral("2")});
    QVERIFY(!stating.isEmpty());
    QVERIFY(setMatroskaDuration(stating, 4000.0));

    MediaFixtures::Clip turned;
    turned.size = QSize(1280, 720);
    turned.rotation = 270;
    QVERIFY(!m_media.make(QStringLiteral("turned270.mp4"), turned).isEmpty());
    turned.size = QSize(640, 360);
    turned.rotation = 180;
    QVERIFY(!m_media.make(QStringLiteral("turned180.mp4"), turned).isEmpty());
    MediaFixtures::Clip tall;
    tall.size = QSize(250, 646);
    tall.gop = 5;
    tall.frames = 100;
    QVERIFY(!m_media.make(QStringLiteral("tall.mp4"), tall).isEmpty());
    QVERIFY(!m_media.makeWith(QStringLiteral("fullrange.avi"),
                              {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=400x300:rate=25:duration=2"),
                               QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                               QStringLiteral("-pix_fmt"), QStringLiteral("yuvj422p")})
                     .isEmpty());
}

void tst_mediaimport::cleanup()
{
    m_usage.clear();
}

void tst_mediaimport::probedItems_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<int>("angle");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("sourceFormat");
    QTest::addColumn<QString>("reason");

    const QSize none;
    const QSize plain(320, 240);
    // clang-format off
    QTest::newRow("rotated mp4")  << "rotated.mp4"  << true  << QSize(360, 640) << 90 << 2 * Second << true  << "mp4" << "MP4" << "";
    QTest::newRow("mp3")          << "tone.mp3"     << true  << none  << 0 << 2 * Second << true  << "mp3" << "MP3" << "";
    QTest::newRow("m4a")          << "tone.m4a"     << true  << none  << 0 << 2 * Second << true  << "m4a" << "M4A" << "";
    QTest::newRow("audio only")   << "tone.wav"     << true  << none  << 0 << 2 * Second << true  << "wav" << "WAV" << "";
    QTest::newRow("video only")   << "silent.mp4"   << true  << plain << 0 << 2 * Second << false << "mp4" << "MP4" << "";
    QTest::newRow("upper case")   << "clip.MOV"     << true  << plain << 0 << 2 * Second << true  << "mov" << "MOV" << "";
    QTest::newRow("unknown ext")  << "clip.xyz"     << true  << plain << 0 << 2 * Second << false << "mov" << "MOV" << "";
    QTest::newRow("no duration stated") << "streamed.mkv" << true << plain << 0 << 2 * Second << false << "mkv" << "MKV" << "";
    QTest::newRow("master of a master, TS an hour in") << "latemaster.m3u8" << true << plain << 0 << 2 * Second << false << "hls" << "HLS" << "";
    QTest::newRow("jpg as mp4")   << "still.mp4"    << false << plain << 0 << qint64(-1) << false << "" << "" << "a picture or animation, not a video";
    QTest::newRow("no duration found") << "header-only.mkv" << false << plain << 0 << qint64(0) << false << "" << "" << "no video or audio that can be read";
    QTest::newRow("empty")        << "empty.mp4"    << false << none  << 0 << qint64(0) << false << "" << "" << "the file is empty";
    QTest::newRow("truncated")    << "truncated.mp4" << false << none << 0 << qint64(0) << false << "" << "" << "not a media file, or damaged";
    // clang-format on
}

void tst_mediaimport::lengthCountsFromTheStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("length");
    // Two seconds copied out of a recording ten minutes in.
    QTest::newRow("mkv") << "late.mkv" << 2 * Second;
    QTest::newRow("mp4") << "late.mp4" << 2 * Second;
    QTest::newRow("mkv stating its length, from 2 s") << "stateslength.mkv" << 4 * Second;
}

// The length of a source whose times start late, as the conversion and the
// preview count it: from its start, whether it states where it ends or how
// long it lasts.
void tst_mediaimport::lengthCountsFromTheStart()
{
    QFETCH(QString, file);
    QFETCH(qint64, length);
    const VideoItemPtr item = newItem(fixture(file));
    mediaimport import;
    import.loadMetaInfo(item);
    QTRY_VERIFY(settled(item));
    QCOMPARE(item->state(), VideoItem::Imported);
    QVERIFY2(qAbs(item->duration() - length) <= Frame,
             qPrintable(QString::number(item->duration())));
}

void tst_mediaimport::probedItems()
{
    QFETCH(QString, file);
    QFETCH(bool, imported);
    QFETCH(QSize, resolution);
    QFETCH(int, angle);
    QFETCH(qint64, duration);
    QFETCH(bool, audio);
    QFETCH(QString, format);
    QFETCH(QString, sourceFormat);
    QFETCH(QString, reason);

    const VideoItemPtr item = newItem(fixture(file));
    QSignalSpy states(item.data(), &VideoItem::stateChanged);
    mediaimport import;
    import.loadMetaInfo(item);
    QTRY_VERIFY(settled(item));
    QCOMPARE(states.count(), 1);

    const AVMediaFileInfo &info = item->mediaInfo();
    if (!imported) {
        QCOMPARE(item->state(), VideoItem::ImportFailed);
        QCOMPARE(item->failureReason(), reason);
        QVERIFY(item->thumbnail().isNull());
        QCOMPARE(info.resolution, resolution);
        if (duration >= 0)
            QCOMPARE(info.duration, duration);
        return;
    }

    QCOMPARE(item->state(), VideoItem::Imported);
    QCOMPARE(info.hasVideo, resolution.isValid());
    QCOMPARE(info.resolution, resolution);
    QCOMPARE(info.angle, angle);
    QCOMPARE(item->rotation(), angle);
    QVERIFY2(qAbs(info.duration - duration) <= Frame, qPrintable(QString::number(info.duration)));
    QCOMPARE(item->duration(), info.duration);
    QCOMPARE(item->trim(), qMakePair(qint64(0), info.duration));
    QCOMPARE(info.hasAudio, audio);
    QCOMPARE(item->supportAudio(), audio);
    QCOMPARE(item->useAudio(), audio);
    QCOMPARE(info.format, format);
    // Neither a stream written to a pipe nor a playlist states a bitrate.
    QVERIFY(info.bitrate > 0 || file == QLatin1String("streamed.mkv")
            || file == QLatin1String("latemaster.m3u8"));

    const auto source = item->sourceCodecInfo();
    QCOMPARE(source->format(), sourceFormat);
    QCOMPARE(source->resolution(), resolution);
    QCOMPARE(source->bitrate(), info.bitrate);
    QCOMPARE(source->videoStream().framerate, resolution.isValid() ? 25.0 : 0.0);
    QCOMPARE(source->samplerate(), audio ? 44100 : 0);

    const auto target = item->targetCodecInfo();
    QCOMPARE(target->resolution(), resolution);
    QCOMPARE(target->bitrate(), info.bitrate);
    QCOMPARE(target->videoStream().quality, item->compressionLevel() * 20 + 50);
    QCOMPARE(target->channelCount(), source->channelCount());

    // Encoded on the pool before it reaches the item: no decoded picture
    // waits for the item's thread.
    QCOMPARE(item->thumbnailData().isEmpty(), !info.hasVideo);
    const QImage thumbnail = item->thumbnail();
    QCOMPARE(thumbnail.isNull(), !info.hasVideo);
    if (info.hasVideo) {
        QCOMPARE(thumbnail.size(), resolution.scaled(320, 320, Qt::KeepAspectRatio));
        QCOMPARE(thumbnail.pixelColor(thumbnail.rect().center()).alpha(), 255);
        // Taken from the probe's input, even after its end was sought for a
        // duration: the same picture as from the file opened afresh.
        QCOMPARE(item->thumbnailData(),
                 ThumbnailEncoder::encode(mediaimport::thumbnail(fixture(file), QSize(320, 320),
                                                                 Qt::KeepAspectRatio)));
    }
}

void tst_mediaimport::errorEvents_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("events");

    const auto sizeOf = [this](const char *name) {
        return QString::number(QFileInfo(fixture(QLatin1String(name))).size());
    };
    QTest::newRow("upper case extension in the format list") << "clip.MOV" << QStringList();
    QTest::newRow("extension not in the format list")
            << "clip.xyz" << QStringList{QStringLiteral("err7:%1:h264").arg(AV_CODEC_ID_H264)};
    QTest::newRow("still picture")
            << "still.mp4"
            << QStringList{QStringLiteral("err7:%1:mjpeg").arg(AV_CODEC_ID_MJPEG),
                           QStringLiteral("err3:%1:mjpeg").arg(sizeOf("still.mp4"))};
    QTest::newRow("unreadable") << "truncated.mp4"
                                << QStringList{QStringLiteral("err4:0"), QStringLiteral("err5:0"),
                                               QStringLiteral("err3:%1").arg(
                                                       sizeOf("truncated.mp4"))};
    QTest::newRow("video decoder missing")
            << "undecodable.avi"
            << QStringList{QStringLiteral("err5:%1:avs2").arg(AV_CODEC_ID_AVS2)};
}

void tst_mediaimport::errorEvents()
{
    QFETCH(QString, file);
    QFETCH(QStringList, events);

    HttpStubServer server;
    QVERIFY(server.listen());
    MetricSender::init(QStringLiteral("device"), QStringLiteral("15"), QStringLiteral("1.0"), true,
                       server.baseUrl(), 50);

    const VideoItemPtr item = newItem(fixture(file));
    mediaimport import;
    import.loadMetaInfo(item);
    QTRY_VERIFY(settled(item));
    MetricSender::flush();
    MetricSender::setEnabled(false);

    QCOMPARE(eventsOf(server.requests()), events);
}

void tst_mediaimport::manyItemsAtOnce()
{
    struct Case
    {
        QString file;
        bool imported;
    };
    const QList<Case> cases{{QStringLiteral("rotated.mp4"), true},
                            {QStringLiteral("tone.mp3"), true},
                            {QStringLiteral("silent.mp4"), true},
                            {QStringLiteral("still.mp4"), false},
                            {QStringLiteral("empty.mp4"), false}};
    constexpr int Count = 20;

    QList<VideoItemPtr> items;
    QList<QSignalSpy *> spies;
    mediaimport import;
    for (int i = 0; i < Count; ++i) {
        items << newItem(fixture(cases.at(i % cases.size()).file));
        spies << new QSignalSpy(items.last().data(), &VideoItem::stateChanged);
        import.loadMetaInfo(items.last());
    }
    QTRY_VERIFY(std::all_of(items.cbegin(), items.cend(), settled));

    for (int i = 0; i < Count; ++i) {
        const bool imported = cases.at(i % cases.size()).imported;
        QCOMPARE(items.at(i)->state(), imported ? VideoItem::Imported : VideoItem::ImportFailed);
        QCOMPARE(spies.at(i)->count(), 1);
    }
    qDeleteAll(spies);

    // Per round of five: three accepted (one without audio, two with h264),
    // two rejected.
    const qint64 rounds = Count / cases.size();
    QCOMPARE(m_usage.value(QStringLiteral("imp2")), 3 * rounds);
    QCOMPARE(m_usage.value(QStringLiteral("imp0")), 2 * rounds);
    QCOMPARE(m_usage.value(QStringLiteral("imp1")), rounds);
    QCOMPARE(m_usage.value(QStringLiteral("vcodec"), QStringLiteral("h264")), 2 * rounds);
    QCOMPARE(m_usage.value(QStringLiteral("acodec"), QStringLiteral("aac")), rounds);
    QCOMPARE(m_usage.value(QStringLiteral("acodec"), QStringLiteral("mp3")), rounds);
    QCOMPARE(m_usage.value(QStringLiteral("smax")), qint64(2));

    qint64 largest = 0;
    qint64 smallest = std::numeric_limits<qint64>::max();
    for (const Case &c : cases) {
        if (!c.imported)
            continue;
        largest = qMax(largest, QFileInfo(fixture(c.file)).size());
        smallest = qMin(smallest, QFileInfo(fixture(c.file)).size());
    }
    QCOMPARE(m_usage.value(QStringLiteral("fsmax")), largest);
    QCOMPARE(m_usage.value(QStringLiteral("fsmin")), smallest);

    qint64 longest = 0;
    qint64 shortest = std::numeric_limits<qint64>::max();
    for (const VideoItemPtr &item : qAsConst(items)) {
        if (item->state() != VideoItem::Imported)
            continue;
        longest = qMax(longest, item->duration() / Second);
        shortest = qMin(shortest, item->duration() / Second);
    }
    QCOMPARE(m_usage.value(QStringLiteral("fdmax")), longest);
    QCOMPARE(m_usage.value(QStringLiteral("fdmin")), shortest);
}

void tst_mediaimport::outputCheck_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<qint64>("trimStart");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QSize>("thumbnail");

    QTest::newRow("untrimmed keeps its thumbnail") << "silent.mp4" << qint64(0) << true << QSize();
    // The thumbnail comes from the source, which is rotated.
    QTest::newRow("trimmed gets the source's thumbnail")
            << "silent.mp4" << Second << true << QSize(180, 320);
    QTest::newRow("unreadable output") << "empty.mp4" << Second << false << QSize();
}

void tst_mediaimport::outputCheck()
{
    QFETCH(QString, output);
    QFETCH(qint64, trimStart);
    QFETCH(bool, readable);
    QFETCH(QSize, thumbnail);

    const VideoItemPtr item = historyItem(fixture(QStringLiteral("rotated.mp4")), fixture(output),
                                          trimStart);
    QVERIFY(item);
    QSignalSpy states(item.data(), &VideoItem::stateChanged);
    QSignalSpy thumbnails(item.data(), &VideoItem::thumbnailChanged);
    QSignalSpy sourceFormats(item->sourceCodecInfo().data(), &CodecInfo::formatChanged);
    if (!readable) {
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral(
                                     "^Can't read meta from output file .*empty\\.mp4 !!!$")));
    }

    {
        mediaimport import;
        import.loadMetaInfo(item);
        // Nothing but the log and the counters may show a failed check; once
        // the probe is counted, the import's end delivers its result.
        QTRY_COMPARE(m_usage.value(QStringLiteral("imp0")) + m_usage.value(QStringLiteral("imp2")),
                     qint64(1));
    }
    QCoreApplication::sendPostedEvents();

    if (readable) {
        QVERIFY(item->duration() > 0);
        QCOMPARE(item->sourceCodecInfo()->resolution(), QSize(320, 240));
        QCOMPARE(item->trim().first, trimStart);
        // Told once for the picture and once more when its encoding arrives.
        QCOMPARE(!thumbnails.isEmpty(), thumbnail.isValid());
        QCOMPARE(item->thumbnail().size(), thumbnail.isValid() ? thumbnail : QSize(0, 0));
    } else {
        QCOMPARE(sourceFormats.count(), 0);
        QCOMPARE(item->duration(), qint64(0));
        QCOMPARE(thumbnails.count(), 0);
    }
    QCOMPARE(item->state(), VideoItem::History);
    QCOMPARE(states.count(), 0);
    QCOMPARE(m_usage.value(readable ? QStringLiteral("imp2") : QStringLiteral("imp0")), qint64(1));
}

void tst_mediaimport::destroyedWhileProbing()
{
    QList<VideoItemPtr> items;
    {
        mediaimport import;
        for (int i = 0; i < 8; ++i) {
            items << newItem(fixture(QStringLiteral("silent.mp4")));
            import.loadMetaInfo(items.last());
        }
    }
    // Probes under way when the import went still reach their items; the
    // ones still waiting were dropped.
    const int begun = int(m_usage.value(QStringLiteral("imp2")));
    QTRY_COMPARE(int(std::count_if(items.cbegin(), items.cend(), settled)), begun);
    for (const VideoItemPtr &item : qAsConst(items))
        QVERIFY(item->state() == VideoItem::Importing || item->state() == VideoItem::Imported);
}

// As large as a playlist may be, and sparse: read for a while. The import's
// end stops its first reading before its end.
void tst_mediaimport::destroyedWhileReadingLargePlaylist()
{
    MediaFixtures::Clip second;
    second.frames = 25;
    QVERIFY(!m_media.make(QStringLiteral("live.ts"), second).isEmpty());
    const QString playlist = writePlaylist(fixture(QStringLiteral("sparse.m3u8")),
                                           QStringLiteral("live.ts"), false);
    QVERIFY(!playlist.isEmpty() && QFile::resize(playlist, NestedPlaylists::MostPlaylistTextBytes));

    FileOpens opened(playlist);
    QVERIFY(opened.isValid());
    const VideoItemPtr item = newItem(playlist);
    QElapsedTimer ending;
    const qint64 readBefore = bytesReadByThisProcess();
    QVERIFY(readBefore >= 0);
    {
        mediaimport import;
        import.loadMetaInfo(item);
        QTRY_VERIFY(opened.count() >= 1);
        ending.start();
    }
    const qint64 read = bytesReadByThisProcess() - readBefore;
    qInfo("The import ended %lld ms after it was told to, %lld MiB read", ending.elapsed(),
          read >> 20);
    QVERIFY2(read < NestedPlaylists::MostPlaylistTextBytes, qPrintable(QString::number(read)));
    // The probe that was stopped tells nothing of the file.
    QCoreApplication::processEvents();
    QCOMPARE(item->state(), VideoItem::Importing);
    QThreadPool::globalInstance()->waitForDone();
}

void tst_mediaimport::refusedSourcesFailAtOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    // Run once for each case named on the command line (a CTest part), the
    // data function finds what it made before.
    const QString fifo = fixture(QStringLiteral("pipe.mp4"));
    QVERIFY(QFileInfo::exists(fifo) || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Nobody writes to the pipe: an open of it would wait for good.
    QTest::newRow("pipe") << fifo << "a pipe, not a file";
    QTest::newRow("playlist naming a pipe") << writePlaylist(fixture(QStringLiteral("piped.m3u8")),
                                                             QStringLiteral("pipe.mp4"), true)
                                            << "a pipe, not a file (pipe.mp4, which it names)";
    const QString folder = fixture(QStringLiteral("folder.mp4"));
    QVERIFY(QDir().mkpath(folder));
    QTest::newRow("folder") << folder << "a folder, not a file";
    QTest::newRow("character device") << "/dev/null"
                                      << "a device, not a file";
    QTest::newRow("missing") << fixture(QStringLiteral("missing.mp4")) << "the file does not exist";
    // Read on and on, a loop would never end the probe, its memory growing;
    // FFmpeg breaks on a playlist of segments and playlists.
    for (const MediaFixtures::RefusedPlaylist &playlist : m_media.makeRefusedPlaylists())
        QTest::newRow(qPrintable(playlist.row)) << playlist.path << playlist.problem;
    // Root reads any file, so the row would prove nothing there.
    if (::geteuid() != 0) {
        const QString locked = fixture(QStringLiteral("locked.mp4"));
        QVERIFY(QFileInfo::exists(locked)
                || QFile::copy(fixture(QStringLiteral("silent.mp4")), locked));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        QTest::newRow("unreadable file") << locked << "no permission to read the file";
    }
}

void tst_mediaimport::refusedSourcesFailAtOnce()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);

    const qint64 peakBefore = peakMemoryOfThisProcess();
    QVERIFY(peakBefore > 0);
    const VideoItemPtr item = newItem(path);
    {
        mediaimport import;
        import.loadMetaInfo(item);
        QTRY_VERIFY(settled(item));
    }
    QCOMPARE(item->state(), VideoItem::ImportFailed);
    QCOMPARE(item->failureReason(), reason);
    const qint64 growth = peakMemoryOfThisProcess() - peakBefore;
    QVERIFY2(growth < 200 * 1024 * 1024, qPrintable(QString::number(growth)));
    QCOMPARE(m_usage.value(QStringLiteral("imp0")), qint64(1));
    // No task is left behind to hold the program's exit.
    QThreadPool::globalInstance()->waitForDone();
}

void tst_mediaimport::thumbnailKeepsTheDecodersFraming_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");

    QTest::newRow("fits as it is") << "silent.mp4" << QSize(320, 240);
    QTest::newRow("turned 90") << "rotated.mp4" << QSize(180, 320);
    QTest::newRow("turned 270") << "turned270.mp4" << QSize(180, 320);
    // The decoder leaves a half turn as it is.
    QTest::newRow("turned 180") << "turned180.mp4" << QSize(320, 180);
    // A key frame every 5 frames: the picture at 5 % is not the first.
    QTest::newRow("tall, odd width") << "tall.mp4" << QSize(123, 320);
    QTest::newRow("full-range 4:2:2") << "fullrange.avi" << QSize(320, 240);
}

// The picture from 5 % into the file, scaled and turned as the decoder's
// scaling graph does it.
void tst_mediaimport::thumbnailKeepsTheDecodersFraming()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);

    const QImage thumbnail = mediaimport::thumbnail(fixture(file), QSize(320, 320),
                                                    Qt::KeepAspectRatio);
    const QImage reference = decoderPicture(fixture(file), QSize(320, 320));
    QCOMPARE(thumbnail.size(), size);
    QCOMPARE(reference.size(), size);
    // Measured: up to 35 where 646 rows are scaled to 320; the picture from
    // 30 % into the file differs by 169, a turn the wrong way by 255.
    QVERIFY2(blockDifference(thumbnail, reference) <= 64,
             qPrintable(QString::number(blockDifference(thumbnail, reference))));
}

void tst_mediaimport::playlistInputsAreBounded_data()
{
    QTest::addColumn<QStringList>("sources");
    // Of the first source; invalid: not compared.
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<int>("mostGrowthMiB");

    const QString three = m_media.makeThreeVariantMaster();
    // FFmpeg would decode a hundred of these pictures while it reads the
    // streams' information.
    const QString hundred = m_media.write(
            QStringLiteral("hundred-variants.m3u8"),
            "#EXTM3U\n"
                    + QByteArray("#EXT-X-STREAM-INF:BANDWIDTH=1000\nvariant1080.m3u8\n")
                              .repeated(100));
    const QStringList large = largeMasters(4);
    QVERIFY(!three.isEmpty() && !hundred.isEmpty() && large.size() == 4);

    // clang-format off
    QTest::newRow("three-variant master") << QStringList{three} << QSize(640, 360) << 100;
    QTest::newRow("master of a hundred 1080p variants") << QStringList{hundred} << QSize(1920, 1080) << 100;
    QTest::newRow("four masters of two fifths of the segment bound, at once") << large << QSize() << 180;
    // clang-format on
}

// Of a master one variant is read, the first where they differ only in size
// and bit rate, as the conversion reads it. The pool reads one playlist
// input at a time, and gives back what each held before the next.
void tst_mediaimport::playlistInputsAreBounded()
{
    QFETCH(QStringList, sources);
    QFETCH(QSize, resolution);
    QFETCH(int, mostGrowthMiB);

    // As many threads as sources, whatever the machine.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(std::max(threads, int(sources.size())));
    QVERIFY(resetPeakMemoryOfThisProcess());
    const qint64 peakBefore = peakMemoryOfThisProcess();
    QList<VideoItemPtr> items;
    {
        mediaimport import;
        for (const QString &source : qAsConst(sources)) {
            items << newItem(source);
            import.loadMetaInfo(items.last());
        }
        QTRY_VERIFY(std::all_of(items.cbegin(), items.cend(), settled));
    }
    const qint64 growth = peakMemoryOfThisProcess() - peakBefore;
    qInfo("Peak growth of the import: %lld MiB", growth >> 20);
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    for (const VideoItemPtr &item : qAsConst(items))
        QVERIFY2(item->state() == VideoItem::Imported, qPrintable(item->failureReason()));
    if (resolution.isValid())
        QCOMPARE(items.first()->sourceCodecInfo()->resolution(), resolution);
    QVERIFY2(growth < (qint64(mostGrowthMiB) << 20) + SanitizerKeptBytes,
             qPrintable(QString::number(growth >> 20)));
}

QStringList tst_mediaimport::largeMasters(int count)
{
    // The segment's times lie past the playlist's end: FFmpeg's seek for the
    // thumbnail refuses such a time, and the picture is read from the start,
    // not looked for in every later segment.
    const QString tiny = fixture(QStringLiteral("tiny.ts"));
    if (!QFileInfo::exists(tiny)
        && m_media.makeWith(QStringLiteral("tiny.ts"),
                            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc2=size=16x16:rate=25:duration=0.04"),
                             QStringLiteral("-c:v"), QStringLiteral("libx264"),
                             QStringLiteral("-output_ts_offset"), QStringLiteral("100000")})
                   .isEmpty())
        return {};
    return m_media.makeMastersOfOnePlaylist(QStringLiteral("large"), count, tiny, 0.04, 0.4);
}

// Playlist inputs that find another reading wait in a line of their own:
// no pool thread waits with them, and every other file is imported as it
// comes. The test holds the gate, as a long reading would.
void tst_mediaimport::playlistInputsWaitHoldingNoThread()
{
    const QStringList masters = largeMasters(2) << m_media.makeThreeVariantMaster();
    QVERIFY(masters.size() == 3 && !masters.contains(QString()));
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(2);

    QList<VideoItemPtr> playlists;
    QList<VideoItemPtr> files;
    {
        mediaimport import;
        PlaylistGate::Pass held = import.playlistGate().tryEnter(0);
        QVERIFY(held.isHeld());
        for (const QString &master : masters) {
            playlists << newItem(master);
            import.loadMetaInfo(playlists.last());
            for (const char *name : {"silent.mp4", "tone.mp3"}) {
                files << newItem(fixture(QLatin1String(name)));
                import.loadMetaInfo(files.last());
            }
        }
        QTRY_VERIFY(std::all_of(files.cbegin(), files.cend(), settled));
        QTRY_COMPARE(pool->activeThreadCount(), 0);
        for (const VideoItemPtr &item : qAsConst(playlists))
            QCOMPARE(item->state(), VideoItem::Importing);

        held = PlaylistGate::Pass();
        QTRY_VERIFY(std::all_of(playlists.cbegin(), playlists.cend(), settled));
    }
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    for (const VideoItemPtr &item : qAsConst(files) + playlists)
        QVERIFY2(item->state() == VideoItem::Imported, qPrintable(item->failureReason()));
}

void tst_mediaimport::playlistLineKeepsTheOrderAdded_data()
{
    QTest::addColumn<QList<int>>("drops");   // how many playlists each adds
    QTest::addColumn<QList<int>>("removed"); // which, counted over all drops

    QTest::newRow("two drops") << QList<int>{3, 3} << QList<int>();
    QTest::newRow("two drops, one of each removed") << QList<int>{3, 3} << QList<int>{1, 4};
    QTest::newRow("the first removed, then a drop behind") << QList<int>{2, 2} << QList<int>{0};
}

// Playlist inputs that wait for the gate leave the line first come, first
// served, whatever drop brought them; an item removed while it waits is not
// read, and those behind it move up. The test holds the gate, as a long
// reading would; a playlist's segment is opened only once it is inside.
void tst_mediaimport::playlistLineKeepsTheOrderAdded()
{
    QFETCH(QList<int>, drops);
    QFETCH(QList<int>, removed);

    const QString row = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("\\W+")),
                                         QStringLiteral("-"));
    const QString folder = fixture(QStringLiteral("line-") + row);
    QVERIFY(QDir().mkpath(folder));
    MediaFixtures::Clip clip;
    clip.frames = 5;
    const QString segment = m_media.make(QStringLiteral("line-%1.ts").arg(row), clip);
    QVERIFY(!segment.isEmpty());
    const int count = std::accumulate(drops.cbegin(), drops.cend(), 0);
    QList<VideoItemPtr> items;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("s%1.ts").arg(i);
        QVERIFY(QFile::copy(segment, folder + QLatin1Char('/') + name));
        const QString playlist = writePlaylist(folder + QStringLiteral("/p%1.m3u8").arg(i), name,
                                               true);
        QVERIFY(!playlist.isEmpty());
        items << newItem(playlist);
    }
    FileOpens opens(folder);
    QVERIFY(opens.isValid());
    QThreadPool *pool = QThreadPool::globalInstance();
    {
        mediaimport import;
        PlaylistGate::Pass held = import.playlistGate().tryEnter(0);
        QVERIFY(held.isHeld());
        int added = 0;
        for (const int drop : qAsConst(drops)) {
            for (const int end = added + drop; added < end; ++added)
                import.loadMetaInfo(items.at(added));
            // Every one of the drop found the gate taken, and waits.
            QTRY_COMPARE(pool->activeThreadCount(), 0);
        }
        QList<std::shared_ptr<FileOpens>> removedOpens;
        for (const int index : qAsConst(removed)) {
            import.cancel(items.at(index));
            removedOpens << std::make_shared<FileOpens>(
                    items.at(index)->sourceFileInfo().absoluteFilePath());
            QVERIFY(removedOpens.last()->isValid());
        }
        held = PlaylistGate::Pass();
        for (int i = 0; i < count; ++i) {
            if (!removed.contains(i))
                QTRY_VERIFY(settled(items.at(i)));
        }
        pool->waitForDone();
        for (const std::shared_ptr<FileOpens> &unread : qAsConst(removedOpens))
            QCOMPARE(unread->count(), 0);
    }
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        if (removed.contains(i))
            QCOMPARE(items.at(i)->state(), VideoItem::Importing);
        else
            expected << QStringLiteral("s%1.ts").arg(i);
    }
    QStringList entered;
    for (const QString &name : opens.names()) {
        if (name.endsWith(QLatin1String(".ts")) && !entered.contains(name))
            entered << name;
    }
    QCOMPARE(entered, expected);
    for (const VideoItemPtr &item : qAsConst(items)) {
        if (item->state() != VideoItem::Importing)
            QVERIFY2(item->state() == VideoItem::Imported, qPrintable(item->failureReason()));
    }
}

QStringList tst_mediaimport::smallPlaylists(const QString &prefix, int count)
{
    const QString folder = fixture(prefix);
    MediaFixtures::Clip clip;
    clip.frames = 5;
    const QString segment = m_media.make(prefix + QStringLiteral(".ts"), clip);
    if (segment.isEmpty() || !QDir().mkpath(folder))
        return {};
    QStringList playlists;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("s%1.ts").arg(i);
        if (!QFile::copy(segment, folder + QLatin1Char('/') + name))
            return {};
        playlists << writePlaylist(folder + QStringLiteral("/p%1.m3u8").arg(i), name, true);
        if (playlists.last().isEmpty())
            return {};
    }
    return playlists;
}

// Twelve playlists added at once, the gate free and as many threads taking
// them together, are read in the order added, whichever thread asks the gate
// first, and leave Importing in that order.
void tst_mediaimport::playlistsAddedAtOnceAreReadInTheOrderAdded()
{
    constexpr int Count = 12;
    const QStringList playlists = smallPlaylists(QStringLiteral("atonce"), Count);
    QVERIFY(playlists.size() == Count);
    QList<VideoItemPtr> items;
    for (const QString &playlist : playlists)
        items << newItem(playlist);
    FileOpens opens(fixture(QStringLiteral("atonce")));
    QVERIFY(opens.isValid());
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(Count);
    QStringList imported;
    {
        mediaimport import;
        for (int i = 0; i < Count; ++i) {
            QObject::connect(items.at(i).data(), &VideoItem::stateChanged, &import,
                             [&imported, i](VideoItem::State state) {
                                 if (state != VideoItem::Importing)
                                     imported << QStringLiteral("s%1.ts").arg(i);
                             });
            import.loadMetaInfo(items.at(i));
        }
        QTRY_VERIFY(std::all_of(items.cbegin(), items.cend(), settled));
        pool->waitForDone();
    }
    pool->setMaxThreadCount(threads);
    QStringList expected;
    for (int i = 0; i < Count; ++i)
        expected << QStringLiteral("s%1.ts").arg(i);
    QStringList entered;
    for (const QString &name : opens.names()) {
        if (name.endsWith(QLatin1String(".ts")) && !entered.contains(name))
            entered << name;
    }
    QCOMPARE(entered, expected);
    QCOMPARE(imported, expected);
    for (const VideoItemPtr &item : qAsConst(items))
        QVERIFY2(item->state() == VideoItem::Imported, qPrintable(item->failureReason()));
}

// An item removed just as the gate admits it, before a pool thread takes
// it (every thread is busy), gives its turn to the next: the gate is not
// kept for it, and the playlists behind it and added later are imported.
// It is never read.
void tst_mediaimport::removalAtAdmissionFreesTheLine()
{
    const QStringList playlists = smallPlaylists(QStringLiteral("admitted"), 3);
    QVERIFY(playlists.size() == 3);
    QList<VideoItemPtr> items;
    for (const QString &playlist : playlists)
        items << newItem(playlist);
    const VideoItemPtr &removed = items.at(0);
    FileOpens removedSegment(fixture(QStringLiteral("admitted/s0.ts")));
    QVERIFY(removedSegment.isValid());
    QThreadPool *pool = QThreadPool::globalInstance();
    {
        mediaimport import;
        PlaylistGate::Pass held = import.playlistGate().tryEnter(0);
        QVERIFY(held.isHeld());
        import.loadMetaInfo(items.at(0));
        import.loadMetaInfo(items.at(1));
        QTRY_COMPARE(pool->activeThreadCount(), 0);
        {
            BusyPool busy;
            QVERIFY(busy.isBusy());
            // The gate admits the first on the thread that frees it: its
            // request waits for a thread, and is removed there.
            held = PlaylistGate::Pass();
            import.cancel(removed);
        }
        import.loadMetaInfo(items.at(2));
        QTRY_VERIFY(settled(items.at(1)) && settled(items.at(2)));
        pool->waitForDone();
    }
    QCOMPARE(removed->state(), VideoItem::Importing);
    QCOMPARE(removedSegment.count(), 0);
    for (const VideoItemPtr &item : {items.at(1), items.at(2)})
        QVERIFY2(item->state() == VideoItem::Imported, qPrintable(item->failureReason()));
}

// Playlists removed while they import, beside a pool kept busy with other
// files: each time one of those is imported, another takes its place, and
// now and then, for half of them, the earliest playlist still importing is
// removed, wherever it stands (in the line, admitted and waiting for a
// thread, or being read). Every playlist that stays in the queue is
// imported, and so is one added after them. (A removed one may have been
// read already.)
void tst_mediaimport::burstOfRemovalsLeavesNothingImporting()
{
    constexpr int Count = 50;
    constexpr int FilesAtOnce = 8;
    constexpr int FilesPerRemoval = 5;
    const QStringList playlists = smallPlaylists(QStringLiteral("burst"), Count + 1);
    QVERIFY(playlists.size() == Count + 1);
    QList<VideoItemPtr> items;
    for (const QString &playlist : playlists)
        items << newItem(playlist);
    // Files whose pictures take a while to decode, the pool's threads
    // busy with them.
    MediaFixtures::Clip busy;
    busy.size = QSize(1920, 1080);
    busy.frames = 25;
    const QString busyFile = m_media.make(QStringLiteral("busy.mp4"), busy);
    QVERIFY(!busyFile.isEmpty());
    QList<VideoItemPtr> files;
    QSet<int> removed;
    const auto pending = [&](int i) { return !removed.contains(i) && !settled(items.at(i)); };
    const auto firstPending = [&] {
        for (int i = 0; i < Count; ++i) {
            if (pending(i))
                return i;
        }
        return -1;
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    {
        mediaimport import;
        int filesImported = 0;
        std::function<void()> addFile = [&] {
            files << newItem(busyFile);
            QObject::connect(files.last().data(), &VideoItem::stateChanged, &import, [&] {
                const int first = firstPending();
                if (first < 0)
                    return;
                if (++filesImported % FilesPerRemoval == 0 && removed.size() < Count / 2) {
                    removed.insert(first);
                    import.cancel(items.at(first));
                }
                addFile();
            });
            import.loadMetaInfo(files.last());
        };
        for (int i = 0; i < Count; ++i)
            import.loadMetaInfo(items.at(i));
        for (int i = 0; i < FilesAtOnce; ++i)
            addFile();
        QTRY_VERIFY(firstPending() < 0);
        import.loadMetaInfo(items.at(Count));
        QTRY_VERIFY(settled(items.at(Count)) && std::all_of(files.cbegin(), files.cend(), settled));
        qInfo("%d of %d playlists removed beside %d files", int(removed.size()), Count,
              int(files.size()));
        pool->waitForDone();
    }
    QVERIFY(!removed.isEmpty());
    for (int i = 0; i <= Count; ++i) {
        if (!removed.contains(i))
            QVERIFY2(items.at(i)->state() == VideoItem::Imported,
                     qPrintable(items.at(i)->failureReason()));
    }
}

// A live playlist is read as it stands when added: its card shows the
// segments it then lists at once, and neither the gate nor a pool thread
// waits for its next segments. A master and a file added with it are
// imported while it is still live.
void tst_mediaimport::liveSourceIsReadAsListed()
{
    MediaFixtures::Clip second;
    second.frames = 25;
    second.audioChannels = 2;
    QVERIFY(!m_media.make(QStringLiteral("second.ts"), second).isEmpty());
    const QString live = m_media.write(QStringLiteral("onair.m3u8"),
                                       "#EXTM3U\n#EXT-X-TARGETDURATION:1\n"
                                               + QByteArray("#EXTINF:1.0,\nsecond.ts\n").repeated(3));
    const QString master = m_media.makeThreeVariantMaster();
    QVERIFY(!live.isEmpty() && !master.isEmpty());
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(2);

    const QList<VideoItemPtr> items{newItem(live), newItem(master),
                                    newItem(fixture(QStringLiteral("silent.mp4")))};
    {
        mediaimport import;
        for (const VideoItemPtr &item : items)
            import.loadMetaInfo(item);
        QTRY_VERIFY(std::all_of(items.cbegin(), items.cend(), settled));
    }
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    for (const VideoItemPtr &item : items)
        QVERIFY2(item->state() == VideoItem::Imported, qPrintable(item->failureReason()));
    const VideoItemPtr &onAir = items.first();
    QVERIFY2(qAbs(onAir->duration() - 3 * Second) <= Frame,
             qPrintable(QString::number(onAir->duration())));
    QCOMPARE(onAir->sourceCodecInfo()->resolution(), QSize(320, 240));
    QVERIFY(!onAir->thumbnail().isNull());
}

// A live playlist is read as if it ended where it stands: a segment it
// lists that cannot be opened is passed over as in the same text ended,
// and both get one verdict.
void tst_mediaimport::liveAndEndedTextGetOneVerdict()
{
    MediaFixtures::Clip second;
    second.frames = 25;
    QVERIFY(!m_media.make(QStringLiteral("kept.ts"), second).isEmpty());
    const QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\ngone.ts\n"
                            "#EXTINF:1.0,\nkept.ts\n#EXTINF:1.0,\nkept.ts\n";
    const QList<VideoItemPtr> items{newItem(m_media.write(QStringLiteral("gone-live.m3u8"), text)),
                                    newItem(m_media.write(QStringLiteral("gone-ended.m3u8"),
                                                          text + "#EXT-X-ENDLIST\n"))};
    {
        mediaimport import;
        for (const VideoItemPtr &item : items)
            import.loadMetaInfo(item);
        QTRY_VERIFY(std::all_of(items.cbegin(), items.cend(), settled));
    }
    QThreadPool::globalInstance()->waitForDone();
    const VideoItemPtr &live = items.first();
    const VideoItemPtr &ended = items.last();
    QVERIFY2(ended->state() == VideoItem::Imported, qPrintable(ended->failureReason()));
    QVERIFY2(live->state() == VideoItem::Imported, qPrintable(live->failureReason()));
    QCOMPARE(live->duration(), ended->duration());
}

QTEST_GUILESS_MAIN(tst_mediaimport)
#include "tst_mediaimport.moc"
