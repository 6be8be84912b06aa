/*
 * Adds drag-and-drop to a QLayout's parent widget through one event filter installed on that
 * container and on its direct child widgets. For a local move, a left press on a child records its
 * position; moving past the start distance grabs the mouse and makes the pressed widget the
 * dragged one. From then on the container's mouse moves hit-test the layout and move a
 * drop-indicator widget between the items. On release, the dragged widget is moved to the
 * indicator's slot and widgetMoved is emitted. External drag events go through the same hit test
 * and indicator, can be screened by a mime filter, and end in dropped with the slot index. Events
 * are handled only after setLayout has given a layout with a parent widget and a drop indicator
 * has been set; reset returns all drag state to idle.
 */
#include "layouts/kellayoutdnd.h"

#include "eventfilters/kelfunctionfilter.h"
#include "layouts/kelflowlayout.h"
#include "layouts/layoututils.h"
#include "utils/kelkitlogging.h"
#include "widgets/kelscrollarea.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace {

enum class DragState { None = 0, LocalDrag = 1, ExternalDrag = 2 };

// The result of locating a container point against the layout's items; index and widget stay -1
// and null unless a real widget item was hit.
struct HitTest
{
    // The tested point after it has been clamped into the layout's content rectangle.
    QPoint pos;
    bool inVisibleArea = false;
    bool overSpacer = false;
    bool overIndicator = false;
    QWidget *widget = nullptr;
    int index = -1;
    // The point relative to the hit widget's top-left, used to decide whether the drop goes before
    // or after it.
    QPoint offset;
};

// Spacing between the layout's items, horizontally and vertically.
QPair<int, int> itemSpacing(QLayout *layout)
{
    // A box layout spaces its items only along its direction, so the other axis gets 0; a vertical
    // box with spacing 6 gives (0, 6).
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        const bool horizontal = box->direction() == QBoxLayout::LeftToRight
                || box->direction() == QBoxLayout::RightToLeft;
        return horizontal ? qMakePair(box->spacing(), 0) : qMakePair(0, box->spacing());
    }
    if (auto *flow = qobject_cast<KelFlowLayout *>(layout))
        return qMakePair(flow->horizontalSpacing(), flow->verticalSpacing());
    return qMakePair(0, 0);
}

} // namespace

class KelLayoutDnd::Private : public QObject
{
public:
    // The filter is parented to this object, and every event it sees is forwarded to filterEvent.
    explicit Private(KelLayoutDnd *owner)
        : QObject(owner), owner(owner),
          filter(new KelFunctionFilter([this](QObject *watched,
                                              QEvent *event) { return filterEvent(watched, event); },
                                       this))
    { }

    // The events of the container and its children, seen through filter.
    bool filterEvent(QObject *watched, QEvent *event);

    bool isReady() const { return layout && container && dropIndicator; }
    HitTest hitTest(const QPoint &pos) const;
    bool updateIndicatorPosition();
    void setIndicatorIndex(int index);
    int indicatorIndex() const { return layout ? layout->indexOf(dropIndicator) : -1; }
    void removeIndicatorFromLayout();
    void setDropAllowed(bool allowed);
    void reset();
    void watchChild(QObject *child);

    bool containerEvent(QEvent *event);
    bool childEvent(QWidget *child, QEvent *event);
    void finishLocalMove(QMouseEvent *event);

    KelLayoutDnd *owner;
    KelFunctionFilter *filter;
    QPointer<QLayout> layout;
    QPointer<QWidget> container;
    QSet<QObject *> watchedChildren;
    HitTest currentTarget;
    bool localMoveEnabled = false;
    bool externalDropEnabled = false;
    DragState dragState = DragState::None;
    QPoint pressPos = QPoint(-1, -1);
    bool dragStarted = false;
    QPointer<QWidget> draggedWidget;
    int startIndex = -1;
    bool dropAllowed = false;
    DropFilter externalDropFilter;
    QPointer<QWidget> dropIndicator;
    int lastMoveAnswer = -1;
};

HitTest KelLayoutDnd::Private::hitTest(const QPoint &pos) const
{
    HitTest hit;
    // The hit area is the layout's geometry minus its contents margins, widened to at least 1x1 so
    // the clamping below always has a valid range.
    const QRect layoutRect = layout->geometry() - layout->contentsMargins();
    const QRect r(layoutRect.topLeft(), layoutRect.size().expandedTo(QSize(1, 1)));
    QPoint p = pos;
    // A point inside the container but outside the layout, such as in a margin, is moved to the
    // nearest edge of the layout's area, so it still hits the closest item.
    if (container->rect().contains(pos) && !r.contains(pos)) {
        p.setX(qBound(r.x(), p.x(), r.x() + r.width() - 1));
        p.setY(qBound(r.y(), p.y(), r.y() + r.height() - 1));
    }
    hit.pos = p;
    if (!r.contains(p))
        return hit;
    // Visibility is checked on the original, unclamped point, so a point in a scrolled-away part
    // of the container is rejected.
    hit.inVisibleArea = container->visibleRegion().contains(pos);
    if (!hit.inVisibleArea)
        return hit;

    const auto spacing = itemSpacing(layout);
    const int left = spacing.first / 2;
    const int top = spacing.second / 2;
    // Each item is grown by half the spacing on each side, so every point in a gap belongs to a
    // neighbour. With a spacing of 5, an item grows 2 on its left and 3 on its right.
    const QMargins grow(left, top, spacing.first - left, spacing.second - top);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // The first item whose grown rectangle holds the point wins, and the loop stops there.
        if (!(item->geometry() + grow).contains(p))
            continue;
        QWidget *widget = item->widget();
        if (item->spacerItem() && !widget) {
            hit.overSpacer = true;
        } else if (widget && widget == dropIndicator) {
            hit.overIndicator = true;
        } else if (widget) {
            hit.widget = widget;
            hit.index = i;
            hit.offset = p - widget->pos();
        }
        break;
    }
    return hit;
}

bool KelLayoutDnd::Private::updateIndicatorPosition()
{
    bool allowed = false;
    bool moved = false;
    if (!currentTarget.inVisibleArea) {
        qCDebug(lcKelWidgets) << "Out of visible area, reject drop";
        setIndicatorIndex(-1);
    } else if (currentTarget.overIndicator) {
        qCDebug(lcKelWidgets) << "Over existing dropIndicator, allow drop";
        allowed = true;
    } else if (!currentTarget.widget) {
        if (currentTarget.overSpacer) {
            qCWarning(lcKelWidgets)
                    << "Over spacer, NOT IMPLEMENTED! Please don't use spacers inside layout "
                       "for dnd or check following code";
            // Over a spacer the previous allowed state is kept unchanged.
            return dropAllowed;
        }
        qCDebug(lcKelWidgets) << "First dropped item";
        // A hit on neither a widget nor a spacer inside the layout's area puts the indicator in
        // the first slot.
        setIndicatorIndex(0);
        allowed = moved = true;
    } else {
        qCDebug(lcKelWidgets) << "Over another widget, allow drop";
        int newIndex = currentTarget.index;
        // When the indicator is shorter than the hovered widget, the pointer's half of that widget
        // decides the slot; otherwise the indicator takes the widget's index directly.
        if (dropIndicator->height() < currentTarget.widget->height()) {
            const bool dropAfter = currentTarget.offset.y() > currentTarget.widget->height() / 2;
            const int current = indicatorIndex();
            // Without an indicator in the layout, one past the last item is a valid slot. With the
            // indicator present it already occupies a slot, so the last index is the maximum.
            int maxIndex = layout->count();
            if (current == -1) {
                if (dropAfter)
                    ++newIndex;
            } else {
                maxIndex = layout->count() - 1;
                // Indices here count the indicator itself. Example: with the indicator at 2, a
                // pointer in the lower half of item 1 gives 2, so the indicator stays put; a
                // pointer in the upper half of item 3 also gives 2.
                if (dropAfter && newIndex <= current)
                    ++newIndex;
                else if (!dropAfter && current <= newIndex)
                    --newIndex;
            }
            // Any negative index becomes -1, which setIndicatorIndex treats as removing the
            // indicator.
            const int bounded = newIndex > maxIndex ? maxIndex : (newIndex < 0 ? -1 : newIndex);
            qCDebug(lcKelWidgets) << "  small indicator, currDropIndex" << current << ", dropAfter"
                                  << dropAfter << ", newDropIndex" << newIndex << ", maxDropIndex"
                                  << maxIndex << "bounded" << bounded;
            newIndex = bounded;
        }
        setIndicatorIndex(newIndex);
        allowed = moved = true;
    }
    if (moved)
        currentTarget = hitTest(currentTarget.pos);
    setDropAllowed(allowed);
    return allowed;
}

void KelLayoutDnd::Private::setIndicatorIndex(int index)
{
    const int current = indicatorIndex();
    qCDebug(lcKelWidgets) << " - currDropIndex:" << current << ", newDropIndex:" << index
                          << ", dropIsVisible:" << dropIndicator->isVisible();
    // An index equal to the current one does nothing, so repeated moves over the same slot do not
    // reflow the layout.
    if (index >= 0 && index != current) {
        if (current != -1) {
            qCDebug(lcKelWidgets) << " - remove drop target from" << current;
            layout->removeWidget(dropIndicator);
        }
        // On the first indicator move of a local drag, the dragged widget leaves the layout and is
        // hidden, so the indicator visibly takes its place.
        if (dragState == DragState::LocalDrag && draggedWidget && draggedWidget->isVisible()) {
            qCDebug(lcKelWidgets) << " - remove dragged widget from"
                                  << layout->indexOf(draggedWidget);
            layout->removeWidget(draggedWidget);
            draggedWidget->hide();
        }
        qCDebug(lcKelWidgets) << " - insert drop target at" << index;
        LayoutUtils::insertWidget(layout, index, dropIndicator);
        if (dropIndicator->isHidden()) {
            qCDebug(lcKelWidgets) << " - show drop target";
            dropIndicator->show();
            emit owner->dropIndicatorVisibilityChanged(true);
        }
        QWidget *viewport = container->parentWidget();
        // When the container is the widget of a KelScrollArea, its viewport is a QScrollArea
        // viewport, so the area recalculates its geometry for the grown content.
        if (viewport && viewport->objectName() == QLatin1String("qt_scrollarea_viewport")) {
            if (auto *area = qobject_cast<KelScrollArea *>(viewport->parentWidget()))
                area->refreshGeometry();
        }
        // The layout is activated first so that the emitted geometry is the indicator's new
        // position.
        layout->activate();
        emit owner->dropIndicatorGeometryChanged(dropIndicator->geometry());
    } else if (index < 0) {
        if (dragState == DragState::LocalDrag && draggedWidget) {
            qCDebug(lcKelWidgets) << " - insert dragged widget back into layout at initial pos:"
                                  << startIndex
                                  << ", curr index:" << layout->indexOf(draggedWidget);
            // On cancel, the dragged widget goes back to where the drag started unless it is still
            // in the layout.
            if (layout->indexOf(draggedWidget) == -1)
                LayoutUtils::insertWidget(layout, startIndex, draggedWidget);
            draggedWidget->show();
        }
        if (dropIndicator->isVisible()) {
            qCDebug(lcKelWidgets) << " - hide drop target";
            dropIndicator->hide();
            emit owner->dropIndicatorVisibilityChanged(false);
        }
        removeIndicatorFromLayout();
    }
}

void KelLayoutDnd::Private::removeIndicatorFromLayout()
{
    const int current = indicatorIndex();
    if (current == -1)
        return;
    qCDebug(lcKelWidgets) << " - remove drop target from layout, curr index:" << current;
    layout->removeWidget(dropIndicator);
}

void KelLayoutDnd::Private::setDropAllowed(bool allowed)
{
    if (allowed == dropAllowed)
        return;
    dropAllowed = allowed;
    emit owner->dropAllowedChanged(allowed);
}

void KelLayoutDnd::Private::reset()
{
    // The indicator is cleared while draggedWidget is still set, so a local drag puts the widget
    // back before the pointer is dropped.
    if (isReady())
        setIndicatorIndex(-1);
    if (dragState == DragState::LocalDrag)
        draggedWidget = nullptr;
    if (container && QWidget::mouseGrabber() == container)
        container->releaseMouse();
    if (container && QWidget::keyboardGrabber() == container)
        container->releaseKeyboard();
    pressPos = QPoint(-1, -1);
    dragState = DragState::None;
    setDropAllowed(false);
    if (dragStarted) {
        dragStarted = false;
        emit owner->dragStopped();
    }
}

void KelLayoutDnd::Private::watchChild(QObject *child)
{
    // Only widgets are watched, and the set prevents installing the filter twice on one child.
    if (!child->isWidgetType() || watchedChildren.contains(child))
        return;
    watchedChildren.insert(child);
    child->installEventFilter(filter);
}

bool KelLayoutDnd::Private::filterEvent(QObject *watched, QEvent *event)
{
    // Until a layout, container and indicator all exist, every event passes through unchanged.
    if (!isReady())
        return false;
    if (watched == container)
        return containerEvent(event);
    if (watchedChildren.contains(watched))
        return childEvent(static_cast<QWidget *>(watched), event);
    return false;
}

bool KelLayoutDnd::Private::childEvent(QWidget *child, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (localMoveEnabled && e->button() == Qt::LeftButton && e->buttons() == Qt::LeftButton
            && child->isEnabled() && dragState == DragState::None)
            pressPos = e->pos() + child->pos();
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!localMoveEnabled || !(e->buttons() & Qt::LeftButton) || pressPos == QPoint(-1, -1)
            || dragState != DragState::None)
            return false;
        // The distance is measured in container coordinates, the same space as pressPos.
        if ((e->pos() - pressPos + child->pos()).manhattanLength()
            < QApplication::startDragDistance())
            return false;
        // The drag target is found at the press point, not the current one, so the widget under
        // the press is the one that moves.
        const HitTest hit = hitTest(pressPos);
        if (!hit.widget) {
            pressPos = QPoint(-1, -1);
            return false;
        }
        dragState = DragState::LocalDrag;
        draggedWidget = hit.widget;
        // The indicator takes the dragged widget's size, so the gap it opens matches that widget.
        dropIndicator->setFixedSize(hit.widget->size());
        startIndex = layout->indexOf(hit.widget);
        e->accept();
        // Grabbing the mouse sends every further move and the release to the container, where
        // containerEvent drives the drag; returning true keeps this move from the child.
        container->grabMouse();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            pressPos = QPoint(-1, -1);
        return false;
    case QEvent::MouseButtonDblClick:
        reset();
        return false;
    case QEvent::KeyPress:
        if (dragStarted && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
            event->accept();
            reset();
            return true;
        }
        return false;
    case QEvent::FocusOut:
        // Losing focus on the dragged widget cancels the drag.
        if (child == draggedWidget) {
            qCDebug(lcKelWidgets) << "Dragged widget focus lost, reset current drag";
            reset();
        }
        return false;
    default:
        return false;
    }
}

void KelLayoutDnd::Private::finishLocalMove(QMouseEvent *event)
{
    // The release stays ignored, and so passes on, unless a local drag was actually in progress.
    event->ignore();
    container->releaseMouse();
    pressPos = QPoint(-1, -1);
    if (dragState != DragState::LocalDrag || !draggedWidget)
        return;
    // Updates are switched off on the container's parent, or on the container itself, while reset
    // puts the widget back and it is moved again, so the intermediate layout is not painted.
    QWidget *updatesOwner = container->parentWidget() ? container->parentWidget()
                                                      : container.data();
    updatesOwner->setUpdatesEnabled(false);
    QPointer<QWidget> widget = draggedWidget;
    // The indicator's slot is read before reset, because reset takes the indicator out of the
    // layout.
    const int dropIndex = indicatorIndex();
    const int from = startIndex;
    reset();
    event->accept();
    // Releasing over the starting slot, or with no indicator in the layout, moves nothing and
    // emits nothing.
    if (widget && dropIndex != -1 && from != -1 && dropIndex != from) {
        layout->removeWidget(widget);
        // The drop index was counted with the dragged widget removed, which holds again once it is
        // removed here.
        LayoutUtils::insertWidget(layout, dropIndex, widget);
        emit owner->widgetMoved(widget, from, dropIndex);
    }
    updatesOwner->setUpdatesEnabled(true);
}

bool KelLayoutDnd::Private::containerEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Children added later are watched as well, so new items in the layout can also be
        // dragged.
        watchChild(static_cast<QChildEvent *>(event)->child());
        return false;
    case QEvent::ChildRemoved: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (watchedChildren.remove(child))
            child->removeEventFilter(filter);
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Moves count only while the container holds the mouse grab that childEvent took for a
        // local drag.
        if (QWidget::mouseGrabber() != container || dragState != DragState::LocalDrag
            || !draggedWidget)
            return false;
        currentTarget = hitTest(e->pos());
        if (!dragStarted) {
            // dragStarted, and with it the first indicator move and the dragStarted signal, waits
            // until the pointer has moved the start distance from the press point.
            if ((e->pos() - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                dragStarted = true;
                updateIndicatorPosition();
                // The press point is sent in the dragged widget's own coordinates.
                emit owner->dragStarted(draggedWidget, draggedWidget->mapFrom(container, pressPos));
            }
        } else {
            updateIndicatorPosition();
        }
        e->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || QWidget::mouseGrabber() != container)
            return false;
        finishLocalMove(e);
        // Returning the accept state lets a release that finished no local drag reach the
        // container normally.
        return e->isAccepted();
    }
    case QEvent::MouseButtonDblClick:
        reset();
        return false;
    case QEvent::KeyPress:
        if (dragStarted && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
            event->accept();
            reset();
            return true;
        }
        return false;
    case QEvent::WindowBlocked:
        reset();
        return false;
    case QEvent::DragEnter: {
        auto *e = static_cast<QDragEnterEvent *>(event);
        // An external drag is accepted when external drops are enabled and no filter is set or the
        // filter accepts the mime data.
        const bool allowed = externalDropEnabled
                && (!externalDropFilter || externalDropFilter(e->mimeData()));
        if (allowed) {
            dragState = DragState::ExternalDrag;
            // The maximum fixed size lets the indicator take whatever room the layout gives it,
            // since no source widget sets its size.
            dropIndicator->setFixedSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            e->setDropAction(Qt::CopyAction);
            qCDebug(lcKelWidgets) << "Enter: Allow drop";
        } else {
            qCDebug(lcKelWidgets) << "Enter: Reject drop";
        }
        e->setAccepted(allowed);
        // Setting -1 makes the first DragMove log its answer whatever it is.
        lastMoveAnswer = -1;
        return true;
    }
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        bool allowed = false;
        if (dragState == DragState::ExternalDrag) {
            currentTarget = hitTest(e->pos());
            allowed = updateIndicatorPosition();
        }
        // allowed is stored as 0 or 1, so only changes in the answer are logged.
        if (lastMoveAnswer != int(allowed)) {
            lastMoveAnswer = int(allowed);
            qCDebug(lcKelWidgets) << (allowed ? "Move: Allow drop" : "Move: Reject drop");
        }
        e->setAccepted(allowed);
        return true;
    }
    case QEvent::DragLeave:
        if (dragState == DragState::ExternalDrag) {
            qCDebug(lcKelWidgets) << "Leave";
            reset();
        }
        return false;
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        // The slot is read before reset removes the indicator; -1 means there was no valid slot,
        // and the drop is refused.
        const int dropIndex = indicatorIndex();
        reset();
        qCDebug(lcKelWidgets) << "Current drop target index:" << dropIndex;
        if (dropIndex == -1) {
            e->ignore();
            return true;
        }
        e->setDropAction(e->proposedAction());
        e->accept();
        qCDebug(lcKelWidgets) << "Notify dropped";
        // The index is the indicator's slot, counted while the indicator was still in the layout.
        emit owner->dropped(e->mimeData(), e->proposedAction(), dropIndex);
        return true;
    }
    default:
        return false;
    }
}

KelLayoutDnd::KelLayoutDnd(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this)) { }

KelLayoutDnd::~KelLayoutDnd() = default;

void KelLayoutDnd::setLayout(QLayout *layout)
{
    if (layout == d->layout)
        return;
    // Reset runs while the old layout is still set, so the indicator leaves the old layout and the
    // drag state is cleared.
    d->reset();
    if (d->container)
        d->container->removeEventFilter(d->filter);
    for (QObject *child : qAsConst(d->watchedChildren))
        child->removeEventFilter(d->filter);
    d->watchedChildren.clear();

    d->layout = layout;
    d->container = layout ? layout->parentWidget() : nullptr;
    // A layout without a parent widget, or a null layout, leaves nothing watched, and the
    // indicator loses its parent.
    if (!d->container) {
        if (d->dropIndicator)
            d->dropIndicator->setParent(nullptr);
        return;
    }
    d->container->installEventFilter(d->filter);
    // The container accepts drops when either local moves or external drops are enabled.
    d->container->setAcceptDrops(d->localMoveEnabled || d->externalDropEnabled);
    // Only the current direct children are watched here; ChildAdded covers children added later.
    const auto children = d->container->findChildren<QWidget *>(QString(),
                                                                Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        d->watchChild(child);
    if (d->dropIndicator) {
        d->dropIndicator->setParent(d->container);
        d->dropIndicator->hide();
    }
}

QLayout *KelLayoutDnd::layout() const
{
    return d->layout;
}

bool KelLayoutDnd::isLocalMoveEnabled() const
{
    return d->localMoveEnabled;
}

void KelLayoutDnd::setLocalMoveEnabled(bool enabled)
{
    if (enabled != d->localMoveEnabled) {
        d->localMoveEnabled = enabled;
        emit localMoveEnabledChanged(enabled);
    }
    // Drop acceptance is recalculated even when the flag did not change.
    if (d->container)
        d->container->setAcceptDrops(d->localMoveEnabled || d->externalDropEnabled);
}

bool KelLayoutDnd::isExternalDropEnabled() const
{
    return d->externalDropEnabled;
}

void KelLayoutDnd::setExternalDropEnabled(bool enabled)
{
    if (enabled != d->externalDropEnabled) {
        d->externalDropEnabled = enabled;
        emit externalDropEnabledChanged(enabled);
    }
    if (d->container)
        d->container->setAcceptDrops(d->localMoveEnabled || d->externalDropEnabled);
}

void KelLayoutDnd::setExternalDropFilter(const DropFilter &filter)
{
    d->externalDropFilter = filter;
}

void KelLayoutDnd::setDropIndicator(QWidget *indicator)
{
    // A null indicator makes isReady false, so every event passes through until an indicator is
    // set again.
    d->dropIndicator = indicator;
    if (!indicator)
        return;
    // The indicator stays hidden until a drag places it in the layout.
    indicator->hide();
    if (d->container)
        indicator->setParent(d->container);
}

QWidget *KelLayoutDnd::dropIndicator() const
{
    return d->dropIndicator;
}

bool KelLayoutDnd::isDropAllowed() const
{
    return d->dropAllowed;
}

#include "moc_kellayoutdnd.cpp"
