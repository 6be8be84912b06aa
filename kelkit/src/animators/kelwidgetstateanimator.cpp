/*
 * Adds hovered, pressed and checked progress to the disabled animator, each a property that the
 * shared KelPropertyAnimator runs between Start and End on the style's curves. A state setter
 * stores the flag and moves its property; the animator then writes through the matching progress
 * setter, which repaints and emits. In WatchAll mode the event filter maps focus to checked, and
 * enter and leave to hovered. animatedStateColor mixes a KelStateColors set from all four
 * progresses for painting.
 */
#include "animators/kelwidgetstateanimator.h"

#include "animators/kelpropertyanimator.h"
#include "styles/kelstyle.h"
#include "utils/kelcolorutils.h"
#include "utils/kelstatecolors.h"

#include <QEvent>
#include <QWidget>

namespace {

// Each must name a readable property of this class, since the animator looks them up on the
// meta-object.
constexpr char HoveredProgress[] = "hoveredProgress";
constexpr char PressedProgress[] = "pressedProgress";
constexpr char CheckedProgress[] = "checkedProgress";

} // namespace

class KelWidgetStateAnimator::Private
{
public:
    bool hovered = false;
    bool pressed = false;
    bool checked = false;
    // Set when a caller gave its own params; applyStyle then keeps them.
    bool customHoveredParams = false;
    bool customCheckedParams = false;
    double hoveredProgress = 0.0;
    double pressedProgress = 0.0;
    double checkedProgress = 0.0;
};

KelWidgetStateAnimator::KelWidgetStateAnimator(int watchMode, QObject *parent)
    : KelDisabledStateAnimator(watchMode, parent), d(std::make_unique<Private>())
{
    // The base has already set up the disabled progress on the same animator.
    const KelStyle *style = kelStyle();
    propertyAnimator()->setupAnimation(this, HoveredProgress,
                                       style->animationParams(KelStyle::AN_Hovered));
    propertyAnimator()->setupAnimation(this, PressedProgress,
                                       style->animationParams(KelStyle::AN_Pressed));
    propertyAnimator()->setupAnimation(this, CheckedProgress,
                                       style->animationParams(KelStyle::AN_Checked));
}

KelWidgetStateAnimator::~KelWidgetStateAnimator() = default;

void KelWidgetStateAnimator::setHovered(bool hovered, bool animated)
{
    // Repeating the current state starts nothing.
    if (d->hovered == hovered)
        return;
    d->hovered = hovered;
    moveState(HoveredProgress, hovered, animated);
}

void KelWidgetStateAnimator::setPressed(bool pressed, bool animated)
{
    if (d->pressed == pressed)
        return;
    d->pressed = pressed;
    moveState(PressedProgress, pressed, animated);
}

void KelWidgetStateAnimator::setChecked(bool checked, bool animated)
{
    if (d->checked == checked)
        return;
    d->checked = checked;
    moveState(CheckedProgress, checked, animated);
}

bool KelWidgetStateAnimator::isChecked() const
{
    return d->checked;
}

bool KelWidgetStateAnimator::isPressed() const
{
    return d->pressed;
}

double KelWidgetStateAnimator::hoveredProgress() const
{
    return d->hoveredProgress;
}

void KelWidgetStateAnimator::setHoveredProgress(double progress)
{
    if (storeProgress(d->hoveredProgress, progress))
        emit hoveredProgressChanged(progress);
}

double KelWidgetStateAnimator::pressedProgress() const
{
    return d->pressedProgress;
}

void KelWidgetStateAnimator::setPressedProgress(double progress)
{
    if (storeProgress(d->pressedProgress, progress))
        emit pressedProgressChanged(progress);
}

double KelWidgetStateAnimator::checkedProgress() const
{
    return d->checkedProgress;
}

void KelWidgetStateAnimator::setCheckedProgress(double progress)
{
    if (storeProgress(d->checkedProgress, progress))
        emit checkedProgressChanged(progress);
}

bool KelWidgetStateAnimator::isHoverActive() const
{
    // Any nonzero progress counts, so a fade out of hover stays active until it lands.
    return qAbs(d->hoveredProgress) > 1e-12;
}

bool KelWidgetStateAnimator::isPressActive() const
{
    return qAbs(d->pressedProgress) > 1e-12;
}

void KelWidgetStateAnimator::setHoveredParams(const KelAnimationParams &params)
{
    d->customHoveredParams = true;
    // Takes effect at once through setupAnimation, even in the middle of a run.
    propertyAnimator()->setupAnimation(this, HoveredProgress, params);
}

void KelWidgetStateAnimator::setCheckedParams(const KelAnimationParams &params)
{
    d->customCheckedParams = true;
    propertyAnimator()->setupAnimation(this, CheckedProgress, params);
}

void KelWidgetStateAnimator::applyStyle()
{
    // The base refreshes the disabled curves and opacity first.
    KelDisabledStateAnimator::applyStyle();
    const KelStyle *style = kelStyle();
    if (!d->customHoveredParams)
        propertyAnimator()->setupAnimation(this, HoveredProgress,
                                           style->animationParams(KelStyle::AN_Hovered));
    // Pressed takes no custom params, so the style always sets them.
    propertyAnimator()->setupAnimation(this, PressedProgress,
                                       style->animationParams(KelStyle::AN_Pressed));
    if (!d->customCheckedParams)
        propertyAnimator()->setupAnimation(this, CheckedProgress,
                                           style->animationParams(KelStyle::AN_Checked));
}

bool KelWidgetStateAnimator::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *target = widget();
    // Only WatchAll follows focus and hover; the base still handles enabled changes.
    if (watchMode() == WatchAll && watched == target) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Focus is shown through the checked progress.
            setChecked(true, true);
            break;
        case QEvent::FocusOut:
            setChecked(false, true);
            break;
        case QEvent::Enter:
            // Entering a disabled widget gives no hover.
            setHovered(target->isEnabled(), true);
            break;
        case QEvent::Leave:
            setHovered(false, true);
            break;
        default:
            break;
        }
    }
    // Always passes the event on to the base.
    return KelDisabledStateAnimator::eventFilter(watched, event);
}

namespace KelUtils {

QColor animatedStateColor(const KelStateColors &c, const KelWidgetStateAnimator *a)
{
    // Without an animator, the normal colour stands for every state.
    if (!a)
        return c.normal;
    const double checked = a->checkedProgress();
    // The checked progress first picks between the plain and the checked variant of each colour.
    QColor result = interpolateColor(c.normal, c.checked, checked, 1);
    // Overlays are built only while hover or press is under way; each inactive one is transparent.
    if (a->isHoverActive() || a->isPressActive()) {
        const QColor hoverOverlay = a->isHoverActive()
                ? interpolateColor(c.hovered, c.checkedHovered, checked, 1)
                : QColor(Qt::transparent);
        const QColor pressOverlay = a->isPressActive()
                ? interpolateColor(c.pressed, c.checkedPressed, checked, 1)
                : QColor(Qt::transparent);
        // The press progress moves the overlay from the hover colour toward the press colour.
        const QColor overlay = interpolateColor(hoverOverlay, pressOverlay, a->pressedProgress(), 1);
        // The overlay, blended over the base, enters only by the hover progress.
        result = interpolateColor(result, blendColors(result, overlay), a->hoveredProgress(), 1);
    }
    if (a->isDisabledActive()) {
        const QColor disabled = a->isChecked() ? c.checkedDisabled : c.disabled;
        // A visible disabled colour is reached by the disabled progress.
        if (disabled.isValid() && disabled.alpha() > 0)
            return interpolateColor(result, disabled, a->disabledProgress(), 1);
        // An invalid colour counts as opaque: fade by the disabled opacity.
        const double factor = disabled.alpha() != 0 ? a->disabledOpacity() : 0.0;
        // Alpha is scaled, not replaced: with an opacity factor of 0.6 and progress 1, an opaque
        // colour ends at alpha 0.4, and a fully transparent disabled colour drives it to 0.
        result.setAlphaF(result.alphaF() * factor);
    }
    return result;
}

} // namespace KelUtils

#include "moc_kelwidgetstateanimator.cpp"
