/*
 * Keeps a list of KelButtons in which checking one button unchecks the rest, and maps each button
 * to user data stored as a dynamic property. Adding a button makes it checkable and auto-exclusive
 * and points it back at the group. When a button is checked, its call to setButtonChecked sets
 * every member through setCheckedState under the updating guard, then emits toggled() with the
 * button and its data. setCheckedData picks a button by its data. With the group's signals
 * blocked, it sets the states directly, so nothing is announced. An optional tab indicator is told
 * about each check.
 */
#include "widgets/kelexclusivebuttongroup.h"

#include "utils/kelkitlogging.h"
#include "widgets/kelbutton.h"
#include "widgets/keltabindicator.h"

#include <QDebug>
#include <QSignalBlocker>

namespace {

// The dynamic property name under which addButton stores each button's user data.
constexpr char UserDataProperty[] = "__kel_button_group_btn_user_data";

} // namespace

class KelExclusiveButtonGroup::Private
{
public:
    QList<QPointer<KelButton>> buttons;
    // The buttons' addresses, index by index: a button's destroyed() comes
    // from QWidget's destructor, when it may no longer be used as a button.
    QList<const QObject *> addresses;
    int buttonStyleId = -1;
    // True while setButtonChecked sets the members' states, so their silent calls back return
    // early.
    bool updating = false;
    QPointer<KelTabIndicator> tabIndicator;
};

KelExclusiveButtonGroup::KelExclusiveButtonGroup(int buttonStyleId, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->buttonStyleId = buttonStyleId;
}

KelExclusiveButtonGroup::KelExclusiveButtonGroup(QObject *parent)
    : KelExclusiveButtonGroup(-1, parent)
{ }

KelExclusiveButtonGroup::~KelExclusiveButtonGroup() = default;

KelButton *KelExclusiveButtonGroup::addButton(KelButton *button, const QVariant &userData)
{
    // A null button returns nullptr. A button already in the group comes back unchanged, and its
    // user data is not replaced.
    if (!button) {
        qCCritical(lcKelWidgets) << "Ignore trying to add nullptr button into" << this;
        return nullptr;
    }
    if (d->buttons.contains(button)) {
        qCWarning(lcKelWidgets) << "Ignore add button" << button << "into" << this
                                << "because it's already registered";
        return button;
    }
    button->setCheckable(true);
    button->setButtonGroup(this);
    button->setAutoExclusive(true);
    button->setProperty(UserDataProperty, userData);
    d->buttons.append(button);
    d->addresses.append(button);
    connect(button, &QObject::destroyed, this, [this](QObject *destroyed) {
        // The loop runs backwards so removeAt does not skip entries. It matches by stored address
        // and also drops entries whose QPointer has already gone null.
        for (int i = d->buttons.size() - 1; i >= 0; --i) {
            if (d->buttons.at(i).isNull() || d->addresses.at(i) == destroyed) {
                d->buttons.removeAt(i);
                d->addresses.removeAt(i);
            }
        }
    });
    return button;
}

KelButton *KelExclusiveButtonGroup::createButton(const QVariant &userData, const QString &iconPath)
{
    // Made with no parent; the caller places it in a layout or parent.
    return addButton(new KelButton(d->buttonStyleId, iconPath, nullptr, false), userData);
}

QList<QPointer<KelButton>> KelExclusiveButtonGroup::buttons() const
{
    return d->buttons;
}

int KelExclusiveButtonGroup::buttonStyleId() const
{
    return d->buttonStyleId;
}

// Returns the first match in the order of adding, or nullptr when no button matches.
KelButton *KelExclusiveButtonGroup::buttonByData(const QVariant &data) const
{
    for (const QPointer<KelButton> &button : qAsConst(d->buttons)) {
        if (button && buttonData(button) == data)
            return button;
    }
    return nullptr;
}

KelButton *KelExclusiveButtonGroup::checkedButton() const
{
    for (const QPointer<KelButton> &button : qAsConst(d->buttons)) {
        if (button && button->isChecked())
            return button;
    }
    return nullptr;
}

QVariant KelExclusiveButtonGroup::checkedData() const
{
    // Gives a null QVariant when no button is checked.
    return buttonData(checkedButton());
}

QVariant KelExclusiveButtonGroup::buttonData(KelButton *button) const
{
    return button ? button->property(UserDataProperty) : QVariant();
}

void KelExclusiveButtonGroup::setCheckedData(const QVariant &data)
{
    KelButton *target = buttonByData(data);
    // Data that matches no button changes nothing.
    if (!target)
        return;
    if (!signalsBlocked()) {
        // The toggled signals and the group update arrive later through the button's zero-delay
        // timer; a target that is already checked changes nothing.
        target->setChecked(true);
        return;
    }
    // Each button reports back into the group while the loop runs.
    const QList<QPointer<KelButton>> buttons = d->buttons;
    for (const QPointer<KelButton> &button : buttons) {
        if (button)
            button->setCheckedState(button == target);
    }
}

void KelExclusiveButtonGroup::setCheckedSilently(const QVariant &data)
{
    const QSignalBlocker blocker(this);
    setCheckedData(data);
}

void KelExclusiveButtonGroup::setTabIndicator(KelTabIndicator *indicator)
{
    if (d->tabIndicator == indicator)
        return;
    d->tabIndicator = indicator;
    if (indicator)
        indicator->setTabGeometry(false);
}

void KelExclusiveButtonGroup::setButtonChecked(KelButton *button, bool checked, bool silent)
{
    // The group's own re-checking reports back here.
    if (d->updating)
        return;
    // Nothing is emitted if the button passed silent or the group's signals are blocked.
    const bool announce = !signalsBlocked() && !silent;
    // An uncheck only announces nullptr with empty data and leaves the other buttons as they are.
    if (!checked) {
        if (announce)
            emit toggled(nullptr, QVariant());
        return;
    }

    d->updating = true;
    // A copy is iterated, so changes to the list during the calls do not disturb the loop.
    const QList<QPointer<KelButton>> buttons = d->buttons;
    for (const QPointer<KelButton> &entry : buttons) {
        if (entry)
            entry->setCheckedState(entry == button);
    }
    d->updating = false;

    if (announce)
        emit toggled(button, buttonData(button));
    // The indicator gets true after each check, and false when it is first attached.
    if (d->tabIndicator)
        d->tabIndicator->setTabGeometry(true);
}

#include "moc_kelexclusivebuttongroup.cpp"
