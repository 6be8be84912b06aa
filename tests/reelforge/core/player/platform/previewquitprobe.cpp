// A process that ends the way a program with a preview ends: it opens the
// clip in a player, leaves it in the state named, prints "ready" and ends
// when its standard input closes or it is asked to end (SIGTERM), returning
// from main; a player still open goes just before the application.
//   previewquitprobe STATE [CLIP]
// STATE: "none" (no player), "closed" (a player opened and destroyed),
// "paused" or "playing".

#include "core/player/playercore.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

int endPipe[2] = {-1, -1};

void onTerm(int)
{
    const char byte = 1;
    const ssize_t ignored [[maybe_unused]] = ::write(endPipe[1], &byte, 1);
}

// Quits the loop when standard input closes or SIGTERM comes.
void quitOnEndRequest(QCoreApplication &app)
{
    if (::pipe(endPipe) == 0) {
        struct sigaction action = {};
        action.sa_handler = &onTerm;
        sigaction(SIGTERM, &action, nullptr);
        auto *term = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(term, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, &app, [input] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input->setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

// Opened, its first picture shown, and playing when asked.
bool openPlayer(playercore *player, const QString &clip, bool play)
{
    if (player->init(clip) != 0)
        return false;
    QEventLoop shown;
    QObject::connect(player, &playercore::hasNewFrame, &shown, &QEventLoop::quit);
    if (player->currentImage().isNull())
        shown.exec();
    if (play)
        player->onPlay();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString state = arguments.value(1);
    const QString clip = arguments.value(2);
    quitOnEndRequest(app);

    std::unique_ptr<playercore> player;
    if (state == QLatin1String("closed") || state == QLatin1String("paused")
        || state == QLatin1String("playing")) {
        player = std::make_unique<playercore>();
        if (!openPlayer(player.get(), clip, state == QLatin1String("playing")))
            return 2;
        if (state == QLatin1String("closed"))
            player.reset();
    } else if (state != QLatin1String("none")) {
        std::fprintf(stderr, "previewquitprobe: no such state: %s\n", qPrintable(state));
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
