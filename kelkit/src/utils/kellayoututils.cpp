/*
 * Finds which items of a layout touch a rectangle, and refreshes or empties nested layouts. For
 * box layouts and the flow layout the lookup binary-searches along the layout's axis, which relies
 * on items lying in index order without overlap; other layouts are scanned item by item, with a
 * warning for the first ten scans. The other helpers walk nested layouts and child widgets
 * recursively, children before parents.
 */
#include "utils/kellayoututils.h"

#include "utils/kelkitlogging.h"

#include <QBoxLayout>
#include <QDebug>
#include <QRect>
#include <QWidget>

#include <atomic>

namespace KelUtils {

namespace {

// Inclusive first and last coordinate on one axis.
struct Span
{
    int start;
    int end;
};

Span span(const QRect &rect, bool horizontal)
{
    return horizontal ? Span{rect.left(), rect.right()} : Span{rect.top(), rect.bottom()};
}

// Binary search for the items overlapping rect along one axis, then the
// walk to either side of the hit. In a reversed layout the item indexes run
// against the axis.
QSet<int> searchAlongAxis(QLayout *layout, const QRect &rect, bool horizontal, bool reversed)
{
    QSet<int> found;
    const Span wanted = span(rect, horizontal);
    // Inclusive spans overlap when each starts no later than the other ends.
    auto overlaps = [&](int index) {
        const Span item = span(layout->itemAt(index)->geometry(), horizontal);
        return item.start <= wanted.end && item.end >= wanted.start;
    };
    int lo = 0;
    // An empty layout gives hi = -1, so the loop is skipped and nothing is found.
    int hi = layout->count() - 1;
    int hit = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const Span item = span(layout->itemAt(mid)->geometry(), horizontal);
        bool lower;
        // Item lies after the wanted span: its index is too high in normal order, too low in
        // reversed order. Example: horizontal, not reversed, wanted 100..150, item 200..250: the
        // search goes on in lower indexes.
        if (item.start > wanted.end)
            lower = !reversed;
        else if (item.end < wanted.start)
            lower = reversed;
        else {
            hit = mid;
            break;
        }
        if (lower)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (hit < 0)
        return found;
    // Walks out from the hit both ways and stops at the first item that misses, since overlapping
    // items are contiguous in index order.
    for (int i = hit; i >= 0 && overlaps(i); --i)
        found.insert(i);
    for (int i = hit + 1; i < layout->count() && overlaps(i); ++i)
        found.insert(i);
    return found;
}

} // namespace

QSet<int> findLayoutItemsAt(QLayout *layout, const QRect &rect)
{
    // Empty rects find nothing, a rect of zero width included.
    if (!layout || rect.isEmpty())
        return {};
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        const QBoxLayout::Direction direction = box->direction();
        const bool horizontal = direction == QBoxLayout::LeftToRight
                || direction == QBoxLayout::RightToLeft;
        const bool reversed = direction == QBoxLayout::RightToLeft
                || direction == QBoxLayout::BottomToTop;
        return searchAlongAxis(layout, rect, horizontal, reversed);
    }
    // Known by class name: the layouts sit above these helpers.
    if (qstrcmp(layout->metaObject()->className(), "KelFlowLayout") == 0) {
        const QRect whole = layout->geometry();
        if (rect.left() <= whole.left() && rect.right() >= whole.right())
            return searchAlongAxis(layout, rect, false, false);
        const QRect band(whole.left(), rect.top(), whole.width(), rect.height());
        QSet<int> found = searchAlongAxis(layout, band, false, false);
        for (auto it = found.begin(); it != found.end();) {
            if (layout->itemAt(*it)->geometry().intersects(rect))
                ++it;
            else
                it = found.erase(it);
        }
        return found;
    }

    // Shared by every layout and thread, so only the first ten linear scans in the process warn.
    static std::atomic<int> warnings{0};
    if (warnings.fetch_add(1, std::memory_order_relaxed) < 10) {
        qCWarning(lcKelApp) << "Search visible items in" << layout
                            << "is not optimized! Linear algorythm is used now.";
        qCWarning(lcKelApp)
                << "  Use QBoxLayout or KelFlowLayout to get binary search or implement "
                   "KelUtils::findLayoutItemsAt() for your layout type";
    }
    QSet<int> found;
    for (int i = 0; i < layout->count(); ++i) {
        if (layout->itemAt(i)->geometry().intersects(rect))
            found.insert(i);
    }
    return found;
}

} // namespace KelUtils

namespace KelUtils {

// Children are handled before their parent so the parent's layout sees their new size hints; child
// windows are skipped since they aren't laid out in this one. A widget without a layout just
// announces its geometry change.
void activateLayoutsRecursively(QWidget *widget)
{
    if (!widget)
        return;
    const QList<QWidget *> children = widget->findChildren<QWidget *>(QString(),
                                                                      Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (!child->isWindow())
            activateLayoutsRecursively(child);
    }
    if (QLayout *layout = widget->layout())
        activateLayout(layout);
    else
        widget->updateGeometry();
}

void activateLayout(QLayout *layout)
{
    if (!layout)
        return;
    // Invalidates every item so cached size hints are dropped, nested layouts depth first, then
    // recomputes this layout right away.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *nested = item->layout())
            activateLayout(nested);
        else
            item->invalidate();
    }
    layout->invalidate();
    layout->activate();
}

// Empties the layout from the front, deleting each item's widget and the item; a nested layout is
// itself its item, so it is emptied first and then deleted. takeAt returns null once the layout is
// empty, ending the loop.
void deleteLayoutItems(QLayout *layout)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        if (QLayout *nested = item->layout())
            deleteLayoutItems(nested);
        delete item;
    }
}

} // namespace KelUtils
