/*
 * Tests the service mode window. It checks the tab order and the nested style tabs, and that the
 * last chosen tab is restored from settings while out-of-range values fall back to the first. It
 * also checks that each theme page keeps its own colours whatever theme is current, that "Progress
 * paused" pauses only the active bars, and that the Ui keeps a single window per run. A last test
 * checks that a first open centres the window and fits it on the screen. init removes the stored
 * tab and geometry keys before every test, so each test starts from defaults.
 */
#include "application.h"
#include "kelui.h"
#include "shared/settingsprovider.h"
#include "styles/kelstyle.h"
#include "styles/kelstylemanager.h"
#include "ui/progressbar.h"
#include "ui/servicemodewindow.h"
#include "ui/servicepage_style.h"
#include "ui/ui.h"
#include "waitbound.h"
#include "widgets/kelbutton.h"
#include "widgets/kelframe.h"
#include "widgets/keliconlabel.h"
#include "widgets/keltabwidget.h"

#include "appservicesfixture.h"
#include "windowinput.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {

// The keys the window reads on construction; init removes both before each test.
const QString LastTabKey = QStringLiteral("ServiceModeWindow_LastTab");
const QString GeometryKey = QStringLiteral("ServiceModeWindow_Geometry");

SettingsProvider *settings()
{
    return SettingsProvider::instance();
}

Ui *ui()
{
    return static_cast<Ui *>(kelUi());
}

// The tab buttons' texts in the row's order.
QStringList tabTexts(const KelTabWidget *tabs)
{
    // Items without a KelButton widget, such as spacers, are skipped, so the list holds only tab
    // texts.
    QStringList texts;
    QBoxLayout *row = tabs->tabsLayout();
    for (int i = 0; i < row->count(); ++i) {
        if (auto *button = qobject_cast<KelButton *>(row->itemAt(i)->widget()))
            texts.append(button->text());
    }
    return texts;
}

QList<ServiceModeWindow *> serviceWindows()
{
    // Counts every live service window, hidden ones too, so a reused hidden window still counts as
    // one.
    QList<ServiceModeWindow *> windows;
    const auto widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (auto *window = qobject_cast<ServiceModeWindow *>(widget))
            windows.append(window);
    }
    return windows;
}

} // namespace

class tst_ServiceModeWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void tabsInOrder();
    void lastTabKept_data();
    void lastTabKept();
    void stylePagesKeepTheirOwnStyle();
    void progressPausedPausesTheActiveBars();
    void oneWindowPerRun();
    void firstOpenShowsThePage_data();
    void firstOpenShowsThePage();
};

void tst_ServiceModeWindow::initTestCase()
{
    QVERIFY(ui());
    // Each style page is compared against its own theme, so the current theme starts as light.
    QVERIFY(KelStyleManager::instance()->setCurrentStyle(QStringLiteral("LightStyle")));
}

void tst_ServiceModeWindow::init()
{
    // Clearing the geometry too means every window opens at its default size and place.
    settings()->remove(LastTabKey);
    settings()->remove(GeometryKey);
}

void tst_ServiceModeWindow::tabsInOrder()
{
    ServiceModeWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Service Mode"));
    QCOMPARE(tabTexts(window.tabs()),
             (QStringList{QStringLiteral("General"), QStringLiteral("Dialogs"),
                          QStringLiteral("Messages"), QStringLiteral("Painting"),
                          QStringLiteral("Translations"), QStringLiteral("Styles")}));
    // The Styles tab holds a nested tab widget with one page per theme, each page named by its
    // style id.
    auto *styles = window.findChild<KelTabWidget *>(QStringLiteral("Styles"));
    QVERIFY(styles);
    QCOMPARE(tabTexts(styles),
             (QStringList{QStringLiteral("LightStyle"), QStringLiteral("DarkStyle")}));
    QVERIFY(window.findChild<ServicePage_Style *>(QStringLiteral("LightStyle")));
    QVERIFY(window.findChild<ServicePage_Style *>(QStringLiteral("DarkStyle")));
}

void tst_ServiceModeWindow::lastTabKept_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("expected");
    // The first window opens on tab 0, 4 is chosen, and the window is destroyed at the end of its
    // block before the second one is built; the second opens on 4.
    QTest::newRow("tab 4 chosen comes back") << QVariant() << 4 << 4;
    // 9 is past the six tabs, whose indexes run 0 to 5, so the first tab shows.
    QTest::newRow("stored 9 shows the first") << QVariant(9) << -1 << 0;
    QTest::newRow("stored -1 shows the first") << QVariant(-1) << -1 << 0;
    // 5 is the last valid index, so it is kept.
    QTest::newRow("stored 5, the last") << QVariant(5) << -1 << 5;
}

void tst_ServiceModeWindow::lastTabKept()
{
    QFETCH(QVariant, stored);
    QFETCH(int, chosen);
    QFETCH(int, expected);
    // An invalid value leaves the key missing, as init left it.
    if (stored.isValid())
        settings()->setValue(LastTabKey, stored);
    if (chosen >= 0) {
        auto first = std::make_unique<ServiceModeWindow>();
        QCOMPARE(first->tabs()->currentIndex(), 0);
        first->tabs()->setCurrentIndex(chosen);
    }
    ServiceModeWindow window;
    QCOMPARE(window.tabs()->currentIndex(), expected);
}

// Each page shows its theme, also while the other one is current.
void tst_ServiceModeWindow::stylePagesKeepTheirOwnStyle()
{
    ServiceModeWindow window;
    const auto styles = KelStyleManager::instance()->styles();
    for (const QString &current : {QStringLiteral("LightStyle"), QStringLiteral("DarkStyle")}) {
        QVERIFY(KelStyleManager::instance()->setCurrentStyle(current));
        for (KelStyle *style : styles) {
            // Each page is found by its style's id.
            auto *page = window.findChild<ServicePage_Style *>(style->styleId());
            QVERIFY(page);
            // The background comes from the page's own theme, not from the current one.
            QCOMPARE(page->palette().color(page->backgroundRole()),
                     style->color(KelStyle::CL_Window_Base));
            const auto bars = page->findChildren<ProgressBar *>();
            // Each page carries five progress bars.
            QCOMPARE(bars.size(), 5);
            for (ProgressBar *bar : bars)
                QCOMPARE(bar->percentLabel()->textColors().normal, style->defaultTextColor());
        }
    }
    // Restores the light theme so later tests start from it.
    QVERIFY(KelStyleManager::instance()->setCurrentStyle(QStringLiteral("LightStyle")));
}

void tst_ServiceModeWindow::progressPausedPausesTheActiveBars()
{
    // Opens on the Styles tab so the light page is the one shown.
    settings()->setValue(LastTabKey, 5);
    ServiceModeWindow window;
    // A tall window shows most of the page before it is scrolled.
    window.resize(900, 1400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    auto *page = window.findChild<ServicePage_Style *>(QStringLiteral("LightStyle"));
    QVERIFY(page);
    KelButton *pausedBox = nullptr;
    // Matched by text; if several match, the last one wins.
    for (KelButton *button : page->findChildren<KelButton *>()) {
        if (button->text() == QStringLiteral("Progress paused"))
            pausedBox = button;
    }
    QVERIFY(pausedBox);
    // Scrolls the box into view so the click lands on it.
    page->ensureWidgetVisible(pausedBox);
    const auto bars = page->findChildren<ProgressBar *>();

    // The first click pauses and the second resumes.
    for (bool paused : {true, false}) {
        WindowInput::click(pausedBox);
        QTRY_COMPARE(pausedBox->isChecked(), paused);
        for (ProgressBar *bar : bars) {
            const bool active = bar->objectName().startsWith(QStringLiteral("ActiveProgress"));
            // Only bars whose names begin with "ActiveProgress" take the paused state.
            QCOMPARE(bar->state() == KelProgressBar::Paused, paused && active);
        }
    }
}

void tst_ServiceModeWindow::oneWindowPerRun()
{
    // The first call creates the window and shows it.
    ui()->showServiceModeWindow();
    QCOMPARE(serviceWindows().size(), 1);
    QPointer<ServiceModeWindow> first = serviceWindows().first();
    QVERIFY(first->isVisible());
    first->tabs()->setCurrentIndex(3);
    // Hidden, not deleted, so the next call must find it again.
    first->hide();

    // Reuses the same hidden window and shows it, keeping tab 3.
    ui()->showServiceModeWindow();
    QCOMPARE(serviceWindows().size(), 1);
    QCOMPARE(serviceWindows().first(), first.data());
    QVERIFY(first->isVisible());
    QCOMPARE(first->tabs()->currentIndex(), 3);

    // The QPointer makes the delete go through; the next call then builds a new window, which
    // opens on tab 3 read back from settings.
    delete first;
    ui()->showServiceModeWindow();
    QCOMPARE(serviceWindows().size(), 1);
    QCOMPARE(serviceWindows().first()->tabs()->currentIndex(), 3);
    // Deleting it leaves no service window behind for later tests.
    delete serviceWindows().first();
}

void tst_ServiceModeWindow::firstOpenShowsThePage_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("General") << 0;
    QTest::newRow("Messages") << 2;
    // Index 5 is the Styles tab.
    QTest::newRow("Styles, taller than the screen") << 5;
}

// Its least size showed two rows of a page between two scroll bars.
void tst_ServiceModeWindow::firstOpenShowsThePage()
{
    QFETCH(int, tab);
    settings()->setValue(LastTabKey, tab);
    ServiceModeWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));

    QScrollArea *page = nullptr;
    // The first visible scroll area is the current page.
    for (QScrollArea *area : window.findChildren<QScrollArea *>()) {
        if (area->isVisible() && !page)
            page = area;
    }
    QVERIFY(page);
    const QRect screen = window.screen()->availableGeometry();
    // On failure the message gives the window's position and size.
    QVERIFY2(screen.contains(window.geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.width())
                                .arg(window.height())));
    // The window is centred in the screen's available area.
    QCOMPARE(window.geometry().center(), screen.center());
    // A page larger than the screen's room scrolls, in a window as large as
    // the room allows; any other shows whole.
    const bool roomWide = window.width() >= screen.width() * 8 / 10;
    const bool roomHigh = window.height() >= screen.height() * 8 / 10;
    QVERIFY(!page->horizontalScrollBar()->isVisible() || roomWide);
    QVERIFY(!page->verticalScrollBar()->isVisible() || roomHigh);
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    // The services must be set up before the first window reads settings.
    AppServicesFixture services(app);
    tst_ServiceModeWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servicemodewindow.moc"
