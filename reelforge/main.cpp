/*
 * Starts the program and runs its event loop. Logging and the crash marker come first, then the
 * application object; a second instance only passes an empty message to the running one and exits.
 * The first instance then builds the settings, the crash reporter with its attached files, the
 * translations and the metrics from the stored consent. It shows the splash and sets the power
 * source before app.init(). FFmpeg loading, the update checker and the termination watch follow,
 * and the crash marker is finished only after exec() returns.
 */
#include "application.h"
#include "datamodel/queuemodel.h"
#include "datamodel/videoitem.h"
#include "kelui.h"
#include "platform/ffmpegdelayload.h"
#include "platform/logindpower.h"
#include "platform/terminationrequest.h"
#include "shared/applogging.h"
#include "shared/settingsprovider.h"
#include "startup.h"
#include "ui/splash.h"
#include "windows/kelwindow.h"

#include <cpuinfo/cpuinfo.h>
#include <crashinstaller/crashinstaller.h>
#include <crashinstaller/uex.h>
#include <kellogger/kellogger.h>
#include <metrics/metricsender.h>
#include <reelversion.h>

#include <QDBusConnection>
#include <QDate>
#include <QDebug>
#include <QSettings>

#include <memory>

namespace {

const char ApplicationName[] = "Corvina Reelmorph";
const char OrganizationName[] = "Corvina";
const char OrganizationDomain[] = "https://corvina.example";
const char HelpUrl[] = "https://corvina.example/reelmorph/help";
const char ChangeLogUrl[] = "https://corvina.example/reelmorph/whatsnew";
const char DownloadUrl[] = "https://corvina.example/reelmorph/download";
const char TranslationPrefix[] = "reelforge";
const char SettingsFileName[] = "reelforge.ini";
const char CrashAppName[] = "Reelmorph";
const char ProductId[] = "15";
const char LogFileMask[] = "reel*.txt";
constexpr int MaxLogFiles = 10;
constexpr int MessageTimeoutMs = 5000;
constexpr int SplashMinimumMs = 2000;

} // namespace

int main(int argc, char *argv[])
{
    // Logging is installed first so that every later step, the second-instance check included,
    // reaches the log; the crash marker path below lies in the log folder.
    KelLogger::setFolderName(QLatin1String(ApplicationName));
    KelLogger::install();
    const QString logDir = KelLogger::logDir();
    const QString crashAttributePath = logDir + QLatin1String("/.cf");

    // Both high-DPI settings have to be made before the application object exists, because Qt
    // reads them when it is constructed.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // No window draws with OpenGL. Without this, Qt's X11 plugin loads the
    // system's OpenGL driver to create the first window: about 75 ms with
    // Mesa's software driver.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);

    // Declared before the application so that it goes after it: the crash
    // reporter stays installed until the application is gone.
    std::unique_ptr<CrashInstaller> crashInstaller;
    Application app(argc, argv);
    // Returns the state recorded at this marker path for the previous run; it is sent further down
    // as the uex metric.
    const uex::State previousState = uex::init(crashAttributePath);

    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
    QCoreApplication::setOrganizationName(QLatin1String(OrganizationName));
    QCoreApplication::setOrganizationDomain(QLatin1String(OrganizationDomain));
    app.loadApplicationVersion(QLatin1String(ReelVersion));
    app.setHelpUrl(QLatin1String(HelpUrl));
    app.setMachineId(CpuInfo().machineId());
    KelLogger::instance()->beginLogSession(app.buildVersion());

    // Exit code 0 when the running instance took the message within 5000 ms, 1 otherwise; this
    // return skips all later setup and uex::finish.
    if (app.isRunning()) {
        qCInfo(lcApp) << "Reelmorph is already opened, finish this instance";
        return app.sendMessage(QString(), MessageTimeoutMs) ? 0 : 1;
    }
    QObject::connect(&app, &KelSingleApplication::messageReceived, &app, [](const QString &message) {
        qCInfo(lcApp) << "Message received:" << message;
    });

    // Logout, system shutdown and kill end the program as a closed window
    // would: converted items go to the history first.
    TerminationRequest terminationRequest;
    // queueModel() may give null, and then the request moves nothing.
    QObject::connect(&terminationRequest, &TerminationRequest::requested, &app, [&app] {
        if (QueueModel *queue = app.queueModel())
            queue->convertedItemsToHistory();
    });

    registerSettingsMetaTypes();
    VideoItem::registerMetaTypes();
    auto settings = new SettingsProvider(app.configLocation(QLatin1String(SettingsFileName)),
                                         QSettings::IniFormat, &app);
    app.setSettings(settings);
    qCInfo(lcApp) << "Hash" << app.machineId();

    // Created after the settings because the settings file is attached to reports; whether reports
    // go without a dialog is left to Startup, given today's date.
    crashInstaller = std::make_unique<CrashInstaller>(QLatin1String(CrashAppName),
                                                      app.buildVersion(),
                                                      Startup::crashReporterWithoutDialog(
                                                              QDate::currentDate()));
    crashInstaller->setProperty(app.machineId(), QStringLiteral("m_id"));
    crashInstaller->addFile(QStringLiteral("%1/dxdiag.txt").arg(logDir),
                            QStringLiteral("DirectX diagnostic File"));
    crashInstaller->addFile(settings->fileName(), QStringLiteral("Configuration File"));
    // At most 10 log files that match the mask are attached.
    crashInstaller->addLogFiles(logDir, QLatin1String(LogFileMask), MaxLogFiles);
    crashInstaller->setAttributeFile(crashAttributePath);

    app.installTranslator(QLatin1String(TranslationPrefix));

    // Consent comes from a QSettings store under the organization and settingsApplicationName(),
    // not from the ini file that SettingsProvider uses.
    const QSettings consentStore(QCoreApplication::organizationName(),
                                 app.settingsApplicationName());
    const bool sendMetrics = Startup::metricsConsent(consentStore);
    qCInfo(lcApp) << "send metrics" << sendMetrics;
    MetricSender::init(app.machineId(), QLatin1String(ProductId),
                       QCoreApplication::applicationVersion(), sendMetrics);
    MetricSender::send(QStringLiteral("uex"), QString::number(int(previousState)), QString());

    Splash::showSplash(SplashMinimumMs, true);
    app.setSystemPower(std::make_unique<LogindPower>(QDBusConnection::systemBus()));

    // A failed init ends the program with exit code 1 before the event loop starts.
    if (!app.init())
        return 1;
    // Without a UI or a main window nothing is loaded early, and FFmpeg loads at its first call.
    if (KelWindow *window = kelUi() ? kelUi()->mainWindow() : nullptr)
        FfmpegDelayLoad::loadOnceShown(window);
    // With Qt's fallback off, the end of a session does not close the windows for the program; the
    // TerminationRequest handler above moves converted items to the history instead.
    QGuiApplication::setFallbackSessionManagementEnabled(false);

    app.initUpdateChecker(QLatin1String(ProductId), QLatin1String(ChangeLogUrl),
                          QLatin1String(DownloadUrl));

    qCInfo(lcApp) << "Run app exec ...";
    terminationRequest.watch();
    const int exitCode = app.exec();
    qCInfo(lcApp) << "Exit from application (main). Exit code:" << exitCode;

    // Reached only after exec() returns.
    uex::finish(crashAttributePath);
    return exitCode;
}
