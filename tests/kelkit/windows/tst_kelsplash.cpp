/*
 * Tests the splash screen: how its loading dots step, when it closes in relation to the main
 * window and its minimum display time, where it is placed, where its version text is drawn at a
 * device pixel ratio of 2, and which screen it picks from the saved settings. Before each test,
 * `init` gives every splash a clock that returns `m_now`, so tests move time by assigning to it
 * instead of sleeping. Each test also gets fresh settings in a temporary directory. The animation
 * advances either through real timer waits (`QTRY_*`) or through `tick`, which fires the splash's
 * named animation timer at once. `cleanup` deletes any remaining splash and main window, then
 * clears the clock before the settings are dropped.
 */
#include "kelapplication.h"
#include "kelsettings.h"
#include "kelui.h"
#include "painting/kelicon.h"
#include "painting/keliconsprovider.h"
#include "waitbound.h"
#include "windows/kelsplash.h"
#include "windows/kelwindow.h"

#include "../offscreenleak.h"
#include "plainwindowui.h"

#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Resource shared by `showSplash` and `savedScreen`; `savedScreen` looks the same icon up to
// compare the splash size with it.
const QString IconPath = QStringLiteral(":/kelui/close-10.svg");

// Application that counts the splashes it has seen destroyed, through the `onSplashDestroyed`
// override.
class SplashApplication : public PlainWindowApplication<>
{
public:
    using PlainWindowApplication::PlainWindowApplication;
    // Counts up over the whole run; the test that checks it expects exactly 1.
    int splashesDestroyed = 0;

protected:
    void onSplashDestroyed() override { ++splashesDestroyed; }
};

SplashApplication *application()
{
    // The cast holds because `main` constructs a `SplashApplication`.
    return static_cast<SplashApplication *>(QCoreApplication::instance());
}

KelSplash *showSplash(bool waitForMainWindow, int minDurationMs = 2000)
{
    // The default minimum of 2000 ms matches the `m_now = 2000` the tests assign to reach it.
    // `waitForMainWindow` decides whether the splash holds on until the main window exists and
    // then shows it.
    return application()->showSplash(IconPath, minDurationMs, 5, 1, 3, QString(), 12,
                                     waitForMainWindow, QPoint(), QPoint(), QColor(), QColor(),
                                     false);
}

void tick(KelSplash *splash)
{
    // The timer is found by object name among the splash's children, so the step can be driven
    // without waiting real time.
    auto *timer = splash->findChild<QTimer *>(QStringLiteral("KelSplashAnimationTimer"));
    QVERIFY(timer);
    // Invoking the `timeout` signal runs its connected slots synchronously, so the animation
    // advances exactly one step per call.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

} // namespace

// Runs at a device pixel ratio of 2 (see main()).
class tst_KelSplash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadingDotsCycle();
    void mainWindowMadeBeforeTheMinimumTimeShowsThen();
    void mainWindowMadeAfterTheMinimumTimeShowsAtOnce();
    void withoutWaitingTheSplashJustCloses();
    void placement_data();
    void placement();
    void textsFollowThePixmapAtTheScreenRatio();
    void savedScreen_data();
    void savedScreen();

private:
    // Fake time in milliseconds, read by every splash through the clock installed in `init`.
    qint64 m_now = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KelSettings> m_settings;
};

void tst_KelSplash::init()
{
    m_now = 0;
    // The lambda captures `this`, so `cleanup` must replace it with an empty clock before the test
    // object can go away.
    KelSplash::setClock([this] { return m_now; });
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<KelSettings>(m_dir->filePath(QStringLiteral("kel.ini")),
                                               QSettings::IniFormat);
    application()->setSettings(m_settings.get());
}

void tst_KelSplash::cleanup()
{
    // Deleting null is a no-op, so this also covers tests whose splash has already closed itself.
    delete application()->splash();
    // A fresh main window for every test.
    delete kelUi()->mainWindow();
    // Cleared before the settings and directory are reset, so no splash still reads the captured
    // `m_now`.
    KelSplash::setClock({});
    m_settings.reset();
    m_dir.reset();
}

void tst_KelSplash::loadingDotsCycle()
{
    KelSplash splash(QRect(), QPixmap(200, 100), QStringLiteral("1.0"), 2000, 60000, 1, 3, false,
                     QPoint(), QPoint(), QColor(), QColor(), false);
    // Nothing has been drawn yet: the first step needs the event loop, which `QTRY_COMPARE` runs.
    QVERIFY(splash.loadingText().isEmpty());
    // The first step comes at once.
    QTRY_COMPARE(splash.loadingText(), QStringLiteral("Loading."));
    const QStringList expected{QStringLiteral("Loading.."), QStringLiteral("Loading..."),
                               QStringLiteral("Loading."), QStringLiteral("Loading..")};
    for (const QString &text : expected) {
        // Each tick adds one dot; after three dots the sequence wraps back to one.
        tick(&splash);
        QCOMPARE(splash.loadingText(), text);
    }
}

void tst_KelSplash::mainWindowMadeBeforeTheMinimumTimeShowsThen()
{
    // A `QPointer` turns null when the splash deletes itself, which is how the later
    // `QTRY_VERIFY(!splash)` detects that it closed.
    QPointer<KelSplash> splash = showSplash(true);
    QVERIFY(splash);
    QCOMPARE(application()->splash(), splash.data());
    QVERIFY(application()->isSplashVisible());

    KelUi *ui = kelUi();
    ui->setupMainWindow();
    KelWindow *main = ui->mainWindow();
    QVERIFY(main);
    // Several steps go by; the time has not passed yet.
    QTRY_COMPARE(splash->loadingText(), QStringLiteral("Loading..."));
    QTRY_COMPARE(splash->loadingText(), QStringLiteral("Loading."));
    QVERIFY(main->isHidden());
    QVERIFY(splash->isVisible());

    // The spy is made before time passes, so the first show of the main window is caught.
    QSignalSpy firstShow(ui, &KelUi::mainWindowShowedFirstTimeInCurrentSession);
    // 2000 equals the minimum duration; the next animation step sees it, shows the main window and
    // then removes the splash.
    m_now = 2000;
    QTRY_VERIFY(main->isVisible());
    QTRY_VERIFY(!splash);
    QVERIFY(!application()->splash());
    QCOMPARE(application()->splashesDestroyed, 1);
    QTRY_COMPARE(firstShow.count(), 1);
}

void tst_KelSplash::mainWindowMadeAfterTheMinimumTimeShowsAtOnce()
{
    QPointer<KelSplash> splash = showSplash(true);
    // The clock already passes the minimum before any main window exists.
    m_now = 5000;
    // The next step notices the time; the splash stays for the window.
    const QString before = splash->loadingText();
    // A changed text proves at least one step ran with the clock past the minimum; the splash
    // still stays up, waiting for the window.
    QTRY_VERIFY(splash->loadingText() != before);
    QVERIFY(splash->isVisible());

    KelUi *ui = kelUi();
    bool exposedWhenClosed = false;
    // Records, at the moment of destruction, whether the main window's native window was exposed;
    // a missing handle counts as not exposed.
    connect(splash, &QObject::destroyed, this, [&exposedWhenClosed, ui] {
        QWindow *window = ui->mainWindow()->windowHandle();
        exposedWhenClosed = window && window->isExposed();
    });
    ui->setupMainWindow();
    // With the time already passed, setting up the main window shows it immediately.
    QVERIFY(ui->mainWindow()->isVisible());
    // It goes once the window is on screen, the GUI thread running on
    // meanwhile.
    QTRY_VERIFY(!splash);
    QVERIFY(exposedWhenClosed);
}

void tst_KelSplash::withoutWaitingTheSplashJustCloses()
{
    QPointer<KelSplash> splash = showSplash(false);
    kelUi()->setupMainWindow();
    m_now = 2000;
    // Without waiting for the main window, the splash closes on its own once the minimum time
    // passes.
    QTRY_VERIFY(!splash);
    // This splash never shows the main window; it stays hidden.
    QVERIFY(kelUi()->mainWindow()->isHidden());
}

void tst_KelSplash::placement_data()
{
    QTest::addColumn<QRect>("screenGeometry");
    QTest::addColumn<QPoint>("expectedCentre");

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // A rectangle inside the available area: the splash is centred on it.
    const QRect inside(available.topLeft() + QPoint(10, 20), QSize(200, 100));
    QTest::newRow("on a screen") << inside << inside.center();
    // A rectangle 5000 pixels right of the available area lies on no screen, so the splash falls
    // back to the centre of the primary screen's available area.
    QTest::newRow("on no screen: the primary's available area")
            << QRect(available.right() + 5000, 100, 640, 480) << available.center();
}

void tst_KelSplash::placement()
{
    QFETCH(QRect, screenGeometry);
    QFETCH(QPoint, expectedCentre);

    KelSplash splash(screenGeometry, QPixmap(120, 80), QStringLiteral("1.0"), 2000, 60000, 0, 0,
                     false, QPoint(), QPoint(), QColor(), QColor(), false);
    // Only the centre is compared, because the size comes from the pixmap.
    QCOMPARE(splash.geometry().center(), expectedCentre);
}

void tst_KelSplash::textsFollowThePixmapAtTheScreenRatio()
{
    // Guard: the expected positions below assume a ratio of 2.
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    // 800 x 600 device pixels show as 400 x 300 at ratio 2: the version
    // ends 20 pixels inside that area's bottom-right corner.
    QPixmap pixmap(800, 600);
    // A black background, a transparent first colour and a red second colour make only the drawn
    // text red.
    pixmap.fill(Qt::black);
    KelSplash splash(QRect(), pixmap, QStringLiteral("1.0"), 2000, 60000, 0, 0, false, QPoint(),
                     QPoint(), QColor(Qt::transparent), QColor(Qt::red), false);
    const QImage image = splash.grab().toImage();
    const double ratio = image.devicePixelRatio();
    QRect text;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Picks strongly red pixels, including anti-aliased ones. Each is mapped to logical
            // coordinates; for example, device pixel (759, 559) becomes (379, 279).
            if (c.red() > 128 && c.green() < 64)
                text |= QRect(QPoint(x / ratio, y / ratio), QSize(1, 1));
        }
    }
    QVERIFY(!text.isEmpty());
    // 400 − 20 gives the upper bound of 380; the lower bounds leave room for glyph shapes and
    // anti-aliasing.
    QVERIFY2(text.right() <= 380 && text.right() >= 370, qPrintable(QString::number(text.right())));
    QVERIFY2(text.bottom() <= 280 && text.bottom() >= 265,
             qPrintable(QString::number(text.bottom())));
}

void tst_KelSplash::savedScreen_data()
{
    QTest::addColumn<int>("lastScreen");
    QTest::addColumn<bool>("warned");
    // Row 0 is the primary screen, which exists, so no warning is expected.
    QTest::newRow("the saved screen") << 0 << false;
    // Both warned rows expect the same message with their own number, and the splash falls back to
    // the primary screen.
    QTest::newRow("a screen no longer attached") << 2 << true;
    QTest::newRow("a negative number") << -1 << true;
}

void tst_KelSplash::savedScreen()
{
    QFETCH(int, lastScreen);
    QFETCH(bool, warned);

    m_settings->setLastScreen(lastScreen);
    if (warned) {
        // The expected message must be registered before `showSplash` emits it.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("No screen found for previous saved main "
                                                       "window pos. Use default screen. Old "
                                                       "screen number is %1")
                                                .arg(lastScreen)));
    }
    KelSplash *splash = showSplash(false);
    QVERIFY(splash);
    QCOMPARE(splash->screen(), QGuiApplication::primaryScreen());
    // Centred on the primary screen's full geometry, not its available area as in `placement`.
    QCOMPARE(splash->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    // The picture at its natural size, sharp at the screen's ratio.
    const KelIcon *icon = application()->iconsProvider()->icon(IconPath);
    // `size1x` is the icon's logical size; the pixmap itself carries ratio 2.
    QCOMPARE(splash->size(), icon->size1x());
    QCOMPARE(splash->pixmap().devicePixelRatio(), 2.0);
}

int main(int argc, char **argv)
{
    // Set before the application is constructed, so the offscreen screen reports a device pixel
    // ratio of 2.
    qputenv("QT_SCALE_FACTOR", "2");
    SplashApplication app(argc, argv);
    tst_KelSplash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kelsplash.moc"
