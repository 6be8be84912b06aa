/*
 * Builds the service-mode window: a tab row whose tabs hold general, dialog, message, painting and
 * translation test pages, plus a nested tab widget with one page per program style. The
 * constructor fills the tabs and then restores geometry. restoreSavedGeometry() selects the tab
 * stored in settings under the window's object name and, on a first opening while hidden, sizes
 * the window so the shown page fits within 90% of the screen's free area. The destructor stores
 * the geometry and the current tab index under that same key.
 */
#include "ui/servicemodewindow.h"

#include "kelapplication.h"
#include "kelsettings.h"
#include "kelui.h"
#include "layouts/kelflowlayout.h"
#include "servicepages/kelservicepage.h"
#include "servicepages/kelservicepage_dialogs.h"
#include "servicepages/kelservicepage_general.h"
#include "servicepages/kelservicepage_painting.h"
#include "servicepages/kelservicepage_translations.h"
#include "shared/enums.h"
#include "styles/kelstyle.h"
#include "styles/kelstylemanager.h"
#include "ui/servicepage_style.h"
#include "ui/style.h"
#include "ui/ui.h"
#include "utils/kellayoututils.h"
#include "widgets/kelframe.h"
#include "widgets/keltabwidget.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Style ids for the window, its tab buttons and the tab row; in Style, WT_Button_Tab fixes each
// tab button at 56 pixels high and WT_Frame_Caption draws the row's border in the separator
// colour.
constexpr int WindowStyle = KelStyle::WT_Window;
constexpr int TabButtonStyle = Style::WT_Button_Tab;
constexpr int TabRowStyle = Style::WT_Frame_Caption;
constexpr int TabSpacing = 6;
// Of the screen's free area, the most a first size takes.
constexpr double MaxScreenShare = 0.9;

// Key for the stored tab index; an object name of ServiceModeWindow gives
// ServiceModeWindow_LastTab.
QString lastTabKey(const QString &objectName)
{
    return objectName + QStringLiteral("_LastTab");
}

// Looked up again at every click rather than stored; null when kelUi() gives nothing or an object
// that is not a Ui.
Ui *ui()
{
    return dynamic_cast<Ui *>(kelUi());
}

// The program's questions, each opened with sample values; the answers are
// not used.
class MessagesPage : public KelServicePage
{
public:
    explicit MessagesPage(QWidget *parent) : KelServicePage(parent)
    {
        setObjectName(QStringLiteral("Messages"));
        // The long name makes the dialogs wrap their text, while the short one fits on a line.
        const QString longName = KelServicePage_Dialogs::longMessage() + QStringLiteral(".ext");
        const QString shortName = QStringLiteral("filename.ext");

        addRow(QStringLiteral("Info:"));

        KelFlowLayout *questions = addRow(QStringLiteral("Questions:"));
        addUiButton(questions, QStringLiteral("Abort all"), [](Ui *ui) { ui->confirmAbortAll({}); });
        addUiButton(questions, QStringLiteral("Abort file (short name)"),
                    [shortName](Ui *ui) { ui->confirmAbortAll(shortName); });
        addUiButton(questions, QStringLiteral("Abort file (word wrap)"),
                    [longName](Ui *ui) { ui->confirmAbortAll(longName); });
        addUiButton(questions, QStringLiteral("Remove from queue (short name)"),
                    [shortName](Ui *ui) { ui->confirmRemove(shortName, true); });
        addUiButton(questions, QStringLiteral("Remove from queue (word wrap)"),
                    [longName](Ui *ui) { ui->confirmRemove(longName, true); });
        addUiButton(questions, QStringLiteral("Clear history"),
                    [](Ui *ui) { ui->confirmClearHistory(); });
        addUiButton(questions, QStringLiteral("Shutdown PC timer"),
                    [](Ui *ui) { ui->showShutdownCountdown(); });
        addUiButton(questions, QStringLiteral("Quit app"), [](Ui *ui) { ui->confirmQuitApp(); });

        KelFlowLayout *errors = addRow(QStringLiteral("Errors:"));
        addUiButton(errors, QStringLiteral("Open file (short name)"),
                    [shortName](Ui *ui) { ui->openLinkInSuitableApp(shortName); });
        addUiButton(errors, QStringLiteral("Open file (word wrap)"),
                    [longName](Ui *ui) { ui->openLinkInSuitableApp(longName); });

        KelFlowLayout *presets = addRow(QStringLiteral("Presets:"));
        // Every preset button includes the cancel option and adds one or both apply targets.
        const int cancel = Enums::ApplyPresetCancel;
        const int toSelection = Enums::ApplyPresetToSelection;
        const int toAll = Enums::ApplyPresetToAll;
        const struct
        {
            const char *text;
            int options;
        } presetButtons[] = {{"To Selection", cancel | toSelection},
                             {"To all", cancel | toAll},
                             {"To selection + To all", cancel | toSelection | toAll}};
        // The option bits are copied into an int for the lambda to hold, since presetButtons lives
        // only while the constructor runs.
        for (const auto &button : presetButtons) {
            const int options = button.options;
            addUiButton(presets, QLatin1String(button.text), [options](Ui *ui) {
                ui->askApplyPreset(QStringLiteral("Preset name"), options);
            });
        }
    }

private:
    template<typename Call>
    void addUiButton(KelFlowLayout *row, const QString &text, Call call)
    {
        // The call runs only when ui() finds the program's Ui at click time; otherwise the click
        // does nothing.
        addWidgetRow(row, text, [call] {
            if (Ui *program = ui())
                call(program);
        });
    }
};

KelTabWidget *makeTabWidget(QWidget *parent)
{
    return new KelTabWidget(Qt::TopEdge, TabButtonStyle, parent);
}

QWidget *makeStylesTab()
{
    KelTabWidget *styles = makeTabWidget(nullptr);
    styles->setObjectName(QStringLiteral("Styles"));
    // Styles that are not Style are skipped, and with no manager the nested widget stays empty.
    // Each page is refreshed before it is added, and both its object name and its tab text are the
    // style id.
    if (KelStyleManager *manager = KelStyleManager::instance()) {
        for (KelStyle *style : manager->styles()) {
            auto *programStyle = dynamic_cast<Style *>(style);
            if (!programStyle)
                continue;
            auto *page = new ServicePage_Style(programStyle);
            page->setObjectName(style->styleId());
            page->refresh();
            const int index = styles->count();
            styles->addTab(index, page);
            styles->setTabText(index, style->styleId());
        }
    }
    // The stretch after the tab buttons keeps them together at the left of the row.
    styles->tabsLayout()->setContentsMargins(24, 0, 24, 0);
    styles->tabsLayout()->addStretch();
    return styles;
}

// The scrolled page the window shows: the current tab, or the current page
// of a nested tab widget; the others are hidden in their stacks.
QScrollArea *shownPage(QWidget *window)
{
    // isVisibleTo() rather than isVisible(): on a first opening the window itself is still hidden,
    // yet the current pages of the stacks already count as shown within it.
    const auto pages = window->findChildren<QScrollArea *>();
    for (QScrollArea *page : pages) {
        if (page->isVisibleTo(window))
            return page;
    }
    return nullptr;
}

// The window's size with the page shown whole, within a share of the
// screen's free area; a page taller than that gets room for its vertical
// scroll bar beside it. A page's rows may wrap: its height is the one it
// takes at the width it gets.
// The content's size; the window is larger by its shadow's margin.
QSize sizeShowingPage(KelWindow *window, QScrollArea *page)
{
    // Layouts are activated first, so the size hints below describe the tabs as they are now
    // filled.
    KelUtils::activateLayoutsRecursively(window);
    const QMargins margins = window->shadowMargins();
    // sizeHint() includes the shadow; everything below works on the content alone and the caller
    // adds the margins back.
    QSize size = window->sizeHint().shrunkBy(margins);
    if (page && page->widget()) {
        QWidget *content = page->widget();
        const int frame = 2 * page->frameWidth();
        // The page spans the window's width.
        const int width = qMax(content->sizeHint().width(), size.width() - frame);
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                        : content->sizeHint().height();
        // Only growth is added, so a page that already has room changes nothing. E.g. content
        // 600x400, page hint 600x300, frame width 1 and content needing 700 at 598 wide: the page
        // wants 600x702, so the size becomes 600x802.
        size += (QSize(width + frame, height + frame) - page->sizeHint()).expandedTo(QSize(0, 0));
    }
    // With no screen known at all, the size is returned unbounded.
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return size;
    const QSize room = screen->availableGeometry().size() * MaxScreenShare;
    // A page clipped by the screen will scroll, so the window widens by the scroll bar to keep the
    // page's width. E.g. a free area of 1920x1040 gives a room of 1728x936; a height of 802 fits,
    // 1000 would not.
    if (page && size.height() > room.height())
        size.rwidth() += page->verticalScrollBar()->sizeHint().width();
    // The window's minimum wins over the room, since expandedTo() runs after boundedTo().
    return size.boundedTo(room).expandedTo(window->minimumSize().shrunkBy(margins));
}

} // namespace

ServiceModeWindow::ServiceModeWindow(QWidget *parent)
    : KelWindow(WindowStyle, Movable | Resizable | MinimizeButton | MaximizeButton | WindowButtons,
                parent, Default, false, QStringLiteral("ServiceModeWindow"))
{
    setTitle(QStringLiteral("Service Mode"));

    QWidget *central = centralWidget();
    // The central widget gets a zero-margin column only when it has no layout yet; the tab widget
    // then fills it.
    if (!central->layout()) {
        auto *column = new QVBoxLayout(central);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    m_tabs = makeTabWidget(central);
    central->layout()->addWidget(m_tabs);

    KelFrame *tabRow = m_tabs->tabsContainer();
    tabRow->setStyleId(TabRowStyle);
    // Only the bottom border is drawn, as a line under the tab row.
    tabRow->setBorderWidths(QMargins(0, 0, 0, 1));
    m_tabs->tabsLayout()->setContentsMargins(24, 0, 28, 0);
    m_tabs->tabsLayout()->setSpacing(TabSpacing);

    // This order is the tab order and thus the meaning of the stored index; reordering makes a
    // saved index open another page. The styles tab is made without a parent.
    const std::pair<QWidget *, const char *> pages[] = {
            {new KelServicePage_General(this), "General"},
            {new KelServicePage_Dialogs(this), "Dialogs"},
            {new MessagesPage(this), "Messages"},
            {new KelServicePage_Painting(this), "Painting"},
            {new KelServicePage_Translations(this), "Translations"},
            {makeStylesTab(), "Styles"},
    };
    for (const auto &[page, text] : pages) {
        const int index = m_tabs->count();
        m_tabs->addTab(index, page);
        m_tabs->setTabText(index, QLatin1String(text));
    }
    m_tabs->tabsLayout()->addStretch();

    // Last, because the stored index is checked against the full tab count and the first size is
    // measured from a filled page.
    restoreSavedGeometry();
}

ServiceModeWindow::~ServiceModeWindow()
{
    saveWindowGeometry();
}

KelTabWidget *ServiceModeWindow::tabs() const
{
    return m_tabs;
}

void ServiceModeWindow::restoreSavedGeometry()
{
    // Whether geometry was stored, decided before the base restore runs.
    const bool firstOpen = !hasSavedGeometry();
    if (m_tabs) {
        KelSettings *settings = kelSettings();
        // Without settings, or with nothing stored, the first tab is used; an out-of-range value
        // such as 7 with six tabs also falls back to 0.
        const int index = settings ? settings->value(lastTabKey(objectName()), 0).toInt() : 0;
        m_tabs->setCurrentIndex(index >= 0 && index < m_tabs->count() ? index : 0);
        // The window's least size shows two rows of a page; the first
        // opening shows the page.
        if (firstOpen && isHidden())
            resize(sizeShowingPage(this, shownPage(this)).grownBy(shadowMargins()));
    }
    KelWindow::restoreSavedGeometry();
}

void ServiceModeWindow::saveWindowGeometry()
{
    // Geometry is saved even without tabs; the tab index only when they exist.
    KelWindow::saveWindowGeometry();
    if (!m_tabs)
        return;
    if (KelSettings *settings = kelSettings())
        settings->setValue(lastTabKey(objectName()), m_tabs->currentIndex());
}

#include "moc_servicemodewindow.cpp"
