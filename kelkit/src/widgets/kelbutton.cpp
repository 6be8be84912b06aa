/*
 * Provides a clickable, optionally checkable widget that KelButtonPainter draws from a state
 * animator created on first use. event() handles the mouse itself. A press with the left button
 * alone arms mouseDown, moves track whether the pointer is still over the button, and the release
 * decides whether to toggle, click, both or neither. toggled() and clicked() are posted through
 * zero-delay timers. Private holds the hover, press, checked and window-blocked flags, and
 * refreshAnimator maps them onto the animator's disabled, checked, hovered and pressed states. A
 * button in a KelExclusiveButtonGroup reports every check change to it through tellGroup.
 */
#include "widgets/kelbutton.h"

#include "animators/kelwidgetstateanimator.h"
#include "painting/kelicon.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "styles/kelstyle.h"
#include "widgets/kelexclusivebuttongroup.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

class KelButton::Private
{
public:
    explicit Private(KelButton *owner) : owner(owner) { }

    KelWidgetStateAnimator *animator();
    void refreshAnimator(bool animated);
    // The one-argument form animates only while the button is visible.
    void refreshAnimator() { refreshAnimator(owner->isVisible()); }
    void setHovered(bool hovered);
    void setPressed(bool pressed);
    void tellGroup(bool checked, bool silent);

    KelButton *owner;
    bool checkable = false;
    bool autoExclusive = false;
    // If a checked auto-exclusive button has this flag, it still takes presses, and its release
    // emits clicked() without unchecking it.
    bool clickableWhenChecked = false;
    bool checked = false;
    // Records that a left-only press began on this button and lasts until the release. pressed, by
    // contrast, is the shown state, which drops while the pointer is dragged outside.
    bool mouseDown = false;
    bool pressed = false;
    bool hovered = false;
    bool keepPressedOnDrag = false;
    // Set between WindowBlocked and WindowUnblocked; while it is set, neither hover nor press is
    // shown.
    bool windowBlocked = false;
    KelWidgetStateAnimator *stateAnimator = nullptr;
    // A QPointer, so tellGroup skips a group that has been destroyed.
    QPointer<KelExclusiveButtonGroup> group;
};

// Made on the first paint, hover or press: most buttons of a long list are
// never shown, and until then the states have nothing to animate.
KelWidgetStateAnimator *KelButton::Private::animator()
{
    if (!stateAnimator) {
        stateAnimator = new KelWidgetStateAnimator(KelWidgetStateAnimator::WatchNothing, owner);
        stateAnimator->setWidget(owner);
        // Starts at the present flags without animation. Before the animator exists,
        // refreshAnimator returns early, so state changes are kept only in the flags.
        refreshAnimator(false);
    }
    return stateAnimator;
}

// Priority order: disabled or blocked shows neither state. Otherwise keepPressedOnDrag with
// pressed shows both, wherever the pointer is. Otherwise hovered shows hover, and press follows
// pressed. A press without hover shows nothing. Disabled and checked are always passed on.
void KelButton::Private::refreshAnimator(bool animated)
{
    if (!stateAnimator)
        return;
    const bool enabled = owner->isEnabled();
    bool showHovered = false;
    bool showPressed = false;
    if (!enabled || windowBlocked) {
        showHovered = showPressed = false;
    } else if (keepPressedOnDrag && pressed) {
        showHovered = showPressed = true;
    } else if (hovered) {
        showHovered = true;
        showPressed = pressed;
    }
    stateAnimator->setDisabled(!enabled, animated);
    stateAnimator->setChecked(checked, animated);
    stateAnimator->setHovered(showHovered, animated);
    stateAnimator->setPressed(showPressed, animated);
}

void KelButton::Private::setHovered(bool value)
{
    // An unchanged value returns early, so hovered() and leaved() fire once per transition.
    if (hovered == value)
        return;
    hovered = value;
    // The animator is created only when hover turns on; turning hover off with no animator leaves
    // nothing to update.
    if (hovered)
        animator();
    refreshAnimator();
    if (hovered)
        emit owner->hovered();
    else
        emit owner->leaved();
}

void KelButton::Private::tellGroup(bool checked, bool silent)
{
    if (group)
        group->setButtonChecked(owner, checked, silent);
}

void KelButton::Private::setPressed(bool value)
{
    if (pressed == value)
        return;
    pressed = value;
    if (pressed)
        animator();
    refreshAnimator();
}

KelButton::KelButton(int styleId, const QString &iconPath, QWidget *parent, bool noStyle)
    : KelWidget(parent), KelButtonPainter(this), KelStyleable(styleId),
      d(std::make_unique<Private>(this))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setIcon(iconPath);
    setTextColors(KelStateColors(kelStyle()->color(KelStyle::CL_Text_Dark)));
    setSpacing(kelStyle()->metric(KelStyle::M_Button_Spacing));
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!noStyle && hasStyleId())
        applyStyle();
}

KelButton::KelButton(int styleId, QWidget *parent, bool noStyle)
    : KelButton(styleId, QString(), parent, noStyle)
{ }

KelButton::~KelButton() = default;

void KelButton::applyStyle()
{
    if (!hasStyleId())
        return;
    KelIcon *current = icon();
    kelStyle()->applyButtonStyle(this, styleId(), current ? current->path() : QString());
}

bool KelButton::isCheckable() const
{
    return d->checkable;
}

void KelButton::setCheckable(bool checkable)
{
    // Turning checkable off clears checked without emitting toggled() or telling the group.
    if (d->checkable == checkable)
        return;
    d->checkable = checkable;
    if (!checkable) {
        d->checked = false;
        d->refreshAnimator();
    }
    update();
}

bool KelButton::isChecked() const
{
    // A button that is not checkable always reports unchecked, whatever the stored flag holds.
    return d->checkable && d->checked;
}

void KelButton::setChecked(bool checked)
{
    // Does nothing for a non-checkable button or an unchanged value. The state and look change at
    // once, but toggled() and the group update wait for the event loop.
    if (!d->checkable || d->checked == checked)
        return;
    d->checked = checked;
    d->refreshAnimator();
    update();
    // Signal blocking is captured now, so a change made while signals are blocked stays silent
    // when the timer fires.
    const bool silent = signalsBlocked();
    QTimer::singleShot(0, this, [this, checked, silent] {
        // A receiver may delete the button.
        const QPointer<KelButton> alive(this);
        if (!silent)
            emit toggled(checked);
        // Checked after the emit, because a receiver may have deleted the button.
        if (alive)
            d->tellGroup(checked, silent);
    });
}

// Like setChecked, but it emits no toggled() and tells the group silently and at once; the group
// uses it to set each member's state while it updates the others.
void KelButton::setCheckedState(bool checked)
{
    if (!d->checkable || d->checked == checked)
        return;
    d->checked = checked;
    d->refreshAnimator();
    update();
    d->tellGroup(checked, true);
}

bool KelButton::isPressed() const
{
    return d->pressed;
}

bool KelButton::isHovered() const
{
    return d->hovered;
}

bool KelButton::isAutoExclusive() const
{
    return d->autoExclusive;
}

void KelButton::setAutoExclusive(bool autoExclusive)
{
    // Only stored here; the effect is in event()'s press and release handling.
    d->autoExclusive = autoExclusive;
}

bool KelButton::isClickableWhenChecked() const
{
    return d->clickableWhenChecked;
}

void KelButton::setClickableWhenChecked(bool clickable)
{
    d->clickableWhenChecked = clickable;
}

bool KelButton::keepPressedOnDrag() const
{
    return d->keepPressedOnDrag;
}

void KelButton::setKeepPressedOnDrag(bool keep)
{
    d->keepPressedOnDrag = keep;
}

void KelButton::setButtonGroup(KelExclusiveButtonGroup *group)
{
    d->group = group;
}

KelWidgetStateAnimator *KelButton::stateAnimator() const
{
    return d->animator();
}

QSize KelButton::sizeHint() const
{
    return cachedSizeHint();
}

QSize KelButton::minimumSizeHint() const
{
    return cachedMinimumSizeHint();
}

bool KelButton::hasHeightForWidth() const
{
    // Height-for-width comes from the painter when it has one, and otherwise falls back to
    // QWidget.
    return KelButtonPainter::hasHeightForWidth() || QWidget::hasHeightForWidth();
}

int KelButton::heightForWidth(int width) const
{
    if (KelButtonPainter::hasHeightForWidth())
        return KelButtonPainter::heightForWidth(width);
    return QWidget::heightForWidth(width);
}

void KelButton::paint(KelPaintContext &ctx)
{
    QPainter *painter = ctx.painter();
    // save and restore keep the opacity from leaking into the diagnostic painting that paintEvent
    // does next.
    painter->save();
    painter->setOpacity(opacity());
    KelWidgetStateAnimator *animator = d->animator();
    paintFrame(ctx, animator);
    paintContent(ctx, animator);
    painter->restore();
}

bool KelButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A checked button in an exclusive group ignores presses, so clicking the selected one
        // does nothing, unless clickableWhenChecked is set.
        const bool ignoresPress = d->checkable && d->checked && d->autoExclusive
                && !d->clickableWhenChecked;
        if (isEnabled() && !ignoresPress) {
            // Only the left button pressed alone starts a click.
            d->mouseDown = mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton;
            // The press says where the pointer is, also when no enter came
            // first: a press handed on after a popup closed, a still pointer.
            if (d->mouseDown && rect().contains(mouse->pos()))
                d->setHovered(true);
            // A press with another button held sets pressed to false.
            d->setPressed(d->mouseDown);
        } else {
            d->mouseDown = false;
        }
        // An enabled button takes the press. A double click is taken even when disabled. An
        // enabled double click acts as a second press, so its release can click again.
        if (isEnabled() || event->type() == QEvent::MouseButtonDblClick) {
            event->accept();
            return true;
        }
        // A disabled button lets the press reach its parent.
        event->ignore();
        return KelWidget::event(event);
    }
    case QEvent::MouseButtonRelease: {
        // Cleared directly; refreshAnimator below shows the change.
        d->pressed = false;
        bool clickDue = false;
        bool toggleDue = false;
        // A button kept pressed on drag shows hover wherever the mouse is;
        // only a release over it clicks.
        const bool over = rect().contains(static_cast<QMouseEvent *>(event)->pos());
        // Traces: a plain button clicks. A checkable unchecked button toggles, and emits clicked()
        // only with clickableWhenChecked. A checked exclusive button gives toggleDue = !(true &&
        // true) = false, so it only clicks, and only with clickableWhenChecked. A checked button
        // that is not exclusive toggles off.
        if (d->mouseDown && d->hovered && over) {
            if (!d->checkable) {
                clickDue = true;
            } else {
                toggleDue = !(d->checked && d->autoExclusive);
                clickDue = d->clickableWhenChecked;
            }
        }
        d->mouseDown = false;
        // setChecked() posts toggled() first, so it arrives before clicked().
        if (toggleDue)
            setChecked(!d->checked);
        if (clickDue)
            QTimer::singleShot(0, this, [this] { emit clicked(); });
        d->refreshAnimator();
        event->accept();
        return true;
    }
    case QEvent::MouseMove:
        // While the press is held, hover and pressed follow the pointer: both drop when it leaves,
        // and both return when it comes back over the button.
        if (isEnabled() && d->mouseDown && !d->keepPressedOnDrag) {
            // Qt keeps the under-mouse flag during the implicit grab of a
            // press, so the position decides.
            d->setHovered(rect().contains(static_cast<QMouseEvent *>(event)->pos()));
            d->setPressed(d->hovered);
            event->accept();
            return true;
        }
        return KelWidget::event(event);
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
        d->refreshAnimator();
        return KelWidget::event(event);
    case QEvent::Move:
    case QEvent::Resize:
        // A move or resize can bring the button under a still pointer, or away from it, without
        // enter or leave events.
        d->setHovered(underMouse());
        return KelWidget::event(event);
    case QEvent::Hide:
        if (d->hovered) {
            d->hovered = false;
            d->refreshAnimator();
            emit leaved();
        }
        return KelWidget::event(event);
    case QEvent::ApplicationFontChange:
    case QEvent::FontChange:
        // Font changes make the painter's cached text metrics out of date.
        resetTextMetrics();
        return KelWidget::event(event);
    case QEvent::WindowBlocked:
        if (!d->windowBlocked) {
            d->windowBlocked = true;
            // A modal window takes the mouse away; end the press as a release
            // would, so the button is not left pressed.
            if (d->pressed) {
                const QPoint global = QCursor::pos();
                QMouseEvent release(QEvent::MouseButtonRelease, mapFromGlobal(global), global,
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                // The release goes through the release branch of event() above, which clears
                // mouseDown and pressed.
                QCoreApplication::sendEvent(this, &release);
            }
            d->refreshAnimator();
        }
        return KelWidget::event(event);
    case QEvent::WindowUnblocked:
        if (d->windowBlocked) {
            d->windowBlocked = false;
            d->refreshAnimator();
        }
        return KelWidget::event(event);
    case QEvent::ToolTip:
        // The full text is shown as a tooltip only when it is elided and no tooltip of its own is
        // set.
        if (isTextElided() && toolTip().isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
            event->accept();
            return true;
        }
        return KelWidget::event(event);
    default:
        return KelWidget::event(event);
    }
}

void KelButton::paintEvent(QPaintEvent *)
{
    KelPaintContext ctx(this);
    paint(ctx);
    if (KelPainting::dbgPaintKelFrame())
        KelPainting::diagPaintFramePainter(ctx, this);
    if (KelPainting::dbgPaintKelButton())
        KelPainting::diagPaintButtonPainter(ctx, this);
}

void KelButton::resizeEvent(QResizeEvent *event)
{
    setFrameSize(size());
    KelWidget::resizeEvent(event);
}

void KelButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void KelButton::mouseMoveEvent(QMouseEvent *event)
{
    // Moves that event() passes on are accepted only while the button shows pressed.
    if (d->pressed)
        event->accept();
}

void KelButton::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    // Entering counts as hover unless a mouse button is held that was not pressed on this button,
    // such as a drag that started elsewhere.
    d->setHovered(d->mouseDown || QGuiApplication::mouseButtons() == Qt::NoButton);
}

void KelButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // underMouse() decides rather than assuming the pointer has gone.
    d->setHovered(underMouse());
}

void KelButton::onGeometryChanged()
{
    // The cached hints are dropped so the next sizeHint() computes them again.
    dropCachedSizeHints();
}

#include "moc_kelbutton.cpp"
