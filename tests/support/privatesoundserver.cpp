#include "privatesoundserver.h"

#include "waitbound.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {

const QByteArray StartupComplete = "Daemon startup complete.";

} // namespace

class PrivateSoundServer::Private
{
public:
    QTemporaryDir dir;
    QProcess server;
    QByteArray serverLog;
    QString error;
};

PrivateSoundServer::PrivateSoundServer() : d(std::make_unique<Private>()) { }

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
}

void PrivateSoundServer::stop()
{
    if (d->server.state() != QProcess::NotRunning) {
        resume();
        d->server.terminate();
        if (!d->server.waitForFinished(WaitBound::ms()))
            d->server.kill();
        d->server.waitForFinished(WaitBound::ms());
    }
    d->serverLog.clear();
}

void PrivateSoundServer::crash()
{
    if (d->server.state() != QProcess::NotRunning) {
        d->server.kill();
        d->server.waitForFinished(WaitBound::ms());
    }
    d->serverLog.clear();
}

bool PrivateSoundServer::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        d->error = QStringLiteral("pulseaudio is not installed (scripts/install-deps.sh installs "
                                  "it)");
        return false;
    }
    if (!d->dir.isValid()) {
        d->error = QStringLiteral("no temporary folder");
        return false;
    }
    const QDir dir(d->dir.path());
    for (const char *folder : {"home", "xdg-runtime", "runtime", "state"}) {
        if (!dir.mkpath(QLatin1String(folder))
            || !QFile::setPermissions(dir.filePath(QLatin1String(folder)),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            d->error = QStringLiteral("cannot make %1").arg(dir.filePath(QLatin1String(folder)));
            return false;
        }
    }
    const QString socket = dir.filePath(QStringLiteral("native"));
    const QString clientConfig = dir.filePath(QStringLiteral("client.conf"));
    QFile config(clientConfig);
    if (!config.open(QIODevice::WriteOnly) || config.write("autospawn = no\n") < 0) {
        d->error = QStringLiteral("cannot write %1").arg(clientConfig);
        return false;
    }
    config.close();

    // This process's clients and pactl: the private server alone.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(clientConfig));
    qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
    qputenv("PULSE_STATE_PATH", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    qputenv("PULSE_COOKIE", QFile::encodeName(dir.filePath(QStringLiteral("cookie"))));

    // The server's home, runtime and configuration are the folder's; a bus
    // that is not there keeps it off any D-Bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString noBus = QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus"));
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       dir.filePath(QStringLiteral("xdg-runtime")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       dir.filePath(QStringLiteral("home/.config")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), noBus);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), noBus);
    environment.remove(QStringLiteral("DISPLAY"));
    d->server.setProcessEnvironment(environment);
    d->server.setProcessChannelMode(QProcess::MergedChannels);
    // It leaves by itself once no client has been connected for a wait's
    // bound, should the test end without stopping it.
    const int idleSeconds = WaitBound::ms() / 1000;
    d->server.start(program,
                    {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                     QStringLiteral("--use-pid-file=yes"), QStringLiteral("--system=no"),
                     QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                     QStringLiteral("--exit-idle-time=%1").arg(idleSeconds),
                     QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=info"),
                     QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1")
                             .arg(socket),
                     // pacmd's, in the runtime folder, where it finds the pid file.
                     QStringLiteral("-L"), QStringLiteral("module-cli-protocol-unix"),
                     QStringLiteral("-L"),
                     QStringLiteral("module-null-sink sink_name=out "
                                    "sink_properties=device.description=Out")});
    QDeadlineTimer deadline(WaitBound::ms());
    while (!d->serverLog.contains(StartupComplete)) {
        if (d->server.state() == QProcess::NotRunning || deadline.hasExpired()
            || (!d->server.waitForReadyRead(int(deadline.remainingTime()))
                && d->server.state() == QProcess::NotRunning)) {
            d->serverLog += d->server.readAll();
            d->error = QStringLiteral("pulseaudio did not start:\n")
                    + QString::fromLocal8Bit(d->serverLog);
            return false;
        }
        d->serverLog += d->server.readAll();
    }
    return true;
}

QString PrivateSoundServer::error() const
{
    return d->error;
}

void PrivateSoundServer::pause()
{
    if (d->server.processId() > 0)
        ::kill(pid_t(d->server.processId()), SIGSTOP);
}

void PrivateSoundServer::resume()
{
    if (d->server.processId() > 0)
        ::kill(pid_t(d->server.processId()), SIGCONT);
}

QByteArray PrivateSoundServer::pactl(const QStringList &arguments)
{
    return run(QStringLiteral("pactl"), arguments);
}

QByteArray PrivateSoundServer::pacmd(const QStringList &arguments)
{
    return run(QStringLiteral("pacmd"), arguments);
}

QByteArray PrivateSoundServer::run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(WaitBound::ms()) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        d->error = QStringLiteral("%1 %2 failed: %3 %4")
                           .arg(tool, arguments.join(QLatin1Char(' ')), process.errorString(),
                                QString::fromLocal8Bit(process.readAllStandardError()));
        process.kill();
        process.waitForFinished(WaitBound::ms());
        return QByteArray();
    }
    const QByteArray output = process.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}
