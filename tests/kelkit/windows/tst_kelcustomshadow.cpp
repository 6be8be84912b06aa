#include "kelapplication.h"
#include "kelsettings.h"
#include "waitbound.h"
#include "windowinput.h"
#include "windows/kelcustomshadow.h"
#include "windows/kelnativewindowutils.h"
#include "windows/keltitlebar.h"
#include "windows/kelwindow.h"
#include "windows/kelwindowframe.h"
#include "windows/platform/compositingmanager.h"
#include "windows/platform/windowhints.h"

#include "../offscreenleak.h"
#include "manualanimationdriver.h"
#include "paintprobe.h"

#include <QLayout>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

namespace {

constexpr int Radius = 10;
const QRect Content(100, 100, 300, 200);
const QMargins Margins(Radius, Radius, Radius, Radius);

int alphaAt(const QImage &image, const QPoint &p)
{
    return qAlpha(image.pixel(p));
}

KelCustomShadow *shadowOf(KelWindow *window)
{
    return window->nativeWindowUtils()->customShadow();
}

} // namespace

class tst_KelCustomShadow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shadowImageAlpha_data();
    void shadowImageAlpha();
    void shadowFadesOutwardsAndShiftsDown();
    void shadowImageTakesTheShadowColour();
    void windowPaintsItsShadowInAMarginAroundTheContent();
    void marginFollowsTheWindowState_data();
    void marginFollowsTheWindowState();
    void marginFollowsTheCompositingManagerAndTheRadius();
    void restoringFromMaximizedFadesIn();
    void savedGeometryIsTheContents();
    void restoredMaximizedGetsItsMarginOnRestore_data();
    void restoredMaximizedGetsItsMarginOnRestore();
    void normalGeometryOutlivesAResizeBeforeTheState_data();
    void normalGeometryOutlivesAResizeBeforeTheState();
    void windowManagersOwnGeometryIsNoNormalContent_data();
    void windowManagersOwnGeometryIsNoNormalContent();
    void closedMaximizedIsStoredMaximizedAndShownAgainMaximized();
    void stateAskedWhileHiddenIsTheOneShown();
    void storedPlaceComesBackExactly_data();
    void storedPlaceComesBackExactly();
    void storedContentBelowTheMinimumIsShownWithinIt_data();
    void storedContentBelowTheMinimumIsShownWithinIt();
    void moveOfAWindowAsLargeAsTheScreenIsTheUsers();
    void marginGivesWayWhereTheMinimumWouldNotFitTheScreen();

private:
    std::unique_ptr<KelWindow> showWindow(const QString &name = QString());
    // "Tools" made with its stored geometry: restored by its constructor
    // (early), or by restoreSavedGeometry().
    std::unique_ptr<KelWindow> restoredWindow(bool early);
    void useSettings();
    QRect storedNormalGeometry(bool *maximized) const;

    std::unique_ptr<QTemporaryDir> m_settingsDir;
    std::unique_ptr<KelSettings> m_settings;

    std::unique_ptr<ManualAnimationDriver> m_driver;
};

void tst_KelCustomShadow::init()
{
    KelPlatform::CompositingManager::setOverride(1);
    m_driver = std::make_unique<ManualAnimationDriver>();
}

void tst_KelCustomShadow::cleanup()
{
    m_driver.reset();
    KelPlatform::CompositingManager::setOverride(-1);
    static_cast<KelApplication *>(QCoreApplication::instance())->setSettings(nullptr);
    m_settings.reset();
    m_settingsDir.reset();
}

void tst_KelCustomShadow::useSettings()
{
    m_settingsDir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<KelSettings>(m_settingsDir->filePath(QStringLiteral("kel.ini")),
                                               QSettings::IniFormat);
    static_cast<KelApplication *>(QCoreApplication::instance())->setSettings(m_settings.get());
}

// The normal geometry stored for "Tools", as a plain widget restores it.
QRect tst_KelCustomShadow::storedNormalGeometry(bool *maximized) const
{
    QWidget plain;
    const QByteArray value = m_settings->value(QStringLiteral("Tools_Geometry")).toByteArray();
    if (!plain.restoreGeometry(value))
        return QRect();
    *maximized = plain.isMaximized();
    return plain.normalGeometry().isValid() && plain.isMaximized() ? plain.normalGeometry()
                                                                   : plain.geometry();
}

std::unique_ptr<KelWindow> tst_KelCustomShadow::restoredWindow(bool early)
{
    const QString name = QStringLiteral("Tools");
    auto window = std::make_unique<KelWindow>(KelWindow::Movable | KelWindow::Resizable
                                                      | KelWindow::WindowButtons
                                                      | KelWindow::MaximizeButton,
                                              nullptr, KelWindow::Default, false,
                                              early ? name : QString());
    window->windowFrame()->setShadowRadius(Radius);
    if (!early) {
        window->setObjectName(name);
        window->restoreSavedGeometry();
    }
    return window;
}

std::unique_ptr<KelWindow> tst_KelCustomShadow::showWindow(const QString &name)
{
    auto window = std::make_unique<KelWindow>(KelWindow::Movable | KelWindow::Resizable
                                                      | KelWindow::WindowButtons
                                                      | KelWindow::MaximizeButton,
                                              nullptr, KelWindow::Default, false, name);
    KelWindowFrame *frame = window->windowFrame();
    frame->setShadowRadius(Radius);
    frame->setShadowColor(QColor(0, 0, 0, 200));
    frame->setBackground(QColor(Qt::white));
    frame->setCornerRadius(0);
    frame->setBorderWidth(0);
    window->setGeometry(Content);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get(), WaitBound::ms()))
        return nullptr;
    return window;
}

void tst_KelCustomShadow::shadowImageAlpha_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("shaded");

    // Shadow images of a 120 x 100 window plus the shadow on each side, at
    // ratio 1.
    QTest::newRow("radius 0: window-sized, no shadow at the border")
            << 0 << 0 << QPoint(0, 50) << false;
    QTest::newRow("radius 0: none inside") << 0 << 0 << QPoint(60, 50) << false;
    QTest::newRow("clear under the window") << 10 << 0 << QPoint(70, 60) << false;
    QTest::newRow("clear under the window's edge") << 10 << 0 << QPoint(10, 60) << false;
    QTest::newRow("shaded beside the window") << 10 << 0 << QPoint(8, 60) << true;
    QTest::newRow("shaded at the far border") << 10 << 0 << QPoint(0, 60) << true;
    QTest::newRow("offset: clear under the window") << 10 << 4 << QPoint(70, 12) << false;
}

void tst_KelCustomShadow::shadowImageAlpha()
{
    QFETCH(int, radius);
    QFETCH(int, offset);
    QFETCH(QPoint, point);
    QFETCH(bool, shaded);
    KelWindow window(KelWindow::WindowParams(), nullptr, KelWindow::Default, true);
    KelWindowFrame *frame = window.windowFrame();
    frame->setShadowColor(QColor(0, 0, 0, 255));
    frame->setShadowRadius(radius);
    frame->setShadowOffset(offset);
    const QSize size = QSize(120, 100) + QSize(2 * radius, 2 * radius);

    const QImage image = KelCustomShadow::shadowImage(frame, size, 1.0);

    QCOMPARE(image.size(), size);
    QCOMPARE(alphaAt(image, point) > 0, shaded);
}

void tst_KelCustomShadow::shadowFadesOutwardsAndShiftsDown()
{
    KelWindow window(KelWindow::WindowParams(), nullptr, KelWindow::Default, true);
    KelWindowFrame *frame = window.windowFrame();
    frame->setShadowColor(QColor(0, 0, 0, 255));
    frame->setShadowRadius(10);
    QImage image = KelCustomShadow::shadowImage(frame, QSize(140, 120), 1.0);
    QVERIFY(alphaAt(image, QPoint(0, 60)) < alphaAt(image, QPoint(5, 60)));
    QVERIFY(alphaAt(image, QPoint(5, 60)) < alphaAt(image, QPoint(9, 60)));
    // Qt's blur is a little uneven; an offset shows well beyond that.
    QVERIFY(qAbs(alphaAt(image, QPoint(70, 114)) - alphaAt(image, QPoint(70, 5))) <= 3);

    frame->setShadowOffset(4);
    image = KelCustomShadow::shadowImage(frame, QSize(140, 120), 1.0);
    QVERIFY(alphaAt(image, QPoint(70, 114)) > alphaAt(image, QPoint(70, 5)) + 10);
}

void tst_KelCustomShadow::shadowImageTakesTheShadowColour()
{
    KelWindow window(KelWindow::WindowParams(), nullptr, KelWindow::Default, true);
    KelWindowFrame *frame = window.windowFrame();
    frame->setShadowColor(QColor(40, 90, 200));
    frame->setShadowRadius(10);

    const QImage image = KelCustomShadow::shadowImage(frame, QSize(140, 120), 1.0);

    const QColor beside = QColor::fromRgba(qUnpremultiply(image.pixel(7, 60)));
    QVERIFY(beside.alpha() > 0);
    QVERIFY(qAbs(beside.red() - 40) <= 3 && qAbs(beside.green() - 90) <= 3
            && qAbs(beside.blue() - 200) <= 3);
}

// The window grows round its content by the radius on every side; the
// margin shows the shadow, fading to clear at its outer edge, and the
// content is
// painted as before.
void tst_KelCustomShadow::windowPaintsItsShadowInAMarginAroundTheContent()
{
    auto window = showWindow();
    QVERIFY(window);
    QCOMPARE(window->shadowMargins(), Margins);
    QCOMPARE(window->contentGeometry(), Content);
    QCOMPARE(window->geometry(), Content.marginsAdded(Margins));
    QCOMPARE(window->layout()->contentsMargins(), Margins);
    QCOMPARE(window->centralWidget()->window(), window.get());
    QVERIFY(window->rect().marginsRemoved(Margins).contains(window->centralWidget()->geometry()));

    m_driver->advance(250);
    const QImage shot = window->grab().toImage();
    const int outer = alphaAt(shot, QPoint(0, 110));
    const int inner = alphaAt(shot, QPoint(Radius - 2, 110));
    QVERIFY(inner > 0 && inner < 255);
    QVERIFY(outer < inner / 4);
    QVERIFY(PaintProbe::pixelIs(shot, Radius, 110, QColor(Qt::white)));
    QVERIFY(PaintProbe::pixelIs(shot, Radius + 150, Radius + 100, QColor(Qt::white)));
}

void tst_KelCustomShadow::marginFollowsTheWindowState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("margin");
    QTest::newRow("maximized: none") << int(Qt::WindowMaximized) << false;
    QTest::newRow("full screen: none") << int(Qt::WindowFullScreen) << false;
    // Nothing of it shows, and the window keeps its place for its return.
    QTest::newRow("minimized: kept") << int(Qt::WindowMinimized) << true;
}

// A state the window manager placed the window for takes the margin away or
// keeps it without moving the window; back to normal, the margin returns.
void tst_KelCustomShadow::marginFollowsTheWindowState()
{
    QFETCH(int, state);
    QFETCH(bool, margin);
    auto window = showWindow();
    QVERIFY(window);

    window->setWindowState(Qt::WindowStates(state));
    QTRY_COMPARE(window->windowState(), Qt::WindowStates(state));
    QCOMPARE(window->shadowMargins(), margin ? Margins : QMargins());
    QCOMPARE(window->layout()->contentsMargins(), window->shadowMargins());
    QCOMPARE(window->contentGeometry(), window->geometry().marginsRemoved(window->shadowMargins()));

    // Laid out in the margin once the window has the size of its new state.
    window->setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(window->windowState(), Qt::WindowNoState);
    QTRY_COMPARE(window->shadowMargins(), Margins);
    QCOMPARE(window->layout()->contentsMargins(), Margins);
    QCOMPARE(window->contentGeometry(), Content);
}

// A compositing manager that stops takes the margin away and one that starts
// brings it back, as a changed radius changes it: the content stays where it
// is, the window grows or shrinks around it.
void tst_KelCustomShadow::marginFollowsTheCompositingManagerAndTheRadius()
{
    auto window = showWindow();
    QVERIFY(window);
    m_driver->advance(250);

    KelPlatform::CompositingManager::setOverride(0);
    QCOMPARE(window->shadowMargins(), QMargins());
    QCOMPARE(window->geometry(), Content);
    QCOMPARE(window->layout()->contentsMargins(), QMargins());
    QCOMPARE(shadowOf(window.get())->fadeProgress(), 0.0);

    KelPlatform::CompositingManager::setOverride(1);
    QCOMPARE(window->shadowMargins(), Margins);
    QCOMPARE(window->contentGeometry(), Content);
    QCOMPARE(window->geometry(), Content.marginsAdded(Margins));

    window->windowFrame()->setShadowRadius(16);
    QCOMPARE(window->shadowMargins(), QMargins(16, 16, 16, 16));
    QCOMPARE(window->contentGeometry(), Content);

    window->windowFrame()->setShadowRadius(0);
    QCOMPARE(window->shadowMargins(), QMargins());
    QCOMPARE(window->geometry(), Content);
}

void tst_KelCustomShadow::restoringFromMaximizedFadesIn()
{
    auto window = showWindow();
    QVERIFY(window);
    KelCustomShadow *shadow = shadowOf(window.get());
    m_driver->advance(250);
    QCOMPARE(shadow->fadeProgress(), 1.0);

    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    QCOMPARE(shadow->fadeProgress(), 0.0);

    window->showNormal();
    QTRY_VERIFY(!window->isMaximized());
    QCOMPARE(shadow->fadeProgress(), 0.0);
    m_driver->advance(125);
    // An ease-in: a quarter of the way at half the time.
    QVERIFY(qAbs(shadow->fadeProgress() - 0.25) < 0.05);
    m_driver->advance(125);
    QCOMPARE(shadow->fadeProgress(), 1.0);
}

// What is stored is the content's geometry, which a later start restores
// around the margin it has then, or without one.
void tst_KelCustomShadow::savedGeometryIsTheContents()
{
    QTemporaryDir dir;
    KelSettings settings(dir.filePath(QStringLiteral("kel.ini")), QSettings::IniFormat);
    static_cast<KelApplication *>(QCoreApplication::instance())->setSettings(&settings);
    {
        auto window = showWindow(QStringLiteral("Tools"));
        QVERIFY(window);
        window->saveWindowGeometry();
    }
    QWidget plain;
    QVERIFY(plain.restoreGeometry(settings.value(QStringLiteral("Tools_Geometry")).toByteArray()));
    QCOMPARE(plain.geometry(), Content);

    for (int compositing : {1, 0}) {
        KelPlatform::CompositingManager::setOverride(compositing);
        KelWindow window(KelWindow::Movable | KelWindow::Resizable, nullptr, KelWindow::Default,
                         false, QStringLiteral("Tools"));
        window.windowFrame()->setShadowRadius(Radius);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
        QCOMPARE(window.contentGeometry(), Content);
        window.restoreSavedGeometry();
        QCOMPARE(window.contentGeometry(), Content);
        QCOMPARE(window.shadowMargins(), compositing ? Margins : QMargins());
        QCOMPARE(window.layout()->contentsMargins(), window.shadowMargins());
    }
    static_cast<KelApplication *>(QCoreApplication::instance())->setSettings(nullptr);
}

void tst_KelCustomShadow::restoredMaximizedGetsItsMarginOnRestore_data()
{
    QTest::addColumn<bool>("early");
    QTest::newRow("restored by the constructor") << true;
    QTest::newRow("restored by restoreSavedGeometry") << false;
}

// A window closed maximized comes back maximized, made translucent as one
// shown normal is; restored, it gets its margin round the content it had,
// and stores that content again.
void tst_KelCustomShadow::restoredMaximizedGetsItsMarginOnRestore()
{
    QFETCH(bool, early);
    useSettings();
    {
        auto window = showWindow(QStringLiteral("Tools"));
        QVERIFY(window);
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        window->saveWindowGeometry();
    }
    bool maximized = false;
    QCOMPARE(storedNormalGeometry(&maximized), Content);
    QVERIFY(maximized);

    const auto restored = restoredWindow(early);
    KelWindow &window = *restored;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    QTRY_VERIFY(window.isMaximized());
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(window.shadowMargins(), QMargins());

    window.showNormal();
    QTRY_VERIFY(!window.isMaximized());
    QTRY_COMPARE(window.shadowMargins(), Margins);
    QTRY_COMPARE(window.contentGeometry(), Content);
    QCOMPARE(window.layout()->contentsMargins(), Margins);
    m_driver->advance(250);
    QCOMPARE(shadowOf(&window)->fadeProgress(), 1.0);

    window.saveWindowGeometry();
    QCOMPARE(storedNormalGeometry(&maximized), Content);
    QVERIFY(!maximized);
}

void tst_KelCustomShadow::normalGeometryOutlivesAResizeBeforeTheState_data()
{
    QTest::addColumn<bool>("askedByTheProgram");
    QTest::newRow("asked by the program") << true;
    QTest::newRow("by the window manager alone") << false;
}

// A window manager may resize a window for the maximized state before it
// names the state, whoever asked for it: the window keeps the content it
// had while normal, stores it as its normal geometry, and goes back to it.
void tst_KelCustomShadow::normalGeometryOutlivesAResizeBeforeTheState()
{
    QFETCH(bool, askedByTheProgram);
    useSettings();
    auto window = showWindow(QStringLiteral("Tools"));
    QVERIFY(window);
    // As the request to the window manager does; the offscreen platform
    // then resizes the window before it reports the state, as xfwm4 does.
    if (askedByTheProgram) {
        QEvent leaving(KelPlatform::leavingNormalStateEventType());
        QCoreApplication::sendEvent(window.get(), &leaving);
    }
    window->windowHandle()->setWindowStates(Qt::WindowMaximized);
    QTRY_VERIFY(window->isMaximized());
    QVERIFY(window->contentGeometry() != Content);

    window->saveWindowGeometry();
    bool maximized = false;
    QCOMPARE(storedNormalGeometry(&maximized), Content);
    QVERIFY(maximized);

    window->windowHandle()->setWindowStates(Qt::WindowNoState);
    QTRY_VERIFY(!window->isMaximized());
    QTRY_COMPARE(window->contentGeometry(), Content);
    QTRY_COMPARE(window->shadowMargins(), Margins);
}

void tst_KelCustomShadow::windowManagersOwnGeometryIsNoNormalContent_data()
{
    QTest::addColumn<QRect>("reported");
    QTest::addColumn<bool>("thenMaximized");

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // mutter and metacity, for a window that is not active: placed and
    // sized for the state at once, which Qt hands on in two parts, and
    // only then the state.
    QTest::newRow("a task bar's maximise, the geometry before the state")
            << area.marginsAdded(Margins) << true;
    // openbox, for a pager: the state, which Qt has no name for, follows.
    QTest::newRow("a vertical-only maximise, the geometry before the state")
            << QRect(Content.x(), area.y(), Content.width(), area.height()).marginsAdded(Margins)
            << false;
    // KWin's quick tile, a plain move and resize whatever the minimum.
    QTest::newRow("a tile below the minimum")
            << QRect(area.topLeft(), area.size() / 3).marginsAdded(Margins) << false;
}

// What the window manager makes of a window on its own, on the way into a
// filling state or beside its limits, is neither stored nor gone back to.
void tst_KelCustomShadow::windowManagersOwnGeometryIsNoNormalContent()
{
    QFETCH(QRect, reported);
    QFETCH(bool, thenMaximized);
    useSettings();
    auto window = showWindow(QStringLiteral("Tools"));
    QVERIFY(window);
    window->centralWidget()->setMinimumSize(Content.width(), Content.height() / 2);
    window->layout()->activate();
    QCOMPARE(window->contentGeometry(), Content);
    QWindow *handle = window->windowHandle();

    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
            handle, reported);
    if (thenMaximized) {
        QWindowSystemInterface::handleWindowStateChanged<
                QWindowSystemInterface::SynchronousDelivery>(handle, Qt::WindowMaximized);
        QVERIFY(window->isMaximized());
    }
    window->saveWindowGeometry();
    if (thenMaximized) {
        bool maximized = false;
        QCOMPARE(storedNormalGeometry(&maximized), Content);
        QVERIFY(maximized);
    } else {
        auto again = restoredWindow(true);
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get(), WaitBound::ms()));
        QCOMPARE(again->contentGeometry(), Content);
    }

    if (thenMaximized) {
        QWindowSystemInterface::handleWindowStateChanged<
                QWindowSystemInterface::SynchronousDelivery>(handle, Qt::WindowNoState);
    } else {
        QEvent leaving(KelPlatform::leavingNormalStateEventType());
        QCoreApplication::sendEvent(window.get(), &leaving);
        handle->setWindowStates(Qt::WindowMaximized);
        QTRY_VERIFY(window->isMaximized());
        handle->setWindowStates(Qt::WindowNoState);
    }
    QTRY_VERIFY(!window->isMaximized());
    QTRY_COMPARE(window->contentGeometry(), Content);
}

// A window manager takes the state of a window it no longer shows away,
// which may reach the window before it is saved: what is stored is the
// window as it was closed. Shown again, the window is maximized as it was,
// and its restore brings back its normal content.
void tst_KelCustomShadow::closedMaximizedIsStoredMaximizedAndShownAgainMaximized()
{
    useSettings();
    auto window = showWindow(QStringLiteral("Tools"));
    QVERIFY(window);
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());

    window->close();
    window->windowHandle()->setWindowStates(Qt::WindowNoState);
    QTRY_VERIFY(!window->isMaximized());
    window->saveWindowGeometry();

    bool maximized = false;
    QCOMPARE(storedNormalGeometry(&maximized), Content);
    QVERIFY(maximized);

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WaitBound::ms()));
    QTRY_VERIFY(window->isMaximized());
    QCOMPARE(window->shadowMargins(), QMargins());
    window->showNormal();
    QTRY_VERIFY(!window->isMaximized());
    QTRY_COMPARE(window->contentGeometry(), Content);
    QTRY_COMPARE(window->shadowMargins(), Margins);
}

// The program's own state for a hidden window wins over the one it was
// hidden in.
void tst_KelCustomShadow::stateAskedWhileHiddenIsTheOneShown()
{
    auto window = showWindow();
    QVERIFY(window);
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    window->close();

    window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WaitBound::ms()));
    QVERIFY(!window->isMaximized());
    QTRY_COMPARE(window->contentGeometry(), Content);
    QTRY_COMPARE(window->shadowMargins(), Margins);
}

void tst_KelCustomShadow::storedPlaceComesBackExactly_data()
{
    restoredMaximizedGetsItsMarginOnRestore_data();
}

// A window stored at the top of the screen comes back there: it draws its
// own title bar, so no room is kept for the window manager's.
void tst_KelCustomShadow::storedPlaceComesBackExactly()
{
    QFETCH(bool, early);
    useSettings();
    const QRect atTop(Content.left(), 0, Content.width(), Content.height());
    {
        auto window = showWindow(QStringLiteral("Tools"));
        QVERIFY(window);
        window->setContentGeometry(atTop);
        QTRY_COMPARE(window->contentGeometry(), atTop);
        window->saveWindowGeometry();
    }
    const auto restored = restoredWindow(early);
    KelWindow &window = *restored;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    QTRY_COMPARE(window.contentGeometry(), atTop);
    QCOMPARE(window.shadowMargins(), Margins);
}

void tst_KelCustomShadow::storedContentBelowTheMinimumIsShownWithinIt_data()
{
    restoredMaximizedGetsItsMarginOnRestore_data();
}

// A content below the window's minimum, at the screen's right edge, as a
// former version stored a tile: shown at the minimum, whole on the screen.
void tst_KelCustomShadow::storedContentBelowTheMinimumIsShownWithinIt()
{
    QFETCH(bool, early);
    useSettings();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect tile(area.right() - Content.width() / 2, area.top() + 20, Content.width() / 2,
                     Content.height() / 2);
    {
        QWidget plain;
        plain.setGeometry(tile);
        m_settings->setValue(QStringLiteral("Tools_Geometry"), plain.saveGeometry());
    }
    const auto restored = restoredWindow(early);
    KelWindow &window = *restored;
    window.centralWidget()->setMinimumSize(Content.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    QTRY_COMPARE(window.contentGeometry().size(),
                 window.minimumSize().shrunkBy(window.shadowMargins()));
    QCOMPARE(window.centralWidget()->size(), Content.size());
    QVERIFY(area.contains(window.contentGeometry()));
    QCOMPARE(window.contentGeometry().top(), tile.top());
}

// As on a 1366x768 screen with a 50-px margin: the window, its margin
// included, is as wide as the screen and one pixel less high, its content
// far from filling it. The user's move of it is recorded, stored and gone
// back to after a maximise.
void tst_KelCustomShadow::moveOfAWindowAsLargeAsTheScreenIsTheUsers()
{
    useSettings();
    const int wide = 50;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect content = screen.marginsRemoved(QMargins(wide, wide, wide, wide + 1));
    auto window = restoredWindow(true);
    window->windowFrame()->setShadowRadius(wide);
    window->setGeometry(content);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WaitBound::ms()));
    QTRY_COMPARE(window->shadowMargins(), QMargins(wide, wide, wide, wide));
    QCOMPARE(window->geometry().size(), screen.size() - QSize(0, 1));

    QSignalSpy finished(window.get(), &KelWindow::moveByUserFinished);
    const QPoint press = window->titleBar()->mapToGlobal(QPoint(window->width() / 3, 16));
    const QPoint by(-40, 30);
    // Where the pointer is let go, far from the screen's edges, as the
    // window asks the platform's cursor.
    QCursor::setPos(press + by);
    QWindowSystemInterface::flushWindowSystemEvents();
    WindowInput::press(window.get(), press);
    WindowInput::move(window.get(), press + QPoint(6, 0));
    WindowInput::move(window.get(), press + by);
    WindowInput::release(window.get(), press + by);
    QCOMPARE(finished.count(), 1);
    // The move follows the mouse from where it started.
    const QRect moved = content.translated(by - QPoint(6, 0));
    QCOMPARE(window->contentGeometry(), moved);

    window->saveWindowGeometry();
    bool maximized = true;
    QCOMPARE(storedNormalGeometry(&maximized), moved);
    QVERIFY(!maximized);
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    window->showNormal();
    QTRY_VERIFY(!window->isMaximized());
    QTRY_COMPARE(window->contentGeometry(), moved);
}

// As xfwm4 with its compositor at 1280x720, which refuses to maximize a
// window whose minimum size hint exceeds the screen: the smallest content
// fits, its margin gives way, and the hint, margin included, fits too.
void tst_KelCustomShadow::marginGivesWayWhereTheMinimumWouldNotFitTheScreen()
{
    const int wide = 50;
    const int room = 20;
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    KelWindow window(KelWindow::Movable | KelWindow::Resizable | KelWindow::WindowButtons
                             | KelWindow::MaximizeButton,
                     nullptr, KelWindow::Default, false);
    window.windowFrame()->setShadowRadius(wide);
    const int titleHeight = window.titleBar()->minimumSizeHint().height();
    window.centralWidget()->setMinimumSize(screen.width() - 2 * room,
                                           screen.height() - 2 * room - titleHeight);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));

    const QSize minimumContent = window.layout()->totalMinimumSize().shrunkBy(
            window.layout()->contentsMargins());
    const QSize left = screen - minimumContent;
    QVERIFY(left.width() < 2 * wide && left.height() < 2 * wide);
    const int margin = qMin(left.width(), left.height()) / 2;
    QVERIFY(margin > 0);
    QCOMPARE(window.shadowMargins(), QMargins(margin, margin, margin, margin));
    QCOMPARE(window.minimumSize(), minimumContent.grownBy(window.shadowMargins()));
    QVERIFY(window.minimumWidth() <= screen.width() && window.minimumHeight() <= screen.height());
}

int main(int argc, char **argv)
{
    KelApplication app(argc, argv);
    tst_KelCustomShadow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kelcustomshadow.moc"
