/*
 * Turns QLineEdit into a framed field whose frame and background come from KelFramePainter, with
 * an optional leading icon and a row of trailing buttons inside the frame. Any change to the icon,
 * the buttons or the frame goes through updateTextMargins, which reserves that room as QLineEdit
 * text margins, and layoutButtons, which places the buttons from the inner right edge inward at
 * the full inner height. An optional clear button is shown only while there is text and can also
 * be triggered by the cancel key. Size hints add frame, icon and buttons to either a style-given
 * width in characters or the width of the text, and focus changes can switch the echo mode so text
 * is hidden while unfocused.
 */
#include "widgets/kellineedit.h"

#include "animators/kelwidgetstateanimator.h"
#include "painting/kelicon.h"
#include "painting/keliconsprovider.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "styles/kelstyle.h"
#include "utils/kelcolorutils.h"
#include "utils/kelgeometryutils.h"
#include "widgets/kelbutton.h"
#include "widgets/kelqmenustyler.h"

#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QSignalBlocker>

namespace {

const int InnerButtonStyleId = KelStyle::WT_LineEdit_Button;
const int MenuStyleId = KelStyle::WT_Menu;
// QLineEdit keeps this much room between its frame and the text by itself.
const int LineEditTextMargin = 2;

} // namespace

class KelLineEdit::Private
{
public:
    explicit Private(KelLineEdit *q) : q(q) { }

    // Outer margins plus border widths, without the frame painter's contents margins: the band
    // inside which buttons, icon and cursor area are measured.
    QMargins frameBands() const { return q->margins() + q->borderWidths(); }
    int iconWidth() const;
    int buttonsWidth() const;
    void updateTextMargins();
    void layoutButtons();
    void updateClearButton();
    void addInnerButton(KelButton *button);
    void clearText();
    void applyPasswordRule(bool focused);
    QSize sizeHint(bool minimum) const;

    KelLineEdit *q;
    int textVerticalShift = 0;
    int buttonsSpacing = 0;
    bool passwordWhenUnfocused = false;
    KelIcon *icon = nullptr;
    QMargins iconMargins;
    // Every state colour starts transparent, which paintEvent treats as no tint, so the icon keeps
    // its own colours until setIconColors is called.
    KelStateColors iconColors{Qt::transparent, Qt::transparent, Qt::transparent, QColor(),
                              Qt::transparent, Qt::transparent, Qt::transparent, QColor()};
    bool styleCharsWidth = true;
    // Entries become null when a button is deleted elsewhere; every loop over this list skips null
    // entries.
    QList<QPointer<KelButton>> buttons;
    QPointer<KelButton> clearButton;
    bool clearOnEscape = false;
    KelWidgetStateAnimator *stateAnimator = nullptr;
};

int KelLineEdit::Private::iconWidth() const
{
    if (!icon)
        return 0;
    // Icon width at 1x plus its horizontal margins: a 16 px icon with margins of 4 and 6 reserves
    // 26 px.
    return icon->size1x().width() + iconMargins.left() + iconMargins.right();
}

int KelLineEdit::Private::buttonsWidth() const
{
    int width = 0;
    for (const QPointer<KelButton> &button : buttons) {
        if (button && button->isVisibleTo(q))
            width += button->width();
    }
    // Only buttons visible to the field count, and the spacing is added once, between the text and
    // the row, only when some button takes room: two visible 20 px buttons with spacing 4 give 44.
    return width > 0 ? width + buttonsSpacing : 0;
}

void KelLineEdit::Private::updateTextMargins()
{
    const QMargins frame = q->margins() + q->KelFramePainter::contentsMargins() + q->borderWidths();
    // QLineEdit keeps LineEditTextMargin around the text by itself, so it is subtracted to start
    // the text right after the frame and icon: frame left 6 and a 26 px icon give a left text
    // margin of 30.
    const int left = frame.left() - LineEditTextMargin + iconWidth();
    const int right = frame.right() - LineEditTextMargin + buttonsWidth();
    // Opposite shifts at top and bottom keep the text box's height and move it down by
    // textVerticalShift, or up when negative.
    q->setTextMargins(left, textVerticalShift, right, -textVerticalShift);
    q->updateGeometry();
    q->update();
}

void KelLineEdit::Private::layoutButtons()
{
    const QMargins bands = frameBands();
    // Buttons are placed leftward from the inner right edge in list order, so the first added sits
    // rightmost.
    int x = q->width() - bands.right();
    // Clamped at 0 for a field shorter than its top and bottom bands.
    const int height = qMax(q->height() - (bands.top() + bands.bottom()), 0);
    for (const QPointer<KelButton> &button : buttons) {
        if (!button)
            continue;
        x -= button->width();
        button->setFixedHeight(height);
        button->move(x, bands.top());
    }
}

void KelLineEdit::Private::updateClearButton()
{
    if (clearButton) {
        // Margins are recomputed only when the button's visibility actually flips, not on every
        // keystroke.
        const bool show = !q->text().isEmpty();
        if (clearButton->isVisibleTo(q) != show) {
            clearButton->setVisible(show);
            updateTextMargins();
        }
    }
    const QSizePolicy::Policy policy = q->sizePolicy().horizontalPolicy();
    // Every horizontal policy except Minimum and MinimumExpanding passes this test; Fixed lacks
    // ShrinkFlag and so is named separately.
    if ((policy & QSizePolicy::ShrinkFlag) || policy == QSizePolicy::Fixed)
        q->updateGeometry();
}

void KelLineEdit::Private::addInnerButton(KelButton *button)
{
    // The field becomes the button's parent; both connections below re-run margin and button
    // layout whenever the button's visibility or size changes.
    button->setParent(q);
    connect(button, &KelWidget::visibilityToParentChanged, q, [this] { updateTextMargins(); });
    // A style re-applied to the button may resize it after the field laid it
    // out; the field lays it out again, which settles once the height fits.
    connect(button, &KelWidget::resized, q, [this] {
        updateTextMargins();
        layoutButtons();
    });
    buttons.append(button);
    updateTextMargins();
    layoutButtons();
}

void KelLineEdit::Private::clearText()
{
    q->clear();
    // QLineEdit emits textEdited only for user edits, so it is emitted by hand here so listeners
    // treat the clear as an edit.
    emit q->textEdited(QString());
    if (clearButton)
        clearButton->hide();
}

void KelLineEdit::Private::applyPasswordRule(bool focused)
{
    // Focused shows plain text and unfocused shows Password; setEchoMode is skipped when the mode
    // is already right.
    const QLineEdit::EchoMode mode = focused ? QLineEdit::Normal : QLineEdit::Password;
    if (q->echoMode() != mode)
        q->setEchoMode(mode);
}

QSize KelLineEdit::Private::sizeHint(bool minimum) const
{
    const QMargins frame = q->margins() + q->KelFramePainter::contentsMargins() + q->borderWidths();
    int width = frame.left() + frame.right() + iconWidth();
    int height = frame.top() + frame.bottom();
    const QFontMetrics metrics = q->fontMetrics();
    const int x = metrics.horizontalAdvance(QLatin1Char('x'));
    // Width from the style: its character count times the advance of 'x', e.g. 20 characters with
    // 'x' 7 px wide add 140 px.
    if (styleCharsWidth) {
        width += kelStyle()->metric(KelStyle::M_LineEdit_WidthInChars) * x;
    } else if (minimum) {
        width += x;
    } else {
        // Otherwise the width follows the text, or the placeholder when empty, widened to the
        // input mask when that is longer.
        const QString text = q->text().isEmpty() ? q->placeholderText() : q->text();
        int textWidth = metrics.horizontalAdvance(text);
        if (!q->inputMask().isEmpty())
            textWidth = qMax(textWidth, metrics.horizontalAdvance(q->inputMask()));
        width += textWidth;
    }
    // Height is the vertical frame plus one font line, identical for the normal and minimum hints.
    height += metrics.height();
    width += buttonsWidth() + 3;
    return QSize(width, height);
}

KelLineEdit::KelLineEdit(int styleId, QWidget *parent)
    : QLineEdit(parent), KelFramePainter(this), KelStyleable(styleId),
      KelCanClearFocusOnClickOutside(this), d(std::make_unique<Private>(this))
{
    // The frame painter draws frame and background; the native panel would
    // cover it.
    setFrame(false);
    // A transparent Base brush keeps QLineEdit from filling over the frame painter's background.
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Base, Qt::transparent);
    setPalette(palette);

    // Fixed vertically, so the field keeps the height computed from font and frame.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QLineEdit::textChanged, this, [this] { d->updateClearButton(); });
    setFocusPolicy(Qt::WheelFocus);
    d->stateAnimator = new KelWidgetStateAnimator(KelWidgetStateAnimator::WatchAll, this);
    d->stateAnimator->setWidget(this);
    new KelQMenuStyler(this, MenuStyleId);
    if (hasStyleId())
        applyStyle();
}

KelLineEdit::~KelLineEdit() = default;

void KelLineEdit::addClearButton(bool clearOnEscape)
{
    // A second call does nothing, so clearOnEscape keeps the value from the first call.
    if (d->clearButton)
        return;
    auto *button = new KelButton(InnerButtonStyleId, kelStyle()->iconPath(KelStyle::IC_Clear), this);
    d->clearButton = button;
    d->addInnerButton(button);
    // Visibility follows the current text, and margins are recomputed afterwards so a hidden clear
    // button takes no room.
    button->setVisible(!text().isEmpty());
    d->updateTextMargins();
    connect(button, &KelButton::clicked, this, [this] { d->clearText(); });
    d->clearOnEscape = clearOnEscape;
    // cancelPressed is emitted by keyPressEvent only while there is text, clear-on-escape is set
    // and the clear button exists.
    if (clearOnEscape)
        connect(this, &KelLineEdit::cancelPressed, this, [this] { d->clearText(); });
}

KelButton *KelLineEdit::addButton(const QString &iconPath)
{
    auto *button = new KelButton(InnerButtonStyleId, iconPath, this);
    d->addInnerButton(button);
    return button;
}

void KelLineEdit::setIcon(const QString &name)
{
    KelIconsProvider *provider = KelIconsProvider::instance();
    KelIcon *icon = provider ? provider->icon(name) : nullptr;
    // The icon is kept only if the provider exists and the icon is valid with a non-empty size;
    // otherwise any earlier icon is dropped and its room freed.
    d->icon = icon && !icon->size1x().isEmpty() && icon->isValid() ? icon : nullptr;
    d->updateTextMargins();
}

void KelLineEdit::setIconMargins(const QMargins &margins)
{
    d->iconMargins = margins;
    d->updateTextMargins();
}

void KelLineEdit::setIconColors(const KelStateColors &colors)
{
    d->iconColors = colors;
    update();
}

void KelLineEdit::setButtonsSpacing(int spacing)
{
    d->buttonsSpacing = spacing;
    d->updateTextMargins();
}

void KelLineEdit::setTextVerticalShift(int shift)
{
    d->textVerticalShift = shift;
    d->updateTextMargins();
}

void KelLineEdit::setStyleCharsWidth(bool enabled)
{
    d->styleCharsWidth = enabled;
    updateGeometry();
}

void KelLineEdit::setPasswordWhenUnfocused(bool enabled)
{
    // Turning the option off leaves the current echo mode as it is.
    d->passwordWhenUnfocused = enabled;
    if (enabled)
        d->applyPasswordRule(hasFocus());
}

void KelLineEdit::setTextSilently(const QString &text)
{
    {
        // Signals are blocked only around setText; updateClearButton is called afterwards because
        // its textChanged connection saw nothing.
        const QSignalBlocker blocker(this);
        if (this->text() != text)
            setText(text);
    }
    d->updateClearButton();
}

void KelLineEdit::setMargins(const QMargins &margins)
{
    // Frame margins feed the text margins, so each setter recomputes them after storing the value.
    KelFramePainter::setMargins(margins);
    d->updateTextMargins();
}

void KelLineEdit::setContentsMargins(const QMargins &margins)
{
    KelFramePainter::setContentsMargins(margins);
    d->updateTextMargins();
}

void KelLineEdit::applyStyle()
{
    if (hasStyleId())
        kelStyle()->applyLineEditStyle(this, styleId());
}

QSize KelLineEdit::sizeHint() const
{
    return d->sizeHint(false);
}

QSize KelLineEdit::minimumSizeHint() const
{
    return d->sizeHint(true);
}

bool KelLineEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const bool in = event->type() == QEvent::FocusIn;
        // The echo mode changes before focused or focusLost is emitted and before QLineEdit
        // handles the focus event.
        if (d->passwordWhenUnfocused)
            d->applyPasswordRule(in);
        if (in)
            emit focused();
        else
            emit focusLost();
        break;
    }
    case QEvent::Move:
        d->layoutButtons();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

void KelLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Cancel is consumed only when it will clear something; in every other case QLineEdit receives
    // the key.
    if (event->matches(QKeySequence::Cancel) && !text().isEmpty() && d->clearOnEscape
        && d->clearButton) {
        emit cancelPressed();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void KelLineEdit::mouseMoveEvent(QMouseEvent *event)
{
    // While any button is held QLineEdit handles the move, e.g. for drag-selection; with none held
    // the cursor becomes an I-beam over the text area between icon and buttons, an arrow over
    // them.
    if (event->buttons() != Qt::NoButton) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    const QRect textArea = rect().marginsRemoved(d->frameBands())
                                   .adjusted(d->iconWidth(), 0, -d->buttonsWidth(), 0);
    const Qt::CursorShape shape = textArea.contains(event->pos()) ? Qt::IBeamCursor
                                                                  : Qt::ArrowCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

void KelLineEdit::resizeEvent(QResizeEvent *event)
{
    // The frame painter gets the new size before QLineEdit handles the resize, and the buttons are
    // placed for the new size afterwards.
    setFrameSize(size());
    QLineEdit::resizeEvent(event);
    d->layoutButtons();
}

void KelLineEdit::paintEvent(QPaintEvent *event)
{
    {
        // The frame is painted in its own scoped context that ends before QLineEdit draws text and
        // cursor over it.
        KelPaintContext ctx(this);
        paintFrame(ctx, d->stateAnimator);
    }
    QLineEdit::paintEvent(event);

    const bool diagnostics = KelPainting::dbgPaintKelPaintContext()
            || KelPainting::dbgPaintKelFrame();
    // A second context is opened only when there is an icon or diagnostics to draw.
    if (!d->icon && !diagnostics)
        return;
    KelPaintContext ctx(this);
    if (d->icon) {
        // The icon is left-aligned and vertically centred inside the frame bands shrunk by the
        // icon margins.
        const QRect area = rect().marginsRemoved(d->frameBands() + d->iconMargins);
        const QRect iconRect = KelUtils::fitRect(Qt::AlignLeft | Qt::AlignVCenter, area,
                                                 d->icon->size1x(), true);
        // A transparent or invalid colour is no tint: the icon's own colours.
        const QColor state = KelUtils::animatedStateColor(d->iconColors, d->stateAnimator);
        const QColor tint = KelUtils::isPaintable(state) ? state : QColor();
        d->icon->paint(&ctx, iconRect, Qt::AlignCenter, d->icon->size1x(), tint, d->stateAnimator);
    }
    if (diagnostics) {
        KelPainting::diagPaintFramePainter(ctx, this);
        // The red rectangle outlines the area the text margins leave for the text.
        KelPainting::diagPaintRect(&ctx, QRectF(rect().marginsRemoved(textMargins())),
                                   KelPainting::diagRed());
    }
}

#include "moc_kellineedit.cpp"
