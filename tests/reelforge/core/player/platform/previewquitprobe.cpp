// A process that ends the way a program with a preview ends: it opens the
// clip in a player, leaves it in the state named, prints "ready" and ends
// when its standard input closes or it is asked to end (SIGTERM), returning
// from main; a player still open goes just before the application.
//   previewquitprobe STATE [CLIP]
// STATE: "none" (no player), "closed" (a player opened and destroyed),
// "paused" or "playing".
// Or the program itself: its application object with the main window and
// the clip imported, the dialog named open on it, ended by the program's own
// termination request (SIGTERM or SIGINT); "played" plays the clip to its
// end first. Each level the program saves as the preview's is printed, as
// "saved volume LEVEL", once it is ready.
//   previewquitprobe trim|watermark unplayed|paused|playing|played CLIP

#include "application.h"
#include "core/appservices.h"
#include "core/player/playercore.h"
#include "datamodel/queuemodel.h"
#include "datamodel/videoitem.h"
#include "kelui.h"
#include "platform/terminationrequest.h"
#include "shared/settingsprovider.h"
#include "ui/ui.h"
#include "ui/videodialogbase.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "windows/kelwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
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

// Runs the loop until done() is true, checked whenever the object sends the
// signal.
template<typename Object, typename Signal, typename Done>
void waitFor(Object *object, Signal signal, Done done)
{
    QEventLoop loop;
    QObject::connect(object, signal, &loop, [&loop, &done] {
        if (done())
            loop.quit();
    });
    if (!done())
        loop.exec();
}

VideoDialogBase *openPreview()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *preview = qobject_cast<VideoDialogBase *>(window))
            return preview;
    }
    return nullptr;
}

int runProgram(const QString &dialog, const QString &state, const QString &clip, char *program)
{
    int argc = 1;
    char *argv[] = {program, nullptr};
    Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvina Reelmorph"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvina"));
    TerminationRequest terminationRequest;
    registerSettingsMetaTypes();
    VideoItem::registerMetaTypes();
    auto *settings = new SettingsProvider(app.configLocation(QStringLiteral("reelforge.ini")),
                                          QSettings::IniFormat, &app);
    app.setSettings(settings);
    appServices().workerProgram = QCoreApplication::applicationDirPath()
            + QStringLiteral("/queuetestworker");
    if (!app.init())
        return 2;
    app.kelUi()->mainWindow()->show();

    QueueModel *queue = app.queueModel();
    queue->addNewItem(QUrl::fromLocalFile(clip), -1);
    waitFor(queue, &QueueModel::countersChanged,
            [queue] { return queue->counters().value(VideoItem::Imported) > 0; });
    const VideoItemPtr item = queue->data(queue->index(0), Qt::UserRole).value<VideoItemPtr>();
    auto *ui = static_cast<Ui *>(app.kelUi());
    if (dialog == QLatin1String("trim"))
        ui->showTrimDialog(item);
    else
        ui->showWatermarkDialog(item);
    VideoDialogBase *preview = openPreview();
    if (!preview)
        return 2;
    auto *play = preview->findChild<KelButton *>(QStringLiteral("PlayButton"));
    auto *current = preview->findChild<KelLabel *>(QStringLiteral("CurrLabel"));
    if (!play || !current)
        return 2;
    if (state != QLatin1String("unplayed")) {
        const QString start = current->text();
        play->setChecked(true);
        if (state == QLatin1String("paused")) {
            waitFor(current, &KelLabel::textChanged,
                    [current, start] { return current->text() != start; });
            play->setChecked(false);
        } else if (state == QLatin1String("played")) {
            // The end unchecks the button, with or without toggled().
            QTimer poll;
            poll.start(50);
            waitFor(&poll, &QTimer::timeout, [play] { return !play->isChecked(); });
        }
    }
    QObject::connect(settings, &SettingsProvider::lastVolumeChanged, [](double level) {
        std::printf("saved volume %g\n", level);
        std::fflush(stdout);
    });

    terminationRequest.watch();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && (std::strcmp(argv[1], "trim") == 0 || std::strcmp(argv[1], "watermark") == 0)) {
        return runProgram(QString::fromLatin1(argv[1]), QString::fromLatin1(argv[2]),
                          QFile::decodeName(argv[3]), argv[0]);
    }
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
