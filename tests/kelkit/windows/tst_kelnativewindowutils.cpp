/*
 * Tests how KelWindow's native window code sorts points into hit zones and turns synthetic mouse
 * input into the user's moves and resizes. Each test builds a shown window with shownWindow and
 * sends global-position events through Mouse, a thin wrapper over WindowInput. It then checks the
 * hit zones, the window's position and size, and the moveByUser/resizeByUser signals. Some tests
 * force the compositing manager or the left button's state as the display reports it, and cleanup
 * sets both overrides back after every test.
 */
#include "kelapplication.h"
#include "waitbound.h"
#include "widgets/kelbutton.h"
#include "windows/kelnativewindowutils.h"
#include "windows/keltitlebar.h"
#include "windows/kelwindow.h"
#include "windows/kelwindowframe.h"
#include "windows/platform/compositingmanager.h"
#include "windows/platform/pointerbuttons.h"

#include "../offscreenleak.h"
#include "windowinput.h"

#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

using Zone = KelNativeWindowUtils::HitZone;

// The parameter set most tests use: movable, resizable, with window buttons including minimize and
// maximize. The caption double-click test clears MaximizeButton from it.
const KelWindow::WindowParams Framed = KelWindow::Movable | KelWindow::Resizable
        | KelWindow::WindowButtons | KelWindow::MinimizeButton | KelWindow::MaximizeButton;

// Band width at ratio 1: round(4 + 4 * 1).
constexpr int Band = 8;

// shadowRadius: the window's shadow, painted in a margin around the content
// while a compositing manager runs.
std::unique_ptr<KelWindow> shownWindow(KelWindow::WindowParams params, const QRect &geometry,
                                       int shadowRadius = 0)
{
    auto window = std::make_unique<KelWindow>(params);
    window->windowFrame()->setShadowRadius(shadowRadius);
    // The geometry given is the content's. hitTest expects contentGeometry() to equal it even with
    // a 10 px shadow margin around it.
    window->setGeometry(geometry);
    window->show();
    // Returns null if the window is not exposed within WaitBound's limit, so every caller must
    // QVERIFY the pointer before using it.
    if (!QTest::qWaitForWindowExposed(window.get(), WaitBound::ms()))
        return nullptr;
    return window;
}

QPoint centreOf(QWidget *widget)
{
    // QRect::center rounds down on even sizes, so for a 300 px wide widget this is local x 149.
    return widget->mapToGlobal(widget->rect().center());
}

// Over the title bar, clear of its buttons and of the resize band.
QPoint captionPoint(KelWindow *window)
{
    // For a 300 px wide window this is x 100 in the title bar. A y of 16 lies below the top resize
    // band of Band (8) pixels.
    return window->titleBar()->mapToGlobal(QPoint(window->width() / 3, 16));
}

// Mouse input to the window at global positions.
class Mouse
{
public:
    explicit Mouse(QWidget *window) : m_window(window) { }
    void press(const QPoint &global) { WindowInput::press(m_window, global); }
    void move(const QPoint &global) { WindowInput::move(m_window, global); }
    void release(const QPoint &global) { WindowInput::release(m_window, global); }
    void doubleClick(const QPoint &global) { WindowInput::doubleClick(m_window, global); }
    void moveWithoutButton(const QPoint &global)
    {
        WindowInput::moveWithoutButton(m_window, global);
    }

private:
    // The window every event goes to. Each test's unique_ptr owns it and outlives the Mouse.
    QWidget *m_window;
};

} // namespace

class tst_KelNativeWindowUtils : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void hitTest_data();
    void hitTest();
    void captionDragMovesByTheMouse();
    void titleBarButtonStillClicks();
    void cornerDragStopsAtTheMaximumSize();
    void captionDoubleClickMaximizesOnlyWithTheHint_data();
    void captionDoubleClickMaximizesOnlyWithTheHint();
    void dragOnTheWindowBackgroundMoves();
    void onlyADragWithTheButtonHeldMoves_data();
    void onlyADragWithTheButtonHeldMoves();
};

// Qt Test calls this after each test function and each data row. The reset keeps hitTest's
// compositing setting and the button setting of onlyADragWithTheButtonHeldMoves from carrying into
// the next row.
void tst_KelNativeWindowUtils::cleanup()
{
    KelPlatform::CompositingManager::setOverride(-1);
    KelPlatform::setLeftButtonHeldOverride(-1);
}

void tst_KelNativeWindowUtils::hitTest_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("expected");

    // offset: from the window's top-left, in physical pixels (ratio 1).
    QTest::newRow("top-left square") << "framed" << QPoint(2, 2) << int(Zone::HitTopLeft);
    QTest::newRow("bottom-right square")
            << "framed" << QPoint(297, 197) << int(Zone::HitBottomRight);
    // The band covers offsets 0 to Band-1 from the edge: 7 is HitLeft, while 8 on the next row is
    // HitClient.
    QTest::newRow("left band") << "framed" << QPoint(Band - 1, 100) << int(Zone::HitLeft);
    QTest::newRow("past the left band") << "framed" << QPoint(Band, 100) << int(Zone::HitClient);
    QTest::newRow("top band over the title bar") << "framed" << QPoint(150, 3) << int(Zone::HitTop);
    QTest::newRow("title bar") << "framed" << QPoint(150, 16) << int(Zone::HitCaption);
    // The window spans offsets 0 to 299, so x 300 is one past the last column.
    QTest::newRow("outside") << "framed" << QPoint(300, 100) << int(Zone::HitNone);

    // The content is fixed at 300 px wide and the title bar is capped at 300, so the window cannot
    // change width. No left or corner zones appear: (2,2) falls in the top band and the left side
    // below the caption is not a resize zone.
    QTest::newRow("fixed width: no left zone")
            << "fixedWidth" << QPoint(2, 100) << int(Zone::HitClient);
    QTest::newRow("fixed width: no corner") << "fixedWidth" << QPoint(2, 2) << int(Zone::HitTop);
    QTest::newRow("fixed width: left edge below the caption is no zone")
            << "fixedWidth" << QPoint(0, 100) << int(Zone::HitNone);

    // The window is only 12 px wide, less than two 8 px bands. Offset 5 lies 6 px from the last
    // column, 11, while offset 2 lies 2 px from the first.
    QTest::newRow("narrower than two bands: top-left square")
            << "narrow" << QPoint(5, 2) << int(Zone::HitTopRight);
    QTest::newRow("narrower than two bands: left only")
            << "narrow" << QPoint(2, 2) << int(Zone::HitTopLeft);

    // A maximized window has no resize bands, so even (2,2) is caption.
    QTest::newRow("maximized: no band") << "maximized" << QPoint(2, 2) << int(Zone::HitCaption);
    QTest::newRow("maximized: title bar")
            << "maximized" << QPoint(200, 16) << int(Zone::HitCaption);
    // (-1,-1) is a marker that hitTest replaces with the close button's centre. The button must
    // read as client so it still gets its clicks.
    QTest::newRow("maximized: close button")
            << "maximized" << QPoint(-1, -1) << int(Zone::HitClient);

    // With a shadow's margin the zones are the content's; the margin is
    // no part of the window.
    QTest::newRow("shadow: the margin") << "shadowed" << QPoint(-4, 100) << int(Zone::HitNone);
    QTest::newRow("shadow: left band") << "shadowed" << QPoint(2, 100) << int(Zone::HitLeft);
    QTest::newRow("shadow: top-left square") << "shadowed" << QPoint(2, 2) << int(Zone::HitTopLeft);
    QTest::newRow("shadow: bottom-right square")
            << "shadowed" << QPoint(297, 197) << int(Zone::HitBottomRight);
    QTest::newRow("shadow: title bar") << "shadowed" << QPoint(150, 16) << int(Zone::HitCaption);
}

void tst_KelNativeWindowUtils::hitTest()
{
    QFETCH(QString, kind);
    QFETCH(QPoint, offset);
    QFETCH(int, expected);

    // The narrow rows use a 12 px width; all others use 300. Every row is 200 px high.
    const QRect geometry(100, 100, kind == "narrow" ? 12 : 300, 200);
    // Compositing is forced on only for the shadowed rows, so only they get a shadow margin; the
    // other rows force it off.
    KelPlatform::CompositingManager::setOverride(kind == "shadowed" ? 1 : 0);
    std::unique_ptr<KelWindow> window;
    if (kind == "shadowed") {
        window = shownWindow(Framed, geometry, 10);
        QVERIFY(window);
        QCOMPARE(window->shadowMargins(), QMargins(10, 10, 10, 10));
    } else if (kind == "narrow") {
        // The narrow window takes Resizable alone rather than Framed.
        window = shownWindow(KelWindow::Resizable, geometry);
    } else {
        window = shownWindow(Framed, geometry);
        if (kind == "fixedWidth") {
            window->centralWidget()->setFixedWidth(300);
            window->titleBar()->setMaximumWidth(300);
        }
        if (kind == "maximized") {
            window->showMaximized();
            // showMaximized takes effect asynchronously, so the test waits until the geometry
            // fills the screen's available area.
            QTRY_COMPARE(window->geometry(), window->screen()->availableGeometry());
        }
    }
    QVERIFY(window);
    // The fixed width spreads through the layout asynchronously, hence the wait. The other
    // unmaximized kinds check that the content sits exactly at the requested geometry, so the
    // offsets land on the intended pixels.
    if (kind == "fixedWidth")
        QTRY_COMPARE(window->maximumWidth(), 300);
    else if (kind != "maximized")
        QCOMPARE(window->contentGeometry(), geometry);

    // For example, the framed left-band row gives (100+7, 100+100) = (107, 200).
    QPoint point = window->contentGeometry().topLeft() + offset;
    if (offset == QPoint(-1, -1))
        point = centreOf(window->titleBar()->button(KelTitleBar::CloseButton));
    // The zone is compared as an int because the data column stores ints.
    QCOMPARE(int(window->nativeWindowUtils()->hitTest(point.x(), point.y())), expected);
}

void tst_KelNativeWindowUtils::captionDragMovesByTheMouse()
{
    auto window = shownWindow(Framed, QRect(100, 100, 300, 200));
    QVERIFY(window);
    QSignalSpy started(window.get(), &KelWindow::moveByUserStarted);
    QSignalSpy finished(window.get(), &KelWindow::moveByUserFinished);
    const QPoint before = window->pos();
    const QPoint press = captionPoint(window.get());
    Mouse mouse(window.get());

    mouse.press(press);
    mouse.move(press + QPoint(4, 0));
    // A Manhattan distance of 6 on the next move crosses the threshold that 4 does not.
    QCOMPARE(started.count(), 0); // Manhattan 4 is not a drag yet
    mouse.move(press + QPoint(6, 0));
    QCOMPARE(started.count(), 1);
    // The size-move loop is entered as the drag starts and has to be left again after the release,
    // as checked at the end.
    QVERIFY(window->isInSizeMoveLoop());
    // The window moves by the pointer's travel from where the drag started (+6,0), not from the
    // press. Releasing at +200,+100 must leave it at before + (194, 100).
    mouse.move(press + QPoint(120, 40));
    mouse.move(press + QPoint(200, 100));
    mouse.release(press + QPoint(200, 100));

    // The move follows the mouse from where it started, as the window
    // manager's does.
    QCOMPARE(window->pos(), before + QPoint(194, 100));
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!window->isInSizeMoveLoop());
}

void tst_KelNativeWindowUtils::titleBarButtonStillClicks()
{
    auto window = shownWindow(Framed, QRect(100, 100, 300, 200));
    QVERIFY(window);
    KelButton *maximize = window->titleBar()->button(KelTitleBar::MaximizeButton);
    QSignalSpy clicked(maximize, &KelButton::clicked);
    QSignalSpy started(window.get(), &KelWindow::moveByUserStarted);
    Mouse mouse(window.get());
    const QPoint at = centreOf(maximize);

    // Sends an enter 2 px left of the button before moving onto it.
    WindowInput::enter(window->windowHandle(), at - QPoint(2, 0));
    mouse.move(at);
    mouse.press(at);
    // A 1 px move stays under the drag threshold, so the press must reach the button as a click
    // and no move may start.
    mouse.move(at + QPoint(1, 0));
    mouse.release(at + QPoint(1, 0));

    // The click may already have been counted, or it may arrive later within WaitBound's limit.
    QVERIFY(clicked.count() == 1 || clicked.wait(WaitBound::ms()));
    QTRY_VERIFY(window->isMaximized());
    QCOMPARE(started.count(), 0);
}

void tst_KelNativeWindowUtils::cornerDragStopsAtTheMaximumSize()
{
    auto window = shownWindow(Framed, QRect(50, 50, 300, 200));
    QVERIFY(window);
    // A vertical box is as wide as its widest item allows.
    window->centralWidget()->setMaximumSize(400, 250);
    window->titleBar()->setMaximumWidth(400);
    QTRY_COMPARE(window->maximumWidth(), 400);
    const QSize maximum = window->maximumSize();
    // The window's maximum height adds the title bar to the content's 250, so it must lie strictly
    // between 250 and 400.
    QVERIFY(maximum.height() > 250 && maximum.height() < 400);
    QSignalSpy started(window.get(), &KelWindow::resizeByUserStarted);
    QSignalSpy finished(window.get(), &KelWindow::resizeByUserFinished);
    const QPoint topLeft = window->pos();
    // geometry().bottomRight() is inclusive, (349,249). One pixel in, at (348,248), lies inside
    // the bottom-right resize square.
    const QPoint corner = window->geometry().bottomRight() - QPoint(1, 1);
    Mouse mouse(window.get());

    mouse.press(corner);
    // A resize starts on the press itself, whereas a move waits for a drag distance.
    QCOMPARE(started.count(), 1);
    mouse.move(corner + QPoint(50, 30));
    // 300+50 by 200+30, following the pointer one to one.
    QCOMPARE(window->size(), QSize(350, 230));
    // Following the pointer would give 800×700. The size must instead stop at the maximum while
    // the top-left stays put.
    mouse.move(corner + QPoint(500, 500));
    mouse.release(corner + QPoint(500, 500));

    QCOMPARE(window->size(), maximum);
    QCOMPARE(window->pos(), topLeft);
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
}

void tst_KelNativeWindowUtils::captionDoubleClickMaximizesOnlyWithTheHint_data()
{
    QTest::addColumn<bool>("maximizeButton");
    QTest::newRow("with the maximize button") << true;
    QTest::newRow("without") << false;
}

void tst_KelNativeWindowUtils::captionDoubleClickMaximizesOnlyWithTheHint()
{
    QFETCH(bool, maximizeButton);
    KelWindow::WindowParams params = Framed;
    if (!maximizeButton)
        params &= ~KelWindow::MaximizeButton;
    auto window = shownWindow(params, QRect(100, 100, 300, 200));
    QVERIFY(window);
    QSignalSpy started(window.get(), &KelWindow::moveByUserStarted);
    const QPoint caption = captionPoint(window.get());

    Mouse(window.get()).doubleClick(caption);

    if (maximizeButton) {
        QTRY_VERIFY(window->isMaximized());
        // The caption point is taken again because maximizing moved the title bar.
        Mouse(window.get()).doubleClick(captionPoint(window.get()));
        QTRY_VERIFY(!window->isMaximized());
    } else {
        // With nothing to wait for, pending events are run once before checking that the window
        // did not maximize.
        QCoreApplication::processEvents();
        QVERIFY(!window->isMaximized());
    }
    // Neither double-click may start a user move.
    QCOMPARE(started.count(), 0);
}

void tst_KelNativeWindowUtils::dragOnTheWindowBackgroundMoves()
{
    auto window = shownWindow(Framed, QRect(100, 100, 300, 200));
    QVERIFY(window);
    QSignalSpy finished(window.get(), &KelWindow::moveByUserFinished);
    const QPoint before = window->pos();
    const QPoint press = centreOf(window->centralWidget());
    Mouse mouse(window.get());

    mouse.press(press);
    // A Manhattan distance of 5 starts the drag, so the move is measured from here.
    mouse.move(press + QPoint(3, 2)); // Manhattan 5
    mouse.move(press + QPoint(30, 20));
    mouse.release(press + QPoint(30, 20));

    // 30-3 = 27 and 20-2 = 18, the travel after the drag started.
    QCOMPARE(window->pos(), before + QPoint(27, 18));
    QCOMPARE(finished.count(), 1);
}

void tst_KelNativeWindowUtils::onlyADragWithTheButtonHeldMoves_data()
{
    // where: "background", "caption" or "band" (the left resize band).
    // input, from a press:
    // - "drag": moves 10 px, then on, with the button held, and releases;
    // - "unbuttoned": moves 10 px with no button, as after a release handed
    //   to another widget, then releases;
    // - "late release": releases 10 px away, as Qt reads a release that
    //   the pointer had moved on from: Qt hands a move with the button first;
    // - "click": releases where it pressed.
    // display: the left button as the display server has it now.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("starts");

    // The same four rows are added for both the background and the caption.
    for (const QString &where : {QStringLiteral("background"), QStringLiteral("caption")}) {
        // Adds a row named "where: name" with its where column already filled.
        const auto row = [&where](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(where), name) << where;
        };
        row("a drag with the button held") << "drag" << true << true;
        row("a drag read after the button was let go") << "drag" << false << false;
        // The display's answer alone would let it start: the event's own
        // buttons stop it.
        row("a move without the button") << "unbuttoned" << true << false;
        row("a click whose release is read after the pointer moved on")
                << "late release" << false << false;
    }
    // On the band a press alone starts a resize, so the click input suffices. Only the display's
    // button state decides.
    QTest::newRow("band: a press with the button held") << "band"
                                                        << "click" << true << true;
    QTest::newRow("band: a press read after the button was let go") << "band"
                                                                    << "click" << false << false;
}

void tst_KelNativeWindowUtils::onlyADragWithTheButtonHeldMoves()
{
    QFETCH(QString, where);
    QFETCH(QString, input);
    QFETCH(bool, display);
    QFETCH(bool, starts);

    auto window = shownWindow(Framed, QRect(100, 100, 300, 200));
    QVERIFY(window);
    // Widgets that track the mouse hand moves without a button on to the
    // window.
    window->setMouseTracking(true);
    // The central widget also tracks the mouse, so the unbuttoned rows' moves reach the window.
    window->centralWidget()->setMouseTracking(true);
    const bool band = where == "band";
    QSignalSpy started(window.get(),
                       band ? &KelWindow::resizeByUserStarted : &KelWindow::moveByUserStarted);
    const QPoint before = window->pos();
    // The band point is 2 px in from the content's left edge and 100 px down, inside the left
    // resize band.
    const QPoint press = band    ? window->contentGeometry().topLeft() + QPoint(2, 100)
            : where == "caption" ? captionPoint(window.get())
                                 : centreOf(window->centralWidget());
    Mouse mouse(window.get());
    // The display's button state is forced before the press, for the whole gesture.
    KelPlatform::setLeftButtonHeldOverride(display);

    mouse.press(press);
    if (input == "drag") {
        mouse.move(press + QPoint(10, 0));
        mouse.move(press + QPoint(30, 20));
        mouse.release(press + QPoint(30, 20));
    } else if (input == "unbuttoned") {
        mouse.moveWithoutButton(press + QPoint(10, 0));
        mouse.release(press + QPoint(10, 0));
    } else if (input == "late release") {
        mouse.release(press + QPoint(10, 0));
    } else {
        mouse.release(press);
    }

    QCOMPARE(started.count(), starts ? 1 : 0);
    QVERIFY(!window->isInSizeMoveLoop());
    // For moves the drag starts at +10,0 and ends at +30,+20, so a started move shifts the window
    // by (20, 20). Resizes only check the signal count.
    if (!band)
        QCOMPARE(window->pos(), starts ? before + QPoint(20, 20) : before);
}

int main(int argc, char **argv)
{
    // Builds the application before any test creates a window. qExec then runs each slot, with
    // cleanup after every one.
    KelApplication app(argc, argv);
    tst_KelNativeWindowUtils test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kelnativewindowutils.moc"
