/*
 * Starts the built program as a child process in a throwaway home directory and checks its startup
 * and shutdown from outside: log lines, the crash flag file, saved settings and the worker process
 * it spawns. PrivateHome supplies the environment and the paths to inspect, and Start owns one
 * QProcess and kills it when the Start goes out of scope. The tests poll files with QTRY_VERIFY
 * because the program writes them while it runs. Two data-driven tests call Startup functions
 * directly instead. The process helpers read Linux /proc files.
 */
#include "startup.h"
#include "waitbound.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

namespace {

// REEL_BIN_DIR comes from the build; literal concatenation gives the path of the executable under
// test, which initTestCase checks first.
const QString Program = QStringLiteral(REEL_BIN_DIR "/reelforge");

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array, so callers' contains() checks simply
    // fail or are retried rather than erroring.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A home of its own for the program: logs, settings, data and the
// single-instance lock all live below it.
class PrivateHome
{
public:
    // Creates the directory named by XDG_RUNTIME_DIR before any start; the other XDG paths are
    // only set, not created.
    PrivateHome() { QDir(m_dir.path()).mkdir(QStringLiteral("run")); }

    bool isValid() const { return m_dir.isValid(); }

    // Copies the system environment and points every per-user location into the temporary
    // directory, so runs never touch the real user's files and two starts with the same home share
    // the same lock; the offscreen platform lets the GUI start without a display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    QString logDir() const { return m_dir.filePath(QStringLiteral(".Corvina Reelmorph/log")); }
    // Holds a single byte: the test expects 1 while the program runs and 0 after a clean exit.
    QString crashAttributeFile() const { return logDir() + QStringLiteral("/.cf"); }
    QString settingsFile() const
    {
        return m_dir.filePath(QStringLiteral(".config/Corvina/Corvina Reelmorph/reelforge.ini"));
    }

    // The program's log files, oldest first.
    QStringList logFiles() const
    {
        QStringList files;
        // Sorted by file name; the second start's log is later told apart by path, not by
        // position.
        const QFileInfoList entries = QDir(logDir()).entryInfoList({QStringLiteral(
                                                                           "reelforge_*.txt")},
                                                                   QDir::Files, QDir::Name);
        for (const QFileInfo &entry : entries)
            files << entry.absoluteFilePath();
        return files;
    }

private:
    // Removed with its contents when the PrivateHome is destroyed, which happens after any Start
    // declared later in the same scope has been killed.
    QTemporaryDir m_dir;
};

// One start of the program, killed if it still runs when it goes.
class Start
{
public:
    explicit Start(const PrivateHome &home)
    {
        m_process.setProgram(Program);
        m_process.setProcessEnvironment(home.environment());
        // The child's stdout and stderr go straight to the test's own, so program output shows up
        // in the test log.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // Starting is asynchronous; callers wait with waitForStarted before relying on pid().
        m_process.start();
    }
    ~Start()
    {
        // Kills a program that a failing test left running, so it cannot outlive the test or keep
        // holding the home's lock.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(WaitBound::ms());
        }
    }

    QProcess &process() { return m_process; }
    pid_t pid() const { return pid_t(m_process.processId()); }

    // Exit code of a normal end; -1 for a crash or no end in time.
    int exitCode()
    {
        // Waits up to WaitBound::ms() only while still running; on timeout it returns -1 and
        // leaves the process for the destructor to kill.
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(WaitBound::ms()))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // The worker it started, or 0.
    pid_t worker() const
    {
        // Each thread has its own children file listing, space separated, the pids it spawned;
        // every thread is scanned since any of them could have forked.
        const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid()))
                                          .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &tid : tasks) {
            const QByteArray children = contentOf(
                    QStringLiteral("/proc/%1/task/%2/children").arg(pid()).arg(tid));
            for (const QByteArray &child : children.simplified().split(' ')) {
                // Matches the kernel's command name, so a child that has not yet exec'd is skipped
                // and the caller's retry picks it up later.
                if (!child.isEmpty()
                    && contentOf(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child)))
                                    .trimmed()
                            == "reelworker")
                    return pid_t(child.toInt());
            }
        }
        return 0;
    }

private:
    QProcess m_process;
};

bool processExists(pid_t pid)
{
    // Signal 0 only probes: success means the pid exists, and any error other than ESRCH, such as
    // EPERM, still means some process holds it.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void crashReporterDialogFlag_data();
    void crashReporterDialogFlag();
    void metricsConsent_data();
    void metricsConsent();
    void runSecondStartAndTermination();
    void ffmpegLoadsOnceTheWindowIsShown();
};

void tst_Startup::initTestCase()
{
    // Fails the whole run early, with the path in the message, if the executable is absent or not
    // executable.
    QVERIFY2(QFileInfo(Program).isExecutable(), qPrintable(Program));
}

void tst_Startup::crashReporterDialogFlag_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("withoutDialog");

    // The two fixed rows sit on either side of the cut-over day: the earlier one expects the
    // reporter without a dialog, while the next day and the current date expect the dialog.
    QTest::newRow("1 July 2023") << QDate(2023, 7, 1) << true;
    QTest::newRow("2 July 2023") << QDate(2023, 7, 2) << false;
    QTest::newRow("today") << QDate::currentDate() << false;
}

void tst_Startup::crashReporterDialogFlag()
{
    QFETCH(QDate, today);
    QFETCH(bool, withoutDialog);

    QCOMPARE(Startup::crashReporterWithoutDialog(today), withoutDialog);
}

void tst_Startup::metricsConsent_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("consent");

    // Only the value 1, stored as a number or as a string, counts as consent; any other value or a
    // missing key does not.
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("\"1\"") << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("2") << QVariant(2) << false;
    QTest::newRow("\"yes\"") << QVariant(QStringLiteral("yes")) << false;
    QTest::newRow("0") << QVariant(0) << false;
    QTest::newRow("missing") << QVariant() << false;
}

void tst_Startup::metricsConsent()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, consent);

    QTemporaryDir dir;
    // A fresh INI file per row, so no value carries over between rows.
    QSettings store(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
    if (stored.isValid())
        store.setValue(QStringLiteral("SendData"), stored);
    else
        QTest::ignoreMessage(QtWarningMsg, "send metrics not registry");

    QCOMPARE(Startup::metricsConsent(store), consent);
}

void tst_Startup::runSecondStartAndTermination()
{
    PrivateHome home;
    QVERIFY(home.isValid());

    Start first(home);
    QVERIFY(first.process().waitForStarted(WaitBound::ms()));
    // Waits until exactly one log exists and has the "Run app exec ..." line, so the first
    // instance is fully up before the second start.
    QTRY_VERIFY(home.logFiles().size() == 1
                && contentOf(home.logFiles().constFirst()).contains("Run app exec ..."));
    const QString firstLog = home.logFiles().constFirst();
    // While the first instance runs, the crash flag file holds the byte 1.
    QCOMPARE(contentOf(home.crashAttributeFile()), QByteArray(1, '\1'));
    // Between fork and exec the worker still bears the parent's name.
    pid_t worker = 0;
    QTRY_VERIFY((worker = first.worker()) > 0);

    // A second start hands over to the running one before it touches
    // settings, crash reporting or metrics.
    {
        // Scoped so the second Start is destroyed, and killed if still running, before its log is
        // read.
        Start second(home);
        QCOMPARE(second.exitCode(), 0);
    }
    QCOMPARE(home.logFiles().size(), 2);
    // The second run's log is whichever of the two files is not the first one, whatever their name
    // order.
    const QByteArray secondLogText = contentOf(home.logFiles().constLast() == firstLog
                                                       ? home.logFiles().constFirst()
                                                       : home.logFiles().constLast());
    QVERIFY(secondLogText.contains("Reelmorph is already opened, finish this instance"));
    // These markers would only appear if the second start had reached those steps.
    QVERIFY(!secondLogText.contains("Hash"));
    QVERIFY(!secondLogText.contains("send metrics"));
    // The handover reaches the first instance asynchronously, so its log is polled.
    QTRY_VERIFY(contentOf(firstLog).contains("Message received:"));

    // The system's request to end it runs the whole exit order.
    ::kill(first.pid(), SIGTERM);
    // Exit code 0 after SIGTERM means the program handled the signal and returned normally; death
    // by the signal counts as a crash and gives -1.
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(contentOf(home.crashAttributeFile()), QByteArray(1, '\0'));
    QVERIFY(contentOf(firstLog).contains("Exit from application (main). Exit code: 0"));
    QVERIFY(contentOf(home.settingsFile()).contains("recentPresets"));
    // Checked after the parent has exited, so the worker must have ended as part of that shutdown.
    QVERIFY(!processExists(worker));
}

void tst_Startup::ffmpegLoadsOnceTheWindowIsShown()
{
    PrivateHome home;
    QVERIFY(home.isValid());

    Start start(home);
    QVERIFY(start.process().waitForStarted(WaitBound::ms()));
    QTRY_VERIFY(home.logFiles().size() == 1
                && contentOf(home.logFiles().constFirst()).contains("FFmpeg loaded in"));
    const QByteArray log = contentOf(home.logFiles().constFirst());
    // Both are byte offsets in the same log; -1 means the line is missing, which fails the order
    // check below.
    const int shown = log.indexOf("Finish splash using");
    const int loadedAt = log.indexOf("FFmpeg loaded in");
    // Cuts out the text from the load message to the end of its line, used for the check and as
    // its failure message.
    const QByteArray loadedLine = log.mid(loadedAt, log.indexOf('\n', loadedAt) - loadedAt);
    // Nothing called into FFmpeg before the window was up: it came after.
    QVERIFY2(shown >= 0 && shown < loadedAt, log.constData());
    QVERIFY2(loadedLine.contains("once the main window was shown"), loadedLine.constData());
    // The library mapped into the process's memory shows the load really happened, not just the
    // log line.
    QVERIFY(contentOf(QStringLiteral("/proc/%1/maps").arg(start.pid())).contains("libavcodec.so"));
}

// Guiless main: this process only drives child processes and calls Startup functions, with no
// widgets.
QTEST_GUILESS_MAIN(tst_Startup)

#include "tst_startup.moc"
