/*
 * Styles a single scroll bar as a flat groove with a rounded handle and no arrow buttons. The
 * proxy is parented to its bar and holds two animators bound to it. The handle animator gets the
 * handle's hover and press states on every paint and drives its colour. The expansion animator's
 * hover progress shrinks the margins across the bar, and its disabled opacity fades the whole
 * control. subControlRect derives the handle from the page step and position, and
 * drawComplexControl reads those rects back to paint.
 */
#include "widgets/scrollbarproxystyle.h"

#include "animators/kelwidgetstateanimator.h"
#include "painting/kelpainting.h"
#include "utils/kelcolorutils.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <cmath>

ScrollBarProxyStyle::ScrollBarProxyStyle(QScrollBar *bar)
    : m_bar(bar),
      m_expansionAnimator(new KelWidgetStateAnimator(KelWidgetStateAnimator::WatchNothing, this)),
      m_handleAnimator(new KelWidgetStateAnimator(KelWidgetStateAnimator::WatchNothing, this))
{
    setParent(bar);
    m_expansionAnimator->setWidget(bar);
    m_handleAnimator->setWidget(bar);
}

ScrollBarProxyStyle::~ScrollBarProxyStyle() = default;

int ScrollBarProxyStyle::extent() const
{
    return m_extent;
}

QColor ScrollBarProxyStyle::grooveColor() const
{
    return m_grooveColor;
}

void ScrollBarProxyStyle::setGrooveColor(const QColor &color)
{
    if (m_grooveColor == color)
        return;
    m_grooveColor = color;
    if (m_bar)
        m_bar->update();
}

KelStateColors ScrollBarProxyStyle::handleColors() const
{
    return m_handleColors;
}

void ScrollBarProxyStyle::setHandleColors(const KelStateColors &colors)
{
    if (m_handleColors == colors)
        return;
    m_handleColors = colors;
    if (m_bar)
        m_bar->update();
}

KelWidgetStateAnimator *ScrollBarProxyStyle::expansionAnimator() const
{
    return m_expansionAnimator;
}

KelWidgetStateAnimator *ScrollBarProxyStyle::handleAnimator() const
{
    return m_handleAnimator;
}

int ScrollBarProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                     const QWidget *widget) const
{
    // The bar's thickness is the configured extent.
    if (metric == PM_ScrollBarExtent)
        return m_extent;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QMarginsF ScrollBarProxyStyle::currentMargins(Qt::Orientation orientation) const
{
    // Example: with expansion on, a 4-pixel margin at hover progress 0.5 becomes 2 pixels. Only
    // the margins across the bar shrink; without expansion they stay full.
    const double shrink = m_expansion ? 1.0 - m_expansionAnimator->hoveredProgress() : 1.0;
    QMarginsF margins(m_margins);
    if (orientation == Qt::Vertical) {
        margins.setLeft(margins.left() * shrink);
        margins.setRight(margins.right() * shrink);
    } else {
        margins.setTop(margins.top() * shrink);
        margins.setBottom(margins.bottom() * shrink);
    }
    return margins;
}

void ScrollBarProxyStyle::drawComplexControl(ComplexControl control,
                                             const QStyleOptionComplex *option, QPainter *painter,
                                             const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }

    const bool enabled = slider->state & State_Enabled;
    // Hover counts only over the handle and press only while sunken, both only when enabled; the
    // animator then eases the handle colour between states.
    m_handleAnimator->setHovered(enabled && (slider->activeSubControls & SC_ScrollBarSlider), true);
    m_handleAnimator->setPressed(enabled && (slider->state & State_Sunken), true);

    const QMarginsF margins = currentMargins(slider->orientation);
    // QRectF minus QMarginsF shrinks the rect by the margins.
    const QRectF groove = QRectF(subControlRect(CC_ScrollBar, slider, SC_ScrollBarGroove, widget))
            - margins;
    const QRectF handle = QRectF(subControlRect(CC_ScrollBar, slider, SC_ScrollBarSlider, widget))
            - margins;
    const double ratio = widget ? widget->devicePixelRatioF() : 1.0;
    // Snapping is applied only at fractional device pixel ratios.
    const bool fractional = !qFuzzyCompare(ratio, std::round(ratio));
    auto snapped = [&](const QRectF &rect) {
        return fractional ? KelPainting::snapRectToPixels(rect, ratio) : rect;
    };

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setOpacity(painter->opacity() * m_expansionAnimator->disabledOpacity());
    painter->setRenderHint(QPainter::Antialiasing);
    if (groove.isValid()) {
        // An invalid colour falls back to a transparent brush.
        painter->setBrush(m_grooveColor.isValid() ? m_grooveColor : QColor(Qt::transparent));
        KelPainting::drawRoundedRect(painter, snapped(groove), m_radius);
    }
    const QColor handleColor = KelUtils::animatedStateColor(m_handleColors, m_handleAnimator);
    if (handle.isValid()) {
        painter->setBrush(handleColor.isValid() ? handleColor : QColor(Qt::transparent));
        KelPainting::drawRoundedRect(painter, snapped(handle), m_radius);
    }
    painter->restore();
}

QRect ScrollBarProxyStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                          SubControl subControl, const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !slider)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const QRect rect = slider->rect;
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const int length = horizontal ? rect.width() : rect.height();
    // This is computed in 64 bits so that maximum - minimum cannot overflow, for example with
    // minimum INT_MIN and maximum INT_MAX.
    const qint64 range = qint64(slider->maximum) - slider->minimum;
    int handleLength = length;
    if (range > 0) {
        // A negative page step counts as 0, which leaves the handle at its minimum length.
        const qint64 page = qMax(slider->pageStep, 0);
        // Example: range 900, page step 100 and a 200-pixel bar give 100 * 200 / 1000 = 20 pixels.
        // That is raised to the style's minimum handle length but never past the bar. A range of 0
        // or less keeps the handle the full length.
        handleLength = int(page * length / (range + page));
        const int minimum = pixelMetric(PM_ScrollBarSliderMin, slider, widget);
        handleLength = qBound(qMin(minimum, length), handleLength, length);
    }
    // The handle's start moves over the length left after the handle, honouring upsideDown.
    const int start = sliderPositionFromValue(slider->minimum, slider->maximum,
                                              slider->sliderPosition, length - handleLength,
                                              slider->upsideDown);
    // Spans along the bar, in bar coordinates.
    auto span = [&](int from, int size) {
        const QRect r = horizontal ? QRect(rect.left() + from, rect.top(), size, rect.height())
                                   : QRect(rect.left(), rect.top() + from, rect.width(), size);
        // visualRect mirrors the span for right-to-left layouts.
        return visualRect(slider->direction, rect, r);
    };
    switch (subControl) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast:
        // There are no arrow buttons, so the groove is the whole rect.
        return QRect();
    case SC_ScrollBarGroove:
        return rect;
    case SC_ScrollBarSlider:
        return span(start, handleLength);
    case SC_ScrollBarSubPage:
        // The page areas are the spans before and after the handle.
        return span(0, start);
    case SC_ScrollBarAddPage:
        return span(start + handleLength, length - start - handleLength);
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

#include "moc_scrollbarproxystyle.cpp"
