/*
 * Tests what the application does when a batch ends under each post action, as well as its sleep
 * request and its system report writer. One Application is built in main(), inside a private
 * session bus and with its settings in a temporary folder; initTestCase starts it with the real
 * worker. Power calls go either to FakePower, which records each call and answers from flags, or
 * to LogindPower on that bus, answered by FakeLogin1Service. runInApplicationLoop and finish()
 * together tell whether the post action ended the application's loop or let it go on.
 */
#include "application.h"
#include "core/appservices.h"
#include "datamodel/queuemodel.h"
#include "kelui.h"
#include "platform/logindpower.h"
#include "platform/systempower.h"
#include "shared/enums.h"
#include "shared/settingsprovider.h"
#include "waitbound.h"

#include "fakelogin1.h"
#include "mediafixtures.h"
#include "messageboxinput.h"
#include "messagelog.h"
#include "privatesessionbus.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>
#include <QtTest>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>

namespace {

// Set in main() before the tests and cleared before the application is destroyed.
Application *app = nullptr;

// Exit code of a loop that the post action left running.
constexpr int StillRunning = 42;
// Ends a loop that nothing else ends, so that a fault fails instead of hanging.
constexpr int GuardMs = 180000;
// Kept apart from StillRunning and from 0, the code of the actions that quit, so a hang shows as a
// value of its own.
constexpr int Hung = 99;

// Records power requests instead of making them: each call is counted or listed in calls and
// answered from accept or acceptAlarm.
class FakePower : public SystemPower
{
public:
    bool suspend(QString *errorText) override
    {
        ++suspends;
        calls << QStringLiteral("suspend");
        return answer(accept, errorText);
    }
    bool powerOff(QString *errorText) override
    {
        ++powerOffs;
        calls << QStringLiteral("powerOff");
        return answer(accept, errorText);
    }
    bool armWakeAlarm(std::chrono::seconds after, QString *errorText) override
    {
        calls << QStringLiteral("armWakeAlarm(%1 s)").arg(after.count());
        // The wake alarm has its own flag, so it can be refused while the suspend itself is
        // accepted.
        return answer(acceptAlarm, errorText);
    }

    bool accept = true;
    bool acceptAlarm = true;
    int suspends = 0;
    int powerOffs = 0;
    QStringList calls;

private:
    // Sets errorText only on a refusal and only when a pointer is given; the tests look for this
    // text after "failed: ".
    static bool answer(bool accepted, QString *errorText)
    {
        if (!accepted && errorText)
            *errorText = QStringLiteral("refused by the test");
        return accepted;
    }
};

// The time left, in ms, of each timerfd of this process on the wake-up
// clock (CLOCK_BOOTTIME_ALARM, clockid 9), as /proc shows it; 0 when disarmed.
QVector<qint64> wakeAlarmsMsLeft()
{
    // Static, so each pattern is compiled once; MultilineOption lets ^ and $ match at each line of
    // an fdinfo file.
    static const QRegularExpression clock(QStringLiteral("^clockid:\\s*9$"),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression value(QStringLiteral("^it_value:\\s*\\((\\d+),\\s*(\\d+)\\)"),
                                          QRegularExpression::MultilineOption);
    QVector<qint64> left;
    const QDir fdinfo(QStringLiteral("/proc/self/fdinfo"));
    for (const QString &fd : fdinfo.entryList(QDir::Files)) {
        QFile file(fdinfo.filePath(fd));
        // Entries that cannot be opened, such as an fd closed since the listing, are skipped.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(file.readAll());
        const QRegularExpressionMatch due = value.match(text);
        // it_value is seconds and nanoseconds: for example (12, 500000000) gives 12 * 1000 + 500 =
        // 12500 ms.
        if (clock.match(text).hasMatch() && due.hasMatch())
            left << due.captured(1).toLongLong() * 1000 + due.captured(2).toLongLong() / 1000000;
    }
    return left;
}

// Whether the kernel lets this process make a wake-up alarm at all.
bool mayWakeTheComputer()
{
    // Only EPERM counts as not allowed; any other failure returns true, so the test that needs the
    // alarm is not skipped.
    const int fd = timerfd_create(CLOCK_BOOTTIME_ALARM, TFD_CLOEXEC);
    if (fd == -1)
        return errno != EPERM;
    ::close(fd);
    return true;
}

// Runs the application's event loop and, in it, a loop of its own in which
// work starts something that ends with finish(inner). QCoreApplication::exit()
// ends both loops; when the program went on instead, finish() ends the inner
// one and the application's loop is ended with StillRunning. Returns the
// code QCoreApplication::exec() returned.
int runInApplicationLoop(const std::function<void(QEventLoop &inner)> &work)
{
    // Ends the application's loop with Hung if neither loop ends by itself within GuardMs (three
    // minutes).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(Hung); });
    guard.start(GuardMs);
    // Started from inside app->exec(), so the inner loop runs nested in the application's loop.
    QTimer::singleShot(0, app, [&work] {
        QEventLoop inner;
        // work starts only once the inner loop is running, so finish() can tell whether that loop
        // is still going.
        QTimer::singleShot(0, &inner, [&work, &inner] { work(inner); });
        // QCoreApplication::exit() ends the inner loop with its own code, so StillRunning comes
        // back here only from finish().
        if (inner.exec() == StillRunning)
            QCoreApplication::exit(StillRunning);
    });
    // Returns Hung, StillRunning, or whatever code the post action passed to
    // QCoreApplication::exit().
    return app->exec();
}

void finish(QEventLoop &inner)
{
    // Does nothing when the loop has already ended, so an exit code from the post action stands.
    if (inner.isRunning())
        inner.exit(StillRunning);
}

} // namespace

class tst_PostAction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void actionAfterBatch_data();
    void actionAfterBatch();
    void sleepArmsTheWakeAlarmFirst_data();
    void sleepArmsTheWakeAlarmFirst();
    void sleepArmsARealWakeAlarm();
    void refusedSleepLogsTheSystemsReason();
    void convertedClipSleepsThroughLogind();
    void reportIsWrittenWhenMissingOrOld_data();
    void reportIsWrittenWhenMissingOrOld();
    void unwritableReportLeavesNoFile();
};

void tst_PostAction::initTestCase()
{
    // The real worker program, which convertedClipSleepsThroughLogind needs to convert a clip.
    appServices().workerProgram = QStringLiteral(REEL_BIN_DIR "/reelworker");
    QVERIFY(app->init());
    QVERIFY(app->queueModel());
    // Never shown here, the program's main window would hide the countdown
    // made over it: these tests have a window of their own.
    delete kelUi()->mainWindow();
    // The report of the start is written by now; its messages stay out of the tests' logs.
    QThreadPool::globalInstance()->waitForDone();
}

void tst_PostAction::actionAfterBatch_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("batches");
    // Footer button of the countdown pressed: -1 for none expected.
    QTest::addColumn<int>("countdownButton");
    QTest::addColumn<bool>("powerAccepts");
    QTest::addColumn<int>("suspends");
    QTest::addColumn<int>("powerOffs");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("notLogged");

    // A countdown is expected only for shutdown, where button 0 cancels it and button 1 goes on;
    // only quit and an accepted shutdown end the loop, with 0.
    QTest::newRow("nothing") << int(Enums::DoNothing) << 1 << -1 << true << 0 << 0 << StillRunning
                             << QString() << "Sleep mode action";
    // Each batch end runs the action again, so two batch ends give two suspends.
    QTest::newRow("sleep, twice") << int(Enums::Sleep) << 2 << -1 << true << 2 << 0 << StillRunning
                                  << "Request sleep mode ok" << QString();
    // Refused rows expect the error text that FakePower gives, and not the action's success
    // message.
    QTest::newRow("sleep refused") << int(Enums::Sleep) << 1 << -1 << false << 1 << 0
                                   << StillRunning << "SetSuspendState failed: refused by the test"
                                   << "Request sleep mode ok";
    QTest::newRow("shutdown cancelled") << int(Enums::Shutdown) << 1 << 0 << true << 0 << 0
                                        << StillRunning << QString() << "Shutdown mode action";
    QTest::newRow("shutdown refused") << int(Enums::Shutdown) << 1 << 1 << false << 0 << 1
                                      << StillRunning << "ExitWindowsEx failed: refused by the test"
                                      << "Shutdown mode action";
    QTest::newRow("quit") << int(Enums::QuitApp) << 1 << -1 << true << 0 << 0 << 0
                          << "Quit app on conversion done" << QString();
    QTest::newRow("shutdown") << int(Enums::Shutdown) << 1 << 1 << true << 0 << 1 << 0
                              << "Shutdown mode action" << QString();
}

void tst_PostAction::actionAfterBatch()
{
    QFETCH(int, action);
    QFETCH(int, batches);
    QFETCH(int, countdownButton);
    QFETCH(bool, powerAccepts);
    QFETCH(int, suspends);
    QFETCH(int, powerOffs);
    QFETCH(int, exitCode);
    QFETCH(QString, logged);
    QFETCH(QString, notLogged);

    auto owned = std::make_unique<FakePower>();
    // The application owns the power object; the raw pointer is kept to read its counts after the
    // loop.
    FakePower *power = owned.get();
    power->accept = powerAccepts;
    app->setSystemPower(std::move(owned));
    app->setPostAction(action);
    // A window of the test's own, whose visibility afterwards shows whether the program closed its
    // windows.
    QWidget window;
    window.show();
    bool countdownShown = false;
    // A press is queued only when a countdown is expected; countdownShown then shows that the box
    // appeared.
    if (countdownButton >= 0) {
        MessageBoxInput::pressButton(countdownButton,
                                     [&countdownShown](KelMessageBox *) { countdownShown = true; });
    }

    MessageLog log;
    // Emits batchProcessDone directly, once per batch, then ends the inner loop if the action left
    // it running.
    QCOMPARE(runInApplicationLoop([batches](QEventLoop &inner) {
                 for (int i = 0; i < batches; ++i)
                     emit app->queueModel()->batchProcessDone();
                 finish(inner);
             }),
             exitCode);

    QCOMPARE(countdownShown, countdownButton >= 0);
    QCOMPARE(power->suspends, suspends);
    QCOMPARE(power->powerOffs, powerOffs);
    // Windows are closed only on the way out.
    QCOMPARE(window.isVisible(), exitCode == StillRunning);
    if (!logged.isEmpty())
        QVERIFY2(log.messages().join('\n').contains(logged), qPrintable(log.messages().join('\n')));
    if (!notLogged.isEmpty())
        QVERIFY(!log.messages().join('\n').contains(notLogged));
    // Reset, so that later tests and the exit run no post action.
    app->setPostAction(Enums::DoNothing);
}

void tst_PostAction::sleepArmsTheWakeAlarmFirst_data()
{
    QTest::addColumn<bool>("alarmAccepted");

    QTest::newRow("alarm armed") << true;
    // The computer still sleeps, though nothing will wake it.
    QTest::newRow("alarm refused") << false;
}

void tst_PostAction::sleepArmsTheWakeAlarmFirst()
{
    QFETCH(bool, alarmAccepted);

    auto owned = std::make_unique<FakePower>();
    FakePower *power = owned.get();
    power->acceptAlarm = alarmAccepted;
    app->setSystemPower(std::move(owned));

    MessageLog log;
    // goToSleep succeeds whether or not the alarm is accepted, since the suspend is accepted.
    QVERIFY(app->goToSleep());

    // The alarm is armed before the suspend is requested, 100 s ahead.
    QCOMPARE(power->calls,
             (QStringList{QStringLiteral("armWakeAlarm(100 s)"), QStringLiteral("suspend")}));
    QCOMPARE(log.contains(QtWarningMsg,
                          QStringLiteral("SetWaitableTimer failed: refused by the test")),
             !alarmAccepted);
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Request sleep mode ok")));
}

// Through the program's own power layer, up to the kernel's alarm; only the
// sleep request goes to a stand-in for logind.
void tst_PostAction::sleepArmsARealWakeAlarm()
{
    // Skipped rather than failed where the kernel refuses wake alarms to this process.
    if (!mayWakeTheComputer())
        QSKIP("This process lacks CAP_WAKE_ALARM");
    FakeLogin1Service service;
    QVERIFY(service.isRegistered());
    // The program's own power layer on the private session bus, where FakeLogin1Service answers.
    app->setSystemPower(std::make_unique<LogindPower>(QDBusConnection::sessionBus()));
    // No wake alarm exists before the request, so the one found afterwards comes from goToSleep.
    QVERIFY(wakeAlarmsMsLeft().isEmpty());

    MessageLog log;
    QVERIFY(app->goToSleep());

    QVERIFY2(!log.contains(QtWarningMsg, QStringLiteral("SetWaitableTimer failed:")),
             qPrintable(log.messages().join('\n')));
    QCOMPARE(service.manager().calls(), QStringList{QStringLiteral("Suspend(false)")});
    // Still open and armed once sleep was requested, 100 s ahead at most.
    const QVector<qint64> left = wakeAlarmsMsLeft();
    // After goToSleep returns there is exactly one armed alarm on the wake-up clock, at most
    // 100000 ms ahead.
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.first() > 0 && left.first() <= 100000, qPrintable(QString::number(left.first())));
}

void tst_PostAction::refusedSleepLogsTheSystemsReason()
{
    FakeLogin1Service service;
    QVERIFY(service.isRegistered());
    // The service refuses Suspend, and the reason it gives must reach the log.
    service.manager().setDenied(true);
    app->setSystemPower(std::make_unique<LogindPower>(QDBusConnection::sessionBus()));

    MessageLog log;
    // goToSleep reports failure when the system refuses.
    QVERIFY(!app->goToSleep());

    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("SetSuspendState failed:")));
    QVERIFY(log.messages().join('\n').contains(FakeLogin1Service::DeniedText));
    QCOMPARE(service.manager().calls(), QStringList{QStringLiteral("Suspend(false)")});
}

void tst_PostAction::convertedClipSleepsThroughLogind()
{
    MediaFixtures fixtures;
    QVERIFY(fixtures.isValid());
    MediaFixtures::Clip clip;
    clip.frames = 25;
    const QString source = fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!source.isEmpty());

    FakeLogin1Service service;
    QVERIFY(service.isRegistered());
    app->setSystemPower(std::make_unique<LogindPower>(QDBusConnection::sessionBus()));
    // Output goes to a subfolder in MP4, the format the batch converts to.
    SettingsProvider::instance()->setTargetFolderType(Enums::Subfolder);
    SettingsProvider::instance()->setLastClickedFormat(QStringLiteral("MP4"));
    QueueModel *queue = app->queueModel();
    queue->addNewItems({QUrl::fromLocalFile(source)}, -1);
    // Import runs asynchronously; the batch starts only once the one item is imported.
    QTRY_COMPARE(queue->counters().value(VideoItem::Imported), 1);
    app->setPostAction(Enums::Sleep);

    // Connected after the post action, so finish() sees what it left.
    QCOMPARE(runInApplicationLoop([queue](QEventLoop &inner) {
                 // Tied to the inner loop as context, so the connection is removed along with that
                 // loop.
                 QObject::connect(queue, &QueueModel::batchProcessDone, &inner,
                                  [&inner] { finish(inner); });
                 // startAll converts through the real worker, and batchProcessDone follows once
                 // the conversion ends.
                 queue->startAll();
             }),
             StillRunning);

    QCOMPARE(queue->counters().value(VideoItem::Converted), 1);
    // Exactly one Suspend reached the login service, without waking arguments.
    QCOMPARE(service.manager().calls(), QStringList{QStringLiteral("Suspend(false)")});
    app->setPostAction(Enums::DoNothing);
}

void tst_PostAction::reportIsWrittenWhenMissingOrOld_data()
{
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<bool>("kept");

    // -1 makes no file beforehand; a report 29 days old is kept, and from 30 days on a new one is
    // written.
    QTest::newRow("missing") << -1 << false;
    QTest::newRow("29 days") << 29 << true;
    QTest::newRow("30 days") << 30 << false;
}

void tst_PostAction::reportIsWrittenWhenMissingOrOld()
{
    QFETCH(int, ageDays);
    QFETCH(bool, kept);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dxdiag.txt"));
    // The same now is passed to the generator, so the file's age is exactly ageDays days.
    const QDateTime now = QDateTime::currentDateTime();
    if (ageDays >= 0) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old report");
        // Written out first: a later flush would stamp the file anew.
        QVERIFY(old.flush());
        // Backdates the file so that its age measured from now is ageDays days.
        QVERIFY(old.setFileTime(now.addDays(-ageDays), QFileDevice::FileModificationTime));
    }

    MessageLog log;
    // Generation runs asynchronously; waitForFinished blocks until the report is written or
    // refused.
    app->runDxDiagGeneration(path, now).waitForFinished();

    QFile report(path);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(report.readAll());
    QCOMPARE(content == QLatin1String("old report"), kept);
    QCOMPARE(log.contains(QtInfoMsg,
                          QStringLiteral("Run DxDiag tool complete. File already exists")),
             kept);
    if (!kept) {
        // A new report has kernel, processor, memory, display and platform sections.
        for (const char *part :
             {"Kernel:", "Processor:", "MemTotal:", "Display Devices", "Platform:"})
            QVERIFY2(content.contains(QLatin1String(part)), part);
    }
}

void tst_PostAction::unwritableReportLeavesNoFile()
{
    QTemporaryDir dir;
    // A file where the folder should be: no report can be made in it.
    const QString blocker = dir.filePath(QStringLiteral("logs"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = blocker + QLatin1String("/dxdiag.txt");

    MessageLog log;
    app->runDxDiagGeneration(path, QDateTime::currentDateTime()).waitForFinished();

    // Only the blocking file remains, hidden entries included: nothing partial is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("logs")});
    // The failure is logged as a warning.
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Can't write the system report")));
}

int main(int argc, char **argv)
{
    // Reruns this program inside a private session bus, so the login service the tests register
    // stays off the user's own bus.
    if (!PrivateSessionBus::isInside())
        return PrivateSessionBus::rerunInside(argc, argv);

    auto application = std::make_unique<Application>(argc, argv);
    app = application.get();
    QCoreApplication::setApplicationName(QStringLiteral("Corvina Reelmorph"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvina"));
    registerSettingsMetaTypes();
    // Declared in main's scope and destroyed at its return, after application.reset(), so the
    // settings file stays reachable while the application is destroyed.
    QTemporaryDir settingsDir;
    app->setSettings(new SettingsProvider(settingsDir.filePath(QStringLiteral("reelforge.ini")),
                                          QSettings::IniFormat, app));

    tst_PostAction test;
    const int result = QTest::qExec(&test, argc, argv);
    // Cleared before destruction, so nothing in this file reaches an application that is being
    // destroyed.
    app = nullptr;
    application.reset();
    return result;
}

#include "tst_postaction.moc"
