/*
 * Central UI service: it shows message and text-input boxes, runs file choosers, opens links and
 * files, creates the main window and tracks its first show, and controls the wait cursor. Each
 * dialog entry point checks onGuiThread(). From another thread, it re-invokes itself by name on
 * the GUI thread with a blocking queued call, so the caller waits for the answer. Message boxes
 * are assembled by the Private helpers in a fixed order: the box with its parent, an optional
 * remember check box, the buttons, then runMessageBox. After that the caller reads the results and
 * deletes the box. The main window, the lazily made managers and the wait-cursor flag live in
 * Private.
 */
#include "kelui.h"

#include "eventfilters/hoverleaveworkaround.h"
#include "kelapplication.h"
#include "kelsettings.h"
#include "painting/kelanimatedicons.h"
#include "painting/kelpixmapcache.h"
#include "platform/showinfilemanager.h"
#include "styles/kelstyle.h"
#include "styles/kelstylemanager.h"
#include "utils/keldaychangetimer.h"
#include "utils/kelkitlogging.h"
#include "utils/notannoyingmessagetimer.h"
#include "widgets/kelbutton.h"
#include "widgets/kellineedit.h"
#include "windows/kelmessagebox.h"
#include "windows/kelnotificationmanager.h"
#include "windows/kelsplash.h"
#include "windows/kelwindow.h"

#include <private/qguiapplication_p.h>
#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRegExpValidator>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <locale.h>

namespace {

constexpr int LinkColorRole = KelStyle::CL_Text_Link;
constexpr int CheckBoxStyleId = KelStyle::WT_CheckBox;
constexpr int ButtonStyleId = KelStyle::WT_Button_Dialog;
constexpr int AccentButtonStyleId = KelStyle::WT_Button_Dialog_Accent;
constexpr int TextInputStyleId = KelStyle::WT_LineEdit;
constexpr int PasswordInputStyleId = KelStyle::WT_LineEdit_Password;
constexpr int MaxInputLength = 32767;
constexpr int ErrorIconId = KelStyle::IC_Error;
constexpr int NoticeIconId = KelStyle::IC_Notice;
constexpr int QuestionIconId = KelStyle::IC_Question;

// Where a message box without a parent goes, as bits.
enum ParentPolicy { PreferActiveWindow = 1, MainWindowWhenVisible = 2, MainWindowAlways = 4 };

// Prefers the application's own answer. Without a KelApplication it compares the current thread
// with the core application's, and gives false when no application object exists.
bool onGuiThread()
{
    if (KelApplication *app = kelApplication())
        return app->isGuiThread();
    return QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The chooser takes a folder that does not exist for a file name: it lists
// its parent and types the name in. The first existing of the given folder,
// the remembered one, the user's videos and home is used instead.
QString chooserStartFolder(const QString &initialFolderPath)
{
    QStringList candidates;
    if (!initialFolderPath.isEmpty())
        candidates.append(initialFolderPath);
    // Without a settings object, the desktop folders stand in for the remembered one.
    if (KelSettings *settings = kelSettings())
        candidates.append(settings->lastOpenFilePath());
    else
        candidates.append(QStandardPaths::standardLocations(QStandardPaths::DesktopLocation));
    candidates.append(QStandardPaths::standardLocations(QStandardPaths::MoviesLocation));
    for (const QString &folder : qAsConst(candidates)) {
        // Empty entries are skipped, and so is a path that exists but is a file.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

// Translations may write the parentheses of a filter full-width, which the
// chooser would not take for a filter.
QString parseableFilter(QString filter)
{
    filter.replace(QChar(0xFF08), QLatin1Char('('));
    filter.replace(QChar(0xFF09), QLatin1Char(')'));
    return filter;
}

// Only a choice made from the remembered folder moves it.
void rememberChosenFolder(const QString &initialFolderPath, const QString &chosen)
{
    if (!initialFolderPath.isEmpty() || chosen.isEmpty())
        return;
    // Stores the parent of the choice: choosing "/home/u/clips/a.mp4" remembers "/home/u/clips",
    // and choosing the folder "/home/u/clips" remembers "/home/u".
    if (KelSettings *settings = kelSettings())
        settings->setLastOpenFilePath(QFileInfo(chosen).absolutePath());
}

// Qt's file chooser, run as its static functions run it, over the active
// window. It is made of Qt's own widgets, which draw with the application's
// palette: it gets the current theme's instead, and nothing else changes.
// The chosen paths; none when the user cancels.
QStringList runChooser(const QString &title, const QString &start, const QString &filter,
                       QFileDialog::FileMode mode, QFileDialog::AcceptMode acceptMode,
                       QFileDialog::Options options = QFileDialog::Options())
{
    QFileDialog dialog(QApplication::activeWindow(), title, start, filter);
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(mode);
    dialog.setOptions(options);
    dialog.setPalette(kelStyle()->standardPalette());
    // A cancel gives an empty list, which the callers' value(0) turns into an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString openFailedText(const QString &link)
{
    return QCoreApplication::translate("Application",
                                       "An error has occurred when trying to open: \"%1\"")
            .arg(link);
}

// ".mp4" as the prompts name it: "MP4".
QString extensionName(const QString &extension)
{
    const QString bare = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    return bare.toUpper();
}

// The message of an error number in US English, whatever the user's locale.
QString englishErrorText(int error)
{
    // A C-locale object yields the untranslated message without changing the process locale. If
    // that object cannot be made, plain strerror in the current locale is used.
    locale_t english = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (!english)
        return QString::fromLocal8Bit(std::strerror(error));
    const QString text = QString::fromLocal8Bit(strerror_l(error, english));
    // The text is converted into the QString before the locale object is freed.
    freelocale(english);
    return text;
}

} // namespace

// State shared across the UI object's calls. q and self both point at the owner; self, being a
// QPointer, lets runMessageBox tell whether the owner survived the modal loop.
class KelUi::Private
{
public:
    void onMainWindowShowed();
    QWidget *messageBoxParent(QWidget *parent) const;
    KelMessageBox *makeMessageBox(const QString &message, const QString &title, int icnType,
                                  QWidget *parent);
    void addMessageBoxButtons(KelMessageBox *box, QString b1text, const QString &b2text,
                              const QString &b3text);
    KelButton *addRememberBox(KelMessageBox *box, bool *remember, const QString &rememberText);
    int runMessageBox(KelMessageBox *box);

    KelUi *q = nullptr;
    QPointer<KelUi> self;
    // Records whether this object has pushed an override cursor, so that showing and hiding stay
    // paired.
    bool waitCursorShown = false;
    QPointer<KelWindow> mainWindow;
    // Holds a connection only between setupMainWindow() and the first handled show of the main
    // window.
    QMetaObject::Connection firstShowConnection;
    QPointer<KelStyleManager> styleManager;
    QPointer<KelNotificationManager> notificationManager;
    HoverLeaveWorkaround *hoverWorkaround = nullptr;
    QPointer<KelPixmapCache> shadowCache;
    // With all three bits set, MainWindowAlways answers before the visibility check is ever
    // reached.
    int messageBoxParentPolicy = PreferActiveWindow | MainWindowWhenVisible | MainWindowAlways;
    bool maintenanceMode = false;
};

// The style manager, hover workaround and day-change timer are children of this object; a day
// change is passed on as currentDayChanged.
KelUi::KelUi(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->self = this;
    d->styleManager = new KelStyleManager(this);
    d->hoverWorkaround = new HoverLeaveWorkaround(this);
    auto dayChange = new KelDayChangeTimer(this);
    connect(dayChange, &KelDayChangeTimer::dayChanged, this, &KelUi::currentDayChanged);
}

// The main window is deleted explicitly; the QPointer is null if the window was already destroyed
// or never made.
KelUi::~KelUi()
{
    delete d->mainWindow;
}

void KelUi::init()
{
    KelAnimatedIcons::create();
}

void KelUi::onLanguageChanged() { }

KelWindow::ShadowType KelUi::defaultShadowType()
{
    return KelWindow::DWM_API;
}

void KelUi::showNewVersionDialog(const QString &, const QString &, const QString &)
{
    qCWarning(lcKelApp) << "REIMPLEMENT THIS";
}

bool KelUi::openLink(const QString &url)
{
    return openLinkInSuitableApp(url);
}

// Shows NO as button 1 and YES as button 2, with a remember box. Returns true only when the answer
// is 2, the YES button.
bool KelUi::askRegisterAsDefaultApp(const QString &extension, const QString &appName, bool *remember)
{
    const QString text = QCoreApplication::translate(
                                 "Dialog_RegisterAppAsDefault",
                                 "%1 is not currently your default app to process \"%2\" files. "
                                 "Would you like to make it default?")
                                 .arg(appName, extensionName(extension));
    const int answer
            = messageBox(text, QString(), QuestionIconId,
                         QCoreApplication::translate("Dialog_RegisterAppAsDefault", "NO"),
                         QCoreApplication::translate("Dialog_RegisterAppAsDefault", "YES"),
                         QString(), remember,
                         QCoreApplication::translate("Dialog_RegisterAppAsDefault",
                                                     "Always perform this check when starting."));
    return answer == 2;
}

// Button 1, LEARN MORE, opens learnMoreUrl; any other answer does nothing further.
void KelUi::showNotDefaultAppNotice(const QString &extension, const QString &appName,
                                    const QString &learnMoreUrl, bool *remember)
{
    const QString text = QCoreApplication::translate(
                                 "Dialog_RegisterAppAsDefault_Win8+",
                                 "%1 is not currently your default app to process \"%2\" files.")
                                 .arg(appName, extensionName(extension));
    const int answer
            = messageBox(text, QString(), NoticeIconId,
                         QCoreApplication::translate("Dialog_RegisterAppAsDefault_Win8+",
                                                     "LEARN MORE"),
                         QCoreApplication::translate("Dialog_RegisterAppAsDefault_Win8+", "OK"),
                         QString(), remember,
                         QCoreApplication::translate("Dialog_RegisterAppAsDefault_Win8+",
                                                     "Always perform this check when starting."));
    if (answer == 1)
        openLinkInSuitableApp(learnMoreUrl);
}

QString KelUi::getExistingDirectory(QString title, QString initialFolderPath)
{
    // From another thread, the same method is re-invoked by name on the GUI thread through
    // BlockingQueuedConnection. The calling thread waits until the chooser closes and the answer
    // lands in result. The same pattern opens every dialog method below.
    if (!onGuiThread()) {
        QString result;
        QMetaObject::invokeMethod(this, "getExistingDirectory", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(QString, result), Q_ARG(QString, title),
                                  Q_ARG(QString, initialFolderPath));
        return result;
    }
    // A folder-only chooser that leaves symlinks unresolved; the result is empty on cancel.
    const QString result = runChooser(title, chooserStartFolder(initialFolderPath), QString(),
                                      QFileDialog::Directory, QFileDialog::AcceptOpen,
                                      QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks)
                                   .value(0);
    rememberChosenFolder(initialFolderPath, result);
    return result;
}

QString KelUi::getOpenFileName(QString title, QString filter, QString initialFolderPath)
{
    if (!onGuiThread()) {
        QString result;
        QMetaObject::invokeMethod(this, "getOpenFileName", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(QString, result), Q_ARG(QString, title),
                                  Q_ARG(QString, filter), Q_ARG(QString, initialFolderPath));
        return result;
    }
    // An open chooser for one existing file; full-width parentheses in the filter are normalised
    // first.
    const QString result = runChooser(title, chooserStartFolder(initialFolderPath),
                                      parseableFilter(filter), QFileDialog::ExistingFile,
                                      QFileDialog::AcceptOpen)
                                   .value(0);
    rememberChosenFolder(initialFolderPath, result);
    return result;
}

QStringList KelUi::getOpenFileNames(QString title, QString filter, QString initialFolderPath)
{
    if (!onGuiThread()) {
        QStringList result;
        QMetaObject::invokeMethod(this, "getOpenFileNames", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(QStringList, result), Q_ARG(QString, title),
                                  Q_ARG(QString, filter), Q_ARG(QString, initialFolderPath));
        return result;
    }
    // Several files may be chosen, but only the first one's folder is remembered.
    const QStringList result = runChooser(title, chooserStartFolder(initialFolderPath),
                                          parseableFilter(filter), QFileDialog::ExistingFiles,
                                          QFileDialog::AcceptOpen);
    rememberChosenFolder(initialFolderPath, result.value(0));
    return result;
}

QString KelUi::getSaveFileName(QString title, QString filter, QString candidateName,
                               QString initialFolderPath)
{
    if (!onGuiThread()) {
        QString result;
        QMetaObject::invokeMethod(this, "getSaveFileName", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(QString, result), Q_ARG(QString, title),
                                  Q_ARG(QString, filter), Q_ARG(QString, candidateName),
                                  Q_ARG(QString, initialFolderPath));
        return result;
    }
    // A candidate name is appended to the start folder so that the chooser opens with it filled
    // in: folder "/home/u/Videos" and name "clip.mp4" give "/home/u/Videos/clip.mp4".
    QString start = chooserStartFolder(initialFolderPath);
    if (!candidateName.isEmpty())
        start += QDir::separator() + candidateName;
    const QString result = runChooser(title, start, parseableFilter(filter), QFileDialog::AnyFile,
                                      QFileDialog::AcceptSave)
                                   .value(0);
    rememberChosenFolder(initialFolderPath, result);
    return result;
}

// Picks the box's parent in this order: the given widget's window; then the active window, unless
// it is the splash and when the policy allows; then the main window, always or only when visible
// according to the policy bits; otherwise none.
QWidget *KelUi::Private::messageBoxParent(QWidget *parent) const
{
    if (parent && parent->window())
        return parent->window();
    QWidget *active = QApplication::activeWindow();
    KelApplication *app = kelApplication();
    QWidget *splash = app ? app->splash() : nullptr;
    if (active && active != splash && (messageBoxParentPolicy & PreferActiveWindow))
        return active;
    if (mainWindow) {
        if (messageBoxParentPolicy & MainWindowAlways)
            return mainWindow;
        if ((messageBoxParentPolicy & MainWindowWhenVisible) && mainWindow->isVisible())
            return mainWindow;
    }
    return nullptr;
}

KelMessageBox *KelUi::Private::makeMessageBox(const QString &message, const QString &title,
                                              int icnType, QWidget *parent)
{
    // An empty title is replaced by the application name.
    auto *box = new KelMessageBox(messageBoxParent(parent), true);
    const QString shownTitle = title.isEmpty() ? QCoreApplication::applicationName() : title;
    box->setTitle(shownTitle);
    box->setText(message);
    box->setIcon(kelStyle()->iconPath(icnType));
    return box;
}

KelButton *KelUi::Private::addRememberBox(KelMessageBox *box, bool *remember,
                                          const QString &rememberText)
{
    // Without a remember pointer, no check box is added and the box has only its buttons.
    if (!remember)
        return nullptr;
    auto *checkBox = new KelButton(CheckBoxStyleId);
    checkBox->setObjectName(QStringLiteral("KelRememberBox"));
    checkBox->setCheckable(true);
    checkBox->setText(rememberText);
    checkBox->setCheckedState(*remember);
    box->addContentWidget(checkBox, true);
    return checkBox;
}

void KelUi::Private::addMessageBoxButtons(KelMessageBox *box, QString b1text, const QString &b2text,
                                          const QString &b3text)
{
    // When all three texts are empty, a single translated OK becomes button 1.
    if (b1text.isEmpty() && b2text.isEmpty() && b3text.isEmpty())
        b1text = QCoreApplication::translate("Application", "OK");
    const QString texts[] = {b1text, b2text, b3text};
    // The last non-empty text gets the accent style and true as addButton's third argument. Texts
    // "NO", "YES", "" give accent 2, and the buttons are added with ids 1 and 2, matching their
    // positions.
    const int accent = !b3text.isEmpty() ? 3 : !b2text.isEmpty() ? 2 : 1;
    for (int index = 1; index <= 3; ++index) {
        const QString &text = texts[index - 1];
        if (text.isEmpty())
            continue;
        auto *button = new KelButton(index == accent ? AccentButtonStyleId : ButtonStyleId);
        button->setText(text);
        box->addButton(index, button, index == accent);
    }
}

// Hides a shown wait cursor for the modal loop and brings it back afterwards only if this object
// still exists, since the loop may run code that destroys it. Links in the message text go through
// openLink.
int KelUi::Private::runMessageBox(KelMessageBox *box)
{
    const bool waitCursor = waitCursorShown;
    if (waitCursor)
        q->hideWaitCursor();
    // Using q as the context drops the connection together with this object.
    QObject::connect(box->messageLabel(), &QLabel::linkActivated, q,
                     [this](const QString &link) { q->openLink(link); });
    box->applyStyle();
    const int result = box->exec(KelWindow::CenteredOnParent);
    if (waitCursor && self)
        q->showWaitCursor();
    return result;
}

// Builds, runs and deletes one box. Returns the result of the box's exec, which callers compare
// with button ids 1 to 3. The remember flag is written back only if the check box still exists
// after the loop.
int KelUi::messageBox(QString message, QString title, int icnType, QString b1text, QString b2text,
                      QString b3text, bool *remember, QString rememberText, QWidget *parent)
{
    if (!onGuiThread()) {
        int result = 0;
        // The bool pointer crosses threads as it is; the caller blocks, so the pointer stays valid
        // while the GUI thread writes through it.
        QMetaObject::invokeMethod(this, "messageBox", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(int, result), Q_ARG(QString, message),
                                  Q_ARG(QString, title), Q_ARG(int, icnType),
                                  Q_ARG(QString, b1text), Q_ARG(QString, b2text),
                                  Q_ARG(QString, b3text), Q_ARG(bool *, remember),
                                  Q_ARG(QString, rememberText), Q_ARG(QWidget *, parent));
        return result;
    }
    // A QPointer, because the box could be destroyed during its own modal loop; deleting a null
    // QPointer does nothing.
    QPointer<KelMessageBox> box = d->makeMessageBox(message, title, icnType, parent);
    QPointer<KelButton> checkBox = d->addRememberBox(box, remember, rememberText);
    d->addMessageBoxButtons(box, b1text, b2text, b3text);
    const int result = d->runMessageBox(box);
    if (checkBox)
        *remember = checkBox->isChecked();
    delete box;
    return result;
}

// resultText is both the initial text and, after the box closes, the edited text, provided the
// line edit still exists.
int KelUi::textInputBox(QString message, QString title, QString &resultText,
                        KelUi::TextInputType textInputType, int icnType, QString b1text,
                        QString b2text, QString b3text, QString regexp, QWidget *parent)
{
    if (!onGuiThread()) {
        int result = 0;
        QMetaObject::invokeMethod(this, "textInputBox", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(int, result), Q_ARG(QString, message),
                                  Q_ARG(QString, title), Q_ARG(QString &, resultText),
                                  Q_ARG(KelUi::TextInputType, textInputType), Q_ARG(int, icnType),
                                  Q_ARG(QString, b1text), Q_ARG(QString, b2text),
                                  Q_ARG(QString, b3text), Q_ARG(QString, regexp),
                                  Q_ARG(QWidget *, parent));
        return result;
    }
    QPointer<KelMessageBox> box = d->makeMessageBox(message, title, icnType, parent);
    // Both password types mask the input; they differ only in the flag passed to addContentWidget
    // below.
    const bool password = textInputType == PasswordTextInput
            || textInputType == NotEmptyPasswordTextInput;
    QPointer<KelLineEdit> edit = new KelLineEdit(password ? PasswordInputStyleId : TextInputStyleId);
    edit->setObjectName(QStringLiteral("KelTextInput"));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(MaxInputLength);
    edit->setText(resultText);
    edit->setReadOnly(textInputType == ReadOnlyTextInput);
    // A non-empty regexp installs a case-sensitive validator owned by the line edit.
    if (!regexp.isEmpty()) {
        edit->setValidator(
                new QRegExpValidator(QRegExp(regexp, Qt::CaseSensitive, QRegExp::RegExp), edit));
    }
    // The flag is true only for AnyTextInput and PasswordTextInput, and false for the not-empty
    // and read-only types.
    box->addContentWidget(edit, textInputType == AnyTextInput || textInputType == PasswordTextInput);
    d->addMessageBoxButtons(box, b1text, b2text, b3text);
    // Focus is set before the modal loop starts, so typing goes straight into the field.
    edit->setFocus();
    const int result = d->runMessageBox(box);
    if (edit)
        resultText = edit->text();
    delete box;
    return result;
}

// A second call returns at once while a main window exists. createMainWindow() here returns null;
// in that case only mainWindowCreated(nullptr) is emitted, and a later call tries again.
void KelUi::setupMainWindow()
{
    if (d->mainWindow)
        return;
    KelWindow *window = createMainWindow();
    d->mainWindow = window;
    if (window) {
        if (auto app = dynamic_cast<KelSingleApplication *>(QCoreApplication::instance())) {
            // A message from another instance shows this window with the NoChange strategy.
            connect(app, &KelSingleApplication::messageReceived, window,
                    [window] { window->showWithStrategy(KelWindow::NoChange); });
        }
        // Queued: the handlers run once the window is on screen.
        d->firstShowConnection = connect(
                window, &KelWidget::showed, this, [this] { d->onMainWindowShowed(); },
                Qt::QueuedConnection);
        KelApplication *app = kelApplication();
        // The splash, when there is one, is told that the main window is ready.
        if (KelSplash *splash = app ? app->splash() : nullptr)
            splash->setMainWindowIsReady(window);
    }
    emit mainWindowCreated(window);
}

void KelUi::Private::onMainWindowShowed()
{
    // The connection is queued: a second show may have been posted already.
    if (!firstShowConnection)
        return;
    QObject::disconnect(firstShowConnection);
    firstShowConnection = QMetaObject::Connection();
    KelApplication *app = kelApplication();
    if (app && app->isSplashVisible())
        app->splash()->hide();
    KelSettings *settings = kelSettings();
    if (settings && settings->showFirstStartWizard()) {
        // The flag is cleared before the signal is emitted, so the first-time-ever signal fires in
        // one session only.
        settings->setShowFirstStartWizard(false);
        emit self->mainWindowShowedFirstTimeEver();
    }
    emit self->mainWindowShowedFirstTimeInCurrentSession();
}

KelWindow *KelUi::mainWindow() const
{
    return d->mainWindow;
}

KelWindow *KelUi::createMainWindow()
{
    return nullptr;
}

KelStyleManager *KelUi::styleManager() const
{
    return d->styleManager;
}

// Created on first use as a child; the QPointer lets a destroyed manager be replaced by a new one
// on the next call.
KelNotificationManager *KelUi::notificationManager()
{
    if (!d->notificationManager)
        d->notificationManager = new KelNotificationManager(this);
    return d->notificationManager;
}

// Same lazy pattern as the notification manager; the cache gets the limit 50 when it is created.
KelPixmapCache *KelUi::shadowCache()
{
    if (!d->shadowCache) {
        d->shadowCache = new KelPixmapCache(this);
        d->shadowCache->setObjectName(QStringLiteral("KelShadowCache"));
        d->shadowCache->setCacheLimit(50);
    }
    return d->shadowCache;
}

QString KelUi::makeLink(const QString &url, const QString &text, int flags,
                        const QColor &color) const
{
    const QColor linkColor = color.isValid() ? color : kelStyle()->color(LinkColorRole);
    const QString decoration = (flags & LinkWithoutUnderline)
            ? QStringLiteral("text-decoration: none;")
            : QString();
    QString link = QStringLiteral("<a href='%1' style='color: %2; %3'>%4</a>")
                           .arg(url, linkColor.name(), decoration, text);
    if (flags & LinkBold)
        link = QStringLiteral("<b>%1</b>").arg(link);
    if (flags & LinkItalic)
        link = QStringLiteral("<i>%1</i>").arg(link);
    return link;
}

// An existing path, relative or absolute, becomes a file URL of its absolute path; anything else
// is parsed as a URL. On failure an error box is shown, and linkOpened is emitted whether or not
// opening worked.
bool KelUi::openLinkInSuitableApp(const QString &link)
{
    const QFileInfo file(link);
    const QUrl url = !link.isEmpty() && file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath())
                                                      : QUrl(link);
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened) {
        qCWarning(lcKelApp) << "Open link in suitable app failed: " << link;
        messageBox(openFailedText(link), QString(), ErrorIconId);
    }
    emit linkOpened(link);
    return opened;
}

// Empty or missing paths only log and return false. A folder is opened itself. A file is shown in
// the file manager, and a failure emits shellExecuteFailed with the platform's code before the
// error box.
bool KelUi::openLinkInExplorer(const QString &path)
{
    if (path.isEmpty()) {
        qCWarning(lcKelApp) << "Request open link in explorer but the link is empty.";
        return false;
    }
    const QFileInfo file(path);
    if (!file.exists()) {
        qCWarning(lcKelApp) << "Request open link in explorer but the link is not exists." << path;
        return false;
    }
    if (file.isDir())
        return openLinkInSuitableApp(path);
    int failure = 0;
    if (!KelPlatform::showInFileManager(file.absoluteFilePath(), &failure)) {
        emit shellExecuteFailed(path, failure);
        qCWarning(lcKelApp) << "Request open link in explorer but the link is not exists." << path;
        messageBox(openFailedText(path), QString(), ErrorIconId);
        return false;
    }
    emit linkOpened(path);
    return true;
}

void KelUi::startNotAnnoyingMessageTimer(const QString &name, int intervalMs,
                                         std::function<void()> callback)
{
    // The message waits until the main window exists, is active, is not being sized or moved, and
    // no modal or popup widget is open.
    const auto isIdle = [this] {
        KelWindow *window = mainWindow();
        return window && !window->isInSizeMoveLoop() && QApplication::activeWindow() == window
                && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
    };
    auto *timer = new NotAnnoyingMessageTimer(name, std::move(callback), isIdle, this);
    timer->start(intervalMs);
}

// Repeated calls push only one override cursor, so a single hide restores it.
void KelUi::showWaitCursor()
{
    if (d->waitCursorShown)
        return;
    d->waitCursorShown = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    qCWarning(lcKelApp) << "UI is locked";
}

void KelUi::hideWaitCursor()
{
    if (!d->waitCursorShown)
        return;
    d->waitCursorShown = false;
    qCWarning(lcKelApp) << "UI is unlocked";
    QGuiApplication::restoreOverrideCursor();
}

bool KelUi::isMaintenanceMode() const
{
    return d->maintenanceMode;
}

void KelUi::setMaintenanceMode(bool on)
{
    if (d->maintenanceMode == on)
        return;
    d->maintenanceMode = on;
    emit maintenanceModeStateChanged(on);
}

// Only top-level widgets that are KelWindows are retranslated; other windows are left as they are.
void KelUi::translateTopLevelWindows()
{
    qCInfo(lcKelApp) << "Retranslate toplevel windows (call topLevelWidgets->translateUi)";
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        if (auto window = qobject_cast<KelWindow *>(widget))
            window->translateUi();
    }
}

// The hover workaround's last position wins when it has one; otherwise Qt's private last cursor
// position is used.
QWidget *KelUi::widgetUnderMouse() const
{
    if (d->hoverWorkaround->hasPosition())
        return QApplication::widgetAt(d->hoverWorkaround->lastPosition());
    return QApplication::widgetAt(QGuiApplicationPrivate::lastCursorPosition.toPoint());
}

QString KelUi::lastWindowsErrorText()
{
    // errno is read first, before any other call can change it. Zero gives an empty string;
    // otherwise the result is the C-locale text followed by the number, so errno 2 gives "<text>
    // (2)".
    const int error = errno;
    if (error == 0)
        return QString();
    return QStringLiteral("%1 (%2)").arg(englishErrorText(error)).arg(error);
}

void KelUi::onMouseMove(QObject *receiver, QMouseEvent *event)
{
    d->hoverWorkaround->onMouseMove(receiver, event);
}

#include "moc_kelui.cpp"
