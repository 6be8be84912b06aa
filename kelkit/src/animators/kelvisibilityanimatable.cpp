/*
 * Shows and hides a widget with a fade. A VisibilityAnimator, made on the first animated request,
 * runs a progress from 0 to 1 that is written as the widget's opacity: the window opacity for a
 * window, a KelGraphicsOpacityEffect otherwise. A progress of 0 hides the widget and any progress
 * above it shows it, so visibility follows the fade. When a fade ends, the plain opacity effect is
 * removed, and reaching End calls onShownAnimated. Without an animator, requests set visibility
 * directly.
 */
#include "animators/kelvisibilityanimatable.h"

#include "painting/kelgraphicsopacityeffect.h"
#include "utils/kelkitlogging.h"

#include <QDebug>
#include <QEvent>
#include <QWidget>

#include <cmath>

namespace {

// Fades in on an easing-out cubic and out on an easing-in cubic, 250 ms each, between progress 0
// and 1.
const KelAnimationParams FadeParams
        = {QEasingCurve::OutCubic, 250, QEasingCurve::InCubic, 250, 0.0, 1.0};

bool isVisibleToParent(const QWidget *widget)
{
    // True when the widget would be shown whenever its parent is, whatever the parent's own state.
    return widget->isVisibleTo(widget->parentWidget());
}

// Ends a fade: a plain opacity effect goes. Derived effects such as the
// drop shadow are the widget's own look; they stay, opaque again, so that
// the widget shows fully when it is next shown by any means.
void dropFadeEffect(QWidget *widget)
{
    auto effect = qobject_cast<KelGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect)
        return;
    // Only an exact class match marks the plain effect; subclasses fail it.
    if (effect->metaObject() == &KelGraphicsOpacityEffect::staticMetaObject) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    effect->removeForceRepaint();
    effect->setOpacity(1.0);
}

} // namespace

KelVisibilityAnimatable::KelVisibilityAnimatable(QWidget *widget) : m_widget(widget) { }

KelVisibilityAnimatable::~KelVisibilityAnimatable()
{
    // Deleting a null pointer does nothing, so an animator already gone with its widget costs
    // nothing here.
    delete m_animator.data();
}

void KelVisibilityAnimatable::setVisibleAnimated(bool visible, bool animated)
{
    // Created only for an animated request; plain requests before that set visibility directly.
    if (animated && !m_animator && m_widget)
        createAnimator();

    if (m_animator) {
        if (!animated) {
            // Without animation the progress jumps to an end, and the progress handler hides or
            // shows the widget.
            m_animator->setValue(visible ? KelPropertyAnimator::End : KelPropertyAnimator::Start,
                                 false);
        } else if (visible) {
            // Shows the widget almost transparent, so the fade starts there.
            // A hidden widget may still read as opaque (a window is), so the
            // run is first put back to its start.
            if (m_widget && !isVisibleToParent(m_widget)) {
                m_animator->jumpToStart();
                // 0.001 lies above the handler's zero threshold, so the widget is shown before the
                // fade starts.
                m_animator->setProgress(0.001);
            }
            m_animator->animateForward();
        } else {
            m_animator->animateBackward();
        }
        return;
    }

    if (m_widget)
        m_widget->setVisible(visible);
    else
        qCWarning(lcKelStyle) << "Can't change visibility, no base widget was setted";
}

void KelVisibilityAnimatable::showAnimated()
{
    setVisibleAnimated(true, true);
}

void KelVisibilityAnimatable::hideAnimated()
{
    setVisibleAnimated(false, true);
}

void KelVisibilityAnimatable::onShownAnimated() { }

KelVisibilityAnimatable::VisibilityAnimator *KelVisibilityAnimatable::visibilityAnimator() const
{
    return m_animator;
}

void KelVisibilityAnimatable::createAnimator()
{
    m_animator = new VisibilityAnimator(m_widget);
    // Using the animator as context ends these connections along with it.
    QObject::connect(m_animator, &KelProgressAnimator::started, m_animator, [this] {
        if (!m_widget)
            return;
        // Forced repaints keep the effect redrawn for the length of the fade.
        if (auto effect = qobject_cast<KelGraphicsOpacityEffect *>(m_widget->graphicsEffect()))
            effect->installForceRepaint();
    });
    QObject::connect(m_animator, &KelProgressAnimator::finished, m_animator,
                     [this](KelPropertyAnimator::Pos pos) {
                         if (m_widget)
                             dropFadeEffect(m_widget);
                         // Only a fade that ended at End counts as shown.
                         if (pos == KelPropertyAnimator::End)
                             onShownAnimated();
                     });
}

KelVisibilityAnimatable::VisibilityAnimator::VisibilityAnimator(QWidget *target)
    : KelProgressAnimator(target, FadeParams), m_target(target)
{
    // Watches the target so that a hide from outside is caught.
    target->installEventFilter(this);
    const double opacity = readOpacityFromTarget();
    setProgress(opacity);
    // A fully opaque target starts at End, so the first hide fades out instead of doing nothing.
    if (qFuzzyCompare(opacity, 1.0))
        jumpToEnd();
    connect(this, &KelProgressAnimator::progressChanged, this,
            &VisibilityAnimator::onProgressChanged);
}

KelVisibilityAnimatable::VisibilityAnimator::~VisibilityAnimator() = default;

double KelVisibilityAnimatable::VisibilityAnimator::readOpacityFromTarget()
{
    if (!m_target)
        return 1.0;
    double opacity = 1.0;
    if (m_target->isWindow()) {
        opacity = m_target->windowOpacity();
    } else if (auto effect = qobject_cast<KelGraphicsOpacityEffect *>(m_target->graphicsEffect())) {
        opacity = effect->opacity();
    } else if (!m_target->graphicsEffect()) {
        // A widget without any effect gets an opacity effect at 1 if it shows and at 0 if it is
        // hidden, so its start state matches.
        opacity = isVisibleToParent(m_target) ? 1.0 : 0.0;
        (new KelGraphicsOpacityEffect(m_target))->setOpacity(opacity);
    } else {
        // Any other effect is left alone, and the widget is read as opaque.
        qCCritical(lcKelStyle) << "Change opacity for" << m_target << "is not implemented";
        return 1.0;
    }
    if (opacity < 0.0 || opacity > 1.0) {
        qCCritical(lcKelStyle) << "Opacity is out of range" << opacity << "for" << m_target;
        return 1.0;
    }
    return opacity;
}

void KelVisibilityAnimatable::VisibilityAnimator::writeOpacityToTarget(double opacity)
{
    if (!m_target)
        return;
    if (m_target->isWindow()) {
        m_target->setWindowOpacity(opacity);
        return;
    }
    auto effect = qobject_cast<KelGraphicsOpacityEffect *>(m_target->graphicsEffect());
    // An effect of another kind is never replaced.
    if (!effect && m_target->graphicsEffect()) {
        qCCritical(lcKelStyle) << "Cant apply opacity for:" << m_target;
        return;
    }
    if (!effect)
        effect = new KelGraphicsOpacityEffect(m_target);
    effect->setOpacity(opacity);
}

void KelVisibilityAnimatable::VisibilityAnimator::onProgressChanged(double progress)
{
    if (!m_target)
        return;
    // Clamped so that values outside 0..1 never reach the opacity.
    progress = qBound(0.0, progress, 1.0);
    writeOpacityToTarget(progress);
    if (std::abs(progress) <= 1e-12) {
        // A fade-in starting from 0 keeps the widget shown.
        if (!(isAnimating() && direction() == KelPropertyAnimator::End))
            m_target->hide();
    } else if (!isVisibleToParent(m_target)) {
        // Any progress above 0 makes the widget shown, which is how a fade-in starts.
        m_target->show();
    }
}

bool KelVisibilityAnimatable::VisibilityAnimator::eventFilter(QObject *watched, QEvent *event)
{
    // An explicit hide ends any fade-in.
    if (watched == m_target && event->type() == QEvent::HideToParent)
        jumpToStart();
    // The event goes on to the base filter.
    return KelProgressAnimator::eventFilter(watched, event);
}
