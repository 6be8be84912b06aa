/*
 * Tests the program's Application object through one instance built in main(), with its own
 * settings file and a worker journal in a temporary folder. The slots run in declared order and
 * share that object's state. The first makes the worker link, the next relies on that link and on
 * init(), and the last changes the recent presets. After the tests, main() destroys the
 * application, and checkExit reads the ini file, the worker journal and the shared application
 * services to see what the destructor left.
 */
#include "application.h"
#include "core/appservices.h"
#include "core/dataexchangesvc.h"
#include "core/player/playercore.h"
#include "datamodel/historymodel.h"
#include "datamodel/presetsrepo.h"
#include "datamodel/queuemodel.h"
#include "kelui.h"
#include "metrics/usagestatistics.h"
#include "shared/settingsprovider.h"
#include "waitbound.h"
#include "windows/kelmessagebox.h"
#include "windows/kelwindow.h"

#include "fakeaudio.h"
#include "httpstubserver.h"
#include "mediafixtures.h"
#include "messageboxinput.h"
#include "unexpectedboxguard.h"

#include <metrics/metricsender.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>

// The application object is made once, in main(), as the program makes it;
// main() also checks what its destruction leaves behind.
namespace {

// Worker program that the link starts; the tests read its journal, counting lines that begin with
// "start " and looking for an "exit" line.
const QString StandInWorker = QStringLiteral(REEL_BIN_DIR "/tests/queuetestworker");

// Set in main() for the tests and cleared before the application is destroyed; settingsPath()
// needs it, which is why main() takes the ini path before clearing it.
Application *app = nullptr;
QString journalPath;

// Returns the journal's non-empty lines; a file that is missing or not yet written gives an empty
// list, so the QTRY checks keep polling.
QStringList journal()
{
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Counts the lines beginning "start "; for example {"start x", "exit"} gives 1.
int startsOf(const QStringList &lines)
{
    int starts = 0;
    for (const QString &line : lines)
        starts += line.startsWith(QLatin1String("start ")) ? 1 : 0;
    return starts;
}

// main() writes this file before setSettings, and after init() appServices().settingsFileName must
// equal it.
QString settingsPath()
{
    return app->configLocation(QStringLiteral("reelforge.ini"));
}

} // namespace

class tst_Application : public QObject
{
    Q_OBJECT

private slots:
    void linkIsMadeOnce();
    void initBuildsTheModels();
    void previewWithoutSoundTellsTheUserOnce();
    void sendMetricsIsStored_data();
    void sendMetricsIsStored();
    void sessionReportIsSentAndEmptiesTheStore();
    void recentPresetsChangeBeforeExit();
};

void tst_Application::linkIsMadeOnce()
{
    QVERIFY(QFileInfo(StandInWorker).isExecutable());
    // Set before dataExchangeSvc() is first called, since that call starts the worker and the
    // journal must then show exactly one start.
    appServices().workerProgram = StandInWorker;

    DataExchangeSvc *link = app->dataExchangeSvc();
    QVERIFY(link);
    // The link has no QObject parent, and a second call returns the same object.
    QVERIFY(!link->parent());
    QCOMPARE(app->dataExchangeSvc(), link);
    // The data model's way to it answers the same link.
    QCOMPARE(appServices().dataExchangeSvc(), link);
    // The worker process starts asynchronously, so QTRY_ keeps running the event loop until its
    // start line and the connection appear.
    QTRY_COMPARE(startsOf(journal()), 1);
    QTRY_VERIFY(link->isConnected());
}

void tst_Application::initBuildsTheModels()
{
    // Before init() the format tables are not filled, so no encoder is known for MP4.
    QVERIFY(app->videoEncoderForFormat(QStringLiteral("MP4")).isEmpty());

    QVERIFY(app->init());

    QVERIFY(app->queueModel());
    QVERIFY(app->historyModel());
    QVERIFY(app->presetsRepo());
    QObject *const self = app;
    // Compared through a QObject pointer, so that both sides have the same type: each model is
    // parented to the application.
    QCOMPARE(app->queueModel()->parent(), self);
    QCOMPARE(app->historyModel()->parent(), self);
    QCOMPARE(app->presetsRepo()->parent(), self);
    // The queue took the link made before; no second worker started.
    QCOMPARE(app->dataExchangeSvc()->isConnected(), true);
    QCOMPARE(startsOf(journal()), 1);

    // The tables are the shared ones, filled by init.
    QCOMPARE(app->videoEncoderForFormat(QStringLiteral("MP4")), QStringLiteral("h264_mf"));
    QCOMPARE(app->subtitlesFilter(), QStringLiteral("*.srt"));
    QVERIFY(appServices().formatTables);
    QCOMPARE(appServices().usageStatistics, &app->usageStatistics());
    // The settings file name matches the ini path written in main(), so the shared services point
    // at the same file.
    QCOMPARE(appServices().settingsFileName, settingsPath());

    // Empty parts between separators are kept.
    QCOMPARE(app->presetsRepo()->recentPresets(), QStringList({"a", "", "b"}));
}

void tst_Application::previewWithoutSoundTellsTheUserOnce()
{
    MediaFixtures fixtures;
    QVERIFY(fixtures.isValid());
    MediaFixtures::Clip clip;
    clip.frames = 25;
    clip.audioChannels = 2;
    const QString path = fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!path.isEmpty());
    auto endpoint = FakeAudioDevices::install()->add(QStringLiteral("speakers"));
    endpoint->log()->failAt = FakeOutputLog::BeginWriting;
    // As the program runs: the message box goes over its main window.
    KelWindow *mainWindow = app->kelUi()->mainWindow();
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow, WaitBound::ms()));

    QStringList shown;
    // Queues a press of button 1 on the next message box and records its text, so the check below
    // sees each box that is shown.
    MessageBoxInput::pressButton(1,
                                 [&](KelMessageBox *box) { shown << box->messageLabel()->text(); });
    playercore player;
    QSignalSpy stopped(&player, &playercore::stopped);
    // The audio init failure must be logged as this warning; QTest reports it if the warning does
    // not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^audio render init code:"));
    // init() returns 0 although the audio device fails at the start of writing.
    QCOMPARE(player.init(path), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown,
                              QStringList{QStringLiteral(
                                      "Sound device error. Application will use silent mode.")},
                              WaitBound::ms());

    // It plays on to the end on its own clock, without a word more.
    UnexpectedBoxGuard guard;
    // Without a working audio device, playback still runs to the end and emits stopped; nothing
    // reaches the endpoint and the guard sees no second box.
    player.onPlay();
    QVERIFY(stopped.wait(WaitBound::ms()));
    QCOMPARE(endpoint->log()->writtenCount(), 0);
    QVERIFY(!guard.shown());
    // Removes the fake device list so that the code after this test does not use it.
    FakeAudioDevices::uninstall();
}

void tst_Application::sendMetricsIsStored_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<int>("stored");

    // Rows run in order; "on again" checks that switching back after "off" is stored as well.
    QTest::newRow("on") << true << 1;
    QTest::newRow("off") << false << 0;
    QTest::newRow("on again") << true << 1;
}

void tst_Application::sendMetricsIsStored()
{
    QFETCH(bool, send);
    QFETCH(int, stored);

    app->setSendMetrics(send);

    // Reads the store the application writes, named by organization and settings name; SendData
    // holds "1" or "0".
    const QSettings store(QCoreApplication::organizationName(), app->settingsApplicationName());
    QCOMPARE(store.value(QStringLiteral("SendData")).toString(), QString::number(stored));
    // The sender's global switch follows the setting.
    QCOMPARE(MetricSender::isEnabled(), send);
    QCOMPARE(app->sendMetrics(), send);
}

void tst_Application::sessionReportIsSentAndEmptiesTheStore()
{
    HttpStubServer server;
    QVERIFY(server.listen());
    // A long tick: only the report's own flush sends.
    MetricSender::init(QStringLiteral("device"), QStringLiteral("15"), QStringLiteral("1.0"), true,
                       server.baseUrl(), 600000);
    // One import counted and one codec recorded, so the report should carry imp0:1 and video:h264.
    app->usageStatistics().add(QStringLiteral("imp0"));
    app->usageStatistics().add(QStringLiteral("vcodec"), QStringLiteral("h264"));

    app->sendSessionMetrics();

    // Sending the report also empties the statistics: the counter reads 0 and no top key remains.
    QCOMPARE(app->usageStatistics().value(QStringLiteral("imp0")), 0);
    QCOMPARE(app->usageStatistics().topKey(QStringLiteral("vcodec")).first, QString());
    // The report is one request, whole; the program's digest, queued a few
    // seconds after init(), may go out in another in the same flush.
    const QRegularExpression report(
            QStringLiteral("&m\\d+=imp0:1&m\\d+=imp1:0.*&m\\d+=video:h264&.*&m\\d+=used4:$"));
    // True once any request received by the server matches the report pattern; the digest may
    // arrive as a separate request.
    const auto reportSent = [&server, &report] {
        const QStringList requests = server.requests();
        return std::any_of(requests.cbegin(), requests.cend(), [&report](const QString &request) {
            return report.match(request).hasMatch();
        });
    };
    // Polls until the report arrives; on failure every request received is printed.
    QTRY_VERIFY2(reportSent(), qPrintable(server.requests().join(QLatin1Char('\n'))));
    // Leaves the sender disabled with an empty address for the rest of the run and for the exit.
    MetricSender::init(QStringLiteral("device"), QStringLiteral("15"), QStringLiteral("1.0"), false,
                       QString());
}

// Runs last among the slots; main() reads these presets only after the application is destroyed.
void tst_Application::recentPresetsChangeBeforeExit()
{
    // main() checks that the exit writes this back joined.
    app->presetsRepo()->setRecent({"c", "", "", "d"});
}

namespace {

// Creates the folder if needed, then truncates and writes; returns false when the file cannot be
// opened or nothing is written, as with empty content.
bool writeSettings(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) > 0;
}

// What the destructor must leave, in the style of a test log line.
bool checkExit(const QString &iniPath, bool workerStarted)
{
    bool passed = true;
    // fail() prints a line in the test log style and marks the check failed; every check still
    // runs, so all failures are reported together.
    const auto fail = [&passed](const QString &what) {
        std::fprintf(stderr, "FAIL!  : tst_Application::exit() %s\n", qPrintable(what));
        passed = false;
    };

    const QString recent = QSettings(iniPath, QSettings::IniFormat)
                                   .value(QStringLiteral("recentPresets"))
                                   .toString();
    // The entries c, "", "", d joined with "&&" give c, then three separators, then d: "c&&&&&&d".
    if (recent != QLatin1String("c&&&&&&d"))
        fail(QStringLiteral("recentPresets written as \"%1\"").arg(recent));
    // Checked only when a worker started; otherwise no exit line can be expected.
    if (workerStarted && !journal().contains(QLatin1String("exit")))
        fail(QStringLiteral("the worker was not told to exit: %1").arg(journal().join('|')));
    // The destructor must leave these shared service pointers empty.
    if (appServices().dataExchangeSvc || appServices().usageStatistics || appServices().formatTables)
        fail(QStringLiteral("the application services were left filled"));
    if (passed)
        std::fprintf(stderr, "PASS   : tst_Application::exit()\n");
    return passed;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application, so the folder and its journal outlive it and checkExit can
    // still read them.
    QTemporaryDir workDir;
    journalPath = workDir.filePath(QStringLiteral("journal"));
    // Set before the application exists, so the worker it starts later is started with it in its
    // environment.
    qputenv("QUEUE_TEST_WORKER_JOURNAL", QFile::encodeName(journalPath));

    auto application = std::make_unique<Application>(argc, argv);
    app = application.get();
    QCoreApplication::setApplicationName(QStringLiteral("Corvina Reelmorph"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvina"));

    const QString iniPath = settingsPath();
    // Entries are stored with "&&" between them, so "a&&&&b" reads back as a, an empty entry, and
    // b.
    if (!writeSettings(iniPath, "[General]\nrecentPresets=a&&&&b\n"))
        return 2;
    registerSettingsMetaTypes();
    // The provider is parented to the application, which deletes it.
    app->setSettings(new SettingsProvider(iniPath, QSettings::IniFormat, app));

    tst_Application test;
    int result = QTest::qExec(&test, argc, argv);

    // Read before the application is destroyed, so checkExit knows whether an exit line can be
    // expected.
    const bool workerStarted = startsOf(journal()) > 0;
    // Cleared first, so that no helper reaches the application while it is being destroyed.
    app = nullptr;
    application.reset();
    // A failed test run keeps its own code; a failed exit check alone gives 1.
    if (!checkExit(iniPath, workerStarted))
        result = result ? result : 1;
    return result;
}

#include "tst_application.moc"
