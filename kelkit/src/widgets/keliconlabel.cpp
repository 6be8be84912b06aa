/*
 * Provides a non-clickable counterpart of KelButton: KelButtonPainter draws the icon and text,
 * using an animator made on first use that watches all of the label's states. event() resets text
 * metrics on font changes. On the first Enter, before any animator exists, it makes one and sets
 * hover with animation, since the new animator misses that Enter. Size hints come from the
 * painter's cache, which is dropped when the geometry changes.
 */
#include "widgets/keliconlabel.h"

#include "animators/kelwidgetstateanimator.h"
#include "painting/kelicon.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "styles/kelstyle.h"

#include <QEvent>

class KelIconLabel::Private
{
public:
    KelWidgetStateAnimator *animator(KelIconLabel *owner);
    KelWidgetStateAnimator *stateAnimator = nullptr;
};

// Made on the first paint or hover: most labels of a long list are never
// shown. It starts at the label's present state without animating.
KelWidgetStateAnimator *KelIconLabel::Private::animator(KelIconLabel *owner)
{
    if (stateAnimator)
        return stateAnimator;
    // Follows hover and the enabled state; a label takes no focus, so the
    // checked state that focus would drive stays off.
    stateAnimator = new KelWidgetStateAnimator(KelWidgetStateAnimator::WatchAll, owner);
    const bool animated = stateAnimator->isAnimationEnabled();
    stateAnimator->setAnimationEnabled(false);
    stateAnimator->setWidget(owner);
    // Hover starts on only for an enabled label already under the pointer.
    stateAnimator->setHovered(owner->isEnabled() && owner->underMouse(), false);
    stateAnimator->setAnimationEnabled(animated);
    return stateAnimator;
}

KelIconLabel::KelIconLabel(int styleId, const QString &iconPath, QWidget *parent, bool noStyle)
    : KelWidget(parent), KelButtonPainter(this), KelStyleable(styleId),
      d(std::make_unique<Private>())
{
    setIcon(iconPath);
    setTextColors(KelStateColors(kelStyle()->color(KelStyle::CL_Text_Dark)));
    setSpacing(kelStyle()->metric(KelStyle::M_Button_Spacing));
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFrameSize(size());
    if (!noStyle && hasStyleId())
        applyStyle();
}

KelIconLabel::KelIconLabel(int styleId, QWidget *parent, bool noStyle)
    : KelIconLabel(styleId, QString(), parent, noStyle)
{ }

// With no style id given, the label uses WT_IconLabel and applies that style.
KelIconLabel::KelIconLabel(QWidget *parent)
    : KelIconLabel(KelStyle::WT_IconLabel, QString(), parent, false)
{ }

KelIconLabel::~KelIconLabel() = default;

void KelIconLabel::applyStyle()
{
    if (!hasStyleId())
        return;
    KelIcon *current = icon();
    kelStyle()->applyButtonStyle(this, styleId(), current ? current->path() : QString());
}

KelWidgetStateAnimator *KelIconLabel::stateAnimator() const
{
    // The const_cast is needed because this const accessor may create the animator.
    return d->animator(const_cast<KelIconLabel *>(this));
}

QSize KelIconLabel::sizeHint() const
{
    return cachedSizeHint();
}

QSize KelIconLabel::minimumSizeHint() const
{
    return cachedMinimumSizeHint();
}

void KelIconLabel::paint(KelPaintContext &ctx)
{
    KelWidgetStateAnimator *animator = d->animator(this);
    paintFrame(ctx, animator);
    paintContent(ctx, animator);
}

bool KelIconLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::FontChange)
        resetTextMetrics();
    // The animator's own filter sees the events after this one.
    if (event->type() == QEvent::Enter && !d->stateAnimator)
        d->animator(this)->setHovered(isEnabled(), true);
    return KelWidget::event(event);
}

void KelIconLabel::paintEvent(QPaintEvent *)
{
    KelPaintContext ctx(this);
    paint(ctx);
    if (KelPainting::dbgPaintKelFrame())
        KelPainting::diagPaintFramePainter(ctx, this);
    if (KelPainting::dbgPaintKelButton())
        KelPainting::diagPaintButtonPainter(ctx, this);
}

void KelIconLabel::resizeEvent(QResizeEvent *event)
{
    setFrameSize(size());
    KelWidget::resizeEvent(event);
}

void KelIconLabel::onGeometryChanged()
{
    // The cached hints are dropped so the next sizeHint() computes them again.
    dropCachedSizeHints();
}

#include "moc_keliconlabel.cpp"
