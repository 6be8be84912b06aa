/*
 * Drives a 0-to-1 disabled progress for one widget through a KelPropertyAnimator. A change of the
 * disabled flag moves the disabledProgress property to End (disabled) or Start (enabled). The
 * animator writes each step back through setDisabledProgress, which repaints the widget and emits
 * the change. With a watch mode other than WatchNothing, an event filter follows the widget's
 * enabled state; otherwise callers use setDisabled. applyStyle re-reads the curves and, unless set
 * by hand, the opacity factor.
 */
#include "animators/keldisabledstateanimator.h"

#include "animators/kelpropertyanimator.h"
#include "styles/kelstyle.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Must equal the Q_PROPERTY name, since the animator finds the property by this name on the
// meta-object.
constexpr char DisabledProgress[] = "disabledProgress";

} // namespace

class KelDisabledStateAnimator::Private
{
public:
    int watchMode = WatchNothing;
    // Null once the widget is deleted, so repaints and filter removal skip it.
    QPointer<QWidget> widget;
    KelPropertyAnimator *animator = nullptr;
    bool animated = true;
    bool customOpacity = false;
    // The last state asked for; the progress may still be moving toward it.
    bool disabled = false;
    double opacityFactor = 0.0;
    double disabledProgress = 0.0;
};

KelDisabledStateAnimator::KelDisabledStateAnimator(int watchMode, QObject *parent)
    : QObject(parent), KelStyleable(-1), d(std::make_unique<Private>())
{
    d->watchMode = watchMode;
    d->animator = new KelPropertyAnimator(this);
    d->opacityFactor = kelStyle()->opacity(KelStyle::OP_Disabled);
    d->animator->setupAnimation(this, DisabledProgress,
                                kelStyle()->animationParams(KelStyle::AN_Disabled));
}

KelDisabledStateAnimator::~KelDisabledStateAnimator() = default;

void KelDisabledStateAnimator::setWidget(QWidget *widget)
{
    // The old widget stops feeding events here before the new one is taken.
    if (d->widget)
        d->widget->removeEventFilter(this);
    d->widget = widget;
    if (!widget)
        return;
    if (d->watchMode != WatchNothing)
        widget->installEventFilter(this);
    const bool disabled = !widget->isEnabled();
    // A state equal to the stored one is not moved again, so a first widget that is enabled leaves
    // the progress at 0.
    if (disabled != d->disabled) {
        d->disabled = disabled;
        moveState(DisabledProgress, disabled, widget->isVisible() && d->animated);
    }
}

QWidget *KelDisabledStateAnimator::widget() const
{
    return d->widget;
}

void KelDisabledStateAnimator::setDisabled(bool disabled, bool animated)
{
    // Repeating a state neither restarts nor redirects a run.
    if (d->disabled == disabled)
        return;
    d->disabled = disabled;
    moveState(DisabledProgress, disabled, animated);
}

double KelDisabledStateAnimator::disabledProgress() const
{
    return d->disabledProgress;
}

void KelDisabledStateAnimator::setDisabledProgress(double progress)
{
    if (storeProgress(d->disabledProgress, progress))
        emit disabledProgressChanged(progress);
}

bool KelDisabledStateAnimator::isDisabledActive() const
{
    // Any progress above about zero counts, so a fade back to enabled stays active until it lands.
    return qAbs(d->disabledProgress) > 1e-12;
}

double KelDisabledStateAnimator::disabledOpacity() const
{
    // With a factor of 0.6, half way gives 1 - 0.5 x 0.6 = 0.7, and fully disabled gives 0.4.
    return 1.0 - d->disabledProgress * d->opacityFactor;
}

void KelDisabledStateAnimator::setDisabledOpacity(double factor)
{
    d->opacityFactor = factor;
    d->customOpacity = true;
}

bool KelDisabledStateAnimator::isAnimationEnabled() const
{
    return d->animated;
}

void KelDisabledStateAnimator::setAnimationEnabled(bool enabled)
{
    d->animated = enabled;
}

void KelDisabledStateAnimator::applyStyle()
{
    if (!d->customOpacity)
        d->opacityFactor = kelStyle()->opacity(KelStyle::OP_Disabled);
    d->animator->setupAnimation(this, DisabledProgress,
                                kelStyle()->animationParams(KelStyle::AN_Disabled));
}

bool KelDisabledStateAnimator::eventFilter(QObject *watched, QEvent *event)
{
    // EnabledChange is delivered after the change, so isEnabled already reads the new state.
    if (d->watchMode != WatchNothing && watched == d->widget
        && event->type() == QEvent::EnabledChange) {
        const bool disabled = !d->widget->isEnabled();
        if (disabled != d->disabled) {
            d->disabled = disabled;
            moveState(DisabledProgress, disabled, d->widget->isVisible() && d->animated);
        }
    }
    // The event is passed on, never swallowed.
    return QObject::eventFilter(watched, event);
}

int KelDisabledStateAnimator::watchMode() const
{
    return d->watchMode;
}

KelPropertyAnimator *KelDisabledStateAnimator::propertyAnimator() const
{
    return d->animator;
}

void KelDisabledStateAnimator::moveState(const char *prop, bool on, bool animated)
{
    // Animating needs both the caller's wish and the animator-wide switch.
    d->animator->setValue(prop, on ? KelPropertyAnimator::End : KelPropertyAnimator::Start,
                          animated && d->animated);
}

bool KelDisabledStateAnimator::storeProgress(double &progress, double value)
{
    // An equal value causes no repaint and no signal.
    if (qFuzzyCompare(progress, value))
        return false;
    progress = value;
    if (d->widget)
        d->widget->update();
    return true;
}

#include "moc_keldisabledstateanimator.cpp"
