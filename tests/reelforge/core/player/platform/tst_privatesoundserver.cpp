#include "waitbound.h"

#include "childprocess.h"
#include "privatesoundserver.h"

#include <QtTest>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

namespace {

// The kernel keeps this much of a command's name.
constexpr int CommandNameLength = 15;
// Set for the run of this program that holds a paused server.
const char *const HolderVariable = "REEL_HOLD_PAUSED_SOUND_SERVER";
// The holder's line that names the paused process.
const QByteArray PausedLine = "paused server pid ";

// The program of the server's kind that pause() stops.
QByteArray pausedProgram()
{
    return PrivateSoundServer::kindFromEnvironment() == PrivateSoundServer::Kind::PulseAudio
            ? QByteArrayLiteral("pulseaudio")
            : QByteArrayLiteral("pipewire-pulse");
}

// A process's state as /proc tells it ('T' stopped, 'Z' ended and not
// reaped); 0 when there is no such process.
char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray fields = stat.readAll();
    const int nameEnd = fields.lastIndexOf(')');
    return nameEnd < 0 ? 0 : fields.mid(nameEnd + 2, 1).at(0);
}

bool hasEnded(pid_t pid)
{
    const char state = stateOf(pid);
    return state == 0 || state == 'Z';
}

} // namespace

// The sound tests' own server: a program of it that ends by itself is
// named, with how it ended and its log, by the next call, which fails at
// once, and so does the test function that made the call.
class TestPrivateSoundServer : public QObject
{
    Q_OBJECT

private slots:
    void programThatEndedFailsTheNextCall_data();
    void programThatEndedFailsTheNextCall();
    void pausedServerEndsWithItsProcess();
    void pausedServerStaysPausedWhenItsRunIsContinued();
    // Run by the two above, in a process of its own.
    void holdPausedServer();

private:
    // This program run as the holder of a paused server, in a session of its
    // own so that its process group is its alone; killed when it goes. It
    // removes nothing: its server's folder is made in one of this process.
    struct Holder
    {
        ~Holder()
        {
            process.kill();
            process.waitForFinished(WaitBound::ms());
        }
        QTemporaryDir temp;
        QProcess process;
        // The paused program's id.
        pid_t server = 0;
    };
    void startHolder(Holder &holder);
};

void TestPrivateSoundServer::programThatEndedFailsTheNextCall_data()
{
    QTest::addColumn<QString>("program");
    if (PrivateSoundServer::kindFromEnvironment() == PrivateSoundServer::Kind::PulseAudio) {
        QTest::newRow("pulseaudio") << "pulseaudio";
        return;
    }
    for (const char *program : {"pipewire-pulse", "wireplumber", "pipewire", "dbus-daemon"})
        QTest::newRow(program) << program;
}

void TestPrivateSoundServer::programThatEndedFailsTheNextCall()
{
    QFETCH(QString, program);
    PrivateSoundServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const pid_t pid = childProcessNamed(program.left(CommandNameLength).toLocal8Bit());
    QVERIFY2(pid > 0, "the server's program is not a child of this process");
    QCOMPARE(::kill(pid, SIGKILL), 0);
    QVERIFY(QTest::qWaitFor([pid] { return hasEnded(pid); }, WaitBound::ms()));

    QEXPECT_FAIL("", "the server's end fails the test function that notices it", Continue);
    const bool answered = !server.pactl({QStringLiteral("info")}).isNull();
    QVERIFY(!answered);
    const QString error = server.error();
    const QString how
            = QStringLiteral("%1 (pid %2) ended by signal %3").arg(program).arg(pid).arg(SIGKILL);
    QVERIFY2(error.contains(how), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("%1.log:\n").arg(program)), qPrintable(error));
    // Every call after it fails alike, until the server starts again.
    QVERIFY(!server.pause());
    QCOMPARE(server.error(), error);
    QVERIFY(!server.killSinkInput(0));
    QCOMPARE(server.error(), error);
}

void TestPrivateSoundServer::startHolder(Holder &holder)
{
    QVERIFY(holder.temp.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(HolderVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("TMPDIR"), holder.temp.path());
    QProcess &process = holder.process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("setsid"),
                  {QCoreApplication::applicationFilePath(), QStringLiteral("holdPausedServer")});
    // Its output, shown when it paused no server.
    QByteArray output;
    const QDeadlineTimer deadline(WaitBound::ms());
    while (holder.server == 0 && !deadline.hasExpired()) {
        if (!process.canReadLine()) {
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(int(deadline.remainingTime()));
            continue;
        }
        const QByteArray line = process.readLine();
        output += line;
        if (line.startsWith(PausedLine))
            holder.server = pid_t(line.mid(PausedLine.size()).trimmed().toInt());
    }
    const QByteArray noServer = "the holder paused no server:\n" + output + process.readAll();
    QVERIFY2(holder.server > 0, noServer.constData());
}

// A test that dies while its server hangs leaves no stopped server behind.
void TestPrivateSoundServer::pausedServerEndsWithItsProcess()
{
    Holder holder;
    startHolder(holder);
    if (QTest::currentTestFailed())
        return;

    holder.process.kill();
    QVERIFY(holder.process.waitForFinished(WaitBound::ms()));
    const pid_t server = holder.server;
    const bool gone = QTest::qWaitFor([server] { return hasEnded(server); }, WaitBound::ms());
    if (!gone)
        ::kill(server, SIGKILL);
    QVERIFY2(gone, "the paused server outlived the process that started it");
}

// A paused server stays paused when the process group of its test is
// continued: by a terminal's continue after a stop, or by the kernel when
// that group is orphaned while one of its processes is stopped.
void TestPrivateSoundServer::pausedServerStaysPausedWhenItsRunIsContinued()
{
    Holder holder;
    startHolder(holder);
    if (QTest::currentTestFailed())
        return;

    // The holder leads its group; a continue takes effect as it is sent.
    QCOMPARE(::kill(-pid_t(holder.process.processId()), SIGCONT), 0);
    QCOMPARE(stateOf(holder.server), 'T');
}

void TestPrivateSoundServer::holdPausedServer()
{
    if (!qEnvironmentVariableIsSet(HolderVariable))
        QSKIP("run by the tests that hold a paused server");
    PrivateSoundServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.pause(), qPrintable(server.error()));
    const pid_t pid = childProcessNamed(pausedProgram().left(CommandNameLength));
    QVERIFY(pid > 0);
    std::printf("%s%d\n", PausedLine.constData(), int(pid));
    std::fflush(stdout);
    // Until it is killed, or its test has ended and closed the pipe.
    QFile input;
    QVERIFY(input.open(stdin, QIODevice::ReadOnly));
    input.readLine();
}

QTEST_GUILESS_MAIN(TestPrivateSoundServer)
#include "tst_privatesoundserver.moc"
