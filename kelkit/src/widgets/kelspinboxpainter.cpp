/*
 * Paints a spin box's arrow buttons and lays the spin box out to match them. The painter owns one
 * arrow painter per direction. For a QAbstractSpinBox owner it turns the native frame off and
 * installs a SpinBoxProxyStyle parented to the spin box. That style sizes the frame, edit field
 * and arrows from the painter's margins, border widths and arrow size hints. drawSpinBox then asks
 * the spin box's style for each arrow rect and passes it, with states taken from the style option,
 * to that arrow's painter.
 */
#include "widgets/kelspinboxpainter.h"

#include "utils/kelgeometryutils.h"
#include "utils/kelkitlogging.h"
#include "widgets/kelspinboxarrowpainter.h"

#include <QAbstractSpinBox>
#include <QDebug>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSpinBox>

namespace {

// Lays out a spin box for its painter: the edit field inside the frame and
// the arrows at its right end, meeting at the centre line.
class SpinBoxProxyStyle : public QProxyStyle
{
public:
    SpinBoxProxyStyle(KelSpinBoxPainter *painter, QObject *parent) : m_painter(painter)
    {
        setParent(parent);
    }

    // The painter dies before its spin box; the spin box then gets the
    // plain layout.
    void detach() { m_painter = nullptr; }

    // Width grows by the horizontal frame bands, the contents margins and the arrow column; height
    // grows only by the vertical bands and margins.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override
    {
        const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
        if (type != CT_SpinBox || !spin || !m_painter)
            return QProxyStyle::sizeFromContents(type, option, contents, widget);
        const QMargins c = m_painter->contentsMargins() + frameBands();
        return contents + QSize(c.left() + c.right() + arrowWidth(spin), c.top() + c.bottom());
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget) const override
    {
        const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
        if (control != CC_SpinBox || !spin || !m_painter)
            return QProxyStyle::subControlRect(control, option, subControl, widget);
        // Example: a 100x30 spin box with 2-pixel bands on every side and 16-pixel arrows gives
        // content x 2..97, y 2..27 and an edit field x 2..81. The arrow column x 82..97 is split
        // at y 14, so the up arrow fits in y 2..14 and the down arrow in y 15..27.
        const QRect content = spin->rect.marginsRemoved(frameBands());
        const int arrows = arrowWidth(spin);
        const QRect edit = content.adjusted(0, 0, -arrows, 0);
        switch (subControl) {
        case SC_SpinBoxEditField:
            return edit;
        case SC_SpinBoxUp:
        case SC_SpinBoxDown: {
            if (arrows < 1)
                return QRect();
            const QRect area(QPoint(edit.right() + 1, content.top()), content.bottomRight());
            const int centre = area.center().y();
            if (subControl == SC_SpinBoxUp) {
                const QRect upper(area.topLeft(), QPoint(area.right(), centre));
                return KelUtils::fitRect(Qt::AlignRight | Qt::AlignBottom, upper,
                                         m_painter->upArrowPainter()->sizeHint());
            }
            const QRect lower(QPoint(area.left(), centre + 1), area.bottomRight());
            return KelUtils::fitRect(Qt::AlignRight | Qt::AlignTop, lower,
                                     m_painter->downArrowPainter()->sizeHint());
        }
        default:
            return QProxyStyle::subControlRect(control, option, subControl, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // With this hint the option's stepEnabled follows the range bounds instead of enabling
        // both steps, so drawSpinBox shows the arrow at a bound as disabled.
        if (hint == SH_SpinControls_DisableOnBounds)
            return true;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QMargins frameBands() const { return m_painter->margins() + m_painter->borderWidths(); }

    int arrowWidth(const QStyleOptionSpinBox *spin) const
    {
        // There is no arrow column when buttons are hidden or either arrow painter is missing.
        // Otherwise the column is as wide as the up arrow's hint, and the down arrow is fitted
        // into the same column.
        if (spin->buttonSymbols == QAbstractSpinBox::NoButtons || !m_painter->upArrowPainter()
            || !m_painter->downArrowPainter())
            return 0;
        return m_painter->upArrowPainter()->sizeHint().width();
    }

    KelSpinBoxPainter *m_painter;
};

} // namespace

KelSpinBoxPainter::KelSpinBoxPainter(QWidget *owner) : KelFramePainter(owner)
{
    m_upArrowPainter = std::make_unique<KelSpinBoxArrowPainter>(this);
    m_downArrowPainter = std::make_unique<KelSpinBoxArrowPainter>(this);
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(owner)) {
        spin->setFrame(false);
        m_style = new SpinBoxProxyStyle(this, spin);
        spin->setStyle(m_style);
    }
}

KelSpinBoxPainter::~KelSpinBoxPainter()
{
    // The style stays with its spin box after this painter is gone, so it must drop its back
    // pointer. The check skips a painter that never made a style or whose style is already gone.
    if (m_style)
        static_cast<SpinBoxProxyStyle *>(m_style.data())->detach();
}

KelSpinBoxArrowPainter *KelSpinBoxPainter::upArrowPainter() const
{
    return m_upArrowPainter.get();
}

KelSpinBoxArrowPainter *KelSpinBoxPainter::downArrowPainter() const
{
    return m_downArrowPainter.get();
}

void KelSpinBoxPainter::drawSpinBox(KelPaintContext &ctx, const QStyleOptionSpinBox *option)
{
    QWidget *owner = widget();
    if (!owner || !option) {
        qCWarning(lcKelWidgets) << "KelSpinBoxPainter paint failed, base:" << owner
                                << ", opt:" << option;
        return;
    }
    if (option->buttonSymbols == QAbstractSpinBox::NoButtons)
        return;

    struct Arrow
    {
        QStyle::SubControl control;
        QAbstractSpinBox::StepEnabledFlag step;
        KelSpinBoxArrowPainter *painter;
        const char *failure;
    };
    const Arrow arrows[] = {
            {QStyle::SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, m_upArrowPainter.get(),
             "Cant calc spinbox up arrow rect, check spin->upButton() style"},
            {QStyle::SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled, m_downArrowPainter.get(),
             "Cant calc spinbox down arrow rect, check spin->downButton() style"},
    };
    for (const Arrow &arrow : arrows) {
        if (!(option->subControls & arrow.control))
            continue;
        const QRect rect = owner->style()->subControlRect(QStyle::CC_SpinBox, option, arrow.control,
                                                          owner);
        // One flag serves both arrows, so after the first empty rect of either arrow no further
        // warning appears.
        if (rect.isEmpty()) {
            // Every paint would say it again.
            if (!m_arrowFailureReported)
                qCWarning(lcKelWidgets) << arrow.failure;
            m_arrowFailureReported = true;
            continue;
        }
        // An arrow counts as enabled only if the spin box is enabled and the step in its direction
        // is allowed. Hover and press show only on the active, enabled arrow, so a press lights
        // one arrow, never both.
        const bool enabled = (option->state & QStyle::State_Enabled)
                && (option->stepEnabled & arrow.step);
        const bool active = option->activeSubControls & arrow.control;
        const bool hovered = (option->state & QStyle::State_MouseOver) && active && enabled;
        const bool pressed = (option->state & QStyle::State_Sunken) && active && enabled;
        arrow.painter->paintArrow(ctx, rect, hovered, pressed, !enabled);
    }
}
