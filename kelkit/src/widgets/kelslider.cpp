/*
 * Draws a slider as a groove under three button widgets: a position handle and an optional pair of
 * trim handles that mark a sub-range. One event filter in the private object watches every handle
 * and turns press, drag and release into slider-down state, position changes and trim signals; a
 * click on the slider itself jumps the value and hands the next move over to the position handle
 * as a replayed press. valueFromPoint and pointFromValue map the contents span, shortened at each
 * end by half a handle plus the handle margin, onto the value range. While the trim is shown and
 * enabled, the position is clamped between the trim handles, and the left one is kept at least the
 * minimum duration below the right. Trim handles may be reparented to an ancestor, in which case
 * points go through global coordinates and window geometry changes re-place them.
 */
#include "widgets/kelslider.h"

#include "animators/keldisabledstateanimator.h"
#include "animators/kelgeometryanimator.h"
#include "eventfilters/kelfunctionfilter.h"
#include "eventfilters/kelgeometrywatcher.h"
#include "painting/kelgraphicsdropshadoweffect.h"
#include "painting/kelpaintcontext.h"
#include "styles/kelstyle.h"
#include "utils/kelcolorutils.h"
#include "utils/kelgeometryutils.h"
#include "utils/kelkitlogging.h"
#include "widgets/kelbutton.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>

namespace {

// Set on each handle so sliderOfHandle can find the slider from a handle widget alone.
const char SliderProperty[] = "PROP_POINTER_TO_SLIDER";
// (-1, -1) marks an unset hot spot, press point or drag offset.
const QPoint NoPoint(-1, -1);

// A handle of the slider: a plain button that knows its value and the
// point of it that stands on that value.
class SliderButton : public KelButton
{
public:
    // The handle never takes focus or activates its window; focus goes to the slider, each move
    // repaints the slider so the groove follows, and the slider's filter sees every event of the
    // handle.
    SliderButton(KelSlider *slider, QObject *filter) : KelButton(-1, slider), slider(slider)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setFocusProxy(slider);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setKeepPressedOnDrag(true);
        animator = new KelGeometryAnimator(this);
        applyStyle();
        connect(this, &KelWidget::moved, slider, QOverload<>::of(&QWidget::update));
        setProperty(SliderProperty, QVariant::fromValue(QPointer<QWidget>(slider)));
        installEventFilter(filter);
    }

    void applyStyle() override
    {
        KelButton::applyStyle();
        moveDuration = kelStyle()->metric(KelStyle::M_MoveDuration);
    }

    QPoint effectiveHotSpot() const
    {
        // With no hot spot set the centre is used: a 16x12 handle stands on its value at (8, 6).
        return hotSpot == NoPoint ? QPoint(width() / 2, height() / 2) : hotSpot;
    }

    int value = 0;
    QPoint hotSpot = NoPoint;
    int moveDuration = 0;
    KelGeometryAnimator *animator = nullptr;
    // Where the running animation heads.
    QRect animationTarget;
    QPointer<KelSlider> slider;

protected:
    // A text change resizes the handle to its hint; for the position handle that resize triggers a
    // re-placement in the slider.
    void onTextChanged(const QString &) override { setFixedSize(sizeHint()); }
    void onSecondTextChanged(const QString &) override { setFixedSize(sizeHint()); }
};

bool isLeftButtonOnly(const QMouseEvent *event)
{
    // Only a left press with no other mouse button held counts.
    return event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton;
}

bool isTrimKey(int key)
{
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

class KelSlider::Private : public QObject
{
public:
    struct Trim
    {
        bool visible = false;
        QPointer<SliderButton> left;
        QPointer<SliderButton> right;
        QColor activeColor;
        QColor grooveColor;
        // The least distance kept between the left and right trim values.
        int minDuration = 1;
    };

    explicit Private(KelSlider *q)
        : QObject(q), q(q),
          handleFilter(
                  new KelFunctionFilter([this](QObject *watched,
                                               QEvent *event) { return handleEvent(watched, event); },
                                        this))
    { }

    SliderButton *handleOf(QObject *object) const;
    bool isTrimHandle(const SliderButton *handle) const;
    bool keepsPositionInTrim() const;
    void ensureTrim();
    int clampFor(const SliderButton *handle, int value) const;
    QPoint hotSpotInSlider(const SliderButton *handle) const;
    void placeHandle(SliderButton *handle, QPoint point, bool animated);
    void layoutPositionHandle(bool animated);
    void layoutTrimHandles(bool animated);
    bool trimAnimationRunning() const;
    void movePositionTo(int value);
    void setTrimValue(SliderButton *handle, int value);
    void setHotSpot(SliderButton *handle, const QPoint &hotSpot);
    void updateHoverMark(const QPoint &point);
    void setHoverMark(int mark);

    void handlePress(SliderButton *handle, QMouseEvent *event);
    void handleDrag(const QPoint &globalPos);
    void handleRelease(SliderButton *handle, QMouseEvent *event);

    bool handleEvent(QObject *watched, QEvent *event);

    KelSlider *q;
    KelFunctionFilter *handleFilter;
    KelDisabledStateAnimator *disabledAnimator = nullptr;
    bool horizontal = true;
    bool animated = true;
    // A copy of a press on the slider itself, held until the next move hands it to the position
    // handle.
    std::unique_ptr<QMouseEvent> pendingPress;
    // The slider's global rectangle at that press; if it differs at the next move, the hand-over
    // is dropped.
    QRect pendingPressRect;
    int grooveThickness = 2;
    int grooveSecond = 0;
    // Along the groove at both ends, and across it on both sides.
    int grooveMarginAlong = 0;
    int grooveMarginAcross = 0;
    int handleMargin = 0;
    int grooveInsetMode = GrooveFull;
    QColor grooveColor;
    QColor activeColor;
    int hoverMode = 0;
    // Coordinate along the groove of the value under the cursor, or -1 when no mark is shown.
    int hoverMark = -1;
    bool hovered = false;
    QSize handleSize;
    int handleRadius = 0;
    QColor handleColor;
    int clickMode = ClickHoldsDown;
    bool trimEnabled = true;
    SliderButton *positionHandle = nullptr;
    // dragged is the handle being dragged; lastReleased is the trim handle the arrow keys move.
    QPointer<SliderButton> dragged;
    QPointer<SliderButton> lastReleased;
    // pressPoint is the dragged handle's hot spot in slider coordinates; dragOffset is that hot
    // spot minus the press position within the handle.
    QPoint pressPoint = NoPoint;
    QPoint dragOffset = NoPoint;
    KelGeometryWatcher *watcher = nullptr;
    std::unique_ptr<Trim> trim;
};

SliderButton *KelSlider::Private::handleOf(QObject *object) const
{
    if (!object)
        return nullptr;
    // Any object other than this slider's handles yields null, and the filter then ignores the
    // event.
    if (object == positionHandle)
        return positionHandle;
    if (trim && (object == trim->left || object == trim->right))
        return static_cast<SliderButton *>(object);
    return nullptr;
}

bool KelSlider::Private::isTrimHandle(const SliderButton *handle) const
{
    return handle && trim && (handle == trim->left || handle == trim->right);
}

bool KelSlider::Private::keepsPositionInTrim() const
{
    return trimEnabled && q->hasTrimHandles();
}

void KelSlider::Private::ensureTrim()
{
    if (trim)
        return;
    trim = std::make_unique<Trim>();
    trim->left = new SliderButton(q, handleFilter);
    trim->left->setObjectName(QStringLiteral("KelLeftTrimHandle"));
    trim->left->hide();
    trim->right = new SliderButton(q, handleFilter);
    trim->right->setObjectName(QStringLiteral("KelRightTrimHandle"));
    trim->right->hide();
    watcher = new KelGeometryWatcher(q, KelGeometryWatcher::WindowGeometry);
    connect(watcher, &KelGeometryWatcher::windowGeometryChanged, this,
            [this] { layoutTrimHandles(trimAnimationRunning()); });
}

int KelSlider::Private::clampFor(const SliderButton *handle, int value) const
{
    const int minimum = q->minimum();
    const int maximum = q->maximum();
    // Inside an active trim the position stays between the trim values: with a trim of 20 to 80, a
    // value of 95 becomes 80.
    if (handle == positionHandle && keepsPositionInTrim())
        return qMax(trim->left->value, qMin(trim->right->value, value));
    const bool trimHandles = trim && trim->left && trim->right;
    if (trimHandles && handle == trim->left)
        return qMax(minimum, qMin(trim->right->value - trim->minDuration, value));
    // Example: left at 30, minDuration 5, maximum 100: a value of 20 becomes 35 and 120 becomes
    // 100.
    if (trimHandles && handle == trim->right) {
        // A trim shorter than the minimum duration at the end of the range
        // would push the right handle past the maximum.
        return qMin(maximum, qMax(trim->left->value + trim->minDuration, qMin(maximum, value)));
    }
    return qMax(minimum, qMin(maximum, value));
}

QPoint KelSlider::Private::hotSpotInSlider(const SliderButton *handle) const
{
    const QPoint hotSpot = handle->effectiveHotSpot();
    // A handle parented to the slider maps directly; one parented to an ancestor maps through
    // global coordinates.
    if (handle->parentWidget() == q)
        return handle->mapToParent(hotSpot);
    return q->mapFromGlobal(handle->mapToGlobal(hotSpot));
}

void KelSlider::Private::placeHandle(SliderButton *handle, QPoint point, bool animate)
{
    if (!handle)
        return;
    // No animation for hidden handles, for the dragged handle, which must follow the cursor, or
    // when the slider's animation is off.
    animate = animate && animated && handle->isVisible() && handle != dragged;

    QWidget *parent = handle->parentWidget();
    // point arrives in slider coordinates and is mapped into the ancestor's coordinates for a
    // reparented handle.
    if (parent && parent != q)
        point = parent->mapFromGlobal(q->mapToGlobal(point));
    QRect target(point - handle->effectiveHotSpot(), handle->size());
    if (parent && parent != q) {
        QRect bound = parent->rect();
        if (auto *shadow = qobject_cast<KelGraphicsDropShadowEffect *>(handle->graphicsEffect())) {
            const int r = qRound(shadow->blurRadius());
            const int dx = qRound(shadow->xOffset());
            const int dy = qRound(shadow->yOffset());
            // The bound shrinks by the shadow's blur and offset so the shadow stays inside the
            // ancestor: blur 4 and offset (0, 2) shrink it by 4 left, 2 top, 4 right and 6 bottom.
            bound.adjust(r - dx, r - dy, -(r + dx), -(r + dy));
        }
        target = KelUtils::scaledRectInside(target, bound, Qt::KeepAspectRatio);
    }

    // An animation already heading to the same target keeps running instead of restarting.
    if (animate && handle->animator->isRunning() && handle->animationTarget == target)
        return;
    // Any running animation stops; the handle then animates to the target or jumps there, and a
    // jump only moves it.
    handle->animator->stop();
    if (animate && handle->geometry() != target) {
        handle->animationTarget = target;
        handle->animator->animateGeometry(target, true, handle->moveDuration);
    } else if (handle->pos() != target.topLeft()) {
        handle->move(target.topLeft());
    }
}

void KelSlider::Private::layoutPositionHandle(bool animate)
{
    placeHandle(positionHandle, q->pointFromValue(q->sliderPosition()), animate);
}

void KelSlider::Private::layoutTrimHandles(bool animate)
{
    if (!trim)
        return;
    // The QPointers are read into raw pointers; null entries are skipped below.
    for (SliderButton *handle : {trim->left.data(), trim->right.data()}) {
        if (handle)
            placeHandle(handle, q->pointFromValue(handle->value), animate);
    }
}

bool KelSlider::Private::trimAnimationRunning() const
{
    return trim
            && ((trim->left && trim->left->animator->isRunning())
                || (trim->right && trim->right->animator->isRunning()));
}

void KelSlider::Private::movePositionTo(int value)
{
    const int position = clampFor(positionHandle, value);
    // An unchanged position emits nothing and leaves the handle where it is.
    if (position == q->sliderPosition())
        return;
    q->setSliderPosition(position);
    placeHandle(positionHandle, q->pointFromValue(position), false);
}

// Stores a new value of a trim handle that the user moved and reports it.
void KelSlider::Private::setTrimValue(SliderButton *handle, int value)
{
    // The caller has already clamped the value; both the Moved and the Changed signal are emitted,
    // marking a change made by the user.
    handle->value = value;
    placeHandle(handle, q->pointFromValue(value), false);
    if (handle == trim->left) {
        emit q->lowerTrimMoved(value);
        emit q->lowerTrimChanged(value);
    } else {
        emit q->upperTrimMoved(value);
        emit q->upperTrimChanged(value);
    }
}

void KelSlider::Private::setHotSpot(SliderButton *handle, const QPoint &hotSpot)
{
    const QPoint old = handle->effectiveHotSpot();
    // Hot spots are compared as effective points, so setting NoPoint on a handle already using its
    // centre changes nothing.
    const QPoint effective = hotSpot == NoPoint ? QPoint(handle->width() / 2, handle->height() / 2)
                                                : hotSpot;
    if (effective == old)
        return;
    handle->hotSpot = hotSpot;
    if (handle == dragged) {
        // Keep dragging by the new point: the value follows it at once.
        pressPoint += effective - old;
        dragOffset += effective - old;
        // A synthetic move at the current cursor runs through the normal drag handling, so the
        // value follows the new hot spot at once.
        const QPoint cursor = QCursor::pos();
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(cursor), cursor, Qt::LeftButton,
                         Qt::LeftButton, QGuiApplication::keyboardModifiers());
        handleEvent(handle, &move);
    } else {
        // Hot spots are set here only on trim handles, so only those are placed again.
        layoutTrimHandles(false);
    }
}

void KelSlider::Private::updateHoverMark(const QPoint &point)
{
    int mark = -1;
    // The mark shows only in HoverMark mode, while enabled, when the position handle is neither
    // hovered nor pressed and the point lies in the contents; it snaps to the point of the value
    // under the cursor.
    if (hoverMode == HoverMark && q->isEnabled() && !positionHandle->isHovered()
        && !positionHandle->isPressed() && q->contentsRect().contains(point)) {
        const QPoint p = q->pointFromValue(q->valueFromPoint(point));
        mark = horizontal ? p.x() : p.y();
    }
    setHoverMark(mark);
}

void KelSlider::Private::setHoverMark(int mark)
{
    if (mark == hoverMark)
        return;
    hoverMark = mark;
    q->update();
}

void KelSlider::Private::handlePress(SliderButton *handle, QMouseEvent *event)
{
    // Ignored when disabled, when the range is empty, or for any press other than a lone left
    // button.
    if (!q->isEnabled() || q->minimum() == q->maximum() || !isLeftButtonOnly(event))
        return;
    dragged = handle;
    const QPoint hotSpot = handle->effectiveHotSpot();
    // dragOffset keeps the value following the hot spot, not the cursor: a hot spot of (8, 6)
    // pressed at (3, 6) gives an offset of (5, 0).
    pressPoint = hotSpotInSlider(handle);
    dragOffset = hotSpot - event->pos();
    q->setSliderDown(true);
    if (!isTrimHandle(handle))
        return;
    // Pressing a trim handle moves the position to its value first.
    movePositionTo(handle->value);
    if (handle == trim->left)
        emit q->lowerTrimPressed(handle->value);
    else
        emit q->upperTrimPressed(handle->value);
}

void KelSlider::Private::handleDrag(const QPoint &globalPos)
{
    SliderButton *handle = dragged;
    // The cursor in slider coordinates plus the offset recovers where the hot spot should stand.
    const QPoint point = q->mapFromGlobal(globalPos) + dragOffset;
    const int value = clampFor(handle, q->valueFromPoint(point));
    // The position handle moves through setSliderPosition; trim handles store their own value and
    // signal only on change.
    if (handle == positionHandle) {
        q->setSliderPosition(value);
        placeHandle(handle, q->pointFromValue(value), false);
        return;
    }
    if (value == handle->value)
        return;
    setTrimValue(handle, value);
    // The picture under the cursor follows the trim handle.
    movePositionTo(value);
}

void KelSlider::Private::handleRelease(SliderButton *handle, QMouseEvent *event)
{
    // Any mouse grab taken when a drag was handed over from the slider is released, whichever
    // button is released.
    if (QWidget::mouseGrabber() == handle)
        handle->releaseMouse();
    if (!dragged || event->button() != Qt::LeftButton)
        return;
    SliderButton *released = dragged;
    // Remembered so the arrow keys move the trim handle released last.
    lastReleased = released;
    dragged = nullptr;
    pressPoint = NoPoint;
    dragOffset = NoPoint;
    q->setSliderDown(false);
    if (!isTrimHandle(released))
        return;
    if (released == trim->left)
        emit q->lowerTrimReleased(released->value);
    else
        emit q->upperTrimReleased(released->value);
}

bool KelSlider::Private::handleEvent(QObject *watched, QEvent *event)
{
    SliderButton *handle = handleOf(watched);
    if (!handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        handlePress(handle, static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        if (dragged && dragged == handle)
            handleDrag(static_cast<QMouseEvent *>(event)->globalPos());
        break;
    case QEvent::MouseButtonRelease:
        handleRelease(handle, static_cast<QMouseEvent *>(event));
        break;
    default:
        break;
    }
    // Always false: the handle still receives every event after the filter has seen it.
    return false;
}

KelSlider::KelSlider(int styleId, Qt::Orientation orientation, QWidget *parent, bool noStyle)
    : QAbstractSlider(parent), KelStyleable(styleId), d(std::make_unique<Private>(this))
{
    // A QPointer<QWidget> is stored in a QVariant property on each handle, so the type is
    // registered first.
    qRegisterMetaType<QPointer<QWidget>>();
    d->disabledAnimator = new KelDisabledStateAnimator(KelDisabledStateAnimator::WatchEnabled,
                                                       d.get());
    d->disabledAnimator->setWidget(this);
    d->positionHandle = new SliderButton(this, d->handleFilter);
    // A resized handle is placed again, since its centre and its size both change where it must
    // stand.
    connect(d->positionHandle, &KelWidget::resized, d.get(),
            [this] { d->placeHandle(d->positionHandle, pointFromValue(sliderPosition()), false); });
    setFocusPolicy(Qt::WheelFocus);
    // Mouse tracking and hover events feed the hover mark while no button is pressed.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setTracking(true);
    // QAbstractSlider starts vertical, so a vertical orientation triggers no
    // SliderOrientationChange; the flag is set here for either orientation.
    setOrientation(orientation);
    d->horizontal = orientation == Qt::Horizontal;
    if (d->horizontal)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    else
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    d->positionHandle->setObjectName(QStringLiteral("KelPosHandle"));
    if (!noStyle && hasStyleId())
        applyStyle();
}

KelSlider::KelSlider(Qt::Orientation orientation, QWidget *parent, bool noStyle)
    : KelSlider(KelStyle::WT_Slider_Default, orientation, parent, noStyle)
{ }

KelSlider::~KelSlider()
{
    // Handles moved to an ancestor outlive the slider there, hidden.
    if (d->trim && d->trim->visible) {
        for (SliderButton *handle : {d->trim->left.data(), d->trim->right.data()}) {
            if (handle)
                handle->hide();
        }
    }
    // Trim handles living under an ancestor outlive the slider, so their connections to it are cut
    // here.
    for (SliderButton *handle : {d->positionHandle, d->trim ? d->trim->left.data() : nullptr,
                                 d->trim ? d->trim->right.data() : nullptr}) {
        if (handle)
            disconnect(handle, nullptr, this, nullptr);
    }
}

int KelSlider::valueFromPoint(const QPoint &point) const
{
    const QRect contents = contentsRect();
    int start, end, coordinate;
    if (d->horizontal) {
        // Example: width 220, a 20 px handle and margin 0 give a span from 10 to 210.
        const int half = d->positionHandle->width() / 2 + d->handleMargin;
        start = contents.left() + half;
        end = contents.left() + contents.width() - half;
        coordinate = point.x();
    } else {
        const int half = d->positionHandle->height() / 2 + d->handleMargin;
        start = contents.top() + half;
        end = contents.top() + contents.height() - half;
        // Vertical values grow upward, so the y coordinate is flipped against the widget height.
        coordinate = height() - point.y();
    }
    // A slider no wider than its handle has no span to map from.
    if (end <= start)
        return minimum();
    const int value = KelUtils::mapRange(coordinate, {start, end}, {minimum(), maximum()});
    return qBound(minimum(), value, maximum());
}

QPoint KelSlider::pointFromValue(int value) const
{
    const QRect contents = contentsRect();
    // Out-of-range values are clamped first, so the point always lies on the span.
    value = qBound(minimum(), value, maximum());
    if (d->horizontal) {
        const int half = d->positionHandle->width() / 2 + d->handleMargin;
        const int mapped = KelUtils::mapRange(value, {minimum(), maximum()},
                                              {contents.left() + half,
                                               contents.left() + contents.width() - half});
        // Across the groove the point sits at the slider's middle.
        return QPoint(mapped, height() / 2);
    }
    const int half = d->positionHandle->height() / 2 + d->handleMargin;
    const int mapped = KelUtils::mapRange(value, {minimum(), maximum()},
                                          {contents.top() + half,
                                           contents.top() + contents.height() - half});
    return QPoint(width() / 2, height() - mapped);
}

KelButton *KelSlider::positionHandle() const
{
    return d->positionHandle;
}

KelButton *KelSlider::leftTrimHandle()
{
    // Trim handles and their window geometry watcher are created on first request.
    d->ensureTrim();
    return d->trim->left;
}

KelButton *KelSlider::rightTrimHandle()
{
    d->ensureTrim();
    return d->trim->right;
}

bool KelSlider::hasTrimHandles() const
{
    // Handles that exist but are hidden do not count as trim handles.
    return d->trim && d->trim->left && d->trim->right && d->trim->visible;
}

KelSlider *KelSlider::sliderOfHandle(QWidget *handle)
{
    if (!handle)
        return nullptr;
    const QVariant value = handle->property(SliderProperty);
    if (!value.isValid())
        return nullptr;
    // Null if the property is missing, the slider has been deleted or the stored widget is not a
    // KelSlider.
    return qobject_cast<KelSlider *>(value.value<QPointer<QWidget>>().data());
}

bool KelSlider::isTrimVisible() const
{
    return d->trim && d->trim->visible;
}

void KelSlider::setTrimVisible(bool visible)
{
    d->ensureTrim();
    if (d->trim->visible == visible)
        return;
    d->trim->visible = visible;
    // Showing the trim makes the left handle the one the arrow keys move first.
    d->lastReleased = visible ? d->trim->left : nullptr;
    d->trim->left->setVisible(visible);
    d->trim->right->setVisible(visible);
    d->layoutTrimHandles(false);
    update();
}

bool KelSlider::isTrimEnabled() const
{
    return d->trimEnabled;
}

void KelSlider::setTrimEnabled(bool enabled)
{
    d->trimEnabled = enabled;
}

void KelSlider::setTrimRange(int a, int b)
{
    d->ensureTrim();
    // Both ends stay inside the range, so a range given wholly outside it
    // cannot invert the trim.
    const int lower = qBound(minimum(), qMin(a, b), maximum());
    const int upper = qBound(minimum(), qMax(a, b), maximum());
    bool changed = false;
    if (d->trim->left->value != lower) {
        d->trim->left->value = lower;
        emit lowerTrimChanged(lower);
        changed = true;
    }
    if (d->trim->right->value != upper) {
        d->trim->right->value = upper;
        emit upperTrimChanged(upper);
        changed = true;
    }
    if (changed)
        d->layoutTrimHandles(false);
}

QPair<int, int> KelSlider::trimRange()
{
    d->ensureTrim();
    return {d->trim->left->value, d->trim->right->value};
}

int KelSlider::minTrimDuration() const
{
    // Before the trim exists the minimum duration is 1, the Trim default.
    return d->trim ? d->trim->minDuration : 1;
}

void KelSlider::setMinTrimDuration(int duration)
{
    d->ensureTrim();
    if (d->trim->minDuration == duration)
        return;
    d->trim->minDuration = duration;
    const int length = d->trim->right->value - d->trim->left->value;
    // A shorter existing trim is left as it is and only reported; a zero-length trim is not
    // reported.
    if (length != 0 && length < duration) {
        qCWarning(lcKelWidgets) << "Current trim duration (" << length
                                << ") is less than requested (" << duration << ")";
    }
}

void KelSlider::setLeftTrimHotSpot(const QPoint &hotSpot)
{
    d->ensureTrim();
    d->setHotSpot(d->trim->left, hotSpot);
}

void KelSlider::setRightTrimHotSpot(const QPoint &hotSpot)
{
    d->ensureTrim();
    d->setHotSpot(d->trim->right, hotSpot);
}

void KelSlider::setSubcontrolsParent(QWidget *newParent)
{
    if (!d->trim)
        return;
    QWidget *parent = newParent ? newParent : this;
    // Anything other than the slider itself or one of its ancestors stops the program.
    if (parent != this && !parent->isAncestorOf(this))
        qFatal("KelSlider::setSubcontrolsParent: param 'newParent' must be an ancestor of slider");
    for (SliderButton *handle : {d->trim->left.data(), d->trim->right.data()}) {
        if (!handle)
            continue;
        handle->setParent(parent);
        // setParent hides a widget, so each handle's visibility is restored from the trim state.
        handle->setVisible(d->trim->visible);
    }
    d->layoutTrimHandles(false);
}

void KelSlider::setValueSilently(int value)
{
    if (value != this->value()) {
        // Signals are blocked only for an actual change; the repaint happens in every case.
        const QSignalBlocker blocker(this);
        setValue(value);
    }
    update();
}

void KelSlider::setGrooveColors(const QColor &groove, const QColor &active)
{
    if (d->grooveColor == groove && d->activeColor == active)
        return;
    d->grooveColor = groove;
    d->activeColor = active;
    update();
}

void KelSlider::setGrooveInsetMode(int mode)
{
    if (d->grooveInsetMode == mode)
        return;
    d->grooveInsetMode = mode;
    update();
}

void KelSlider::setGrooveGeometry(int thickness, int second)
{
    if (d->grooveThickness == thickness && d->grooveSecond == second)
        return;
    d->grooveThickness = thickness;
    d->grooveSecond = second;
    update();
}

void KelSlider::setGrooveHeight(int height)
{
    setGrooveGeometry(height, d->grooveSecond);
}

void KelSlider::setGrooveMargins(int along, int across)
{
    if (d->grooveMarginAlong == along && d->grooveMarginAcross == across)
        return;
    d->grooveMarginAlong = along;
    d->grooveMarginAcross = across;
    update();
}

void KelSlider::setHandleMargin(int margin)
{
    if (d->handleMargin == margin)
        return;
    d->handleMargin = margin;
    d->layoutPositionHandle(false);
    d->layoutTrimHandles(false);
    update();
}

QColor KelSlider::handleColor() const
{
    return d->handleColor;
}

void KelSlider::setHandleColor(const QColor &color)
{
    if (d->handleColor == color)
        return;
    d->handleColor = color;
    if (!color.isValid())
        return;
    // The handle keeps the style's hover and press overlays for its colour.
    const KelStyle *style = kelStyle();
    const QColor hover = style->hoverOverlayColor(color);
    const QColor press = style->pressedOverlayColor(color);
    d->positionHandle->setBackground({color, hover, press, QColor(), color, hover, press, QColor()});
}

QSize KelSlider::handleSize() const
{
    return d->handleSize;
}

void KelSlider::setHandleSize(const QSize &size, int radius)
{
    // A negative radius means half the shorter side: 20x12 gives 6.
    if (radius < 0)
        radius = size.isValid() ? qMin(size.width(), size.height()) / 2 : 0;
    if (d->handleSize == size && d->handleRadius == radius)
        return;
    d->handleSize = size;
    d->handleRadius = radius;
    if (!size.isValid())
        return;
    SliderButton *handle = d->positionHandle;
    // The size is given for a horizontal slider and transposed for a vertical one.
    const QSize fixed = d->horizontal ? size : size.transposed();
    if (handle->minimumSize() != fixed || handle->maximumSize() != fixed)
        handle->setFixedSize(fixed);
    handle->setCornerRadii(QMargins(radius, radius, radius, radius));
    updateGeometry();
}

void KelSlider::setTrimColors(const QColor &active, const QColor &groove)
{
    d->ensureTrim();
    if (d->trim->activeColor == active && d->trim->grooveColor == groove)
        return;
    d->trim->activeColor = active;
    d->trim->grooveColor = groove;
    update();
}

bool KelSlider::isAnimated() const
{
    return d->animated;
}

void KelSlider::setAnimated(bool animated)
{
    d->animated = animated;
}

int KelSlider::clickMode() const
{
    return d->clickMode;
}

void KelSlider::setClickMode(int mode)
{
    d->clickMode = mode;
}

void KelSlider::setHoverTracking(int mode)
{
    d->hoverMode = mode;
    if (isVisible())
        d->updateHoverMark(mapFromGlobal(QCursor::pos()));
}

int KelSlider::hoverMark() const
{
    return d->hoverMark;
}

void KelSlider::applyStyle()
{
    if (hasStyleId())
        kelStyle()->applySliderStyle(this, styleId());
}

QSize KelSlider::minimumSizeHint() const
{
    // 60 px along the groove and the handle's own size across it; sizeHint returns the same.
    if (d->horizontal)
        return QSize(60, d->positionHandle->height());
    return QSize(d->positionHandle->width(), 60);
}

QSize KelSlider::sizeHint() const
{
    return minimumSizeHint();
}

void KelSlider::paintGroove(KelPaintContext &ctx, const QRect &groove, const QColor &grooveColor,
                            const QRect &active, const QColor &activeColor)
{
    ctx.setRenderHint(QPainter::Antialiasing);
    ctx.setPen(Qt::NoPen);
    // The corner radius is grooveSecond capped at half the groove's thinner side: 5 on a 2 px
    // groove gives 1.
    const double radius = qMin<double>(d->grooveSecond, qMin(groove.width(), groove.height()) / 2.0);
    if (KelUtils::isPaintable(grooveColor)) {
        ctx.setBrush(grooveColor);
        ctx.drawRoundedRect(QRectF(groove), radius, radius);
    }
    if (KelUtils::isPaintable(activeColor) && !active.isEmpty()) {
        ctx.setBrush(activeColor);
        ctx.drawRoundedRect(QRectF(active), radius, radius);
    }
    if (d->hoverMark >= 0 && KelUtils::isPaintable(activeColor)) {
        // The mark is a one-pixel line across the groove that reaches 1 px beyond each side.
        const QRect mark = d->horizontal
                ? QRect(d->hoverMark, groove.top() - 1, 1, groove.height() + 2)
                : QRect(groove.left() - 1, d->hoverMark, groove.width() + 2, 1);
        ctx.fillRect(mark, activeColor);
    }
}

void KelSlider::sliderChange(SliderChange change)
{
    switch (change) {
    case SliderRangeChange:
        if (d->trim && d->trim->left && d->trim->right) {
            // Both ends are kept inside the new range, which also keeps
            // their order when the range moves past the trim entirely.
            const int lower = qBound(minimum(), d->trim->left->value, maximum());
            const int upper = qBound(minimum(), d->trim->right->value, maximum());
            if (lower != d->trim->left->value) {
                d->trim->left->value = lower;
                emit lowerTrimChanged(lower);
            }
            if (upper != d->trim->right->value) {
                d->trim->right->value = upper;
                emit upperTrimChanged(upper);
            }
        }
        d->layoutPositionHandle(false);
        d->layoutTrimHandles(false);
        break;
    case SliderOrientationChange:
        d->horizontal = orientation() == Qt::Horizontal;
        d->layoutPositionHandle(false);
        d->layoutTrimHandles(false);
        break;
    case SliderValueChange:
        // During a drag the handle is placed by the drag itself; otherwise it may animate to the
        // new value.
        if (!d->dragged)
            d->layoutPositionHandle(true);
        break;
    default:
        break;
    }
    QAbstractSlider::sliderChange(change);
}

bool KelSlider::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        // Hover is recorded only while enabled; disabling a hovered slider ends it in the
        // EnabledChange case.
        if (isEnabled() && !d->hovered) {
            d->hovered = true;
            emit hovered();
        }
        break;
    case QEvent::Leave:
        if (d->hovered) {
            d->hovered = false;
            emit leaved();
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // A position handle parented elsewhere does not follow the slider's visibility by itself,
        // so it is shown or hidden here.
        if (d->positionHandle->parentWidget() != this)
            d->positionHandle->setVisible(isVisible());
        break;
    case QEvent::EnabledChange:
        if (!isEnabled() && d->hovered) {
            d->hovered = false;
            d->setHoverMark(-1);
            emit leaved();
        }
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
        d->updateHoverMark(static_cast<QHoverEvent *>(event)->pos());
        break;
    default:
        break;
    }
    return QAbstractSlider::event(event);
}

void KelSlider::keyPressEvent(QKeyEvent *event)
{
    // Ignored unless handled, so unused keys reach the parent; nothing happens during a drag.
    event->ignore();
    if (d->dragged)
        return;
    if (!hasTrimHandles() || !isTrimKey(event->key())) {
        QAbstractSlider::keyPressEvent(event);
        return;
    }
    // With the trim shown the arrows move the last released trim handle;
    // the other navigation keys do nothing.
    event->accept();
    SliderButton *handle = d->lastReleased;
    const bool sideways = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (!sideways || !d->isTrimHandle(handle))
        return;
    // Shift uses the page step: with single step 1 and page step 10, Shift+Right asks for +10
    // before clamping.
    const int step = event->modifiers() & Qt::ShiftModifier ? pageStep() : singleStep();
    const int wanted = handle->value + (event->key() == Qt::Key_Left ? -step : step);
    const int value = d->clampFor(handle, wanted);
    if (value == handle->value)
        return;
    d->setTrimValue(handle, value);
    // The value follows the trim handle, as it does while dragging.
    setValue(value);
    d->layoutPositionHandle(false);
}

void KelSlider::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled() || minimum() == maximum() || !isLeftButtonOnly(event)) {
        event->ignore();
        return;
    }
    event->accept();
    if (d->positionHandle->isHidden())
        d->positionHandle->show();
    // A click lands on the clamped value, so inside an active trim it cannot leave the trim.
    const int value = d->clampFor(d->positionHandle, valueFromPoint(event->pos()));
    if (value != this->value()) {
        // With a popup active, the change is applied as a complete press and release at once.
        if (QApplication::activePopupWidget()) {
            setSliderDown(true);
            setValue(value);
            setSliderDown(false);
        } else {
            if (d->clickMode == ClickHoldsDown)
                setSliderDown(true);
            const bool wasAnimated = d->animated;
            // Animation is off while the position jumps, so the handle lands there at once.
            d->animated = false;
            setSliderPosition(value);
            d->animated = wasAnimated;
            // The action is triggered with tracking on or in ClickMovesValue mode; otherwise the
            // handle is only placed.
            if (hasTracking() || d->clickMode == ClickMovesValue)
                triggerAction(QAbstractSlider::SliderMove);
            else
                d->layoutPositionHandle(false);
        }
    }
    // The next moves hand the drag over to the position handle.
    d->pendingPress = std::make_unique<QMouseEvent>(event->type(), event->localPos(),
                                                    event->windowPos(), event->screenPos(),
                                                    event->button(), event->buttons(),
                                                    event->modifiers());
    d->pendingPressRect = KelUtils::globalRect(this);
}

void KelSlider::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
    if (!d->pendingPress)
        return;
    // The pending press is consumed by the first move, whether or not the hand-over happens.
    const std::unique_ptr<QMouseEvent> pending = std::move(d->pendingPress);
    // If the slider moved on screen since the press, the stored coordinates are stale and the
    // hand-over is dropped.
    if (KelUtils::globalRect(this) != d->pendingPressRect)
        return;
    SliderButton *handle = d->positionHandle;
    // The handle grabs the mouse and receives the replayed press and then this move, so the filter
    // starts a drag just as for a press on the handle itself.
    handle->grabMouse();
    QMouseEvent press(QEvent::MouseButtonPress, handle->mapFromGlobal(pending->globalPos()),
                      pending->globalPos(), pending->button(), pending->buttons(),
                      pending->modifiers());
    QCoreApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(event->globalPos()),
                     event->globalPos(), pending->button(), pending->buttons(),
                     pending->modifiers());
    QCoreApplication::sendEvent(handle, &move);
    event->accept();
}

void KelSlider::mouseReleaseEvent(QMouseEvent *)
{
    // In ClickMovesValue mode the click never set the slider down, so there is nothing to release.
    if (d->clickMode == ClickHoldsDown)
        setSliderDown(false);
    d->pendingPress.reset();
}

void KelSlider::paintEvent(QPaintEvent *)
{
    KelPaintContext ctx(this);
    // Margins along the groove shorten it; margins across it narrow the band it is centred in.
    const QRect contents = d->horizontal
            ? contentsRect().adjusted(d->grooveMarginAlong, d->grooveMarginAcross,
                                      -d->grooveMarginAlong, -d->grooveMarginAcross)
            : contentsRect().adjusted(d->grooveMarginAcross, d->grooveMarginAlong,
                                      -d->grooveMarginAcross, -d->grooveMarginAlong);
    QRect groove;
    if (d->horizontal) {
        // The +1 rounds the centring offset up: height 20 and thickness 3 give an offset of 9.
        const int offset = (contents.height() - d->grooveThickness + 1) / 2;
        groove = QRect(contents.left(), contents.top() + offset, contents.width(),
                       d->grooveThickness);
    } else {
        const int offset = (contents.width() - d->grooveThickness + 1) / 2;
        groove = QRect(contents.left() + offset, contents.top(), d->grooveThickness,
                       contents.height());
    }
    if (d->grooveInsetMode == GrooveInset
        || (d->grooveInsetMode == GrooveInsetWhileTrimmed && hasTrimHandles())) {
        if (d->horizontal) {
            // Inset by half the handle so each end of the groove lies under the handle's centre at
            // the extremes.
            const int inset = d->positionHandle->width() / 2;
            groove.adjust(inset, 0, -inset, 0);
        } else {
            const int inset = d->positionHandle->height() / 2;
            groove.adjust(0, inset, 0, -inset);
        }
    }

    QRect active;
    QColor grooveColor = d->grooveColor;
    QColor activeColor = d->activeColor;
    if (hasTrimHandles()) {
        const QPoint from = d->hotSpotInSlider(d->trim->left);
        const QPoint to = d->hotSpotInSlider(d->trim->right);
        // For a vertical slider the right handle sits above the left, since values grow upward.
        active = d->horizontal
                ? QRect(QPoint(from.x(), groove.top()), QPoint(to.x(), groove.bottom()))
                : QRect(QPoint(groove.left(), to.y()), QPoint(groove.right(), from.y()));
        // Without trim colours of its own the trim takes the groove's.
        if (d->trim->grooveColor.isValid())
            grooveColor = d->trim->grooveColor;
        if (d->trim->activeColor.isValid())
            activeColor = d->trim->activeColor;
    } else if (value() > minimum() || d->hoverMode == HoverActiveAtMinimum) {
        const QPoint to = d->hotSpotInSlider(d->positionHandle);
        active = d->horizontal ? QRect(groove.topLeft(), QPoint(to.x(), groove.bottom()))
                               : QRect(QPoint(groove.left(), to.y()), groove.bottomRight());
    }
    // normalized() puts reversed corners in order, and the intersection clips handles standing
    // past the groove's ends.
    active = active.normalized() & groove;

    // The whole groove fades with the disabled-state animation.
    ctx.setOpacity(d->disabledAnimator->disabledOpacity());
    paintGroove(ctx, groove, grooveColor, active, activeColor);
}

void KelSlider::resizeEvent(QResizeEvent *event)
{
    QAbstractSlider::resizeEvent(event);
    // A handle already animating keeps animating to its new point; otherwise it jumps there.
    d->layoutPositionHandle(d->positionHandle->animator->isRunning());
}

#include "moc_kelslider.cpp"
