/*
 * Keeps the look of a frameless top-level window in a private record and repaints that window when
 * an appearance setter really changes a value. The frame holds a guarded pointer to the top level
 * of the widget it was given, so once that window is gone the window-dependent getters return
 * empty values and setters skip the repaint. The background is not stored here: it lives in the
 * window's palette. The corner radii and the shape function both emit outlineChanged, and
 * outline() prefers the function over the radii. The anchor placement is only recorded and
 * triggers no repaint.
 */
#include "windows/kelwindowframe.h"

#include "painting/kelpainting.h"

#include <QBrush>
#include <QPointer>
#include <QWidget>

class KelWindowFrame::Private
{
public:
    // A QPointer turns null when the window is destroyed, so repaintWindow() and the getters do
    // nothing instead of touching a deleted widget.
    QPointer<QWidget> window;
    QColor borderColor;
    bool dimInactiveBorder = true;
    int borderWidth = 0;
    ShapeFunction shapeFunction;
    QMargins cornerRadii;
    QColor shadowColor;
    int shadowRadius = 0;
    int shadowOffset = 0;
    // (edge, alignment); (0, 0) means the window is not placed beside an anchor.
    QPair<int, int> anchorPlacement{0, 0};
    void repaintWindow()
    {
        if (window)
            window->update();
    }
};

KelWindowFrame::KelWindowFrame(QObject *parent, QWidget *window)
    : QObject(parent), d(std::make_unique<Private>())
{
    // window() climbs to the top level, so passing any child widget still describes the whole
    // window; a null argument leaves the frame without a window.
    d->window = window ? window->window() : nullptr;
}

KelWindowFrame::~KelWindowFrame() = default;

QWidget *KelWindowFrame::window() const
{
    return d->window;
}

QBrush KelWindowFrame::background() const
{
    return d->window ? d->window->palette().brush(d->window->backgroundRole()) : QBrush();
}

void KelWindowFrame::setBackground(const QBrush &brush)
{
    // Comparing with the palette's current brush means an equal brush changes no palette and
    // causes no repaint.
    if (!d->window || background() == brush)
        return;
    // No auto-fill: the window paints its own outline, and a filled
    // translucent window would lose its rounded corners.
    const QPalette::ColorRole role = d->window->backgroundRole();
    QPalette palette = d->window->palette();
    // All three colour groups get the brush, so the background stays the same when the window
    // turns inactive or disabled.
    palette.setBrush(QPalette::Active, role, brush);
    palette.setBrush(QPalette::Inactive, role, brush);
    palette.setBrush(QPalette::Disabled, role, brush);
    d->window->setPalette(palette);
    d->repaintWindow();
}

QColor KelWindowFrame::borderColor() const
{
    return d->borderColor;
}

void KelWindowFrame::setBorderColor(const QColor &color)
{
    if (d->borderColor == color)
        return;
    d->borderColor = color;
    d->repaintWindow();
}

bool KelWindowFrame::dimInactiveBorder() const
{
    return d->dimInactiveBorder;
}

void KelWindowFrame::setDimInactiveBorder(bool dim)
{
    if (d->dimInactiveBorder == dim)
        return;
    d->dimInactiveBorder = dim;
    d->repaintWindow();
}

int KelWindowFrame::borderWidth() const
{
    // The stored width is kept, so leaving the maximized or full-screen state brings the border
    // back without another call to the setter.
    if (d->window && (d->window->isMaximized() || d->window->isFullScreen()))
        return 0;
    return d->borderWidth;
}

void KelWindowFrame::setBorderWidth(int width)
{
    if (d->borderWidth == width)
        return;
    d->borderWidth = width;
    d->repaintWindow();
}

QMargins KelWindowFrame::cornerRadii() const
{
    return d->cornerRadii;
}

void KelWindowFrame::setCornerRadii(const QMargins &radii)
{
    if (d->cornerRadii == radii)
        return;
    d->cornerRadii = radii;
    emit outlineChanged();
    d->repaintWindow();
}

void KelWindowFrame::setCornerRadius(int radius)
{
    setCornerRadii(QMargins(radius, radius, radius, radius));
}

// isNull() is true only when all four radii are zero, so a single rounded corner counts.
bool KelWindowFrame::hasCornerRadius() const
{
    return !d->cornerRadii.isNull();
}

KelWindowFrame::ShapeFunction KelWindowFrame::shapeFunction() const
{
    return d->shapeFunction;
}

void KelWindowFrame::setShapeFunction(const ShapeFunction &function)
{
    // Only two null functions count as unchanged: std::function cannot be compared, so setting any
    // non-null function, even the same one again, emits outlineChanged and repaints.
    if (!d->shapeFunction && !function)
        return;
    d->shapeFunction = function;
    emit outlineChanged();
    d->repaintWindow();
}

QPainterPath KelWindowFrame::outline(const QSizeF &size, double scale)
{
    if (d->shapeFunction)
        return d->shapeFunction(this, size, scale);
    // Each corner is scaled and rounded on its own, e.g. a radius of 6 at scale 1.5 gives 9, and
    // at 1.25 gives qRound(7.5) = 8.
    const QMargins r = d->cornerRadii;
    const QMargins scaled(qRound(r.left() * scale), qRound(r.top() * scale),
                          qRound(r.right() * scale), qRound(r.bottom() * scale));
    return KelPainting::roundedRectPath(QRectF(QPointF(0, 0), size), scaled);
}

QColor KelWindowFrame::shadowColor() const
{
    return d->shadowColor;
}

void KelWindowFrame::setShadowColor(const QColor &color)
{
    if (d->shadowColor == color)
        return;
    d->shadowColor = color;
    emit shadowColorChanged(color);
    d->repaintWindow();
}

int KelWindowFrame::shadowRadius() const
{
    return d->shadowRadius;
}

void KelWindowFrame::setShadowRadius(int radius)
{
    if (d->shadowRadius == radius)
        return;
    d->shadowRadius = radius;
    emit shadowRadiusChanged();
    d->repaintWindow();
}

int KelWindowFrame::shadowOffset() const
{
    return d->shadowOffset;
}

void KelWindowFrame::setShadowOffset(int offset)
{
    if (d->shadowOffset == offset)
        return;
    d->shadowOffset = offset;
    d->repaintWindow();
}

QPair<int, int> KelWindowFrame::anchorPlacement() const
{
    return d->anchorPlacement;
}

void KelWindowFrame::setAnchorPlacement(int edge, int alignment)
{
    // The new pair is not compared with the old one, and the window is not repainted.
    d->anchorPlacement = qMakePair(edge, alignment);
}

void KelWindowFrame::resetAnchorPlacement()
{
    d->anchorPlacement = qMakePair(0, 0);
}

bool KelWindowFrame::isDisplayProtected() const
{
    return false;
}

#include "moc_kelwindowframe.cpp"
