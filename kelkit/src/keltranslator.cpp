/*
 * Lists the translation catalogues found in the application's translations folder as a table
 * model, and switches the application's installed translators to one of them. The constructor
 * scans the folder once. Each .qm file named after the first prefix becomes a row of locale
 * details, English rows go to the top, and a file-less English row is added when no English file
 * exists. translate() looks the locale up among those rows and loads one translator per prefix
 * plus Qt's own catalogue; only if that succeeds does it replace the previously installed set. The
 * rows, the installed translators and the current locale name all live in the private object.
 */
#include "keltranslator.h"

#include "utils/kelkitlogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

// Number of table columns; column(), Headers and columnCount() all rely on it.
constexpr int ColumnCount = 8;
const QString QtPrefix = QStringLiteral("qt");
const QString EnglishLocale = QStringLiteral("en");

// One table row: the catalogue file and the locale facts shown for it. fileName stays empty for
// the built-in English row.
struct LocaleEntry
{
    QString fileName;
    QString localeName;
    QString nativeLanguageName;
    QString englishLanguageName;
    QString bcp47Name;
    QString nativeCountryName;
    QString englishCountryName;
    QString countries;

    // Maps a column number to its field in the same order as Headers; a number outside 0..7 gives
    // an empty string.
    QString column(int column) const
    {
        switch (column) {
        case 0:
            return fileName;
        case 1:
            return localeName;
        case 2:
            return nativeLanguageName;
        case 3:
            return englishLanguageName;
        case 4:
            return bcp47Name;
        case 5:
            return nativeCountryName;
        case 6:
            return englishCountryName;
        case 7:
            return countries;
        }
        return QString();
    }
};

// Capitalizes only the first character, so "deutsch" becomes "Deutsch"; an empty string is
// returned unchanged.
QString firstUpper(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// Builds a row from a locale name such as "de_DE", filling every field but fileName. countries
// lists every country QLocale knows for the language, joined by ", ". For exactly "en", the native
// names and the English country name are forced to "English".
LocaleEntry makeEntry(const QString &localeName)
{
    const QLocale locale(localeName);
    LocaleEntry entry;
    entry.localeName = localeName;
    entry.nativeLanguageName = firstUpper(locale.nativeLanguageName());
    entry.englishLanguageName = QLocale::languageToString(locale.language());
    entry.bcp47Name = locale.bcp47Name();
    entry.nativeCountryName = locale.nativeCountryName();
    entry.englishCountryName = QLocale::countryToString(locale.country());
    QStringList countries;
    for (QLocale::Country country : QLocale::countriesForLanguage(locale.language()))
        countries << QLocale::countryToString(country);
    entry.countries = countries.join(QStringLiteral(", "));
    if (localeName == EnglishLocale) {
        const QString english = QStringLiteral("English");
        entry.nativeLanguageName = english;
        entry.nativeCountryName = english;
        entry.englishCountryName = english;
    }
    return entry;
}

// True when the first two characters, ignoring case, are "en": "en_GB" and "EN" both count, "eo"
// does not.
bool isEnglish(const QString &localeName)
{
    return localeName.left(2).toLower() == EnglishLocale;
}

const char *const Headers[ColumnCount] = {
        "File name",
        "Locale",
        "Localized language name",
        "English language name",
        "Bcp47",
        "Localized country",
        "English country",
        "Countries",
};

} // namespace

// State shared by the model's methods: the folder scanned, the prefixes, the rows, the current
// locale name and the translators now installed in the application. self points back to the model
// for reset notifications and serves as the parent of every translator.
class KelTranslator::Private
{
public:
    void scan();
    int findEntry(const QString &localeName) const;
    bool loadInto(QList<QTranslator *> &loaded, const QString &prefix, const QLocale &locale);
    void replaceInstalled(const QList<QTranslator *> &loaded);

    QPointer<KelTranslator> self;
    // Catalogues are looked up in a "translations" folder next to the executable.
    QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    QStringList prefixes;
    QString currentLocaleName;
    QList<LocaleEntry> entries;
    QList<QTranslator *> installed;
};

void KelTranslator::Private::scan()
{
    qCDebug(lcKelApp) << "Begin read available translations. QMPath:" << folder
                      << "AppPrefixes:" << prefixes;
    // Without prefixes no file pattern can be built, so the model stays empty and does not even
    // get the English row.
    if (prefixes.isEmpty())
        return;

    self->beginResetModel();
    entries.clear();
    bool haveEnglish = false;
    // QDir sorts by name unless told otherwise, so rows come in a stable order.
    const QStringList files = QDir(folder).entryList({prefixes.first() + QStringLiteral("_*.qm")});
    // Only the first prefix names the files listed. With prefix "app", "app_de_DE.qm" gives base
    // "app_de_DE" and locale name "de_DE".
    for (const QString &file : files) {
        const QString base = file.left(file.lastIndexOf(QLatin1Char('.')));
        const QString localeName = base.mid(base.indexOf(QLatin1Char('_')) + 1);
        LocaleEntry entry = makeEntry(localeName);
        entry.fileName = file;
        // English rows go to the front; with several English files, the one listed later ends up
        // first.
        if (isEnglish(localeName)) {
            entries.prepend(entry);
            haveEnglish = true;
        } else {
            entries.append(entry);
        }
    }
    // The built-in row has no file, so translate() accepts it even when nothing loads.
    if (!haveEnglish)
        entries.prepend(makeEntry(EnglishLocale));
    qCDebug(lcKelApp) << "End read available translations";
    self->endResetModel();
}

// Case-insensitive match on the locale name; returns the first matching row, or -1.
int KelTranslator::Private::findEntry(const QString &localeName) const
{
    for (int row = 0; row < entries.size(); ++row) {
        if (entries.at(row).localeName.compare(localeName, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

// Loads one catalogue for the locale and prefix; QTranslator::load tries the locale's UI languages
// in turn, for example "app_de_DE" and then "app_de". On success the translator, parented to the
// model, is appended to loaded; on failure it is deleted.
bool KelTranslator::Private::loadInto(QList<QTranslator *> &loaded, const QString &prefix,
                                      const QLocale &locale)
{
    auto translator = new QTranslator(self);
    bool ok = translator->load(locale, prefix, QStringLiteral("_"), folder);
    // Debian ships Qt's own catalogues in Qt's folder, not beside programs.
    if (!ok && prefix == QtPrefix)
        ok = translator->load(locale, prefix, QStringLiteral("_"),
                              QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    if (!ok) {
        delete translator;
        return false;
    }
    loaded.append(translator);
    return true;
}

// Removes and deletes the old translators newest first, then installs the new ones in list order.
// Qt searches the most recently installed translator first, so the Qt catalogue that translate()
// loads last is consulted before the application's own.
void KelTranslator::Private::replaceInstalled(const QList<QTranslator *> &loaded)
{
    while (!installed.isEmpty()) {
        QTranslator *old = installed.takeLast();
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    for (QTranslator *translator : loaded) {
        installed.append(translator);
        QCoreApplication::installTranslator(translator);
    }
}

// Scans at once, so the rows exist as soon as construction ends.
KelTranslator::KelTranslator(const QStringList &filePrefixes, QObject *parent)
    : QAbstractTableModel(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("KelTranslator"));
    d->self = this;
    d->prefixes = filePrefixes;
    qCInfo(lcKelApp) << "Translations directory:" << d->folder << ", file prefixes:" << d->prefixes
                     << "system locale:" << systemLocaleName();
    d->scan();
}

// The installed translators are children; each removes itself from the
// application as it goes.
KelTranslator::~KelTranslator() = default;

// Flat table: child indexes have no rows or columns.
int KelTranslator::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : d->entries.size();
}

int KelTranslator::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Rejects invalid and child indexes. Display and edit roles give the column text. UserRole gives
// the locale name only on nameColumn(); on any other column it gives an empty QModelIndex wrapped
// in a QVariant.
QVariant KelTranslator::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const LocaleEntry &entry = d->entries.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return entry.column(index.column());
    if (role == Qt::UserRole) {
        if (index.column() == nameColumn())
            return entry.localeName;
        return QVariant::fromValue(QModelIndex());
    }
    return QVariant();
}

// Vertical headers number rows from 1, so row 0 shows "1"; horizontal headers come from Headers.
QVariant KelTranslator::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Vertical)
            return QString::number(section + 1);
        if (section >= 0 && section < ColumnCount)
            return QString::fromLatin1(Headers[section]);
        return QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Column 2, the localized language name, is the column rowForLocale() points at and the one whose
// UserRole carries the locale name.
int KelTranslator::nameColumn()
{
    return 2;
}

QModelIndex KelTranslator::rowForLocale(const QString &localeName) const
{
    const int row = d->findEntry(localeName);
    return row < 0 ? QModelIndex() : index(row, nameColumn());
}

// Compares the lowercased first two characters of each locale name with code as given, so code
// must be lowercase to match: "de" finds "de_DE", "DE" finds nothing. Returns the first match or
// an empty string.
QString KelTranslator::findByLanguageCode(const QString &code) const
{
    for (const LocaleEntry &entry : qAsConst(d->entries)) {
        if (entry.localeName.left(2).toLower() == code)
            return entry.localeName;
    }
    return QString();
}

QString KelTranslator::systemLocaleName()
{
    return QLocale::system().name();
}

QString KelTranslator::currentLocaleName() const
{
    return d->currentLocaleName;
}

// Switches all installed translators to localeName and emits languageChanged on success. When
// localeName is already current and force is not set, it returns true without doing any work.
bool KelTranslator::translate(const QString &localeName, bool force)
{
    if (localeName.isEmpty()) {
        qCWarning(lcKelApp) << "Can't translate: Empty language code.";
        return false;
    }
    // Exact comparison, while the lookup below ignores case: asking for "de_de" while "de_DE" is
    // current reloads.
    if (localeName == d->currentLocaleName && !force) {
        qCWarning(lcKelApp) << "Current LocaleName is the same as requested:" << localeName;
        return true;
    }
    const int row = d->findEntry(localeName);
    if (row < 0) {
        qCWarning(lcKelApp) << "Can't translate: LocaleName not found:" << localeName;
        return false;
    }

    const QLocale locale(localeName);
    QList<QTranslator *> loaded;
    // A prefix that fails only logs a warning; the switch goes on with whatever did load.
    for (const QString &prefix : qAsConst(d->prefixes)) {
        if (!d->loadInto(loaded, prefix, locale))
            qCWarning(lcKelApp) << "Failed to load app translation:" << prefix << localeName;
    }
    // Qt's catalogue is optional, and its failure is not logged.
    d->loadInto(loaded, QtPrefix, locale);
    // The built-in English row has no file: the untranslated texts are its
    // translation, so an empty set is the right one to install.
    const bool builtIn = d->entries.at(row).fileName.isEmpty();
    // Nothing has been installed yet at this point, so on failure the previous translators and the
    // current locale stay in effect.
    if (loaded.isEmpty() && !builtIn) {
        qCWarning(lcKelApp) << "Failed to load app translation:" << localeName;
        return false;
    }
    qCDebug(lcKelApp) << "App translation sucessfully loaded into temporary translator:"
                      << localeName;

    d->replaceInstalled(loaded);
    qCInfo(lcKelApp) << "App translation applyed. Locale:" << localeName;
    d->currentLocaleName = localeName;
    emit languageChanged(localeName);
    return true;
}

#include "moc_keltranslator.cpp"
