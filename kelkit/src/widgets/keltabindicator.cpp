/*
 * Draws a bar that marks the checked button of a KelExclusiveButtonGroup inside a frame widget.
 * The indicator is a mouse-transparent child of the frame, or of an ancestor of it, and keeps its
 * geometry equal to the frame's, so it can work in the frame's coordinates. Its left and right
 * edges are two separate animations, and the edge that leads in the direction of travel moves
 * faster. The bar therefore stretches toward the new tab and then pulls in behind. Resizes of the
 * frame or of a group button re-place it without animation.
 */
#include "widgets/keltabindicator.h"

#include "animators/keldisabledstateanimator.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "utils/kelcolorutils.h"
#include "utils/kelkitlogging.h"
#include "widgets/kelbutton.h"
#include "widgets/kelexclusivebuttongroup.h"

#include <QDebug>
#include <QEasingCurve>
#include <QEvent>
#include <QPointer>
#include <QVariantAnimation>
#include <QtMath>

namespace {

constexpr int LeadingEdgeMs = 150;
constexpr int TrailingEdgeMs = 400;

// Starts from the edge's current value. With animation off, or with no current value yet as on
// first placement, start and end are both set to the target and nothing runs.
void moveEdge(QVariantAnimation *animation, int target, bool animated, int duration)
{
    QVariant from = animation->currentValue();
    animation->stop();
    if (!animated || !from.isValid()) {
        animation->setStartValue(target);
        animation->setEndValue(target);
        return;
    }
    animation->setStartValue(from);
    animation->setEndValue(target);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start();
}

} // namespace

class KelTabIndicator::Private
{
public:
    // A button's rect in the frame's coordinates, which are the indicator's.
    QRect buttonRect(const KelButton *button) const;
    void followFrame(KelTabIndicator *q) const;

    Shape shape = Underline;
    int cornerRadius = 3;
    int halfThickness = 3;
    int centerX = 0;
    QColor color;
    QPointer<QWidget> frame;
    QPointer<KelExclusiveButtonGroup> group;
    QVariantAnimation *leftAnimation = nullptr;
    QVariantAnimation *rightAnimation = nullptr;
    KelDisabledStateAnimator *disabledAnimator = nullptr;
};

QRect KelTabIndicator::Private::buttonRect(const KelButton *button) const
{
    // Uses the button's own geometry, in its parent's coordinates, when there is no frame, when
    // the parent is the frame, or when the button lies outside the frame. Deeper descendants are
    // mapped into the frame.
    if (!frame || button->parentWidget() == frame || !frame->isAncestorOf(button))
        return button->geometry();
    return QRect(button->mapTo(frame, QPoint(0, 0)), button->size());
}

void KelTabIndicator::Private::followFrame(KelTabIndicator *q) const
{
    if (!frame)
        return;
    QWidget *parent = q->parentWidget();
    q->setGeometry(parent == frame ? frame->rect()
                                   : QRect(frame->mapTo(parent, QPoint(0, 0)), frame->size()));
}

KelTabIndicator::KelTabIndicator(QWidget *frame, KelExclusiveButtonGroup *group, QWidget *parent)
    : KelTabIndicator(frame, group, Underline, parent)
{ }

KelTabIndicator::KelTabIndicator(QWidget *frame, KelExclusiveButtonGroup *group, Shape shape,
                                 QWidget *parent)
    : QWidget(frame), d(std::make_unique<Private>())
{
    // The widget starts as the frame's child. A different parent is taken only if it holds the
    // frame; otherwise a warning is logged and the frame stays the parent.
    if (parent && parent != frame) {
        if (frame && parent->isAncestorOf(frame))
            setParent(parent);
        else
            qCWarning(lcKelWidgets)
                    << "KelTabIndicator: the parent must hold the frame, using the frame";
    }
    d->shape = shape;
    d->frame = frame;
    d->group = group;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    d->leftAnimation = new QVariantAnimation(this);
    d->rightAnimation = new QVariantAnimation(this);
    for (QVariantAnimation *animation : {d->leftAnimation, d->rightAnimation})
        connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    d->disabledAnimator = new KelDisabledStateAnimator(KelDisabledStateAnimator::WatchEnabled, this);
    d->disabledAnimator->setWidget(this);

    if (frame)
        frame->installEventFilter(this);
    if (group) {
        for (const QPointer<KelButton> &button : group->buttons()) {
            if (button)
                button->installEventFilter(this);
        }
        group->setTabIndicator(this);
    }
    d->followFrame(this);
    // This is the first placement, without animation. With no checked button the edges keep no
    // value, and nothing is painted.
    setTabGeometry(false);
}

KelTabIndicator::~KelTabIndicator() = default;

KelTabIndicator::Shape KelTabIndicator::shape() const
{
    return d->shape;
}

QColor KelTabIndicator::color() const
{
    return d->color;
}

void KelTabIndicator::setColor(const QColor &color)
{
    if (d->color == color)
        return;
    d->color = color;
    update();
}

void KelTabIndicator::setTabGeometry(bool animated)
{
    KelButton *button = d->group ? d->group->checkedButton() : nullptr;
    if (!button)
        return;
    const QRect geometry = d->buttonRect(button);
    const int left = geometry.left();
    // right is one past QRect::right(), so the bar is exactly as wide as the button.
    const int right = left + geometry.width();
    const int center = left + geometry.width() / 2;
    // Example: moving from a button at 0..100 to one at 200..300 moves the centre from 50 to 250,
    // so movingRight is true. The right edge reaches 300 in 150 ms while the left edge takes 400
    // ms to reach 200. An unchanged centre counts as moving left.
    const bool movingRight = d->centerX < center;
    d->centerX = center;

    moveEdge(d->leftAnimation, left, animated, movingRight ? TrailingEdgeMs : LeadingEdgeMs);
    moveEdge(d->rightAnimation, right, animated, movingRight ? LeadingEdgeMs : TrailingEdgeMs);
    update();
}

bool KelTabIndicator::eventFilter(QObject *watched, QEvent *event)
{
    // A frame move matters only when the indicator sits on an ancestor, where the frame's position
    // is part of the indicator's geometry.
    const bool frameMoved = event->type() == QEvent::Move && watched == d->frame
            && parentWidget() != d->frame;
    if (event->type() == QEvent::Resize || frameMoved) {
        if (watched == d->frame)
            d->followFrame(this);
        setTabGeometry(false);
    }
    return QWidget::eventFilter(watched, event);
}

void KelTabIndicator::paintEvent(QPaintEvent *)
{
    const QVariant leftValue = d->leftAnimation->currentValue();
    const QVariant rightValue = d->rightAnimation->currentValue();
    if (!KelUtils::isPaintable(d->color) || !leftValue.isValid() || !rightValue.isValid())
        return;
    const int a = leftValue.toInt();
    const int b = rightValue.toInt();
    const QRect contents = contentsRect();

    // Example for the underline: with contents y 0..40 and halfThickness 3, the bar spans y
    // 37..43, and 3 pixels of it show.
    QRectF bar;
    if (d->shape == FullHeight) {
        KelButton *button = d->group ? d->group->checkedButton() : nullptr;
        if (!button)
            return;
        const QRect rect = d->buttonRect(button);
        bar = QRectF(qMin(a, b), rect.y(), qAbs(b - a), rect.height());
    } else {
        // Half of the bar lies below the contents and is clipped away.
        bar = QRectF(qMin(a, b), contents.top() + contents.height() - d->halfThickness, qAbs(b - a),
                     2 * d->halfThickness);
    }

    KelPaintContext context(this);
    const double ratio = context.devicePixelRatio();
    if (!qFuzzyCompare(ratio, qRound(ratio)))
        bar = KelPainting::snapRectToPixels(bar, ratio);
    context.setClipRect(contents);
    context.setPen(Qt::NoPen);
    context.setBrush(d->color);
    // The bar fades through the disabled animator, which watches this widget's enabled state.
    context.setOpacity(d->disabledAnimator->disabledOpacity());
    KelPainting::drawRoundedRect(&context, bar, d->cornerRadius);
}

#include "moc_keltabindicator.cpp"
