/*
 * A spin box template that paints through KelSpinBoxPainter, animates state changes, and routes
 * focus, Enter, Esc and field-navigation keys to the hooks of its base classes. A left press on an
 * enabled arrow is reported as a button press and the next release as a button release. Resizes
 * pass the size to the painter, and invalidating the painter resets the inner line edit's margins.
 * Only the QSpinBox instantiation is compiled here.
 */
#include "widgets/kelabstractspinbox.h"

#include "animators/kelwidgetstateanimator.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "styles/kelstyle.h"
#include "widgets/kelqmenustyler.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStyleOptionSpinBox>

namespace {

// Outlines of the widget, the frame, the edit field and the arrows.
void paintDiagnostics(QAbstractSpinBox *spinBox, const QRect &frameRect, KelPaintContext &ctx,
                      const QStyleOptionSpinBox &option)
{
    const QStyle *style = spinBox->style();
    KelPainting::diagPaintRect(&ctx, QRectF(spinBox->rect()), KelPainting::diagRed());
    KelPainting::diagPaintRect(&ctx, QRectF(frameRect), KelPainting::diagMagenta());
    // The rects come from the widget's own style, the same ones mousePressEvent tests.
    for (QStyle::SubControl control :
         {QStyle::SC_SpinBoxEditField, QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect rect = style->subControlRect(QStyle::CC_SpinBox, &option, control, spinBox);
        KelPainting::diagPaintRect(&ctx, QRectF(rect), KelPainting::diagBlue());
    }
}

} // namespace

template<class SpinBox>
class KelAbstractSpinBox<SpinBox>::Private
{
public:
    KelWidgetStateAnimator *stateAnimator = nullptr;
    // Set only by a press on an enabled arrow, so each onButtonReleased pairs with one
    // onButtonPressed.
    bool arrowPressed = false;
};

template<class SpinBox>
KelAbstractSpinBox<SpinBox>::KelAbstractSpinBox(int styleId, QWidget *parent)
    : SpinBox(parent), KelSpinBoxPainter(this), KelStyleable(styleId),
      KelCanClearFocusOnClickOutside(this), d(std::make_unique<Private>())
{
    // Styles the context menu of the inner line edit.
    new KelQMenuStyler(this->lineEdit(), KelStyle::WT_Menu);
    // paintEvent hands this animator to paintFrame.
    d->stateAnimator = new KelWidgetStateAnimator(KelWidgetStateAnimator::WatchAll, this);
    d->stateAnimator->setWidget(this);
    QMargins margins = this->lineEdit()->textMargins();
    // Pulls the text two pixels further left than the line edit's margin.
    margins.setLeft(margins.left() - 2);
    this->lineEdit()->setTextMargins(margins);
}

template<class SpinBox>
KelAbstractSpinBox<SpinBox>::~KelAbstractSpinBox() = default;

template<class SpinBox>
bool KelAbstractSpinBox<SpinBox>::event(QEvent *event)
{
    // The base handles focus first, so the hooks run after the spin box has updated its own focus
    // state.
    const bool result = SpinBox::event(event);
    if (event->type() == QEvent::FocusIn)
        onFocused(static_cast<QFocusEvent *>(event)->reason());
    else if (event->type() == QEvent::FocusOut)
        onFocusLost();
    return result;
}

template<class SpinBox>
void KelAbstractSpinBox<SpinBox>::keyPressEvent(QKeyEvent *event)
{
    const QLineEdit *edit = this->lineEdit();
    // Handled keys are accepted and never reach the base, so Enter and Esc get no default spin box
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onEnterPressed();
    } else if (event->matches(QKeySequence::Cancel)) {
        onEscPressed();
    } else if (m_prevFieldKeys.contains(event->key()) && edit->cursorPosition() == 0) {
        onPrevWidgetRequested();
    } else if (m_nextFieldKeys.contains(event->key())
               && edit->cursorPosition() == edit->text().length()) {
        onNextWidgetRequested();
    } else {
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    event->accept();
}

template<class SpinBox>
void KelAbstractSpinBox<SpinBox>::mousePressEvent(QMouseEvent *event)
{
    // Only a left press with visible arrows and at least one allowed step direction can count as
    // an arrow press.
    const auto steps = this->stepEnabled();
    if (event->button() == Qt::LeftButton && this->buttonSymbols() != QAbstractSpinBox::NoButtons
        && steps != QAbstractSpinBox::StepNone) {
        QStyleOptionSpinBox option;
        this->initStyleOption(&option);
        QStyle *style = this->style();
        const QRect up = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp,
                                               this);
        const QRect down = style->subControlRect(QStyle::CC_SpinBox, &option,
                                                 QStyle::SC_SpinBoxDown, this);
        // A press on a disabled arrow or elsewhere leaves arrowPressed false, so no release hook
        // follows.
        if ((up.contains(event->pos()) && (steps & QAbstractSpinBox::StepUpEnabled))
            || (down.contains(event->pos()) && (steps & QAbstractSpinBox::StepDownEnabled))) {
            d->arrowPressed = true;
            onButtonPressed();
        }
    }
    QAbstractSpinBox::mousePressEvent(event);
}

template<class SpinBox>
void KelAbstractSpinBox<SpinBox>::mouseReleaseEvent(QMouseEvent *event)
{
    // The release hook runs after the base has handled the release.
    QAbstractSpinBox::mouseReleaseEvent(event);
    if (d->arrowPressed) {
        d->arrowPressed = false;
        onButtonReleased();
    }
}

template<class SpinBox>
void KelAbstractSpinBox<SpinBox>::resizeEvent(QResizeEvent *event)
{
    // The painter's frame size is updated before the base handles the resize.
    setFrameSize(this->size());
    QAbstractSpinBox::resizeEvent(event);
}

template<class SpinBox>
void KelAbstractSpinBox<SpinBox>::paintEvent(QPaintEvent *)
{
    // Frame first, then the spin box contents over it; diagnostic outlines last, on top.
    KelPaintContext ctx(this);
    paintFrame(ctx, d->stateAnimator);
    QStyleOptionSpinBox option;
    this->initStyleOption(&option);
    drawSpinBox(ctx, &option);
    if (KelPainting::dbgPaintCustom())
        paintDiagnostics(this, frameRect(), ctx, option);
}

template<class SpinBox>
void KelAbstractSpinBox<SpinBox>::onInvalidated()
{
    KelSpinBoxPainter::onInvalidated();
    // The line edit's contents margins add the painter's contents margins, the margins and the
    // border widths, so the text stays clear of the frame whenever the painter is invalidated.
    this->lineEdit()->setContentsMargins(KelSpinBoxPainter::contentsMargins() + margins()
                                         + borderWidths());
    this->updateGeometry();
}

// Explicit instantiation: the member definitions live only in this file, so any other SpinBox type
// needs its own instantiation here.
template class KelAbstractSpinBox<QSpinBox>;
