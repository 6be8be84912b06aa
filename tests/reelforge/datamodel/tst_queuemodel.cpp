/*
 * Tests QueueModel from the outside: adding files, picking first target settings, starting one
 * conversion at a time, pause, resume and abort, losing the worker, state counters, overall
 * progress and remaining time, drag and drop, and moving finished items to history. init() gives
 * each test a fresh temporary folder and names a journal file in it through an environment
 * variable. It then starts a DataExchangeSvc link, registers it in appServices and only then
 * builds the model; cleanup() takes these down in reverse. The test speaks for the worker through
 * report(), which writes packets into the link. It checks what reached the worker by counting
 * whole lines in the journal ("start <pid>", "task <id>", "pause <id>", "resume <id>", "abort
 * <id>"). Source clips are made once in initTestCase() and copied under each test's own file
 * names.
 */
#include "appservicesfixture.h"
#include "core/appservices.h"
#include "core/dataexchangesvc.h"
#include "datamodel/codecinfo.h"
#include "datamodel/queuemodel.h"
#include "kelapplication.h"
#include "mediafixtures.h"
#include "metrics/usagestatistics.h"
#include "shared/formattables.h"
#include "shared/mimedata.h"
#include "shared/settingsprovider.h"
#include "waitbound.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

// The test's own code for the stand-in worker: report a state for an item.
constexpr qint32 SendReportCode = 900;

using Items = QVector<VideoItemPtr>;

} // namespace

// QTest runs the private slots in declaration order: initTestCase() once, then init() and
// cleanup() around each test function and each row of its _data table.
class tst_QueueModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addFilesAtRow();
    void firstTargetSettings_data();
    void firstTargetSettings();
    void scheduledItemsStartInRowOrder();
    void pausedItemDoesNotHoldQueue();
    void batchDoneOnceAfterStartAll();
    void pausingEndsBatchWithoutSignal();
    void featuresAreCountedOncePerTask();
    void abortThenConvertDoesNotHang();
    void lostWorkerFailsSentItem();
    void reportsCrossingAnAbortAreIgnored();
    void unaskedAbortFailsTheItemAndTheBatchEnds();
    void removingTheRunningItemStartsTheNext();
    void itemWithoutTargetFormatIsNotOffered();
    void refusedStartsTellWhy_data();
    void refusedStartsTellWhy();
    void linkIsFollowedFromItsFirstAnswer();
    void countersFollowPausesAndRemoval();
    void overallProgress();
    void remainingTimeOfAMixedBatch_data();
    void remainingTimeOfAMixedBatch();
    void moveRows();
    void dropsRefused();
    void convertedItemsGoToHistory();

private:
    // Copies a clip into the temporary folder for each name and adds the files at row, or appends
    // them when row is negative. Waits until each added item is Imported and returns the items in
    // row order.
    Items addClips(const QStringList &names, int row = -1);
    VideoItemPtr at(int row) const;
    Items rows() const;
    // data carries what the state needs, such as progress in per mille for Processing or a failure
    // text for Failed.
    void report(const VideoItemPtr &item, QueueItemState state, const QVariant &data = QVariant());
    QStringList journal() const;
    int journalCount(const QString &line) const;
    void startConverting(const Items &items);
    void killWorker();

    // Holds the generated source clips for the whole run; initTestCase() checks that it is valid
    // before using it.
    MediaFixtures m_fixtures;
    QString m_videoClip;
    QString m_audioClip;
    // Recreated by init() for every test so file names and the journal start empty each time.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Must outlive m_model: the appServices accessor hands out this pointer, and cleanup()
    // destroys the model before it.
    std::unique_ptr<DataExchangeSvc> m_link;
    std::unique_ptr<QueueModel> m_model;
};

void tst_QueueModel::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    MediaFixtures::Clip video;
    // A 25-frame video with stereo audio, and below it a stereo audio-only clip; addClips()
    // chooses between them by the .m4a suffix.
    video.frames = 25;
    video.audioChannels = 2;
    m_videoClip = m_fixtures.make(QStringLiteral("video.mp4"), video);
    QVERIFY(!m_videoClip.isEmpty());
    MediaFixtures::Clip audio;
    audio.video = false;
    audio.audioChannels = 2;
    m_audioClip = m_fixtures.make(QStringLiteral("audio.m4a"), audio);
    QVERIFY(!m_audioClip.isEmpty());

    // Set once: every test's worker comes from this program under the build's binary folder.
    appServices().workerProgram = QStringLiteral(REEL_BIN_DIR "/tests/queuetestworker");
}

void tst_QueueModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set before the link and the model exist, so any worker started during this test writes to
    // this test's journal and not a previous one's.
    qputenv("QUEUE_TEST_WORKER_JOURNAL", m_dir->filePath(QStringLiteral("journal")).toLocal8Bit());
    // Earlier tests change both settings, such as firstTargetSettings and addFilesAtRow; resetting
    // them keeps the defaults the same for every test.
    SettingsProvider::instance()->setTargetFolderType(Enums::InputFolder);
    SettingsProvider::instance()->setLastClickedFormat(QStringLiteral("MP4"));

    // As the application does at start-up: the link first, then the queue.
    m_link = std::make_unique<DataExchangeSvc>();
    m_link->startHandler();
    // The lambda reads m_link each time it is called, so a later reset or replacement of m_link is
    // what the model sees.
    appServices().dataExchangeSvc = [this] { return m_link.get(); };
    m_model = std::make_unique<QueueModel>();
}

void tst_QueueModel::cleanup()
{
    // The model goes first while the link still exists; the accessor is cleared before the link is
    // destroyed so no call can return a pointer to a deleted link.
    m_model.reset();
    appServices().dataExchangeSvc = nullptr;
    m_link.reset();
}

Items tst_QueueModel::addClips(const QStringList &names, int row)
{
    QList<QUrl> urls;
    for (const QString &name : names) {
        const QString path = m_dir->filePath(name);
        // Names ending in .m4a get the audio-only clip and all others the video clip.
        const QString clip = name.endsWith(QLatin1String(".m4a")) ? m_audioClip : m_videoClip;
        // An existing file is kept, so adding a name a second time reuses its copy.
        if (!QFile::exists(path) && !QFile::copy(clip, path))
            qWarning() << "Can't copy" << clip << "to" << path;
        urls.append(QUrl::fromLocalFile(path));
    }
    const int before = m_model->rowCount();
    m_model->addNewItems(urls, row);
    // With 3 rows, row -1 gives first = 3 and row 1 gives first = 1. This holds only if every name
    // was added, since the items are read back by position.
    const int first = row < 0 ? before : row;
    Items added;
    for (int i = 0; i < names.size(); ++i) {
        added.append(at(first + i));
        // QTRY_COMPARE leaves its function with a bare return on failure, which a function
        // returning Items cannot take; the void lambda gives it one.
        [&] { QTRY_COMPARE(added.last()->state(), VideoItem::Imported); }();
    }
    return added;
}

VideoItemPtr tst_QueueModel::at(int row) const
{
    // The model hands out the item pointer under Qt::UserRole, wrapped in a QVariant.
    return m_model->data(m_model->index(row), Qt::UserRole).value<VideoItemPtr>();
}

Items tst_QueueModel::rows() const
{
    Items all;
    for (int row = 0; row < m_model->rowCount(); ++row)
        all.append(at(row));
    return all;
}

void tst_QueueModel::report(const VideoItemPtr &item, QueueItemState state, const QVariant &data)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::ReadWrite);
    // Field order must match what the worker reads: code, item id, state as qint32, then the data
    // variant. The answer comes back asynchronously, so callers wait with QTRY_ checks.
    stream << SendReportCode << item->id() << qint32(state) << data;
    QVERIFY(m_link->write(payload));
}

QStringList tst_QueueModel::journal() const
{
    QFile file(m_dir->filePath(QStringLiteral("journal")));
    // Before any worker has written to it the journal does not exist, and every count is 0.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline, so it does not count as a
    // line.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int tst_QueueModel::journalCount(const QString &line) const
{
    // Counts whole-line matches only, so "task X" does not match a line for another id that starts
    // with the same text.
    return journal().count(line);
}

static QString taskLine(const VideoItemPtr &item)
{
    // One such line per task the worker received; a count of 2 means the same item was sent twice.
    return QStringLiteral("task ") + item->id().toString();
}

// Starts the queue and waits until the first item's task reached the worker.
void tst_QueueModel::startConverting(const Items &items)
{
    m_model->startAll();
    QTRY_COMPARE(items.first()->state(), VideoItem::Converting);
    // Waiting for the journal as well as the state makes sure the worker holds the task before the
    // test sends reports for it.
    QTRY_COMPARE(journalCount(taskLine(items.first())), 1);
}

void tst_QueueModel::addFilesAtRow()
{
    const Items abc = addClips({"a.mp4", "b.mp4", "c.mp4"});
    const Items added = addClips({"n1.mp4", "n2.mp4"}, 1);
    // Inserting at row 1 pushes b and c down by two rows.
    QCOMPARE(rows(), (Items{abc[0], added[0], added[1], abc[1], abc[2]}));
    const Items appended = addClips({"x.mp4", "y.mp4", "z.mp4"}, -1);
    QCOMPARE(rows().mid(5), appended);
    // 3 + 2 + 3 = 8 items, each of them imported by now.
    QCOMPARE(m_model->counters().value(VideoItem::Imported), 8);
    QCOMPARE(m_model->counters().value(VideoItem::Importing), 0);

    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy counters(m_model.get(), &QueueModel::countersChanged);
    // A missing local file and a non-local URL are both refused before any row or counter changes.
    m_model->addNewItem(QUrl::fromLocalFile(m_dir->filePath("missing.mp4")), 0);
    m_model->addNewItem(QUrl(QStringLiteral("https://example.invalid/a.mp4")), 0);
    QCOMPARE(m_model->rowCount(), 8);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(counters.count(), 0);

    // Files added together go in as one block of rows with one counters
    // update; the missing one in between is skipped.
    QList<QUrl> batch;
    for (const char *name : {"p.mp4", "missing.mp4", "q.mp4", "r.m4a"}) {
        const QString path = m_dir->filePath(QLatin1String(name));
        // missing.mp4 is never created, so the batch holds one URL that cannot be added.
        if (!QByteArray(name).startsWith("missing"))
            QVERIFY(QFile::copy(QByteArray(name).endsWith(".m4a") ? m_audioClip : m_videoClip,
                                path));
        batch.append(QUrl::fromLocalFile(path));
    }
    m_model->addNewItems(batch, 2);
    QCOMPARE(inserted.count(), 1);
    // rowsInserted carries parent, first and last: rows 2 to 4 are the three files that exist.
    QCOMPARE(inserted.first().at(1).toInt(), 2);
    QCOMPARE(inserted.first().at(2).toInt(), 4);
    QVERIFY(!counters.isEmpty());
    // Later updates come from the imports finishing.
    const auto first = counters.first().first().value<VideoItem::StateCountersMap>();
    QCOMPARE(first.value(VideoItem::Importing), 3);
    QCOMPARE(first.value(VideoItem::Imported), 8);
    QCOMPARE(at(2)->sourceFileInfo().fileName(), QStringLiteral("p.mp4"));
    QCOMPARE(at(4)->sourceFileInfo().fileName(), QStringLiteral("r.m4a"));
    // added[1] sat at row 2; the three new rows push it to row 5.
    QCOMPARE(at(5), added[1]);
    // 8 + 3 = 11 once the new imports finish.
    QTRY_COMPARE(m_model->counters().value(VideoItem::Imported), 11);

    // Items follow the default output folder while they are not started.
    SettingsProvider::instance()->setTargetFolderType(Enums::Subfolder);
    // The converted/ subfolder lies in the source file's folder, here the temporary folder.
    QVERIFY(abc[0]->targetFilePath().startsWith(m_dir->filePath("converted/")));
}

void tst_QueueModel::firstTargetSettings_data()
{
    // file is the source name, lastClicked the stored format choice, format the target format
    // expected on the new item, and encoderFormat the format whose encoders FormatTables should
    // give.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("lastClicked");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("encoderFormat");

    QTest::newRow("video, MP4") << "v.mp4"
                                << "MP4"
                                << "MP4"
                                << "mp4";
    QTest::newRow("video, mp3") << "v.mp4"
                                << "mp3"
                                << "mp3"
                                << "mp3";
    // An audio-only source takes no MP4 format, but its codecs still come from the mp4 encoders.
    QTest::newRow("audio, MP4") << "a.m4a"
                                << "MP4"
                                << ""
                                << "mp4";
    QTest::newRow("audio, mp3") << "a.m4a"
                                << "mp3"
                                << "mp3"
                                << "mp3";
}

void tst_QueueModel::firstTargetSettings()
{
    QFETCH(QString, file);
    QFETCH(QString, lastClicked);
    QFETCH(QString, format);
    QFETCH(QString, encoderFormat);
    SettingsProvider::instance()->setLastClickedFormat(lastClicked);

    const VideoItemPtr item = addClips({file}).first();
    const QSharedPointer<CodecInfo> target = item->targetCodecInfo();
    const FormatTables tables;
    QCOMPARE(target->format(), format);
    // Both encoder names are looked up by encoderFormat, not by the item's own format, which is
    // empty in the audio-with-MP4 row.
    QCOMPARE(target->videoCodecName(), tables.videoEncoderForFormat(encoderFormat));
    QCOMPARE(target->audioStream().name, tables.audioEncoderForFormat(encoderFormat));
}

void tst_QueueModel::scheduledItemsStartInRowOrder()
{
    const Items items = addClips({"a.mp4", "b.mp4", "c.mp4"});
    // Three state changes within one scheduler period start one item.
    startConverting(items);
    QCOMPARE(items[1]->state(), VideoItem::Scheduled);
    QCOMPARE(items[2]->state(), VideoItem::Scheduled);
    QCOMPARE(journalCount(taskLine(items[1])), 0);

    // Progress is in per mille: 400 means 40 %. A report alone does not move the next item out of
    // Scheduled.
    report(items[0], QueueItemState::Processing, qlonglong(400));
    QTRY_COMPARE(items[0]->progress(), 400);
    QCOMPARE(items[1]->state(), VideoItem::Scheduled);

    report(items[0], QueueItemState::Done);
    QTRY_COMPARE(items[0]->state(), VideoItem::Converted);
    // Done sets progress to the full 1000 without a report that says so.
    QCOMPARE(items[0]->progress(), 1000);
    QVERIFY(!items[0]->isTaskSent());
    QTRY_COMPARE(items[1]->state(), VideoItem::Converting);
    QTRY_COMPARE(journalCount(taskLine(items[1])), 1);
    QCOMPARE(items[2]->state(), VideoItem::Scheduled);

    // A late report for a finished item changes nothing.
    report(items[0], QueueItemState::Processing, qlonglong(10));
    report(items[1], QueueItemState::Processing, qlonglong(20));
    QTRY_COMPARE(items[1]->progress(), 20);
    QCOMPARE(items[0]->progress(), 1000);
    QCOMPARE(items[0]->state(), VideoItem::Converted);
}

void tst_QueueModel::pausedItemDoesNotHoldQueue()
{
    const Items items = addClips({"a.mp4", "b.mp4"});
    startConverting(items);

    // Pausing sends "pause" to the worker and hands the turn to the next item, while the paused
    // one stays Converting.
    items[0]->setPaused(true);
    QTRY_COMPARE(journalCount("pause " + items[0]->id().toString()), 1);
    QTRY_COMPARE(items[1]->state(), VideoItem::Converting);
    QCOMPARE(items[0]->state(), VideoItem::Converting);
    QCOMPARE(m_model->activeItem(), items[1]);

    QSignalSpy progress(items[0].data(), &VideoItem::progressChanged);
    items[0]->setPaused(false);
    // Unpausing does not resume at once: the item rejoins the queue as Scheduled.
    QCOMPARE(items[0]->state(), VideoItem::Scheduled);
    // Finishing items[1] frees the turn that items[0] is waiting for.
    report(items[1], QueueItemState::Done);
    QTRY_COMPARE(items[0]->state(), VideoItem::Converting);
    // The worker still holds the task: it is resumed, not sent again. Its
    // answer of -1 (no progress yet) leaves the progress at 0.
    QTRY_COMPARE(journalCount("resume " + items[0]->id().toString()), 1);
    QCOMPARE(journalCount(taskLine(items[0])), 1);
    report(items[0], QueueItemState::Processing, qlonglong(300));
    QTRY_COMPARE(items[0]->progress(), 300);
    // Only the 300 report changes progress, so exactly one progressChanged is seen.
    QCOMPARE(progress.count(), 1);
    QCOMPARE(m_model->activeItem(), items[0]);
}

void tst_QueueModel::batchDoneOnceAfterStartAll()
{
    const Items items = addClips({"a.mp4", "b.mp4"});
    QSignalSpy done(m_model.get(), &QueueModel::batchProcessDone);
    startConverting(items);
    // A failure ends this item but not the batch, since items[1] is still to run.
    report(items[0], QueueItemState::Failed, QStringLiteral("the disk is full"));
    QTRY_COMPARE(items[1]->state(), VideoItem::Converting);
    QCOMPARE(done.count(), 0);
    report(items[1], QueueItemState::Done);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(items[0]->state(), VideoItem::ConvertFailed);
    QCOMPARE(items[0]->failDetail(), QStringLiteral("the disk is full"));

    // Leaving the finished states does not end the batch a second time.
    items[0]->setState(VideoItem::Imported);
    // Leaving ConvertFailed drops the stored failure text.
    QCOMPARE(items[0]->failDetail(), QString());
    items[0]->setState(VideoItem::Converted);
    QCOMPARE(done.count(), 1);

    // A start with nothing to start opens no batch.
    m_model->startAll();
    items[1]->setState(VideoItem::ConvertFailed);
    QCOMPARE(done.count(), 1);
}

void tst_QueueModel::pausingEndsBatchWithoutSignal()
{
    const Items items = addClips({"a.mp4"});
    QSignalSpy done(m_model.get(), &QueueModel::batchProcessDone);
    startConverting(items);
    // Pausing all closes the batch, and resuming does not reopen it, so the Done below emits no
    // batchProcessDone.
    m_model->pauseAll(true);
    QTRY_COMPARE(journalCount("pause " + items[0]->id().toString()), 1);
    m_model->pauseAll(false);
    QTRY_COMPARE(journalCount("resume " + items[0]->id().toString()), 1);
    report(items[0], QueueItemState::Done);
    QTRY_COMPARE(items[0]->state(), VideoItem::Converted);
    QCOMPARE(done.count(), 0);
}

void tst_QueueModel::featuresAreCountedOncePerTask()
{
    const Items items = addClips({"trimmed.mp4", "plain.mp4"});
    const VideoItemPtr trimmed = items[0];
    // Trims from a quarter to half of the duration, so the trim feature is in use.
    trimmed->setTrim(trimmed->duration() / 4, trimmed->duration() / 2);
    trimmed->setCompressionLevel(1);
    PipObjectPtr watermark(new PipObject);
    watermark->setType(PipObject::TextWatermark);
    watermark->setText(QStringLiteral("draft"));
    trimmed->setWatermark(watermark);
    items[1]->setCompressionLevel(3);
    UsageStatistics &usage = *appServices().usageStatistics;
    // Clears earlier counts so the values checked below come from this test alone.
    usage.clear();

    // A resumed task is no new one.
    startConverting(items);
    m_model->pauseAll(true);
    QTRY_COMPARE(journalCount("pause " + trimmed->id().toString()), 1);
    m_model->pauseAll(false);
    QTRY_COMPARE(journalCount("resume " + trimmed->id().toString()), 1);
    report(trimmed, QueueItemState::Done);
    // Waits until the second task has been sent so that its quality level has been counted too.
    QTRY_COMPARE(journalCount(taskLine(items[1])), 1);

    QCOMPARE(usage.value(QStringLiteral("useTrim")), qint64(1));
    QCOMPARE(usage.value(QStringLiteral("useWatermark")), qint64(1));
    QCOMPARE(usage.value(QStringLiteral("useSubtitles")), qint64(0));
    // qualitySettings is counted per compression level, keyed by the level as text.
    QCOMPARE(usage.value(QStringLiteral("qualitySettings"), QStringLiteral("1")), qint64(1));
    QCOMPARE(usage.value(QStringLiteral("qualitySettings"), QStringLiteral("3")), qint64(1));
}

void tst_QueueModel::abortThenConvertDoesNotHang()
{
    const Items items = addClips({"a.mp4"});
    const VideoItemPtr item = items[0];
    startConverting(items);

    // Read before the abort so the check below does not depend on earlier tests' counts.
    const qint64 cancelled = appServices().usageStatistics->value(QStringLiteral("cancel"));
    emit item->abortClicked();
    // The abort resets the item at once and counts one cancel, without waiting for the worker.
    QCOMPARE(item->state(), VideoItem::Imported);
    QCOMPARE(appServices().usageStatistics->value(QStringLiteral("cancel")), cancelled + 1);
    emit item->convertClicked();
    // A new convert request is taken at once, but the item stays Scheduled until the worker
    // answers the abort.
    QCOMPARE(item->state(), VideoItem::Scheduled);
    QTRY_COMPARE(journalCount("abort " + item->id().toString()), 1);
    // Well past the scheduler's delay: while the abort is unanswered the item
    // is neither started nor resumed.
    QTest::qWait(300);
    QCOMPARE(item->state(), VideoItem::Scheduled);
    QCOMPARE(journalCount("resume " + item->id().toString()), 0);

    report(item, QueueItemState::Aborted);
    // After the Aborted answer the item is sent as a fresh task, so the journal shows its task
    // line twice.
    QTRY_COMPARE(journalCount(taskLine(item)), 2);
    QCOMPARE(item->state(), VideoItem::Converting);
    report(item, QueueItemState::Done);
    QTRY_COMPARE(item->state(), VideoItem::Converted);
}

void tst_QueueModel::lostWorkerFailsSentItem()
{
    const Items items = addClips({"a.mp4", "b.mp4"});
    startConverting(items);
    // Each worker process writes one start line, so one line here means one worker.
    QCOMPARE(journal().filter(QRegularExpression("^start ")).size(), 1);

    killWorker();
    QTRY_COMPARE(items[0]->state(), VideoItem::ConvertFailed);
    QVERIFY(!items[0]->isTaskSent());

    // The next send starts a new worker.
    QTRY_COMPARE(journalCount(taskLine(items[1])), 1);
    // A second start line shows that a new worker process was launched.
    QCOMPARE(journal().filter(QRegularExpression("^start ")).size(), 2);
    QCOMPARE(items[1]->state(), VideoItem::Converting);
    report(items[1], QueueItemState::Done);
    QTRY_COMPARE(items[1]->state(), VideoItem::Converted);
}

void tst_QueueModel::killWorker()
{
    // Each start line reads "start <pid>"; the last one belongs to the current worker.
    const QStringList started = journal().filter(QRegularExpression("^start "));
    QVERIFY(!started.isEmpty());
    // mid(6) skips "start " to get the pid. SIGKILL gives the worker no chance to write or answer,
    // and kill() returns 0 when the signal was sent.
    QCOMPARE(::kill(started.last().mid(6).toInt(), SIGKILL), 0);
}

void tst_QueueModel::reportsCrossingAnAbortAreIgnored()
{
    const VideoItemPtr item = addClips({"a.mp4"}).first();
    startConverting({item});
    emit item->abortClicked();
    QTRY_COMPARE(journalCount("abort " + item->id().toString()), 1);

    // Sent by the worker before it saw the abort.
    QSignalSpy reports(m_link.get(), &DataExchangeSvc::remoteItemStateChanged);
    report(item, QueueItemState::Processing, qlonglong(400));
    QVERIFY(reports.wait(WaitBound::ms()));
    // The abort reset progress to 0, and the report sent before it does not bring it back.
    QCOMPARE(item->progress(), 0);

    // The worker is lost before it answered the abort: the item stays reset.
    killWorker();
    QTRY_VERIFY(!item->isTaskSent());
    // The worker is lost while the abort is unanswered: the item is not failed and stays as the
    // abort left it.
    QCOMPARE(item->state(), VideoItem::Imported);
    QCOMPARE(item->progress(), 0);
}

void tst_QueueModel::unaskedAbortFailsTheItemAndTheBatchEnds()
{
    const Items items = addClips({"a.mp4", "b.mp4"});
    QSignalSpy done(m_model.get(), &QueueModel::batchProcessDone);
    startConverting(items);
    report(items[0], QueueItemState::Processing, qlonglong(300));
    QTRY_COMPARE(items[0]->progress(), 300);

    // A worker that aborts what nobody asked it to abort.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Aborted without a request:"));
    report(items[0], QueueItemState::Aborted);
    // An Aborted report with no abort request fails the item as ConverterLost, clears its progress
    // and frees it for the next task.
    QTRY_COMPARE(items[0]->state(), VideoItem::ConvertFailed);
    QCOMPARE(items[0]->failReason(), VideoItem::ConverterLost);
    QCOMPARE(items[0]->progress(), 0);
    QVERIFY(!items[0]->isTaskSent());

    // The next item starts; its worker goes away, which fails it and leaves
    // the first as it was.
    QTRY_COMPARE(journalCount(taskLine(items[1])), 1);
    killWorker();
    QTRY_COMPARE(items[1]->state(), VideoItem::ConvertFailed);
    QCOMPARE(items[0]->state(), VideoItem::ConvertFailed);
    QCOMPARE(items[0]->failReason(), VideoItem::ConverterLost);
    // One batchProcessDone, after both items have failed.
    QCOMPARE(done.count(), 1);
}

void tst_QueueModel::removingTheRunningItemStartsTheNext()
{
    const Items items = addClips({"a.mp4", "b.mp4"});
    startConverting(items);
    // Well past the scheduler's delay: no start is pending any more.
    QTest::qWait(300);
    QCOMPARE(items[1]->state(), VideoItem::Scheduled);
    // Removing the converting item sends "abort" for it and passes the turn to the next one.
    m_model->removeItem(items[0]);
    QTRY_COMPARE(journalCount("abort " + items[0]->id().toString()), 1);
    QTRY_COMPARE(journalCount(taskLine(items[1])), 1);
    QCOMPARE(items[1]->state(), VideoItem::Converting);
}

void tst_QueueModel::itemWithoutTargetFormatIsNotOffered()
{
    // An audio-only source keeps no format from a video choice.
    const Items items = addClips({"a.m4a", "v.mp4"});
    QVERIFY(items[0]->targetCodecInfo()->format().isEmpty());
    QCOMPARE(m_model->counters().value(VideoItem::Imported), 2);
    // Two items are imported but only the one with a target format counts as offered.
    QCOMPARE(m_model->offeredCount(), 1);
    QSignalSpy done(m_model.get(), &QueueModel::batchProcessDone);

    // Convert all neither starts it nor waits for it.
    m_model->startAll();
    QCOMPARE(items[0]->state(), VideoItem::Imported);
    // The audio item is skipped, so the video item's task is the one that runs.
    QTRY_COMPARE_WITH_TIMEOUT(journalCount(taskLine(items[1])), 1, WaitBound::ms());
    report(items[1], QueueItemState::Done);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(items[0]->state(), VideoItem::Imported);
    QCOMPARE(journalCount(taskLine(items[0])), 0);

    // Choosing a format offers it; the counters say so.
    QSignalSpy counters(m_model.get(), &QueueModel::countersChanged);
    // The video item is Converted by now, so the offered count stays 1, now made up of the audio
    // item; one counters update reports the change.
    items[0]->targetCodecInfo()->setFormat(QStringLiteral("mp3"));
    QCOMPARE(m_model->offeredCount(), 1);
    QCOMPARE(counters.count(), 1);
    // Another format offers nothing more.
    items[0]->targetCodecInfo()->setFormat(QStringLiteral("m4a"));
    // Changing from one non-empty format to another changes nothing the counters track.
    QCOMPARE(counters.count(), 1);
}

void tst_QueueModel::refusedStartsTellWhy_data()
{
    QTest::addColumn<QString>("cause");
    // cause chooses how the start is blocked; reason is the VideoItem failure reason expected,
    // stored as int for the data table.
    QTest::addColumn<int>("reason");
    QTest::newRow("no format") << "format" << int(VideoItem::NoTargetFormat);
    QTest::newRow("source gone") << "source" << int(VideoItem::SourceMissing);
    QTest::newRow("output folder is a file") << "folder" << int(VideoItem::OutputFolderNotWritable);
}

void tst_QueueModel::refusedStartsTellWhy()
{
    QFETCH(QString, cause);
    QFETCH(int, reason);
    const VideoItemPtr item = addClips({"a.mp4"}).first();
    if (cause == QLatin1String("format")) {
        item->targetCodecInfo()->setFormat(QString());
    } else if (cause == QLatin1String("source")) {
        QVERIFY(QFile::remove(item->sourceFileInfo().absoluteFilePath()));
    } else {
        // A plain file named blocker makes blocker/out impossible to create as a folder.
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        item->setTargetFolderType(Enums::CustomFolder);
        item->setTargetFolderPath(blocker + QStringLiteral("/out"));
    }
    // The refusal is logged with this prefix; QTest fails the test if the message is missing.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not converted:"));
    emit item->convertClicked();
    QTRY_COMPARE(item->state(), VideoItem::ConvertFailed);
    QCOMPARE(int(item->failReason()), reason);
    // A refused start never reaches the worker.
    QCOMPARE(journalCount(taskLine(item)), 0);

    // A new attempt starts without the old reason; the worker's failure
    // gives its own.
    item->setState(VideoItem::Scheduled);
    QCOMPARE(item->failReason(), VideoItem::NoFailure);
}

void tst_QueueModel::linkIsFollowedFromItsFirstAnswer()
{
    // As before the application can make the link: there is none yet.
    m_model.reset();
    appServices().dataExchangeSvc = [] { return nullptr; };
    // Expected once while the model is built and again for the convert request below; each
    // expected message needs its own ignoreMessage call.
    QTest::ignoreMessage(QtCriticalMsg, "No worker link: the queue can't convert");
    m_model = std::make_unique<QueueModel>();
    const VideoItemPtr item = addClips({"a.mp4"}).first();
    QTest::ignoreMessage(QtCriticalMsg, "No worker link: the queue can't convert");
    emit item->convertClicked();
    // With no link the item fails instead of waiting.
    QTRY_COMPARE(item->state(), VideoItem::ConvertFailed);

    // Made on first use: the queue sends through it and follows its reports.
    appServices().dataExchangeSvc = [this] { return m_link.get(); };
    emit item->convertClicked();
    QTRY_COMPARE(journalCount(taskLine(item)), 1);
    report(item, QueueItemState::Done);
    QTRY_COMPARE(item->state(), VideoItem::Converted);
}

void tst_QueueModel::countersFollowPausesAndRemoval()
{
    const Items items = addClips({"a.mp4", "b.mp4"});
    QSignalSpy counters(m_model.get(), &QueueModel::countersChanged);
    items[0]->setPaused(true);
    QCOMPARE(counters.count(), 2); // the pause, then the nudge of the scheduler
    QCOMPARE(m_model->counters().value(VideoItem::Paused), 1);
    // The last emission carries the same map that counters() returns.
    QCOMPARE(counters.last().first().value<VideoItem::StateCountersMap>(), m_model->counters());

    emit items[0]->removeClicked();
    // removeClicked takes the row out at once, with no event loop turn.
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(m_model->counters().value(VideoItem::Paused), 0);
    QCOMPARE(m_model->counters().value(VideoItem::Imported), 1);
    QVERIFY(!m_model->itemById(items[0]->id()));
    QCOMPARE(m_model->itemById(items[1]->id()), items[1]);

    // A removed item no longer reaches the model.
    items[0]->setState(VideoItem::Scheduled);
    QCOMPARE(m_model->counters().value(VideoItem::Scheduled), 0);
}

void tst_QueueModel::overallProgress()
{
    qint64 now = 1000000;
    // The injected clock moves only when the test changes now, so the times below are exact.
    VideoItem::setClock([&now] { return now; });
    const Items items = addClips({"a.mp4", "b.mp4"});
    QSignalSpy progress(m_model.get(), &QueueModel::percentProgressChanged);
    QCOMPARE(items[0]->trimmedDuration(), items[1]->trimmedDuration());
    // Same duration and resolution give both items equal weight in the overall progress.
    QCOMPARE(items[1]->targetCodecInfo()->resolution(), QSize(320, 240));

    // Nothing Converting, Scheduled or Converted: no overall progress.
    items[0]->setProgress(10);
    // Progress of a plain Imported item does not count toward the overall value.
    QCOMPARE(progress.count(), 0);

    // Set by hand: no item is Scheduled, so nothing is sent.
    items[0]->setState(VideoItem::Converted);
    items[0]->setProgress(1000);
    items[1]->setState(VideoItem::Converting);
    // Its first report tells only its start-up: no time yet.
    now += 300;
    items[1]->setProgress(100);
    QVERIFY(!progress.last().at(1).toTime().isValid());
    now += 800;
    items[1]->setProgress(500);
    // Equal weights: (1000 + 500) / 2 = 750 per mille overall.
    QCOMPARE(progress.last().at(0).toInt(), 750);
    // Two fifths of its work took 800 ms after the start-up: the half left
    // takes one second.
    QCOMPARE(progress.last().at(1).toTime(), QTime::fromMSecsSinceStartOfDay(1000));
    // Puts back the default clock so later tests do not read the captured local.
    VideoItem::setClock(VideoItem::Clock());
}

void tst_QueueModel::remainingTimeOfAMixedBatch_data()
{
    // Items as kind:media seconds. Kinds and their true conversion speeds,
    // in ms per second of media, as the worker converted on a loaded
    // machine: v 1280x720 video to mp4 280, s 320x240 video 90, a mp3 12,
    // m AAC 20; each item also spends 250 ms starting.
    QTest::addColumn<QString>("batch");
    // Each row is a space-separated list of kind:seconds entries, converted in the order given.
    QTest::newRow("video, then audio") << "v:30 a:30 a:40";
    QTest::newRow("audio, then video") << "a:30 m:60 v:30";
    QTest::newRow("interleaved") << "s:10 a:40 v:20 m:20 s:30";
    QTest::newRow("audio only") << "m:30 a:70";
    QTest::newRow("many short audio, one long video") << "a:5 a:5 a:5 a:5 v:60";
}

// The footer's estimate on an injected clock: unknown until an item tells
// its speed, and once a fifth of the batch is done, within twice the time
// that truly remains.
void tst_QueueModel::remainingTimeOfAMixedBatch()
{
    QFETCH(QString, batch);
    struct Planned
    {
        VideoItemPtr item;
        qint64 ms = 0;
    };
    // Same speeds as above, in ms per second of media, keyed by kind letter.
    const QHash<QChar, double> msPerSecond{{'v', 280}, {'s', 90}, {'a', 12}, {'m', 20}};
    constexpr qint64 StartMs = 250;

    qint64 now = 1000000;
    VideoItem::setClock([&now] { return now; });
    QVector<Planned> plan;
    const QStringList parts = batch.split(QLatin1Char(' '));
    for (int i = 0; i < parts.size(); ++i) {
        const QChar kind = parts.at(i).at(0);
        // mid(2) skips the kind letter and colon: "v:30" gives 30.
        const qint64 seconds = parts.at(i).mid(2).toLongLong();
        const bool audio = kind == QLatin1Char('a') || kind == QLatin1Char('m');
        const VideoItemPtr item = addClips({QStringLiteral("%1%2.%3").arg(kind).arg(i).arg(
                                                   audio ? "m4a" : "mp4")})
                                          .first();
        // a goes to mp3, m to m4a, and both video kinds to mp4.
        const char *format = kind == QLatin1Char('a') ? "mp3" : audio ? "m4a" : "mp4";
        item->targetCodecInfo()->setFormat(QLatin1String(format));
        item->targetCodecInfo()->setResolution(kind == QLatin1Char('v') ? QSize(1280, 720)
                                                                        : QSize(320, 240));
        // The test counts 10,000,000 duration units per second of media; trimming to the whole
        // length makes the trimmed duration equal the full one.
        item->setDuration(seconds * 10000000);
        item->setTrim(0, seconds * 10000000);
        // Planned time is start-up plus media seconds times speed: v:30 gives 250 + 280 * 30 =
        // 8650 ms.
        plan.append({item, StartMs + qint64(msPerSecond.value(kind) * seconds)});
    }
    // By hand and without the event loop: nothing reaches the worker.
    for (const Planned &p : qAsConst(plan))
        p.item->setState(VideoItem::Scheduled);

    QSignalSpy progress(m_model.get(), &QueueModel::percentProgressChanged);
    bool firstReport = true;
    for (int i = 0; i < plan.size(); ++i) {
        const qint64 start = now;
        plan[i].item->setState(VideoItem::Converting);
        // Reports come every 10 per mille, each taking the item's share of its planned time.
        for (int perMille = 10; perMille <= 1000; perMille += 10) {
            // Time moves linearly after the start-up: for v:30 at 10 per mille, now = start + 250
            // + 8400 * 10 / 1000 = start + 334.
            now = start + StartMs + (plan[i].ms - StartMs) * perMille / 1000;
            plan[i].item->setProgress(perMille);
            // Despite its name, percent holds the overall value in per mille, as 200 and 1000
            // below show.
            const int percent = progress.last().at(0).toInt();
            const QTime estimate = progress.last().at(1).toTime();
            // Only the very first report of the batch must lack an estimate; later items start
            // with speeds already known.
            if (firstReport)
                QVERIFY2(!estimate.isValid(), "no speed is known yet");
            firstReport = false;
            // No check until a fifth (200 per mille) of the batch is done.
            if (percent < 200)
                continue;
            // What truly remains: the rest of this item's planned time plus all later items'
            // planned times.
            qint64 truth = start + plan[i].ms - now;
            for (int later = i + 1; later < plan.size(); ++later)
                truth += plan[later].ms;
            // Under a second left, rounding is too coarse for a factor-two check.
            if (truth < 1000)
                continue;
            QVERIFY2(estimate.isValid(), qPrintable(QString::number(percent)));
            const qint64 shown = estimate.msecsSinceStartOfDay();
            // Passes when the shown time lies between half and twice the true time.
            if (shown * 2 < truth || shown > truth * 2)
                QFAIL(qPrintable(QStringLiteral("at %1 per mille: %2 ms shown, %3 ms left")
                                         .arg(percent)
                                         .arg(shown)
                                         .arg(truth)));
        }
        // Marked Converted by hand so the next item's reports see this one as done.
        plan[i].item->setState(VideoItem::Converted);
    }
    VideoItem::setClock(VideoItem::Clock());
}

void tst_QueueModel::moveRows()
{
    const Items abc = addClips({"a.mp4", "b.mp4", "c.mp4"});
    QSignalSpy moved(m_model.get(), &QAbstractItemModel::rowsMoved);
    std::unique_ptr<QMimeData> drag(m_model->mimeData({m_model->index(0)}));
    // Moving row 0 to drop row 2 puts it last.
    QVERIFY(m_model->dropMimeData(drag.get(), Qt::MoveAction, 2, 0, QModelIndex()));
    QCOMPARE(rows(), (Items{abc[1], abc[2], abc[0]}));
    QCOMPARE(moved.count(), 1);
    // Qt's rowsMoved gives the destination as a position before removal, so moving a row to the
    // end of 3 rows reports 3.
    QCOMPARE(moved.first().at(4).toInt(), 3);

    drag.reset(m_model->mimeData({m_model->index(2)}));
    QVERIFY(m_model->dropMimeData(drag.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    // Moving the last row to drop row 0 restores the first order.
    QCOMPARE(rows(), abc);

    // Dropped files land at the drop row.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(m_dir->filePath("a.mp4"))});
    // A file URL with CopyAction adds a new item at the drop row, even for a file already queued,
    // and pushes abc[1] to row 2.
    QVERIFY(m_model->dropMimeData(&files, Qt::CopyAction, 1, 0, QModelIndex()));
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(rows().at(2), abc[1]);
}

void tst_QueueModel::dropsRefused()
{
    const Items items = addClips({"a.mp4", "b.mp4"});
    const Items before = rows();

    std::unique_ptr<QMimeData> two(m_model->mimeData({m_model->index(0), m_model->index(1)}));
    // Several dragged rows are refused with this warning.
    QTest::ignoreMessage(QtWarningMsg, "Drop multiple rows is not implemented.");
    QVERIFY(!m_model->dropMimeData(two.get(), Qt::MoveAction, 1, 0, QModelIndex()));

    std::unique_ptr<QMimeData> one(m_model->mimeData({m_model->index(0)}));
    // Drop rows outside 0 to rowCount are refused with a critical message.
    QTest::ignoreMessage(QtCriticalMsg, "Try drop into row 7 but count is 2");
    QVERIFY(!m_model->dropMimeData(one.get(), Qt::MoveAction, 7, 0, QModelIndex()));
    QTest::ignoreMessage(QtCriticalMsg, "Try drop into row -1 but count is 2");
    QVERIFY(!m_model->dropMimeData(one.get(), Qt::MoveAction, -1, 0, QModelIndex()));
    // Row 2 is a place to insert files, not a row to move to.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't move row"));
    QVERIFY(!m_model->dropMimeData(one.get(), Qt::MoveAction, 2, 0, QModelIndex()));

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    // Text without URLs is neither files nor a row move, so the drop is refused.
    QVERIFY(!m_model->dropMimeData(&text, Qt::CopyAction, 0, 0, QModelIndex()));
    // None of the refused drops changed the order.
    QCOMPARE(rows(), before);
}

void tst_QueueModel::convertedItemsGoToHistory()
{
    const Items items = addClips({"a.mp4", "b.mp4", "c.mp4", "d.mp4"});
    items[1]->setState(VideoItem::Converted);
    items[3]->setState(VideoItem::Converted);
    QSignalSpy moved(m_model.get(), &QueueModel::movedToHistory);

    // Items leave from the bottom up, so items[3] is reported before items[1].
    m_model->convertedItemsToHistory();
    QCOMPARE(moved.count(), 2);
    QCOMPARE(moved.at(0).first().value<VideoItemPtr>(), items[3]);
    QCOMPARE(moved.at(1).first().value<VideoItemPtr>(), items[1]);
    QCOMPARE(items[1]->state(), VideoItem::History);
    QCOMPARE(rows(), (Items{items[0], items[2]}));
    QCOMPARE(m_model->counters().value(VideoItem::Converted), 0);
    // Items in History are out of the queue and not counted.
    QCOMPARE(m_model->counters().value(VideoItem::History), 0);
    QCOMPARE(m_model->counters().value(VideoItem::Imported), 2);
}

int main(int argc, char *argv[])
{
    // The application object must exist before the services fixture and the test object; a custom
    // main is used instead of QTEST_MAIN for that reason.
    KelApplication app(argc, argv);
    AppServicesFixture services(app);
    tst_QueueModel test;
    // qExec receives argc and argv, so command-line options can choose test functions or data
    // rows.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_queuemodel.moc"
