/*
 * Makes QScrollArea a frameless, transparent, content-resizing area with shadows, wheel animation
 * and styled scroll bar menus. It reports its own movement, resizing and visibility through
 * signals, and tracks the visible part of the content widget in content coordinates, emitting
 * visibleWidgetRectChanged only when that rectangle differs from the last one. An optional
 * auto-size mode makes the size hints follow the content widget's hint, refreshed whenever that
 * widget resizes through a separate event filter. scrollTo and scrollToRect bring a descendant or
 * a rectangle into view, grown by configurable margins, either at once or through QScroller.
 */
#include "widgets/kelscrollarea.h"

#include "eventfilters/kelfunctionfilter.h"
#include "styles/kelstyle.h"
#include "utils/kelcolorutils.h"
#include "utils/kelkitlogging.h"
#include "widgets/kelabstractscrollareashadows.h"
#include "widgets/kelqmenustyler.h"
#include "widgets/kelscrollareawatcher.h"
#include "widgets/kelwheelanimator.h"

#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>

namespace {

constexpr int DefaultStyleId = KelStyle::WT_ScrollArea;
constexpr int ScrollBarMenuStyleId = KelStyle::WT_Menu;
// In auto-size mode the minimum height is the content's hinted height capped at this, so a layout
// can squeeze tall content into a scrollable strip.
constexpr int AutoSizeMinimumHeight = 32;

} // namespace

class KelScrollArea::Private : public QObject
{
public:
    explicit Private(KelScrollArea *q)
        : QObject(q), q(q), autoSizeFilter(new KelFunctionFilter(
                                    [this](QObject *watched, QEvent *event) {
                                        followAutoSize(watched, event);
                                        return false;
                                    },
                                    this))
    { }

    // Auto size follows the content widget's resizing.
    void followAutoSize(QObject *watched, QEvent *event)
    {
        if (autoSizeEnabled && watched == q->widget() && event->type() == QEvent::Resize)
            q->updateGeometry();
    }

    void updateVisibleWidgetRect()
    {
        // A hidden area reports an empty rectangle; otherwise the scroll bar values give the
        // offset and the viewport gives the size, e.g. values 0 and 120 with a 300x200 viewport
        // give (0, 120, 300x200).
        const QRect rect = q->isHidden()
                ? QRect()
                : QRect(q->horizontalScrollBar()->value(), q->verticalScrollBar()->value(),
                        q->viewport()->width(), q->viewport()->height());
        // Repeated rectangles are dropped, so listeners see one signal per real change.
        if (rect == lastVisibleWidgetRect)
            return;
        lastVisibleWidgetRect = rect;
        emit q->visibleWidgetRectChanged(rect);
    }

    KelScrollArea *q;
    KelFunctionFilter *autoSizeFilter;
    bool autoSizeEnabled = false;
    QPointer<QWidget> autoSizeWidget;
    KelScrollAreaWatcher *watcher = nullptr;
    KelAbstractScrollAreaShadows *shadows = nullptr;
    KelWheelAnimator *wheelAnimator = nullptr;
    QMargins scrollToMargins;
    QRect lastVisibleWidgetRect;
};

KelScrollArea::KelScrollArea(int styleId, QWidget *parent, bool noStyle)
    : QScrollArea(parent), KelStyleable(styleId), d(std::make_unique<Private>(this))
{
    // No frame and no focus, and the content widget is resized to fill the viewport.
    setFrameStyle(0);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    d->watcher = new KelScrollAreaWatcher(this);
    d->shadows = new KelAbstractScrollAreaShadows(this, this);
    d->wheelAnimator = new KelWheelAnimator(this);
    new KelQMenuStyler(horizontalScrollBar(), ScrollBarMenuStyleId);
    new KelQMenuStyler(verticalScrollBar(), ScrollBarMenuStyleId);
    // Area and viewport are both left unfilled so whatever lies behind the area shows through.
    KelUtils::setBackgroundColor(this, Qt::transparent);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // noStyle skips styling here even when a style id is set.
    if (!noStyle && hasStyleId())
        applyStyle();
    setObjectName(QStringLiteral("KelScrollArea"));
}

KelScrollArea::KelScrollArea(QWidget *parent, bool noStyle)
    : KelScrollArea(DefaultStyleId, parent, noStyle)
{ }

KelScrollArea::~KelScrollArea()
{
    // Their filters must not see the area's last events, when it is a
    // scroll area no longer.
    delete d->watcher;
    delete d->shadows;
}

void KelScrollArea::applyStyle()
{
    if (hasStyleId())
        kelStyle()->applyScrollAreaStyle(this, styleId());
}

bool KelScrollArea::isAutoSizeEnabled() const
{
    return d->autoSizeEnabled;
}

void KelScrollArea::setAutoSizeEnabled(bool enabled)
{
    if (d->autoSizeEnabled == enabled)
        return;
    d->autoSizeEnabled = enabled;
    // A filter of its own, not the area: QScrollArea needs its own filter
    // on the content widget to follow its size.
    if (d->autoSizeWidget)
        d->autoSizeWidget->removeEventFilter(d->autoSizeFilter);
    // The content widget present now is the one watched; the QPointer lets removal skip it if it
    // has been deleted since.
    d->autoSizeWidget = enabled ? widget() : nullptr;
    if (d->autoSizeWidget)
        d->autoSizeWidget->installEventFilter(d->autoSizeFilter);
    updateGeometry();
    emit autoSizeEnabledChanged(enabled);
}

void KelScrollArea::setScrollToMargins(const QMargins &margins)
{
    d->scrollToMargins = margins;
}

QMargins KelScrollArea::scrollToMargins() const
{
    return d->scrollToMargins;
}

KelAbstractScrollAreaShadows *KelScrollArea::shadows() const
{
    return d->shadows;
}

KelWheelAnimator *KelScrollArea::wheelAnimator() const
{
    return d->wheelAnimator;
}

QRect KelScrollArea::visibleWidgetRect() const
{
    return d->lastVisibleWidgetRect;
}

void KelScrollArea::scrollTo(QWidget *w, bool animated)
{
    if (!w)
        return;
    QWidget *content = widget();
    if (!content || !content->isAncestorOf(w)) {
        qCWarning(lcKelWidgets) << "Trying to scroll to" << w
                                << "which is not ancestor of scroll area" << this;
        return;
    }
    // w's origin is mapped into content coordinates, so descendants nested at any depth land in
    // the right place.
    scrollToRect(QRect(w->mapTo(content, QPoint(0, 0)), w->size()), animated);
}

void KelScrollArea::scrollToRect(const QRect &rect, bool animated)
{
    int h = horizontalScrollBar()->value();
    int v = verticalScrollBar()->value();
    // The rectangle moves into viewport coordinates and is grown by scrollToMargins.
    const QRect r = rect.translated(-h, -v) + d->scrollToMargins;
    const QRect vr = viewport()->rect();
    // Already fully visible with its margins: no scrolling at all.
    if (vr.contains(r))
        return;

    // Above the view it scrolls so the top aligns; below it scrolls so the bottom aligns without
    // pushing the top out: with a 200 px viewport and r spanning 150 to 249, v grows by min(150,
    // 50) = 50.
    if (r.top() < vr.top())
        v += r.top();
    else if (r.bottom() > vr.bottom())
        v += qMin(r.top(), r.bottom() - vr.height() + 1);

    // As vertically: the last column must come into view too.
    if (r.left() < vr.left())
        h += r.left();
    else if (r.right() > vr.right() && r.left() > vr.left())
        h += qMin(r.left(), r.right() - vr.width() + 1);

    if (animated) {
        // QScroller animates to an absolute position in content coordinates.
        QScroller::scroller(viewport())->scrollTo(QPointF(h, v));
    } else {
        horizontalScrollBar()->setValue(h);
        verticalScrollBar()->setValue(v);
    }
}

void KelScrollArea::refreshGeometry()
{
    // An event with equal old and new sizes reruns resizeEvent, so layout is redone and resized,
    // geometryChanged and the visible rectangle are reported again.
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

QSize KelScrollArea::sizeHint() const
{
    // The content's own hint replaces the area's, so layouts size the area to fit the content
    // without scrolling.
    if (d->autoSizeEnabled && widget())
        return widget()->sizeHint();
    return QScrollArea::sizeHint();
}

QSize KelScrollArea::minimumSizeHint() const
{
    if (d->autoSizeEnabled && widget()) {
        const QSize hint = widget()->sizeHint();
        // Example: a content hint of 400x300 gives a minimum of 400x32.
        return QSize(hint.width(), qMin(hint.height(), AutoSizeMinimumHeight));
    }
    return QScrollArea::minimumSizeHint();
}

void KelScrollArea::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    emit visibilityChanged(true);
    emit showed();
    // The visible rectangle becomes empty on hide and is reported again on show.
    d->updateVisibleWidgetRect();
}

void KelScrollArea::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    emit visibilityChanged(false);
    emit hided();
    d->updateVisibleWidgetRect();
}

void KelScrollArea::moveEvent(QMoveEvent *event)
{
    QScrollArea::moveEvent(event);
    emit moved(pos());
    emit geometryChanged(geometry());
}

void KelScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    emit resized(size());
    emit geometryChanged(geometry());
    d->updateVisibleWidgetRect();
}

void KelScrollArea::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    d->updateVisibleWidgetRect();
}

#include "moc_kelscrollarea.cpp"
