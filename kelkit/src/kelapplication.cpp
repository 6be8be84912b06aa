/*
 * Implements the framework application object: the constructor records the GUI thread and installs
 * the Qt hooks, and every service (UI object, icons provider, translator, splash) hangs off one
 * Private record. kelUi() and iconsProvider() create their objects on first use. The `destroying`
 * flag stops both from doing so once saveSettingsAndReleaseUi() has run. Destruction must go in
 * this order: settings and window geometry are saved and the splash and UI deleted, then the icons
 * provider, then the private record, then the posted events. notify() may run after the private
 * record is gone, so it and the accessors test `d` first.
 */
#include "kelapplication.h"

#include "eventfilters/platform/globalmousefeed.h"
#include "kelsettings.h"
#include "keltranslator.h"
#include "kelui.h"
#include "painting/kelicon.h"
#include "painting/keliconsprovider.h"
#include "utils/kelhooks.h"
#include "utils/kelkitlogging.h"
#include "widgets/kellabel.h"
#include "windows/kelsplash.h"
#include "windows/kelwindow.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent>

#include <cmath>

namespace {

// Read from a QSettings store named by organizationName() and settingsApplicationName(), separate
// from the file behind KelSettings.
const QString CurrentVersionKey = QStringLiteral("CurrentVersion");
// The last fallback of installTranslator() when neither the saved nor the system locale is
// accepted.
const QString EnglishLocale = QStringLiteral("en");

// Loads and initialises the SSL library; Qt does it once per process.
void loadSslBackEnd()
{
    QSslConfiguration::defaultConfiguration();
}

// For example, a data location of ".../App" with subFolder "logs" yields ".../App/logs", with
// backslashes on Windows; only ".../App" is created.
QString writableFolder(QStandardPaths::StandardLocation location, const QString &subFolder)
{
    QString path = QStandardPaths::writableLocation(location);
    QDir folder(path);
    if (!folder.exists())
        folder.mkpath(QStringLiteral("."));
    if (!subFolder.isEmpty())
        path += QLatin1Char('/') + subFolder;
    return QDir::toNativeSeparators(path);
}

// A framework label announces every change of its text, whoever sets it.
void announceLabelText(QLabel *label)
{
    // qobject_cast yields null for a plain QLabel, so only KelLabel instances emit.
    if (auto kelLabel = qobject_cast<KelLabel *>(label))
        emit kelLabel->textChanged();
}

} // namespace

// Shared state of the application object; the QPointer members turn null by themselves when their
// object is deleted elsewhere.
class KelApplication::Private
{
public:
    // Taken in the constructor, so isGuiThread() means "the thread that constructed the
    // application".
    Qt::HANDLE guiThread = nullptr;
    // Not owned: setSettings() only stores the pointer.
    QPointer<KelSettings> settings;
    QPointer<KelSplash> splash;
    QPointer<KelTranslator> translator;
    // Stays true until a KelSettings constructor reports the stored flag through setFirstRun().
    bool firstRun = true;
    QPointer<KelIconsProvider> iconsProvider;
    QPointer<KelUi> ui;
    QString settingsApplicationName;
    QString buildVersion;
    QString helpUrl;
    // Re-entrancy guard for kelUi() while createUi() runs.
    bool creatingUi = false;
    // Set once by saveSettingsAndReleaseUi() and never cleared; kelUi() and iconsProvider() return
    // null from then on.
    bool destroying = false;
};

KelApplication::KelApplication(int &argc, char **argv)
    : KelSingleApplication(argc, argv), d(std::make_unique<Private>())
{
    setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    d->guiThread = QThread::currentThreadId();
    // onAboutToQuit() is virtual, so a subclass override runs here.
    connect(this, &QCoreApplication::aboutToQuit, this, [this] { onAboutToQuit(); });
    KelHooks::installTextOptionHook();
    // From here on, each QLabel text change goes through announceLabelText().
    KelHooks::installLabelSetTextHook(announceLabelText);
}

KelApplication::~KelApplication()
{
    // Harmless if a subclass already called it, because the `destroying` flag makes the second
    // call return at once.
    saveSettingsAndReleaseUi();
    // Icons hold pixmaps, which must go while the GUI application exists.
    delete d->iconsProvider;
    // From here `d` is null; events delivered during the rest of destruction reach notify() and
    // the accessors, which check `d` for that reason.
    d.reset();
    // Calls still queued here are never delivered. QApplication would delete
    // them while it holds the thread's event list, and an object that goes
    // with one (a pool task's result holding its item) deadlocks removing
    // its own events; deleted here, they go outside that lock.
    QCoreApplication::removePostedEvents(nullptr);
    qCInfo(lcKelApp) << "App is finished normally.";
}

void KelApplication::saveSettingsAndReleaseUi()
{
    // Makes the method run at most once.
    if (d->destroying)
        return;
    // Settings are saved before the UI is deleted, while the main window can still report its
    // geometry.
    if (d->settings)
        d->settings->save();
    // Only the UI object's main window keeps its screen, and the UI object
    // stops answering below.
    if (KelWindow *mainWindow = d->ui ? d->ui->mainWindow() : nullptr)
        mainWindow->saveWindowGeometry();
    // Set before the splash and UI are deleted, so that code running during their deletion gets
    // null from kelUi() and iconsProvider().
    d->destroying = true;
    if (d->splash) {
        // The application is on its way out: nothing may call it back.
        disconnect(d->splash, nullptr, this, nullptr);
        delete d->splash;
    }
    delete d->ui;
}

bool KelApplication::init()
{
    return true;
}

bool KelApplication::notify(QObject *receiver, QEvent *event)
{
    // Before delivery, as a mouse hook sees the message before its window.
    KelPlatform::feedGlobalMouseEvent(receiver, event);
    const QEvent::Type type = event->type();
    // Only mouse moves sent to window objects are rewritten; every other event is passed through
    // unchanged.
    if ((type != QEvent::MouseMove && type != QEvent::NonClientAreaMouseMove) || !receiver
        || !receiver->isWindowType()) {
        return KelSingleApplication::notify(receiver, event);
    }

    // Widgets under a window get whole-pixel positions; rounding a
    // fractional one up would place the cursor on the next pixel.
    auto mouse = static_cast<QMouseEvent *>(event);
    // For example, a local x of 10.6 becomes 10; rounding would give 11, one pixel right of the
    // cursor.
    const QPointF local(std::floor(mouse->localPos().x()), std::floor(mouse->localPos().y()));
    // Only the local position changes; window and screen positions, buttons and source are copied
    // as they are.
    QMouseEvent copy(type, local, mouse->windowPos(), mouse->screenPos(), mouse->button(),
                     mouse->buttons(), mouse->modifiers(), mouse->source());
    copy.setTimestamp(mouse->timestamp());
    // Acceptance is copied into the copy and back to the original, so the caller sees what the
    // receivers decided.
    copy.setAccepted(mouse->isAccepted());
    const bool result = KelSingleApplication::notify(receiver, &copy);
    // `d` is tested because this can run after d.reset() in the destructor.
    if (d && d->ui)
        d->ui->onMouseMove(receiver, &copy);
    event->setAccepted(copy.isAccepted());
    return result;
}

KelUi *KelApplication::kelUi()
{
    if (!d || d->destroying)
        return nullptr;
    if (d->ui)
        return d->ui;
    if (d->creatingUi) {
        // Reached from the UI object's own construction: a second creation
        // would never end.
        qCWarning(lcKelApp) << "The UI object is asked for while it is being created";
        return nullptr;
    }
    d->creatingUi = true;
    KelUi *ui = createUi();
    d->creatingUi = false;
    // Stored before the null check, so a null result leaves no UI object and the next call tries
    // createUi() again.
    d->ui = ui;
    if (!ui)
        return nullptr;
    // Parented to the application, but saveSettingsAndReleaseUi() deletes it explicitly before the
    // application goes.
    ui->setParent(this);
    // Runs after d->ui is set, so a kelUi() call made inside init() returns this object instead of
    // creating another.
    ui->init();
    return ui;
}

void KelApplication::setSettings(KelSettings *settings)
{
    d->settings = settings;
}

KelSettings *KelApplication::settings() const
{
    return d ? d->settings.data() : nullptr;
}

KelIconsProvider *KelApplication::iconsProvider()
{
    if (!d || d->destroying)
        return nullptr;
    // Deleted by the destructor, ahead of d.reset().
    if (!d->iconsProvider)
        d->iconsProvider = new KelIconsProvider(this);
    return d->iconsProvider;
}

bool KelApplication::isFirstRun() const
{
    return d->firstRun;
}

void KelApplication::setFirstRun(bool firstRun)
{
    d->firstRun = firstRun;
}

QString KelApplication::configLocation(const QString &subFolder)
{
    return writableFolder(QStandardPaths::AppConfigLocation, subFolder);
}

QString KelApplication::dataLocation(const QString &subFolder)
{
    return writableFolder(QStandardPaths::AppDataLocation, subFolder);
}

QString KelApplication::settingsApplicationName() const
{
    return d->settingsApplicationName.isEmpty() ? QCoreApplication::applicationName()
                                                : d->settingsApplicationName;
}

void KelApplication::setSettingsApplicationName(const QString &name)
{
    d->settingsApplicationName = name;
}

void KelApplication::loadApplicationVersion(const QString &buildVersion)
{
    d->buildVersion = buildVersion;
    const QSettings store(QCoreApplication::organizationName(), settingsApplicationName());
    // For example, a build "2.1.0" whose store holds "2.1.3" reports "2.1.3" as
    // applicationVersion(), while buildVersion() still returns "2.1.0".
    setApplicationVersion(store.value(CurrentVersionKey, buildVersion).toString());
}

QString KelApplication::buildVersion() const
{
    return d->buildVersion;
}

void KelApplication::setHelpUrl(const QString &url)
{
    d->helpUrl = url;
}

QString KelApplication::helpUrl() const
{
    return d->helpUrl;
}

void KelApplication::installTranslator(const QString &filePrefix)
{
    installTranslator(QStringList{filePrefix});
}

void KelApplication::installTranslator(const QStringList &filePrefixes)
{
    auto translator = new KelTranslator(filePrefixes, this);
    d->translator = translator;
    // Connected before the start-up choice, so the language finally applied is written into the
    // settings; setLocaleName() ignores an unchanged name, so the loop back through KelSettings'
    // own connection to translate() stops there.
    connect(translator, &KelTranslator::languageChanged, this, [this](const QString &langCode) {
        if (d->settings)
            d->settings->setLocaleName(langCode);
    });

    const QString system = KelTranslator::systemLocaleName();
    bool applied = d->settings && translator->translate(d->settings->localeName(), false);
    if (!applied)
        applied = translator->translate(system, false);
    if (!applied) {
        // system.left(2).toLower() turns "de_AT" into "de"; when no translation with that language
        // is found, "en" is applied.
        const QString sameLanguage = translator->findByLanguageCode(system.left(2).toLower());
        translator->translate(sameLanguage.isEmpty() ? EnglishLocale : sameLanguage, false);
    }

    // Only switches after the start-up choice retranslate the windows.
    connect(translator, &KelTranslator::languageChanged, this, [this] {
        KelUi::translateTopLevelWindows();
        if (d->ui)
            d->ui->onLanguageChanged();
        onLanguageChanged();
    });
}

KelTranslator *KelApplication::translator() const
{
    return d->translator;
}

bool KelApplication::translate(const QString &localeName)
{
    return d->translator && d->translator->translate(localeName, false);
}

KelSplash *KelApplication::showSplash(const QString &pixmapPath, int minDurationMs,
                                      int animationIntervalMs, int minDots, int maxDots,
                                      const QString &fontFamily, int fontPixelSize,
                                      bool waitForMainWindow, QPoint loadingTextOffset,
                                      QPoint versionTextOffset, QColor loadingTextColor,
                                      QColor versionTextColor, bool versionAlignLeft)
{
    // The SSL library loads on the pool while the splash is made and shown,
    // so that the warm-up of prepareNetworkAccessManager() finds it loaded.
    QtConcurrent::run(loadSslBackEnd);
    // Without settings, screen 0 is used; an index past the current screen list (for instance, a
    // monitor since unplugged) takes the else branch.
    const int index = d->settings ? d->settings->lastScreen() : 0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *screen = nullptr;
    if (index >= 0 && index < screens.size()) {
        screen = screens.at(index);
        qCInfo(lcKelApp) << "Previously saved screen number:" << index;
    } else {
        qCWarning(lcKelApp)
                << "No screen found for previous saved main window pos. Use default screen. "
                   "Old screen number is"
                << index;
        screen = QGuiApplication::primaryScreen();
        if (!screen) {
            qCCritical(lcKelApp) << "No screens are found!";
            // No splash is created and d->splash keeps its previous value.
            return nullptr;
        }
    }

    const QRect geometry = screen->geometry();
    qCInfo(lcKelApp) << "Working geometry:" << geometry;
    qCDebug(lcKelApp) << "Show splash at least" << minDurationMs << "milliseconsds on" << screen
                      << "screen. Screen geometry:" << geometry;

    QPixmap pixmap;
    // iconsProvider() is null only during destruction; the splash is then made with an empty
    // pixmap.
    if (KelIconsProvider *icons = iconsProvider()) {
        pixmap = icons->icon(pixmapPath)
                         ->pixmap(screen->devicePixelRatio(), QSize(), QColor(),
                                  KelPainting::Normal);
    }

    auto *splash = new KelSplash(geometry, pixmap, QCoreApplication::applicationVersion(),
                                 minDurationMs, animationIntervalMs, minDots, maxDots,
                                 waitForMainWindow, loadingTextOffset, versionTextOffset,
                                 loadingTextColor, versionTextColor, versionAlignLeft);
    d->splash = splash;
    QFont font(fontFamily);
    if (fontPixelSize > 0)
        font.setPixelSize(fontPixelSize);
    splash->setFont(font);
    // saveSettingsAndReleaseUi() removes this connection before it deletes the splash, so the hook
    // runs only for a splash that goes on its own.
    connect(splash, &QObject::destroyed, this, [this] { onSplashDestroyed(); });
    splash->show();
    return splash;
}

KelSplash *KelApplication::splash() const
{
    return d ? d->splash.data() : nullptr;
}

bool KelApplication::isSplashVisible() const
{
    return d && d->splash && d->splash->isVisible();
}

bool KelApplication::isGuiThread() const
{
    return QThread::currentThreadId() == d->guiThread;
}

void KelApplication::prepareNetworkAccessManager()
{
    QElapsedTimer elapsed;
    elapsed.start();
    qCInfo(lcKelApp) << "Init SSL libraries: begin";
    // The splash keeps painting meanwhile; user input waits.
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // The watcher is connected before setFuture(), so a finish that happens while the loop runs
    // quits it.
    watcher.setFuture(QtConcurrent::run(loadSslBackEnd));
    // A future that is already done (the back end was loaded during showSplash()) skips the loop
    // entirely.
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    qCInfo(lcKelApp) << "Init SSL libraries: done, elapsed time:" << elapsed.elapsed() << "msec"
                     << ", Enabled:" << QSslSocket::supportsSsl()
                     << ", Version:" << QSslSocket::sslLibraryVersionString();
}

// Extension points for subclasses; the base implementations do nothing, except createUi(), which
// makes a plain KelUi.
void KelApplication::onLanguageChanged() { }

KelUi *KelApplication::createUi()
{
    return new KelUi(this);
}

void KelApplication::onAboutToQuit() { }

void KelApplication::onSplashDestroyed() { }

KelApplication *kelApplication()
{
    // Null when the process's application object is of another type or does not exist yet.
    return dynamic_cast<KelApplication *>(QCoreApplication::instance());
}

KelSettings *kelSettings()
{
    KelApplication *app = kelApplication();
    return app ? app->settings() : nullptr;
}

KelUi *kelUi()
{
    KelApplication *app = kelApplication();
    return app ? app->kelUi() : nullptr;
}
