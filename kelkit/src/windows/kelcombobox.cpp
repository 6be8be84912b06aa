/*
 * Implements a combo box as a popup-menu button whose popup holds one checkable, mutually
 * exclusive button per item. Item records (value, text, button) live in Private::items in display
 * order. The selection, `current`, is a copy of one record, so a value can stay current with no
 * matching item or button. Items appended before the popup exists stay as pending records and get
 * their buttons in popupCreated; until then sizeHint measures a throwaway popup whose width is
 * cached. With setModel the items mirror the DisplayRole of one column of a flat model, following
 * its inserts, removals, moves, data changes and resets.
 */
#include "windows/kelcombobox.h"

#include "styles/kelstyle.h"
#include "utils/kelkitlogging.h"
#include "widgets/kelbutton.h"
#include "widgets/kelscrollarea.h"
#include "windows/kelpopupmenu.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QDebug>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

constexpr int DefaultItemStyleId = KelStyle::WT_PopupMenuButton;
constexpr int PopupStyleId = KelStyle::WT_Popup;
constexpr int ScrollAreaStyleId = KelStyle::WT_ScrollArea;

} // namespace

class KelComboBox::Private
{
public:
    // One choice. The same struct holds the current selection, copied by value from an item.
    struct Item
    {
        QVariant data;
        // A QPointer, so it reads null once the button is destroyed.
        QPointer<KelButton> button;
        QString text;
        // A button of this style is due when the popup is made.
        bool pending = false;
        // Read when a pending item's button is made and when the unmade popup is measured.
        int styleId = DefaultItemStyleId;
    };
    using ItemPtr = std::unique_ptr<Item>;

    void showCurrentText();
    void resetCurrent();
    void deleteItems();
    // The shown text cleared and an invalid value announced.
    void clearSelection();
    int indexOf(const KelButton *button) const;
    void attachButton(Item *item, KelButton *button);
    void itemChosen(KelButton *button);
    // Puts the item buttons into the order of the item records, in the
    // layout places they hold between other widgets of the popup.
    void syncLayoutOrder();
    QVariant modelValue(int row) const;
    int unmadePopupWidth() const;

    void rowsInserted(const QModelIndex &parent, int first, int last);
    void rowsRemoved(const QModelIndex &parent, int first, int last);
    void rowsMoved(const QModelIndex &sourceParent, int start, int end,
                   const QModelIndex &destinationParent, int destinationRow);
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles);

    KelComboBox *owner = nullptr;
    // A copy rather than a pointer into items, so removing or moving items leaves the selection
    // intact; rowsRemoved nulls its button when that button goes.
    Item current;
    std::vector<ItemPtr> items;
    // Reads null once the model is destroyed; the row handlers and modelValue callers check it.
    QPointer<QAbstractItemModel> model;
    int modelColumn = 0;
    // Kept so that setModel and the destructor cut exactly these links and no others.
    QList<QMetaObject::Connection> modelConnections;
    int itemStyleId = DefaultItemStyleId;
    // Only PopupAndComboAlike ties the combo's size hint to the popup's content, so item changes
    // call updateGeometry only in that mode.
    int popupWidthMode = PopupAtLeastComboWidth;
    bool popupMade = false;
};

void KelComboBox::Private::showCurrentText()
{
    owner->setText(current.text);
}

void KelComboBox::Private::resetCurrent()
{
    // Clears value, text and button without touching the shown text or emitting anything.
    current = Item();
}

void KelComboBox::Private::deleteItems()
{
    // The records go here; their buttons are left to clearPopup.
    items.clear();
    owner->clearPopup();
}

void KelComboBox::Private::clearSelection()
{
    current.text.clear();
    showCurrentText();
    emit owner->currentDataChanged(QVariant());
}

// Linear search by pointer. Returns -1 for a button that no item holds, such as one already
// removed.
int KelComboBox::Private::indexOf(const KelButton *button) const
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->button == button)
            return int(i);
    }
    return -1;
}

void KelComboBox::Private::attachButton(Item *item, KelButton *button)
{
    item->button = button;
    item->pending = false;
    button->setText(item->text);
    // Items are choices: the current one stays checked, and a click on it
    // still closes the popup.
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setClickableWhenChecked(true);
    // The owner is the connection's context, which rowsRemoved uses to cut it. Only the change to
    // checked selects, so the exclusive uncheck of the old button is ignored.
    QObject::connect(button, &KelButton::toggled, owner, [this, button](bool checked) {
        if (checked)
            itemChosen(button);
    });
}

void KelComboBox::Private::itemChosen(KelButton *button)
{
    const int index = indexOf(button);
    if (index < 0)
        return;
    if (current.button && current.button != button)
        current.button->setCheckedState(false);
    // Copies the whole record, button included, so current.button now points at the clicked
    // button.
    current = *items[index];
    showCurrentText();
    const QVariant data = current.data;
    // A slot on currentDataChanged may delete the combo. The value is copied first, and the
    // QPointer is checked before itemClicked is emitted.
    const QPointer<KelComboBox> alive(owner);
    emit owner->currentDataChanged(data);
    if (alive)
        emit owner->itemClicked(data);
}

// Buttons are taken out and put back only at the places they already held, so other widgets keep
// their places. Example: items A, B, C at places 5, 2, 3, with other widgets at 0, 1 and 4. The
// places sort to 2, 3, 5 and are taken out highest first, so lower indices stay valid. Reinserting
// A at 2, B at 3 and C at 5 in that order leaves the widget from 4 at 4. Items whose button is not
// in the layout are skipped.
void KelComboBox::Private::syncLayoutOrder()
{
    QBoxLayout *layout = owner->popup()->contentLayout();
    QVector<KelButton *> ordered;
    QVector<int> places;
    for (const ItemPtr &item : items) {
        const int place = item->button ? layout->indexOf(item->button) : -1;
        if (place >= 0) {
            ordered.append(item->button);
            places.append(place);
        }
    }
    std::sort(places.begin(), places.end());
    QHash<QWidget *, QLayoutItem *> taken;
    for (int i = places.size() - 1; i >= 0; --i) {
        QLayoutItem *layoutItem = layout->takeAt(places.at(i));
        taken.insert(layoutItem->widget(), layoutItem);
    }
    for (int i = 0; i < ordered.size(); ++i)
        layout->insertItem(places.at(i), taken.take(ordered.at(i)));
    layout->invalidate();
}

// The width the popup's content will have, without making it: combos with
// the same rows (a list of cards has many) measure one stand-in popup.
int KelComboBox::Private::unmadePopupWidth() const
{
    const KelStyle *style = kelStyle();
    QString key = QString::number(quintptr(style)) + QLatin1Char('|') + style->styleId()
            + QLatin1Char('|') + QGuiApplication::font().key();
    for (const ItemPtr &item : items)
        key += QLatin1Char('|') + QString::number(item->styleId) + QLatin1Char(':') + item->text;
    // Static, so every combo shares it; it is never emptied. The key holds the style pointer and
    // id, the application font, and each item's style and text, so any of these changing gives a
    // new entry.
    static QHash<QString, int> widths;
    const auto known = widths.constFind(key);
    if (known != widths.constEnd())
        return *known;

    // Built the way popupCreated builds the real popup, so the two widths agree.
    KelPopupMenu standIn(PopupStyleId, Qt::Vertical);
    standIn.setupContent(Qt::Vertical, ScrollAreaStyleId);
    for (const ItemPtr &item : items)
        standIn.addButton(item->styleId)->setText(item->text);
    const int width = standIn.scrollArea()->sizeHint().width();
    widths.insert(key, width);
    return width;
}

QVariant KelComboBox::Private::modelValue(int row) const
{
    // Items hold the display value of the chosen column, taken from a top-level row.
    return model->data(model->index(row, modelColumn), Qt::DisplayRole);
}

void KelComboBox::Private::rowsInserted(const QModelIndex &parent, int first, int last)
{
    // Only top-level rows are followed, and none once the model is gone.
    if (parent.isValid() || !model)
        return;
    for (int row = first; row <= last; ++row) {
        // addItemWidget appends, so the new record is moved from the back to its row. Example:
        // items A, B, C and row 1 inserted gives A, B, C, X, then A, X, B, C. qBound keeps a row
        // past the end at the end.
        owner->addItemWidget(owner->popup()->addButton(itemStyleId), modelValue(row));
        ItemPtr item = std::move(items.back());
        items.pop_back();
        const int at = qBound(0, row, int(items.size()));
        items.insert(items.begin() + at, std::move(item));
    }
    // The new buttons were added at the layout's end, so the layout is reordered to match the
    // records.
    syncLayoutOrder();
}

void KelComboBox::Private::rowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    // Walks downward so that erasing a row leaves lower indices valid, and is clamped to the
    // existing records. Example: 5 items with rows 3 to 7 removed visits only rows 4 and 3.
    // Pending records, which have no button, are just dropped.
    for (int row = qMin(last, int(items.size()) - 1); row >= first && row >= 0; --row) {
        const ItemPtr item = std::move(items[row]);
        items.erase(items.begin() + row);
        KelButton *button = item->button;
        if (!button)
            continue;
        // The current value stays, without a button to check.
        if (current.button == button)
            current.button = nullptr;
        // Cuts the toggled link, so the dying button can no longer reach itemChosen.
        QObject::disconnect(button, nullptr, owner, nullptr);
        owner->popup()->contentLayout()->removeWidget(button);
        button->hide();
        // Later: the row may go while the button's own signal runs.
        button->deleteLater();
    }
    if (popupWidthMode == PopupAndComboAlike)
        owner->updateGeometry();
}

void KelComboBox::Private::rowsMoved(const QModelIndex &sourceParent, int start, int end,
                                     const QModelIndex &destinationParent, int destinationRow)
{
    // Moves between parents and ranges outside the records are ignored.
    const int size = int(items.size());
    if (sourceParent.isValid() || destinationParent.isValid() || start < 0 || end >= size
        || start > end) {
        return;
    }
    std::vector<ItemPtr> block;
    for (int row = start; row <= end; ++row)
        block.push_back(std::move(items[row]));
    items.erase(items.begin() + start, items.begin() + end + 1);
    const int count = end - start + 1;
    // The destination counts rows from before the move. Example: 5 items with rows 1 and 2 moved
    // to 4: after the erase 3 remain, to is 4 - 2 = 2, and the order becomes 0, 3, 1, 2, 4. A
    // destination at or before start is used as given.
    const int to = qBound(0, destinationRow > end ? destinationRow - count : destinationRow,
                          int(items.size()));
    items.insert(items.begin() + to, std::make_move_iterator(block.begin()),
                 std::make_move_iterator(block.end()));
    syncLayoutOrder();
}

void KelComboBox::Private::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                       const QVector<int> &roles)
{
    // Changes are followed only when the roles list names DisplayRole, and only for top-level
    // rows.
    if (!model || !roles.contains(Qt::DisplayRole) || topLeft.parent().isValid())
        return;
    // The changed range must cover the followed column.
    if (topLeft.column() < modelColumn || bottomRight.column() > modelColumn)
        return;
    const int last = qMin(bottomRight.row(), int(items.size()) - 1);
    for (int row = qMax(0, topLeft.row()); row <= last; ++row) {
        Item &item = *items[row];
        item.data = modelValue(row);
        item.text = item.data.toString();
        if (item.button)
            item.button->setText(item.text);
    }
    if (popupWidthMode == PopupAndComboAlike)
        owner->updateGeometry();
}

KelComboBox::KelComboBox(int styleId, QSizePolicy::Policy horizontalPolicy, int popupWidthMode,
                         QWidget *parent, bool noStyle)
    : KelPopupMenuButton(styleId, OpenOnToggle, Qt::BottomEdge, Qt::AlignLeft, parent, true),
      d(std::make_unique<Private>())
{
    // Private needs the owner before anything below can reach it.
    d->owner = this;
    d->popupWidthMode = popupWidthMode;
    // Only non-default modes make sizeHint depend on the items.
    if (popupWidthMode != PopupAtLeastComboWidth)
        updateGeometry();
    setSizePolicy(horizontalPolicy, QSizePolicy::Fixed);
    if (!noStyle)
        applyStyle();
}

KelComboBox::~KelComboBox()
{
    // Runs while d still exists: the member d is destroyed before QObject cuts receiver links, so
    // a model signal in that gap would reach a destroyed d.
    for (const QMetaObject::Connection &connection : qAsConst(d->modelConnections))
        disconnect(connection);
}

KelButton *KelComboBox::addItem(const QVariant &data, const QString &text)
{
    return addItemWidget(popup()->addButton(d->itemStyleId), data, text);
}

KelButton *KelComboBox::addItemWidget(KelButton *button, const QVariant &data, const QString &text)
{
    if (!button)
        return nullptr;
    // A button not already inside the popup is added to it.
    if (!popup()->isAncestorOf(button))
        popup()->addWidget(button);
    auto item = std::make_unique<Private::Item>();
    item->data = data;
    // An empty text falls back to the value's string form.
    item->text = text.isEmpty() ? data.toString() : text;
    d->attachButton(item.get(), button);
    d->items.push_back(std::move(item));
    if (d->popupWidthMode == PopupAndComboAlike)
        updateGeometry();
    return button;
}

void KelComboBox::appendItem(const QVariant &data, const QString &text)
{
    // Once the popup exists, the item gets its button at once.
    if (d->popupMade) {
        addItem(data, text);
        return;
    }
    auto item = std::make_unique<Private::Item>();
    item->data = data;
    item->text = text.isEmpty() ? data.toString() : text;
    item->pending = true;
    // The record keeps the item style in force when it was appended, for the button made later.
    item->styleId = d->itemStyleId;
    d->items.push_back(std::move(item));
    if (d->popupWidthMode == PopupAndComboAlike)
        updateGeometry();
}

void KelComboBox::addItems(const QVariantList &data, int selectionMode)
{
    setItems(d->itemStyleId, data, selectionMode);
}

void KelComboBox::setItems(int itemStyleId, const QVariantList &data, int selectionMode)
{
    // Copied before the reset and deletion, because those clear the selection and destroy the
    // buttons.
    const Private::Item previous = d->current;
    d->resetCurrent();
    d->deleteItems();
    for (const QVariant &value : data)
        addItemWidget(popup()->addButton(itemStyleId), value);

    // Checked against the new list. Example: the previous value 3 and new data 1, 2, 3 under
    // KeepOrClear reselect 3 silently and check its button.
    const bool kept = hasItem(previous.data);
    switch (selectionMode) {
    case SelectFirst:
        if (data.isEmpty())
            d->clearSelection();
        else
            setCurrentData(data.first());
        break;
    case KeepOrClear:
        if (kept)
            setCurrentDataSilently(previous.data);
        else
            d->clearSelection();
        break;
    case KeepOrFirst:
        if (kept)
            setCurrentDataSilently(previous.data);
        else if (!data.isEmpty())
            setCurrentData(data.first());
        else
            d->clearSelection();
        break;
    // When the old value is gone, its value and text stay shown with no button, and nothing is
    // emitted.
    case KeepOrPrevious:
        if (kept) {
            setCurrentDataSilently(previous.data);
        } else {
            d->current.data = previous.data;
            d->current.text = previous.text;
            d->showCurrentText();
        }
        break;
    default:
        break;
    }
}

void KelComboBox::clear()
{
    d->resetCurrent();
    d->deleteItems();
}

QVariant KelComboBox::currentData() const
{
    return d->current.data;
}

KelButton *KelComboBox::currentButton() const
{
    // popup() is called only for its side effect; pending items get their buttons in popupCreated.
    popup();
    return d->current.button;
}

void KelComboBox::setCurrentData(const QVariant &data, const QString &text)
{
    // Setting the value already current does nothing and emits nothing.
    if (d->current.data == data)
        return;
    if (d->current.button)
        d->current.button->setCheckedState(false);
    bool matched = false;
    // Every item with equal data is visited, so the last one ends up current.
    for (const Private::ItemPtr &item : d->items) {
        if (item->data != data)
            continue;
        matched = true;
        d->current = *item;
        if (item->button)
            item->button->setCheckedState(true);
    }
    // An unknown value is still taken as current, with no button, showing the given text or the
    // value's string form.
    if (!matched) {
        d->current.data = data;
        d->current.button = nullptr;
        d->current.text = text.isEmpty() ? data.toString() : text;
    }
    d->showCurrentText();
    emit currentDataChanged(d->current.data);
}

void KelComboBox::setCurrentDataSilently(const QVariant &data, const QString &text)
{
    // Blocks this combo's own signals, so currentDataChanged is not emitted.
    const QSignalBlocker blocker(this);
    setCurrentData(data, text);
}

bool KelComboBox::hasItem(const QVariant &data) const
{
    return std::any_of(d->items.begin(), d->items.end(),
                       [&data](const Private::ItemPtr &item) { return item->data == data; });
}

void KelComboBox::setItemText(const QVariant &data, const QString &text)
{
    // Only the first item with this value is renamed.
    for (const Private::ItemPtr &item : d->items) {
        if (item->data != data)
            continue;
        item->text = text;
        if (item->button)
            item->button->setText(text);
        break;
    }
    if (d->current.data == data) {
        d->current.text = text;
        d->showCurrentText();
    }
}

QMap<QVariant, KelButton *> KelComboBox::itemButtons() const
{
    // popup() is called only for its side effect, as in currentButton. Items that share a value
    // collapse to the last one's button.
    popup();
    QMap<QVariant, KelButton *> buttons;
    for (const Private::ItemPtr &item : d->items)
        buttons.insert(item->data, item->button);
    return buttons;
}

QVariantList KelComboBox::itemData() const
{
    QVariantList data;
    data.reserve(int(d->items.size()));
    for (const Private::ItemPtr &item : d->items)
        data.append(item->data);
    return data;
}

void KelComboBox::setModel(QAbstractItemModel *model, int column, int selectionMode)
{
    // A null model is refused, and any model already set stays followed.
    if (!model) {
        qCWarning(lcKelApp) << "KelComboBox: a null model is not followed";
        return;
    }
    // The old model's links go before the new model is read. The new links are made only after
    // setItems has filled the items.
    for (const QMetaObject::Connection &connection : qAsConst(d->modelConnections))
        disconnect(connection);
    d->modelConnections.clear();
    d->model = model;
    d->modelColumn = column;

    QVariantList values;
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row)
        values.append(d->modelValue(row));
    setItems(d->itemStyleId, values, selectionMode);

    d->modelConnections << connect(model, &QAbstractItemModel::rowsInserted, this,
                                   [this](const QModelIndex &parent, int first, int last) {
                                       d->rowsInserted(parent, first, last);
                                   })
                        << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                   [this](const QModelIndex &parent, int first, int last) {
                                       d->rowsRemoved(parent, first, last);
                                   })
                        << connect(model, &QAbstractItemModel::rowsMoved, this,
                                   [this](const QModelIndex &sourceParent, int start, int end,
                                          const QModelIndex &destinationParent, int row) {
                                       d->rowsMoved(sourceParent, start, end, destinationParent,
                                                    row);
                                   })
                        << connect(model, &QAbstractItemModel::dataChanged, this,
                                   [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                          const QVector<int> &roles) {
                                       d->dataChanged(topLeft, bottomRight, roles);
                                   })
                        << connect(model, &QAbstractItemModel::modelReset, this, [this] {
                               // A reset rebuilds everything through setModel, which also replaces
                               // these links, keeping the selection when its value survives.
                               if (d->model)
                                   setModel(d->model, d->modelColumn, KeepOrFirst);
                           });
}

void KelComboBox::setCurrentModelIndex(const QModelIndex &index)
{
    if (d->model)
        setCurrentData(d->model->data(index, Qt::DisplayRole));
}

QModelIndex KelComboBox::currentModelIndex() const
{
    if (!d->model)
        return QModelIndex();
    // Searches the followed column from row 0, so with duplicate values the first row is returned.
    // The index is invalid when nothing matches.
    const QModelIndexList hits = d->model->match(d->model->index(0, d->modelColumn),
                                                 Qt::DisplayRole, d->current.data, 1,
                                                 Qt::MatchExactly);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

QSize KelComboBox::sizeHint() const
{
    QSize hint = KelPopupMenuButton::sizeHint();
    // Only PopupAndComboAlike widens the combo to its popup.
    if (d->popupWidthMode != PopupAndComboAlike)
        return hint;
    // The width of the popup's content, not the one the last opening fixed.
    int popupWidth = 0;
    if (!d->popupMade) {
        popupWidth = d->unmadePopupWidth();
    } else {
        const KelScrollArea *area = popup()->scrollArea();
        popupWidth = area ? area->sizeHint().width() : popup()->sizeHint().width();
    }
    const QMargins outer = margins();
    // Example: base hint 120, popup 150, margins 4 and 4 give 158.
    hint.setWidth(qMax(hint.width(), popupWidth) + outer.left() + outer.right());
    return hint;
}

void KelComboBox::aboutToShowPopup(bool *allow)
{
    KelPopupMenuButton::aboutToShowPopup(allow);
    QWidget *central = popup()->centralWidget();
    const QMargins outer = margins();
    // The combo's inner width, the same one sizeHint widened by these margins.
    const int width = this->width() - outer.left() - outer.right();
    if (d->popupWidthMode == PopupAtLeastComboWidth)
        central->setMinimumWidth(width);
    else if (d->popupWidthMode == PopupAndComboAlike)
        central->setFixedWidth(width);
    // Scrolls the current item's button into view, if it has one.
    popup()->ensureVisible(d->current.button);
}

void KelComboBox::popupCreated(KelPopupMenu *popup)
{
    KelPopupMenuButton::popupCreated(popup);
    d->popupMade = true;
    popup->setStyleId(PopupStyleId);
    popup->setupContent(Qt::Vertical, ScrollAreaStyleId);
    // Pending records get buttons in item order.
    for (const Private::ItemPtr &item : d->items) {
        if (!item->pending)
            continue;
        d->attachButton(item.get(), popup->addButton(item->styleId));
        // A value set before the popup existed has no button yet. The first matching item's button
        // becomes current and is checked; later matches skip this because current.button is then
        // set.
        if (d->current.data.isValid() && d->current.data == item->data && !d->current.button) {
            d->current.button = item->button;
            item->button->setCheckedState(true);
        }
    }
}

#include "moc_kelcombobox.cpp"
