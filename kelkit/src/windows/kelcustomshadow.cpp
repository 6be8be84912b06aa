/*
 * Draws a blurred shadow in a transparent margin around a window and keeps that margin in step
 * with the window. marginsFor derives the margin from the frame's shadow radius, capped by room on
 * screen. It is zero without compositing or translucency, and when the window is maximized or
 * fullscreen. updateMargins hands the margin to the platform ShadowMargin before emitting
 * marginsChanged. updateVisibility fades the shadow in or out with an animator whose steps repaint
 * only the margin band. paint keeps one cached image, rebuilt by shadowImage when the key or
 * outline changes. Nothing happens until prepareToShow.
 */
#include "windows/kelcustomshadow.h"

#include "animators/kelprogressanimator.h"
#include "windows/kelwindowframe.h"
#include "windows/platform/compositingmanager.h"
#include "windows/platform/shadowmargin.h"

#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <limits>

// Qt Widgets' exported blur of the shadow filters.
Q_DECL_IMPORT void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality,
                                bool alphaOnly, int transposed = 0);

namespace {

constexpr int FadeInMs = 250;

// Rounds each side to device pixels. Example: 10 and 7 at ratio 1.5 give 15 and 11.
QMargins scaled(const QMargins &margins, double ratio)
{
    return QMargins(qRound(margins.left() * ratio), qRound(margins.top() * ratio),
                    qRound(margins.right() * ratio), qRound(margins.bottom() * ratio));
}

} // namespace

class KelCustomShadow::Private
{
public:
    explicit Private(QWidget *window) : shadowMargin(window) { }

    // What the cached image was made for.
    struct ImageKey
    {
        QSize size;
        double ratio = 0.0;
        QColor color;
        int radius = 0;
        int offset = 0;
        int margin = 0;
        QPair<int, int> anchorPlacement{0, 0};

        bool operator==(const ImageKey &other) const
        {
            return size == other.size && qFuzzyCompare(ratio, other.ratio) && color == other.color
                    && radius == other.radius && offset == other.offset && margin == other.margin
                    && anchorPlacement == other.anchorPlacement;
        }
    };

    ImageKey currentKey() const;
    double ratio() const;
    // The widest margin with which the window's smallest content fits the
    // available area of its screen.
    int roomOnScreen() const;
    void syncNativeMargins();
    void repaintMargin();

    KelCustomShadow *q = nullptr;
    QPointer<QWidget> window;
    QPointer<KelWindowFrame> frame;
    // Until it is first shown, the geometry set on a window is its content's.
    bool prepared = false;
    KelProgressAnimator *fade = nullptr;
    KelPlatform::ShadowMargin shadowMargin;
    QMargins margins;
    // Whether the shadow is on screen: the window shows, with a margin.
    bool shown = false;
    QImage image;
    ImageKey imageKey;
};

KelCustomShadow::Private::ImageKey KelCustomShadow::Private::currentKey() const
{
    ImageKey key;
    key.ratio = ratio();
    // In device pixels. Example: 300 by 200 at ratio 2 gives 600 by 400. The margin is read from
    // the left side alone, since marginsFor makes all four equal.
    key.size = QSize(qRound(window->width() * key.ratio), qRound(window->height() * key.ratio));
    key.color = frame->shadowColor();
    key.radius = frame->shadowRadius();
    key.offset = frame->shadowOffset();
    key.margin = margins.left();
    key.anchorPlacement = frame->anchorPlacement();
    return key;
}

double KelCustomShadow::Private::ratio() const
{
    return window ? window->devicePixelRatioF() : 1.0;
}

int KelCustomShadow::Private::roomOnScreen() const
{
    const QScreen *screen = window->screen();
    if (!screen)
        return std::numeric_limits<int>::max();
    const QLayout *layout = window->layout();
    // With a layout, the minimum content is the layout's minimum less its contents margins;
    // without one, the window minimum less the current shadow margins.
    const QSize minimum = layout ? layout->totalMinimumSize().shrunkBy(layout->contentsMargins())
                                 : window->minimumSize().shrunkBy(margins);
    const QSize room = screen->availableGeometry().size() - minimum;
    // Halved because the margin sits on both sides. Example: available 1920 by 1040 with minimum
    // 400 by 300 leaves 1520 by 740, so 370. With no screen there is no cap.
    return qMax(0, qMin(room.width(), room.height()) / 2);
}

void KelCustomShadow::Private::syncNativeMargins()
{
    shadowMargin.setMargins(scaled(margins, ratio()));
}

void KelCustomShadow::Private::repaintMargin()
{
    if (!window || margins.isNull())
        return;
    const QRect all = window->rect();
    // Only the margin band is repainted. Example: a margin of 20 repaints a 20-pixel frame.
    window->update(QRegion(all).subtracted(QRegion(all.marginsRemoved(margins))));
}

KelCustomShadow::KelCustomShadow(QObject *parent, QWidget *window, KelWindowFrame *frame)
    : QObject(parent), d(std::make_unique<Private>(window))
{
    d->q = this;
    d->window = window;
    d->frame = frame;
    // Goes from 0 to 1 over 250 ms, easing in.
    d->fade = new KelProgressAnimator(this,
                                      {QEasingCurve::InQuad, FadeInMs, QEasingCurve::Linear, 0,
                                       QVariant(0.0), QVariant(1.0)});
    connect(d->fade, &KelProgressAnimator::progressChanged, this, [this] { d->repaintMargin(); });
    if (frame) {
        connect(frame, &KelWindowFrame::shadowRadiusChanged, this, [this] { updateMargins(true); });
        // A changed outline is drawn anew; the other parts of the image are
        // compared at each paint.
        connect(frame, &KelWindowFrame::outlineChanged, this, [this] {
            d->image = QImage();
            d->repaintMargin();
        });
    }
    // Without a compositing manager a clear pixel shows black: the margin
    // goes with it and comes back with the next one.
    if (auto *compositing = KelPlatform::CompositingManager::instance()) {
        connect(compositing, &KelPlatform::CompositingManager::runningChanged, this,
                [this] { updateMargins(true); });
    }
}

KelCustomShadow::~KelCustomShadow() = default;

QMargins KelCustomShadow::margins() const
{
    return d->margins;
}

QMargins KelCustomShadow::marginsFor(Qt::WindowStates states) const
{
    if (!d->window || !d->frame || d->frame->shadowRadius() <= 0)
        return QMargins();
    // A window made opaque shows its margin black.
    if (!d->window->testAttribute(Qt::WA_TranslucentBackground)
        || !KelPlatform::CompositingManager::isRunning())
        return QMargins();
    // These states hide the shadow, so they get no margin.
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return QMargins();
    // Example: radius 24 with 370 of room gives 24 on every side.
    const int margin = qMin(d->frame->shadowRadius(), d->roomOnScreen());
    return QMargins(margin, margin, margin, margin);
}

QMargins KelCustomShadow::nativeMargins() const
{
    return d->shadowMargin.margins();
}

void KelCustomShadow::prepareToShow()
{
    d->prepared = true;
    updateMargins(true);
}

void KelCustomShadow::updateMargins(bool keepContent)
{
    if (!d->window || !d->prepared)
        return;
    // keepContent is passed unchanged to the marginsChanged listeners.
    const QMargins margins = marginsFor(d->window->windowState());
    if (margins != d->margins) {
        const QMargins previous = d->margins;
        d->margins = margins;
        // The window manager learns of the margin before the window's new
        // geometry, so that it takes that geometry with the margin.
        d->syncNativeMargins();
        emit marginsChanged(margins, previous, keepContent);
        d->window->update();
    }
    // Runs even when the margin did not change, since visibility also follows the window's state.
    updateVisibility();
}

void KelCustomShadow::updateShadowWindow()
{
    d->syncNativeMargins();
    d->shadowMargin.apply();
}

void KelCustomShadow::updateVisibility()
{
    if (!d->window)
        return;
    const Qt::WindowStates hidden = Qt::WindowMinimized | Qt::WindowMaximized
            | Qt::WindowFullScreen;
    const bool shown = d->window->isVisible() && !(d->window->windowState() & hidden)
            && !d->margins.isNull();
    if (shown == d->shown)
        return;
    d->shown = shown;
    if (shown) {
        // Showing always fades from zero; hiding plays back from the current progress.
        d->fade->jumpToStart();
        d->fade->animateForward();
    } else {
        d->fade->animateBackward();
    }
}

void KelCustomShadow::updateGeometry()
{
    d->syncNativeMargins();
    d->shadowMargin.refreshInputRegion();
}

double KelCustomShadow::fadeProgress() const
{
    return d->fade->progress();
}

void KelCustomShadow::paint(QPainter *painter)
{
    // Nothing is drawn with no margin, no frame or a fully faded shadow.
    if (d->margins.isNull() || !d->frame || d->fade->progress() <= 0.0)
        return;
    const Private::ImageKey key = d->currentKey();
    // Rebuilt when any part of the key differs, or after outlineChanged has cleared the image.
    if (d->image.isNull() || !(key == d->imageKey)) {
        d->image = shadowImage(d->frame, key.size, key.ratio, key.margin);
        // The device pixel ratio makes the device-sized image map one to one onto the window's
        // logical size.
        d->image.setDevicePixelRatio(key.ratio);
        d->imageKey = key;
    }
    if (d->image.isNull())
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setOpacity(painter->opacity() * d->fade->progress());
    painter->drawImage(QRectF(QPointF(0, 0), QSizeF(d->window->size())), d->image);
    painter->restore();
}

void KelCustomShadow::nativeEvent(const QByteArray &eventType, void *message)
{
    d->shadowMargin.nativeEvent(eventType, message);
}

QImage KelCustomShadow::shadowImage(KelWindowFrame *frame, const QSize &size, double ratio,
                                    int margin)
{
    if (!frame || size.isEmpty())
        return QImage();
    const double s = frame->shadowRadius() * ratio;
    // A negative margin insets the outline by the blur radius. Example: radius 12 at ratio 2 gives
    // s = 24; a margin of 10 gives an inset of 20, so a 600 by 400 image gets a 560 by 360 outline
    // at (20, 20).
    const double inset = margin < 0 ? s : margin * ratio;
    const QRectF outlineRect(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset);
    const QPainterPath path = frame->outline(outlineRect.size(), ratio)
                                      .translated(outlineRect.topLeft());

    QImage shape(size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The opaque outline is shifted down by the shadow offset, so the blur falls lower than
        // the window.
        painter.fillPath(path.translated(0, frame->shadowOffset() * ratio), Qt::black);
    }

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    {
        QPainter painter(&image);
        // Only the blurred alpha is used; SourceIn then tints it with the shadow colour.
        qt_blurImage(&painter, shape, s, false, true);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), frame->shadowColor());
    }
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The unshifted outline is cleared, so the shadow shows only outside the window's shape.
        painter.fillPath(path, Qt::transparent);
    }
    return image;
}

#include "moc_kelcustomshadow.cpp"
