/*
 * Elides plain single-line text to the contents width and lets word-wrapped plain text break at
 * any character, on top of QLabel's own layout and painting. The private object caches the text
 * seen by the last paintEvent together with its elided form. Resize, font change and a new elide
 * mode drop that cache, so the next paint recomputes it. Wrap-anywhere takes two routes: the
 * private object is registered as a text option callback for the document Qt lays rich text out
 * with, while plain text is measured by the size hints and heightForWidth and drawn by paintEvent
 * using one shared text rectangle and flag set. A disabled-state animator drives an opacity effect
 * so the label fades while disabled.
 */
#include "widgets/kellabel.h"

#include "animators/keldisabledstateanimator.h"
#include "painting/kelgraphicsopacityeffect.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "styles/kelstyle.h"
#include "utils/kelhooks.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>

namespace {

constexpr int DefaultStyleId = KelStyle::WT_Label;
// Tall enough for any label text to lay out without clipping.
constexpr int UnboundedHeight = 1 << 20;

} // namespace

// While wrap-anywhere is on it edits the option of the document Qt lays
// rich text out with.
class KelLabel::Private : public KelUtils::ITextOptionCallback
{
public:
    explicit Private(KelLabel *owner) : owner(owner) { }

    // Acts only while word wrap is on, so a label with wrap-anywhere set but word wrap off keeps
    // Qt's own wrap mode.
    void editTextOption(QTextOption &option) override
    {
        if (owner->wordWrap())
            option.setWrapMode(QTextOption::WrapAnywhere);
    }

    // Clearing lastText makes the next paintEvent see the text as new and recompute the elided
    // string against the current width and font.
    void forgetElision()
    {
        lastText.clear();
        elided = false;
    }

    // AutoText counts as plain unless Qt::mightBeRichText finds markup in the current text.
    bool isPlainText() const
    {
        const Qt::TextFormat format = owner->textFormat();
        return format == Qt::PlainText
                || (format == Qt::AutoText && !Qt::mightBeRichText(owner->text()));
    }

    // Qt's label lays plain text out with fixed flags, so a label that
    // wraps anywhere measures and draws that text itself.
    bool wrapsAnywhere() const
    {
        // Empty text falls back to QLabel, so an empty label keeps QLabel's own hints and
        // painting.
        return wrapAnywhere && owner->wordWrap() && !owner->text().isEmpty() && isPlainText();
    }

    int textFlags() const
    {
        // The label's alignment plus both wrap flags; sizeHint, minimumSizeHint, heightForWidth
        // and paintEvent all use this same set, so measured and drawn text break at the same
        // places.
        return int(owner->alignment()) | Qt::TextWordWrap | Qt::TextWrapAnywhere;
    }

    // The rectangle the text is drawn in, as QLabel places it.
    QRect textRect() const
    {
        QRect rect = owner->contentsRect();
        const int margin = owner->margin();
        rect.adjust(margin, margin, -margin, -margin);
        int indent = owner->indent();
        // A negative indent on a framed label becomes half the advance of 'x' minus the margin: an
        // 'x' 8 px wide with margin 1 gives an indent of 3.
        if (indent < 0 && owner->frameWidth())
            indent = owner->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
        if (indent > 0) {
            // visualAlignment resolves the alignment for the layout direction first, so in
            // right-to-left layouts the indent is applied on the resolved side.
            const Qt::Alignment align = QStyle::visualAlignment(owner->layoutDirection(),
                                                                owner->alignment());
            if (align & Qt::AlignLeft)
                rect.setLeft(rect.left() + indent);
            if (align & Qt::AlignRight)
                rect.setRight(rect.right() - indent);
            if (align & Qt::AlignTop)
                rect.setTop(rect.top() + indent);
            if (align & Qt::AlignBottom)
                rect.setBottom(rect.bottom() - indent);
        }
        return rect;
    }

    // Space around the text rectangle; it does not depend on the size.
    QSize textInsets() const
    {
        const QRect text = textRect();
        // Example: a 200x40 label whose text rectangle is 190x30 has insets of 10x10, which the
        // hint methods add back to a text size to get a widget size.
        return QSize(owner->width() - text.width(), owner->height() - text.height());
    }

    QSize textSizeForWidth(int textWidth) const
    {
        // A very tall rectangle lets boundingRect wrap the text to the given width and report the
        // height it needs; a negative width is clamped to 0, where every character breaks onto its
        // own line.
        return owner->fontMetrics()
                .boundingRect(QRect(0, 0, qMax(0, textWidth), UnboundedHeight), textFlags(),
                              owner->text())
                .size();
    }

    KelLabel *owner;
    KelDisabledStateAnimator *disabledAnimator = nullptr;
    Qt::TextElideMode elideMode = Qt::ElideNone;
    // elidedText is meaningful only while elided is true, and lastText is the text it was computed
    // from.
    QString elidedText;
    QString lastText;
    bool elided = false;
    bool wrapAnywhere = false;
};

KelLabel::KelLabel(int styleId, QWidget *parent)
    : QLabel(parent), KelStyleable(styleId), d(std::make_unique<Private>(this))
{
    // The animator watches the label's enabled state; the lambda below copies its current opacity
    // into the effect each time the progress changes.
    d->disabledAnimator = new KelDisabledStateAnimator(KelDisabledStateAnimator::WatchEnabled, this);
    d->disabledAnimator->setWidget(this);
    new KelGraphicsOpacityEffect(this);
    // The effect is looked up through graphicsEffect() on every change, so nothing happens if the
    // widget's effect is not a KelGraphicsOpacityEffect.
    connect(d->disabledAnimator, &KelDisabledStateAnimator::disabledProgressChanged, this, [this] {
        if (auto *effect = qobject_cast<KelGraphicsOpacityEffect *>(graphicsEffect()))
            effect->setOpacity(d->disabledAnimator->disabledOpacity());
    });
    applyStyle();
}

KelLabel::KelLabel(QWidget *parent) : KelLabel(DefaultStyleId, parent) { }

KelLabel::~KelLabel()
{
    // The private object may be registered with the hooks under this label; removing it here
    // happens before d is destroyed, so no callback reaches a deleted object.
    KelHooks::unregisterTextOptionOverride(this);
}

void KelLabel::applyStyle()
{
    if (hasStyleId())
        kelStyle()->applyLabelStyle(this, styleId());
}

Qt::TextElideMode KelLabel::elideMode() const
{
    return d->elideMode;
}

void KelLabel::setElideMode(Qt::TextElideMode mode)
{
    if (d->elideMode == mode)
        return;
    d->elideMode = mode;
    // With eliding on, the horizontal policy becomes Maximum so a layout may shrink the label
    // below its text width, down to minimumSizeHint; ElideNone restores Preferred.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(mode == Qt::ElideNone ? QSizePolicy::Preferred
                                                     : QSizePolicy::Maximum);
    setSizePolicy(policy);
    d->forgetElision();
    update();
}

void KelLabel::setWrapAnywhere(bool on)
{
    if (d->wrapAnywhere == on)
        return;
    d->wrapAnywhere = on;
    if (on)
        KelHooks::registerTextOptionOverride(this, d.get());
    else
        KelHooks::unregisterTextOptionOverride(this);
    // Makes QLabel lay its document out again with the new option.
    setWordWrap(wordWrap());
    updateGeometry();
    update();
}

bool KelLabel::isWrapAnywhere() const
{
    return d->wrapAnywhere;
}

QSize KelLabel::sizeHint() const
{
    if (!d->wrapsAnywhere())
        return QLabel::sizeHint();
    // As QLabel does for wrapped text: at most about 80 characters wide.
    const QSize insets = d->textInsets();
    // Example: an average character width of 7 gives 560 px, then capped at maximumWidth minus the
    // insets so the hint never asks for more than the widget may take.
    int width = fontMetrics().averageCharWidth() * 80;
    width = qMin(width, maximumWidth() - insets.width());
    return d->textSizeForWidth(width) + insets;
}

QSize KelLabel::minimumSizeHint() const
{
    if (d->elideMode != Qt::ElideNone) {
        // The smallest elided form is the first character of the last painted text plus "...";
        // lastText is empty before the first paint and after forgetElision, leaving only the
        // ellipsis.
        const QString shortest = d->lastText.left(1) + QStringLiteral("...");
        return fontMetrics().boundingRect(shortest).size().grownBy(contentsMargins());
    }
    if (!d->wrapsAnywhere())
        return QLabel::minimumSizeHint();
    // As narrow as one character, as high as one line.
    const QSize insets = d->textInsets();
    // Width 0 yields the widest single character; the height is one unwrapped line, capped at the
    // text height sizeHint uses.
    const int width = d->textSizeForWidth(0).width();
    const int height = qMin(d->textSizeForWidth(QWIDGETSIZE_MAX).height(),
                            sizeHint().height() - insets.height());
    return QSize(width, height) + insets;
}

int KelLabel::heightForWidth(int width) const
{
    if (!d->wrapsAnywhere())
        return QLabel::heightForWidth(width);
    const QSize insets = d->textInsets();
    // The offered widget width becomes a text width: width 300 with insets of 10x8 lays the text
    // out in 290 px and adds 8 to the resulting height.
    return d->textSizeForWidth(width - insets.width()).height() + insets.height();
}

void KelLabel::setText(const QString &text)
{
    QLabel::setText(text);
}

void KelLabel::setNum(int number)
{
    setText(QString::number(number));
}

void KelLabel::setNum(double number)
{
    setText(QString::number(number));
}

void KelLabel::clear()
{
    // QLabel::clear() bypasses setText and so the hook.
    if (text().isEmpty())
        QLabel::clear();
    else
        setText(QString());
}

void KelLabel::paintEvent(QPaintEvent *event)
{
    // Diagnostics only; the context exists just inside this block, ahead of any painting of the
    // label itself.
    if (KelPainting::dbgPaintKelPaintContext() || KelPainting::dbgPaintKelLabel()) {
        KelPaintContext context(this);
        if (KelPainting::dbgPaintKelLabel())
            KelPainting::diagPaintContext(context, QMarginsF(contentsMargins()));
    }

    const QString text = this->text();
    // Elision is recomputed only when the text differs from the cached text; resize, font change
    // and a new elide mode clear the cache to force it. Rich text is never elided and falls
    // through to the other paths.
    if (text != d->lastText) {
        d->lastText = text;
        d->elided = false;
        if (d->elideMode != Qt::ElideNone && !Qt::mightBeRichText(text)) {
            // Example: with ElideRight and a 120 px contents rectangle, a long title becomes a
            // prefix plus an ellipsis that fits; text that already fits leaves elided false.
            d->elidedText = fontMetrics().elidedText(text, d->elideMode, contentsRect().width());
            d->elided = d->elidedText != text;
        }
    }

    // Elided text is drawn straight into the contents rectangle with the label's alignment,
    // ignoring margin and indent, and skips both the wrap-anywhere and QLabel paths.
    if (d->elided) {
        QPainter painter(this);
        painter.drawText(contentsRect(), int(alignment()), d->elidedText);
        return;
    }
    if (d->wrapsAnywhere()) {
        QPainter painter(this);
        // drawItemText uses the palette's foreground role and the enabled flag, so a disabled
        // label is drawn with the disabled colour group.
        style()->drawItemText(&painter, d->textRect(), d->textFlags(), palette(), isEnabled(), text,
                              foregroundRole());
        return;
    }
    QLabel::paintEvent(event);
}

void KelLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // After QLabel handles the resize, the cache is dropped because the width available for
    // elision has changed.
    d->forgetElision();
}

void KelLabel::changeEvent(QEvent *event)
{
    // Text elided for another font would be cut at the wrong place.
    if (event->type() == QEvent::FontChange)
        d->forgetElision();
    QLabel::changeEvent(event);
}

#include "moc_kellabel.cpp"
