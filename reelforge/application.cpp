/*
 * Runs the program's application object. init() builds the queue, history and presets models and
 * the format tables, ties the end of a batch to the chosen post action, installs the player's
 * message handler, sets up the main window, then queues the run's metrics and starts the system
 * report. Shared services reach other code through appServices(), which the constructor and init
 * fill and the destructor clears. The destructor orders the exit: previews and import end, session
 * metrics are sent, services are cleared, the exchange service is deleted, and recent presets are
 * saved. It then waits a limited time for the pool, runs saveForExit, and ends through _Exit when
 * the pool has not finished.
 */
#include "application.h"

#include "core/appservices.h"
#include "core/dataexchangesvc.h"
#include "core/player/playercore.h"
#include "datamodel/historymodel.h"
#include "datamodel/presetsrepo.h"
#include "datamodel/queuemodel.h"
#include "metrics/hardwaremetricsbuilder.h"
#include "metrics/metricevents.h"
#include "metrics/usagestatistics.h"
#include "platform/systempower.h"
#include "platform/systemreport.h"
#include "shared/applogging.h"
#include "shared/enums.h"
#include "shared/formattables.h"
#include "shared/settingsprovider.h"
#include "ui/ui.h"
#include "ui/videodialogbase.h"

#include <kellogger/kellogger.h>
#include <kellogger/tracelogger.h>
#include <metrics/metricsender.h>
#include <updater/updater.h>

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRandomGenerator64>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Joins recent preset names into one settings string. init splits it back with empty parts kept,
// so ["a", ""] saved as "a&&" returns as ["a", ""].
const QString RecentPresetsSeparator = QStringLiteral("&&");
const char ReportFileName[] = "dxdiag.txt";
// A report younger than this many days is kept and not written again.
constexpr int ReportMaxAgeDays = 30;
constexpr int FirstUpdateCheckDelayMs = 5000;
constexpr int UpdateCheckTimeoutMs = 5000;
constexpr int UpdateMessageIntervalMs = 10000;
// How long the exit waits for thread-pool tasks, which may be stuck in a
// read that never returns (a network file system, a device).
constexpr int PoolTasksAtExitMs = 3000;
// The computer sent to sleep after a batch wakes this long after.
constexpr std::chrono::seconds WakeAlarmDelay{100};

// Kept from exec() so that leaveWithoutPoolTasks() can end with the loop's exit code.
int loopExitCode = 0;

// The previews' players decode on the pool: their dialogs go before the pool
// is waited for, as they do with a closed main window, or the wait could
// only time out.
void endPreviews()
{
    // Collected first and deleted through guarded pointers, so a preview already gone along with
    // an earlier one reads as null and its delete does nothing.
    QList<QPointer<VideoDialogBase>> previews;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *preview = qobject_cast<VideoDialogBase *>(window))
            previews << preview;
    }
    for (const QPointer<VideoDialogBase> &preview : qAsConst(previews))
        delete preview.data();
}

void writeSystemReport(const QString &reportPath, const QDateTime &now, const QString &screenFacts)
{
    qCInfo(lcApp) << "Run DxDiag from thread pool...";
    const QFileInfo report(reportPath);
    // Age is measured by the file's modification time: a report written 29 days ago is kept, while
    // one written 30 days ago is written again.
    if (report.exists() && report.lastModified().daysTo(now) < ReportMaxAgeDays) {
        qCInfo(lcApp) << "Run DxDiag tool complete. File already exists";
        return;
    }
    qCInfo(lcApp).noquote() << "Write system report" << reportPath;
    QString error;
    if (SystemReport().write(reportPath, screenFacts, &error))
        qCInfo(lcApp) << "System report written";
    else
        qCWarning(lcApp).noquote() << "Can't write the system report:" << error;
}

// Remembered before the question shows, so that it is asked once per version.
void askAboutNewVersion(const QString &version, const QString &newFeaturesUrl,
                        const QString &downloadUrl)
{
    if (SettingsProvider *settings = SettingsProvider::instance())
        settings->setUpdateCheckerShowedVersion(version);
    qCInfo(lcApp) << "Ask about new version";
    if (KelUi *ui = kelUi())
        ui->showNewVersionDialog(version, newFeaturesUrl, downloadUrl);
}

} // namespace

// Holds the state behind Application. The models and the updater are children of the application,
// and the exchange service is created on demand and deleted in the destructor.
class Application::Private
{
public:
    UsageStatistics usageStatistics;
    QString changeLogUrl;
    QString downloadUrl;
    QString machineId;
    DataExchangeSvc *dataExchangeSvc = nullptr;
    QueueModel *queueModel = nullptr;
    HistoryModel *historyModel = nullptr;
    PresetsRepo *presetsRepo = nullptr;
    std::unique_ptr<const FormatTables> formatTables;
    // One of Enums' post-batch actions, read in onConversionDone.
    int postAction = Enums::DoNothing;
    std::unique_ptr<SystemPower> systemPower;
    // Guarded, so checkForUpdates sees null once the updater is deleted.
    QPointer<Updater> updater;
    // Limits the run to one check until the checker is switched on again.
    bool updateCheckStarted = false;

    void startUpdateChecker(Application *q, Updater *newUpdater, const QString &changeLog,
                            const QString &download);
    void checkForUpdates(const KelSettings *settings);
    void onUpdateCheckerSwitched(const KelSettings *settings, bool enabled);
    void onNewVersion(Application *q, const QString &version, const QString &newFeaturesUrl,
                      const QString &downloadUrl);
    void sendProgramDigest(Application *q);
};

// The connections and the timer use q as their context, so they end with the application. The
// first check runs FirstUpdateCheckDelayMs (5 s) later, and the timer deletes itself when it
// fires.
void Application::Private::startUpdateChecker(Application *q, Updater *newUpdater,
                                              const QString &changeLog, const QString &download)
{
    updater = newUpdater;
    changeLogUrl = changeLog;
    downloadUrl = download;
    QObject::connect(newUpdater, &Updater::newVersionAvalible, q,
                     [this, q](const QString &version, const QString &newFeaturesUrl,
                               const QString &downloadAddress) {
                         onNewVersion(q, version, newFeaturesUrl, downloadAddress);
                     });
    // Without registered settings, a later switch of the checker goes unheard.
    if (KelSettings *registered = q->settings()) {
        QObject::connect(registered, &KelSettings::updateCheckerEnabledChanged, q,
                         [this, q](bool enabled) {
                             onUpdateCheckerSwitched(q->settings(), enabled);
                         });
    }
    // A named child, so that a test can follow the first check.
    auto *timer = new QTimer(q);
    timer->setObjectName(QStringLiteral("updateCheckTimer"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, q, [this, q, timer] {
        timer->deleteLater();
        checkForUpdates(q->settings());
    });
    timer->start(FirstUpdateCheckDelayMs);
}

void Application::Private::checkForUpdates(const KelSettings *settings)
{
    // Skips without an updater or settings, while the checker is disabled, and once a check has
    // begun.
    if (!updater || !settings || !settings->updateCheckerEnabled() || updateCheckStarted)
        return;
    updateCheckStarted = true;
    updater->checkForUpdates(UpdateCheckTimeoutMs);
}

void Application::Private::onUpdateCheckerSwitched(const KelSettings *settings, bool enabled)
{
    if (!enabled)
        return;
    // Switching the checker on forgets both the started check and the version already asked about,
    // then checks at once.
    updateCheckStarted = false;
    if (SettingsProvider *provider = SettingsProvider::instance())
        provider->setUpdateCheckerShowedVersion(QString());
    checkForUpdates(settings);
}

void Application::Private::onNewVersion(Application *q, const QString &version,
                                        const QString &newFeaturesUrl, const QString &downloadUrl)
{
    SettingsProvider *settings = SettingsProvider::instance();
    const QString shown = settings ? settings->updateCheckerShowedVersion() : QString();
    // Emitted for every reported version, including one already asked about.
    emit q->updateAvalible();
    if (shown == version) {
        qCInfo(lcApp) << "Question about" << version << "was already shown";
        return;
    }
    KelUi *ui = q->kelUi();
    if (!ui)
        return;
    // The question is deferred to the UI's message timer, and the lambda holds copies of the
    // strings.
    ui->startNotAnnoyingMessageTimer(QStringLiteral("Update message"), UpdateMessageIntervalMs,
                                     [version, newFeaturesUrl, downloadUrl] {
                                         askAboutNewVersion(version, newFeaturesUrl, downloadUrl);
                                     });
}

// Reading the whole executable would stall the window: it is hashed on the
// pool and only the result comes back to the GUI thread.
void Application::Private::sendProgramDigest(Application *q)
{
    // Carries the event and its success back as the task's result.
    struct Digest
    {
        bool ok = false;
        MetricEvent event;
    };
    auto *watcher = new QFutureWatcher<Digest>(q);
    // Runs on the GUI thread when the task ends. Only a digest that succeeded is queued, and the
    // watcher then deletes itself.
    QObject::connect(watcher, &QFutureWatcher<Digest>::finished, q, [watcher] {
        const Digest digest = watcher->result();
        if (digest.ok)
            MetricSender::queueEvents({digest.event});
        watcher->deleteLater();
    });
    // Read on the GUI thread and copied into the task.
    const QString path = QCoreApplication::applicationFilePath();
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [path] {
        Digest digest;
        digest.ok = MetricEvents::programDigestEvent(path, &digest.event);
        return digest;
    }));
}

Application::Application(int &argc, char **argv)
    : KelApplication(argc, argv), d(std::make_unique<Private>())
{
    AppServices &services = appServices();
    services.usageStatistics = &d->usageStatistics;
    // The accessor creates the service on first use through dataExchangeSvc().
    services.dataExchangeSvc = [this] { return dataExchangeSvc(); };
}

Application::~Application()
{
    endPreviews();
    // What the import reads on the pool stops before the pool is waited for.
    if (d->queueModel)
        d->queueModel->stopImport();
    sendSessionMetrics();

    // Nothing torn down below may make a new link or count usage.
    appServices() = AppServices();

    if (d->dataExchangeSvc) {
        d->dataExchangeSvc->sendExitRequest();
        // The event loop has ended: a deferred deletion would never run.
        delete d->dataExchangeSvc;
        d->dataExchangeSvc = nullptr;
    }

    // Saved while the repository still exists, since as a child it goes only with the application.
    if (d->presetsRepo) {
        if (SettingsProvider *settings = SettingsProvider::instance())
            settings->setRecentPresets(d->presetsRepo->recentPresets().join(RecentPresetsSeparator));
    }

    // The pool's tasks, the probes stopped above among them, may still be
    // ending.
    const bool poolDone = QThreadPool::globalInstance()->waitForDone(PoolTasksAtExitMs);
    // Runs whether or not the pool is done, so the _Exit path below still saves everything.
    saveForExit();
    if (!poolDone)
        leaveWithoutPoolTasks();
}

int Application::exec()
{
    // Stored for the exit code in case the destructor leaves through _Exit.
    loopExitCode = KelApplication::exec();
    return loopExitCode;
}

// Every save of the exit, made by the objects that hold what they save as
// they go, in the teardown's order; here, so that an exit that cannot wait
// for the teardown loses none. What goes after them only frees memory.
void Application::saveForExit()
{
    saveSettingsAndReleaseUi();
    // Deleting the direct-child history models makes them save. The private pointer is cleared so
    // nothing uses a freed model.
    const QList<HistoryModel *> histories = findChildren<HistoryModel *>(QString(),
                                                                         Qt::FindDirectChildrenOnly);
    qDeleteAll(histories);
    d->historyModel = nullptr;
    // It marks the first run over and writes its file when it goes.
    KelSettings *registered = settings();
    // Deletes the settings only when the application owns them.
    if (registered && registered->parent() == this)
        delete registered;
}

void Application::leaveWithoutPoolTasks()
{
    qCWarning(lcApp) << QThreadPool::globalInstance()->activeThreadCount()
                     << "thread-pool tasks still running; leaving without them";
    qCInfo(lcApp) << "App is finished without waiting for the thread pool.";
    // _Exit neither flushes C streams nor runs destructors or atexit handlers, so streams are
    // flushed by hand first and the stuck pool threads are never joined.
    std::fflush(nullptr);
    std::_Exit(loopExitCode);
}

// Always returns true.
bool Application::init()
{
    TraceLogger trace(Q_FUNC_INFO, QStringLiteral("Application::init"));
    qCInfo(lcApp) << "Init app...";
    if (KelSettings *registered = settings())
        appServices().settingsFileName = registered->fileName();

    prepareNetworkAccessManager();
    // Lets pending events run before the models are made, with user input held back.
    processEvents(QEventLoop::ExcludeUserInputEvents);

    // Asks for the link, which starts the worker.
    d->queueModel = new QueueModel(this);
    d->historyModel = new HistoryModel(this);
    initFormats();

    d->presetsRepo = new PresetsRepo(this);
    const SettingsProvider *settings = SettingsProvider::instance();
    const QString recent = settings ? settings->recentPresets() : QString();
    // Restores the names from the joined string, e.g. "a&&b" gives a and b.
    d->presetsRepo->setRecent(recent.split(RecentPresetsSeparator, Qt::KeepEmptyParts));

    // Each finished batch triggers the chosen post action.
    connect(d->queueModel, &QueueModel::batchProcessDone, this, &Application::onConversionDone);

    // The preview player tells the user through the framework's message box,
    // over whichever window is active.
    playercore::setMessageHandler([](const QString &text) {
        if (KelUi *ui = ::kelUi())
            ui->messageBox(text);
    });

    // The program's main window joins with its UI object; the framework's
    // makes none.
    if (KelUi *ui = kelUi())
        ui->setupMainWindow();

    // The run's metrics and the report task start once the main window has been set up.
    processInstallArguments();
    runDxDiagGeneration();
    return true;
}

void Application::initUpdateChecker(const QString &productId, const QString &changeLogUrl,
                                    const QString &downloadUrl)
{
    // Both overloads make the updater a child of the application; the second also passes the
    // address the check uses.
    d->startUpdateChecker(this,
                          new Updater(d->machineId, productId, changeLogUrl, downloadUrl, this),
                          changeLogUrl, downloadUrl);
}

void Application::initUpdateChecker(const QString &productId, const QString &changeLogUrl,
                                    const QString &downloadUrl, const QString &checkUrl)
{
    d->startUpdateChecker(this,
                          new Updater(d->machineId, productId, changeLogUrl, downloadUrl, checkUrl,
                                      this),
                          changeLogUrl, downloadUrl);
}

void Application::initFormats()
{
    // Made once; a later call keeps the first tables.
    if (d->formatTables)
        return;
    d->formatTables = std::make_unique<const FormatTables>();
    appServices().formatTables = d->formatTables.get();
}

QString Application::videoEncoderForFormat(const QString &format) const
{
    // Each format query answers empty until initFormats has run.
    return d->formatTables ? d->formatTables->videoEncoderForFormat(format) : QString();
}

QString Application::audioEncoderForFormat(const QString &format) const
{
    return d->formatTables ? d->formatTables->audioEncoderForFormat(format) : QString();
}

QStringList Application::outputVideoFormats() const
{
    return d->formatTables ? d->formatTables->outputVideoFormats() : QStringList();
}

QStringList Application::outputAudioFormats() const
{
    return d->formatTables ? d->formatTables->outputAudioFormats() : QStringList();
}

QStringList Application::outputFormats() const
{
    return d->formatTables ? d->formatTables->outputFormats() : QStringList();
}

QStringList Application::inputVideoFormats() const
{
    return d->formatTables ? d->formatTables->inputVideoFormats() : QStringList();
}

QStringList Application::inputAudioFormats() const
{
    return d->formatTables ? d->formatTables->inputAudioFormats() : QStringList();
}

QStringList Application::imageFormats() const
{
    return d->formatTables ? d->formatTables->imageFormats() : QStringList();
}

QString Application::inputVideoFilter() const
{
    return d->formatTables ? d->formatTables->inputVideoFilter() : QString();
}

QString Application::inputAudioFilter() const
{
    return d->formatTables ? d->formatTables->inputAudioFilter() : QString();
}

QString Application::imageFilter() const
{
    return d->formatTables ? d->formatTables->imageFilter() : QString();
}

QString Application::subtitlesFilter() const
{
    return d->formatTables ? d->formatTables->subtitlesFilter() : QString();
}

QList<QSize> Application::standardResolutions() const
{
    return d->formatTables ? d->formatTables->standardResolutions() : QList<QSize>();
}

QString Application::historyFilePath() const
{
    // The history paths are static on FormatTables, so they answer even before initFormats.
    return FormatTables::historyFilePath();
}

QString Application::historyThumbnailPath() const
{
    return FormatTables::historyThumbnailPath();
}

QString Application::historyThumbnailSuffix() const
{
    return FormatTables::historyThumbnailSuffix();
}

QString Application::linkUrl() const
{
    // The download address given to the update checker, empty until it is started.
    return d->downloadUrl;
}

QString Application::machineId() const
{
    return d->machineId;
}

void Application::setMachineId(const QString &machineId)
{
    d->machineId = machineId;
}

QueueModel *Application::queueModel() const
{
    return d->queueModel;
}

HistoryModel *Application::historyModel() const
{
    return d->historyModel;
}

PresetsRepo *Application::presetsRepo() const
{
    return d->presetsRepo;
}

UsageStatistics &Application::usageStatistics()
{
    return d->usageStatistics;
}

DataExchangeSvc *Application::dataExchangeSvc()
{
    // Created and started on the first call. The private data holds it until the destructor
    // deletes it.
    if (!d->dataExchangeSvc) {
        d->dataExchangeSvc = new DataExchangeSvc;
        d->dataExchangeSvc->startHandler();
    }
    return d->dataExchangeSvc;
}

int Application::postAction() const
{
    return d->postAction;
}

void Application::setPostAction(int action)
{
    d->postAction = action;
}

void Application::setSystemPower(std::unique_ptr<SystemPower> power)
{
    d->systemPower = std::move(power);
}

void Application::onConversionDone()
{
    // QuitApp and a confirmed shutdown close every window and end the loop with 0. Sleep leaves
    // the application running after it wakes.
    switch (d->postAction) {
    case Enums::QuitApp:
        qCInfo(lcApp) << "Quit app on conversion done";
        closeAllWindows();
        exit(0);
        break;
    case Enums::Sleep:
        qCInfo(lcApp) << "Sleep mode action";
        goToSleep();
        break;
    case Enums::Shutdown: {
        // A missing Ui, a declined countdown or a refused power-off leaves the application
        // running.
        Ui *ui = dynamic_cast<Ui *>(kelUi());
        if (!ui || !ui->showShutdownCountdown() || !shutdownWindows())
            break;
        qCInfo(lcApp) << "Shutdown mode action";
        closeAllWindows();
        exit(0);
        break;
    }
    default:
        break;
    }
}

// Arms the wake alarm before suspending, so the computer wakes WakeAlarmDelay (100 s) later when
// the alarm was accepted.
bool Application::goToSleep()
{
    qCInfo(lcApp) << "Going to sleep ...";
    QString alarmError;
    // A refused alarm does not stop the sleep, which then lasts until
    // something else wakes the computer: the alarm needs CAP_WAKE_ALARM,
    // which desktop users seldom have, and most of them could never sleep.
    if (d->systemPower && !d->systemPower->armWakeAlarm(WakeAlarmDelay, &alarmError))
        qCWarning(lcApp).noquote() << "SetWaitableTimer failed:" << alarmError;
    // The default text covers the case where no power control was set.
    QString error = QStringLiteral("no power control");
    if (!d->systemPower || !d->systemPower->suspend(&error)) {
        qCWarning(lcApp).noquote() << "SetSuspendState failed:" << error;
        return false;
    }
    qCInfo(lcApp) << "Request sleep mode ok";
    return true;
}

bool Application::shutdownWindows()
{
    qCInfo(lcApp) << "Shutting down ...";
    QString error = QStringLiteral("no power control");
    if (!d->systemPower || !d->systemPower->powerOff(&error)) {
        qCWarning(lcApp).noquote() << "ExitWindowsEx failed:" << error;
        return false;
    }
    qCInfo(lcApp) << "Request shutdown ok";
    return true;
}

QFuture<void> Application::runDxDiagGeneration()
{
    // The report goes in the log directory under ReportFileName.
    return runDxDiagGeneration(QStringLiteral("%1/%2").arg(KelLogger::logDir(),
                                                           QLatin1String(ReportFileName)),
                               QDateTime::currentDateTime());
}

// Returns the task's future, so a caller can wait for the write.
QFuture<void> Application::runDxDiagGeneration(const QString &reportPath, const QDateTime &now)
{
    // Screens are GUI objects: read them here, before the task starts.
    const QString screenFacts = SystemReport::screenFacts();
    return QtConcurrent::run(QThreadPool::globalInstance(), writeSystemReport, reportPath, now,
                             screenFacts);
}

void Application::processInstallArguments()
{
    const QString installFlag = MetricEvents::installFlag(arguments());
    const KelSettings *registered = settings();
    // The language is the first two letters of the locale name, e.g. "de_DE" gives "de".
    const QString language = registered ? registered->localeName().left(2) : QString();
    // A first run queues hardware and locale events, while later runs send only the language.
    if (isFirstRun()) {
        MetricSender::queueEvents(MetricEvents::firstRunEvents(HardwareMetricsBuilder::build(),
                                                               language, QLocale::system().name(),
                                                               installFlag));
    } else {
        MetricSender::queueEvents(MetricEvents::laterRunEvents(language));
    }
    // The digest waits for a delay derived from a random 64-bit value cut to 32 bits.
    const int delay = MetricEvents::programDigestDelayMs(
            quint32(QRandomGenerator64::global()->generate()));
    QTimer::singleShot(delay, this, [this] { d->sendProgramDigest(this); });
}

void Application::sendSessionMetrics()
{
    // Queues the session's counts and clears them so they are not sent twice, then flushes the
    // queue.
    MetricSender::queueEvents(MetricEvents::sessionEvents(d->usageStatistics));
    d->usageStatistics.clear();
    MetricSender::flush();
}

void Application::setSendMetrics(bool send)
{
    // Stored as 1 or 0 under the organization and the settings application name, then applied to
    // the sender at once.
    QSettings store(QCoreApplication::organizationName(), settingsApplicationName());
    store.setValue(MetricSender::settingsKey(), send ? 1 : 0);
    MetricSender::setEnabled(send);
}

bool Application::sendMetrics() const
{
    return MetricSender::isEnabled();
}

void Application::onLanguageChanged() { }

KelUi *Application::createUi()
{
    return new Ui(this);
}

void Application::onAboutToQuit() { }

Application *application()
{
    // Null when the running application is not an Application.
    return qobject_cast<Application *>(QCoreApplication::instance());
}

#include "moc_application.cpp"
