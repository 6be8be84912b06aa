#include "privatesoundserver.h"

#include "privatesessionbus.h"
#include "soundserverclient.h"
#include "waitbound.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/qtestcase.h>

#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const QByteArray StartupComplete = "Daemon startup complete.";
// Lines of a program's log that a failure shows.
constexpr int LogTailLines = 20;
// How often a wait on a program or a file looks again.
constexpr int PollMs = 20;
// The kernel keeps this much of a command's name.
constexpr int CommandNameLength = 15;

bool writeFile(const QString &path, const QByteArray &contents)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray readFile(const QString &path, qint64 from = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return QByteArray();
    return file.readAll();
}

QString tailOf(const QString &path)
{
    QList<QByteArray> lines = readFile(path).trimmed().split('\n');
    if (lines.size() > LogTailLines)
        lines = lines.mid(lines.size() - LogTailLines);
    return QString::fromLocal8Bit(lines.join('\n'));
}

// The state letter of /proc/PID/stat ('S', 'R', 'T' stopped, 'Z' ended and
// not yet reaped, ...), or 0 when there is no such process.
char processState(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name, in parentheses, may hold any character.
    const int nameEnd = stat.lastIndexOf(')');
    return nameEnd >= 0 && nameEnd + 2 < stat.size() ? stat.at(nameEnd + 2) : 0;
}

QByteArray commandName(qint64 pid)
{
    return readFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
}

QString describeState(char state)
{
    return state ? QStringLiteral("'%1'").arg(QLatin1Char(state)) : QStringLiteral("gone");
}

} // namespace

class PrivateSoundServer::Private
{
public:
    // One program of the server, started through setpriv so that it ends
    // with this process, and through setsid so that no signal to the test
    // run's process group reaches it (a terminal's stop and continue, or the
    // kernel's hangup and continue when that group is orphaned would let a
    // paused server go on); its output in a log file of the folder.
    struct Daemon
    {
        explicit Daemon(const QString &name) : name(name) { }

        // Its program's, and its command's, name.
        const QString name;
        QString log;
        // Where this start's output begins in the log.
        qint64 logStart = 0;
        QProcess process;
        // Kept: QProcess forgets it once the process has ended.
        qint64 pid = 0;
        // Started, and not asked to end: an end now is its own.
        bool serving = false;
    };

    QString folder(const char *name) const
    {
        return QDir(dir.path()).filePath(QLatin1String(name));
    }
    bool makeFolders();
    void pointClientsAt(const QString &socket);

    bool startPulseAudio();
    bool startPipeWire();
    bool writePipeWireConfiguration();
    QProcessEnvironment pipeWireEnvironment() const;
    bool startDaemon(Daemon &daemon, const QStringList &arguments,
                     const QProcessEnvironment &environment);
    bool waitForFile(const QString &path);
    bool waitForAStream();
    bool removeStaleSocket(const QString &name);
    bool fail(const QString &why);

    // The programs of the server's kind, in the order they start.
    std::vector<Daemon *> daemons();
    // The one that clients talk to.
    Daemon &clientsServer() { return kind == Kind::PipeWire ? pulse : pulseAudio; }
    // False, with the first program that ended by itself named in error,
    // once one has; the test function running fails with it too.
    bool daemonsServe();
    static bool hasEnded(const Daemon &daemon);
    QString endOf(Daemon &daemon);
    // Signals the process that clients talk to and waits until /proc shows
    // it stopped, or no longer stopped.
    bool signalServer(int signal, bool stopped);
    bool end(int signal);

    Kind kind;
    QTemporaryDir dir;
    QString error;
    // How a program of the server ended by itself; every call fails with it
    // until the next start.
    QString broken;
    // pause() stopped the server, and it stays stopped until resume().
    bool paused = false;

    Daemon pulseAudio{QStringLiteral("pulseaudio")};
    // PipeWire's, in the order started; ended in reverse.
    Daemon bus{QStringLiteral("dbus-daemon")};
    Daemon pipewire{QStringLiteral("pipewire")};
    Daemon sessionManager{QStringLiteral("wireplumber")};
    Daemon pulse{QStringLiteral("pipewire-pulse")};
    bool configured = false;
};

bool PrivateSoundServer::Private::fail(const QString &why)
{
    error = why;
    return false;
}

std::vector<PrivateSoundServer::Private::Daemon *> PrivateSoundServer::Private::daemons()
{
    if (kind == Kind::PipeWire)
        return {&bus, &pipewire, &sessionManager, &pulse};
    return {&pulseAudio};
}

bool PrivateSoundServer::Private::hasEnded(const Daemon &daemon)
{
    // QProcess learns of the end only in an event loop; /proc knows at once.
    const char state = processState(daemon.pid);
    return daemon.process.state() == QProcess::NotRunning || state == 0 || state == 'Z'
            || state == 'X';
}

QString PrivateSoundServer::Private::endOf(Daemon &daemon)
{
    // Reaped here, for its status.
    daemon.process.waitForFinished(WaitBound::ms());
    QString how;
    if (daemon.process.state() != QProcess::NotRunning)
        how = QStringLiteral("ended, and could not be reaped");
    else if (daemon.process.exitStatus() == QProcess::CrashExit)
        how = QStringLiteral("ended by signal %1 (%2)")
                      .arg(daemon.process.exitCode())
                      .arg(QString::fromLocal8Bit(strsignal(daemon.process.exitCode())));
    else
        how = QStringLiteral("ended with exit status %1").arg(daemon.process.exitCode());
    return QStringLiteral("%1 (pid %2) %3; the end of its log, %4:\n%5")
            .arg(daemon.name)
            .arg(daemon.pid)
            .arg(how, daemon.log, tailOf(daemon.log));
}

bool PrivateSoundServer::Private::daemonsServe()
{
    if (broken.isEmpty()) {
        for (Daemon *daemon : daemons()) {
            if (!daemon->serving || !hasEnded(*daemon))
                continue;
            daemon->serving = false;
            broken = QStringLiteral("The private sound server's ") + endOf(*daemon);
            // As a QVERIFY2 fails, so that a test may expect it.
            if (QTest::currentTestFunction())
                QTest::qVerify(false, "the private sound server serves", qPrintable(broken),
                               __FILE__, __LINE__);
            break;
        }
    }
    return broken.isEmpty() || fail(broken);
}

bool PrivateSoundServer::Private::makeFolders()
{
    if (!dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    for (const char *name : {"home", "xdg-runtime", "runtime", "state", "config"}) {
        const QString path = folder(name);
        if (!QDir().mkpath(path)
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return fail(QStringLiteral("cannot make %1").arg(path));
    }
    if (!writeFile(folder("client.conf"), "autospawn = no\n"))
        return fail(QStringLiteral("cannot write %1").arg(folder("client.conf")));
    return true;
}

// This process's clients and pactl: the private server alone.
void PrivateSoundServer::Private::pointClientsAt(const QString &socket)
{
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(folder("client.conf")));
    qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(folder("runtime")));
    qputenv("PULSE_STATE_PATH", QFile::encodeName(folder("state")));
    qputenv("PULSE_COOKIE", QFile::encodeName(folder("cookie")));
}

bool PrivateSoundServer::Private::startPulseAudio()
{
    QStringList missing;
    for (const char *tool : {"pulseaudio", "setpriv", "setsid"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    }
    if (!missing.isEmpty())
        return fail(QStringLiteral("%1 not installed (scripts/install-deps.sh installs them)")
                            .arg(missing.join(QStringLiteral(", "))));
    const QString socket = folder("native");
    pointClientsAt(socket);

    // The server's home, runtime and configuration are the folder's; a bus
    // that is not there keeps it off any D-Bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString noBus = QStringLiteral("unix:path=") + folder("no-bus");
    environment.insert(QStringLiteral("HOME"), folder("home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder("xdg-runtime"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       folder("home") + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), noBus);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), noBus);
    environment.remove(QStringLiteral("DISPLAY"));
    // It ends with this process, so it never leaves by itself when idle.
    if (!startDaemon(pulseAudio,
                     {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                      QStringLiteral("--use-pid-file=yes"), QStringLiteral("--system=no"),
                      QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                      QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--log-target=stderr"),
                      QStringLiteral("--log-level=info"), QStringLiteral("-L"),
                      QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1")
                              .arg(socket),
                      QStringLiteral("-L"),
                      QStringLiteral("module-null-sink sink_name=out "
                                     "sink_properties=device.description=Out")},
                     environment))
        return false;
    const QDeadlineTimer deadline(WaitBound::ms());
    while (!readFile(pulseAudio.log, pulseAudio.logStart).contains(StartupComplete)) {
        if (!daemonsServe())
            return false;
        if (deadline.hasExpired())
            return fail(QStringLiteral("pulseaudio did not start within %1 ms:\n%2")
                                .arg(WaitBound::ms())
                                .arg(tailOf(pulseAudio.log)));
        QThread::msleep(PollMs);
    }
    return true;
}

// The configuration the scenarios' servers share (pipewireconfig/:
// PipeWire's null sink, WirePlumber without device monitors), and the bus.
bool PrivateSoundServer::Private::writePipeWireConfiguration()
{
    if (configured)
        return true;
    const QDir source(QStringLiteral(REEL_TEST_SUPPORT_DIR "/pipewireconfig"));
    QDirIterator files(source.path(), QDir::Files, QDirIterator::Subdirectories);
    const QByteArray bus = PrivateSessionBus::configuration("unix:path="
                                                            + QFile::encodeName(folder("bus")));
    bool written = !bus.isEmpty() && writeFile(folder("bus.conf"), bus);
    while (written && files.hasNext()) {
        const QString file = files.next();
        QFile in(file);
        written = in.open(QIODevice::ReadOnly)
                && writeFile(folder("config") + QLatin1Char('/') + source.relativeFilePath(file),
                             in.readAll());
    }
    if (!written)
        return fail(QStringLiteral("cannot write the configuration in %1").arg(dir.path()));
    configured = true;
    return true;
}

// The daemons' home, runtime, configuration and state are the folder's,
// their bus the private one; nothing of this process's sound clients.
QProcessEnvironment PrivateSoundServer::Private::pipeWireEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("PULSE_")) || name.startsWith(QLatin1String("PIPEWIRE_"))
            || name.startsWith(QLatin1String("WIREPLUMBER_")))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("HOME"), folder("home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder("xdg-runtime"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder("config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder("state"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + folder("bus"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + folder("no-system-bus"));
    environment.insert(QStringLiteral("PIPEWIRE_LOG_SYSTEMD"), QStringLiteral("false"));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

// Each ends with the test process, however that ends: killed, since a
// server that pause() stopped would keep any other signal pending forever.
bool PrivateSoundServer::Private::startDaemon(Daemon &daemon, const QStringList &arguments,
                                              const QProcessEnvironment &environment)
{
    daemon.log = folder("xdg-runtime") + QLatin1Char('/') + daemon.name + QStringLiteral(".log");
    daemon.logStart = QFileInfo(daemon.log).size();
    daemon.process.setProcessEnvironment(environment);
    daemon.process.setProcessChannelMode(QProcess::MergedChannels);
    daemon.process.setStandardOutputFile(daemon.log, QIODevice::Append);
    daemon.process.setStandardInputFile(QProcess::nullDevice());
    // Not a group leader, setsid makes its session without a fork: the
    // process keeps its id and the death signal.
    daemon.process.start(QStringLiteral("setpriv"),
                         QStringList{QStringLiteral("--pdeathsig"), QStringLiteral("KILL"),
                                     QStringLiteral("setsid"), daemon.name}
                                 + arguments);
    if (!daemon.process.waitForStarted(WaitBound::ms()))
        return fail(QStringLiteral("%1 did not start: %2")
                            .arg(daemon.name, daemon.process.errorString()));
    daemon.pid = daemon.process.processId();
    daemon.serving = true;
    return true;
}

bool PrivateSoundServer::Private::waitForFile(const QString &path)
{
    const QDeadlineTimer deadline(WaitBound::ms());
    while (!QFile::exists(path)) {
        if (!daemonsServe())
            return false;
        if (deadline.hasExpired())
            return fail(QStringLiteral("no %1 within %2 ms").arg(path).arg(WaitBound::ms()));
        QThread::msleep(PollMs);
    }
    return true;
}

// Left by a crash, it would seem to answer before the new daemon does.
bool PrivateSoundServer::Private::removeStaleSocket(const QString &name)
{
    const QString socket = folder("xdg-runtime") + QLatin1Char('/') + name;
    if (QFile::exists(socket) && !QFile::remove(socket))
        return fail(QStringLiteral("cannot remove %1").arg(socket));
    return true;
}

// The pulse server takes connections before the session manager serves.
bool PrivateSoundServer::Private::waitForAStream()
{
    const QDeadlineTimer deadline(WaitBound::ms());
    QString why;
    while (!SoundServerClient::makesAStream(&why)) {
        if (!daemonsServe())
            return false;
        if (deadline.hasExpired())
            return fail(QStringLiteral("PipeWire makes no stream: %1\n%2\n%3")
                                .arg(why, tailOf(sessionManager.log), tailOf(pulse.log)));
        QThread::msleep(50);
    }
    return true;
}

bool PrivateSoundServer::Private::startPipeWire()
{
    QStringList missing;
    for (const char *tool :
         {"pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon", "setpriv", "setsid"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    }
    if (!missing.isEmpty())
        return fail(QStringLiteral("%1 not installed (scripts/install-deps.sh installs them)")
                            .arg(missing.join(QStringLiteral(", "))));
    if (!writePipeWireConfiguration())
        return false;
    pointClientsAt(folder("xdg-runtime") + QStringLiteral("/pulse/native"));
    const QProcessEnvironment environment = pipeWireEnvironment();
    QFile::remove(folder("bus"));
    return startDaemon(bus,
                       {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--config-file=") + folder("bus.conf")},
                       environment)
            && waitForFile(folder("bus")) && removeStaleSocket(QStringLiteral("pipewire-0"))
            && startDaemon(pipewire, {}, environment)
            && waitForFile(folder("xdg-runtime") + QStringLiteral("/pipewire-0"))
            && startDaemon(sessionManager, {}, environment) && startDaemon(pulse, {}, environment)
            && waitForAStream();
}

bool PrivateSoundServer::Private::signalServer(int signal, bool stopped)
{
    if (!daemonsServe())
        return false;
    Daemon &server = clientsServer();
    if (!server.serving)
        return fail(QStringLiteral("%1 is not running").arg(server.name));
    // The process is the server's own, not a setpriv or setsid that has not yet
    // become it, nor another program at a reused id.
    const QByteArray command = commandName(server.pid);
    if (command != server.name.left(CommandNameLength).toLocal8Bit())
        return fail(QStringLiteral("pid %1 is \"%2\", not %3")
                            .arg(server.pid)
                            .arg(QString::fromLocal8Bit(command), server.name));
    // A server paused here and running before resume() was let go by
    // something else.
    if (std::exchange(paused, false) && processState(server.pid) != 'T')
        return fail(QStringLiteral("%1 (pid %2) paused, was %3 before it was resumed")
                            .arg(server.name)
                            .arg(server.pid)
                            .arg(describeState(processState(server.pid))));
    ::kill(pid_t(server.pid), signal);
    const QDeadlineTimer deadline(WaitBound::ms());
    char state = processState(server.pid);
    while ((state == 'T') != stopped) {
        if (!daemonsServe())
            return false;
        if (deadline.hasExpired())
            return fail(
                    QStringLiteral("%1 (pid %2) is %3 after %4, not %5")
                            .arg(server.name)
                            .arg(server.pid)
                            .arg(describeState(state), QString::fromLocal8Bit(strsignal(signal)),
                                 stopped ? QStringLiteral("stopped") : QStringLiteral("running")));
        QThread::msleep(PollMs);
        state = processState(server.pid);
    }
    paused = stopped;
    return true;
}

bool PrivateSoundServer::Private::end(int signal)
{
    const bool served = daemonsServe();
    paused = false;
    QStringList left;
    std::vector<Daemon *> all = daemons();
    for (auto daemon = all.rbegin(); daemon != all.rend(); ++daemon) {
        QProcess &process = (*daemon)->process;
        (*daemon)->serving = false;
        if (process.state() == QProcess::NotRunning)
            continue;
        ::kill(pid_t(process.processId()), SIGCONT);
        ::kill(pid_t(process.processId()), signal);
        if (!process.waitForFinished(WaitBound::ms())) {
            left << QStringLiteral("%1 (pid %2, state %3)")
                            .arg((*daemon)->name)
                            .arg((*daemon)->pid)
                            .arg(describeState(processState((*daemon)->pid)));
            process.kill();
            process.waitForFinished(WaitBound::ms());
        }
    }
    if (!left.isEmpty())
        return fail(QStringLiteral("still running %1 ms after %2: %3")
                            .arg(WaitBound::ms())
                            .arg(QString::fromLocal8Bit(strsignal(signal)),
                                 left.join(QStringLiteral(", "))));
    return served;
}

// ---------------------------------------------------------------------------

PrivateSoundServer::PrivateSoundServer() : PrivateSoundServer(kindFromEnvironment()) { }

PrivateSoundServer::PrivateSoundServer(Kind kind) : d(std::make_unique<Private>())
{
    d->kind = kind;
}

PrivateSoundServer::~PrivateSoundServer()
{
    d->end(SIGTERM);
}

PrivateSoundServer::Kind PrivateSoundServer::kindFromEnvironment()
{
    return qgetenv("REEL_SOUND_SERVER") == "pipewire" ? Kind::PipeWire : Kind::PulseAudio;
}

PrivateSoundServer::Kind PrivateSoundServer::kind() const
{
    return d->kind;
}

bool PrivateSoundServer::start()
{
    d->broken.clear();
    if (!d->makeFolders())
        return false;
    return d->kind == Kind::PipeWire ? d->startPipeWire() : d->startPulseAudio();
}

bool PrivateSoundServer::stop()
{
    return d->end(SIGTERM);
}

bool PrivateSoundServer::crash()
{
    return d->end(SIGKILL);
}

QString PrivateSoundServer::error() const
{
    return d->error;
}

bool PrivateSoundServer::pause()
{
    return d->signalServer(SIGSTOP, true);
}

bool PrivateSoundServer::resume()
{
    // A server stopped on purpose has nothing to go on with.
    if (d->broken.isEmpty() && !d->clientsServer().serving)
        return true;
    return d->signalServer(SIGCONT, false);
}

QByteArray PrivateSoundServer::pactl(const QStringList &arguments)
{
    if (!d->daemonsServe())
        return QByteArray();
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(WaitBound::ms()) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        d->error = QStringLiteral("pactl %1 failed: %2 %3")
                           .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                                QString::fromLocal8Bit(process.readAllStandardError()));
        process.kill();
        process.waitForFinished(WaitBound::ms());
        // A program that ended meanwhile is the reason.
        d->daemonsServe();
        return QByteArray();
    }
    const QByteArray output = process.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}

bool PrivateSoundServer::killSinkInput(int index)
{
    if (!d->daemonsServe())
        return false;
    if (SoundServerClient::killSinkInput(index, &d->error))
        return true;
    // A program that ended meanwhile is the reason.
    d->daemonsServe();
    return false;
}
