/*
 * Makes QPlainTextEdit a framed editor whose frame is painted by KelFramePainter on the scroll
 * area's own surface, with a transparent viewport inset by the frame bands. In auto-height mode a
 * connection to the document layout re-requests geometry whenever the document size changes, and
 * both size hints then report the laid-out document height plus frame, so a layout can grow and
 * shrink the editor with its text. The validity of that connection doubles as the mode flag.
 */
#include "widgets/kelplaintextedit.h"

#include "animators/kelwidgetstateanimator.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "styles/kelstyle.h"

#include <QAbstractTextDocumentLayout>
#include <QMetaObject>
#include <QTextBlock>
#include <QtMath>

class KelPlainTextEdit::Private
{
public:
    explicit Private(KelPlainTextEdit *q) : q(q) { }

    // Everything the frame draws around the text.
    QMargins frameBands() const
    {
        return q->margins() + q->borderWidths() + q->KelFramePainter::contentsMargins();
    }
    int autoHeight() const;
    int documentHeight() const;

    KelPlainTextEdit *q;
    QMetaObject::Connection autoHeightConnection;
    KelWidgetStateAnimator *stateAnimator = nullptr;
};

int KelPlainTextEdit::Private::autoHeight() const
{
    const QMargins bands = frameBands();
    // Example: a 60 px document with a zero frameWidth and bands of 4 above and below gives 68.
    return documentHeight() + 2 * q->frameWidth() + bands.top() + bands.bottom();
}

int KelPlainTextEdit::Private::documentHeight() const
{
    // Sums each block's laid-out height plus the document margin above and below, then rounds up:
    // margin 4 and three blocks of 17.5 give 60.5, returned as 61.
    qreal height = 2 * q->document()->documentMargin();
    for (QTextBlock block = q->document()->firstBlock(); block.isValid(); block = block.next())
        height += q->blockBoundingRect(block).height();
    return qCeil(height);
}

KelPlainTextEdit::KelPlainTextEdit(int styleId, QWidget *parent)
    : QPlainTextEdit(parent), KelFramePainter(this), KelStyleable(styleId),
      d(std::make_unique<Private>(this))
{
    // The frame painter draws the frame; the viewport shows through it.
    setFrameStyle(QFrame::NoFrame);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Base, Qt::transparent);
    setPalette(palette);
    // Follows enabled state, hover and focus, as the line edit's does.
    d->stateAnimator = new KelWidgetStateAnimator(KelWidgetStateAnimator::WatchAll, this);
    d->stateAnimator->setWidget(this);
    if (hasStyleId())
        applyStyle();
}

KelPlainTextEdit::KelPlainTextEdit(QWidget *parent) : KelPlainTextEdit(-1, parent) { }

KelPlainTextEdit::~KelPlainTextEdit() = default;

void KelPlainTextEdit::setAutoHeight(bool on)
{
    // The connection's validity is the mode flag, so setting the current mode again returns early.
    if (bool(d->autoHeightConnection) == on)
        return;
    if (on) {
        // Preferred lets a layout follow the document-based hints; switching the mode off restores
        // Expanding in both directions.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        d->autoHeightConnection = connect(document()->documentLayout(),
                                          &QAbstractTextDocumentLayout::documentSizeChanged, this,
                                          [this] { updateGeometry(); });
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        disconnect(d->autoHeightConnection);
        d->autoHeightConnection = {};
    }
    updateGeometry();
}

void KelPlainTextEdit::applyStyle()
{
    if (hasStyleId())
        kelStyle()->applyPlainTextEditStyle(this, styleId());
}

// A scroll area's size hints ignore its contents, and layouts never go
// below the minimum hint, so both follow the laid-out document here.
QSize KelPlainTextEdit::sizeHint() const
{
    QSize hint = QPlainTextEdit::sizeHint();
    if (d->autoHeightConnection)
        hint.setHeight(d->autoHeight());
    return hint;
}

QSize KelPlainTextEdit::minimumSizeHint() const
{
    QSize hint = QPlainTextEdit::minimumSizeHint();
    if (d->autoHeightConnection)
        hint.setHeight(d->autoHeight());
    return hint;
}

bool KelPlainTextEdit::event(QEvent *event)
{
    // The scroll area's own surface: the frame under the viewport.
    if (event->type() == QEvent::Paint) {
        KelPaintContext ctx(this);
        paintFrame(ctx, d->stateAnimator);
        if (KelPainting::dbgPaintKelFrame())
            KelPainting::diagPaintFramePainter(ctx, this);
        // Returning true keeps QPlainTextEdit from handling the area's own paint; the text itself
        // is painted by the viewport's separate paint events.
        return true;
    }
    return QPlainTextEdit::event(event);
}

void KelPlainTextEdit::resizeEvent(QResizeEvent *event)
{
    // The frame painter learns the new size before the scroll area lays out its viewport.
    setFrameSize(size());
    QPlainTextEdit::resizeEvent(event);
}

void KelPlainTextEdit::onGeometryChanged()
{
    // Insetting the viewport by the frame bands keeps the text inside the painted frame.
    setViewportMargins(d->frameBands());
    updateGeometry();
}

#include "moc_kelplaintextedit.cpp"
