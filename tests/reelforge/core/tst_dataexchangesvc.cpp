/*
 * Tests DataExchangeSvc against a worker program that echoes each message back as a state report,
 * so every message the service writes reappears on remoteItemStateChanged and can be decoded and
 * compared. initTestCase starts one shared link and cleanupTestCase stops it, while init empties
 * the shared spy so reports cannot leak from one test into the next. Tests that need a fresh
 * worker start, such as the crash-parameter order or a missing worker program, build and close
 * their own local link. takeReport pulls reports out by state, and decodeTask turns an AddItem
 * payload back into a TranscodingInfo for field-by-field checks.
 */
#include "core/appservices.h"
#include "core/dataexchangesvc.h"
#include "core/transcodinginfo.h"
#include "datamodel/codecinfo.h"
#include "datamodel/videoitem.h"
#include "shared/settingsprovider.h"
#include "waitbound.h"

#include <cpuinfo/cpuinfo.h>
#include <kellogger/kellogger.h>

#include <QDataStream>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The stand-in worker answers every message with a state message whose state
// is the received code and whose data is the received payload.

namespace {

// The path is fixed at build time by joining REEL_BIN_DIR with the worker's relative path, and
// initTestCase installs it as the worker program.
const char echoWorker[] = REEL_BIN_DIR "/tests/exchangetestworker";

// One remoteItemStateChanged emission, read by position; a default Report (null uid, state 0,
// invalid data) means takeReport found nothing.
struct Report
{
    QUuid uid;
    qint32 state = 0;
    QVariant data;
};

// Argument 0 is the item uid, 1 the QueueItemState widened to qint32 so it compares directly with
// LinkMessages codes, and 2 the raw payload.
Report report(const QList<QVariant> &arguments)
{
    return {arguments.at(0).toUuid(), qint32(arguments.at(1).value<QueueItemState>()),
            arguments.at(2)};
}

// Takes the first report with the given state out of the spy, waiting for
// it when it has not arrived yet.
Report takeReport(QSignalSpy &spy, qint32 state)
{
    // Scans and then waits, three times over, so a report that never comes costs at most three
    // wait bounds before an empty Report is returned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (int i = 0; i < spy.count(); ++i) {
            // takeAt removes the match, so a second call for the same state finds the next such
            // report rather than this one.
            if (report(spy.at(i)).state == state)
                return report(spy.takeAt(i));
        }
        spy.wait(WaitBound::ms());
    }
    // Callers then fail on their comparisons: an invalid data gives an empty byte array, and
    // decodeTask turns that into a default task.
    return {};
}

// The echoed payload is the whole message, so it starts with the message code and is followed by
// the serialized task.
TranscodingInfo decodeTask(const QByteArray &payload)
{
    QDataStream in(payload);
    qint32 code = 0;
    TranscodingInfo task;
    in >> code >> task;
    // A payload carrying any other code yields a default task, so the checks fail on its fields
    // instead of on garbage.
    return code == LinkMessages::AddItem ? task : TranscodingInfo();
}

} // namespace

class tst_DataExchangeSvc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void crashParamsGoBeforeTheStartingTask();
    void taskRules_data();
    void taskRules();
    void taskCarriesTheItem();
    void untrimmedEndIsSentOpen_data();
    void untrimmedEndIsSentOpen();
    void secondSendResumes();
    void abortPauseAndCutReports();
    void failedWriteFailsTheItem_data();
    void failedWriteFailsTheItem();

private:
    VideoItemPtr newItem(const QString &format);

    // newItem places every item's source and target paths under this directory.
    QTemporaryDir m_dir;
    // Shared by every test that doesn't build its own link; it stays connected to one worker until
    // cleanupTestCase.
    std::unique_ptr<DataExchangeSvc> m_link;
    std::unique_ptr<QSignalSpy> m_reports;
};

void tst_DataExchangeSvc::initTestCase()
{
    registerSettingsMetaTypes();
    AppServices &services = appServices();
    // Must be set before any DataExchangeSvc is constructed; failedWriteFailsTheItem shows the
    // program is taken at construction.
    services.workerProgram = QString::fromLatin1(echoWorker);
    // A fixed name lets crashParamsGoBeforeTheStartingTask compare the sent parameters against it.
    services.settingsFileName = QStringLiteral("/home/u/.config/reelforge.ini");

    m_link = std::make_unique<DataExchangeSvc>();
    m_reports = std::make_unique<QSignalSpy>(m_link.get(), &DataExchangeSvc::remoteItemStateChanged);
    m_link->startHandler();
    QVERIFY(QSignalSpy(m_link.get(), &RemoteHandler::handlerReady).wait(WaitBound::ms()));
    // The worker's first message is the crash-reporter parameters; taking it here leaves the spy
    // holding only the reports the tests cause.
    QVERIFY(takeReport(*m_reports, LinkMessages::CrashReporterParams).data.isValid());
}

void tst_DataExchangeSvc::init()
{
    m_reports->clear();
}

void tst_DataExchangeSvc::cleanupTestCase()
{
    QSignalSpy closed(m_link.get(), &RemoteHandler::handlerClosed);
    // Exiting logs this info line; declaring it keeps the test output clean.
    QTest::ignoreMessage(QtInfoMsg, "handler finished");
    m_link->sendExitRequest();
    QVERIFY(closed.wait(WaitBound::ms()));
    // Destroyed only after handlerClosed, so the link never outlives a running worker.
    m_link.reset();
}

// The custom target folder plus the format name fix the target path, for example "mkv" gives
// out/clip.mkv.
VideoItemPtr tst_DataExchangeSvc::newItem(const QString &format)
{
    auto item = VideoItemPtr::create(QFileInfo(m_dir.filePath("in/clip.mov")));
    item->setTargetFolderType(Enums::CustomFolder);
    item->setTargetFolderPath(m_dir.filePath("out"));
    item->targetCodecInfo()->setFormat(format);
    item->targetCodecInfo()->setVideoCodecName("libx264");
    item->targetCodecInfo()->setAudioCodecName("aac");
    item->targetCodecInfo()->setResolution(QSize(640, 360));
    return item;
}

// The local link is never started explicitly, so sendTask itself starts the worker and logs
// "handler started".
void tst_DataExchangeSvc::crashParamsGoBeforeTheStartingTask()
{
    // The worker starts with the first message, as it does in the program.
    DataExchangeSvc link;
    QSignalSpy reports(&link, &DataExchangeSvc::remoteItemStateChanged);
    const VideoItemPtr item = newItem("mp4");

    QTest::ignoreMessage(QtInfoMsg, "handler started");
    link.sendTask(item);
    // Exactly two reports: the crash parameters first, then the task; the order is checked by
    // index.
    QTRY_COMPARE(reports.count(), 2);

    const Report params = report(reports.at(0));
    QCOMPARE(params.state, qint32(LinkMessages::CrashReporterParams));
    // The payload starts with the message code and is followed by the machine id, the settings
    // file and the dxdiag path under the log directory.
    QDataStream in(params.data.toByteArray());
    qint32 code = 0;
    QStringList values;
    in >> code >> values;
    QCOMPARE(values,
             QStringList({CpuInfo().machineId(), appServices().settingsFileName,
                          KelLogger::logDir() + "/dxdiag.txt"}));

    const Report task = report(reports.at(1));
    QCOMPARE(task.state, qint32(LinkMessages::AddItem));
    QCOMPARE(task.uid, item->id());

    // The local link must close its worker before it goes out of scope.
    QSignalSpy closed(&link, &RemoteHandler::handlerClosed);
    QTest::ignoreMessage(QtInfoMsg, "handler finished");
    link.sendExitRequest();
    QVERIFY(closed.wait(WaitBound::ms()));
}

// Compression level maps to quality as 50 + 20 * level: 0 gives 50, 3 gives 110, 4 gives 130. An
// empty video encoder sends no video record, audio off sends no audio record, and an MPEG
// container in any letter case caps 6 channels at 2, while mp4 keeps 6.
void tst_DataExchangeSvc::taskRules_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("videoEncoder");
    QTest::addColumn<bool>("useAudio");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("videoRecords");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("audioRecords");
    QTest::addColumn<int>("sentChannels");

    QTest::newRow("no video encoder") << "mp3"
                                      << "" << true << 2 << 3 << 0 << 0 << 1 << 2;
    QTest::newRow("audio off") << "mp4"
                               << "libx264" << false << 2 << 3 << 1 << 110 << 0 << 0;
    QTest::newRow("MPEG 6 channels") << "MPEG"
                                     << "mpeg2video" << true << 6 << 3 << 1 << 110 << 1 << 2;
    QTest::newRow("mpeg 2 channels") << "mpeg"
                                     << "mpeg2video" << true << 2 << 3 << 1 << 110 << 1 << 2;
    QTest::newRow("mp4 6 channels") << "mp4"
                                    << "libx264" << true << 6 << 3 << 1 << 110 << 1 << 6;
    QTest::newRow("compression 0") << "mp4"
                                   << "libx264" << true << 2 << 0 << 1 << 50 << 1 << 2;
    QTest::newRow("compression 4") << "mp4"
                                   << "libx264" << true << 2 << 4 << 1 << 130 << 1 << 2;
}

void tst_DataExchangeSvc::taskRules()
{
    QFETCH(QString, container);
    QFETCH(QString, videoEncoder);
    QFETCH(bool, useAudio);
    QFETCH(int, channels);
    QFETCH(int, level);
    QFETCH(int, videoRecords);
    QFETCH(int, quality);
    QFETCH(int, audioRecords);
    QFETCH(int, sentChannels);

    const VideoItemPtr item = newItem(container);
    item->targetCodecInfo()->setVideoCodecName(videoEncoder);
    item->targetCodecInfo()->setChannelCount(channels);
    item->setUseAudio(useAudio);
    item->setCompressionLevel(level);

    m_link->sendTask(item);
    // sendTask marks the item as sent, which decides between AddItem and ResumeItem on the next
    // send.
    QVERIFY(item->isTaskSent());
    const TranscodingInfo task = decodeTask(
            takeReport(*m_reports, LinkMessages::AddItem).data.toByteArray());

    QCOMPARE(task.uid, item->id());
    QCOMPARE(task.container, container);
    QCOMPARE(task.video.size(), videoRecords);
    // Quality is only checked when a video record exists, since "no video encoder" sends none.
    if (videoRecords)
        QCOMPARE(task.video.first().quality, quality);
    QCOMPARE(task.audio.size(), audioRecords);
    if (audioRecords)
        QCOMPARE(task.audio.first().channels, sentChannels);
}

void tst_DataExchangeSvc::untrimmedEndIsSentOpen_data()
{
    QTest::addColumn<qint64>("trimStart");
    QTest::addColumn<qint64>("trimEnd");
    QTest::addColumn<qint64>("sentEnd");

    // The row name reads 20000 units as 2 ms, which makes this duration 10 s.
    constexpr qint64 duration = 100000000;
    // Sentinel the worker reads as "run to the end of the input".
    constexpr qint64 open = TranscodingInfo::InputEnd;
    QTest::newRow("untrimmed") << qint64(0) << duration << open;
    QTest::newRow("start trimmed") << qint64(10000000) << duration << open;
    // An end that falls 20000 short of the duration still counts as untrimmed, so the sentinel is
    // sent.
    QTest::newRow("end within 2 ms of the source's") << qint64(0) << duration - 20000 << open;
    // A real trim is sent unchanged: an end of 50000000 stays 50000000.
    QTest::newRow("end trimmed") << qint64(0) << qint64(50000000) << qint64(50000000);
}

// An item converts to the end of its source unless its end was trimmed:
// the worker finds that end, whatever duration the import was told (a live
// playlist's segments as listed when it was added).
void tst_DataExchangeSvc::untrimmedEndIsSentOpen()
{
    QFETCH(qint64, trimStart);
    QFETCH(qint64, trimEnd);
    QFETCH(qint64, sentEnd);

    const VideoItemPtr item = newItem("mp4");
    item->setDuration(100000000);
    item->setTrim(trimStart, trimEnd);
    m_link->sendTask(item);
    const TranscodingInfo task = decodeTask(
            takeReport(*m_reports, LinkMessages::AddItem).data.toByteArray());
    QCOMPARE(task.trimStart, trimStart);
    QCOMPARE(task.trimEnd, sentEnd);
}

void tst_DataExchangeSvc::taskCarriesTheItem()
{
    const VideoItemPtr item = newItem("mkv");
    item->targetCodecInfo()->setSamplerate(48000);
    item->targetCodecInfo()->setChannelCount(2);
    item->setCompressionLevel(1);
    item->setDuration(100000000);
    item->setTrim(10000000, 50000000);
    PipObjectPtr watermark(new PipObject);
    watermark->setType(PipObject::TextWatermark);
    watermark->setLocation(PipObject::Tile);
    watermark->setText("draft");
    watermark->setForegroundBrush(QBrush(Qt::red));
    item->setWatermark(watermark);

    m_link->sendTask(item);
    const TranscodingInfo task = decodeTask(
            takeReport(*m_reports, LinkMessages::AddItem).data.toByteArray());

    QCOMPARE(task.source, m_dir.filePath("in/clip.mov"));
    QCOMPARE(task.target, item->targetFilePath());
    QCOMPARE(task.target, m_dir.filePath("out/clip.mkv"));
    QCOMPARE(task.trimStart, qint64(10000000));
    QCOMPARE(task.trimEnd, qint64(50000000));
    QCOMPARE(task.video.size(), 1);
    const VideoCodecInfo &video = task.video.first();
    QCOMPARE(video.name, QStringLiteral("libx264"));
    QCOMPARE(video.bitrate, 4000000);
    // Compression level 1 gives 50 + 20 * 1 = 70.
    QCOMPARE(video.quality, 70);
    QCOMPARE(video.resolution, QSize(640, 360));
    QCOMPARE(video.framerate, 0.0);
    QCOMPARE(task.audio.value(0), (AudioCodecInfo{"aac", 96, 48000, 2}));

    // The worker rebuilds the overlay from the map, enumerations included.
    QCOMPARE(task.watermark.size(), watermark->properties().size());
    // The map's int keys are cast back to PipObject::Property, which is how the worker rebuilds
    // the overlay.
    PipObject::PropertyMap properties;
    for (auto it = task.watermark.cbegin(); it != task.watermark.cend(); ++it)
        properties.insert(PipObject::Property(it.key()), it.value());
    const PipObject received(properties, nullptr);
    QCOMPARE(received.type(), PipObject::TextWatermark);
    QCOMPARE(received.location(), PipObject::Tile);
    QCOMPARE(received.text(), QStringLiteral("draft"));
    QCOMPARE(received.foregroundBrush(), QBrush(Qt::red));
    // No subtitles are set on the item, so none are sent.
    QVERIFY(task.subtitles.isEmpty());
}

void tst_DataExchangeSvc::secondSendResumes()
{
    const VideoItemPtr item = newItem("mp4");
    m_link->sendTask(item);
    QCOMPARE(takeReport(*m_reports, LinkMessages::AddItem).uid, item->id());

    // The item is already marked sent, so this second send goes out as ResumeItem rather than a
    // second AddItem.
    m_link->sendTask(item);
    const Report resume = takeReport(*m_reports, LinkMessages::ResumeItem);
    QCOMPARE(resume.uid, item->id());
    QCOMPARE(resume.data.toByteArray(), LinkMessages::resumeItem(item->id()));
}

void tst_DataExchangeSvc::abortPauseAndCutReports()
{
    const QList<QUuid> uids{QUuid::createUuid(), QUuid::createUuid()};
    // A report cut short and one that claims a list larger than itself come
    // first; both are dropped, and the GUI goes on with the next report.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Dropped a state report of 11 bytes"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Dropped a state report of \\d+ bytes: state data "
                                            "of type 9$"));
    // Before echoing the abort, the worker emits an 11-byte report and one whose list claims more
    // entries than its bytes hold; the link drops both with the warnings declared above.
    m_link->sendAbort(uids);
    QCOMPARE(takeReport(*m_reports, LinkMessages::AbortItems).data.toByteArray(),
             LinkMessages::abortItems(uids));
    // Zero left means the dropped reports emitted no signal of their own.
    QCOMPARE(m_reports->count(), 0);

    // An empty list is still sent and echoed.
    m_link->sendPause({});
    QCOMPARE(takeReport(*m_reports, LinkMessages::PauseItems).data.toByteArray(),
             LinkMessages::pauseItems({}));
}

void tst_DataExchangeSvc::failedWriteFailsTheItem_data()
{
    QTest::addColumn<bool>("taskSent");
    // The two rows cover the AddItem path and the ResumeItem path through a failed write.
    QTest::newRow("task") << false;
    QTest::newRow("resume") << true;
}

void tst_DataExchangeSvc::failedWriteFailsTheItem()
{
    QFETCH(bool, taskSent);

    const QString worker = appServices().workerProgram;
    // The bad path is only in place while the link is constructed, then restored so later tests
    // see the echo worker.
    appServices().workerProgram = m_dir.filePath("no-such-worker");
    DataExchangeSvc link;
    appServices().workerProgram = worker;
    QSignalSpy reports(&link, &DataExchangeSvc::remoteItemStateChanged);
    const VideoItemPtr item = newItem("mp4");
    item->setTaskSent(taskSent);

    // The worker program doesn't exist, so starting it fails and logs this critical message.
    QTest::ignoreMessage(QtCriticalMsg, "Can't start handler process!!!");
    link.sendTask(item);

    // Compared without waiting: the Failed report is emitted before sendTask returns.
    QCOMPARE(reports.count(), 1);
    const Report failed = report(reports.first());
    QCOMPARE(failed.uid, item->id());
    QCOMPARE(failed.state, qint32(QueueItemState::Failed));
    QVERIFY(!failed.data.isValid());
    // Still set, so the queue takes the report.
    QVERIFY(item->isTaskSent());
}

// Runs the tests under a QCoreApplication; the moc include below supplies the Q_OBJECT code for
// the class defined in this file.
QTEST_GUILESS_MAIN(tst_DataExchangeSvc)

#include "tst_dataexchangesvc.moc"
