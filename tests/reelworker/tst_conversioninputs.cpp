/*
 * Checks that the worker program converts a wide range of generated inputs to the asked container,
 * and either finishes with picture and sound ending where expected or reports failure and leaves
 * no file. initTestCase stores a recipe for each source file by name, and source() runs a recipe
 * the first time a case asks for that file; a recipe may call source() for files it is made from.
 * Each data row names a source, a container and the expected results. The test builds the task
 * from mediaimport's probe, sends it to the real worker over a RemoteHandler link, and checks the
 * output with ffmpeg and ffprobe: that it decodes cleanly, where each stream ends, and the picture
 * size. Rows that expect -2 take their lengths from ffmpeg's own conversion of the same input.
 */
#include "core/linkmessages.h"
#include "core/mediaimport.h"
#include "core/transcodinginfo.h"
#include "datamodel/pip/pipobject.h"
#include "shared/settingsprovider.h"
#include "waitbound.h"

#include <mediafixtures.h>
#include <remotehandler/remotehandler.h>

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <functional>

// Ordinary files that the ffmpeg command converts whole: the worker must
// convert them whole too, with sound and picture in step, or say it failed.

namespace {

// The worker binary under the build directory given by REEL_BIN_DIR; initTestCase fails at once if
// it is missing.
const char workerPath[] = REEL_BIN_DIR "/reelworker";
// Task times count this many units per second, so a trim start of 0.5 s becomes 5000000; dividing
// task.trimEnd by it gives seconds back for the reference run.
const qint64 second = 10000000;
// The largest allowed gap, either way, between a stream's measured end and the expected one.
const double tolerance = 0.1; // seconds

// Where each stream of a file ends, in seconds of its timeline, as ffprobe
// reads the packets; -1 for a stream the file does not have.
struct Lengths
{
    // Stays -1 when no packet of that type has a readable time, which the checks treat as a
    // missing stream.
    double video = -1;
    double audio = -1;
    // Stays an invalid QSize when ffprobe gives no line for a first video stream.
    QSize size;
};

// Runs ffprobe with errors only and returns its non-empty output lines. It returns an empty list
// on a timeout, a failed start or a nonzero exit, so callers see the same result as for empty
// output.
QStringList ffprobe(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error")} + arguments);
    if (!process.waitForFinished(WaitBound::ms()) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Lengths lengthsOf(const QString &path)
{
    Lengths lengths;
    // Each line reads "codec_type,pts_time,duration_time". A stream's end is the largest pts plus
    // duration over its packets rather than the last packet's, because packets need not come in
    // presentation order; a packet at 2.96 s lasting 0.04 s gives 3.0.
    const QStringList packets = ffprobe({QStringLiteral("-show_entries"),
                                         QStringLiteral("packet=codec_type,pts_time,duration_time"),
                                         QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    for (const QString &line : packets) {
        const QStringList fields = line.split(QLatin1Char(','));
        bool ok = false;
        // A packet whose pts does not parse fails ok and is skipped. A duration that does not
        // parse counts as 0, since only the pts conversion is checked.
        const double end = fields.value(1).toDouble(&ok) + fields.value(2).toDouble();
        if (!ok)
            continue;
        // Packets of any other type, such as subtitles or data, are not counted.
        if (fields.value(0) == QLatin1String("video"))
            lengths.video = qMax(lengths.video, end);
        else if (fields.value(0) == QLatin1String("audio"))
            lengths.audio = qMax(lengths.audio, end);
    }
    // With s=x the first video stream's line reads like "320x240" and is split at the x into width
    // and height.
    const QStringList size = ffprobe({QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                      QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                                      QStringLiteral("csv=p=0:s=x"), path});
    if (!size.isEmpty())
        lengths.size = QSize(size.first().section(QLatin1Char('x'), 0, 0).toInt(),
                             size.first().section(QLatin1Char('x'), 1, 1).toInt());
    return lengths;
}

// What decoding the whole file with the ffmpeg command reports; empty when
// it decodes cleanly.
QString decodingErrors(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                   QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    // A timeout is returned as error text so that the caller's emptiness check fails.
    if (!process.waitForFinished(WaitBound::ms()))
        return QStringLiteral("ffmpeg did not finish");
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // A nonzero exit is reported by its code alone; with exit 0, any error line ffmpeg printed
    // still counts as a failure.
    return process.exitCode() == 0 ? errors
                                   : QStringLiteral("exit code %1").arg(process.exitCode());
}

// The same conversion by the ffmpeg command: what it keeps of a damaged file
// is the decodable part.
Lengths ffmpegLengths(const QString &source, double trimStart, double trimEnd, bool video,
                      const QString &target)
{
    // -y lets each row overwrite the reference.mp4 written by an earlier row.
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    // Placed before -i, these are input options that bound reading to the trim range, in seconds
    // of the input's timeline; -ss is left out for a start of 0.
    if (trimStart > 0)
        arguments << QStringLiteral("-ss") << QString::number(trimStart);
    arguments << QStringLiteral("-to") << QString::number(trimEnd) << QStringLiteral("-i")
              << source;
    // An audio-only task drops the picture, so the reference's video length stays -1 as the check
    // then expects.
    if (!video)
        arguments << QStringLiteral("-vn");
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-c:a") << QStringLiteral("aac")
              << target;
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), arguments);
    // Any failure gives a default Lengths with both ends at -1, which the caller's QVERIFY on the
    // reference rejects.
    if (!process.waitForFinished(WaitBound::ms()) || process.exitCode() != 0)
        return Lengths();
    return lengthsOf(target);
}

// What the worker reported of a task: its final state, and the highest
// progress it gave before.
struct Outcome
{
    // 0 means no final state has arrived yet; outcomeOf stops waiting once it changes.
    int state = 0;
    // Stays -1 until a Processing message arrives.
    qint64 progress = -1;
};

// The GUI's end of the link, reduced to one task: starts the real worker,
// sends the task and waits for its final state.
Outcome outcomeOf(const TranscodingInfo &task)
{
    RemoteHandler link;
    link.runServerMode(QString::fromLatin1(workerPath));
    Outcome outcome;
    // Each message holds a code, an item uid, a state and a value. Messages with another code or
    // uid are ignored. A Processing message carries progress in its value and only raises the
    // maximum; any other state is stored as final and ends the wait.
    QObject::connect(&link, &RemoteHandler::newMessage, [&](const QByteArray &payload) {
        QDataStream in(payload);
        qint32 code = 0;
        QUuid uid;
        qint32 reported = 0;
        QVariant value;
        in >> code >> uid >> reported >> value;
        if (code != LinkMessages::ItemState || uid != task.uid)
            return;
        if (reported != int(QueueItemState::Processing))
            outcome.state = reported;
        else
            outcome.progress = qMax(outcome.progress, value.toLongLong());
    });
    // The spy is created before startHandler so that a ready signal sent during the start is not
    // missed.
    QSignalSpy ready(&link, &RemoteHandler::handlerReady);
    // Every failure here returns state 0, which then fails the test's comparison against Done or
    // Failed.
    if (!link.startHandler() || !ready.wait(WaitBound::ms())
        || !link.write(LinkMessages::addItem(task)))
        return Outcome();
    // A worker that dies (a sanitizer's report ends it) closes the link.
    QSignalSpy closed(&link, &RemoteHandler::handlerClosed);
    // The wait ends on a final state or on the link closing; a close before any final state leaves
    // state 0.
    if (!QTest::qWaitFor([&] { return outcome.state != 0 || closed.count() > 0; }, WaitBound::ms()))
        qWarning("The worker neither finished nor ended");
    return outcome;
}

// Writes a copy of the file with the bytes from the fraction of its size on
// cut off.
QString truncatedCopy(const QString &path, double fraction, const QString &copyPath)
{
    // QFile::copy will not overwrite an existing file, so a copy left from an earlier run is
    // removed first.
    QFile::remove(copyPath);
    if (!QFile::copy(path, copyPath))
        return QString();
    QFile copy(copyPath);
    // A 1,000,000-byte file with fraction 0.3 keeps its first 300,000 bytes.
    return copy.resize(qint64(copy.size() * fraction)) ? copyPath : QString();
}

// Writes a copy with bytes changed at random places of its media data; the
// same places on every run.
QString damagedCopy(const QString &path, int bytes, const QString &copyPath)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    QByteArray data = source.readAll();
    // Finds the first "mdat" bytes; a file without them gives an empty path, and so no source.
    const int media = data.indexOf("mdat");
    if (media < 0)
        return QString();
    // A fixed seed makes the same positions and values come out on every run.
    QRandomGenerator random(26);
    for (int i = 0; i < bytes; ++i) {
        // Positions are drawn from media+64 up to the end of the file, leaving the tag and the 60
        // bytes after it untouched.
        const int at = media + 64 + random.bounded(data.size() - media - 64);
        data[at] = char(random.bounded(256));
    }
    QFile copy(copyPath);
    return copy.open(QIODevice::WriteOnly) && copy.write(data) == data.size() ? copyPath
                                                                              : QString();
}

// Writes a copy of a Matroska file whose header states half its duration, as
// a recording whose header was written too early does.
QString halvedDurationCopy(const QString &path, const QString &copyPath)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    QByteArray data = source.readAll();
    // The segment's Duration element: its id, a length of 8, a big-endian double.
    const QByteArray element("\x44\x89\x88", 3);
    const int at = data.indexOf(element);
    // The change is refused when the element is missing, appears twice, or its 8 value bytes would
    // run past the end: the 3 id and length bytes plus 8 reach at + 11.
    if (at < 0 || data.indexOf(element, at + 1) >= 0 || at + 11 > data.size())
        return QString();
    // The 8 bytes are read big-endian and their bits reinterpreted as a double through memcpy; the
    // halved value goes back into the same place, so the file keeps its size and layout. A stated
    // 4000 becomes 2000.
    quint64 bits = qFromBigEndian<quint64>(data.constData() + at + 3);
    double duration = 0;
    std::memcpy(&duration, &bits, sizeof duration);
    duration /= 2;
    std::memcpy(&bits, &duration, sizeof bits);
    qToBigEndian(bits, data.data() + at + 3);
    QFile copy(copyPath);
    return copy.open(QIODevice::WriteOnly) && copy.write(data) == data.size() ? copyPath
                                                                              : QString();
}

// Concatenates the files byte for byte into joinedPath. It returns an empty path when the output
// or any part cannot be opened, for instance when a part's own recipe failed and gave an empty
// path.
QString joined(const QStringList &paths, const QString &joinedPath)
{
    QFile out(joinedPath);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    for (const QString &path : paths) {
        QFile part(path);
        if (!part.open(QIODevice::ReadOnly))
            return QString();
        out.write(part.readAll());
    }
    return joinedPath;
}

// ffmpeg input arguments that read from a lavfi filter graph instead of a file.
QStringList lavfi(const QString &source)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source};
}

// A recording of the early file's stream and the late file's, which starts
// `delay` seconds after it (its times moved), both copied as they are.
QStringList lateStreamArguments(const QString &early, const QString &late, bool lateSound,
                                double delay)
{
    // -itsoffset applies only to the -i that follows it, so only the late file's timestamps move
    // by delay. lateSound picks the picture from the early file and the sound from the late one,
    // or the other way round, and -c copy keeps the packets as they are, so the shift stays in the
    // output.
    return {"-i",         early,
            "-itsoffset", QString::number(delay),
            "-i",         late,
            "-map",       lateSound ? "0:v" : "1:v",
            "-map",       lateSound ? "1:a" : "0:a",
            "-c",         "copy"};
}

// A 320x240, 25 fps test picture and a 440 Hz tone, both `seconds` long, encoded with the given
// codecs. Callers append further options, and m_media.makeWith supplies the output name.
QStringList clipArguments(double seconds, const QString &videoCodec, const QString &audioCodec)
{
    return lavfi(QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1").arg(seconds))
            + lavfi(QStringLiteral("sine=frequency=440:duration=%1").arg(seconds))
            + QStringList{QStringLiteral("-c:v"), videoCodec, QStringLiteral("-c:a"), audioCodec};
}

} // namespace

// Runs one conversion per data row against the real worker, using source files built on demand
// from recipes set in initTestCase.
class tst_ConversionInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsWholeAndInStep_data();
    void convertsWholeAndInStep();

private:
    // The path of the source file of that name, made when a case first asks
    // for it, so that a run of some of the cases makes only their files;
    // empty when it could not be made.
    QString source(const QString &name);
    // Wraps the arguments in a recipe that has m_media.makeWith write the file under this name.
    void addSource(const QString &name, const QStringList &ffmpegArguments);
    void addSource(const QString &name, std::function<QString()> make);

    // Makes, names and writes the source files; its path() and write() give the paths of derived
    // files.
    MediaFixtures m_media;
    // Holds the worker's outputs and the ffmpeg reference, one target per data tag.
    QTemporaryDir m_out;
    // Recipes by file name, filled in initTestCase and run only through source().
    QMap<QString, std::function<QString()>> m_recipes;
    // Results by name, an empty path included, so a recipe that failed is not run again.
    QMap<QString, QString> m_sources;
};

QString tst_ConversionInputs::source(const QString &name)
{
    // Membership is tested rather than an empty value, so a cached failure is returned without
    // rerunning its recipe. A name with no recipe is cached as empty. A recipe that calls source()
    // for its inputs fills them in first.
    if (!m_sources.contains(name))
        m_sources.insert(name, m_recipes.contains(name) ? m_recipes.value(name)() : QString());
    return m_sources.value(name);
}

void tst_ConversionInputs::addSource(const QString &name, const QStringList &ffmpegArguments)
{
    // name and the arguments are captured by value because the recipe runs later, when a case asks
    // for the file.
    addSource(name,
              [this, name, ffmpegArguments] { return m_media.makeWith(name, ffmpegArguments); });
}

void tst_ConversionInputs::addSource(const QString &name, std::function<QString()> make)
{
    // A later recipe under the same name replaces the earlier one.
    m_recipes.insert(name, std::move(make));
}

void tst_ConversionInputs::initTestCase()
{
    // Registers meta types before any task is built or sent over the link.
    registerSettingsMetaTypes();
    PipObject::registerMetaTypes();
    // Without the worker binary no case can run, so the whole run stops here.
    QVERIFY(QFileInfo::exists(QString::fromLatin1(workerPath)));
    QVERIFY(m_media.isValid());
    QVERIFY(m_out.isValid());

    // Speed options appended to each recipe that encodes with libx264.
    const QStringList x264{QStringLiteral("-preset"), QStringLiteral("ultrafast")};
    // A single 64x48 frame stored one bit per pixel; the row converts it at 1920x1440 with a
    // watermark.
    addSource("onebit.pbm",
              lavfi("testsrc=size=64x48") + QStringList{"-frames:v", "1", "-pix_fmt", "monob"});
    // ffmpeg's transport and program streams start at 1.4 s and 0.5 s.
    addSource("offset.ts", clipArguments(3, "mpeg2video", "mp2"));
    // An output offset of 36000 s puts the start ten hours in.
    addSource("faroffset.ts",
              clipArguments(3, "mpeg2video", "mp2") + QStringList{"-output_ts_offset", "36000"});
    addSource("program.mpg", clipArguments(3, "mpeg2video", "mp2"));
    addSource("noindex.flv", clipArguments(2, "flv", "libmp3lame"));
    addSource("whole.mkv", clipArguments(3, "libx264", "aac") + x264);
    // Keeps the first 30 % of whole.mkv's bytes.
    addSource("cut.mkv",
              [this] { return truncatedCopy(source("whole.mkv"), 0.3, m_media.path("cut.mkv")); });
    // Vorbis takes 64 samples a frame: one decoded frame yields 128.
    addSource("bigframes.flac",
              lavfi("sine=duration=3") + QStringList{"-c:a", "flac", "-frame_size", "8192"});
    // Raw ADTS AAC with one channel and then with two; joined, they switch channel layout halfway
    // through.
    addSource("mono.aac", lavfi("sine=duration=2") + QStringList{"-ac", "1", "-f", "adts"});
    addSource("stereo.aac",
              lavfi("sine=frequency=880:duration=2") + QStringList{"-ac", "2", "-f", "adts"});
    addSource("monostereo.aac", [this] {
        return joined({source("mono.aac"), source("stereo.aac")}, m_media.path("monostereo.aac"));
    });
    // 20 frames, ten seconds of nothing, 80 frames; sound all the way.
    addSource("gapped.mkv",
              lavfi("testsrc2=size=320x240:rate=25:duration=4,"
                    "setpts='if(lt(N,20),N/25/TB,(N/25+10)/TB)'")
                      + lavfi("sine=duration=14")
                      + QStringList{"-c:v", "libx264", "-c:a", "aac", "-fps_mode", "passthrough"}
                      + x264);
    addSource("first.ts", clipArguments(2, "libx264", "aac") + x264);
    // The second file repeats the first's picture with an 880 Hz tone. Joined byte for byte, each
    // part keeps its own timestamps, so the joined stream restarts its times halfway.
    addSource("second.ts",
              lavfi("testsrc2=size=320x240:rate=25:duration=2")
                      + lavfi("sine=frequency=880:duration=2")
                      + QStringList{"-c:v", "libx264", "-c:a", "aac"} + x264);
    addSource("joined.ts", [this] {
        return joined({source("first.ts"), source("second.ts")}, m_media.path("joined.ts"));
    });
    addSource("whole4.mkv", clipArguments(4, "libx264", "aac") + x264);
    // Derived from a 4-second file, its header claims about 2 s, yet its rows expect the whole 4 s
    // when no end is given.
    addSource("halfstated.mkv", [this] {
        return halvedDurationCopy(source("whole4.mkv"), m_media.path("halfstated.mkv"));
    });
    addSource("plain.mp4", clipArguments(2, "libx264", "aac") + x264);
    // The tag becomes a display matrix that turns the picture 45 degrees clockwise.
    addSource("turned45.mp4", [this] {
        // A failed plain.mp4 gives an empty path, so this recipe fails too instead of running
        // ffmpeg on nothing.
        const QString plain = source("plain.mp4");
        // The stream is copied as it is, with only the rotate tag added; row 478 expects a 240x320
        // picture out of the 320x240 source.
        return plain.isEmpty()
                ? QString()
                : m_media.makeWith("turned45.mp4",
                                   {"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=315"});
    });
    addSource("cover.png",
              lavfi("testsrc=size=64x48") + QStringList{"-frames:v", "1", "-pix_fmt", "monob"});
    // Input 0 is the tone and input 1 the picture, copied in as an attached picture; the row
    // expects sound only in the output.
    addSource("cover.mp3", [this] {
        const QString cover = source("cover.png");
        return cover.isEmpty()
                ? QString()
                : m_media.makeWith("cover.mp3",
                                   lavfi("sine=duration=2")
                                           + QStringList{"-i", cover, "-map", "0", "-map", "1",
                                                         "-c:a", "libmp3lame", "-c:v", "copy",
                                                         "-disposition:v", "attached_pic"});
    });
    // The index comes first, as in a file being downloaded.
    addSource("streamable.mp4",
              clipArguments(3, "libx264", "aac") + x264 + QStringList{"-movflags", "+faststart"});
    // Keeps 99 % of the bytes, so only the end of the media data is lost, since the index comes
    // first.
    addSource("partial.mp4", [this] {
        return truncatedCopy(source("streamable.mp4"), 0.99, m_media.path("partial.mp4"));
    });
    // Changes 200 bytes of the same streamable file's media data.
    addSource("damaged.mp4", [this] {
        return damagedCopy(source("streamable.mp4"), 200, m_media.path("damaged.mp4"));
    });
    // Segments of a tenth of a second, every frame a key frame: 300 for 30 s.
    const QStringList segmented = QString("-g 1 -f hls -hls_time 0.1 -hls_list_size 0 "
                                          "-hls_playlist_type vod")
                                          .split(' ');
    // hls_list_size 0 keeps every segment in the playlist, and the vod type marks the list as
    // complete.
    addSource("segmented.m3u8", clipArguments(30, "libx264", "aac") + x264 + segmented);
    // -s comes after the HLS options and still applies to the output, making this variant 160x120.
    addSource("small.m3u8",
              clipArguments(4, "libx264", "aac") + x264 + segmented + QStringList{"-s", "160x120"});
    addSource("large.m3u8", clipArguments(4, "libx264", "aac") + x264 + segmented);
    // Two variants of the same 4-second content at two sizes; the row expects 4 s either way.
    addSource("master.m3u8", [this] {
        if (source("small.m3u8").isEmpty() || source("large.m3u8").isEmpty())
            return QString();
        // m_media.write returns the written path or an empty one, as the checks below rely on.
        return m_media.write("master.m3u8",
                             "#EXTM3U\n"
                             "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120\nsmall.m3u8\n"
                             "#EXT-X-STREAM-INF:BANDWIDTH=600000,RESOLUTION=320x240\nlarge.m3u8\n");
    });
    // FFmpeg states no duration for a master naming a master.
    addSource("late.ts",
              clipArguments(2, "libx264", "aac") + x264 + QStringList{"-output_ts_offset", "3600"});
    // Chains latemaster to latevariant to late.m3u8 to late.ts, whose timestamps start 3600 s in.
    addSource("latemaster.m3u8", [this] {
        if (source("late.ts").isEmpty())
            return QString();
        const bool written
                = !m_media.write("late.m3u8",
                                 "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nlate.ts\n"
                                 "#EXT-X-ENDLIST\n")
                           .isEmpty()
                && !m_media.write("latevariant.m3u8",
                                  "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\nlate.m3u8\n")
                            .isEmpty();
        return written ? m_media.write("latemaster.m3u8",
                                       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\n"
                                       "latevariant.m3u8\n")
                       : QString();
    });
    // Picture and sound of 20 s, and of the 10 s after a 10-s wait.
    addSource("picture20.mkv",
              lavfi("testsrc2=size=320x240:rate=25:duration=20")
                      + QStringList{"-c:v", "libx264", "-g", "25"} + x264);
    // Key frames every 25 frames, one per second, in each picture-only source.
    addSource("picture10.mkv",
              lavfi("testsrc2=size=320x240:rate=25:duration=10")
                      + QStringList{"-c:v", "libx264", "-g", "25"} + x264);
    // Past the minute that is read for a stream that starts late.
    addSource("picture80.mkv",
              lavfi("testsrc2=size=160x120:rate=25:duration=80")
                      + QStringList{"-c:v", "libx264", "-g", "25"} + x264);
    // The 10-s sound starts 70 s into an 80-s picture; the row expects the worker to fail.
    addSource("soundlate70.ts", [this] {
        const QString picture = source("picture80.mkv");
        const QString sound = source("sound10.mka");
        if (picture.isEmpty() || sound.isEmpty())
            return QString();
        return m_media.makeWith("soundlate70.ts", lateStreamArguments(picture, sound, true, 70));
    });
    addSource("sound20.mka", lavfi("sine=duration=20") + QStringList{"-c:a", "aac"});
    addSource("sound10.mka", lavfi("sine=duration=10") + QStringList{"-c:a", "aac"});
    // Three late-stream files; the extension picks the container, so picturelate10.mkv is
    // Matroska.
    for (const QString &name : {QStringLiteral("soundlate10.ts"), QStringLiteral("picturelate10.ts"),
                                QStringLiteral("picturelate10.mkv")}) {
        const bool lateSound = name.startsWith(QLatin1String("sound"));
        addSource(name, [this, name, lateSound] {
            // The early stream lasts 20 s and the late one 10 s from 10 s, so both end at 20 s, as
            // the rows expect.
            const QString early = source(lateSound ? "picture20.mkv" : "sound20.mka");
            const QString late = source(lateSound ? "sound10.mka" : "picture10.mkv");
            if (early.isEmpty() || late.isEmpty())
                return QString();
            return m_media.makeWith(name, lateStreamArguments(early, late, lateSound, 10));
        });
    }
    // A red 16x16 picture scaled to 1x1, stored lossless with ffv1; row 483 expects a 2x2 output.
    addSource("onepixel.mkv",
              lavfi("color=c=red:size=16x16:rate=25:duration=2,format=rgb24,scale=1:1")
                      + lavfi("sine=duration=2") + QStringList{"-c:v", "ffv1", "-c:a", "aac"});
}

void tst_ConversionInputs::convertsWholeAndInStep_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("container");
    QTest::addColumn<bool>("videoRecord");
    QTest::addColumn<double>("trimStart"); // seconds
    QTest::addColumn<double>("trimEnd");   // seconds; 0: the duration the probe finds
    QTest::addColumn<bool>("done");
    QTest::addColumn<double>("video");     // seconds of picture expected; -1: no picture
    QTest::addColumn<double>("audio");     // seconds of sound expected; -1: no sound
    QTest::addColumn<QSize>("resolution"); // asked for; invalid: the probe's
    QTest::addColumn<QSize>("size");       // of the picture made, when it matters

    // An invalid size means the probe's resolution is asked for and the output size is not
    // checked.
    const QSize any;
    const QSize fullHd(1920, 1440);
    // A length of -2 means the expected length is taken from ffmpeg's own conversion of the same
    // input.
    const double ffmpeg = -2;
    // clang-format off
    QTest::newRow("1-bit picture, full HD, watermark") << "onebit.pbm" << "mp4" << true << 0.0 << 0.0 << true << 0.04 << -1.0 << fullHd << fullHd;
    QTest::newRow("TS starting at 1.4 s")              << "offset.ts" << "mp4" << true << 0.0 << 0.0 << true << 3.0 << 3.0 << any << any;
    QTest::newRow("TS starting at 10 hours")           << "faroffset.ts" << "mp4" << true << 0.0 << 0.0 << true << 3.0 << 3.0 << any << any;
    QTest::newRow("MPEG-PS starting at 0.5 s")         << "program.mpg" << "mp4" << true << 0.0 << 0.0 << true << 3.0 << 3.0 << any << any;
    QTest::newRow("FLV without index")                 << "noindex.flv" << "mp4" << true << 0.0 << 0.0 << true << 2.0 << 2.0 << any << any;
    // Trimming from 0.5 s to 1.5 s of the 2-s file leaves 1 s of each stream.
    QTest::newRow("FLV without index, trimmed")        << "noindex.flv" << "mp4" << true << 0.5 << 1.5 << true << 1.0 << 1.0 << any << any;
    QTest::newRow("MKV cut at 30 %")                   << "cut.mkv" << "mp4" << true << 0.0 << 0.0 << true << ffmpeg << ffmpeg << any << any;
    QTest::newRow("MKV cut at 30 %, trimmed")          << "cut.mkv" << "mp4" << true << 0.3 << 0.0 << true << ffmpeg << ffmpeg << any << any;
    QTest::newRow("FLAC of 8192-sample frames to WebM") << "bigframes.flac" << "webm" << true << 0.0 << 0.0 << true << -1.0 << 3.0 << any << any;
    // Two 2-s ADTS parts make about 4 s, so the row allows 4.1 s of sound.
    QTest::newRow("mono then stereo AAC to MP3")       << "monostereo.aac" << "mp3" << false << 0.0 << 0.0 << true << -1.0 << 4.1 << any << any;
    // Frames 0 to 19 sit at 0 to 0.76 s; from frame 20 the time gains 10 s, so frame 20 is at 10.8
    // s and frame 99 at 13.96 s, ending at 14.0 along with the 14-s tone.
    QTest::newRow("ten-second gap in the picture")     << "gapped.mkv" << "mp4" << true << 0.0 << 0.0 << true << 14.0 << 14.0 << any << any;
    // trimEnd 0 takes the probe's duration; the row at 477 asks for 10 s, past the 4-s end, and
    // expects the same lengths.
    QTest::newRow("joined TS, untrimmed")              << "joined.ts" << "mp4" << true << 0.0 << 0.0 << true << 4.0 << 4.09 << any << any;
    QTest::newRow("MKV stating half its length")       << "halfstated.mkv" << "mp4" << true << 0.0 << 0.0 << true << 4.0 << 4.0 << any << any;
    // trimEnd 1.0 becomes 10000000 units, so only the first second is kept.
    QTest::newRow("MKV stating half, trimmed")         << "halfstated.mkv" << "mp4" << true << 0.0 << 1.0 << true << 1.0 << 1.0 << any << any;
    QTest::newRow("joined TS, all of it")              << "joined.ts" << "mp4" << true << 0.0 << 10.0 << true << 4.0 << 4.09 << any << any;
    QTest::newRow("turned by 45 degrees")              << "turned45.mp4" << "mp4" << true << 0.0 << 0.0 << true << 2.0 << 2.0 << any << QSize(240, 320);
    QTest::newRow("MP3 with cover art to MP4")         << "cover.mp3" << "mp4" << true << 0.0 << 0.0 << true << -1.0 << 2.0 << any << any;
    // plain.mp4 lasts 2 s, so a trim from 3 s to 5 s holds nothing: the worker must fail and leave
    // no file.
    QTest::newRow("trim past the end")                 << "plain.mp4" << "mp4" << true << 3.0 << 5.0 << false << -1.0 << -1.0 << any << any;
    QTest::newRow("MP4 missing its last 1 %")          << "partial.mp4" << "mp4" << true << 0.0 << 0.0 << true << ffmpeg << ffmpeg << any << any;
    QTest::newRow("MP4 with 200 changed bytes")        << "damaged.mp4" << "mp4" << true << 0.0 << 0.0 << true << 3.0 << 3.0 << any << any;
    QTest::newRow("one pixel")                         << "onepixel.mkv" << "mp4" << true << 0.0 << 0.0 << true << 2.0 << 2.0 << any << QSize(2, 2);
    // With videoRecord false the task has no video codec, so the picture must be absent.
    QTest::newRow("audio-only task into MP4")          << "plain.mp4" << "mp4" << false << 0.0 << 0.0 << true << -1.0 << 2.0 << any << any;
    QTest::newRow("HLS of 300 segments")               << "segmented.m3u8" << "mp4" << true << 0.0 << 0.0 << true << 30.0 << 30.0 << any << any;
    QTest::newRow("HLS master of two variants")        << "master.m3u8" << "mp4" << true << 0.0 << 0.0 << true << 4.0 << 4.0 << any << any;
    QTest::newRow("HLS master of a master, TS an hour in") << "latemaster.m3u8" << "mp4" << true << 0.0 << 0.0 << true << 2.0 << 2.0 << any << any;
    // Each stream from its own time, the one that starts late too.
    QTest::newRow("TS, sound 10 s late")               << "soundlate10.ts" << "mp4" << true << 0.0 << 0.0 << true << 20.0 << 20.0 << any << any;
    QTest::newRow("TS, picture 10 s late")             << "picturelate10.ts" << "mp4" << true << 0.0 << 0.0 << true << 20.0 << 20.0 << any << any;
    QTest::newRow("Matroska, picture 10 s late")       << "picturelate10.mkv" << "mp4" << true << 0.0 << 0.0 << true << 20.0 << 20.0 << any << any;
    QTest::newRow("TS, sound too late to be found")    << "soundlate70.ts" << "mp4" << true << 0.0 << 0.0 << false << -1.0 << -1.0 << any << any;
    // clang-format on
}

void tst_ConversionInputs::convertsWholeAndInStep()
{
    QFETCH(QString, file);
    QFETCH(QString, container);
    QFETCH(bool, videoRecord);
    QFETCH(double, trimStart);
    QFETCH(double, trimEnd);
    QFETCH(bool, done);
    QFETCH(double, video);
    QFETCH(double, audio);
    QFETCH(QSize, resolution);
    QFETCH(QSize, size);

    // The first call builds the file; the calls below get the cached path.
    QVERIFY2(!source(file).isEmpty(), qPrintable(file));
    // The task as the GUI makes it from the probe's findings.
    const AVMediaFileInfo probed = mediaimport::probe(source(file));
    TranscodingInfo task;
    task.uid = QUuid::createUuid();
    task.source = source(file);
    // The file name comes from the data tag with spaces turned into underscores and % removed:
    // "MKV cut at 30 %" gives "MKV_cut_at_30_.mp4".
    task.target = m_out.filePath(
            QStringLiteral("%1.%2").arg(QString(QTest::currentDataTag())
                                                .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                .remove(QLatin1Char('%')),
                                        container));
    task.container = container;
    task.trimStart = qint64(trimStart * second);
    task.trimEnd = trimEnd > 0 ? qint64(trimEnd * second) : probed.duration;
    if (videoRecord) {
        VideoCodecInfo record;
        // WebM gets libvpx; every other container gets h264_mf.
        record.name = container == QLatin1String("webm") ? QStringLiteral("libvpx")
                                                         : QStringLiteral("h264_mf");
        record.resolution = resolution.isValid() ? resolution : probed.resolution;
        task.video = {record};
    }
    AudioCodecInfo sound;
    // mp3 gets mp3_mf, webm gets libvorbis, and every other container gets aac_mf.
    sound.name = container == QLatin1String("mp3") ? QStringLiteral("mp3_mf")
            : container == QLatin1String("webm")   ? QStringLiteral("libvorbis")
                                                   : QStringLiteral("aac_mf");
    sound.bitrate = 128;
    task.audio = {sound};
    // Only the 1-bit row carries a watermark.
    if (file == QLatin1String("onebit.pbm")) {
        // Painting goes through a full-size RGB copy of each frame.
        PipObject mark;
        mark.setType(PipObject::TextWatermark);
        mark.setText(QStringLiteral("Reelmorph"));
        mark.setFontFamily(QStringLiteral("DejaVu Sans"));
        mark.setSize(0.5);
        mark.setForegroundBrush(QBrush(Qt::red));
        // Each watermark property is copied into the task under its key as an int.
        const PipObject::PropertyMap properties = mark.properties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            task.watermark.insert(int(it.key()), it.value());
    }

    const Outcome outcome = outcomeOf(task);
    // A case meant to fail passes only on a Failed state with no target file left behind.
    if (!done) {
        QCOMPARE(outcome.state, int(QueueItemState::Failed));
        QVERIFY(!QFileInfo::exists(task.target));
        return;
    }
    QCOMPARE(outcome.state, int(QueueItemState::Done));
    // The progress follows the input's length from its start; only a length
    // that FFmpeg guesses (from a cut file's header, from the bitrate) leaves
    // it short.
    if (file != QLatin1String("cut.mkv") && file != QLatin1String("monostereo.aac"))
        QVERIFY2(outcome.progress >= 950, qPrintable(QString::number(outcome.progress)));

    const QString errors = decodingErrors(task.target);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    const Lengths lengths = lengthsOf(task.target);
    // For -2 rows both lengths come from ffmpeg, converting up to task.trimEnd in seconds, which
    // is the probe's duration when the row gives 0.
    if (video == -2 || audio == -2) {
        const Lengths reference = ffmpegLengths(task.source, trimStart,
                                                double(task.trimEnd) / second, videoRecord,
                                                m_out.filePath(QStringLiteral("reference.mp4")));
        // The reference must have at least one stream, or the comparison would mean nothing.
        QVERIFY(reference.video >= 0 || reference.audio >= 0);
        video = reference.video;
        audio = reference.audio;
    }
    const QString found = QStringLiteral("video ends at %1 s, audio at %2 s")
                                  .arg(lengths.video)
                                  .arg(lengths.audio);
    // A negative expected length requires that stream to be absent from the output.
    if (video < 0)
        QVERIFY2(lengths.video < 0, qPrintable(found));
    else
        QVERIFY2(qAbs(lengths.video - video) <= tolerance, qPrintable(found));
    if (audio < 0)
        QVERIFY2(lengths.audio < 0, qPrintable(found));
    else
        QVERIFY2(qAbs(lengths.audio - audio) <= tolerance, qPrintable(found));
    // An invalid size skips the picture size check.
    if (size.isValid())
        QCOMPARE(lengths.size, size);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_ConversionInputs)
#include "tst_conversioninputs.moc"
