/*
 * Reruns a test under dbus-run-session. rerunInside fills the bus template into a temporary file,
 * puts that file's path in an environment marker, and replaces the process. The rerun finds the
 * marker in isInside and deletes the file.
 */
#include "privatesessionbus.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

const char PrivateBusMarker[] = "REEL_PRIVATE_SESSION_BUS";

} // namespace

namespace PrivateSessionBus {

QByteArray configuration(const QByteArray &listen)
{
    QFile file(QStringLiteral(REEL_TEST_SUPPORT_DIR "/privatebus.conf.in"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Every occurrence of @LISTEN@ is replaced.
    return file.readAll().replace("@LISTEN@", listen);
}

bool isInside()
{
    const QByteArray config = qgetenv(PrivateBusMarker);
    if (config.isEmpty())
        return false;
    // The marker itself stays set; only the file goes.
    QFile::remove(QString::fromLocal8Bit(config));
    return true;
}

int rerunInside(int argc, char **argv)
{
    // The process id keeps the files of concurrent runs apart.
    const QByteArray config
            = QDir::temp()
                      .filePath(QStringLiteral("reel-private-bus-%1.conf").arg(::getpid()))
                      .toLocal8Bit();
    QFile file(QString::fromLocal8Bit(config));
    const QByteArray contents = configuration("unix:tmpdir=/tmp");
    if (contents.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(contents) < 0) {
        std::fprintf(stderr, "FAIL: cannot write %s\n", config.constData());
        return 1;
    }
    file.close();
    // Set before exec so that the replaced process, and the test run inside the bus, inherit it.
    qputenv(PrivateBusMarker, config);
    const QByteArray configOption = "--config-file=" + config;
    std::vector<char *> args{const_cast<char *>("dbus-run-session"),
                             const_cast<char *>(configOption.constData()),
                             const_cast<char *>("--")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    // execvp needs a null-terminated argument list.
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp returned, which it does only on failure.
    std::fprintf(stderr,
                 "FAIL: dbus-run-session cannot be started (scripts/install-deps.sh installs "
                 "it)\n");
    return 1;
}

} // namespace PrivateSessionBus
