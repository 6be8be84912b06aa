#include "waitbound.h"

#include "childprocess.h"
#include "privatesoundserver.h"

#include <QtTest>

#include <QFile>

#include <csignal>

namespace {

// The kernel keeps this much of a command's name.
constexpr int CommandNameLength = 15;

bool hasEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    const int nameEnd = fields.lastIndexOf(')');
    return nameEnd < 0 || fields.mid(nameEnd + 2, 1) == "Z";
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

QTEST_GUILESS_MAIN(TestPrivateSoundServer)
#include "tst_privatesoundserver.moc"
