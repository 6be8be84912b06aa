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

#include <csignal>
#include <vector>

namespace {

const QByteArray StartupComplete = "Daemon startup complete.";

bool writeFile(const QString &path, const QByteArray &contents)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QString readLog(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

void endProcess(QProcess &process, int signal)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGCONT);
    ::kill(pid_t(process.processId()), signal);
    if (!process.waitForFinished(WaitBound::ms())) {
        process.kill();
        process.waitForFinished(WaitBound::ms());
    }
}

} // namespace

class PrivateSoundServer::Private
{
public:
    // One program of the server, its output in a log file of the folder.
    struct Daemon
    {
        explicit Daemon(const QString &name) : name(name) { }

        const QString name;
        QString log;
        QProcess process;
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
    bool startDaemon(Daemon &daemon, const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment);
    bool waitForFile(const QString &path, const Daemon &daemon);
    bool waitForAStream();
    bool removeStaleSocket(const QString &name);
    bool fail(const QString &why);
    void end(int signal);

    Kind kind;
    QTemporaryDir dir;
    QString error;

    // PulseAudio.
    QProcess server;
    QByteArray serverLog;

    // PipeWire, in the order started; ended in reverse.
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
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty())
        return fail(QStringLiteral("pulseaudio is not installed (scripts/install-deps.sh installs "
                                   "it)"));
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
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::MergedChannels);
    // It leaves by itself once no client has been connected for a wait's
    // bound, should the test end without stopping it.
    const int idleSeconds = WaitBound::ms() / 1000;
    server.start(program,
                 {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                  QStringLiteral("--use-pid-file=yes"), QStringLiteral("--system=no"),
                  QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                  QStringLiteral("--exit-idle-time=%1").arg(idleSeconds),
                  QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=info"),
                  QStringLiteral("-L"),
                  QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1")
                          .arg(socket),
                  QStringLiteral("-L"),
                  QStringLiteral("module-null-sink sink_name=out "
                                 "sink_properties=device.description=Out")});
    QDeadlineTimer deadline(WaitBound::ms());
    while (!serverLog.contains(StartupComplete)) {
        if (server.state() == QProcess::NotRunning || deadline.hasExpired()
            || (!server.waitForReadyRead(int(deadline.remainingTime()))
                && server.state() == QProcess::NotRunning)) {
            serverLog += server.readAll();
            return fail(QStringLiteral("pulseaudio did not start:\n")
                        + QString::fromLocal8Bit(serverLog));
        }
        serverLog += server.readAll();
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

// Each ends with the test process, however that ends.
bool PrivateSoundServer::Private::startDaemon(Daemon &daemon, const QString &program,
                                              const QStringList &arguments,
                                              const QProcessEnvironment &environment)
{
    daemon.log = folder("xdg-runtime") + QLatin1Char('/') + daemon.name + QStringLiteral(".log");
    daemon.process.setProcessEnvironment(environment);
    daemon.process.setProcessChannelMode(QProcess::MergedChannels);
    daemon.process.setStandardOutputFile(daemon.log, QIODevice::Append);
    daemon.process.setStandardInputFile(QProcess::nullDevice());
    daemon.process.start(QStringLiteral("setpriv"),
                         QStringList{QStringLiteral("--pdeathsig"), QStringLiteral("TERM"), program}
                                 + arguments);
    if (!daemon.process.waitForStarted(WaitBound::ms()))
        return fail(QStringLiteral("%1 did not start: %2")
                            .arg(daemon.name, daemon.process.errorString()));
    return true;
}

bool PrivateSoundServer::Private::waitForFile(const QString &path, const Daemon &daemon)
{
    const QDeadlineTimer deadline(WaitBound::ms());
    while (!QFile::exists(path)) {
        if (daemon.process.state() == QProcess::NotRunning || deadline.hasExpired())
            return fail(
                    QStringLiteral("%1 did not start:\n%2").arg(daemon.name, readLog(daemon.log)));
        QThread::msleep(20);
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
        for (const Daemon *daemon : {&pipewire, &sessionManager, &pulse}) {
            if (daemon->process.state() == QProcess::NotRunning)
                return fail(QStringLiteral("%1 ended:\n%2").arg(daemon->name, readLog(daemon->log)));
        }
        if (deadline.hasExpired())
            return fail(QStringLiteral("PipeWire makes no stream: %1\n%2\n%3")
                                .arg(why, readLog(sessionManager.log), readLog(pulse.log)));
        QThread::msleep(50);
    }
    return true;
}

bool PrivateSoundServer::Private::startPipeWire()
{
    QStringList missing;
    for (const char *tool :
         {"pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon", "setpriv"}) {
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
    return startDaemon(bus, QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--config-file=") + folder("bus.conf")},
                       environment)
            && waitForFile(folder("bus"), bus) && removeStaleSocket(QStringLiteral("pipewire-0"))
            && startDaemon(pipewire, QStringLiteral("pipewire"), {}, environment)
            && waitForFile(folder("xdg-runtime") + QStringLiteral("/pipewire-0"), pipewire)
            && startDaemon(sessionManager, QStringLiteral("wireplumber"), {}, environment)
            && startDaemon(pulse, QStringLiteral("pipewire-pulse"), {}, environment)
            && waitForAStream();
}

void PrivateSoundServer::Private::end(int signal)
{
    if (kind == Kind::PipeWire) {
        for (Daemon *daemon : {&pulse, &sessionManager, &pipewire, &bus})
            endProcess(daemon->process, signal);
        return;
    }
    endProcess(server, signal);
    serverLog.clear();
}

// ---------------------------------------------------------------------------

PrivateSoundServer::PrivateSoundServer() : PrivateSoundServer(kindFromEnvironment()) { }

PrivateSoundServer::PrivateSoundServer(Kind kind) : d(std::make_unique<Private>())
{
    d->kind = kind;
}

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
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
    if (!d->makeFolders())
        return false;
    return d->kind == Kind::PipeWire ? d->startPipeWire() : d->startPulseAudio();
}

void PrivateSoundServer::stop()
{
    d->end(SIGTERM);
}

void PrivateSoundServer::crash()
{
    d->end(SIGKILL);
}

QString PrivateSoundServer::error() const
{
    return d->error;
}

void PrivateSoundServer::pause()
{
    const QProcess &process = d->kind == Kind::PipeWire ? d->pulse.process : d->server;
    if (process.processId() > 0)
        ::kill(pid_t(process.processId()), SIGSTOP);
}

void PrivateSoundServer::resume()
{
    const QProcess &process = d->kind == Kind::PipeWire ? d->pulse.process : d->server;
    if (process.processId() > 0)
        ::kill(pid_t(process.processId()), SIGCONT);
}

QByteArray PrivateSoundServer::pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(WaitBound::ms()) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        d->error = QStringLiteral("pactl %1 failed: %2 %3")
                           .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                                QString::fromLocal8Bit(process.readAllStandardError()));
        process.kill();
        process.waitForFinished(WaitBound::ms());
        return QByteArray();
    }
    const QByteArray output = process.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}

bool PrivateSoundServer::killSinkInput(int index)
{
    return SoundServerClient::killSinkInput(index, &d->error);
}
