/*
 * Shows a splash picture with an animated loading text and a version string, and closes it once a
 * minimum time has passed and, when asked to, once the main window is on screen. A single-shot
 * timer drives tick(), which advances the dots and, the first time the elapsed time reaches the
 * minimum, hands over: it either closes the splash or shows the main window that kelUi() already
 * has and closes when that window is exposed, or after a timeout. When the main window does not
 * exist yet, setMainWindowIsReady() does the hand-over later. Time comes from a process-wide clock
 * that setClock() can replace for splashes made afterwards.
 */
#include "windows/kelsplash.h"

#include "kelui.h"
#include "utils/kelkitlogging.h"
#include "utils/kelwidgetsutils.h"
#include "windows/kelwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

// Defaults used when the constructor gets a null offset, so an explicit (0, 0) always selects
// them.
const QPoint DefaultLoadingTextOffset(105, 46);
const QPoint DefaultVersionTextMargin(20, 20);

// Process-wide clock set by KelSplash::setClock(); it is empty until set.
KelSplash::Clock &clockOverride()
{
    static KelSplash::Clock clock;
    return clock;
}

// Without an override, each splash counts time from its own QElapsedTimer, shared into the lambda
// so it lives as long as the clock.
KelSplash::Clock makeClock()
{
    if (clockOverride())
        return clockOverride();
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

// The screen whose available area holds the centre of geometry, else the
// primary one, whose available area then replaces geometry.
QScreen *chooseScreen(QRect *geometry)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->availableGeometry().contains(geometry->center()))
            return screen;
    }
    // The primary screen's area replaces geometry only when no screen's area holds the centre, so
    // the splash is then centred on the primary screen.
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        *geometry = primary->availableGeometry();
    return primary;
}

// How long the splash waits for the main window to be exposed, as
// QSplashScreen::finish() does.
constexpr int ExposeTimeoutMs = 1000;

} // namespace

class KelSplash::Private
{
public:
    // Milliseconds since construction, read from the splash's own clock.
    qint64 elapsed() const { return clock() - startTime; }
    void tick();
    void onMinDurationReached();
    void finishOn(KelWindow *mainWindow);
    void closeOnceExposed(KelWindow *mainWindow);

    KelSplash *q = nullptr;
    // Turns null once the splash is deleted, which lets tick() and the exposure callback notice
    // that a close has taken effect.
    QPointer<KelSplash> self;
    QString loadingText;
    QColor loadingColor;
    QRect loadingRect;
    QString versionText;
    QColor versionColor;
    QRect versionRect;
    bool versionAlignLeft = false;
    QTimer *animationTimer = nullptr;
    Clock clock;
    qint64 startTime = 0;
    int animationInterval = 0;
    int minDuration = 0;
    int minDots = 0;
    int maxDots = 0;
    int dots = 0;
    bool waitForMainWindow = false;
    bool minDurationReached = false;
    bool finished = false;
};

// With minDots 0 and maxDots 3, the text shows 0, 1, 2, 3 dots and then 0 again, since dots wraps
// to minDots once it passes maxDots.
void KelSplash::Private::tick()
{
    loadingText = QCoreApplication::translate("Application", "Loading%1")
                          .arg(QString(dots, QLatin1Char('.')));
    if (++dots > maxDots)
        dots = minDots;
    q->update();
    // The hand-over runs once only, at the first tick at or past the minimum duration, so the
    // minimum is met to within one animation interval.
    if (!minDurationReached && elapsed() >= minDuration) {
        minDurationReached = true;
        onMinDurationReached();
        if (!self)
            return;
    }
    // The timer is single-shot and restarted here, so the interval counts from the end of each
    // tick and stops for good once finished is set.
    if (!finished)
        animationTimer->start(animationInterval);
}

void KelSplash::Private::onMinDurationReached()
{
    // Without waiting for a main window, the splash simply closes at the minimum time.
    if (!waitForMainWindow) {
        qCInfo(lcKelApp) << "Splash min wait time is reached and app is ready. No need to show "
                            "mainwindow, simply close splash";
        finished = true;
        animationTimer->stop();
        q->close();
        return;
    }
    qCInfo(lcKelApp)
            << "Splash min wait time is reached and app is ready. Show existing mainWindow or "
               "create it";
    KelUi *ui = kelUi();
    KelWindow *mainWindow = ui ? ui->mainWindow() : nullptr;
    // The animation keeps running, and setMainWindowIsReady() finishes the splash later.
    if (!mainWindow) {
        qCInfo(lcKelApp) << "Main window still not exists";
        return;
    }
    qCInfo(lcKelApp) << "Main window already exists. Finish splash using" << mainWindow;
    finishOn(mainWindow);
}

// Marks the splash finished so neither tick() nor setMainWindowIsReady() hand over a second time;
// a null window just closes the splash.
void KelSplash::Private::finishOn(KelWindow *mainWindow)
{
    finished = true;
    animationTimer->stop();
    if (!mainWindow) {
        q->close();
        return;
    }
    mainWindow->showWithStrategy(KelWindow::NoChange);
    closeOnceExposed(mainWindow);
}

// As QSplashScreen::finish(), but without holding the GUI thread in its
// 10-ms sleeps until the window is on screen.
void KelSplash::Private::closeOnceExposed(KelWindow *mainWindow)
{
    // The callback holds a QPointer, so it does nothing if the splash has already been deleted.
    KelUtils::callOnceExposed(mainWindow, [splash = self] {
        if (splash)
            splash->close();
    });
    // Fallback close for a window that never gets exposed; having q as context drops the call if
    // the splash is destroyed first.
    QTimer::singleShot(ExposeTimeoutMs, q, [this] { q->close(); });
}

KelSplash::KelSplash(QRect screenGeometry, const QPixmap &pixmap, const QString &version,
                     int minDurationMs, int animationIntervalMs, int minDots, int maxDots,
                     bool waitForMainWindow, QPoint loadingTextOffset, QPoint versionTextOffset,
                     QColor loadingTextColor, QColor versionTextColor, bool versionAlignLeft)
    : QSplashScreen(pixmap), d(std::make_unique<Private>())
{
    d->q = this;
    d->self = this;

    // May replace screenGeometry with the primary screen's available area, which then decides
    // where the splash is centred.
    QScreen *screen = chooseScreen(&screenGeometry);
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    // The pixmap's device pixels as the screen shows them.
    const QRect logical = QRectF(0, 0, pixmap.width() / ratio, pixmap.height() / ratio)
                                  .toAlignedRect();

    d->loadingColor = loadingTextColor.isValid() ? loadingTextColor : QColor(Qt::white);
    const QPoint loadingOffset = loadingTextOffset.isNull() ? DefaultLoadingTextOffset
                                                            : loadingTextOffset;
    // The loading text is drawn bottom-left in this rect: with a 400x250 logical pixmap and the
    // default offset, it starts at x 105 and ends 46 above the bottom.
    d->loadingRect = logical.adjusted(loadingOffset.x(), 0, 0, -loadingOffset.y());

    d->versionText = QStringLiteral("v%1").arg(version);
    d->versionColor = versionTextColor.isValid() ? versionTextColor : QColor(Qt::white);
    d->versionAlignLeft = versionAlignLeft;
    // A null offset uses the default margins, which inset the right and bottom edges by 20
    // whichever side the text is aligned to.
    if (versionTextOffset.isNull()) {
        d->versionRect = logical.adjusted(0, 0, -DefaultVersionTextMargin.x(),
                                          -DefaultVersionTextMargin.y());
    } else if (versionAlignLeft) {
        d->versionRect = logical.adjusted(versionTextOffset.x(), 0, 0, -versionTextOffset.y());
    } else {
        d->versionRect = logical.adjusted(0, 0, -versionTextOffset.x(), -versionTextOffset.y());
    }

    d->animationInterval = animationIntervalMs;
    d->minDuration = minDurationMs;
    d->minDots = minDots;
    d->maxDots = maxDots;
    d->dots = minDots;
    d->waitForMainWindow = waitForMainWindow;
    d->clock = makeClock();
    // Elapsed time is measured from here, not from the first paint.
    d->startTime = d->clock();
    d->animationTimer = new QTimer(this);
    d->animationTimer->setObjectName(QStringLiteral("KelSplashAnimationTimer"));
    d->animationTimer->setSingleShot(true);
    // Zero interval: the first tick, which sets the first loading text, runs at the next pass of
    // the event loop.
    d->animationTimer->start(0);

    setAttribute(Qt::WA_DeleteOnClose);
    // The splash closing before the main window shows must not end the
    // program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The frame's centre is placed on the chosen geometry's centre; an invalid geometry leaves the
    // splash where QSplashScreen put it.
    if (screenGeometry.isValid()) {
        QRect frame = geometry();
        frame.moveCenter(screenGeometry.center());
        move(frame.topLeft());
    }
    connect(d->animationTimer, &QTimer::timeout, this, [this] { d->tick(); });
}

KelSplash::~KelSplash() = default;

// Before the minimum time has passed this does nothing, and the mainWindow passed in is not kept.
void KelSplash::setMainWindowIsReady(KelWindow *mainWindow)
{
    // Until then the tick hands over when the time has passed.
    if (!d->minDurationReached)
        return;
    qCInfo(lcKelApp) << "Main window was created. Finish splash using" << mainWindow;
    d->finishOn(mainWindow);
}

QString KelSplash::loadingText() const
{
    return d->loadingText;
}

// Applies only to splashes constructed afterwards, since each one takes its clock at construction.
void KelSplash::setClock(Clock clock)
{
    clockOverride() = std::move(clock);
}

void KelSplash::drawContents(QPainter *painter)
{
    // A colour with zero alpha hides its text altogether, since no pen is set and nothing is
    // drawn.
    if (d->loadingColor.alpha() > 0) {
        painter->setPen(d->loadingColor);
        painter->drawText(d->loadingRect, Qt::AlignLeft | Qt::AlignBottom, d->loadingText);
    }
    if (d->versionColor.alpha() > 0) {
        painter->setPen(d->versionColor);
        const Qt::Alignment horizontal = d->versionAlignLeft ? Qt::AlignLeft : Qt::AlignRight;
        painter->drawText(d->versionRect, Qt::AlignBottom | horizontal, d->versionText);
    }
}

#include "moc_kelsplash.cpp"
