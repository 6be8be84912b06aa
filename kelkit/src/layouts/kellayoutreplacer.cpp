/*
 * Swaps which of several registered layouts is in use inside a parent QBoxLayout, keyed by integer
 * id, and passes item insertions and moves on to the current layout. The first setCurrentLayoutId
 * call only records the choice and parents every other registered layout to the replacer. Each
 * later call moves all items from the old layout into the new one at the same position in the box.
 * Layouts are held through QPointer, so a deleted layout reads as null.
 */
#include "layouts/kellayoutreplacer.h"

#include "layouts/kelflowlayout.h"
#include "utils/kelkitlogging.h"

#include <QBoxLayout>
#include <QDebug>
#include <QMap>
#include <QPointer>

class KelLayoutReplacer::Private
{
public:
    // -1 means nothing has been selected yet, and layout() then returns null.
    int currentId = -1;
    QMap<int, QPointer<QLayout>> layouts;
};

KelLayoutReplacer::KelLayoutReplacer(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{ }

KelLayoutReplacer::~KelLayoutReplacer()
{
    // Layouts in use belong to their box layout, the others to us; one
    // with no owner at all would leak.
    for (auto it = d->layouts.cbegin(); it != d->layouts.cend(); ++it) {
        QLayout *layout = it.value();
        // Skips entries whose layout was deleted, and those owned by a box layout or by this
        // replacer.
        if (!layout || layout->parent())
            continue;
        qCCritical(lcKelWidgets) << layout << "with id" << it.key() << "has no parent!";
        delete layout;
    }
}

void KelLayoutReplacer::registerLayout(int id, QLayout *layout)
{
    // Replaces any layout already stored under this id and sets no parent. Only setCurrentLayoutId
    // parents layouts; one still without a parent at destruction is deleted by the destructor.
    d->layouts.insert(id, layout);
}

QLayout *KelLayoutReplacer::layout() const
{
    return d->layouts.value(d->currentId);
}

int KelLayoutReplacer::currentLayoutId() const
{
    return d->currentId;
}

void KelLayoutReplacer::setCurrentLayoutId(int id)
{
    if (id == d->currentId)
        return;
    // A registered layout that was deleted can't be selected either.
    if (!d->layouts.value(id)) {
        qCWarning(lcKelWidgets) << id << "is not registered and can't be selected as current!";
        return;
    }

    const int oldId = d->currentId;
    // On the first selection the chosen layout is taken as already placed, so only the unused
    // layouts are parented here.
    if (oldId == -1) {
        emit currentLayoutIdAboutToChange(id, oldId);
        d->currentId = id;
        for (auto it = d->layouts.cbegin(); it != d->layouts.cend(); ++it) {
            if (it.key() != id && it.value())
                it.value()->setParent(this);
        }
        emit currentLayoutIdChanged(id, oldId);
        return;
    }

    QLayout *current = layout();
    auto *parentBox = current ? qobject_cast<QBoxLayout *>(current->parent()) : nullptr;
    if (!parentBox) {
        qCWarning(lcKelWidgets,
                  "Current implementation will replace layouts only placed in parent QBoxLayout. "
                  "Add support for replacing in widget or any other layout type if you need "
                  "this.");
        qFatal("Replace layout inside anything except of QBoxLayout is not implemented");
        return;
    }

    emit currentLayoutIdAboutToChange(id, oldId);

    QList<QLayoutItem *> items;
    // takeAt(0) returns null once the layout is empty, so this drains every item in its original
    // order.
    while (QLayoutItem *item = current->takeAt(0))
        items.append(item);

    // The index must be read before removeItem takes the layout out of the box.
    const int index = parentBox->indexOf(current);
    parentBox->removeItem(current);
    // Parenting the removed layout to the replacer keeps it owned so it can be swapped back in
    // later.
    current->setParent(this);
    d->currentId = id;
    QLayout *next = layout();
    // insertLayout will not adopt a layout that already has a parent, and this one was parented to
    // the replacer.
    next->setParent(nullptr);
    parentBox->insertLayout(index, next, 0);
    for (QLayoutItem *item : qAsConst(items))
        next->addItem(item);

    emit currentLayoutIdChanged(id, oldId);
}

void KelLayoutReplacer::insertItem(int index, QLayoutItem *item)
{
    QLayout *current = layout();
    if (auto *box = qobject_cast<QBoxLayout *>(current)) {
        box->insertItem(index, item);
    } else if (auto *flow = qobject_cast<KelFlowLayout *>(current)) {
        flow->insertItem(index, item);
    } else {
        qCWarning(lcKelWidgets) << "Trying to insert item into" << current;
        qFatal("Insert item is not implemented");
    }
}

void KelLayoutReplacer::insertWidget(int index, QWidget *widget)
{
    QLayout *current = layout();
    if (auto *box = qobject_cast<QBoxLayout *>(current)) {
        box->insertWidget(index, widget);
    } else if (auto *flow = qobject_cast<KelFlowLayout *>(current)) {
        flow->insertWidget(index, widget);
    } else {
        qCWarning(lcKelWidgets) << "Trying to insert widget into" << current;
        qFatal("Insert widget is Not implemented");
    }
}

void KelLayoutReplacer::moveItems(int start, int end, int destination)
{
    QLayout *current = layout();
    if (start < 0 || !current)
        return;

    // Taken back to front, so each re-insertion at one index restores the
    // block's order.
    QList<QLayoutItem *> taken;
    // Example: items A B C D E, start 1, end 2, destination 4. C and then B are taken, leaving A D
    // E. destination drops by 2 to 2, and inserting C and then B at 2 gives A D B C E. takeAt
    // returns null past the end, so taken.size() counts only the items actually removed.
    for (int i = end; i >= start; --i) {
        if (QLayoutItem *item = current->takeAt(i))
            taken.append(item);
    }
    if (start < destination)
        destination -= taken.size();
    for (QLayoutItem *item : qAsConst(taken))
        insertItem(destination, item);
}

#include "moc_kellayoutreplacer.cpp"
