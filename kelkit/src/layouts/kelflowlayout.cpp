/*
 * Lays out items in rows from left to right and starts a new row when the next item would cross
 * the right margin. It reports the resulting height for any width, so parents size it by
 * height-for-width. doLayout does both jobs: with testOnly it only measures, otherwise it also
 * places each item. heightForWidth caches one width's result, minimumSize caches the largest item
 * minimum plus margins, and every setter and item change calls invalidate to drop both caches. In
 * uniform mode every item takes the first item's size hint, which a stretch mode can widen so
 * cells fill the row.
 */
#include "layouts/kelflowlayout.h"

#include "utils/kelkitlogging.h"

#include <QDebug>
#include <QStyle>
#include <QWidget>
#include <QtMath>

namespace {

// The layout's parent's spacing: the widget style's, or the parent
// layout's; -1 without a parent.
int spacingFromParent(const QObject *owner, QStyle::PixelMetric metric)
{
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<const QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // Any owner that is not a widget is treated as a layout.
    return static_cast<const QLayout *>(owner)->spacing();
}

} // namespace

// The cache fields are written from const methods through the d pointer; a cachedWidth of -1 or an
// invalid cachedMinimumSize means nothing is cached. A spacing of -1 means the value is taken from
// the parent.
class KelFlowLayout::Private
{
public:
    int cachedWidth = -1;
    int cachedHeight = 0;
    QSize cachedMinimumSize;
    QList<QLayoutItem *> items;
    int horizontalSpacing = -1;
    int verticalSpacing = -1;
    bool uniformItemSizes = false;
    Stretch stretch = NoStretch;
};

KelFlowLayout::KelFlowLayout(QWidget *parent, const QMargins &margins, int horizontalSpacing,
                             int verticalSpacing)
    : QLayout(parent), d(std::make_unique<Private>())
{
    setContentsMargins(margins);
    d->horizontalSpacing = horizontalSpacing;
    d->verticalSpacing = verticalSpacing;
}

KelFlowLayout::KelFlowLayout(QWidget *parent, int margin, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), d(std::make_unique<Private>())
{
    // A negative margin leaves the default QLayout contents margins unchanged.
    if (margin >= 0)
        setContentsMargins(margin, margin, margin, margin);
    d->horizontalSpacing = horizontalSpacing;
    d->verticalSpacing = verticalSpacing;
}

KelFlowLayout::~KelFlowLayout()
{
    // The layout owns every item added to it, so the items are deleted with it.
    qDeleteAll(d->items);
    d->items.clear();
}

int KelFlowLayout::horizontalSpacing() const
{
    // A non-negative stored spacing wins; otherwise the parent style's or parent layout's spacing
    // is used, and that value is -1 when there is no parent.
    if (d->horizontalSpacing >= 0)
        return d->horizontalSpacing;
    return spacingFromParent(parent(), QStyle::PM_LayoutHorizontalSpacing);
}

int KelFlowLayout::verticalSpacing() const
{
    if (d->verticalSpacing >= 0)
        return d->verticalSpacing;
    return spacingFromParent(parent(), QStyle::PM_LayoutVerticalSpacing);
}

bool KelFlowLayout::uniformItemSizes() const
{
    return d->uniformItemSizes;
}

void KelFlowLayout::setUniformItemSizes(bool uniform)
{
    if (d->uniformItemSizes == uniform)
        return;
    d->uniformItemSizes = uniform;
    invalidate();
}

KelFlowLayout::Stretch KelFlowLayout::stretch() const
{
    return d->stretch;
}

void KelFlowLayout::setStretch(Stretch stretch)
{
    if (d->stretch == stretch)
        return;
    d->stretch = stretch;
    invalidate();
}

void KelFlowLayout::insertItem(int index, QLayoutItem *item)
{
    if (!item)
        return;
    // An out-of-range index, including the -1 passed by addItem, appends the item.
    if (index < 0 || index > d->items.size())
        index = d->items.size();
    d->items.insert(index, item);
    invalidate();
}

void KelFlowLayout::insertWidget(int index, QWidget *widget)
{
    if (!widget) {
        qCWarning(lcKelWidgets) << "KelFlowLayout: cannot add a null widget to" << this;
        return;
    }
    // The widget is reparented to the layout's parent widget before it is wrapped in an item.
    addChildWidget(widget);
    insertItem(index, new QWidgetItemV2(widget));
}

void KelFlowLayout::addItem(QLayoutItem *item)
{
    // Adding must drop the cached heights as inserting does, or the parent
    // keeps the height of the old item count.
    insertItem(-1, item);
}

QLayoutItem *KelFlowLayout::itemAt(int index) const
{
    // QList::value returns nullptr for any out-of-range index, which ends QLayout's iteration over
    // the items.
    return d->items.value(index, nullptr);
}

QLayoutItem *KelFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= d->items.size())
        return nullptr;
    // Ownership of the removed item passes to the caller.
    QLayoutItem *item = d->items.takeAt(index);
    invalidate();
    return item;
}

int KelFlowLayout::count() const
{
    return d->items.size();
}

Qt::Orientations KelFlowLayout::expandingDirections() const
{
    // Only horizontal: the height follows from the width through heightForWidth.
    return Qt::Horizontal;
}

bool KelFlowLayout::hasHeightForWidth() const
{
    return true;
}

int KelFlowLayout::heightForWidth(int width) const
{
    // Only one width is cached, so asking for a different width recomputes the height and replaces
    // the cached value.
    if (width != d->cachedWidth) {
        d->cachedHeight = doLayout(QRect(0, 0, width, 0), d->items, true);
        d->cachedWidth = width;
    }
    return d->cachedHeight;
}

int KelFlowLayout::minimumHeightForWidth(int width) const
{
    // Wrapping already gives the smallest height that fits, so the minimum equals the normal
    // height.
    return heightForWidth(width);
}

QSize KelFlowLayout::minimumSize() const
{
    if (!d->cachedMinimumSize.isValid()) {
        QSize size(0, 0);
        // In uniform mode all cells share one size, so only the first item's minimum size counts.
        if (d->uniformItemSizes) {
            if (!d->items.isEmpty())
                size = d->items.first()->minimumSize();
        } else {
            for (const QLayoutItem *item : qAsConst(d->items))
                size = size.expandedTo(item->minimumSize());
        }
        const QMargins margins = contentsMargins();
        d->cachedMinimumSize = size
                + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }
    return d->cachedMinimumSize;
}

QSize KelFlowLayout::sizeHint() const
{
    // The hint is only the minimum; the actual width is decided by the parent, and the height by
    // heightForWidth.
    return minimumSize();
}

void KelFlowLayout::setGeometry(const QRect &rect)
{
    // QLayout::invalidate() clears the stored geometry, so a changed item
    // list is laid out again even in an unchanged rectangle.
    if (rect == geometry())
        return;
    QLayout::setGeometry(rect);
    doLayout(rect, d->items, false);
}

void KelFlowLayout::invalidate()
{
    d->cachedWidth = -1;
    d->cachedHeight = 0;
    d->cachedMinimumSize = QSize();
    QLayout::invalidate();
}

int KelFlowLayout::doLayout(const QRect &rect, const QList<QLayoutItem *> &items,
                            bool testOnly) const
{
    const QMargins margins = contentsMargins();
    const int hs = horizontalSpacing();
    const int vs = verticalSpacing();

    // An empty list is never treated as uniform, so items.first() is only reached when an item
    // exists.
    const bool uniform = d->uniformItemSizes && !items.isEmpty();
    QSize cell;
    // A stretch mode without uniform item sizes aborts the program through qFatal.
    if (d->stretch != NoStretch && !d->uniformItemSizes)
        qFatal("KelFlowLayout::Stretch with non-uniformItemSizes is  not implemented yet");
    if (uniform) {
        const QSize first = items.first()->sizeHint();
        cell = first;
        if (d->stretch != NoStretch) {
            // Each cell is counted together with its trailing spacing; available adds one spacing
            // back so the last column needs none.
            cell = first + QSize(hs, vs);
            const int available = rect.width() + hs - margins.left() - margins.right();
            // A column is kept only if half a cell of width is left over beyond it. Example: with
            // a width of 400, spacing 10, no margins and a 90x60 first item, the cell is 100x70
            // and available is 410. (410-50)/100 gives 3 columns, although 4 would strictly fit.
            const int columns = qMax(1, (available - cell.width() / 2) / qMax(1, cell.width()));
            // StretchWhenWrapped keeps the natural size while every item still fits in a single
            // row.
            if (d->stretch == StretchWhenWrapped && items.size() <= columns) {
                cell = first;
            } else {
                // Continuing the example: 410/3-10 gives a width of 126 and a scale of 1.4, so the
                // cell becomes 126x84 and keeps the item's aspect ratio.
                const int width = available / columns - hs;
                const qreal scale = qreal(width) / qMax(1, first.width());
                cell = QSize(width, qFloor(first.height() * scale + 0.5));
            }
        }
    }

    int x = rect.x() + margins.left();
    int y = rect.y() + margins.top();
    const int right = rect.left() + rect.width() - margins.right();
    int lineHeight = 0;
    for (QLayoutItem *item : items) {
        const QSize size = uniform ? cell : item->sizeHint();
        // A row only wraps once it already holds an item with a height, so an item wider than the
        // row starts its own row instead of leaving an empty line.
        if (x + size.width() > right && lineHeight > 0) {
            x = rect.x() + margins.left();
            y += vs + lineHeight;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), size));
        lineHeight = qMax(lineHeight, size.height());
        x += size.width() + hs;
    }
    // The height includes both margins and is measured from rect's top. Example: two rows 84 high,
    // spacing 10 and margins of 5 give 5+84+10+84+5 = 188.
    return y + lineHeight + margins.bottom() - rect.y();
}

#include "moc_kelflowlayout.cpp"
