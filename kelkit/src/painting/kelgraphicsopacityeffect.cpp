/*
 * A graphics effect that paints its widget's pixmap at a set opacity, shifted toward one edge in
 * proportion to how transparent it is. By default it is disabled at full opacity, so the widget
 * paints normally until a fade begins. installForceRepaint puts pass-through effects on the
 * visible scroll areas inside the widget and turns on a cached source pixmap. removeForceRepaint,
 * also run by the destructor, undoes both.
 */
#include "painting/kelgraphicsopacityeffect.h"

#include "utils/kelkitlogging.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

namespace {

bool isZero(double value)
{
    return std::abs(value) <= 1e-12;
}

} // namespace

// Passes its widget's picture through unchanged. A widget with an effect
// is repainted instead of scrolled by blitting, which keeps scroll areas
// right under a parent whose picture is cached.
class KelGraphicsOpacityEffect::ForceRepaintEffect : public QGraphicsEffect
{
public:
    explicit ForceRepaintEffect(QWidget *widget) : QGraphicsEffect(widget), widget(widget)
    {
        setObjectName(QStringLiteral("ForceRepaintEffect"));
        // Installing an effect makes Qt delete any effect the widget already had.
        widget->setGraphicsEffect(this);
    }

    QPointer<QWidget> widget;

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, NoPad);
        painter->save();
        // The pixmap and offset are in device coordinates, so the world transform is reset before
        // drawing.
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }
};

class KelGraphicsOpacityEffect::Private
{
public:
    QPointer<QWidget> widget;
    double opacity = 1.0;
    Qt::Edge slideEdge = Qt::LeftEdge;
    int slideDistance = 0;
    bool disableAtFullOpacity = true;
    // True only while force repaint is installed; it makes takeSourcePixmap reuse cachedPixmap.
    bool cacheSource = false;
    bool forceRepaintInstalled = false;
    QPixmap cachedPixmap;
    QPoint cachedOffset;
    QList<QPointer<ForceRepaintEffect>> forceRepaintEffects;
};

KelGraphicsOpacityEffect::KelGraphicsOpacityEffect(QWidget *widget)
    : QGraphicsEffect(widget), d(std::make_unique<Private>())
{
    d->widget = widget;
    // Starts disabled, matching the initial opacity of 1 with disableAtFullOpacity on.
    setEnabled(false);
    if (widget)
        widget->setGraphicsEffect(this);
}

KelGraphicsOpacityEffect::~KelGraphicsOpacityEffect()
{
    // The pass-through effects are only meant to live as long as a fade.
    removeForceRepaint();
}

QWidget *KelGraphicsOpacityEffect::widget() const
{
    return d->widget;
}

double KelGraphicsOpacityEffect::opacity() const
{
    return d->opacity;
}

void KelGraphicsOpacityEffect::setOpacity(double opacity)
{
    if (d->widget && d->widget->testAttribute(Qt::WA_WState_InPaintEvent) && isZero(opacity)) {
        qCCritical(lcKelStyle,
                   "WARNING! DONT SET GRAPHICS OPACITY TO 0 INSIDE PAINT EVENT\n"
                   "KelGraphicsOpacityEffect::draw() will call original paintEvent only if "
                   "opacity is not 0.0.\n"
                   "So if you call effect->setOpacity(0.0) inside paint event, you will never get "
                   "into this paint event!");
    }
    // Out-of-range values are clamped: 1.3 becomes 1.0 and -0.2 becomes 0.0.
    opacity = qBound(0.0, opacity, 1.0);
    if (qFuzzyCompare(opacity, d->opacity))
        return;
    d->opacity = opacity;
    // The effect is enabled exactly when the opacity is below 1.
    if (d->disableAtFullOpacity)
        setEnabled(!qFuzzyCompare(opacity, 1.0));
    update();
}

Qt::Edge KelGraphicsOpacityEffect::slideEdge() const
{
    return d->slideEdge;
}

void KelGraphicsOpacityEffect::setSlideEdge(Qt::Edge edge)
{
    if (d->slideEdge == edge)
        return;
    d->slideEdge = edge;
    update();
}

int KelGraphicsOpacityEffect::slideDistance() const
{
    return d->slideDistance;
}

void KelGraphicsOpacityEffect::setSlideDistance(int distance)
{
    if (d->slideDistance == distance)
        return;
    d->slideDistance = distance;
    update();
}

bool KelGraphicsOpacityEffect::disableAtFullOpacity() const
{
    return d->disableAtFullOpacity;
}

void KelGraphicsOpacityEffect::setDisableAtFullOpacity(bool disable)
{
    if (d->disableAtFullOpacity == disable)
        return;
    d->disableAtFullOpacity = disable;
    // Turning the option off always enables the effect; turning it on disables the effect only at
    // full opacity.
    setEnabled(!disable || !qFuzzyCompare(d->opacity, 1.0));
}

void KelGraphicsOpacityEffect::installForceRepaint()
{
    if (!d->widget || d->forceRepaintInstalled)
        return;
    d->forceRepaintInstalled = true;
    d->cacheSource = true;
    // Clearing the cache makes the first draw after install capture a fresh pixmap.
    d->cachedPixmap = QPixmap();
    const auto areas = d->widget->findChildren<QAbstractScrollArea *>();
    for (QAbstractScrollArea *area : areas) {
        // Only scroll areas visible within the widget get effects, and a scroll bar whose policy
        // is always off gets none.
        if (!area->isVisibleTo(d->widget))
            continue;
        d->forceRepaintEffects << new ForceRepaintEffect(area->viewport());
        if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            d->forceRepaintEffects << new ForceRepaintEffect(area->horizontalScrollBar());
        if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            d->forceRepaintEffects << new ForceRepaintEffect(area->verticalScrollBar());
    }
}

void KelGraphicsOpacityEffect::removeForceRepaint()
{
    if (!d->forceRepaintInstalled)
        return;
    d->forceRepaintInstalled = false;
    d->cacheSource = false;
    d->cachedPixmap = QPixmap();
    while (!d->forceRepaintEffects.isEmpty()) {
        const QPointer<ForceRepaintEffect> effect = d->forceRepaintEffects.takeLast();
        if (!effect)
            continue; // gone with its widget, or replaced there
        // Clearing the widget's effect makes Qt delete it. An effect no longer installed there is
        // deleted later instead.
        if (effect->widget && effect->widget->graphicsEffect() == effect)
            effect->widget->setGraphicsEffect(nullptr);
        else
            effect->deleteLater();
    }
}

QPixmap KelGraphicsOpacityEffect::takeSourcePixmap(PixmapPadMode mode, QPoint *offset)
{
    if (!d->cacheSource)
        return sourcePixmap(Qt::DeviceCoordinates, offset, mode);

    bool valid = d->widget && !d->cachedPixmap.isNull();
    if (valid) {
        // The cache is reused only while the effect's bounding rect for the widget, at its
        // position in the window, equals the cached offset and size. Moving or resizing the widget
        // forces a recapture.
        const QPoint position = d->widget->isWindow()
                ? QPoint()
                : d->widget->mapTo(d->widget->window(), QPoint());
        // The pixmap's pixel size is converted to logical units: 200x100 at ratio 2 is 100x50.
        const QSize size = (QSizeF(d->cachedPixmap.size()) / d->cachedPixmap.devicePixelRatioF())
                                   .toSize();
        valid = boundingRectFor(QRectF(position, d->widget->size()))
                == QRectF(d->cachedOffset, size);
    }
    if (!valid)
        d->cachedPixmap = sourcePixmap(Qt::DeviceCoordinates, &d->cachedOffset, mode);
    *offset = d->cachedOffset;
    return d->cachedPixmap;
}

QPointF KelGraphicsOpacityEffect::slideDisplacement() const
{
    if (d->slideDistance == 0 || d->opacity >= 1.0)
        return {};
    // The shift grows as the widget fades: opacity 0.25 with distance 40 gives 30, so LeftEdge
    // yields (-30, 0).
    const double distance = (1.0 - d->opacity) * d->slideDistance;
    switch (d->slideEdge) {
    case Qt::TopEdge:
        return {0.0, -distance};
    case Qt::LeftEdge:
        return {-distance, 0.0};
    case Qt::RightEdge:
        return {distance, 0.0};
    case Qt::BottomEdge:
        return {0.0, distance};
    }
    return {};
}

void KelGraphicsOpacityEffect::draw(QPainter *painter)
{
    // At 0 the widget's own paint code is not run either.
    if (isZero(d->opacity))
        return;
    QPoint offset;
    const QPixmap pixmap = takeSourcePixmap(NoPad, &offset);
    if (pixmap.isNull())
        return;
    painter->save();
    // Smooth transforms because the slide offset is fractional.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(d->opacity);
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(QPointF(offset) + slideDisplacement(), pixmap);
    painter->restore();
}

#include "moc_kelgraphicsopacityeffect.cpp"
