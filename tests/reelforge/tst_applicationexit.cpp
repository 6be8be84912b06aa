#include "application.h"
#include "core/appservices.h"
#include "datamodel/historymodel.h"
#include "datamodel/queuemodel.h"
#include "datamodel/videoitem.h"
#include "kelui.h"
#include "mediafixtures.h"
#include "shared/formattables.h"
#include "shared/settingsprovider.h"
#include "windows/kelwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The exit of the program, with and without a thread-pool task that never
// ends, and while files are imported: the program is run as a child of this
// test, which then looks at what it left.
namespace {

const char ChildFlag[] = "--exit";
constexpr int ChildExitCode = 3;
const QString MainWindowName = QStringLiteral("MainWindow");
const char LeftWithoutPool[] = "leaving without them";

enum class Pending { Nothing, StuckTask, Imports };

// Masters each near what one input may read, and small files after them, as
// a drop adds them: read one after another, the masters take seconds.
bool makeImports(MediaFixtures &media)
{
    constexpr int Masters = 8;
    constexpr int Files = 20;
    MediaFixtures::Clip clip;
    clip.frames = 25;
    const QString file = media.make(QStringLiteral("clip.mp4"), clip);
    const QString segment = media.make(QStringLiteral("segment.ts"), clip);
    if (file.isEmpty() || segment.isEmpty()
        || media.makeMastersOfOnePlaylist(QStringLiteral("master"), Masters, segment, 1.0, 0.9)
                   .isEmpty())
        return false;
    for (int i = 0; i < Files; ++i) {
        if (!QFile::copy(file, media.path(QStringLiteral("clip%1.mp4").arg(i))))
            return false;
    }
    return true;
}

// The masters, then the files.
QList<QUrl> importsIn(const QString &folder)
{
    QList<QUrl> urls;
    for (const char *pattern : {"master*.m3u8", "clip?*.mp4"}) {
        for (const QFileInfo &file :
             QDir(folder).entryInfoList({QLatin1String(pattern)}, QDir::Files, QDir::Name))
            urls << QUrl::fromLocalFile(file.absoluteFilePath());
    }
    return urls;
}

// From the request to quit to the end of the application object.
QElapsedTimer quitting;

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Corvina Reelmorph"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvina"));
}

// The program's application object, started as the program starts it (with
// a stand-in worker), with its main window shown, a history of one item and
// a changed framework setting, and, when asked, a pool task blocked in the
// open of a pipe that nobody writes to, or the imports of files added to
// the queue under way, on a pool of two threads.
int runChild(int argc, char **argv, const QString &folder, Pending pending,
             const QString &mediaFolder)
{
    Application app(argc, argv);
    setNames();
    registerSettingsMetaTypes();
    VideoItem::registerMetaTypes();
    auto settings = new SettingsProvider(folder + QStringLiteral("/reelforge.ini"),
                                         QSettings::IniFormat, &app);
    app.setSettings(settings);
    settings->setLocaleName(QStringLiteral("de_DE"));
    appServices().workerProgram = QStringLiteral(REEL_BIN_DIR "/tests/queuetestworker");
    if (!app.init())
        return 2;

    VideoItemPtr item(new VideoItem(QFileInfo(QStringLiteral("/media/clip.mp4"))));
    item->setState(VideoItem::History);
    app.historyModel()->addItem(item);
    app.kelUi()->mainWindow()->show();

    const auto quit = [] {
        if (quitting.isValid())
            return;
        quitting.start();
        QCoreApplication::exit(ChildExitCode);
    };
    if (pending == Pending::Nothing) {
        QTimer::singleShot(0, quit);
        return Application::exec();
    }
    if (pending == Pending::Imports) {
        const QList<QUrl> urls = importsIn(mediaFolder);
        if (urls.isEmpty())
            return 2;
        QThreadPool::globalInstance()->setMaxThreadCount(2);
        QueueModel *queue = app.queueModel();
        // Once the first file is imported, the rest still are.
        QObject::connect(queue, &QueueModel::countersChanged, &app,
                         [quit](const VideoItem::StateCountersMap &counters) {
                             if (counters.value(VideoItem::Imported) > 0)
                                 quit();
                         });
        queue->addNewItems(urls, -1);
        return Application::exec();
    }
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/fifo"));
    if (::mkfifo(fifo.constData(), 0600) != 0)
        return 2;
    QtConcurrent::run([fifo] { ::close(::open(fifo.constData(), O_RDONLY)); });

    QTimer::singleShot(0, quit);
    return Application::exec();
}

} // namespace

class tst_ApplicationExit : public QObject
{
    Q_OBJECT

private slots:
    void exitSavesEverything_data();
    void exitSavesEverything();
};

void tst_ApplicationExit::exitSavesEverything_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<bool>("waitsForPool");
    QTest::newRow("normal exit") << int(Pending::Nothing) << true;
    // Leaves without waiting for the task, and loses nothing.
    QTest::newRow("stuck pool task") << int(Pending::StuckTask) << false;
    // The import stops before the program waits for the pool, which it then
    // does not wait for long.
    QTest::newRow("imports under way") << int(Pending::Imports) << true;
}

void tst_ApplicationExit::exitSavesEverything()
{
    QFETCH(int, pending);
    QFETCH(bool, waitsForPool);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    setNames();
    const QString iniPath = folder.filePath(QStringLiteral("reelforge.ini"));
    {
        // A screen that this run's main window is not on.
        QSettings before(iniPath, QSettings::IniFormat);
        before.setValue(QStringLiteral("lastScreen"), 7);
    }
    const QString historyPath = FormatTables::historyThumbnailPath()
            + FormatTables::historyFilePath();
    QFile::remove(historyPath);
    MediaFixtures media;
    if (Pending(pending) == Pending::Imports)
        QVERIFY(makeImports(media));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildFlag), folder.path(), QString::number(pending),
                 media.path(QString())});
    // A child stuck for good ends at the test's own time limit.
    QVERIFY(child.waitForFinished(-1));
    const QByteArray log = child.readAllStandardError();
    std::fwrite(log.constData(), 1, size_t(log.size()), stderr);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), ChildExitCode);
    QCOMPARE(!log.contains(LeftWithoutPool), waitsForPool);

    const QSettings ini(iniPath, QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("localeName")).toString(), QStringLiteral("de_DE"));
    QVERIFY(!ini.value(MainWindowName + QStringLiteral("_Geometry")).toByteArray().isEmpty());
    QCOMPARE(ini.value(QStringLiteral("lastScreen")).toInt(), 0);
    QVERIFY(ini.contains(QStringLiteral("FirstRun")));
    QCOMPARE(ini.value(QStringLiteral("FirstRun")).toBool(), false);

    QFile historyFile(historyPath);
    QVERIFY(historyFile.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(historyFile.readAll()).array();
    QCOMPARE(records.size(), 1);
}

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], ChildFlag) == 0) {
        int childArgc = 1;
        const int exitCode = runChild(childArgc, argv, QFile::decodeName(argv[2]),
                                      Pending(std::atoi(argv[3])), QFile::decodeName(argv[4]));
        std::fprintf(stderr, "Quit in %lld ms\n", quitting.elapsed());
        return exitCode;
    }
    QCoreApplication app(argc, argv);
    tst_ApplicationExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applicationexit.moc"
