/*
 * Shows each row under a model's root index as a widget made by an item factory, inside a
 * switchable layout held by KelLayoutReplacer; that layout sits in a content widget that the
 * scroll area scrolls. Private listens to the model and mirrors resets, insertions, removals,
 * moves and display changes in the layout. Widgets taken out go into a pool, and obtainItem reuses
 * them before it calls the factory. Normally new rows first get placeholders sized like a
 * prototype row, which fillPlaceholders fills in timed passes. In create-only-visible mode every
 * row stays a placeholder, and only rows in and near the view hold widgets, tracked in
 * rowsWithWidgets. Heavy changes hide the viewport behind a snapshot until a zero-interval timer
 * ends the work.
 */
#include "itemviews/kellistwidget.h"

#include "eventfilters/kelfunctionfilter.h"
#include "itemviews/kellistwidgetitem.h"
#include "layouts/kelflowlayout.h"
#include "layouts/kellayoutdnd.h"
#include "layouts/kellayoutreplacer.h"
#include "layouts/kelspacerorwidgetitem.h"
#include "utils/kelkitlogging.h"
#include "utils/kellayoututils.h"
#include "widgets/kelbutton.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QMimeData>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSpacerItem>
#include <QTimer>
#include <QVector>

#include <private/qwidget_p.h>

namespace {

// Whether the widget or one of its ancestors, up to its window, is in its
// destructor (QWidget's sets the flag before it deletes the children):
// nothing there may be grabbed any more.
bool isBeingDestroyed(const QWidget *widget)
{
    // The walk stops at the widget that is a window, so the window's own parent is never checked.
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (QWidgetPrivate::get(widget)->data.in_destructor)
            return true;
    }
    return false;
}

} // namespace

// Holds all list state. As a QObject child of the list it is also the context of the model
// connections, so those connections end with it.
class KelListWidget::Private : public QObject
{
public:
    explicit Private(KelListWidget *list);

    QString modelName() const;
    // Null until the replacer has a current layout; every caller checks for that.
    QLayout *layout() const { return replacer->layout(); }
    int layoutCount() const { return layout() ? layout()->count() : 0; }
    int rowCount() const { return model ? model->rowCount(root) : 0; }
    QModelIndex rowIndex(int row) const
    {
        return model ? model->index(row, 0, root) : QModelIndex();
    }
    bool hasFactory(const char *signal) const;

    void beginHardWork();
    void endHardWork();

    KelListWidgetItem *obtainItem(const QModelIndex &index);
    void returnToPool(KelListWidgetItem *item);
    void removeLayoutItems(int first, int last);
    void insertRowWidget(int row);
    QWidget *widgetForRow(int row);
    void fillPlaceholders();
    void makePrototype();
    void insertPlaceholder(int row);
    void resizePlaceholders();
    KelListWidgetItem *itemAt(int layoutIndex) const;
    void updateVisibleItems(const QRect &visibleRect);
    void prepareRowsNearView();

    void onModelReset();
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onRowsMoved(const QModelIndex &parent, int start, int end, const QModelIndex &destination,
                     int row);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                       const QVector<int> &roles);
    void onLayoutChanged(const QList<QPersistentModelIndex> &parents);

    void applyInternalMove(int from, int to);
    bool applyExternalDrop(const QMimeData *data, Qt::DropAction action, int row);

    QWidget *candidate(int index) const;
    int currentNavigationIndex() const;
    void activate(QWidget *widget) const;
    bool activateNext(int from, int step) const;
    bool activateVertical(int step) const;
    bool handleKey(QKeyEvent *event);

    KelLayoutDnd *dnd;
    bool keyboardNavigation = false;
    bool verbose = false;
    bool onlyVisible = false;
    KelListWidget *list;
    QAbstractItemModel *model = nullptr;
    QPersistentModelIndex root;
    KelLayoutReplacer *replacer;
    ItemFactory factory;
    QVector<KelListWidgetItem *> pool;
    QSet<int> rowsWithWidgets;
    KelListWidgetItem *prototype = nullptr;
    QTimer hardWorkTimer;
    QTimer fillTimer;
    QTimer nearViewTimer;
    int creationBudgetMs = 8;
    QPixmap snapshot;
    QElapsedTimer freezeClock;
    bool internalMove = false;

    QWidget *content;
    QVBoxLayout *contentLayout;
};

namespace {

// Row items are a separate interface from QWidget, so dynamic_cast links the two. A factory item
// that is not a widget yields null here.
QWidget *asWidget(KelListWidgetItem *item)
{
    return dynamic_cast<QWidget *>(item);
}

KelListWidgetItem *asItem(QWidget *widget)
{
    return dynamic_cast<KelListWidgetItem *>(widget);
}

} // namespace

KelListWidget::Private::Private(KelListWidget *list)
    : QObject(list), dnd(new KelLayoutDnd(this)), list(list), replacer(new KelLayoutReplacer(list)),
      content(new QWidget), contentLayout(new QVBoxLayout(content))
{
    // All three timers run once after the current events, and a repeated start() only restarts
    // them. Many requests within one pass therefore result in one call.
    hardWorkTimer.setInterval(0);
    hardWorkTimer.setSingleShot(true);
    connect(&hardWorkTimer, &QTimer::timeout, this, &Private::endHardWork);
    fillTimer.setInterval(0);
    fillTimer.setSingleShot(true);
    connect(&fillTimer, &QTimer::timeout, this, &Private::fillPlaceholders);
    nearViewTimer.setInterval(0);
    nearViewTimer.setSingleShot(true);
    connect(&nearViewTimer, &QTimer::timeout, this, &Private::prepareRowsNearView);
    // Rows come into view by scrolling and resizing (visibleWidgetRectChanged)
    // and by every change of the rows' layout, which asks the content first.
    content->installEventFilter(new KelFunctionFilter(
            [this](QObject *, QEvent *event) {
                if (event->type() == QEvent::LayoutRequest)
                    nearViewTimer.start();
                return false;
            },
            this));

    content->setObjectName(QStringLiteral("Content"));
    contentLayout->setObjectName(QStringLiteral("ContentLayout"));
    contentLayout->setSizeConstraint(QLayout::SetMinimumSize);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The expanding spacer stays last, and setCurrentLayoutId inserts the rows' layout at index 0.
    // The rows therefore stay at the top, and spare height goes below them.
    contentLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding));

    connect(dnd, &KelLayoutDnd::widgetMoved, this,
            [this](QWidget *, int from, int to) { applyInternalMove(from, to); });
    connect(dnd, &KelLayoutDnd::dropped, this,
            [this](const QMimeData *data, Qt::DropAction action, int row) {
                applyExternalDrop(data, action, row);
            });
    // Scrolls so that the drop indicator stays in view while it moves.
    connect(dnd, &KelLayoutDnd::dropIndicatorGeometryChanged, this,
            [this](const QRect &rect) { this->list->scrollToRect(rect, true); });
    connect(dnd, &KelLayoutDnd::dropIndicatorVisibilityChanged, this, [this](bool visible) {
        // The clash with visible-only mode is only logged; nothing is switched off.
        if (visible && onlyVisible)
            qCCritical(lcKelWidgets)
                    << "setCreateOnlyVisibleItems(true) is not available if there is a "
                       "registered DropIndicator";
    });
}

QString KelListWidget::Private::modelName() const
{
    if (!model)
        return QStringLiteral("Null model");
    // The model's objectName is preferred, and the class name is used when it is empty.
    return model->objectName().isEmpty() ? QString::fromLatin1(model->metaObject()->className())
                                         : model->objectName();
}

bool KelListWidget::Private::hasFactory(const char *signal) const
{
    if (factory)
        return true;
    qCWarning(lcKelWidgets).noquote()
            << modelName() << ": skip" << signal << "without an item factory";
    return false;
}

// Grabs the viewport, hides it and starts a zero-interval timer, so endHardWork runs once after
// every change made in this pass; meanwhile event() paints the snapshot. This is skipped in
// visible-only mode and while the list is being destroyed, since grabbing would touch dying
// widgets. While the timer runs, further calls keep the first snapshot and clock.
void KelListWidget::Private::beginHardWork()
{
    if (onlyVisible)
        return;
    if (isBeingDestroyed(list)) {
        qCInfo(lcKelWidgets) << "Skip hard work on app finish";
        return;
    }
    if (hardWorkTimer.isActive())
        return;
    freezeClock.start();
    snapshot = list->viewport()->grab();
    list->viewport()->hide();
    hardWorkTimer.start();
}

void KelListWidget::Private::endHardWork()
{
    // A viewport that is already shown means there is no freeze to end.
    if (!list->viewport()->isHidden())
        return;
    if (verbose)
        qCInfo(lcKelWidgets).noquote()
                << modelName() << "viewport updated in" << freezeClock.elapsed() << "ms";
    hardWorkTimer.stop();
    list->refreshGeometry();
    list->viewport()->show();
    // With the pixmap released, event() draws nothing over the list.
    snapshot = QPixmap();
    list->update();
    emit list->hardWorkFinished();
}

// The pool is used last-in, first-out, and a pooled item gets the current layout id before its new
// index. A new item is parented to the content widget and translated once; pooled items stay
// translated because translateUi also visits the pool. Callers must have checked that a factory
// exists.
KelListWidgetItem *KelListWidget::Private::obtainItem(const QModelIndex &index)
{
    const int layoutId = replacer->currentLayoutId();
    if (!pool.isEmpty()) {
        KelListWidgetItem *item = pool.takeLast();
        item->layoutIdChanged(layoutId);
        item->setIndex(index);
        return item;
    }
    KelListWidgetItem *item = factory(content, index);
    item->layoutIdChanged(layoutId);
    item->translateUi();
    return item;
}

void KelListWidget::Private::returnToPool(KelListWidgetItem *item)
{
    QWidget *widget = asWidget(item);
    widget->hide();
    // Else inserting it into a layout later tries to take it out of one.
    widget->setAttribute(Qt::WA_LaidOut, false);
    pool.append(item);
    // The item is reset only after it is hidden and pooled.
    item->reset();
}

// Items are taken from back to front, so each remaining index stays valid; prepend keeps them in
// row order. For example, first=2 and last=4 take 4, 3, 2. The layout is disabled so that each
// removal does not relayout the list. Placeholders without a widget are simply deleted.
void KelListWidget::Private::removeLayoutItems(int first, int last)
{
    QLayout *current = layout();
    if (!current || first > last)
        return;
    current->setEnabled(false);
    QList<QLayoutItem *> taken;
    for (int i = last; i >= first; --i) {
        if (QLayoutItem *item = current->takeAt(i))
            taken.prepend(item);
    }
    for (QLayoutItem *item : qAsConst(taken)) {
        if (KelListWidgetItem *row = asItem(item->widget()))
            returnToPool(row);
        else if (item->layout())
            qCCritical(lcKelWidgets) << "Wrong KelListWidget usage!";
        delete item;
    }
    current->setEnabled(true);
}

// Layout index and model row are the same number throughout this class.
void KelListWidget::Private::insertRowWidget(int row)
{
    QWidget *widget = asWidget(obtainItem(rowIndex(row)));
    replacer->insertWidget(row, widget);
    widget->show();
}

// Returns null for a row outside the layout or when there is no layout. In normal mode, a
// placeholder is replaced by its widget immediately. Every row widget returned is prepared for
// view.
QWidget *KelListWidget::Private::widgetForRow(int row)
{
    QLayout *current = layout();
    if (!current || row < 0 || row >= current->count())
        return nullptr;
    QLayoutItem *item = current->itemAt(row);
    if (!item->widget() && !onlyVisible && model && factory
        && dynamic_cast<KelSpacerOrWidgetItem *>(item)) {
        // A row asked for before its pass: the passes skip rows that have one.
        const bool held = contentLayout->isEnabled();
        // The content layout is held as in fillPlaceholders, and its previous state is restored
        // afterwards.
        contentLayout->setEnabled(false);
        delete current->takeAt(row);
        insertRowWidget(row);
        contentLayout->setEnabled(held);
        item = current->itemAt(row);
    }
    if (KelListWidgetItem *rowItem = asItem(item->widget()))
        rowItem->prepareForView();
    return item->widget();
}

// Replaces placeholders by the rows' widgets, in order, until the budget is
// spent. The content's layout is held meanwhile: each shown widget would
// otherwise lay the whole list out again at once; it is laid out once, on
// the request the insertions posted.
void KelListWidget::Private::fillPlaceholders()
{
    QLayout *current = layout();
    if (!current || !model || !factory || onlyVisible)
        return;
    QElapsedTimer clock;
    clock.start();
    const bool held = contentLayout->isEnabled();
    contentLayout->setEnabled(false);
    int made = 0;
    bool more = false;
    for (int row = 0; row < current->count(); ++row) {
        auto *item = dynamic_cast<KelSpacerOrWidgetItem *>(current->itemAt(row));
        // Skips items that are not placeholders and placeholders that already hold a widget.
        if (!item || item->widget())
            continue;
        // At least one widget is made in each pass, even with a budget of 0, so filling always
        // progresses. For example, with 8 ms, if five rows take 9 ms, the sixth waits for the next
        // pass.
        if (made > 0 && clock.elapsed() >= creationBudgetMs) {
            more = true;
            break;
        }
        // Taking the item and inserting at the same index keeps the count unchanged, so the loop
        // index stays valid.
        delete current->takeAt(row);
        insertRowWidget(row);
        ++made;
    }
    contentLayout->setEnabled(held);
    // The next pass restarts at row 0 and skips the rows already filled.
    if (more)
        fillTimer.start();
}

// The previous prototype is deleted first. The new one is made with an invalid index, parented to
// the list and kept hidden; without a factory it stays null.
void KelListWidget::Private::makePrototype()
{
    delete asWidget(prototype);
    prototype = factory ? factory(list, QModelIndex()) : nullptr;
    if (prototype) {
        prototype->layoutIdChanged(list->currentLayoutId());
        prototype->translateUi();
        // Placeholders take its size: the size of a complete row.
        prototype->prepareForView();
        asWidget(prototype)->hide();
    }
}

void KelListWidget::Private::insertPlaceholder(int row)
{
    QWidget *proto = asWidget(prototype);
    // Without a prototype, the placeholder gets an invalid QSize and default policies.
    const QSize size = proto ? proto->sizeHint() : QSize();
    const QSizePolicy policy = proto ? proto->sizePolicy() : QSizePolicy();
    replacer->insertItem(row,
                         new KelSpacerOrWidgetItem(size.width(), size.height(),
                                                   policy.horizontalPolicy(),
                                                   policy.verticalPolicy()));
}

// Called after a layout switch or a retranslation, since either can change the prototype's size
// hint. Only placeholders are resized, and then the layout is invalidated.
void KelListWidget::Private::resizePlaceholders()
{
    QWidget *proto = asWidget(prototype);
    QLayout *current = layout();
    if (!proto || !current)
        return;
    const QSize size = proto->sizeHint();
    const QSizePolicy policy = proto->sizePolicy();
    for (int i = 0; i < current->count(); ++i) {
        if (auto *item = dynamic_cast<KelSpacerOrWidgetItem *>(current->itemAt(i)))
            item->changeSize(size.width(), size.height(), policy.horizontalPolicy(),
                             policy.verticalPolicy());
    }
    current->invalidate();
}

KelListWidgetItem *KelListWidget::Private::itemAt(int layoutIndex) const
{
    QLayoutItem *item = layout() ? layout()->itemAt(layoutIndex) : nullptr;
    return item ? asItem(item->widget()) : nullptr;
}

// Only used in visible-only mode. Before the list has a native window, an empty layout is only
// invalidated, and a later visibleWidgetRectChanged does the work. An empty layout is activated
// first so that item positions are known.
void KelListWidget::Private::updateVisibleItems(const QRect &visibleRect)
{
    QLayout *current = layout();
    if (!onlyVisible || !current || !model)
        return;
    if (!list->testAttribute(Qt::WA_WState_Created)) {
        if (current->geometry().isEmpty())
            current->invalidate();
        return;
    }
    if (current->geometry().isEmpty())
        current->activate();

    QRect rect = visibleRect;
    if (!rect.isEmpty())
        rect.adjust(0, -rect.height(), 0, rect.height());
    const QSet<int> visible = KelUtils::findLayoutItemsAt(current, rect);
    // Rows that left the range give their widget back to the pool, and their placeholder is
    // emptied.
    for (int row : qAsConst(rowsWithWidgets)) {
        if (visible.contains(row))
            continue;
        auto *item = dynamic_cast<KelSpacerOrWidgetItem *>(current->itemAt(row));
        if (!item)
            continue;
        if (KelListWidgetItem *rowItem = asItem(item->widget()))
            returnToPool(rowItem);
        item->setWidget(nullptr);
    }
    // Rows that entered the range get a prepared widget put into their placeholder.
    for (int row : visible) {
        if (rowsWithWidgets.contains(row))
            continue;
        auto *item = dynamic_cast<KelSpacerOrWidgetItem *>(current->itemAt(row));
        if (!item)
            continue;
        KelListWidgetItem *rowItem = obtainItem(rowIndex(row));
        rowItem->prepareForView();
        QWidget *widget = asWidget(rowItem);
        item->setWidget(widget);
        widget->show();
    }
    rowsWithWidgets = visible;
}

// The rows in the view and one view's height above and below it, as in a
// visible-only list; laid out first, so that new rows count where they are.
void KelListWidget::Private::prepareRowsNearView()
{
    QLayout *current = layout();
    if (onlyVisible || !current || isBeingDestroyed(list))
        return;
    QRect rect = list->visibleWidgetRect();
    if (rect.isEmpty())
        return;
    // While a fill pass holds the content layout it is not activated, and the positions from the
    // last layout are used.
    if (contentLayout->isEnabled())
        contentLayout->activate();
    rect.adjust(0, -rect.height(), 0, rect.height());
    for (int row : KelUtils::findLayoutItemsAt(current, rect)) {
        if (KelListWidgetItem *item = itemAt(row))
            item->prepareForView();
    }
}

// Nothing happens without a factory. Every row is rebuilt: in normal mode widgets are made for all
// rows at once; in visible-only mode placeholders are inserted and only the rows near view get
// widgets.
void KelListWidget::Private::onModelReset()
{
    if (!factory)
        return;
    if (verbose)
        qCInfo(lcKelWidgets).noquote() << modelName() << ": Model reset";
    beginHardWork();
    removeLayoutItems(0, layoutCount() - 1);
    const int rows = rowCount();
    if (!onlyVisible) {
        for (int row = 0; row < rows; ++row)
            insertRowWidget(row);
    } else {
        for (int row = 0; row < rows; ++row)
            insertPlaceholder(row);
        rowsWithWidgets.clear();
        updateVisibleItems(list->visibleWidgetRect());
    }
    emit list->rowCountChanged(rows);
}

void KelListWidget::Private::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    // Only direct children of the root are shown.
    if (parent != root)
        return;
    // During an internal move the widgets already match the drag, so the model's echo is ignored.
    if (internalMove) {
        if (verbose)
            qCInfo(lcKelWidgets).noquote()
                    << modelName() << ": Skip rows inserted due to internal dnd (first:" << first
                    << ", last:" << last << ")";
        return;
    }
    if (!hasFactory("rows inserted"))
        return;
    if (verbose)
        qCInfo(lcKelWidgets).noquote()
                << modelName() << ": Rows inserted (first:" << first << ", last:" << last << ")";
    beginHardWork();
    if (!onlyVisible) {
        // The prototype is made lazily, because placeholders need its size.
        if (!prototype)
            makePrototype();
        for (int row = first; row <= last; ++row)
            insertPlaceholder(row);
        // One budgeted pass runs now, and fillTimer continues any remaining rows.
        fillPlaceholders();
    } else {
        for (int row = first; row <= last; ++row)
            insertPlaceholder(row);
        QSet<int> shifted;
        for (int row : qAsConst(rowsWithWidgets))
            shifted.insert(row >= first ? row + last - first + 1 : row);
        rowsWithWidgets = shifted;
        updateVisibleItems(list->visibleWidgetRect());
    }
    emit list->rowCountChanged(rowCount());
}

void KelListWidget::Private::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent != root)
        return;
    if (internalMove) {
        if (verbose)
            qCInfo(lcKelWidgets).noquote()
                    << modelName() << ": Skip rows removed due to internal dnd (first:" << first
                    << ", last:" << last << ")";
        return;
    }
    if (!hasFactory("rows removed"))
        return;
    if (verbose)
        qCInfo(lcKelWidgets).noquote()
                << modelName() << ": Rows removed (first:" << first << ", last:" << last << ")";
    beginHardWork();
    // Widgets of the removed rows go back to the pool here.
    removeLayoutItems(first, last);
    if (onlyVisible) {
        QSet<int> kept;
        for (int row : qAsConst(rowsWithWidgets)) {
            // For example, removing rows 2 to 3 keeps row 1, drops 2 and 3, and turns row 5 into
            // 3.
            if (row < first)
                kept.insert(row);
            else if (row > last)
                kept.insert(row - (last - first + 1));
        }
        rowsWithWidgets = kept;
        updateVisibleItems(list->visibleWidgetRect());
    }
    emit list->rowCountChanged(rowCount());
}

void KelListWidget::Private::onRowsMoved(const QModelIndex &parent, int start, int end,
                                         const QModelIndex &destination, int row)
{
    if (parent != root)
        return;
    if (internalMove) {
        if (verbose)
            qCInfo(lcKelWidgets).noquote()
                    << modelName() << ": Skip rows moved due to internal dnd (start:" << start
                    << ", end" << end << ", target:" << row << ")";
        return;
    }
    // Moving rows into another parent aborts the program.
    if (destination != parent)
        qFatal("ModelWidget: move rows into another parent is not implemented!");
    if (!hasFactory("rows moved"))
        return;
    if (verbose)
        qCInfo(lcKelWidgets).noquote() << modelName() << ": Rows moved (start:" << start << ", end"
                                       << end << ", target:" << row << ")";
    // The replacer moves the layout items together with their widgets, so no widget is remade. The
    // row count is unchanged, so no rowCountChanged is emitted.
    replacer->moveItems(start, end, row);
    if (onlyVisible) {
        const int count = end - start + 1;
        QSet<int> remapped;
        for (int r : qAsConst(rowsWithWidgets)) {
            // The destination row counts positions before removal. Moving up, start=5, end=6,
            // row=2 maps 5 to 2 and 6 to 3, and rows 2 to 4 become 4 to 6.
            if (start >= row) {
                if (r >= start && r <= end)
                    r = r - start + row;
                else if (r >= row && r < start)
                    r += count;
            } else {
                // Moving down, start=1, end=2, row=5 maps 1 to 3 and 2 to 4, and rows 3 to 4
                // become 1 to 2.
                if (r >= start && r <= end)
                    r = r - end - 1 + row;
                else if (r > end && r < row)
                    r -= count;
            }
            remapped.insert(r);
        }
        rowsWithWidgets = remapped;
        updateVisibleItems(list->visibleWidgetRect());
    }
}

void KelListWidget::Private::onDataChanged(const QModelIndex &topLeft,
                                           const QModelIndex &bottomRight,
                                           const QVector<int> &roles)
{
    // The roles vector must list DisplayRole, so a change that names no roles is skipped too.
    if (!roles.contains(Qt::DisplayRole))
        return;
    // Only ranges under the root that include column 0 are handled.
    if (topLeft.parent() != root || topLeft.column() > 0 || bottomRight.column() < 0)
        return;
    if (!hasFactory("data changed"))
        return;
    const auto describe = [&] {
        qCInfo(lcKelWidgets).noquote().nospace()
                << modelName() << ": DisplayRole data changed (topLeft: {" << topLeft.row() << ","
                << topLeft.column() << "}, bottomRight: {" << bottomRight.row() << ", "
                << bottomRight.column() << "})";
    };
    if (verbose)
        describe();
    QElapsedTimer watch;
    watch.start();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // Placeholders have no item, so only rows that already have a widget are rebound.
        if (KelListWidgetItem *item = itemAt(row))
            item->setIndex(rowIndex(row));
    }
    const qint64 elapsed = watch.elapsed();
    // Slow updates are logged with their range; the range is printed once even when verbose
    // logging already printed it.
    if (elapsed > 500) {
        if (!verbose)
            describe();
        qCWarning(lcKelWidgets).noquote()
                << "viewport update on dataChanged() tooks" << elapsed << "ms. Be careful.";
    }
}

void KelListWidget::Private::onLayoutChanged(const QList<QPersistentModelIndex> &parents)
{
    // With a valid root, only a notice that names that root is handled; with an invalid root,
    // every notice is.
    if (root.isValid() && !parents.contains(root))
        return;
    if (!hasFactory("layout changed"))
        return;
    if (verbose)
        qCInfo(lcKelWidgets).noquote() << modelName() << ": Model layout changed";
    // No widget is created or removed; each existing widget is rebound to the row at its layout
    // index.
    for (int i = 0; i < layoutCount(); ++i) {
        if (KelListWidgetItem *item = itemAt(i))
            item->setIndex(rowIndex(i));
    }
}

void KelListWidget::Private::applyInternalMove(int from, int to)
{
    if (verbose)
        qCInfo(lcKelWidgets).noquote()
                << modelName() << ": Apply internal DND to model (from:" << from << ", to" << to
                << ")";
    // The model's insert, remove or move signals come while this flag is set, so the handlers skip
    // them.
    internalMove = true;
    const QModelIndex index = rowIndex(from);
    if (index.isValid()) {
        // The model hands over a new object; it is ours to delete.
        const std::unique_ptr<QMimeData> data(model->mimeData({index}));
        if (data)
            model->dropMimeData(data.get(), Qt::MoveAction, to, 0, root);
    }
    internalMove = false;
}

bool KelListWidget::Private::applyExternalDrop(const QMimeData *data, Qt::DropAction action, int row)
{
    if (!model)
        return false;
    if (verbose)
        qCInfo(lcKelWidgets).noquote()
                << modelName() << ": Apply external DND to model (row:" << row
                << ", action:" << QMetaEnum::fromType<Qt::DropAction>().valueToKey(action)
                << ", data" << data << ")";
    // Returns the model's own result, and the model's signals then update the widgets as usual.
    return model->dropMimeData(data, action, row, 0, root);
}

QWidget *KelListWidget::Private::candidate(int index) const
{
    // A candidate is an enabled widget that is either a checkable KelButton or one that takes
    // focus; placeholders and other rows give null.
    QLayoutItem *item = layout() && index >= 0 ? layout()->itemAt(index) : nullptr;
    QWidget *widget = item ? item->widget() : nullptr;
    if (!widget || !widget->isEnabled())
        return nullptr;
    auto *button = qobject_cast<KelButton *>(widget);
    if ((button && button->isCheckable()) || widget->focusPolicy() != Qt::NoFocus)
        return widget;
    return nullptr;
}

int KelListWidget::Private::currentNavigationIndex() const
{
    // The current row is the first candidate that is checked or focused, and -1 means there is
    // none.
    for (int i = 0; i < layoutCount(); ++i) {
        QWidget *widget = candidate(i);
        if (!widget)
            continue;
        auto *button = qobject_cast<KelButton *>(widget);
        if ((button && button->isChecked()) || widget->hasFocus())
            return i;
    }
    return -1;
}

void KelListWidget::Private::activate(QWidget *widget) const
{
    if (auto *button = qobject_cast<KelButton *>(widget))
        button->setChecked(true);
    else
        widget->setFocus(Qt::TabFocusReason);
}

bool KelListWidget::Private::activateNext(int from, int step) const
{
    // Walks from from by step until a candidate is found or the range ends. For example, with row
    // 3 current, Down starts at 4.
    for (int i = from; i >= 0 && i < layoutCount(); i += step) {
        if (QWidget *widget = candidate(i)) {
            activate(widget);
            return true;
        }
    }
    return false;
}

bool KelListWidget::Private::activateVertical(int step) const
{
    const int current = currentNavigationIndex();
    if (current < 0)
        return false;
    QWidget *widget = layout()->itemAt(current)->widget();
    // Used by flow layouts: the target lies one widget height below or above the current centre.
    // For example, a widget at (0,40) 100x40 gives centre (49,59), and Down aims at (49,99).
    const QPoint target = widget->geometry().center() + QPoint(0, step * widget->height());
    for (int i = current + step; i >= 0 && i < layoutCount(); i += step) {
        QWidget *other = layout()->itemAt(i)->widget();
        // The first widget that covers the target ends the search; it is activated only if it is a
        // candidate, yet the key counts as handled either way.
        if (other && other->geometry().contains(target)) {
            if (QWidget *found = candidate(i))
                activate(found);
            return true;
        }
    }
    return true;
}

bool KelListWidget::Private::handleKey(QKeyEvent *event)
{
    // Keys with any modifier, and layouts that are neither box nor flow layouts, are left to the
    // scroll area.
    if (event->modifiers() != Qt::NoModifier || !layout())
        return false;
    QLayout *current = layout();
    auto *box = qobject_cast<QBoxLayout *>(current);
    const bool horizontal = box
            && (box->direction() == QBoxLayout::LeftToRight
                || box->direction() == QBoxLayout::RightToLeft);
    const bool vertical = box && !horizontal;
    const bool flow = qobject_cast<KelFlowLayout *>(current) != nullptr;
    if (!box && !flow)
        return false;

    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        // With no current row the index is -1, so Down starts at row 0, and Up starts at -2 and
        // finds nothing.
        if (vertical)
            activateNext(currentNavigationIndex() + step, step);
        else if (flow)
            activateVertical(step);
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Right ? 1 : -1;
        // In a vertical box, Left and Right are consumed without any effect, as are Up and Down in
        // a horizontal box.
        if (!vertical)
            activateNext(currentNavigationIndex() + step, step);
        return true;
    }
    case Qt::Key_Home:
        list->verticalScrollBar()->setValue(0);
        activateNext(0, 1);
        return true;
    case Qt::Key_End: {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // The backward search stops before index 0.
        for (int i = layoutCount() - 1; i >= 1; --i) {
            if (QWidget *widget = candidate(i)) {
                activate(widget);
                break;
            }
        }
        return true;
    }
    // Page keys are swallowed, so the scroll area never scrolls by page here.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

KelListWidget::KelListWidget(int styleId, QWidget *parent)
    : KelScrollArea(styleId, parent), d(std::make_unique<Private>(this))
{
    setObjectName(QStringLiteral("ModelWidget"));
    setWidgetResizable(true);
    setWidget(d->content);
    // Scrolling and resizing swap the widgets in visible-only mode and prepare the rows near view
    // in normal mode.
    connect(this, &KelScrollArea::visibleWidgetRectChanged, d.get(), [this](const QRect &rect) {
        d->updateVisibleItems(rect);
        d->nearViewTimer.start();
    });
}

KelListWidget::~KelListWidget()
{
    // The timers are stopped so that no pending pass runs while the list is torn down.
    d->hardWorkTimer.stop();
    d->nearViewTimer.stop();
    // The old model's signals must no longer reach Private.
    if (d->model)
        disconnect(d->model, nullptr, d.get(), nullptr);
}

void KelListWidget::setModel(QAbstractItemModel *model, const QModelIndex &root)
{
    // Only the same non-null model with the same root is a no-op; a new root alone rebuilds
    // everything.
    if (model == d->model && QPersistentModelIndex(root) == d->root && model)
        return;
    if (d->layoutCount() > 0) {
        d->beginHardWork();
        d->removeLayoutItems(0, d->layoutCount() - 1);
    }
    if (d->model)
        disconnect(d->model, nullptr, d.get(), nullptr);
    d->model = nullptr;
    d->root = QPersistentModelIndex();
    // A null model leaves an empty list, with the viewport frozen until the timer ends the hard
    // work.
    if (!model) {
        if (d->onlyVisible)
            d->rowsWithWidgets.clear();
        return;
    }
    d->model = model;
    d->root = root;
    Private *p = d.get();
    // The model is half gone by now: forget it without talking to it.
    connect(model, &QObject::destroyed, p, [this] {
        d->model = nullptr;
        setModel(nullptr, QModelIndex());
    });
    connect(model, &QAbstractItemModel::modelReset, p, &Private::onModelReset);
    connect(model, &QAbstractItemModel::rowsInserted, p, &Private::onRowsInserted);
    connect(model, &QAbstractItemModel::rowsMoved, p, &Private::onRowsMoved);
    connect(model, &QAbstractItemModel::rowsRemoved, p, &Private::onRowsRemoved);
    connect(model, &QAbstractItemModel::dataChanged, p, &Private::onDataChanged);
    connect(model, &QAbstractItemModel::layoutChanged, p,
            [p](const QList<QPersistentModelIndex> &parents) { p->onLayoutChanged(parents); });
    // Builds the rows now, but only if a factory is already set.
    d->onModelReset();
}

QAbstractItemModel *KelListWidget::model() const
{
    return d->model;
}

KelLayoutDnd *KelListWidget::layoutDnd() const
{
    return d->dnd;
}

void KelListWidget::setItemFactory(const ItemFactory &factory)
{
    const bool hadFactory = bool(d->factory);
    d->factory = factory;
    // In visible-only mode the prototype is remade, because placeholder size comes from the new
    // factory.
    if (d->onlyVisible)
        d->makePrototype();
    // Setting the first factory builds nothing; rows appear only at the next model reset,
    // including the one setModel runs.
    if (hadFactory) {
        qCCritical(lcKelWidgets) << "Changing of item factory is not tested, be careful";
        d->onModelReset();
    }
}

void KelListWidget::registerLayout(int id, QLayout *layout)
{
    d->replacer->registerLayout(id, layout);
}

void KelListWidget::setCurrentLayoutId(int id)
{
    // Freezes the viewport first; if the id has no layout, the timer still ends the freeze.
    d->beginHardWork();
    d->replacer->setCurrentLayoutId(id);
    QLayout *layout = d->layout();
    if (!layout)
        return;
    // The rows' layout is added to the content only once, above the spacer.
    if (d->contentLayout->indexOf(layout) == -1)
        d->contentLayout->insertLayout(0, layout, 0);
    d->dnd->setLayout(layout);
    for (int i = 0; i < layout->count(); ++i) {
        if (KelListWidgetItem *item = d->itemAt(i))
            item->layoutIdChanged(id);
    }
    // Pooled items also get the new id, so a reused widget already matches the layout it enters.
    for (KelListWidgetItem *item : qAsConst(d->pool))
        item->layoutIdChanged(id);
    if (d->onlyVisible && d->prototype) {
        d->prototype->layoutIdChanged(id);
        // The prototype may change size with the layout, so placeholders and widget ranges are
        // recomputed.
        d->resizePlaceholders();
        d->updateVisibleItems(visibleWidgetRect());
    }
}

int KelListWidget::currentLayoutId() const
{
    return d->replacer->currentLayoutId();
}

void KelListWidget::setCreateOnlyVisibleItems(bool enabled)
{
    // Switching the mode does not rebuild the rows that already exist.
    d->onlyVisible = enabled;
    // Placeholders take the prototype's size: without one, made when the
    // factory came before this call, every row would seem to be in view.
    if (enabled && d->factory && !d->prototype)
        d->makePrototype();
}

void KelListWidget::setCreationBudget(int ms)
{
    // Negative budgets become 0, which still makes one widget per pass.
    d->creationBudgetMs = qMax(0, ms);
}

void KelListWidget::setKeyboardNavigationEnabled(bool enabled)
{
    d->keyboardNavigation = enabled;
}

void KelListWidget::setVerboseLogging(bool enabled)
{
    d->verbose = enabled;
}

QWidget *KelListWidget::rowWidget(int row) const
{
    // In normal mode this can create the row's widget immediately; see widgetForRow.
    return d->widgetForRow(row);
}

void KelListWidget::activateIndex(const QModelIndex &index)
{
    // With an invalid root, the parent of the index is not checked here, unlike in selectIndex.
    if (!index.isValid() || index.model() != d->model
        || (d->root.isValid() && index.parent() != d->root) || index.row() >= d->layoutCount())
        return;
    if (QWidget *widget = d->widgetForRow(index.row()))
        d->activate(widget);
}

bool KelListWidget::selectIndex(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != d->model || index.parent() != d->root
        || index.row() >= d->layoutCount())
        return false;
    QWidget *widget = d->widgetForRow(index.row());
    if (!widget)
        return false;
    // Buttons are checked, not focused, whether or not they are checkable.
    if (auto *button = qobject_cast<KelButton *>(widget)) {
        button->setChecked(true);
        return true;
    }
    if (widget->focusPolicy() == Qt::NoFocus)
        return false;
    widget->setFocus(Qt::TabFocusReason);
    return true;
}

void KelListWidget::translateUi()
{
    d->beginHardWork();
    for (int i = 0; i < d->layoutCount(); ++i) {
        if (KelListWidgetItem *item = d->itemAt(i))
            item->translateUi();
    }
    // Pooled widgets are retranslated too, so that a reused one shows current text.
    for (KelListWidgetItem *item : qAsConst(d->pool))
        item->translateUi();
    if (d->onlyVisible && d->prototype && d->layout()) {
        d->prototype->translateUi();
        d->resizePlaceholders();
        d->updateVisibleItems(visibleWidgetRect());
    }
}

bool KelListWidget::event(QEvent *event)
{
    // Paint events on the list are always consumed; while the viewport is hidden, the snapshot is
    // drawn at the origin.
    if (event->type() == QEvent::Paint) {
        if (!d->snapshot.isNull()) {
            QPainter painter(this);
            painter.drawPixmap(0, 0, d->snapshot);
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress && d->keyboardNavigation) {
        if (d->handleKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
    }
    // Keys that navigation leaves, and all other events, go to the scroll area.
    return KelScrollArea::event(event);
}

#include "moc_kellistwidget.cpp"
