// Renders the framework's windows into PNG files, each on a backdrop with
// its shadow as a compositing desktop shows it; the dialogs, toasts and
// maintenance pages also in the application's light and dark themes
// ("-light", "-dark"). The "-nocompositor" pictures show a window, a combo
// list and a message box as a desktop without a compositing manager does:
// on white, with no shadow and a hairline border.
//   QT_QPA_PLATFORM=offscreen kelwindowgallery [output folder]

#include "animators/kelprogressanimator.h"
#include "animators/kelwidgetstateanimator.h"
#include "kelapplication.h"
#include "kelui.h"
#include "servicepages/kelservicepage_dialogs.h"
#include "servicepages/kelservicepage_general.h"
#include "servicepages/kelservicepage_painting.h"
#include "servicepages/kelservicepage_style.h"
#include "servicepages/kelservicepage_translations.h"
#include "styles/kelstyle.h"
#include "styles/kelstylemanager.h"
#include "ui/style.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "windows/kelcombobox.h"
#include "windows/kelcustomshadow.h"
#include "windows/kelmessagebox.h"
#include "windows/kelnativewindowutils.h"
#include "windows/kelnotificationmanager.h"
#include "windows/kelpopupmenu.h"
#include "windows/kelpopupmenubutton.h"
#include "windows/kelsplash.h"
#include "windows/keltitlebar.h"
#include "windows/kelwindow.h"
#include "windows/kelwindowblockedoverlay.h"
#include "windows/kelwindowframe.h"
#include "windows/platform/compositingmanager.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Every window this tool builds gets these parameters, in makeWindow and in savePages, so each one
// carries its own title bar with the close, minimize and maximize buttons.
const KelWindow::WindowParams Framed = KelWindow::Movable | KelWindow::Resizable
        | KelWindow::WindowButtons | KelWindow::MinimizeButton | KelWindow::MaximizeButton;

// Lets the window be shown and laid out; a tool, not a test, so it waits
// with a bound instead of failing.
void settle(QWidget *window)
{
    // This runs at most 100 rounds of up to 10 ms of event processing each, so it waits roughly a
    // second at most. It returns early only once the native window is exposed and at least six
    // rounds have passed, which leaves layout and the first paints a few extra rounds even when
    // exposure is immediate.
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (window->windowHandle() && window->windowHandle()->isExposed() && round > 5)
            return;
    }
}

// The caller owns the returned window. Its central widget holds a vertical column of one message
// label and a stretch, and callers insert extra widgets at index 1, between the two.
std::unique_ptr<KelWindow> makeWindow(const QString &title, int cornerRadius)
{
    auto window = std::make_unique<KelWindow>(Framed);
    window->setTitle(title);
    window->windowFrame()->setCornerRadius(cornerRadius);
    // The layout belongs to the central widget, so later code can fetch it through
    // centralWidget()->layout(). The static_cast to QVBoxLayout elsewhere holds only because of
    // this.
    auto *column = new QVBoxLayout(window->centralWidget());
    column->setContentsMargins(16, 12, 16, 16);
    auto *text = new KelLabel(KelStyle::WT_Label_Message, window->centralWidget());
    text->setText(QStringLiteral("A frameless window: its own title bar, border and shadow."));
    column->addWidget(text);
    column->addStretch();
    window->resize(420, 220);
    return window;
}

// Whether the pictures show a desktop with a compositing manager.
bool compositing = true;

// Keeps the flag that composed() reads for its backdrop in step with the override handed to the
// compositing manager: 1 when on, 0 when off.
void setCompositing(bool on)
{
    compositing = on;
    KelPlatform::CompositingManager::setOverride(on ? 1 : 0);
}

// The window over a backdrop as it paints itself: with the shadow in its
// margin on grey, or on white, where only its own border shows its edge,
// without a compositing manager.
QImage composed(KelWindow *window)
{
    // The window must be shown and settled before its shadow can be looked up and waited on.
    window->show();
    settle(window);
    // The shadow fades in over a quarter of a second.
    KelCustomShadow *shadow = window->nativeWindowUtils()->customShadow();
    // The wait ends when the fade reaches 1.0 or after 2000 ms. If customShadow() returns null,
    // the loop is skipped entirely.
    QElapsedTimer fading;
    fading.start();
    while (shadow && shadow->fadeProgress() < 1.0 && fading.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The picture is 40 pixels larger in each dimension, and the grab is drawn at (20, 20). That
    // leaves a 20-pixel band of backdrop on every side; a 420x220 window, for example, gives a
    // 460x260 picture.
    QImage image(window->size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    image.fill(compositing ? QColor(0xD8, 0xDC, 0xE2) : QColor(Qt::white));
    QPainter painter(&image);
    // grab() renders the widget itself, including what it paints in its own margin, rather than
    // reading the screen.
    painter.drawPixmap(QPoint(20, 20), window->grab());
    return image;
}

// A failed save only logs a warning, so the run goes on and later pictures are still written.
void save(const QImage &image, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (image.save(path))
        qInfo().noquote() << "saved" << path;
    else
        qWarning().noquote() << "could not save" << path;
}

// Saves the next message box that the UI object shows, then closes it.
void saveNextMessageBox(const QDir &dir, const QString &name)
{
    // The timer has no parent and deletes itself once it has done its work. The lambda copies dir
    // and name because callers pass temporaries that are gone by the time it fires.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, dir, name] {
        // Ticks that find no active modal KelMessageBox do nothing, so polling every 10 ms goes on
        // until a box appears.
        auto *box = qobject_cast<KelMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopping matters because composed() processes events. Another tick during that time
        // would find the same box and save it a second time. deleteLater keeps the timer alive
        // until control returns to the event loop.
        timer->deleteLater();
        timer->stop();
        save(composed(box), dir, name);
        // Closing the box with result 0 lets the call that showed it return, so the caller can
        // move on to the next box.
        box->done(0);
    });
    timer->start(10);
}

// The message boxes, the text-input box and a toast in the current style.
void saveDialogs(const QDir &dir, const QString &suffix)
{
    KelUi *ui = kelUi();
    // Each watcher is armed just before its own box is requested, which pairs every file name with
    // the right box.
    saveNextMessageBox(dir, QStringLiteral("messagebox") + suffix);
    bool remember = true;
    ui->messageBox(QStringLiteral("The file \"holiday.mp4\" is already in the queue. Add it "
                                  "again?"),
                   QStringLiteral("Add files"), -1, QStringLiteral("Cancel"),
                   QStringLiteral("Add again"), QString(), &remember, QStringLiteral("Always ask"));
    // The long path has no spaces, so this picture shows how the box lays out text it cannot break
    // between words.
    saveNextMessageBox(dir, QStringLiteral("messagebox-longpath") + suffix);
    ui->messageBox(QStringLiteral("An error has occurred when trying to open: \"/home/user/"
                                  "Videos/2024/holidays/the-very-long-folder-name-of-a-trip/"
                                  "clip-without-any-spaces-in-its-name.mp4\""));
    saveNextMessageBox(dir, QStringLiteral("textinputbox") + suffix);
    QString name = QStringLiteral("holiday");
    ui->textInputBox(QStringLiteral("File name:"), QStringLiteral("Rename"), name,
                     KelUi::NotEmptyTextInput, -1, QStringLiteral("Cancel"),
                     QStringLiteral("Rename"));

    // The toast window is found afterwards among the top-level widgets by the object name built
    // from the returned id. If nothing matches, no picture is saved and no warning is given.
    const int toastId = ui->notificationManager()->showNotification(
            QStringLiteral("Conversion finished"),
            QStringLiteral("3 files were converted and saved to the output folder."), 600);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *toast = qobject_cast<KelWindow *>(window); toast
            && toast->objectName() == QStringLiteral("KelNotificationWindow_%1").arg(toastId)) {
            settle(toast);
            save(composed(toast), dir, QStringLiteral("toast") + suffix);
            toast->close();
        }
    }
}

// A window, an open combo list and a message box without a compositing
// manager.
void saveWithoutCompositor(const QDir &dir, const QString &suffix)
{
    setCompositing(false);
    const QString tail = QStringLiteral("-nocompositor") + suffix;
    auto window = makeWindow(QStringLiteral("Window"), 0);
    auto *combo = new KelComboBox(KelStyle::WT_ComboBox, QSizePolicy::Fixed,
                                  KelComboBox::PopupAtLeastComboWidth);
    for (const QString &name :
         {QStringLiteral("MP4"), QStringLiteral("MKV"), QStringLiteral("WebM")})
        combo->addItem(name.toLower(), name);
    // The lowercase string passed first to addItem is the key that setCurrentDataSilently uses
    // here and that itemButtons() uses in main.
    combo->setCurrentDataSilently(QStringLiteral("mkv"));
    // Index 1 places the combo between the label and the stretch that makeWindow added.
    static_cast<QVBoxLayout *>(window->centralWidget()->layout())->insertWidget(1, combo);
    save(composed(window.get()), dir, QStringLiteral("window") + tail);
    // The popup is composed and saved as a window of its own, apart from the window it opens from.
    combo->showPopup(false);
    settle(combo->popup());
    save(composed(combo->popup()), dir, QStringLiteral("combo-popup") + tail);
    // The popup is closed and the window hidden before the message box is requested. The window
    // itself is destroyed by its unique_ptr when the function returns.
    combo->closePopup();
    window->hide();

    saveNextMessageBox(dir, QStringLiteral("messagebox") + tail);
    kelUi()->messageBox(QStringLiteral("The file \"holiday.mp4\" is already in the queue."),
                        QStringLiteral("Add files"), -1, QStringLiteral("Cancel"),
                        QStringLiteral("Add again"));
    setCompositing(true);
}

// A style page filled as an application fills one: colours, overlays and
// a few controls of the current style.
class GalleryStylePage : public KelServicePage_Style
{
public:
    using KelServicePage_Style::KelServicePage_Style;

protected:
    // Each override builds its own layout and adds a single labelled row to the page's form
    // layout.
    void fillTextColors() override
    {
        auto *colors = new QVBoxLayout;
        colors->addWidget(addColorRow(QStringLiteral("Text"), style()->defaultTextColor()));
        colors->addWidget(
                addColorRow(QStringLiteral("Link"), style()->color(KelStyle::CL_Text_Link)));
        colors->addWidget(
                addColorLabel(QStringLiteral("Error"), style()->color(KelStyle::CL_Text_Warning)));
        formLayout()->addRow(makeLabel(QStringLiteral("Text colors:")), colors);
    }
    void fillBaseColors() override
    {
        auto *grid = new QGridLayout;
        // The Window rows use a transparent base, while Dialog and Accent use the current style's
        // colours.
        addOverlayRows(grid, QStringLiteral("Window"), Qt::transparent);
        addOverlayRows(grid, QStringLiteral("Dialog"), style()->color(KelStyle::CL_Dialog_Base));
        addOverlayRows(grid, QStringLiteral("Accent"), style()->color(KelStyle::CL_Accent));
        formLayout()->addRow(makeLabel(QStringLiteral("Fill colors:")), grid);
    }
    void fillControls() override
    {
        auto *row = new QHBoxLayout;
        row->addWidget(makeButton(KelStyle::WT_Button_Dialog, QStringLiteral("Cancel")));
        row->addWidget(makeButton(KelStyle::WT_Button_Dialog_Accent, QStringLiteral("Accept")));
        row->addWidget(makeButton(KelStyle::WT_Button_Chip, QStringLiteral("Small")));
        row->addStretch();
        formLayout()->addRow(makeLabel(QStringLiteral("Buttons:")), row);
    }
};

// The maintenance pages, each in a window of its own.
void savePages(const QDir &dir, const QString &suffix)
{
    // The pages are created without parents. Each is reparented into its window's column, so it is
    // destroyed along with that window at the end of its loop iteration.
    std::vector<std::pair<QString, KelServicePage *>> pages{
            {QStringLiteral("general"), new KelServicePage_General},
            {QStringLiteral("dialogs"), new KelServicePage_Dialogs},
            {QStringLiteral("painting"), new KelServicePage_Painting},
            {QStringLiteral("translations"), new KelServicePage_Translations},
    };
    // A new call of savePages builds the style page again from kelStyle(), so each theme pass
    // shows the theme that was just set.
    auto *stylePage = new GalleryStylePage(kelStyle());
    stylePage->refresh();
    pages.emplace_back(QStringLiteral("style"), stylePage);
    for (const auto &[name, page] : pages) {
        auto window = std::make_unique<KelWindow>(Framed);
        // The window title is the page's object name, so a page without one gives an untitled
        // window.
        window->setTitle(page->objectName());
        auto *column = new QVBoxLayout(window->centralWidget());
        // Zero margins let the page fill the whole central widget.
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
        window->resize(760, 560);
        save(composed(window.get()), dir, QStringLiteral("servicepage-") + name + suffix);
    }
}

} // namespace

int main(int argc, char **argv)
{
    KelApplication app(argc, argv);
    // The output folder is the first argument, or "gallery" relative to the working directory.
    // mkpath creates any missing parents and does nothing if the folder already exists.
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery"));
    QDir().mkpath(dir.path());
    setCompositing(true);

    // These windows stay alive until main returns, and only the maximized one is hidden
    // explicitly.
    auto plain = makeWindow(QStringLiteral("Window"), 0);
    save(composed(plain.get()), dir, QStringLiteral("window"));

    auto rounded = makeWindow(QStringLiteral("Rounded window"), 8);
    rounded->windowFrame()->setBorderWidth(1);
    save(composed(rounded.get()), dir, QStringLiteral("window-rounded"));

    auto blocked = makeWindow(QStringLiteral("Blocked window"), 0);
    // Blocking alone does not produce the picture. The overlay is shown directly and its progress
    // animator is jumped to the end, so the picture shows the finished state rather than a frame
    // taken mid-animation.
    blocked->setBlocked(true);
    auto *overlay = blocked->findChild<KelWindowBlockedOverlay *>();
    overlay->show();
    overlay->findChild<KelProgressAnimator *>()->jumpToEnd();
    save(composed(blocked.get()), dir, QStringLiteral("window-blocked"));

    auto hovered = makeWindow(QStringLiteral("Close hovered"), 0);
    // The hover is set through the animator's progress instead of a pointer; 1.0 gives the fully
    // hovered look at once.
    hovered->titleBar()->button(KelTitleBar::CloseButton)->stateAnimator()->setHoveredProgress(1.0);
    save(composed(hovered.get()), dir, QStringLiteral("window-titlebar"));

    auto maximized = makeWindow(QStringLiteral("Maximized"), 0);
    // Only the title bar is saved, grabbed directly, so this picture has no backdrop or margin.
    maximized->showMaximized();
    settle(maximized.get());
    save(maximized->titleBar()->grab().toImage(), dir, QStringLiteral("titlebar-maximized"));

    // A combo box and a menu button, then their popups as they open.
    auto popups = makeWindow(QStringLiteral("Popups"), 0);
    popups->setGeometry(40, 40, 420, 220);
    auto *row = new QHBoxLayout();
    // The row goes in at index 1, between the label and the stretch.
    static_cast<QVBoxLayout *>(popups->centralWidget()->layout())->insertLayout(1, row);
    auto *combo = new KelComboBox(KelStyle::WT_ComboBox, QSizePolicy::Fixed,
                                  KelComboBox::PopupAtLeastComboWidth);
    for (const QString &name : {QStringLiteral("MP4"), QStringLiteral("MKV"),
                                QStringLiteral("WebM"), QStringLiteral("A much longer name")})
        combo->addItem(name.toLower(), name);
    combo->setCurrentDataSilently(QStringLiteral("mkv"));
    row->addWidget(combo);
    auto *menuButton = new KelPopupMenuButton(KelStyle::WT_Button_Push);
    menuButton->setText(QStringLiteral("Menu"));
    KelPopupMenu *menu = menuButton->popup();
    // In both menus, setupContent is called before any item is added.
    menu->setupContent(Qt::Vertical, -1);
    menu->addButton(KelStyle::WT_MenuItem)->setText(QStringLiteral("Open"));
    auto *more = new KelPopupMenuButton(KelStyle::WT_MenuItem_SubMenu,
                                        KelPopupMenuButton::OpenByCode, Qt::RightEdge,
                                        Qt::AlignTop);
    more->setText(QStringLiteral("More"));
    menu->addWidget(more);
    more->popup()->setupContent(Qt::Vertical, -1);
    more->popup()->addButton(KelStyle::WT_MenuItem)->setText(QStringLiteral("Deep item"));
    row->addWidget(menuButton);
    row->addStretch();
    save(composed(popups.get()), dir, QStringLiteral("popups-closed"));

    combo->showPopup(false);
    settle(combo->popup());
    // The key must match the lowercase string used in addItem above.
    combo->itemButtons().value(QStringLiteral("webm"))->stateAnimator()->setHoveredProgress(1.0);
    save(composed(combo->popup()), dir, QStringLiteral("combo-popup"));
    combo->closePopup();

    // The menu is opened and settled before its submenu. The submenu's button is then marked
    // hovered, and both pictures are taken while both popups are open.
    menuButton->showPopup(false);
    settle(menu);
    more->showPopup(false);
    settle(more->popup());
    more->stateAnimator()->setHoveredProgress(1.0);
    save(composed(menu), dir, QStringLiteral("menu-popup"));
    save(composed(more->popup()), dir, QStringLiteral("submenu-popup"));
    maximized->hide();

    // The first pass uses whatever style is current at start-up and an empty suffix. Service pages
    // are saved only in the themed passes that follow.
    saveDialogs(dir, QString());
    saveWithoutCompositor(dir, QString());
    Style::registerThemes(kelUi());
    for (const QString &theme : {QStringLiteral("LightStyle"), QStringLiteral("DarkStyle")}) {
        kelUi()->styleManager()->setCurrentStyle(theme);
        // Any theme name other than "LightStyle" gets "-dark".
        const QString suffix = theme == QStringLiteral("LightStyle") ? QStringLiteral("-light")
                                                                     : QStringLiteral("-dark");
        saveDialogs(dir, suffix);
        saveWithoutCompositor(dir, suffix);
        savePages(dir, suffix);
    }

    // The splash is saved as a bare grab, without a backdrop. main returns 0 even when some
    // pictures could not be saved.
    QPixmap picture(480, 270);
    picture.fill(QColor(0x2C, 0x2B, 0x30));
    KelSplash splash(QRect(), picture, QStringLiteral("1.4.2"), 600000, 600000, 3, 3, false,
                     QPoint(), QPoint(), QColor(), QColor(), false);
    splash.show();
    settle(&splash);
    save(splash.grab().toImage(), dir, QStringLiteral("splash"));
    return 0;
}
