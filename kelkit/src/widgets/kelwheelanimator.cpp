/*
 * Smooths wheel scrolling for a scroll area. While enabled, an event filter on the viewport
 * swallows each wheel event and turns it into a pending step. A precise timer then sends a stream
 * of small synthetic wheel events to one of the area's scroll bars. Each pending step spreads its
 * delta over stepsPerEvent ticks along a smoothing curve, and all pending steps add their shares
 * into one event per tick, so fast wheeling overlaps. Frequent events enlarge each step, and late
 * ticks catch up by running several rounds.
 */
#include "widgets/kelwheelanimator.h"

#include "utils/kelkitlogging.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <deque>

namespace {

// Ticks further apart than this are late; late ticks run more rounds.
constexpr qint64 LateTickMs = 32;
// Wheel events within this window accelerate the scroll.
constexpr qint64 AccelerationWindowMs = 500;
// This is the count of recent events at which acceleration reaches its full ratio; five events
// give 5 / 15, a third of it.
constexpr double FullAccelerationEvents = 15.0;

enum SmoothingMode { Constant = 0, Linear = 1, Quadratic = 2, Cosine = 3 };

struct PendingStep
{
    double delta;
    int stepsLeft;
};

Qt::Orientation orientationOf(const QWheelEvent &event)
{
    const QPoint angle = event.angleDelta();
    return qAbs(angle.x()) > qAbs(angle.y()) ? Qt::Horizontal : Qt::Vertical;
}

int deltaOf(const QWheelEvent &event)
{
    return orientationOf(event) == Qt::Horizontal ? event.angleDelta().x() : event.angleDelta().y();
}

bool isUsable(const QScrollBar *bar)
{
    return bar && bar->maximum() >= 1;
}

} // namespace

class KelWheelAnimator::Private
{
public:
    explicit Private(KelWheelAnimator *q) : q(q) { }

    void addWheelEvent(const QWheelEvent &event);
    void tick();
    double share(const PendingStep &step) const;
    QScrollBar *targetBar() const;
    void stop();

    KelWheelAnimator *q;
    QPointer<QWidget> watched;
    QPointer<QScrollBar> horizontalBar;
    QPointer<QScrollBar> verticalBar;
    std::unique_ptr<QWheelEvent> lastWheelEvent;
    QTimer *stepTimer = nullptr;
    QElapsedTimer tickClock;
    int roundsPerTick = 1;
    bool enabled = true;
    int framesPerSecond = 120;
    int durationMs = 200;
    int smoothingMode = Cosine;
    bool swapOrientation = false;
    bool reverseDirection = false;
    double accelerationRatio = 2.5;
    double stepRatio = 1.0;
    int stepsPerEvent = 1;
    std::deque<PendingStep> pending;
    std::deque<qint64> recentEventTimes;
};

void KelWheelAnimator::Private::addWheelEvent(const QWheelEvent &event)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    recentEventTimes.push_back(now);
    while (!recentEventTimes.empty() && now - recentEventTimes.front() > AccelerationWindowMs)
        recentEventTimes.pop_front();
    const double acceleration = qMin(1.0, double(recentEventTimes.size()) / FullAccelerationEvents);

    lastWheelEvent = std::make_unique<QWheelEvent>(event);
    // With the defaults, 200 ms at 120 frames per second, each step runs over 24 ticks, and the
    // timer below fires every 1000 / 120 = 8 ms.
    stepsPerEvent = qMax(1, durationMs * framesPerSecond / 1000);

    double delta = deltaOf(event) * stepRatio;
    // Example: an acceleration of 1/3 with the default ratio 2.5 adds 2.5 / 3 of the delta, about
    // 1.83 times the delta in all.
    if (accelerationRatio > 0.0)
        delta += accelerationRatio * delta * acceleration;
    if (reverseDirection)
        delta = -delta;

    if (pending.empty()) {
        tickClock.invalidate();
        roundsPerTick = 1;
    }
    pending.push_back({delta, stepsPerEvent});
    stepTimer->start(1000 / framesPerSecond);
}

// Gives the part of a step's delta for its current tick. x is the distance from the middle of the
// step's run, so every curve but Constant is small at both ends and peaks halfway. Over the 24
// default ticks the parts add up to about the whole delta. In Cosine mode the first part is 0 and
// the peak is delta / 12. While disabled every part is 0, so queued steps drain without scrolling.
double KelWheelAnimator::Private::share(const PendingStep &step) const
{
    if (!enabled)
        return 0.0;
    const double total = stepsPerEvent;
    const double half = total / 2.0;
    const double x = std::abs((total - step.stepsLeft) - half);
    const double d = step.delta;
    switch (smoothingMode) {
    case Constant:
        return d / total;
    case Linear:
        return (2.0 * d / total) * (half - x) / half;
    case Quadratic:
        return (1.0 - x * x / half / half) * (0.75 / half) * d;
    case Cosine:
        return ((std::cos(x * M_PI / half) + 1.0) / (2.0 * half)) * d;
    default:
        return 0.0;
    }
}

QScrollBar *KelWheelAnimator::Private::targetBar() const
{
    // Falls back to the other bar when the preferred one cannot move (maximum below 1), and
    // returns none when neither can.
    Qt::Orientation orientation = orientationOf(*lastWheelEvent);
    if (swapOrientation)
        orientation = orientation == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
    QScrollBar *preferred = orientation == Qt::Horizontal ? horizontalBar : verticalBar;
    QScrollBar *other = orientation == Qt::Horizontal ? verticalBar : horizontalBar;
    if (isUsable(preferred))
        return preferred;
    return isUsable(other) ? other : nullptr;
}

void KelWheelAnimator::Private::tick()
{
    if (!lastWheelEvent) {
        pending.clear();
        stepTimer->stop();
        qCWarning(lcKelWidgets) << "Something wrong, null lastWheelEvent";
        return;
    }

    if (!tickClock.isValid()) {
        roundsPerTick = 1;
    } else if (tickClock.elapsed() > LateTickMs) {
        // Example: a tick 70 ms after the last gives lateness 2, so 1 round becomes 8. Rounds
        // never exceed stepsPerEvent and drop back to 1 only when the queue empties. Each round
        // takes one step from every unfinished entry.
        const qint64 lateness = qMin<qint64>(tickClock.elapsed() / LateTickMs, 16);
        // More rounds than an entry has steps would change nothing.
        roundsPerTick = int(qMin<qint64>(lateness * 4 * roundsPerTick, stepsPerEvent));
    }

    double sum = 0.0;
    for (int round = 0; round < roundsPerTick; ++round) {
        bool stepped = false;
        for (PendingStep &step : pending) {
            if (step.stepsLeft <= 0)
                continue;
            sum += share(step);
            --step.stepsLeft;
            stepped = true;
        }
        if (!stepped)
            break;
    }
    // While stepsPerEvent is unchanged, entries step together and later ones start with at least
    // as many steps, so finished entries gather at the front.
    while (!pending.empty() && pending.front().stepsLeft <= 0)
        pending.pop_front();

    if (QScrollBar *bar = targetBar()) {
        // Rounds half up: 2.5 sends 3 and -2.5 sends -2.
        const int delta = int(std::floor(sum + 0.5));
        const Qt::Orientation orientation = bar == horizontalBar ? Qt::Horizontal : Qt::Vertical;
        const QPoint angle = orientation == Qt::Horizontal ? QPoint(delta, 0) : QPoint(0, delta);
        // The event carries only an angle delta on the chosen bar's axis, plus the last real
        // event's positions, buttons and modifiers. It is delivered to the bar synchronously.
        QWheelEvent event(lastWheelEvent->position(), lastWheelEvent->globalPosition(), QPoint(),
                          angle, lastWheelEvent->buttons(), lastWheelEvent->modifiers(),
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &event);
    }

    // Also with nothing to scroll, so that the timer never outlives the
    // pending steps.
    if (!pending.empty()) {
        tickClock.start();
    } else {
        stepTimer->stop();
        tickClock.invalidate();
    }
}

void KelWheelAnimator::Private::stop()
{
    if (stepTimer->isActive())
        qCWarning(lcKelWidgets) << "STOP SCROLL";
    stepTimer->stop();
    pending.clear();
}

KelWheelAnimator::KelWheelAnimator(QAbstractScrollArea *area)
    : QObject(area ? area->viewport() : nullptr), d(std::make_unique<Private>(this))
{
    // A platform may report 0 lines; that counts as 1.
    d->stepRatio = 1.0 / qMax(1, QApplication::wheelScrollLines());
    d->stepTimer = new QTimer(this);
    d->stepTimer->setTimerType(Qt::PreciseTimer);
    connect(d->stepTimer, &QTimer::timeout, this, [this] { d->tick(); });
    // The animator is parented to the viewport, so it goes with it. Without an area no filter is
    // installed and nothing is ever queued.
    if (!area) {
        qCWarning(lcKelWidgets) << "KelWheelAnimator needs a scroll area";
        return;
    }
    d->watched = area->viewport();
    d->horizontalBar = area->horizontalScrollBar();
    d->verticalBar = area->verticalScrollBar();
    d->watched->installEventFilter(this);
}

KelWheelAnimator::~KelWheelAnimator()
{
    d->stop();
}

bool KelWheelAnimator::isEnabled() const
{
    return d->enabled;
}

void KelWheelAnimator::setEnabled(bool enabled)
{
    d->enabled = enabled;
}

bool KelWheelAnimator::isOrientationSwapped() const
{
    return d->swapOrientation;
}

void KelWheelAnimator::setOrientationSwapped(bool swapped)
{
    d->swapOrientation = swapped;
}

bool KelWheelAnimator::eventFilter(QObject *watched, QEvent *event)
{
    // Consumes the event so the viewport does not scroll on it as well; while disabled, wheel
    // events pass through untouched.
    if (watched == d->watched && event->type() == QEvent::Wheel && d->enabled) {
        d->addWheelEvent(*static_cast<QWheelEvent *>(event));
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_kelwheelanimator.cpp"
