#include "application.h"
#include "core/appservices.h"
#include "datamodel/historymodel.h"
#include "datamodel/videoitem.h"
#include "kelui.h"
#include "shared/formattables.h"
#include "shared/settingsprovider.h"
#include "windows/kelwindow.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The exit of the program, with and without a thread-pool task that never
// ends: the program is run as a child of this test, which then looks at what
// it left.
namespace {

const char ChildFlag[] = "--exit";
constexpr int ChildExitCode = 3;
const QString MainWindowName = QStringLiteral("MainWindow");

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Corvina Reelmorph"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvina"));
}

// The program's application object, started as the program starts it (with
// a stand-in worker), with its main window shown, a history of one item and
// a changed framework setting, and, when asked, a pool task blocked in the
// open of a pipe that nobody writes to.
int runChild(int argc, char **argv, const QString &folder, bool stuckTask)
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

    if (!stuckTask) {
        QTimer::singleShot(0, [] { QCoreApplication::exit(ChildExitCode); });
        return Application::exec();
    }
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/fifo"));
    if (::mkfifo(fifo.constData(), 0600) != 0)
        return 2;
    QtConcurrent::run([fifo] { ::close(::open(fifo.constData(), O_RDONLY)); });

    QTimer::singleShot(0, [] { QCoreApplication::exit(ChildExitCode); });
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
    QTest::addColumn<bool>("stuckTask");
    QTest::newRow("normal exit") << false;
    // Leaves without waiting for the task, and loses nothing.
    QTest::newRow("stuck pool task") << true;
}

void tst_ApplicationExit::exitSavesEverything()
{
    QFETCH(bool, stuckTask);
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
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildFlag), folder.path(), QString::number(stuckTask ? 1 : 0)});
    // A child stuck for good ends at the test's own time limit.
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), ChildExitCode);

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
    if (argc == 4 && std::strcmp(argv[1], ChildFlag) == 0) {
        int childArgc = 1;
        return runChild(childArgc, argv, QFile::decodeName(argv[2]), std::strcmp(argv[3], "1") == 0);
    }
    QCoreApplication app(argc, argv);
    tst_ApplicationExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applicationexit.moc"
