/*
 * Tests `KelWindow`: geometry saved under `<name>_Geometry` keys in per-test ini settings,
 * placement by show strategy and by `placeBesideRect`, the frame's edge and rounded outline with
 * and without a compositing manager, the fade animation, the maintenance keystroke, transient
 * parents, and modal activation. `init` installs fresh settings in a temporary directory on the
 * `KelApplication`. `cleanup` drops them and replaces the compositing override, which tests force
 * with `CompositingManager::setOverride(0 or 1)`. Most tests wait for exposure or activation
 * within `WaitBound::ms()` before checking geometry, because the native window must be mapped
 * first. The fade is stepped through `ManualAnimationDriver`, and key presses are synthesised by
 * `type`.
 */
#include "kelapplication.h"
#include "kelsettings.h"
#include "kelui.h"
#include "waitbound.h"
#include "windows/kelwindow.h"
#include "windows/kelwindowframe.h"
#include "windows/platform/compositingmanager.h"

#include "../offscreenleak.h"
#include "manualanimationdriver.h"
#include "messagelog.h"
#include "paintprobe.h"

#include <QCursor>
#include <QKeySequence>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Records whether the window took each key press or passed it on.
class KeyWindow : public KelWindow
{
public:
    using KelWindow::KelWindow;
    // False after a key means `KelWindow` ignored it; Qt key events arrive accepted.
    bool lastAccepted = false;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The base class runs first, so the flag reflects `KelWindow`'s own decision.
        KelWindow::keyPressEvent(event);
        lastAccepted = event->isAccepted();
    }
};

// Types a sequence of space-separated key presses into the window:
// "ca:k" is k with exactly Ctrl+Alt (its text as written), "c:k" with Ctrl
// only, "ca:F1" a key without text, and "mods" Ctrl and Alt pressed again
// on their own, as typing the word as chords does.
void type(QWindow *window, const QString &keys)
{
    // `SkipEmptyParts` keeps extra spaces from producing empty tokens.
    const QStringList tokens = keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        if (token == QLatin1String("mods")) {
            // Ctrl arrives with no modifiers, then Alt with Ctrl already held, as a real keyboard
            // reports them; no releases are sent.
            QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Control, QString(), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Alt, QString(), Qt::ControlModifier);
            continue;
        }
        // Section 0 is the prefix and section 1 onwards is the key name: "ca:F1" gives "ca" and
        // "F1".
        const QString prefix = token.section(QLatin1Char(':'), 0, 0);
        const QString name = token.section(QLatin1Char(':'), 1);
        // Ctrl is always included; the prefix only adds Alt or Shift, so "c:" means Ctrl alone.
        Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
        if (prefix.contains(QLatin1Char('a')))
            modifiers |= Qt::AltModifier;
        if (prefix.contains(QLatin1Char('s')))
            modifiers |= Qt::ShiftModifier;
        // Upper-casing lets `QKeySequence` parse a lower-case letter as its key. The text keeps
        // the case as written, so "ca:K" sends K with the text "K".
        const int key = QKeySequence(name.toUpper())[0];
        // Single characters carry their text; longer names such as "F1" are sent without text.
        const QString text = name.size() == 1 ? name : QString();
        // A click sends both a press and a release.
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key(key), text, modifiers);
    }
}

// The fully decorated parameter set used by most tests.
const KelWindow::WindowParams Framed = KelWindow::Movable | KelWindow::Resizable
        | KelWindow::WindowButtons | KelWindow::MaximizeButton;

QRect availableArea()
{
    // The expected positions are computed against the primary screen's available area.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class tst_KelWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reopensWhereTheLastWasSaved();
    void offScreenGeometryIsClearedWithItsKey();
    void windowWithoutNameKeepsNoGeometry();
    void neverShownWindowSavesNoGeometry();
    void firstShowIsCentredOnParentBeforeItMaps_data();
    void firstShowIsCentredOnParentBeforeItMaps();
    void childIsMadeOnItsParentsScreen();
    void placeBesideRect_data();
    void placeBesideRect();
    void placeBesideRectEveryPair_data();
    void placeBesideRectEveryPair();
    void hairlineWithoutCompositor_data();
    void hairlineWithoutCompositor();
    void roundedOutline_data();
    void roundedOutline();
    void roundedOutlineFollowsTheCompositingManager();
    void showWithStrategy_data();
    void showWithStrategy();
    void showAnimatedFadesInAndFadeOutHides();
    void maintenanceKeystroke_data();
    void maintenanceKeystroke();
    void windowOpenedForAnotherIsTransientForIt_data();
    void windowOpenedForAnotherIsTransientForIt();
    void activatingABlockedWindowActivatesItsModal();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KelSettings> m_settings;
};

void tst_KelWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<KelSettings>(m_dir->filePath(QStringLiteral("kel.ini")),
                                               QSettings::IniFormat);
    // The cast holds because `main` constructs a `KelApplication`.
    static_cast<KelApplication *>(QCoreApplication::instance())->setSettings(m_settings.get());
}

void tst_KelWindow::cleanup()
{
    // Settings are dropped after each test, so no saved geometry leaks into the next.
    m_settings.reset();
    m_dir.reset();
    // Tests set the override to 0 or 1; it is replaced here so the next test does not inherit it.
    KelPlatform::CompositingManager::setOverride(-1);
}

void tst_KelWindow::reopensWhereTheLastWasSaved()
{
    const QRect saved(120, 90, 330, 240);
    {
        // The name "Tools" makes the settings key "Tools_Geometry", which is checked after the
        // block.
        KelWindow window(Framed, nullptr, KelWindow::Default, false, QStringLiteral("Tools"));
        QVERIFY(!window.hasSavedGeometry());
        window.setGeometry(saved);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
        // Saved only after exposure; `neverShownWindowSavesNoGeometry` shows that an unshown
        // window writes nothing.
        window.saveWindowGeometry();
    }
    QVERIFY(m_settings->contains(QStringLiteral("Tools_Geometry")));

    // Restored as it is made, before it is shown.
    KelWindow window(Framed, nullptr, KelWindow::Default, false, QStringLiteral("Tools"));
    // The saved geometry is already applied by the constructor, before `restoreSavedGeometry` or
    // any show.
    QCOMPARE(window.geometry(), saved);
    window.restoreSavedGeometry();
    // `NoChange` keeps the restored geometry as it is.
    window.showWithStrategy(KelWindow::NoChange);
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    QCOMPARE(window.geometry(), saved);
}

void tst_KelWindow::offScreenGeometryIsClearedWithItsKey()
{
    {
        // A plain frameless widget placed 2000 pixels right of the available area. Its
        // `saveGeometry` bytes stand under the key `KelWindow` reads for "Lost".
        QWidget lost(nullptr, Qt::Window | Qt::FramelessWindowHint);
        lost.setGeometry(availableArea().right() + 2000, 100, 300, 200);
        m_settings->setValue(QStringLiteral("Lost_Geometry"), lost.saveGeometry());
    }
    // Both warnings come from the constructor, so they must be registered before it runs.
    QTest::ignoreMessage(QtWarningMsg, "  Restored geometry is out of screen!");
    QTest::ignoreMessage(QtWarningMsg, "Clear saved geometry");

    KelWindow window(Framed, nullptr, KelWindow::Default, false, QStringLiteral("Lost"));

    // The constructor removes the off-screen entry from the settings and reports no saved
    // geometry.
    QVERIFY(!m_settings->contains(QStringLiteral("Lost_Geometry")));
    QVERIFY(!window.hasSavedGeometry());
    // The minimum size gives the window a real size, and with nothing saved,
    // `restoreSavedGeometry` centres it on the available area.
    window.centralWidget()->setMinimumSize(200, 120);
    window.restoreSavedGeometry();
    QCOMPARE(window.geometry().center(), availableArea().center());
}

void tst_KelWindow::windowWithoutNameKeepsNoGeometry()
{
    // A window without a name has no key: `allKeys` staying empty proves nothing was written at
    // all.
    KelWindow window(Framed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    window.saveWindowGeometry();
    QVERIFY(!window.hasSavedGeometry());
    QVERIFY(window.savedGeometry().isEmpty());
    QCOMPARE(m_settings->allKeys(), QStringList());
}

void tst_KelWindow::neverShownWindowSavesNoGeometry()
{
    {
        KelWindow window(Framed, nullptr, KelWindow::Default, false, QStringLiteral("Editor"));
        // The geometry is set but the window never shows, so saving writes no key.
        window.setGeometry(0, 0, 300, 200);
        window.saveWindowGeometry();
    }
    QVERIFY(!m_settings->contains(QStringLiteral("Editor_Geometry")));
}

void tst_KelWindow::firstShowIsCentredOnParentBeforeItMaps_data()
{
    QTest::addColumn<int>("params");
    QTest::newRow("resizable") << int(Framed);
    QTest::newRow("fixed size") << int(KelWindow::Movable | KelWindow::WindowButtons);
}

// The window manager may keep the place a window is mapped at, so the window
// is already centred, on the size its layout settles on, when it shows.
void tst_KelWindow::firstShowIsCentredOnParentBeforeItMaps()
{
    QFETCH(int, params);
    KelWindow parent(Framed);
    parent.setGeometry(40, 30, 700, 520);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent, WaitBound::ms()));

    // "Fresh" has no saved key in the new settings, so this takes the first-show path.
    auto *dialog = new KelWindow(KelWindow::WindowParams(params), &parent, KelWindow::Default,
                                 false, QStringLiteral("Fresh"));
    QVERIFY(!dialog->hasSavedGeometry());
    auto *column = new QVBoxLayout(dialog->centralWidget());
    auto *content = new QWidget(dialog->centralWidget());
    // The content's minimum of 420×310 makes the layout grow the dialog, so centring has to use
    // the settled size.
    content->setMinimumSize(420, 310);
    column->addWidget(content);

    QRect atShow;
    // Records the geometry as the `Show` event passes. Returning false lets the event go on as
    // usual.
    struct ShowFilter : QObject
    {
        QRect *seen = nullptr;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                *seen = static_cast<QWidget *>(watched)->geometry();
            return false;
        }
    } filter;
    filter.seen = &atShow;
    dialog->installEventFilter(&filter);

    dialog->showWithStrategy(KelWindow::CenteredOnParent);
    QVERIFY(QTest::qWaitForWindowExposed(dialog, WaitBound::ms()));

    const QRect shown = dialog->geometry();
    // The geometry at `Show` equals the final one: the dialog was not moved after it mapped.
    QCOMPARE(atShow, shown);
    QVERIFY(shown.width() >= 420 && shown.height() >= 310);
    const QPoint off = shown.center() - parent.geometry().center();
    // `QRect::center` rounds down, so odd size differences can leave one pixel off on each axis.
    QVERIFY2(off.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1 px off centre").arg(off.manhattanLength())));
}

void tst_KelWindow::childIsMadeOnItsParentsScreen()
{
    KelWindow parent(Framed);
    parent.setGeometry(200, 150, 400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent, WaitBound::ms()));

    auto *child = new KelWindow(Framed, &parent);
    // Before it shows, the child already sits at the top-left of its parent's screen, so it is
    // created on that screen.
    QCOMPARE(child->pos(), parent.screen()->geometry().topLeft());
    child->resize(200, 100);
    child->showWithStrategy(KelWindow::CenteredOnParent);
    QVERIFY(QTest::qWaitForWindowExposed(child, WaitBound::ms()));
    // The child is centred exactly on its parent.
    QCOMPARE(child->geometry().center(), parent.geometry().center());
}

void tst_KelWindow::placeBesideRect_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("expectedEdge");
    // `expectedEdge` is the return value; `placedEdge` is the edge `anchorPlacement` records, 0
    // when the popup was placed beside none.
    QTest::addColumn<int>("placedEdge");

    const QRect area = availableArea();
    // An 80×20 anchor at the centre of the area, with room on every side for the 120×90 popup.
    const QRect middle(area.center() - QPoint(40, 10), QSize(80, 20));
    QTest::newRow("room below") << middle << int(Qt::BottomEdge) << int(Qt::BottomEdge)
                                << int(Qt::BottomEdge);
    QTest::newRow("room above") << middle << int(Qt::TopEdge) << int(Qt::TopEdge)
                                << int(Qt::TopEdge);
    // 20 pixels above the bottom leaves no room for the 90-pixel-high popup, so it goes above.
    QTest::newRow("at the screen's bottom: flips up")
            << QRect(area.left() + 100, area.bottom() - 20, 80, 20) << int(Qt::BottomEdge)
            << int(Qt::TopEdge) << int(Qt::TopEdge);
    // 20 pixels from the right leaves no room for the 120-pixel-wide popup, so it goes left.
    QTest::newRow("at the screen's right: flips left")
            << QRect(area.right() - 20, area.top() + 100, 20, 20) << int(Qt::RightEdge)
            << int(Qt::LeftEdge) << int(Qt::LeftEdge);
    // Neither side has room: the first place is kept and the opposite edge
    // reported.
    QTest::newRow("no room either way")
            << QRect(area.left() + 100, area.top() + 10, 80, area.height() - 20)
            << int(Qt::BottomEdge) << int(Qt::TopEdge) << 0;
}

void tst_KelWindow::placeBesideRect()
{
    QFETCH(QRect, anchor);
    QFETCH(int, edge);
    QFETCH(int, expectedEdge);
    QFETCH(int, placedEdge);
    KelWindow popup{KelWindow::WindowParams()};
    // A fixed 120×90 size makes the placed geometry predictable.
    popup.centralWidget()->setFixedSize(120, 90);

    // Aligned along the edge.
    const int alignment = edge == Qt::LeftEdge || edge == Qt::RightEdge ? Qt::AlignTop
                                                                        : Qt::AlignLeft;
    const int result = popup.placeBesideRect(anchor, edge, alignment, false);

    QCOMPARE(result, expectedEdge);
    QCOMPARE(popup.windowFrame()->anchorPlacement().first, placedEdge);
    QVERIFY(popup.isVisible());
    const QRect placed = popup.geometry();
    QCOMPARE(placed.size(), QSize(120, 90));
    // The popup stays inside the available area even when no side had room.
    QVERIFY(availableArea().contains(placed));
    // Checks strict separation from the anchor on the edge taken; the default covers 0 and the
    // right edge, which no row expects.
    switch (placedEdge) {
    case Qt::TopEdge:
        QVERIFY(placed.bottom() < anchor.top());
        break;
    case Qt::BottomEdge:
        QVERIFY(placed.top() > anchor.bottom());
        break;
    case Qt::LeftEdge:
        QVERIFY(placed.right() < anchor.left());
        break;
    default:
        break;
    }
    popup.hide();
    // Hiding resets the recorded placement to (0, 0).
    QCOMPARE(popup.windowFrame()->anchorPlacement(), qMakePair(0, 0));
}

void tst_KelWindow::placeBesideRectEveryPair_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("alignment");

    // A footer button's size, near each border of the screen and in its middle.
    const QRect area = availableArea();
    const QSize button(40, 30);
    // Points 2 pixels inside each border. The bottom and right points subtract the button size so
    // the anchor itself stays on screen.
    const QVector<QPair<const char *, QPoint>> places{
            {"middle", area.center()},
            {"top", QPoint(area.center().x(), area.top() + 2)},
            {"bottom", QPoint(area.center().x(), area.bottom() - 2 - button.height())},
            {"left", QPoint(area.left() + 2, area.center().y())},
            {"right", QPoint(area.right() - 2 - button.width(), area.center().y())},
            {"top-left", area.topLeft() + QPoint(2, 2)},
            {"bottom-right", area.bottomRight() - QPoint(2 + button.width(), 2 + button.height())},
    };
    const QVector<QPair<const char *, int>> edges{{"top", Qt::TopEdge},
                                                  {"left", Qt::LeftEdge},
                                                  {"right", Qt::RightEdge},
                                                  {"bottom", Qt::BottomEdge}};
    const QVector<QPair<const char *, int>> alignments{{"left", Qt::AlignLeft},
                                                       {"right", Qt::AlignRight},
                                                       {"hcenter", Qt::AlignHCenter},
                                                       {"top", Qt::AlignTop},
                                                       {"bottom", Qt::AlignBottom},
                                                       {"vcenter", Qt::AlignVCenter},
                                                       {"justify", Qt::AlignJustify}};
    // 7 places × 4 edges × 7 alignments give 196 rows.
    for (const auto &place : places) {
        for (const auto &edge : edges) {
            for (const auto &alignment : alignments) {
                QTest::addRow("%s anchor, %s edge, %s", place.first, edge.first, alignment.first)
                        << QRect(place.second, button) << edge.second << alignment.second;
            }
        }
    }
}

// Every edge takes every alignment, also one across its axis (the footer's
// timer button asks for the right edge, aligned left): the popup lands next
// to the anchor at the gap, overlapping it along the edge, on screen.
void tst_KelWindow::placeBesideRectEveryPair()
{
    QFETCH(QRect, anchor);
    QFETCH(int, edge);
    QFETCH(int, alignment);
    const int gap = 16;
    KelWindow popup{KelWindow::WindowParams()};
    popup.centralWidget()->setFixedSize(120, 90);

    // The gap is passed as the first coordinate of the offset; the checks below expect the same 16
    // pixels whichever edge is taken.
    const int result = popup.placeBesideRect(anchor, edge, alignment, false, QPoint(gap, 0));

    const QRect placed = popup.geometry();
    QVERIFY2(availableArea().contains(placed),
             qPrintable(QStringLiteral("placed at %1,%2").arg(placed.x()).arg(placed.y())));
    // The popup never covers its anchor.
    QVERIFY(!placed.intersects(anchor));
    const int taken = popup.windowFrame()->anchorPlacement().first;
    QCOMPARE(taken, result);
    // Inclusive comparisons, because `QRect::right()` and `bottom()` are the last pixels inside
    // the rectangle.
    const bool overlapsX = placed.left() <= anchor.right() && placed.right() >= anchor.left();
    const bool overlapsY = placed.top() <= anchor.bottom() && placed.bottom() >= anchor.top();
    switch (taken) {
    case Qt::TopEdge:
        // `bottom()` is `top() + height() − 1`, so the free pixels in between are `anchor.top() −
        // placed.bottom() − 1`. For example, an anchor top of 500 and a placed bottom of 483 give
        // 16.
        QCOMPARE(anchor.top() - placed.bottom() - 1, gap);
        QVERIFY(overlapsX);
        break;
    case Qt::BottomEdge:
        QCOMPARE(placed.top() - anchor.bottom() - 1, gap);
        QVERIFY(overlapsX);
        break;
    case Qt::LeftEdge:
        QCOMPARE(anchor.left() - placed.right() - 1, gap);
        QVERIFY(overlapsY);
        break;
    case Qt::RightEdge:
        QCOMPARE(placed.left() - anchor.right() - 1, gap);
        QVERIFY(overlapsY);
        break;
    default:
        // Reached when no edge was taken, such as a recorded 0.
        QFAIL("placed on no edge");
    }
}

void tst_KelWindow::hairlineWithoutCompositor_data()
{
    QTest::addColumn<bool>("compositing");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("border");
    QTest::newRow("with a compositing manager: the shadow only") << true << false << false;
    QTest::newRow("without: a hairline") << false << false << true;
    QTest::newRow("without, maximized: none") << false << true << false;
}

// With nothing to draw a shadow, a borderless window still shows its edge
// in the frame's border colour.
void tst_KelWindow::hairlineWithoutCompositor()
{
    QFETCH(bool, compositing);
    QFETCH(bool, maximized);
    QFETCH(bool, border);
    // Forces compositing detection to on (1) or off (0) before the window is made.
    KelPlatform::CompositingManager::setOverride(compositing ? 1 : 0);
    KelWindow window(Framed);
    KelWindowFrame *frame = window.windowFrame();
    // A zero border width means only the hairline can colour the edge.
    frame->setBorderWidth(0);
    frame->setBorderColor(QColor(200, 0, 0));
    frame->setBackground(QColor(Qt::white));
    window.resize(300, 200);
    if (maximized)
        window.showMaximized();
    else
        window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));

    // The content's edge: with a compositing manager a margin with the
    // shadow lies around it.
    const QImage shot = window.grab().toImage();
    // With a compositor the shadow margins surround the content. Without one, or when maximized,
    // they are null and the content is the whole image.
    const QRect content = shot.rect().marginsRemoved(window.shadowMargins());
    QCOMPARE(window.shadowMargins().isNull(), !compositing || maximized);
    const int y = content.center().y();
    const QColor expected = border ? QColor(200, 0, 0) : QColor(Qt::white);
    // The left, right and bottom edge pixels are checked with a tolerance of 40: red where a
    // hairline is expected, white otherwise.
    QVERIFY(PaintProbe::pixelIs(shot, content.left(), y, expected, 40));
    QVERIFY(PaintProbe::pixelIs(shot, content.right(), y, expected, 40));
    QVERIFY(PaintProbe::pixelIs(shot, content.center().x(), content.bottom(), expected, 40));
    // Two pixels in must be plain white within 8, so the hairline is thinner than that.
    QVERIFY(PaintProbe::pixelIs(shot, content.left() + 2, y, QColor(Qt::white), 8));
}

void tst_KelWindow::roundedOutline_data()
{
    QTest::addColumn<bool>("compositing");
    QTest::newRow("with a compositing manager: blended") << true;
    QTest::newRow("without: masked") << false;
}

void tst_KelWindow::roundedOutline()
{
    QFETCH(bool, compositing);
    KelPlatform::CompositingManager::setOverride(compositing ? 1 : 0);
    KelWindow window(Framed);
    window.windowFrame()->setCornerRadius(12);
    window.resize(300, 200);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));

    // Translucent whatever runs, for a compositing manager that starts
    // later; decided before the native window was made, so nothing is
    // logged as critical.
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    const QRegion mask = window.mask();
    // With a compositor the corners are blended and no mask is set; without one, a mask cuts them
    // off.
    QCOMPARE(mask.isEmpty(), compositing);
    if (!compositing) {
        // (0, 0) and (299, 199) lie in the 12-pixel rounded corners, while (12, 12) lies inside
        // the outline.
        QVERIFY(!mask.contains(QPoint(0, 0)));
        QVERIFY(mask.contains(QPoint(12, 12)));
        QVERIFY(!mask.contains(QPoint(299, 199)));
        window.resize(320, 220);
        // x = 310 lies beyond the old width of 300. It is only inside once the mask is rebuilt for
        // the new size, which `QTRY` waits for.
        QTRY_VERIFY(window.mask().contains(QPoint(310, 110)));
        window.windowFrame()->setCornerRadius(0);
        // A zero radius removes the mask at once.
        QVERIFY(window.mask().isEmpty());
    }
}

// A compositing manager that starts or stops once the window is made
// changes only how its outline is cut: a translucent window gets a mask
// while nothing blends it, and the translucency stays as it was made,
// without complaint.
void tst_KelWindow::roundedOutlineFollowsTheCompositingManager()
{
    KelPlatform::CompositingManager::setOverride(1);
    KelWindow window(Framed);
    window.windowFrame()->setCornerRadius(12);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(window.mask().isEmpty());

    // Captures messages from here on; only critical ones are checked at the end.
    MessageLog log;
    // Switching the override off after creation applies a mask synchronously, while translucency
    // stays as it was.
    KelPlatform::CompositingManager::setOverride(0);
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!window.mask().isEmpty());
    QVERIFY(!window.mask().contains(QPoint(0, 0)));
    QVERIFY(window.mask().contains(QPoint(150, 100)));
    // Repainting under each state makes any critical message from painting land in the log.
    window.repaint();

    KelPlatform::CompositingManager::setOverride(1);
    // Switching back on removes the mask again.
    QVERIFY(window.mask().isEmpty());
    window.repaint();
    const QStringList critical = log.messages(QtCriticalMsg);
    QVERIFY2(critical.isEmpty(), qPrintable(critical.join(QLatin1Char('\n'))));
}

void tst_KelWindow::showWithStrategy_data()
{
    QTest::addColumn<int>("strategy");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QRect>("expected");

    const QRect area = availableArea();
    const QRect start(30, 40, 360, 200);
    QTest::newRow("no change") << int(KelWindow::NoChange) << QPoint(300, 300) << start;
    // With `CursorPos` the window's top-left corner goes to the cursor.
    QTest::newRow("at the cursor") << int(KelWindow::CursorPos) << QPoint(300, 250)
                                   << QRect(QPoint(300, 250), start.size());
    // With the cursor 10 pixels from the bottom-right, a 360×200 window would overflow, so it is
    // pushed back. Its left edge becomes `area.right() − 359`, because `right()` equals `left +
    // width − 1`.
    QTest::newRow("at the cursor, kept on screen")
            << int(KelWindow::CursorPos) << area.bottomRight() - QPoint(10, 10)
            << QRect(QPoint(area.right() - 359, area.bottom() - 199), start.size());
    QRect centred = start;
    centred.moveCenter(area.center());
    // `CursorScreen` centres the window's size on the available area; the cursor at (300, 300) is
    // taken to be on the primary screen.
    QTest::newRow("centred on the cursor's screen")
            << int(KelWindow::CursorScreen) << QPoint(300, 300) << centred;
    // Without a parent: centred on the screen of the saved "lastScreen".
    centred.moveCenter(QGuiApplication::primaryScreen()->geometry().center());
    QTest::newRow("centred without a parent")
            << int(KelWindow::CenteredOnParent) << QPoint(300, 300) << centred;
}

void tst_KelWindow::showWithStrategy()
{
    QFETCH(int, strategy);
    QFETCH(QPoint, cursor);
    QFETCH(QRect, expected);
    KelWindow window(Framed);
    // The minimum of 100×80 is smaller than 360×200, so it does not limit the geometry under test.
    window.centralWidget()->setMinimumSize(100, 80);
    window.setGeometry(30, 40, 360, 200);
    // The cursor is moved before the show, because the strategies read it then.
    QCursor::setPos(cursor);

    window.showWithStrategy(KelWindow::ShowStrategy(strategy));

    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    QCOMPARE(window.geometry(), expected);
}

void tst_KelWindow::showAnimatedFadesInAndFadeOutHides()
{
    // The driver replaces real animation timing, so `advance` moves the fade by exact
    // milliseconds.
    ManualAnimationDriver driver;
    KelWindow window(Framed);
    window.resize(300, 200);

    window.showAnimated();
    QVERIFY(window.isVisible());
    // Visible at once but nearly transparent.
    QVERIFY(window.windowOpacity() < 0.05);
    driver.advance(75);
    // Partly opaque after 75 ms; after 150 ms the fade has reached 1.0.
    QVERIFY(window.windowOpacity() > 0.05 && window.windowOpacity() < 1.0);
    driver.advance(75);
    QCOMPARE(window.windowOpacity(), 1.0);

    window.fadeOut();
    driver.advance(75);
    // Halfway through the fade-out the window is still visible; once the fade ends it is hidden.
    QVERIFY(window.isVisible());
    driver.advance(75);
    QVERIFY(!window.isVisible());
}

void tst_KelWindow::maintenanceKeystroke_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("toggles");
    QTest::addColumn<bool>("lastAccepted");

    // Each letter of the word is pressed with exactly Ctrl+Alt; the last key completes it and is
    // accepted.
    QTest::newRow("the word") << "ca:k ca:e ca:l ca:s ca:v ca:c" << 1 << true;
    QTest::newRow("in capitals") << "ca:K ca:E ca:L ca:S ca:V ca:C" << 1 << true;
    QTest::newRow("twice toggles back")
            << "ca:k ca:e ca:l ca:s ca:v ca:c ca:k ca:e ca:l ca:s ca:v ca:c" << 2 << true;
    // Modifier-only presses between the letters must not clear the progress.
    QTest::newRow("as chords") << "mods ca:k mods ca:e mods ca:l mods ca:s mods ca:v mods ca:c" << 1
                               << true;
    // After a clear the rest of the word is no word's start: passed on too.
    QTest::newRow("a wrong letter clears") << "ca:k ca:e ca:x ca:l ca:s ca:v ca:c" << 0 << false;
    // The wrong letter clears the progress and is itself not accepted.
    QTest::newRow("the wrong letter itself is passed on") << "ca:k ca:e ca:x" << 0 << false;
    // The k after the wrong letter starts the word afresh.
    QTest::newRow("the word after a wrong start")
            << "ca:k ca:x ca:k ca:e ca:l ca:s ca:v ca:c" << 1 << true;
    // Pressing a letter with the wrong modifiers (Ctrl alone, or Shift added) clears the progress.
    QTest::newRow("Ctrl alone clears") << "ca:k ca:e c:l ca:s ca:v ca:c" << 0 << false;
    QTest::newRow("Shift added clears") << "ca:k ca:e cas:l ca:s ca:v ca:c" << 0 << false;
    QTest::newRow("a key without text clears and is passed on")
            << "ca:k ca:e ca:l ca:s ca:v ca:F1" << 0 << false;
}

void tst_KelWindow::maintenanceKeystroke()
{
    QFETCH(QString, keys);
    QFETCH(int, toggles);
    QFETCH(bool, lastAccepted);
    KelUi *ui = kelUi();
    // The UI object is shared by all rows, so the mode is reset to off before each one.
    ui->setMaintenanceMode(false);
    KeyWindow window(Framed);
    window.show();
    // Waiting for activation makes the key events reach this window.
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitBound::ms()));
    QSignalSpy changed(ui, &KelUi::maintenanceModeStateChanged);

    type(window.windowHandle(), keys);

    QCOMPARE(changed.count(), toggles);
    // An odd number of toggles leaves the mode on.
    QCOMPARE(ui->isMaintenanceMode(), toggles % 2 == 1);
    // Only the last key's acceptance is compared.
    QCOMPARE(window.lastAccepted, lastAccepted);
}

void tst_KelWindow::windowOpenedForAnotherIsTransientForIt_data()
{
    QTest::addColumn<int>("params");
    QTest::addColumn<bool>("parented");
    QTest::addColumn<bool>("throughAChild");
    QTest::addColumn<int>("type");

    // The X11 platform marks a window transient for another only when it is
    // a dialog (or a tool, splash or popup); a plain Qt::Window never is.
    QTest::newRow("dialog") << int(KelWindow::Movable | KelWindow::WindowButtons) << true << false
                            << int(Qt::Dialog);
    QTest::newRow("editor with window buttons")
            << int(Framed | KelWindow::MinimizeButton) << true << false << int(Qt::Dialog);
    QTest::newRow("parent given as a widget inside the window")
            << int(KelWindow::Movable) << true << true << int(Qt::Dialog);
    // Without a parent the window is a plain `Qt::Window` and has no transient parent.
    QTest::newRow("no parent: a window of its own")
            << int(Framed) << false << false << int(Qt::Window);
    QTest::newRow("popup") << int(KelWindow::PopupWindow) << true << false << int(Qt::Popup);
}

void tst_KelWindow::windowOpenedForAnotherIsTransientForIt()
{
    QFETCH(int, params);
    QFETCH(bool, parented);
    QFETCH(bool, throughAChild);
    QFETCH(int, type);
    KelWindow owner(Framed);
    owner.setGeometry(60, 50, 500, 400);
    // A widget inside the owner, used as the parent in the `throughAChild` row.
    auto *inside = new QWidget(owner.centralWidget());
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner, WaitBound::ms()));

    QWidget *parent = !parented ? nullptr : throughAChild ? inside : &owner;
    auto *window = new KelWindow(KelWindow::WindowParams(params), parent);
    // Declared after `owner`, so the guard deletes the window before the owner goes, including
    // when a `QVERIFY` returns early.
    const auto deleteWindow = qScopeGuard([window] { delete window; });
    window->resize(200, 120);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, WaitBound::ms()));

    QCOMPARE(int(window->windowType()), type);
    // The transient parent is the owner's top-level window, even when the parent given was the
    // widget inside it.
    QCOMPARE(window->windowHandle()->transientParent(), parented ? owner.windowHandle() : nullptr);
}

// A window manager may activate a window that a modal dialog blocks (openbox
// does so on a click in it); the dialog gets the keyboard back.
void tst_KelWindow::activatingABlockedWindowActivatesItsModal()
{
    KelWindow owner(Framed);
    owner.setGeometry(60, 50, 500, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner, WaitBound::ms()));
    KelWindow modal(KelWindow::Movable | KelWindow::WindowButtons, &owner);
    // Window modality blocks the owner while the dialog is shown.
    modal.setWindowModality(Qt::WindowModal);
    modal.resize(200, 120);
    modal.show();
    QVERIFY(QTest::qWaitForWindowActive(&modal, WaitBound::ms()));

    // Requests activation of the blocked owner, as a window manager would.
    owner.windowHandle()->requestActivate();

    // Activation is handed on to the modal dialog, and the focus window follows it.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &modal, WaitBound::ms());
    QCOMPARE(QGuiApplication::focusWindow(), modal.windowHandle());

    // Unblocked, the owner keeps an activation.
    modal.hide();
    // With the dialog hidden, nothing blocks the owner and it keeps the activation.
    owner.windowHandle()->requestActivate();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &owner, WaitBound::ms());
}

int main(int argc, char **argv)
{
    KelApplication app(argc, argv);
    tst_KelWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kelwindow.moc"
