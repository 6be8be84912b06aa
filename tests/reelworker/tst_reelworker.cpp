/*
 * Runs the reelworker process end to end and checks what it reports, what it writes and what it
 * leaves on disk. A worker is reached either over the real transport (LinkedWorker, which wraps
 * RemoteHandler in server mode) or over a bare local socket (BareWorker, which frames payloads
 * itself and exposes the process's exit code and pid). Each test builds TranscodingInfo tasks with
 * task(), sends them as LinkMessages frames, and waits on the Report lists both helpers fill from
 * the worker's replies, looked up by task uid. Fixtures made once in initTestCase, ffprobe and
 * ffmpeg runs, and a preloaded shim steered by REEL_SHIM_ variables let the tests inspect output
 * files, the worker's log, its peak memory and its reads. Tasks run one after another, so a later
 * task's report also shows that the earlier ones have let go of the worker.
 */
#include "core/heldsegments.h"
#include "core/linkmessages.h"
#include "core/nestedplaylists.h"
#include "core/partialoutput.h"
#include "core/transcodinginfo.h"
#include "datamodel/pip/pipobject.h"
#include "shared/settingsprovider.h"
#include "waitbound.h"

#include <childprocess.h>
#include <fileopens.h>
#include <mediafixtures.h>
#include <peakmemory.h>
#include <rawpayload.h>
#include <remotehandler/remotehandler.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>

namespace {

// Built into the binary folder given at compile time; initTestCase fails at once when it is not
// there, so no test runs against a missing worker.
const char workerPath[] = REEL_BIN_DIR "/reelworker";
// Preloaded into a worker by shimEnvironment; the REEL_SHIM_ variables the tests set make it slow,
// swap, delete or hang particular files.
const char workerShimPath[] = REEL_BIN_DIR "/tests/workershim.so";
// Task times count in ten-millionths of a second: task(..., 1 * second, 3 * second) trims from
// 10,000,000 to 30,000,000, and second / 5 is two tenths of a second.
const qint64 second = 10000000;

// One reply of the worker as parseReport decodes it; tests pick a task's replies out of the shared
// list by uid.
struct Report
{
    QUuid uid;
    // An item state when the reply is an item-state report, otherwise the reply's message code
    // negated; 0 is the default, and the helpers' lastState also returns 0 for a task with no
    // report.
    int state = 0;
    // The state's payload: progress for Processing (an Int 0 in the opening report, LongLong
    // values after it), a reason text for Failed, and nothing for Aborted, as the tests expect.
    QVariant data;
};

// Reads the message code, uid, state and data in that order from a payload without its length
// prefix.
Report parseReport(const QByteArray &payload)
{
    QDataStream in(payload);
    qint32 code = 0;
    Report report;
    qint32 state = 0;
    in >> code >> report.uid >> state >> report.data;
    // Example: an ItemState reply carrying Failed keeps Failed's value, while a reply whose code
    // is 7 is stored with state -7, so it cannot be taken for an item state.
    report.state = code == LinkMessages::ItemState ? state : -code;
    return report;
}

// The exit request is just the message code, with no uid or data; BareWorker::send adds its length
// prefix.
QByteArray exitPayload()
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::ReadWrite);
    out << qint32(LinkMessages::ExitRequest);
    return payload;
}

// The folder under the home folder where the worker writes its reelworker*.txt logs, and where
// crashReportCarriesGuiParameters looks for crash_* folders.
QString logDir()
{
    return QDir::home().filePath(QStringLiteral(".Corvina Reelmorph/log"));
}

// Names only, not paths; LinkedWorker compares a list taken before its worker starts with the
// current one to find the new log.
QStringList workerLogs()
{
    return QDir(logDir()).entryList({QStringLiteral("reelworker*.txt")}, QDir::Files);
}

// Gives an empty array when the file cannot be opened, so a contains() check on a missing log
// fails instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the worker writes a task's output until it is complete.
QString partialOf(const TranscodingInfo &info)
{
    // Depends only on the target and uid, so a test can compute it before the worker writes
    // anything; every cleanup check looks at this path as well as at the target.
    return PartialOutput::pathFor(info.target, info.uid);
}

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A playlist of one segment beside it; ended, or live without its end mark.
QByteArray playlistOf(const QByteArray &segment, bool ended)
{
    // Example: playlistOf("live.ts", false) gives the header, one one-second #EXTINF entry and the
    // line live.ts, with no #EXT-X-ENDLIST, so a reader may treat it as live.
    return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + segment
            + (ended ? "\n#EXT-X-ENDLIST\n" : "\n");
}

// What ffprobe sees in a file: its duration in seconds and its streams' codecs.
struct Probe
{
    // Stays -1 when ffprobe fails or times out; a report without a duration field reads as 0,
    // since an empty string converts to 0.
    double duration = -1;
    // In ffprobe's stream order, so tests compare them as an ordered list such as h264 then aac.
    QStringList codecs;
};

// Runs ffprobe synchronously, bounded by WaitBound, asking only for the container duration and
// each stream's codec name, in JSON.
Probe probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format=duration:stream=codec_name"), QStringLiteral("-of"),
                   QStringLiteral("json"), path});
    Probe result;
    if (!ffprobe.waitForFinished(WaitBound::ms()) || ffprobe.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    result.duration = root.value(QLatin1String("format"))
                              .toObject()
                              .value(QLatin1String("duration"))
                              .toString()
                              .toDouble();
    for (const QJsonValue &stream : root.value(QLatin1String("streams")).toArray())
        result.codecs << stream.toObject().value(QLatin1String("codec_name")).toString();
    return result;
}

// The share of nearly white pixels in the video frame shown at a time.
double whiteShare(const QString &path, double seconds)
{
    // Seeking before the input makes ffmpeg decode only the frame at that time; it is scaled to
    // 320x180 and piped out as a single PNG on standard output.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                  QString::number(seconds), QStringLiteral("-i"), path, QStringLiteral("-frames:v"),
                  QStringLiteral("1"), QStringLiteral("-s"), QStringLiteral("320x180"),
                  QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-c:v"),
                  QStringLiteral("png"), QStringLiteral("-")});
    // -1 marks any failure of ffmpeg or of decoding the PNG, which callers rule out with a check
    // for a value of at least 0.
    if (!ffmpeg.waitForFinished(WaitBound::ms()) || ffmpeg.exitCode() != 0)
        return -1;
    const QImage frame = QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
    if (frame.isNull())
        return -1;
    int white = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb pixel = frame.pixel(x, y);
            // A pixel counts as nearly white when all three channels reach 180.
            if (qRed(pixel) >= 180 && qGreen(pixel) >= 180 && qBlue(pixel) >= 180)
                ++white;
        }
    }
    // Example: 1,152 white pixels of 320 x 180 = 57,600 give 0.02, the margin by which
    // convertsTask asks the watermark to raise the share.
    return double(white) / (frame.width() * frame.height());
}

// A record count far beyond what any payload could hold, 2^28 = 268,435,456, placed where the
// worker reads a list length so that it must be refused rather than reserved.
const quint32 countBomb = 1u << 28;

// The live stream's segments the fixtures make, "onair<N>.ts", a second
// each, their times running on from one to the next.
const int OnAirSegments = 20;

// A live playlist listing count of them from first on.
QByteArray liveWindow(int first, int count)
{
    // Example: liveWindow(2, 3) starts the media sequence at 2 and lists onair2.ts, onair3.ts and
    // onair4.ts, a second each, with no end mark, so the playlist reads as live.
    QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:"
            + QByteArray::number(first) + '\n';
    for (int i = first; i < first + count; ++i)
        text += "#EXTINF:1.0,\nonair" + QByteArray::number(i) + ".ts\n";
    return text;
}

// The environment of a worker with the test shim preloaded (workershim.c),
// set by the values.
QProcessEnvironment shimEnvironment(const QMap<QString, QString> &shim)
{
    // Starts from this process's environment, so the worker still finds its libraries and home
    // folder; the shim values are inserted last and override any variable of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromLatin1(workerShimPath));
    // A sanitizer runtime wants to be loaded first; the shim is no concern
    // of it.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Appended to whatever options the test run already has, so its own sanitizer settings stay in
    // force.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + QStringLiteral(":verify_asan_link_order=0"));
    for (auto it = shim.cbegin(); it != shim.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

// The source that holds the worker: a playlist as large as one may be,
// sparse, whose every read the shim slows. Read whole it would take minutes;
// the worker's reading asks between its chunks whether to stop.
const char heldSourceName[] = "held-source.m3u8";
// Shim setting naming the held source, used by the tests that need the worker held inside the
// opening of its source.
const QMap<QString, QString> slowHeldSource{
        {QStringLiteral("REEL_SHIM_SLOW_READS"), QLatin1String(heldSourceName)}};

// The GUI's end: the real transport in server mode, which starts the real
// worker and collects its state reports.
class LinkedWorker
{
public:
    // m_logsBefore is declared before m_handler, so the log list is taken before runServerMode and
    // before this object's worker can write; logFile relies on that order.
    LinkedWorker() : m_logsBefore(workerLogs())
    {
        // In server mode the handler launches the worker binary itself when startHandler is
        // called.
        m_handler.runServerMode(QString::fromLatin1(workerPath));
        // Each message is parsed as it arrives, so reports holds every reply in arrival order,
        // whatever task it belongs to.
        QObject::connect(&m_handler, &RemoteHandler::newMessage,
                         [this](const QByteArray &ba) { reports.append(parseReport(ba)); });
    }

    // With values, the worker runs with the test shim preloaded, set by
    // them: the transport starts it in this process's environment.
    bool start(const QMap<QString, QString> &shim = {})
    {
        // With no values, shimmed equals own and the loops below only rewrite each variable with
        // its own value.
        const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
        const QProcessEnvironment shimmed = shim.isEmpty() ? own : shimEnvironment(shim);
        // The variables are set in this process because the transport starts the worker with this
        // process's environment and takes none of its own.
        for (const QString &name : shimmed.keys())
            qputenv(qPrintable(name), shimmed.value(name).toLocal8Bit());
        QSignalSpy ready(&m_handler, &RemoteHandler::handlerReady);
        // The environment is put back only after handlerReady or the timeout, so the worker has
        // been launched while the shim values were in force.
        const bool started = m_handler.startHandler() && ready.wait(WaitBound::ms());
        // Variables this process had get their old values back and new ones are removed, so
        // workers started later run unshimmed.
        for (const QString &name : shimmed.keys()) {
            if (own.contains(name))
                qputenv(qPrintable(name), own.value(name).toLocal8Bit());
            else
                qunsetenv(qPrintable(name));
        }
        return started;
    }

    // True when the transport accepted the frame; it does not say that the worker has read it.
    bool send(const QByteArray &payload) { return m_handler.write(payload); }
    RemoteHandler &handler() { return m_handler; }

    // Filters the shared report list by uid, keeping arrival order, so first() is the task's
    // opening report and last() its latest.
    QList<Report> reportsFor(const QUuid &uid) const
    {
        QList<Report> result;
        for (const Report &report : reports) {
            if (report.uid == uid)
                result.append(report);
        }
        return result;
    }

    // 0 when the task has no report yet; tests waiting for a final state also exclude 0, so a task
    // not yet started never counts as ended.
    int lastState(const QUuid &uid) const
    {
        const QList<Report> mine = reportsFor(uid);
        return mine.isEmpty() ? 0 : mine.last().state;
    }

    // Progress of the latest Processing report, or -1 when there is none; Paused or Failed reports
    // after it do not hide it, so it gives the progress reached before a pause or failure.
    qint64 lastProgress(const QUuid &uid) const
    {
        const QList<Report> mine = reportsFor(uid);
        for (auto it = mine.crbegin(); it != mine.crend(); ++it) {
            if (it->state == int(QueueItemState::Processing))
                return it->data.toLongLong();
        }
        return -1;
    }

    // The reason the last report gave, where it is a failure.
    QString lastFailure(const QUuid &uid) const
    {
        const QList<Report> mine = reportsFor(uid);
        // Also empty when the latest report is not a failure, so an earlier failure of a reused
        // uid is not returned once the task succeeded.
        if (mine.isEmpty() || mine.last().state != int(QueueItemState::Failed))
            return QString();
        return mine.last().data.toString();
    }

    // The log file this worker writes.
    QString logFile() const
    {
        // The first log name not present when this object was made; empty when the worker has
        // written no log yet.
        for (const QString &name : workerLogs()) {
            if (!m_logsBefore.contains(name))
                return QDir(logDir()).filePath(name);
        }
        return QString();
    }

    // Every reply of the worker in arrival order, appended by the newMessage connection.
    QList<Report> reports;

private:
    const QStringList m_logsBefore;
    // Destroyed with this object, which ends the link; destroyedLinkLetsWorkerClean checks that
    // the worker still removes its partial output then.
    RemoteHandler m_handler;
};

// A worker on a bare local server, for what the transport hides: the
// process's exit code and id, and several frames in one write.
class BareWorker
{
public:
    // Kills whatever still runs, so a failed check never leaves a worker behind; waiting reaps it
    // before the next test starts another.
    ~BareWorker()
    {
        process.kill();
        process.waitForFinished(WaitBound::ms());
    }

    // With values, the worker runs with the test shim preloaded
    // (workershim.c), set by them.
    bool start(const QMap<QString, QString> &shim = {})
    {
        // Without values the process keeps QProcess's default, this process's environment.
        if (!shim.isEmpty())
            process.setProcessEnvironment(shimEnvironment(shim));
        // A fresh 128-bit id as the server name, so each BareWorker gets a socket name of its own.
        m_server.listen(QUuid::createUuid().toString(QUuid::Id128));
        // The server name is the worker's one argument; missingArgumentExitsWithMinusOne starts it
        // without.
        process.start(QString::fromLatin1(workerPath), {m_server.serverName()});
        // The worker connects on its own; on a timeout m_socket stays null, so send and closeLink
        // are only for a worker whose start succeeded.
        if (!m_server.waitForNewConnection(WaitBound::ms()))
            return false;
        m_socket = m_server.nextPendingConnection();
        // Frames may arrive split or several per read; readFrames reassembles them.
        QObject::connect(m_socket, &QLocalSocket::readyRead, [this] { readFrames(); });
        return true;
    }

    // Each payload gets a 4-byte little-endian length and all go out in one write, so the worker
    // receives them together, which pausedTaskKeepsItsPlace and the held-source tests rely on.
    void send(const QList<QByteArray> &payloads)
    {
        QByteArray bytes;
        for (const QByteArray &payload : payloads) {
            // Example: a 9-byte payload is sent as the bytes 09 00 00 00 followed by its 9 bytes.
            const qint32 length = qToLittleEndian<qint32>(payload.size());
            bytes += QByteArray(reinterpret_cast<const char *>(&length), sizeof length) + payload;
        }
        m_socket->write(bytes);
        m_socket->flush();
        // Blocks until written, so a kill or wait that follows sees the frames already on their
        // way.
        m_socket->waitForBytesWritten(WaitBound::ms());
    }

    // Scans backward for the latest report of the uid; 0 when there is none.
    int lastState(const QUuid &uid) const
    {
        for (auto it = reports.crbegin(); it != reports.crend(); ++it) {
            if (it->uid == uid)
                return it->state;
        }
        return 0;
    }

    QString lastFailure(const QUuid &uid) const
    {
        // Looks only at the latest report of the uid: a Failed one gives its reason, anything else
        // an empty string.
        for (auto it = reports.crbegin(); it != reports.crend(); ++it) {
            if (it->uid == uid)
                return it->state == int(QueueItemState::Failed) ? it->data.toString() : QString();
        }
        return QString();
    }

    // The GUI's end of the link goes away.
    void closeLink() { m_socket->abort(); }

    // Filled by readFrames in arrival order.
    QList<Report> reports;
    // Public so tests can read its exit status, exit code, state and pid, and signal it.
    QProcess process;

private:
    // Example: with 10 bytes buffered and a length of 8 the frame needs 12, so it returns and
    // waits; once 12 are there the report is parsed, those bytes removed, and any rest begins the
    // next frame.
    void readFrames()
    {
        m_buffer += m_socket->readAll();
        while (m_buffer.size() >= 4) {
            const qint32 length = qFromLittleEndian<qint32>(m_buffer.constData());
            if (m_buffer.size() < 4 + length)
                return;
            reports.append(parseReport(m_buffer.mid(4, length)));
            m_buffer.remove(0, 4 + length);
        }
    }

    QLocalServer m_server;
    QLocalSocket *m_socket = nullptr;
    // Bytes received that do not yet make a whole frame.
    QByteArray m_buffer;
};

} // namespace

// Each slot starts its own worker, so tests share only the fixtures made in initTestCase and the
// output folder m_out; tests that reuse a fixed target name in m_out remove it first, since an
// existing target fails a task.
class tst_ReelWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void convertsTask_data();
    void convertsTask();
    void abortRemovesPartialOutput();
    void pauseAndResumeContinueSameFile();
    void invalidTaskFailsAndCanBeReplaced_data();
    void invalidTaskFailsAndCanBeReplaced();
    void inputThatIsNotMediaFails();
    void unfitSourcesAndEncodersFailCleanly();
    void failingMidwayRemovesPartialOutput();
    void unwritableEndIsNoSuccess();
    void pausedTaskKeepsItsPlace();
    void endingWorkerRemovesUnfinishedOutput_data();
    void endingWorkerRemovesUnfinishedOutput();
    void existingTargetIsNeverTouched_data();
    void existingTargetIsNeverTouched();
    void killedWorkersOutputGoesAtNextStart();
    void destroyedLinkLetsWorkerClean();
    void hostilePayloadsAreRefused_data();
    void hostilePayloadsAreRefused();
    void hostilePathsWriteOnlyTheTarget_data();
    void hostilePathsWriteOnlyTheTarget();
    void sourceSwappedForPipe_data();
    void sourceSwappedForPipe();
    void abortOrExitEndsHeldOpening_data();
    void abortOrExitEndsHeldOpening();
    void abortStopsReadingOfLargePlaylist();
    void masterIsConvertedFromOneVariant();
    void liveSourceConvertsAsListed_data();
    void liveSourceConvertsAsListed();
    void requestsSentWithTheTaskReachItsWait_data();
    void requestsSentWithTheTaskReachItsWait();
    void encoderWithoutFramesDoesNotHoldTheWorker();
    void stuckConversionEndsWhenTold_data();
    void stuckConversionEndsWhenTold();
    void missingArgumentExitsWithMinusOne();
    void crashReportCarriesGuiParameters();
    void killedWorkerIsSeenAsDisconnect();

private:
    // Makes a task with a fresh uid converting source to targetName in m_out, trimmed from
    // trimStart to trimEnd, with one 320x180 h264_mf video record and one aac_mf audio record;
    // tests change fields afterwards.
    TranscodingInfo task(const QString &source, const QString &targetName, qint64 trimStart,
                         qint64 trimEnd) const;
    // Waits for positive progress and a non-empty partial file, then checks the task is still
    // processing, so a request sent next arrives mid-conversion.
    bool waitForProgressAndOutput(LinkedWorker &worker, const TranscodingInfo &info);
    // Starts the worker with the soft file-size limit at limit bytes and SIGXFSZ ignored, and
    // restores both in this process afterwards.
    bool startWithFileSizeLimit(LinkedWorker &worker, rlim_t limit);

    // Makes clips, segments and playlists; its path() gives where a named fixture lies.
    MediaFixtures m_media;
    // Output folder of most tasks, removed with the test object.
    QTemporaryDir m_out;
    // 125 frames, five seconds, with stereo audio.
    QString m_shortClip;
    // 750 frames at 640x360, long enough for a task to be caught mid-way.
    QString m_longClip;
    // A playlist padded to the largest playlist size, read slowly through the shim.
    QString m_heldSource;
    // Two cues used by the subtitles overlay.
    QString m_srt;
};

void tst_ReelWorker::initTestCase()
{
    registerSettingsMetaTypes();
    // Every test needs the built worker; failing here stops them all.
    QVERIFY(QFileInfo::exists(QString::fromLatin1(workerPath)));
    QVERIFY(m_media.isValid());
    QVERIFY(m_out.isValid());

    MediaFixtures::Clip clip;
    clip.frames = 125; // 5 s
    clip.audioChannels = 2;
    m_shortClip = m_media.make(QStringLiteral("short.mp4"), clip);
    QVERIFY(!m_shortClip.isEmpty());
    // Long enough that requests sent on its first progress arrive mid-way.
    clip.size = QSize(640, 360);
    // 750 frames at the 125-per-5-seconds rate make 30 s, which the trim end 30 * second of the
    // abort and kill tests covers whole.
    clip.frames = 750;
    m_longClip = m_media.make(QStringLiteral("long.mp4"), clip);
    QVERIFY(!m_longClip.isEmpty());
    clip.frames = 25;
    // One second of media, the segment named by the held and sparse playlists.
    QVERIFY(!m_media.make(QStringLiteral("live.ts"), clip).isEmpty());
    m_heldSource = m_media.path(QLatin1String(heldSourceName));
    QFile held(m_heldSource);
    QVERIFY(held.open(QIODevice::WriteOnly));
    // The playlist text comes first, without an end mark.
    QVERIFY(held.write(playlistOf("live.ts", false)) > 0);
    // resize fills the rest with zero bytes, taking the file to the largest size the worker
    // accepts for playlist text.
    QVERIFY(held.resize(NestedPlaylists::MostPlaylistTextBytes));
    // A 320x240 test pattern with a 440 Hz tone for 20 s, split by the segment muxer into
    // one-second files; a keyframe every 25 frames starts each segment on one.
    QVERIFY(!m_media.makeWith(QStringLiteral("onair%d.ts"),
                              {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1")
                                       .arg(OnAirSegments),
                               QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1")
                                       .arg(OnAirSegments),
                               QStringLiteral("-c:v"), QStringLiteral("libx264"),
                               QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                               QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-f"),
                               QStringLiteral("segment"), QStringLiteral("-segment_time"),
                               QStringLiteral("1")})
                     .isEmpty());
    // onair19.ts, the last of the 20, shows the split ran to its end.
    QVERIFY(QFileInfo::exists(m_media.path(QStringLiteral("onair%1.ts").arg(OnAirSegments - 1))));

    // Cues from 0.5 to 2.5 s and from 2.5 to 4.0 s, written once for the subtitles overlay.
    m_srt = m_out.filePath(QStringLiteral("cues.srt"));
    QFile srt(m_srt);
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,500 --> 00:00:02,500\nFirst cue\n\n"
              "2\n00:00:02,500 --> 00:00:04,000\nSecond cue\n");
}

TranscodingInfo tst_ReelWorker::task(const QString &source, const QString &targetName,
                                     qint64 trimStart, qint64 trimEnd) const
{
    TranscodingInfo info;
    // A fresh uid per call; tests that need two tasks under one uid copy the info instead.
    info.uid = QUuid::createUuid();
    info.source = source;
    info.target = m_out.filePath(targetName);
    // Container from the target's suffix, e.g. mp4 for overlays.mp4; convertsTask overrides it, as
    // with MP3 in capitals.
    info.container = QFileInfo(targetName).suffix();
    info.trimStart = trimStart;
    info.trimEnd = trimEnd;
    VideoCodecInfo video;
    video.name = QStringLiteral("h264_mf");
    video.resolution = QSize(320, 180);
    info.video = {video};
    AudioCodecInfo audio;
    audio.name = QStringLiteral("aac_mf");
    audio.bitrate = 128;
    audio.samplerate = 44100;
    audio.channels = 2;
    info.audio = {audio};
    return info;
}

bool tst_ReelWorker::waitForProgressAndOutput(LinkedWorker &worker, const TranscodingInfo &info)
{
    const bool started = QTest::qWaitFor(
            [&] {
                return worker.lastProgress(info.uid) > 0 && QFileInfo(partialOf(info)).size() > 0;
            },
            WaitBound::ms());
    // Still mid-way: the requests the caller sends next must not come too late.
    return started && worker.lastState(info.uid) == int(QueueItemState::Processing);
}

// The worker inherits the file-size limit and the ignored SIGXFSZ, so its
// writes past the limit fail instead of ending the process.
bool tst_ReelWorker::startWithFileSizeLimit(LinkedWorker &worker, rlim_t limit)
{
    // Only the soft limit changes; the hard limit stays, so the original can be set again.
    struct rlimit original = {};
    if (::getrlimit(RLIMIT_FSIZE, &original) != 0)
        return false;
    struct rlimit limited = original;
    limited.rlim_cur = limit;
    // Ignored, a write past the limit returns an error (EFBIG) instead of the signal's default of
    // ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The worker is started while both settings hold and keeps them after they are undone here.
    const bool started = ::setrlimit(RLIMIT_FSIZE, &limited) == 0 && worker.start();
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);
    return started;
}

void tst_ReelWorker::convertsTask_data()
{
    // Both rows trim 1 s to 3 s of the short clip; codecs is the exact ordered list ffprobe must
    // report for the output.
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<bool>("overlays");
    QTest::addColumn<QStringList>("codecs");

    QTest::newRow("mp4 with watermark and subtitles")
            << "overlays.mp4"
            << "mp4"
            << "aac_mf" << true << QStringList{QStringLiteral("h264"), QStringLiteral("aac")};
    // An audio container drops the video record, in any letter case.
    QTest::newRow("MP3 container") << "audio.mp3"
                                   << "MP3"
                                   << "mp3_mf" << false << QStringList{QStringLiteral("mp3")};
}

void tst_ReelWorker::convertsTask()
{
    QFETCH(QString, targetName);
    QFETCH(QString, container);
    QFETCH(QString, audioEncoder);
    QFETCH(bool, overlays);
    QFETCH(QStringList, codecs);

    // Trimmed from 1 s to 3 s, so the output should last 2 s.
    TranscodingInfo info = task(m_shortClip, targetName, 1 * second, 3 * second);
    info.container = container;
    info.audio[0].name = audioEncoder;
    if (overlays) {
        // A centred white text mark at full size, placed freely at the frame's middle, and below
        // it a subtitles overlay read from m_srt, aligned bottom centre.
        PipObject watermark;
        watermark.setType(PipObject::TextWatermark);
        watermark.setText(QStringLiteral("Reelmorph"));
        watermark.setFontFamily(QStringLiteral("DejaVu Sans"));
        watermark.setSize(1.0);
        watermark.setOpacity(0.8);
        watermark.setLocation(PipObject::Free);
        watermark.setCenterPoint(QPointF(0.5, 0.5));
        watermark.setForegroundBrush(QBrush(Qt::white));
        PipObject subtitles;
        subtitles.setType(PipObject::Subtitles);
        subtitles.setFilePath(m_srt);
        subtitles.setFontFamily(QStringLiteral("DejaVu Sans"));
        subtitles.setSize(0.05);
        subtitles.setLocation(PipObject::Aligned);
        subtitles.setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
        subtitles.setForegroundBrush(QBrush(Qt::yellow));
        subtitles.setBackgroundBrush(QBrush(QColor(0, 0, 0, 128)));
        // The wire carries property keys as plain ints, so the enum keys are converted one by one.
        const auto toWire = [](const PipObject::PropertyMap &map) {
            QMap<int, QVariant> wire;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                wire.insert(int(it.key()), it.value());
            return wire;
        };
        info.watermark = toWire(watermark.properties());
        info.subtitles = toWire(subtitles.properties());
    }

    LinkedWorker worker;
    QVERIFY(worker.start());
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    // Waits past Processing and past 0, meaning no report yet, for the first final state.
    QTRY_VERIFY(worker.lastState(info.uid) != int(QueueItemState::Processing)
                && worker.lastState(info.uid) != 0);

    const QList<Report> reports = worker.reportsFor(info.uid);
    QCOMPARE(reports.last().state, int(QueueItemState::Done));
    // At least the opening report, one progress report and the final one.
    QVERIFY(reports.size() >= 3);
    QCOMPARE(reports.first().state, int(QueueItemState::Processing));
    // The opening report carries an Int 0 and the later ones LongLong progress: the value type is
    // part of what is checked.
    QCOMPARE(reports.first().data.userType(), int(QMetaType::Int));
    QCOMPARE(reports.first().data.toInt(), 0);
    qint64 previous = -1;
    // Every report between the first and last is progress that grows strictly and stays at most
    // 1000.
    for (int i = 1; i < reports.size() - 1; ++i) {
        QCOMPARE(reports.at(i).state, int(QueueItemState::Processing));
        QCOMPARE(reports.at(i).data.userType(), int(QMetaType::LongLong));
        const qint64 progress = reports.at(i).data.toLongLong();
        QVERIFY2(progress > previous && progress <= 1000, qPrintable(QString::number(progress)));
        previous = progress;
    }

    const Probe result = probe(info.target);
    QCOMPARE(result.codecs, codecs);
    if (overlays) {
        // The white text mark spans the frame; the source has no white there.
        const double source = whiteShare(info.source, 2.0);
        const double converted = whiteShare(info.target, 1.0);
        QVERIFY2(source >= 0 && converted > source + 0.02,
                 qPrintable(QStringLiteral("%1 %2").arg(source).arg(converted)));
    }
    // 2.0 s expected from the trim, within 0.2 s.
    QVERIFY2(qAbs(result.duration - 2.0) < 0.2, qPrintable(QString::number(result.duration)));
}

void tst_ReelWorker::abortRemovesPartialOutput()
{
    // 30 s of work, so the abort arrives long before the end.
    const TranscodingInfo info = task(m_longClip, QStringLiteral("aborted.mp4"), 0, 30 * second);
    LinkedWorker worker;
    QVERIFY(worker.start());
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    QVERIFY(waitForProgressAndOutput(worker, info));

    QVERIFY(worker.send(LinkMessages::abortItems({info.uid})));
    QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Aborted));
    QVERIFY(!QFileInfo::exists(info.target));
    QVERIFY(!QFileInfo::exists(partialOf(info)));
    // The Aborted report carries no data.
    QVERIFY(!worker.reportsFor(info.uid).last().data.isValid());
}

void tst_ReelWorker::pauseAndResumeContinueSameFile()
{
    const TranscodingInfo info = task(m_longClip, QStringLiteral("paused.mp4"), 0, 8 * second);
    LinkedWorker worker;
    QVERIFY(worker.start());
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    QVERIFY(waitForProgressAndOutput(worker, info));

    QVERIFY(worker.send(LinkMessages::pauseItems({info.uid})));
    QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Paused));
    const qint64 pausedAt = worker.lastProgress(info.uid);
    // Index of the first report after the pause, read once the task is done.
    const int reportsWhenPaused = worker.reportsFor(info.uid).size();

    QVERIFY(worker.send(LinkMessages::resumeItem(info.uid)));
    QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Done));
    // A paused task does no work: the next report is the resume's, with the
    // progress reached before the pause.
    const Report resumed = worker.reportsFor(info.uid).at(reportsWhenPaused);
    QCOMPARE(resumed.state, int(QueueItemState::Processing));
    QCOMPARE(resumed.data.userType(), int(QMetaType::LongLong));
    QCOMPARE(resumed.data.toLongLong(), pausedAt);

    const Probe result = probe(info.target);
    // The full 8 s trim is in the one output file.
    QVERIFY2(qAbs(result.duration - 8.0) < 0.2, qPrintable(QString::number(result.duration)));
}

void tst_ReelWorker::invalidTaskFailsAndCanBeReplaced_data()
{
    // Each row breaks the task in one way: an empty trim, no codec records at all, or two audio
    // records.
    QTest::addColumn<bool>("emptyTrim");
    QTest::addColumn<int>("videoRecords");
    QTest::addColumn<int>("audioRecords");

    QTest::newRow("start equals end") << true << 1 << 1;
    QTest::newRow("no records") << false << 0 << 0;
    QTest::newRow("two audio records") << false << 1 << 2;
}

void tst_ReelWorker::invalidTaskFailsAndCanBeReplaced()
{
    QFETCH(bool, emptyTrim);
    QFETCH(int, videoRecords);
    QFETCH(int, audioRecords);

    const TranscodingInfo valid = task(m_shortClip, QStringLiteral("replaced.mp4"), 0, second);
    // Removed first since every row writes this target, and an existing target fails a task.
    QFile::remove(valid.target);
    // Same uid as valid, so the valid task below replaces it under that uid.
    TranscodingInfo invalid = valid;
    if (emptyTrim)
        invalid.trimEnd = invalid.trimStart;
    invalid.video.clear();
    for (int i = 0; i < videoRecords; ++i)
        invalid.video.append(valid.video.first());
    invalid.audio.clear();
    for (int i = 0; i < audioRecords; ++i)
        invalid.audio.append(valid.audio.first());

    LinkedWorker worker;
    QVERIFY(worker.start());
    QVERIFY(worker.send(LinkMessages::addItem(invalid)));
    QTRY_COMPARE(worker.lastState(valid.uid), int(QueueItemState::Failed));
    // One report only: the task fails in validation and never reports Processing.
    QCOMPARE(worker.reportsFor(valid.uid).size(), 1);
    QVERIFY(readFile(worker.logFile()).contains("Error validating transcoding parameters!!!"));
    QVERIFY(!QFileInfo::exists(valid.target));

    // A failed task gives its place to a new one with the same identifier.
    QVERIFY(worker.send(LinkMessages::addItem(valid)));
    QTRY_COMPARE(worker.lastState(valid.uid), int(QueueItemState::Done));
    QVERIFY(QFileInfo(valid.target).size() > 0);
}

void tst_ReelWorker::inputThatIsNotMediaFails()
{
    const QString source = m_out.filePath(QStringLiteral("notmedia.mp4"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4 KiB of the letter x: a readable file with an mp4 name and no media in it.
    file.write(QByteArray(4096, 'x'));
    file.close();

    const TranscodingInfo info = task(source, QStringLiteral("fromtext.mp4"), 0, second);
    LinkedWorker worker;
    QVERIFY(worker.start());
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Failed));
    QVERIFY(readFile(worker.logFile()).contains("Report error creating transcoder!!!"));
    QCOMPARE(worker.lastFailure(info.uid),
             QStringLiteral("the source file is damaged or is no media file"));
    QVERIFY(!QFileInfo::exists(info.target));
}

// Each task fails at once, with a log line, and leaves the worker's one
// thread free: a source that blocks its open or an encoder that crashes
// would stop every task after it.
void tst_ReelWorker::unfitSourcesAndEncodersFailCleanly()
{
    // A FIFO with no writer: opening it for reading would block.
    const QString pipe = m_out.filePath(QStringLiteral("pipe.mp4"));
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    // A folder given a media file name.
    const QString folder = m_out.filePath(QStringLiteral("folder.mp4"));
    QVERIFY(QDir().mkpath(folder));
    // A playlist and a concat list that each name the pipe, so the refusal must also reach files
    // opened through another file.
    const QString playlist = m_out.filePath(QStringLiteral("piped.m3u8"));
    QVERIFY(writeFile(playlist, playlistOf("pipe.mp4", true)));
    const QString concat = m_out.filePath(QStringLiteral("piped.ffconcat"));
    QVERIFY(writeFile(concat, "ffconcat version 1.0\nfile pipe.mp4\n"));

    // One unfit task: logged must appear somewhere in the worker's log, and said is the exact
    // report text unless empty.
    struct Case
    {
        QByteArray name;
        QString source;
        QString target;
        QString videoEncoder;
        QString audioEncoder;
        QSize size;
        QByteArray logged;
        // What the report tells the user; any text where empty.
        QString said;
    };
    const QSize size(320, 180);
    // clang-format off
    QList<Case> cases{
        {"pipe", pipe, "pipe.mp4", "h264_mf", "aac_mf", size, "a pipe, not a file", "the source file cannot be read: a pipe, not a file"},
        {"folder", folder, "folder.mp4", "h264_mf", "aac_mf", size, "a folder, not a file", "the source file cannot be read: a folder, not a file"},
        {"playlist naming a pipe", playlist, "playlist.mp4", "h264_mf", "aac_mf", size, "Refused to open", "the source file cannot be read: a pipe, not a file (pipe.mp4, which it names)"},
        {"concat list naming a pipe", concat, "concat.mp4", "h264_mf", "aac_mf", size, "Cannot open input file", "the source file cannot be read"},
        {"endless device", "/dev/zero", "zero.mp4", "h264_mf", "aac_mf", size, "a device, not a file", ""},
        {"audio encoder for video", m_shortClip, "aac.mp4", "aac", "aac_mf", size, "Encoder aac makes no video", "the chosen encoder does not fit the output format"},
        {"video encoder for audio", m_shortClip, "x264.mp4", "h264_mf", "libx264", size, "Encoder libx264 makes no audio", "the chosen encoder does not fit the output format"},
        {"subtitle encoder for video", m_shortClip, "srt.mkv", "srt", "aac_mf", size, "Encoder srt makes no video", ""},
        {"codec the container cannot hold", m_shortClip, "raw.mp4", "rawvideo", "aac_mf", size, "Encoder rawvideo makes rawvideo which the container mp4 cannot hold", "the chosen encoder does not fit the output format"},
        {"encoder that corrupts memory", m_shortClip, "rpza.mov", "rpza", "aac_mf", QSize(322, 182), "Encoder rpza is refused", ""},
        {"hardware frames only", m_shortClip, "vaapi.mp4", "h264_vaapi", "aac_mf", size, "Cannot open encoder h264_vaapi", ""},
        {"frame too small for the encoder", m_shortClip, "svt.mkv", "libsvtav1", "aac_mf", QSize(30, 30), "Cannot open video encoder", ""},
        {"encoder that hangs unless it got a frame", m_shortClip, "svt.mov", "libsvtav1", "aac_mf", size, "Error occurred when opening output file", ""},
        {"missing folder", m_shortClip, "missing/folder.mp4", "h264_mf", "aac_mf", size, "Could not open output file", "the output file cannot be written: its folder does not exist"},
    };
    // clang-format on
    // Read on and on, a loop of playlists would hold the worker's thread for
    // good and its memory would grow without end; FFmpeg breaks on a playlist
    // of segments and playlists. They go first, so that what they cost is
    // measured alone.
    const QList<MediaFixtures::RefusedPlaylist> playlists = m_media.makeRefusedPlaylists();
    // The fixtures' refused playlists make the first cases, inserted at indices 0 onward, with
    // their problem texts as the expected report.
    QVERIFY(!playlists.isEmpty());
    for (int i = 0; i < playlists.size(); ++i) {
        const MediaFixtures::RefusedPlaylist &playlist = playlists.at(i);
        cases.insert(i,
                     {playlist.row.toUtf8(), playlist.path, QStringLiteral("playlist%1.mp4").arg(i),
                      "h264_mf", "aac_mf", size, playlist.problem.toUtf8(),
                      QStringLiteral("the source file cannot be read: ") + playlist.problem});
    }
    // Read 100 times, one VOD of 20,000 segments would have FFmpeg hold
    // 2,000,000 records, gigabytes; it is refused once it holds the bound.
    // Measured apart from the loops.
    const QString productWords = QStringLiteral("the playlist names too many segments");
    // A master listing the same VOD 100 times.
    const QString product = m_media.write(
            QStringLiteral("product.m3u8"),
            "#EXTM3U\n"
                    + QByteArray("#EXT-X-STREAM-INF:BANDWIDTH=1000\nproduct-vod.m3u8\n")
                              .repeated(100));
    QVERIFY(!m_media.write(QStringLiteral("product-vod.m3u8"),
                           "#EXTM3U\n#EXT-X-TARGETDURATION:2\n"
                                   + QByteArray("#EXTINF:2,\nlive.ts\n").repeated(20000)
                                   + "#EXT-X-ENDLIST\n")
                     .isEmpty());
    QVERIFY(!product.isEmpty());
    // The product case comes right after the playlists, at the index equal to their count.
    const int productCase = playlists.size();
    cases.insert(productCase,
                 {"master naming a long VOD 100 times", product, "product.mp4", "h264_mf", "aac_mf",
                  size, productWords.toUtf8(),
                  QStringLiteral("the source file cannot be read: ") + productWords});
    // Root reads any file.
    if (::geteuid() != 0) {
        // Copied and then left with owner write permission only, so reading it is denied.
        const QString locked = m_out.filePath(QStringLiteral("locked.mp4"));
        QVERIFY(QFile::copy(m_shortClip, locked));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        cases.append({"unreadable file", locked, "locked.mp4", "h264_mf", "aac_mf", size,
                      "no permission to read the file",
                      "the source file cannot be read: no permission to read the file"});
    }

    LinkedWorker worker;
    QVERIFY(worker.start());
    // The transport hides its pid, so the child is found by name.
    const pid_t pid = childProcessNamed("reelworker");
    // Peak memory before any task; growth is measured from it.
    const qint64 peakBefore = peakMemoryOf(pid);
    QVERIFY(peakBefore > 0);
    QList<TranscodingInfo> sent;
    // All cases are sent in order, and tasks run one after another, so waiting for one case's
    // failure means all before it have ended.
    for (const Case &c : qAsConst(cases)) {
        TranscodingInfo info = task(c.source, QStringLiteral("unfit-") + c.target, 0, second);
        info.video.first().name = c.videoEncoder;
        info.video.first().resolution = c.size;
        info.audio.first().name = c.audioEncoder;
        QVERIFY(worker.send(LinkMessages::addItem(info)));
        sent.append(info);
        // Just after the last refused playlist: their cost alone must stay under 100 MiB.
        if (sent.size() == playlists.size()) {
            QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(info.uid), int(QueueItemState::Failed),
                                      WaitBound::ms());
            const qint64 growth = peakMemoryOf(pid) - peakBefore;
            QVERIFY2(growth < 100 * 1024 * 1024, qPrintable(QString::number(growth)));
        } else if (sent.size() == productCase + 1) {
            QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(info.uid), int(QueueItemState::Failed),
                                      WaitBound::ms());
            // What FFmpeg held before the refusal, with the playlists' own
            // demuxers: 114 MiB, 352 MiB with the sanitizer's bookkeeping.
            const qint64 growth = peakMemoryOf(pid) - peakBefore;
            qInfo("Peak growth of the worker after the product case: %lld MiB", growth >> 20);
            QVERIFY2(growth < 600 * 1024 * 1024, qPrintable(QString::number(growth)));
        }
    }
    // Uncompressed video is written in a pixel format its container names,
    // so that what is reported done can be read.
    QList<TranscodingInfo> uncompressed;
    // rawvideo in three containers, each of which must end Done and be read back as rawvideo.
    for (const char *container : {"avi", "mov", "mkv"}) {
        TranscodingInfo info = task(m_shortClip, QStringLiteral("uncompressed.") + container, 0,
                                    second);
        info.video.first().name = QStringLiteral("rawvideo");
        QVERIFY(worker.send(LinkMessages::addItem(info)));
        uncompressed.append(info);
    }
    // A valid task after all unfit ones shows the worker still converts.
    const TranscodingInfo valid = task(m_shortClip, QStringLiteral("afterunfit.mp4"), 0, second);
    QVERIFY(worker.send(LinkMessages::addItem(valid)));

    QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(valid.uid), int(QueueItemState::Done),
                              WaitBound::ms());
    QVERIFY(QFileInfo(valid.target).size() > 0);
    for (const TranscodingInfo &info : qAsConst(uncompressed)) {
        QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(info.uid), int(QueueItemState::Done),
                                  WaitBound::ms());
        QCOMPARE(probe(info.target).codecs.value(0), QStringLiteral("rawvideo"));
    }
    const QByteArray log = readFile(worker.logFile());
    // sent.at(i) is the task of cases.at(i), as both lists were filled in the same order.
    for (int i = 0; i < cases.size(); ++i) {
        const char *name = cases.at(i).name.constData();
        QVERIFY2(worker.lastState(sent.at(i).uid) == int(QueueItemState::Failed), name);
        QVERIFY2(log.contains(cases.at(i).logged), name);
        const QString said = worker.lastFailure(sent.at(i).uid);
        // An empty expected text accepts any reason, as long as there is one.
        QVERIFY2(cases.at(i).said.isEmpty() ? !said.isEmpty() : said == cases.at(i).said,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), said)));
        QVERIFY2(!QFileInfo::exists(sent.at(i).target), name);
    }
}

void tst_ReelWorker::failingMidwayRemovesPartialOutput()
{
    const TranscodingInfo info = task(m_longClip, QStringLiteral("full.mp4"), 0, 30 * second);
    LinkedWorker worker;
    // 256 KiB of output is far less than 30 s of video needs, so a write fails mid-way.
    QVERIFY(startWithFileSizeLimit(worker, 256 * 1024));
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Failed));
    // Progress came before the failure, so a partial file existed and had to be removed.
    QVERIFY(worker.lastProgress(info.uid) > 0);
    QCOMPARE(worker.lastFailure(info.uid),
             QStringLiteral("the output file cannot be written: it grew larger than the disk "
                            "allows"));
    QVERIFY(!QFileInfo::exists(info.target));
    QVERIFY(!QFileInfo::exists(partialOf(info)));
}

void tst_ReelWorker::unwritableEndIsNoSuccess()
{
    // A second of video stays in the encoder's look-ahead until the output
    // is finished, so half the size of a whole run is reached only then.
    TranscodingInfo info = task(m_shortClip, QStringLiteral("whole.mp4"), 0, second);
    {
        // Destroyed at the block's end, before the limited worker starts.
        LinkedWorker worker;
        QVERIFY(worker.start());
        QVERIFY(worker.send(LinkMessages::addItem(info)));
        QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Done));
    }
    const qint64 wholeSize = QFileInfo(info.target).size();
    QVERIFY(wholeSize > 0);

    // A new uid and target; the same source and trim give output of the same size.
    info.uid = QUuid::createUuid();
    info.target = m_out.filePath(QStringLiteral("cut.mp4"));
    LinkedWorker worker;
    // Half the whole size, which only the end of the run reaches.
    QVERIFY(startWithFileSizeLimit(worker, rlim_t(wholeSize / 2)));
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    QTRY_VERIFY(worker.lastState(info.uid) == int(QueueItemState::Done)
                || worker.lastState(info.uid) == int(QueueItemState::Failed));
    // Progress reached 1000, the full length, yet the task failed when its end could not be
    // written.
    QCOMPARE(worker.lastProgress(info.uid), qint64(1000));
    QCOMPARE(worker.lastState(info.uid), int(QueueItemState::Failed));
    QVERIFY(!QFileInfo::exists(info.target));
    QVERIFY(!QFileInfo::exists(partialOf(info)));
}

void tst_ReelWorker::pausedTaskKeepsItsPlace()
{
    // Frames sent together are handled before the worker's next step, so
    // the task never converts a frame here.
    const TranscodingInfo info = task(m_shortClip, QStringLiteral("heldback.mp4"), 0, second);
    // No codec records, so this task fails validation at once, yet it is still among the held
    // tasks a pause of all reaches.
    TranscodingInfo inert = info;
    inert.uid = QUuid::createUuid();
    inert.audio.clear();
    inert.video.clear();
    BareWorker worker;
    QVERIFY(worker.start());
    // Three frames in one write, all read before the task converts anything.
    worker.send({LinkMessages::addItem(info), LinkMessages::addItem(inert),
                 LinkMessages::pauseItems({info.uid})});
    // In order: info starts, inert fails, info pauses.
    QTRY_COMPARE(worker.reports.size(), 3);
    QCOMPARE(worker.reports.at(0).state, int(QueueItemState::Processing));
    QCOMPARE(worker.reports.at(1).state, int(QueueItemState::Failed));
    QCOMPARE(worker.reports.at(2).state, int(QueueItemState::Paused));

    // The paused task is not replaced, resuming it before any progress
    // reports -1, and an empty list pauses every held task, inert ones too.
    worker.send({LinkMessages::addItem(info), LinkMessages::resumeItem(info.uid),
                 LinkMessages::pauseItems({})});
    // Three more reports: the resume's Processing with -1, as no progress came yet, and two Paused
    // of unfixed order; the repeated addItem of the paused uid adds none.
    QTRY_COMPARE(worker.reports.size(), 6);
    const Report resumed = worker.reports.at(3);
    QCOMPARE(resumed.uid, info.uid);
    QCOMPARE(resumed.state, int(QueueItemState::Processing));
    QCOMPARE(resumed.data.userType(), int(QMetaType::LongLong));
    QCOMPARE(resumed.data.toLongLong(), qint64(-1));
    QCOMPARE(worker.reports.at(4).state, int(QueueItemState::Paused));
    QCOMPARE(worker.reports.at(5).state, int(QueueItemState::Paused));
    // Whichever of the two Paused reports is not info's must be inert's.
    QCOMPARE(worker.reports.at(4).uid == info.uid ? worker.reports.at(5).uid
                                                  : worker.reports.at(4).uid,
             inert.uid);

    // The unknown uid among them adds no report, so eight in all.
    worker.send({LinkMessages::abortItems({info.uid, inert.uid, QUuid::createUuid()})});
    QTRY_COMPARE(worker.reports.size(), 8);
    QCOMPARE(worker.lastState(info.uid), int(QueueItemState::Aborted));
    QCOMPARE(worker.lastState(inert.uid), int(QueueItemState::Aborted));
    QVERIFY(!QFileInfo::exists(info.target));
    QVERIFY(!QFileInfo::exists(partialOf(info)));
}

void tst_ReelWorker::endingWorkerRemovesUnfinishedOutput_data()
{
    QTest::addColumn<bool>("terminate");
    QTest::newRow("exit request") << false;
    QTest::newRow("SIGTERM") << true;
}

void tst_ReelWorker::endingWorkerRemovesUnfinishedOutput()
{
    QFETCH(bool, terminate);

    const TranscodingInfo info = task(m_longClip, QStringLiteral("unfinished.mp4"), 0, 30 * second);
    BareWorker worker;
    QVERIFY(worker.start());
    worker.send({LinkMessages::addItem(info)});
    // At least two reports, so the task is past its start.
    QTRY_VERIFY(worker.reports.size() >= 2);
    QTRY_VERIFY(QFileInfo(partialOf(info)).size() > 0);
    QVERIFY(!QFileInfo::exists(info.target));
    // Still mid-way when the worker is told to end.
    QCOMPARE(worker.lastState(info.uid), int(QueueItemState::Processing));

    if (terminate)
        ::kill(pid_t(worker.process.processId()), SIGTERM);
    else
        worker.send({exitPayload()});
    QVERIFY(worker.process.waitForFinished(WaitBound::ms()));
    QCOMPARE(worker.process.exitStatus(), QProcess::NormalExit);
    // Either way the worker ends normally with code 0, after removing the partial file.
    QCOMPARE(worker.process.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(info.target));
    QVERIFY(!QFileInfo::exists(partialOf(info)));
    // No report came after the progress: the task gets no final state when the worker ends.
    QCOMPARE(worker.lastState(info.uid), int(QueueItemState::Processing));
}

void tst_ReelWorker::existingTargetIsNeverTouched_data()
{
    QTest::addColumn<bool>("appearsMidway");
    QTest::newRow("there before the task") << false;
    QTest::newRow("appears while converting") << true;
}

// The target of a task is a free name; a file found there is the user's,
// whatever becomes of the task, and no broken output is left beside it.
void tst_ReelWorker::existingTargetIsNeverTouched()
{
    QFETCH(bool, appearsMidway);

    const TranscodingInfo info = task(m_longClip,
                                      appearsMidway ? QStringLiteral("appears.mp4")
                                                    : QStringLiteral("existing.mp4"),
                                      0, 8 * second);
    // NewOnly fails when the file exists, so this never overwrites; it writes the 7 bytes of "keep
    // me".
    const auto createExisting = [&info] {
        QFile existing(info.target);
        return existing.open(QIODevice::NewOnly) && existing.write("keep me") == 7;
    };
    if (!appearsMidway)
        QVERIFY(createExisting());

    LinkedWorker worker;
    QVERIFY(worker.start());
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    if (appearsMidway) {
        // Paused while the file appears, so the task cannot end before it.
        QVERIFY(waitForProgressAndOutput(worker, info));
        QVERIFY(worker.send(LinkMessages::pauseItems({info.uid})));
        QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Paused));
        QVERIFY(createExisting());
        QVERIFY(worker.send(LinkMessages::resumeItem(info.uid)));
    }
    // Both ways end in failure rather than an overwrite.
    QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Failed));
    QCOMPARE(readFile(info.target), QByteArray("keep me"));
    QVERIFY(!QFileInfo::exists(partialOf(info)));
    // The log names the moment: at the start the target is found, at the end the finished partial
    // cannot be moved onto it.
    QVERIFY(readFile(worker.logFile())
                    .contains(appearsMidway ? "Can't move the finished output"
                                            : "Target file exists"));
}

// A worker killed mid-task leaves only its partial output; the next worker
// removes it before it connects.
void tst_ReelWorker::killedWorkersOutputGoesAtNextStart()
{
    const TranscodingInfo info = task(m_longClip, QStringLiteral("crashed.mp4"), 0, 30 * second);
    {
        BareWorker worker;
        QVERIFY(worker.start());
        worker.send({LinkMessages::addItem(info)});
        // Output has started, so there is a partial file to leave behind.
        QTRY_VERIFY(QFileInfo(partialOf(info)).size() > 0);
        ::kill(pid_t(worker.process.processId()), SIGKILL);
        QVERIFY(worker.process.waitForFinished(WaitBound::ms()));
    }
    QVERIFY(QFileInfo::exists(partialOf(info)));
    QVERIFY(!QFileInfo::exists(info.target));

    BareWorker next;
    QVERIFY(next.start());
    // start returns once the new worker has connected, so the removal took place before that.
    QVERIFY(!QFileInfo::exists(partialOf(info)));
    QVERIFY(!QFileInfo::exists(info.target));
}

// Destroying the GUI's end of the link ends the worker's loop; it is not
// killed before it has removed its unfinished output.
void tst_ReelWorker::destroyedLinkLetsWorkerClean()
{
    const TranscodingInfo info = task(m_longClip, QStringLiteral("dropped.mp4"), 0, 30 * second);
    QString log;
    {
        LinkedWorker worker;
        QVERIFY(worker.start());
        QVERIFY(worker.send(LinkMessages::addItem(info)));
        QVERIFY(waitForProgressAndOutput(worker, info));
        // Taken inside the block because logFile needs the live LinkedWorker.
        log = worker.logFile();
    }
    QVERIFY(!QFileInfo::exists(partialOf(info)));
    QVERIFY(!QFileInfo::exists(info.target));
    // The log shows the worker took its exit path.
    QVERIFY(readFile(log).contains("Exit app request done"));
}

void tst_ReelWorker::hostilePayloadsAreRefused_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QUuid>("failedTask");

    const QUuid uid = QUuid::createUuid();
    // Each task row starts an AddItem frame with the task head for uid and places countBomb where
    // a list length is read, with zeros emptying the lists before it.
    const auto task = [&uid] { return RawPayload(LinkMessages::AddItem).taskHead(uid); };
    QTest::newRow("task: video records") << (task() << countBomb).pad(5).bytes << uid;
    QTest::newRow("task: audio records") << (task() << 0u << countBomb).pad(5).bytes << uid;
    QTest::newRow("task: overlay properties")
            << (task() << 0u << 0u << countBomb).pad(5).bytes << uid;
    // One overlay property, Text, whose value is a list claiming countBomb items.
    QTest::newRow("task: overlay list value")
            << (task() << 0u << 0u << 1u << qint32(PipObject::Property::Text)
                       << quint32(QMetaType::QVariantList) << qint8(0) << countBomb)
                       .pad(5)
                       .bytes
            << uid;
    // A brush value with a linear gradient whose stop count is countBomb.
    QTest::newRow("task: overlay gradient stops")
            << (task() << 0u << 0u << 1u << qint32(PipObject::Property::ForegroundBrush)
                       << quint32(QMetaType::QBrush) << qint8(0)
                       << quint8(Qt::LinearGradientPattern) << QColor(Qt::red)
                       << qint32(QGradient::LinearGradient) << qint32(QGradient::PadSpread)
                       << qint32(QGradient::LogicalMode) << qint32(QGradient::ColorInterpolation)
                       << countBomb)
                       .pad(5)
                       .bytes
            << uid;
    // Rows without a task expect no failed task, only the marker's report.
    QTest::newRow("abort") << (RawPayload(LinkMessages::AbortItems) << countBomb).pad(5).bytes
                           << QUuid();
    // The largest positive 32-bit count, in a short message.
    QTest::newRow("abort of 12 bytes")
            << (RawPayload(LinkMessages::AbortItems) << quint32(0x7fffffff)).pad(4).bytes
            << QUuid();
    QTest::newRow("pause") << (RawPayload(LinkMessages::PauseItems) << countBomb).pad(5).bytes
                           << QUuid();
    QTest::newRow("resume") << (RawPayload(LinkMessages::ResumeItems) << countBomb).pad(5).bytes
                            << QUuid();
    QTest::newRow("crash-reporter data")
            << (RawPayload(LinkMessages::CrashReporterParams) << countBomb).pad(5).bytes << QUuid();
}

// Counts that the payload cannot hold end no worker: the message is refused
// before anything is reserved, and the worker goes on with the next task.
void tst_ReelWorker::hostilePayloadsAreRefused()
{
    QFETCH(QByteArray, payload);
    QFETCH(QUuid, failedTask);

    BareWorker worker;
    QVERIFY(worker.start());
    const qint64 pid = worker.process.processId();
    const qint64 peakBefore = peakMemoryOf(pid);
    QVERIFY(peakBefore > 0);

    // The invalid task's report shows that the payload before it was read.
    TranscodingInfo marker;
    marker.uid = QUuid::createUuid();
    // Hostile payload and marker in one write, so the marker is read right after it.
    worker.send({payload, LinkMessages::addItem(marker)});
    QTRY_COMPARE(worker.lastState(marker.uid), int(QueueItemState::Failed));
    if (!failedTask.isNull())
        QCOMPARE(worker.lastState(failedTask), int(QueueItemState::Failed));
    // Under 100 MiB: nothing near countBomb entries was reserved.
    const qint64 growth = peakMemoryOf(pid) - peakBefore;
    QVERIFY2(growth < 100 * 1024 * 1024, qPrintable(QString::number(growth)));

    // Numbers beyond any encoder's range are clamped, not overflowed.
    TranscodingInfo valid = task(m_shortClip,
                                 QString::fromLatin1(QTest::currentDataTag())
                                                 .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                 .remove(QLatin1Char(':'))
                                         + QLatin1String(".mp4"),
                                 0, second / 5);
    // The largest qint32 as audio bitrate and video quality.
    valid.audio[0].bitrate = std::numeric_limits<qint32>::max();
    valid.video[0].quality = std::numeric_limits<qint32>::max();
    worker.send({LinkMessages::addItem(valid)});
    QTRY_VERIFY(worker.lastState(valid.uid) == int(QueueItemState::Done)
                || worker.lastState(valid.uid) == int(QueueItemState::Failed));
    // Done, not Failed: the values were brought into range.
    QCOMPARE(worker.lastState(valid.uid), int(QueueItemState::Done));
    // The worker is still running after all of it.
    QCOMPARE(worker.process.state(), QProcess::Running);
}

namespace {

// What a folder holds: each entry's name with its size and time of change.
QMap<QString, QPair<qint64, qint64>> folderState(const QString &path)
{
    // Hidden and system entries are listed too, and the change time catches a file rewritten at
    // the same size.
    QMap<QString, QPair<qint64, qint64>> state;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                           | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        state.insert(entry.fileName(), {entry.size(), entry.lastModified().toMSecsSinceEpoch()});
    return state;
}

} // namespace

void tst_ReelWorker::hostilePathsWriteOnlyTheTarget_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("container");
    // What the report says of a refused task; empty: the task is done.
    QTest::addColumn<QString>("refusal");

    // %1: the row's folder, which is also the worker's working folder; %2:
    // the port of a server that must see no connection.
    const QString clip = QStringLiteral("%1/clip.mp4");
    const QString localTarget = QStringLiteral(
            "the output file is not a local file given by its full path");
    const QString localSource = QStringLiteral(
            "the source file is not a local file given by its full path");
    const QString tooLong = QStringLiteral("the output file name is too long");
    // A string of one NUL character, spliced into names below.
    const QString nul(QChar(0));
    // clang-format off
    QTest::newRow("DASH name, mp4 container") << clip << "%1/x.mpd" << "mp4" << QString();
    QTest::newRow("HLS name, mp4 container") << clip << "%1/x.m3u8" << "mp4" << QString();
    QTest::newRow("DASH container") << clip << "%1/x.mpd" << "dash" << "the output format \"dash\" is not one this program writes";
    QTest::newRow("HLS container") << clip << "%1/x.m3u8" << "hls" << "the output format \"hls\" is not one this program writes";
    QTest::newRow("TCP target") << clip << "tcp://127.0.0.1:%2/x.mp4" << "mp4" << localTarget;
    QTest::newRow("HTTP target") << clip << "http://127.0.0.1:%2/x.mp4" << "mp4" << localTarget;
    QTest::newRow("file: target") << clip << "file:%1/x.mp4" << "mp4" << localTarget;
    // A relative name would resolve against the worker's working folder, the row's folder, where
    // x.mp4 is the user's.
    QTest::newRow("relative target") << clip << "x.mp4" << "mp4" << localTarget;
    QTest::newRow("HTTP source") << "http://127.0.0.1:%2/clip.mp4" << "%1/x.mp4" << "mp4" << localSource;
    QTest::newRow("file: source") << "file:" + clip << "%1/x.mp4" << "mp4" << localSource;
    QTest::newRow("relative source") << "clip.mp4" << "%1/x.mp4" << "mp4" << localSource;
    // The system would read the names up to the NUL: the user's x.mp4.
    QTest::newRow("NUL in the target") << clip << "%1/x.mp4" + nul + ".mkv" << "mp4" << "the output file name contains a NUL character";
    QTest::newRow("NUL in the source") << clip + nul + "/x" << "%1/y.mp4" << "mp4" << "the source file name contains a NUL character";
    // A 264-character file name.
    QTest::newRow("name too long") << clip << "%1/" + QString(260, 'n') + ".mp4" << "mp4" << tooLong;
    // A 242-character name, all but two characters of it in the extension.
    QTest::newRow("extension too long for the partial name") << clip << "%1/y." + QString(240, 'e') << "mp4" << tooLong;
    // clang-format on
}

// A task is data: whatever its paths and container say, the worker writes
// the one target file or nothing, opens no connection, and changes no other
// file of the folder (such as those a DASH or HLS muxer would write).
void tst_ReelWorker::hostilePathsWriteOnlyTheTarget()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, container);
    QFETCH(QString, refusal);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(m_shortClip, folder.filePath(QStringLiteral("clip.mp4"))));
    // Files a DASH muxer, an HLS muxer or a name cut at a NUL would write over, each holding "the
    // user's".
    for (const char *name : {"init-stream0.m4s", "chunk-stream0-00001.m4s", "x0.ts", "x.mp4"}) {
        QFile user(folder.filePath(QLatin1String(name)));
        QVERIFY(user.open(QIODevice::WriteOnly) && user.write("the user's") > 0);
    }
    // Recorded once the user's files exist, compared at the end.
    const auto before = folderState(folder.path());
    // Listening on a free local port; a connection the worker made would queue here.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const auto expand = [&](const QString &form) {
        return QString(form)
                .replace(QLatin1String("%1"), folder.path())
                .replace(QLatin1String("%2"), QString::number(server.serverPort()));
    };

    TranscodingInfo info = task(expand(source), QStringLiteral("unused.mp4"), 0, second / 5);
    info.target = expand(target);
    info.container = container;
    LinkedWorker worker;
    const QString workingFolder = QDir::currentPath();
    // The worker inherits the working folder at start, so relative names point into the row's
    // folder; the test's own folder is restored before the start is checked, so a failed start
    // cannot leave it changed.
    QVERIFY(QDir::setCurrent(folder.path()));
    const bool started = worker.start();
    QVERIFY(QDir::setCurrent(workingFolder));
    QVERIFY(started);
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    QTRY_VERIFY(worker.lastState(info.uid) == int(QueueItemState::Done)
                || worker.lastState(info.uid) == int(QueueItemState::Failed));

    // A connection would be waiting by now: the worker opens its files
    // before it reports.
    QVERIFY(!server.waitForNewConnection(0));
    auto after = folderState(folder.path());
    if (refusal.isEmpty()) {
        QCOMPARE(worker.lastState(info.uid), int(QueueItemState::Done));
        const QString written = QFileInfo(info.target).fileName();
        // The target is the one entry allowed to be new, and exactly one entry must go.
        QVERIFY(after.remove(written) == 1);
        QCOMPARE(probe(info.target).codecs, (QStringList{"h264", "aac"}));
    } else {
        QCOMPARE(worker.lastFailure(info.uid), refusal);
    }
    // Every other entry is as it was: name, size and change time.
    QCOMPARE(after, before);
}

void tst_ReelWorker::sourceSwappedForPipe_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("said");

    QTest::newRow("before its one open") << "open" << int(QueueItemState::Failed)
                                         << "the source file cannot be read: a pipe, not a file";
    // What was opened is read: the name is never opened again.
    QTest::newRow("once it is open") << "opened" << int(QueueItemState::Done) << QString();
}

// Nobody writes to the pipe: an open of it that waits would stop the worker
// for good. Whenever the name is swapped, the task ends and the worker goes
// on answering.
void tst_ReelWorker::sourceSwappedForPipe()
{
    QFETCH(QString, moment);
    QFETCH(int, state);
    QFETCH(QString, said);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("swapped.mp4"));
    QVERIFY(QFile::copy(m_shortClip, source));
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);

    BareWorker worker;
    // The shim swaps the source name for the pipe at the moment the row names.
    QVERIFY(worker.start({{QStringLiteral("REEL_SHIM_SWAP_PATH"), source},
                          {QStringLiteral("REEL_SHIM_SWAP_PIPE"), pipe},
                          {QStringLiteral("REEL_SHIM_SWAP_WHEN"), moment}}));
    TranscodingInfo info = task(source, QStringLiteral("swapped.mp4"), 0, second / 5);
    info.target = folder.filePath(QStringLiteral("out.mp4"));
    worker.send({LinkMessages::addItem(info)});
    QTRY_VERIFY(worker.lastState(info.uid) == int(QueueItemState::Done)
                || worker.lastState(info.uid) == int(QueueItemState::Failed));
    QCOMPARE(worker.lastState(info.uid), state);
    if (!said.isEmpty())
        QCOMPARE(worker.lastFailure(info.uid), said);
    // The swap took place.
    QVERIFY(!QFileInfo(source).isFile() && !QFileInfo::exists(pipe));

    // A task with only a uid fails validation at once; its report shows the worker still answers.
    TranscodingInfo ping;
    ping.uid = QUuid::createUuid();
    worker.send({LinkMessages::addItem(ping)});
    QTRY_COMPARE(worker.lastState(ping.uid), int(QueueItemState::Failed));
}

void tst_ReelWorker::abortOrExitEndsHeldOpening_data()
{
    QTest::addColumn<bool>("exit");
    QTest::newRow("abort") << false;
    QTest::newRow("exit request") << true;
}

// A source that holds the worker's thread while it is opened (here for
// minutes) is left when told: an abort ends the opening, and the worker
// goes on answering; an exit request ends the worker as it ends an idle
// one, the watchdog never acting.
void tst_ReelWorker::abortOrExitEndsHeldOpening()
{
    QFETCH(bool, exit);

    const TranscodingInfo info = task(m_heldSource,
                                      exit ? QStringLiteral("held-exit.mp4")
                                           : QStringLiteral("held-abort.mp4"),
                                      0, second);
    // Counts opens of the held source, so the test acts only once the worker is inside the
    // opening.
    FileOpens opens(m_heldSource);
    QVERIFY(opens.isValid());
    LinkedWorker worker;
    QVERIFY(worker.start(slowHeldSource));
    // Spying before the task is sent, so the close cannot be missed.
    QSignalSpy closed(&worker.handler(), &RemoteHandler::handlerClosed);
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    QTRY_VERIFY_WITH_TIMEOUT(opens.count() >= 1, WaitBound::ms());
    if (exit) {
        // The transport's own exit request, as the GUI ends a worker.
        worker.handler().sendExitRequest();
        QVERIFY(closed.wait(WaitBound::ms()));
        // Ended while opening, the task sent no report at all, not even its opening Processing.
        QVERIFY(worker.reportsFor(info.uid).isEmpty());
        QVERIFY(!readFile(worker.logFile()).contains("ending the worker"));
    } else {
        QVERIFY(worker.send(LinkMessages::abortItems({info.uid})));
        QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(info.uid), int(QueueItemState::Aborted),
                                  WaitBound::ms());
        // Stopped, the opening is no failure of its own.
        QCOMPARE(worker.reportsFor(info.uid).size(), 1);
        TranscodingInfo ping;
        ping.uid = QUuid::createUuid();
        QVERIFY(worker.send(LinkMessages::addItem(ping)));
        QTRY_COMPARE(worker.lastState(ping.uid), int(QueueItemState::Failed));
    }
    QVERIFY(!QFileInfo::exists(info.target));
    QVERIFY(!QFileInfo::exists(partialOf(info)));
}

// A playlist as large as one may be is read whole before FFmpeg reads it,
// and then by FFmpeg. An abort stops either reading where it is: sent with
// the task, it is heard during the first, which the worker leaves before
// the file's end. The worker goes on with the next task. Sparse, the file
// takes no room.
void tst_ReelWorker::abortStopsReadingOfLargePlaylist()
{
    const QString sparse = m_media.path(QStringLiteral("sparse.m3u8"));
    QFile file(sparse);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(playlistOf("live.ts", false)) > 0);
    QVERIFY(file.resize(NestedPlaylists::MostPlaylistTextBytes));
    file.close();
    const TranscodingInfo info = task(sparse, QStringLiteral("sparse.mp4"), 0, second);
    FileOpens opens(sparse);
    QVERIFY(opens.isValid());
    BareWorker worker;
    QVERIFY(worker.start());
    const qint64 pid = worker.process.processId();
    // Bytes the worker read before the task, subtracted below.
    const qint64 readBefore = bytesReadBy(pid);
    QVERIFY(readBefore >= 0);
    worker.send({LinkMessages::addItem(info), LinkMessages::abortItems({info.uid})});
    QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(info.uid), int(QueueItemState::Aborted),
                              WaitBound::ms());
    const qint64 read = bytesReadBy(pid) - readBefore;
    qInfo("%lld KiB read", read >> 10);
    QVERIFY(opens.count() >= 1);
    // Fewer bytes than the file holds: the first reading stopped before the file's end.
    QVERIFY2(read < NestedPlaylists::MostPlaylistTextBytes, qPrintable(QString::number(read)));
    // Exactly one report for the task, the Aborted one.
    QCOMPARE(std::count_if(worker.reports.cbegin(), worker.reports.cend(),
                           [&info](const Report &report) { return report.uid == info.uid; }),
             1);
    QVERIFY(!QFileInfo::exists(info.target));

    const TranscodingInfo next = task(m_shortClip, QStringLiteral("aftersparse.mp4"), 0, second / 5);
    worker.send({LinkMessages::addItem(next)});
    QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(next.uid), int(QueueItemState::Done),
                              WaitBound::ms());
}

// FFmpeg would decode the pictures of every variant of a master while it
// reads the streams' information; the worker reads one, and a hundred
// variants cost little more than one.
void tst_ReelWorker::masterIsConvertedFromOneVariant()
{
    MediaFixtures::Clip clip;
    // 1080p pictures make decoding each variant costly, so extra decoded variants would show in
    // memory.
    clip.size = QSize(1920, 1080);
    clip.frames = 25;
    clip.audioChannels = 2;
    QVERIFY(!m_media.make(QStringLiteral("v1080.ts"), clip).isEmpty());
    QVERIFY(!m_media.write(QStringLiteral("v1080.m3u8"), playlistOf("v1080.ts", true)).isEmpty());
    const QByteArray variant = "#EXT-X-STREAM-INF:BANDWIDTH=1000\nv1080.m3u8\n";
    const QStringList masters{m_media.write(QStringLiteral("one-variant.m3u8"),
                                            "#EXTM3U\n" + variant),
                              m_media.write(QStringLiteral("hundred-variants.m3u8"),
                                            "#EXTM3U\n" + variant.repeated(100))};
    // write gives an empty path on failure.
    QVERIFY(!masters.contains(QString()));

    QList<qint64> growths;
    for (const QString &master : masters) {
        // A new worker per master, so each peak is measured from a fresh start.
        LinkedWorker worker;
        QVERIFY(worker.start());
        const pid_t pid = childProcessNamed("reelworker");
        const qint64 peakBefore = peakMemoryOf(pid);
        QVERIFY(peakBefore > 0);
        const TranscodingInfo info = task(master, QFileInfo(master).baseName() + ".mp4", 0, second);
        QVERIFY(worker.send(LinkMessages::addItem(info)));
        QTRY_VERIFY(worker.lastState(info.uid) == int(QueueItemState::Done)
                    || worker.lastState(info.uid) == int(QueueItemState::Failed));
        QCOMPARE(worker.lastState(info.uid), int(QueueItemState::Done));
        growths << peakMemoryOf(pid) - peakBefore;
    }
    qInfo("Peak growth of the worker: %lld MiB for one variant, %lld MiB for a hundred",
          growths.at(0) >> 20, growths.at(1) >> 20);
    // A hundred variants may cost at most 100 MiB more than one, plus what the sanitizer keeps.
    QVERIFY2(growths.at(1) < growths.at(0) + (qint64(100) << 20) + SanitizerKeptBytes,
             qPrintable(QString::number(growths.at(1) >> 20)));
}

void tst_ReelWorker::liveSourceConvertsAsListed_data()
{
    QTest::addColumn<QByteArray>("text");
    // A writer moves the playlist on by a segment, again and again, as a
    // live stream does.
    QTest::addColumn<bool>("moving");
    // What takes the playlist's place once the worker opened it.
    QTest::addColumn<QByteArray>("replacement");
    // The writer deletes every segment listed once the worker opened its
    // source: at the first open of its output, before it converts a frame.
    QTest::addColumn<bool>("segmentsDeleted");
    QTest::addColumn<double>("seconds");
    // A segment that the worker's log names as passed over; empty for none.
    QTest::addColumn<QString>("passedOver");

    // The same window with its first segment renamed to a file that does not exist.
    const QByteArray gone = liveWindow(0, 3).replace("onair0.ts", "gone.ts");
    const QByteArray master = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nonair.m3u8\n";
    // 4 KiB of pseudo-random bytes from a linear congruential sequence seeded with 2024, each byte
    // taken from bits 16 to 23 of the state, the same in every run.
    QByteArray noise(4096, 0);
    quint32 value = 2024;
    for (char &byte : noise) {
        value = value * 1103515245u + 12345u;
        byte = char(value >> 16);
    }
    // More segments than an input holds, of a fifth of a second each; the
    // playlist itself is one of the files held.
    const int listed = HeldSegments::MostHeld + 8;
    const int held = HeldSegments::MostHeld - 1;
    // Segments of 0.2 s: a keyframe every 5 frames at 25 a second starts each one.
    QVERIFY(!m_media.makeWith(QStringLiteral("many%d.ts"),
                              {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1")
                                       .arg(listed * 0.2),
                               QStringLiteral("-c:v"), QStringLiteral("libx264"),
                               QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                               QStringLiteral("-g"), QStringLiteral("5"), QStringLiteral("-f"),
                               QStringLiteral("segment"), QStringLiteral("-segment_time"),
                               QStringLiteral("0.2")})
                     .isEmpty());
    QByteArray many = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
    for (int i = 0; i < listed; ++i)
        many += "#EXTINF:0.2,\nmany" + QByteArray::number(i) + ".ts\n";
    // clang-format off
    QTest::newRow("static live playlist") << liveWindow(0, 3) << false << QByteArray() << false << 3.0 << "";
    QTest::newRow("live playlist its writer moves on") << liveWindow(0, 5) << true << QByteArray() << false << 5.0 << "";
    QTest::newRow("live playlist whose first segment is not there") << gone << false << QByteArray() << false << 2.0 << "";
    QTest::newRow("the same text ended") << gone + "#EXT-X-ENDLIST\n" << false << QByteArray() << false << 2.0 << "";
    QTest::newRow("live playlist turned into a master") << liveWindow(0, 3) << false << master << false << 3.0 << "";
    QTest::newRow("live playlist turned into random bytes") << liveWindow(0, 3) << false << noise << false << 3.0 << "";
    QTest::newRow("live window whose segments go once the worker opened it") << liveWindow(0, 5) << false << QByteArray() << true << 5.0 << "";
    // Converted are many0.ts up to the one before index held, so the first segment passed over is
    // the one numbered held.
    QTest::newRow("live playlist of more segments than are held") << many << false << QByteArray() << false << held * 0.2
                                                                   << QStringLiteral("many%1.ts").arg(held);
    // clang-format on
}

// A live playlist is converted as it is listed when the worker opens it, as
// if it ended there: the task shows its progress from the start, ends, and
// its output holds what was listed, while the playlist goes on changing or
// is replaced, and its segments are deleted. A segment it lists that is not
// there is passed over, as in the same text ended, and so are those listed
// past the segments an input holds.
void tst_ReelWorker::liveSourceConvertsAsListed()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, moving);
    QFETCH(QByteArray, replacement);
    QFETCH(bool, segmentsDeleted);
    QFETCH(double, seconds);
    QFETCH(QString, passedOver);

    // Row tag with each run of non-word characters made into '-', usable as a file and folder
    // name.
    const QString row = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("\\W+")),
                                         QStringLiteral("-"));
    // Segments to delete are copies of their own, beside the playlist.
    QStringList segments;
    // Copies in a folder of the row, so deleting them leaves the shared onair files for other
    // rows.
    if (segmentsDeleted) {
        QVERIFY(QDir().mkpath(m_media.path(row)));
        for (const QByteArray &line : text.split('\n')) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            segments << m_media.path(row + QLatin1Char('/') + QString::fromUtf8(line));
            QVERIFY(QFile::copy(m_media.path(QString::fromUtf8(line)), segments.last()));
        }
    }
    // Inside that folder when segments are deleted, so its relative names point at the copies.
    const QString live = m_media.write(row
                                               + (segmentsDeleted ? QStringLiteral("/live.m3u8")
                                                                  : QStringLiteral(".m3u8")),
                                       text);
    QVERIFY(!live.isEmpty());
    // A new text goes in whole: written beside, then moved over the playlist.
    const auto put = [&live](const QByteArray &content) {
        // rename replaces the playlist in one step, so a reader sees the old or the new text,
        // never a half-written one.
        const QString beside = live + QStringLiteral(".new");
        return writeFile(beside, content)
                && ::rename(QFile::encodeName(beside).constData(),
                            QFile::encodeName(live).constData())
                == 0;
    };
    int first = 0;
    QTimer writer;
    // Each tick moves the window one segment on, stopping at first = 15, the last window of five
    // within onair0 to onair19.
    QObject::connect(&writer, &QTimer::timeout, [&] {
        if (first + 5 < OnAirSegments)
            put(liveWindow(++first, 5));
    });
    if (moving)
        writer.start(100);

    FileOpens opens(live);
    QVERIFY(opens.isValid());
    // Trimmed to the input's end: all of what is listed.
    const TranscodingInfo info = task(live, row + QStringLiteral(".mp4"), 0,
                                      TranscodingInfo::InputEnd);
    QMap<QString, QString> shim;
    // The shim deletes the copies when the partial output is first opened.
    if (segmentsDeleted)
        shim = {{QStringLiteral("REEL_SHIM_DELETE_AT"), QFileInfo(partialOf(info)).fileName()},
                {QStringLiteral("REEL_SHIM_DELETE"), segments.join(QLatin1Char(':'))}};
    LinkedWorker worker;
    QVERIFY(worker.start(shim));
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    // The replacement waits for the worker's first open of the playlist.
    if (!replacement.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(opens.count() >= 1, WaitBound::ms());
        QVERIFY(put(replacement));
    }
    QTRY_VERIFY_WITH_TIMEOUT(worker.lastState(info.uid) == int(QueueItemState::Done)
                                     || worker.lastState(info.uid) == int(QueueItemState::Failed),
                             WaitBound::ms());
    writer.stop();
    QVERIFY2(worker.lastState(info.uid) == int(QueueItemState::Done),
             qPrintable(worker.lastFailure(info.uid)));
    for (const QString &segment : qAsConst(segments))
        QVERIFY(!QFileInfo::exists(segment));
    // Its progress came as it was converted, not all at its end.
    const QList<Report> reports = worker.reportsFor(info.uid);
    QVERIFY(std::any_of(reports.cbegin(), reports.cend(), [](const Report &report) {
        return report.state == int(QueueItemState::Processing) && report.data.toInt() > 0
                && report.data.toInt() < 1000;
    }));
    // Within 0.1 s of what the row says was listed.
    const Probe output = probe(info.target);
    QVERIFY2(qAbs(output.duration - seconds) <= 0.1, qPrintable(QString::number(output.duration)));
    if (!passedOver.isEmpty()) {
        const QString log = QString::fromUtf8(readFile(worker.logFile()));
        // The log names the segment by its full path.
        QVERIFY2(log.contains(QStringLiteral("Passed over %1 for").arg(m_media.path(passedOver))),
                 qPrintable(worker.logFile()));
    }
}

void tst_ReelWorker::requestsSentWithTheTaskReachItsWait_data()
{
    QTest::addColumn<QString>("sentWith");
    QTest::addColumn<int>("state"); // what it brings; 0: nothing
    QTest::addColumn<bool>("resume");
    QTest::addColumn<QString>("then"); // abort, exit, or nothing

    const int aborted = int(QueueItemState::Aborted);
    const int paused = int(QueueItemState::Paused);
    QTest::newRow("abort") << "abort" << aborted << false << "";
    QTest::newRow("pause, then abort") << "pause" << paused << false << "abort";
    QTest::newRow("pause of all, resume, then abort") << "pause all" << paused << true << "abort";
    QTest::newRow("request for another task, then exit") << "other" << 0 << false << "exit";
}

// Frames that reach the worker in one read with a task wait in the link's
// buffer while the task's source holds the worker (here for minutes): a
// request among them, or sent after them, still stops the wait. Resumed,
// the task starts again.
void tst_ReelWorker::requestsSentWithTheTaskReachItsWait()
{
    QFETCH(QString, sentWith);
    QFETCH(int, state);
    QFETCH(bool, resume);
    QFETCH(QString, then);

    const QString row = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("\\W+")),
                                         QStringLiteral("-"));
    const TranscodingInfo info = task(m_heldSource, QStringLiteral("sentwith-%1.mp4").arg(row), 0,
                                      second);
    // "other" is a resume of a uid the worker never saw.
    const QByteArray request = sentWith == QLatin1String("abort")
            ? LinkMessages::abortItems({info.uid})
            : sentWith == QLatin1String("pause") ? LinkMessages::pauseItems({info.uid})
            : sentWith == QLatin1String("pause all")
            ? LinkMessages::pauseItems({})
            : LinkMessages::resumeItem(QUuid::createUuid());
    FileOpens opens(m_heldSource);
    QVERIFY(opens.isValid());
    BareWorker worker;
    QVERIFY(worker.start(slowHeldSource));
    worker.send({LinkMessages::addItem(info), request});
    // With state 0 the request should bring nothing, so there is nothing to wait for.
    if (state != 0)
        QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(info.uid), state, WaitBound::ms());
    if (resume) {
        // Opens counted so far; a resumed task opens its source again.
        const int before = opens.count();
        worker.send({LinkMessages::resumeItem(info.uid)});
        QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Processing));
        QTRY_VERIFY_WITH_TIMEOUT(opens.count() > before, WaitBound::ms());
    }
    if (then == QLatin1String("exit")) {
        // The task is inside its opening when the exit request comes.
        QTRY_VERIFY_WITH_TIMEOUT(opens.count() >= 1, WaitBound::ms());
        worker.send({exitPayload()});
        QVERIFY(worker.process.waitForFinished(WaitBound::ms()));
        QCOMPARE(worker.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(worker.process.exitCode(), 0);
    } else if (then == QLatin1String("abort")) {
        worker.send({LinkMessages::abortItems({info.uid})});
        QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(info.uid), int(QueueItemState::Aborted),
                                  WaitBound::ms());
    }
    // No report of the task is Failed: leaving the held opening is not a failure.
    for (const Report &report : qAsConst(worker.reports)) {
        QVERIFY2(report.uid != info.uid || report.state != int(QueueItemState::Failed),
                 qPrintable(report.data.toString()));
    }
    QVERIFY(!QFileInfo::exists(info.target));
    QVERIFY(!QFileInfo::exists(partialOf(info)));
    if (then == QLatin1String("exit"))
        return;

    const TranscodingInfo next = task(m_shortClip, QStringLiteral("afterwait.mp4"), 0, second / 5);
    // afterwait.mp4 is shared by all rows, and an existing target would fail the task.
    QFile::remove(next.target);
    worker.send({LinkMessages::addItem(next)});
    QTRY_COMPARE_WITH_TIMEOUT(worker.lastState(next.uid), int(QueueItemState::Done),
                              WaitBound::ms());
    QCOMPARE(worker.process.state(), QProcess::Running);
}

// SVT-AV1 told to drain before it got a frame waits for good. Here the
// audio encoder fails the first frame (AC-3 finds no bit allocation for six
// channels in 2 kbit/s), which comes before any picture, so the output is
// finished with the video encoder still empty.
void tst_ReelWorker::encoderWithoutFramesDoesNotHoldTheWorker()
{
    TranscodingInfo info = task(m_shortClip, QStringLiteral("svtnoframe.mkv"), 0, second);
    info.video.first().name = QStringLiteral("libsvtav1");
    info.audio.first().name = QStringLiteral("ac3");
    // 2 kbit/s for six channels.
    info.audio.first().bitrate = 2;
    info.audio.first().channels = 6;
    BareWorker worker;
    QVERIFY(worker.start());
    worker.send({LinkMessages::addItem(info)});
    QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Failed));
    QCOMPARE(worker.lastFailure(info.uid),
             QStringLiteral("the encoder could not convert the source with these settings"));

    TranscodingInfo ping;
    ping.uid = QUuid::createUuid();
    worker.send({LinkMessages::addItem(ping)});
    QTRY_COMPARE(worker.lastState(ping.uid), int(QueueItemState::Failed));
    // The worker still ends normally when asked.
    worker.send({exitPayload()});
    QVERIFY(worker.process.waitForFinished(WaitBound::ms()));
    QCOMPARE(worker.process.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(info.target));
    QVERIFY(!QFileInfo::exists(partialOf(info)));
}

void tst_ReelWorker::stuckConversionEndsWhenTold_data()
{
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("reported");

    QTest::newRow("exit request") << "exit" << true;
    // With the link closed no report can arrive.
    QTest::newRow("link closed") << "close" << false;
    QTest::newRow("SIGTERM") << "terminate" << true;
}

// A muxer whose write never returns holds the worker's one thread; told to
// end, the worker still ends, removes its partial output and, where the
// link stands, says why the task failed.
void tst_ReelWorker::stuckConversionEndsWhenTold()
{
    QFETCH(QString, told);
    QFETCH(bool, reported);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString stuck = folder.filePath(QStringLiteral("stuck"));
    const TranscodingInfo info = task(m_longClip, QStringLiteral("stuck.mp4"), 0, 30 * second);
    BareWorker worker;
    // The shim makes writes to the partial file, matched by name, never return, and creates the
    // mark file once one hangs.
    QVERIFY(worker.start(
            {{QStringLiteral("REEL_SHIM_HANG_WRITES"), QFileInfo(partialOf(info)).fileName()},
             {QStringLiteral("REEL_SHIM_HANG_MARK"), stuck}}));
    worker.send({LinkMessages::addItem(info)});
    // The mark shows the worker is now held in a write.
    QTRY_VERIFY(QFileInfo::exists(stuck));
    QVERIFY(QFileInfo::exists(partialOf(info)));

    if (told == QLatin1String("exit"))
        worker.send({exitPayload()});
    else if (told == QLatin1String("close"))
        worker.closeLink();
    else
        ::kill(pid_t(worker.process.processId()), SIGTERM);
    QVERIFY(worker.process.waitForFinished(WaitBound::ms()));
    QCOMPARE(worker.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(worker.process.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(partialOf(info)));
    QVERIFY(!QFileInfo::exists(info.target));
    // The Failed report may be read after the process ended, from what waits in the socket.
    if (reported) {
        QTRY_COMPARE(worker.lastState(info.uid), int(QueueItemState::Failed));
        QCOMPARE(worker.lastFailure(info.uid), QStringLiteral("the encoder stopped responding"));
    }
}

void tst_ReelWorker::missingArgumentExitsWithMinusOne()
{
    QProcess process;
    process.start(QString::fromLatin1(workerPath), QStringList());
    QVERIFY(process.waitForFinished(WaitBound::ms()));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // exit(-1) is seen as 255, as only the low 8 bits of the status reach the parent.
    QCOMPARE(process.exitCode(), 255);
}

void tst_ReelWorker::crashReportCarriesGuiParameters()
{
    // A minimal settings file whose path the crash report must name.
    const QString settingsFile = m_out.filePath(QStringLiteral("reelforge.ini"));
    QFile settings(settingsFile);
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\n");
    settings.close();
    const QString machineId = QStringLiteral("machine-42");
    // A path the report must name; the file itself is not created.
    const QString dxdiag = logDir() + QStringLiteral("/dxdiag.txt");

    BareWorker worker;
    QVERIFY(worker.start());
    // The failed task's report shows that the parameters before it were applied.
    TranscodingInfo invalid;
    invalid.uid = QUuid::createUuid();
    worker.send({LinkMessages::crashReporterParams({machineId, settingsFile, dxdiag}),
                 LinkMessages::addItem(invalid)});
    QTRY_COMPARE(worker.lastState(invalid.uid), int(QueueItemState::Failed));

    // Crash folders before the crash, so the new one can be found.
    const QStringList before = QDir(logDir()).entryList({QStringLiteral("crash_*")}, QDir::Dirs);
    ::kill(pid_t(worker.process.processId()), SIGSEGV);
    QVERIFY(worker.process.waitForFinished(WaitBound::ms()));
    // The process ends as a crash, with its report written.
    QCOMPARE(worker.process.exitStatus(), QProcess::CrashExit);

    QStringList reports = QDir(logDir()).entryList({QStringLiteral("crash_*")}, QDir::Dirs);
    for (const QString &old : before)
        reports.removeAll(old);
    QCOMPARE(reports.size(), 1);
    const QDir report(QDir(logDir()).filePath(reports.first()));
    // The machine id appears only as the MD5 hex of it with a fixed suffix appended.
    const QByteArray digest = QCryptographicHash::hash(machineId.toUtf8() + "corvinak3seed",
                                                       QCryptographicHash::Md5)
                                      .toHex();
    QVERIFY(readFile(report.filePath(QStringLiteral("properties.txt"))).contains("m_id=" + digest));
    const QByteArray files = readFile(report.filePath(QStringLiteral("files.txt")));
    QVERIFY(files.contains("Configuration File: " + settingsFile.toUtf8()));
    QVERIFY(files.contains("DirectX diagnostic File: " + dxdiag.toUtf8()));
    QVERIFY(files.contains("Log file: " + logDir().toUtf8() + "/reelworker"));
    // The .cf file in the log folder holds the single byte 2 after the crash.
    QCOMPARE(readFile(logDir() + QStringLiteral("/.cf")), QByteArray(1, '\2'));
}

void tst_ReelWorker::killedWorkerIsSeenAsDisconnect()
{
    const TranscodingInfo info = task(m_longClip, QStringLiteral("killed.mp4"), 0, 30 * second);
    LinkedWorker worker;
    QVERIFY(worker.start());
    QSignalSpy closed(&worker.handler(), &RemoteHandler::handlerClosed);
    QVERIFY(worker.send(LinkMessages::addItem(info)));
    QVERIFY(waitForProgressAndOutput(worker, info));

    // The transport keeps its process to itself; find the child by name.
    const pid_t child = childProcessNamed("reelworker");
    QVERIFY(child > 0);
    ::kill(child, SIGKILL);
    // The close may already have been emitted by now, hence the count check first.
    QVERIFY(closed.count() > 0 || closed.wait(WaitBound::ms()));
    // The last report is still progress: a killed worker gives no final state.
    QCOMPARE(worker.lastState(info.uid), int(QueueItemState::Processing));
}

QTEST_GUILESS_MAIN(tst_ReelWorker)
#include "tst_reelworker.moc"
