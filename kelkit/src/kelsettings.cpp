/*
 * Provides the program's settings store on top of QSettings, and checks the file before the base
 * class opens it. Three values (locale, update checker, default-app registration) are cached in
 * Private: load() reads them and emits for each changed one, and save() writes them back. The
 * other values are read from and written to the store on every call. Every setter emits its change
 * signal only when the value differs. When a KelApplication exists, the constructor hands it the
 * first-run flag and routes locale changes to its translate(); the destructor clears that flag for
 * later starts.
 */
#include "kelsettings.h"

#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include "kelapplication.h"
#include "kelsettingsfilecheck.h"
#include "utils/kelfileutils.h"
#include "utils/kelkitlogging.h"

namespace {

// Absent on the very first start; the destructor writes false.
const QString FirstRunKey = QStringLiteral("FirstRun");
const QString LocaleNameKey = QStringLiteral("localeName");
const QString UpdateCheckerEnabledKey = QStringLiteral("updateCheckerEnabled");
const QString RegisterAsDefaultAppKey = QStringLiteral("registerAsDefaultApp");
// Read by KelApplication::showSplash() to pick the splash screen.
const QString LastScreenKey = QStringLiteral("lastScreen");
const QString LastOpenFilePathKey = QStringLiteral("lastOpenFilePath");
const QString ShowFirstStartWizardKey = QStringLiteral("showFirstStartWizard");

QString systemLocaleName()
{
    return QLocale::system().name();
}

QString defaultOpenFilePath()
{
    // value(0) gives an empty QString when the platform reports no desktop location.
    return QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
}

// QSettings would abort on a damaged serialised value at its first read and
// go on aborting at every start: such a file is moved aside before QSettings
// opens it, and the program starts with the defaults. A file that cannot be
// moved is not opened either; the settings of this run are then not saved.
QString checkedFileName(const QString &fileName, QSettings::Format format)
{
    // Other formats are not inspected and are opened as given.
    if (format != QSettings::IniFormat && format != QSettings::NativeFormat)
        return fileName;
    QFile file(fileName);
    // A missing or unreadable file passes unchecked; QSettings then starts empty.
    if (!file.open(QIODevice::ReadOnly))
        return fileName;
    QString problem;
    const bool safe = KelSettingsFileCheck::isSafe(file.readAll(), &problem);
    file.close();
    if (safe)
        return fileName;

    qCCritical(lcKelApp) << "Settings file" << fileName << "is damaged," << problem;
    const QString aside = KelUtils::moveFileAside(fileName);
    if (aside.isEmpty()) {
        qCCritical(lcKelApp)
                << "Can't move the damaged settings file aside; settings are not saved";
        return QString();
    }
    qCWarning(lcKelApp) << "Damaged settings file kept as" << aside
                        << "- starting with default settings";
    // The original name is returned; after the move no file is there, so QSettings starts with
    // defaults.
    return fileName;
}

} // namespace

class KelSettings::Private
{
public:
    // These defaults equal the fallbacks that load() uses, so loading a file without these keys
    // emits nothing.
    QString localeName = systemLocaleName();
    bool updateCheckerEnabled = true;
    bool registerAsDefaultApp = true;
};

// checkedFileName() must run inside the initialiser list, before QSettings opens the file.
KelSettings::KelSettings(const QString &fileName, QSettings::Format format, QObject *parent)
    : QSettings(checkedFileName(fileName, format), format, parent), d(std::make_unique<Private>())
{
    const bool firstRun = readValue(FirstRunKey, true);
    // Without the framework's application object (tools, tests) there is no
    // first-run flag to set and no translator to switch.
    if (auto app = kelApplication()) {
        app->setFirstRun(firstRun);
        // Each localeNameChanged reaches KelApplication::translate(), which switches the
        // translator's language.
        connect(this, &KelSettings::localeNameChanged, app, &KelApplication::translate);
    }
}

KelSettings::~KelSettings()
{
    setValue(FirstRunKey, false);
}

// Listeners connected before load() receive the saved values through the change signals; a changed
// locale also switches the translator through the constructor's connection.
void KelSettings::load()
{
    const QString locale = readValue(LocaleNameKey, systemLocaleName());
    if (locale != d->localeName) {
        d->localeName = locale;
        emit localeNameChanged(locale);
    }
    const bool checkerEnabled = readValue(UpdateCheckerEnabledKey, true);
    if (checkerEnabled != d->updateCheckerEnabled) {
        d->updateCheckerEnabled = checkerEnabled;
        emit updateCheckerEnabledChanged(checkerEnabled);
    }
    const bool defaultApp = readValue(RegisterAsDefaultAppKey, true);
    if (defaultApp != d->registerAsDefaultApp) {
        d->registerAsDefaultApp = defaultApp;
        emit registerAsDefaultAppChanged(defaultApp);
    }
}

// Only the cached values are written here; the other keys were written by their own setters.
void KelSettings::save()
{
    setValue(LocaleNameKey, d->localeName);
    setValue(UpdateCheckerEnabledKey, d->updateCheckerEnabled);
    setValue(RegisterAsDefaultAppKey, d->registerAsDefaultApp);
}

QString KelSettings::defaultLocaleName() const
{
    return systemLocaleName();
}

QString KelSettings::localeName() const
{
    return d->localeName;
}

void KelSettings::setLocaleName(const QString &value)
{
    if (d->localeName == value)
        return;
    d->localeName = value;
    emit localeNameChanged(value);
}

bool KelSettings::updateCheckerEnabled() const
{
    return d->updateCheckerEnabled;
}

void KelSettings::setUpdateCheckerEnabled(bool value)
{
    if (d->updateCheckerEnabled == value)
        return;
    d->updateCheckerEnabled = value;
    emit updateCheckerEnabledChanged(value);
}

bool KelSettings::registerAsDefaultApp() const
{
    return d->registerAsDefaultApp;
}

void KelSettings::setRegisterAsDefaultApp(bool value)
{
    if (d->registerAsDefaultApp == value)
        return;
    d->registerAsDefaultApp = value;
    emit registerAsDefaultAppChanged(value);
}

int KelSettings::lastScreen() const
{
    // Read from the store on each call; this value has no cache.
    return readValue(LastScreenKey, 0);
}

void KelSettings::setLastScreen(int value)
{
    // The signal is emitted only when writeValue() returns true.
    if (writeValue(LastScreenKey, value))
        emit lastScreenChanged(value);
}

QString KelSettings::lastOpenFilePath() const
{
    return readValue(LastOpenFilePathKey, defaultOpenFilePath());
}

void KelSettings::setLastOpenFilePath(const QString &value)
{
    if (writeValue(LastOpenFilePathKey, value))
        emit lastOpenFilePathChanged(value);
}

bool KelSettings::showFirstStartWizard() const
{
    return readValue(ShowFirstStartWizardKey, true);
}

void KelSettings::setShowFirstStartWizard(bool value)
{
    if (writeValue(ShowFirstStartWizardKey, value))
        emit showFirstStartWizardChanged(value);
}

#include "moc_kelsettings.cpp"
