/*
 * Implements a box over a picture that the user moves, resizes and rotates with the mouse, or
 * moves with the arrow keys. The box is kept twice, as an offset from the working rect and in
 * widget coordinates; placeScreenSelection stores the widget form and rebuilds the hit zones and
 * rotation transform from it. A press hit-tests the unrotated pointer to choose an operation and
 * records the start box and angle; each move computes a new box from that start through rotate,
 * resizedRotated or resizedOrMoved and passes it to setScreenSelection, which emits the change
 * signals. Painting draws the shade, frame and handles under the box's rotation.
 */
#include "ui/player/resizeroverlay.h"

#include "kelui.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "shared/cursors.h"
#include "ui/style.h"
#include "ui/uilogging.h"
#include "utils/kelcolorutils.h"

#include <QCheckBox>
#include <QDebug>
#include <QKeyEvent>
#include <QLineF>
#include <QMap>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPolygonF>
#include <QSvgRenderer>
#include <QTransform>
#include <QtMath>

#include <cmath>
#include <optional>

// The cursor pictures live in this library's resources; a static library
// has to pull them in by hand. Outside any namespace, as the resource
// initialiser must be.
static void initResizerResources()
{
    static const bool initialised = [] {
        Q_INIT_RESOURCE(resizercursors);
        return true;
    }();
    Q_UNUSED(initialised)
}

namespace {

using Operation = ResizerOverlay::Operation;

// Below this the box counts as unrotated.
constexpr double AngleEpsilon = 1e-12;

bool fuzzyEqual(double a, double b)
{
    // qFuzzyCompare never holds when one value is zero, so two values both near zero are also
    // taken as equal.
    return qFuzzyCompare(a, b) || (qFuzzyIsNull(a) && qFuzzyIsNull(b));
}

bool fuzzyEqual(const QRectF &a, const QRectF &b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width())
            && fuzzyEqual(a.height(), b.height());
}

// Each of these four tests is true for the edge and for both corners that move that edge; Move is
// in none of them, and callers test it on its own.
bool movesTop(Operation op)
{
    return op & (ResizerOverlay::Top | ResizerOverlay::TopLeft | ResizerOverlay::TopRight);
}

bool movesLeft(Operation op)
{
    return op & (ResizerOverlay::Left | ResizerOverlay::TopLeft | ResizerOverlay::BottomLeft);
}

bool movesBottom(Operation op)
{
    return op & (ResizerOverlay::Bottom | ResizerOverlay::BottomLeft | ResizerOverlay::BottomRight);
}

bool movesRight(Operation op)
{
    return op & (ResizerOverlay::Right | ResizerOverlay::TopRight | ResizerOverlay::BottomRight);
}

// Translating, rotating and translating back turns points about centre; with y growing downwards,
// positive degrees turn clockwise on screen.
QTransform rotationAbout(const QPointF &centre, double degrees)
{
    return QTransform()
            .translate(centre.x(), centre.y())
            .rotate(degrees)
            .translate(-centre.x(), -centre.y());
}

// 0 points up from the centre and angles grow clockwise; none at the centre
// itself, where the direction is undefined.
std::optional<double> angleOfPoint(const QPointF &point, const QPointF &centre)
{
    const QPointF v = point - centre;
    const double length = std::hypot(v.x(), v.y());
    if (length < 1e-9)
        return std::nullopt;
    // acos gives 0 to 180 from the x part, points above the centre are reflected, and 90 is added:
    // a point straight up gives 90, reflected to 270, plus 90 wraps to 0; a point to the right
    // gives 0 + 90 = 90.
    double a = std::acos(qBound(-1.0, v.x() / length, 1.0));
    if (point.y() < centre.y())
        a = 2 * M_PI - a;
    a = std::fmod(a + M_PI / 2, 2 * M_PI);
    return qRadiansToDegrees(a);
}

// Moves rect inside bound, left, top, right and bottom in that order.
QRectF pushedInside(QRectF rect, const QRectF &bound)
{
    // Left is tested before right, so a box wider than bound ends with its right edge on bound's
    // right and its left edge outside.
    if (rect.left() < bound.left())
        rect.moveLeft(bound.left());
    if (rect.top() < bound.top())
        rect.moveTop(bound.top());
    if (rect.right() > bound.right())
        rect.moveRight(bound.right());
    if (rect.bottom() > bound.bottom())
        rect.moveBottom(bound.bottom());
    return rect;
}

// The new top-left of a box resized from start to size by op, keeping the
// side (or the centre, for a move) that op leaves in place.
QPointF anchoredTopLeft(Operation op, const QRectF &start, const QSizeF &size, const QPointF &delta)
{
    // E.g. TopLeft taking a 100×50 box at (10, 20) to 120×60 returns (−10, 10), which keeps the
    // bottom-right corner at (110, 70); BottomRight falls to the default and keeps the top-left;
    // Move keeps the centre shifted by delta.
    const double dw = size.width() - start.width();
    const double dh = size.height() - start.height();
    const double left = start.left();
    const double top = start.top();
    switch (op) {
    case ResizerOverlay::TopLeft:
        return {left - dw, top - dh};
    case ResizerOverlay::TopRight:
        return {left, top - dh};
    case ResizerOverlay::BottomLeft:
        return {left - dw, top};
    case ResizerOverlay::Top:
        return {left - dw / 2, top - dh};
    case ResizerOverlay::Bottom:
        return {left - dw / 2, top};
    case ResizerOverlay::Left:
        return {left - dw, top - dh / 2};
    case ResizerOverlay::Right:
        return {left, top - dh / 2};
    case ResizerOverlay::Move:
        return start.topLeft() + delta - QPointF(dw / 2, dh / 2);
    default:
        return start.topLeft();
    }
}

// Room for the box from the side that op keeps in place.
QSizeF availableSpace(Operation op, const QRectF &start, const QRectF &work)
{
    // Each size runs from the fixed side or sides to the working rect's opposite edges; an edge
    // handle gets the whole working size along the other axis, and any other operation gets the
    // whole working size.
    switch (op) {
    case ResizerOverlay::TopLeft:
        return {start.right() - work.left(), start.bottom() - work.top()};
    case ResizerOverlay::TopRight:
        return {work.right() - start.left(), start.bottom() - work.top()};
    case ResizerOverlay::BottomLeft:
        return {start.right() - work.left(), work.bottom() - start.top()};
    case ResizerOverlay::BottomRight:
        return {work.right() - start.left(), work.bottom() - start.top()};
    case ResizerOverlay::Top:
        return {work.width(), start.bottom() - work.top()};
    case ResizerOverlay::Bottom:
        return {work.width(), work.bottom() - start.top()};
    case ResizerOverlay::Left:
        return {start.right() - work.left(), work.height()};
    case ResizerOverlay::Right:
        return {work.right() - start.left(), work.height()};
    default:
        return work.size();
    }
}

struct CursorShape
{
    const char *picture;
    // Degrees added to the box's rotation angle before the picture is turned.
    double offset;
};

// TopLeft and BottomRight fall to the default unturned diagonal picture, while TopRight and
// BottomLeft turn it by 90; vertical edges use the horizontal picture as is and horizontal edges
// turn it by 90.
CursorShape cursorShape(Operation op)
{
    switch (op) {
    case ResizerOverlay::TopRight:
    case ResizerOverlay::BottomLeft:
        return {":/mouse/resize_diag", 90};
    case ResizerOverlay::RotateTopLeft:
        return {":/mouse/rotate", -45};
    case ResizerOverlay::RotateTopRight:
        return {":/mouse/rotate", 45};
    case ResizerOverlay::RotateBottomLeft:
        return {":/mouse/rotate", -135};
    case ResizerOverlay::RotateBottomRight:
        return {":/mouse/rotate", 135};
    case ResizerOverlay::Top:
    case ResizerOverlay::Bottom:
        return {":/mouse/resize_hor", 90};
    case ResizerOverlay::Left:
    case ResizerOverlay::Right:
        return {":/mouse/resize_hor", 0};
    default:
        return {":/mouse/resize_diag", 0};
    }
}

// The picture turned by degrees about its centre, at the ratio, with the
// hot spot in the middle.
QCursor rotatedCursor(const QString &path, double degrees, double ratio)
{
    // The pixmap is sized by the device ratio and tagged with it, so it shows at the picture's
    // logical size; a cursor built from a pixmap without a hot spot takes its centre as the hot
    // spot.
    QSvgRenderer renderer(path);
    const QSize logical = renderer.defaultSize();
    QPixmap pixmap(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre(pixmap.width() / 2.0, pixmap.height() / 2.0);
        painter.setTransform(rotationAbout(centre, degrees));
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    }
    pixmap.setDevicePixelRatio(ratio);
    return QCursor(pixmap);
}

} // namespace

class ResizerOverlay::Private
{
public:
    explicit Private(ResizerOverlay *owner) : owner(owner) { }

    // Relative and widget coordinates differ only by the working rect's top-left; there is no
    // scaling between them.
    QRectF toScreen(const QRectF &relative) const
    {
        return relative.translated(workingRect.topLeft());
    }
    QRectF fromScreen(const QRectF &screen) const
    {
        return screen.translated(-workingRect.topLeft());
    }
    // E.g. handleSize 8 gives 3·8 + 2 = 26 pixels, the smallest width and height a drag can leave.
    int minimumSide() const { return 3 * appearance.handleSize + 2; }

    void placeScreenSelection(const QRectF &rect);
    void rebuildZones();
    void rebuildTransform();
    Operation hitTest(const QPoint &pos) const;
    double boundedAngle(double degrees) const;

    void rotate(const QPoint &pos, Qt::KeyboardModifiers modifiers);
    QRectF resizedOrMoved(const QPointF &delta);
    QRectF movedEdges(const QPointF &delta) const;
    QSizeF limitedSize(const QSizeF &proposed, double ratio) const;
    std::optional<QRectF> resizedRotated(const QPointF &pos) const;

    void setDiagnostics(bool on);
    bool diagnosticsShown() const { return diagnosticsBox && diagnosticsBox->isChecked(); }
    void paintBox(QPainter *painter, double ratio) const;
    void paintDiagnostics(QPainter *painter, const QRectF &work) const;

    ResizerOverlay *owner;
    QPoint pressPos;
    // A drag may begin at (0, 0), so pressPos alone cannot tell.
    bool dragging = false;
    // The box and angle at the press; every move is computed from these and the total pointer
    // offset since the press.
    QRectF startSelection;
    double startAngle = 0;
    Operation operation = Noop;
    // Bit mask of Operation values; zones and painted handles exist only for operations it allows.
    int allowedOperations = All;
    // Keyed by Operation, so iteration runs in ascending operation value, which hitTest relies on.
    QMap<Operation, QRect> zones;
    QRectF workingRect;
    // Widget coordinates of the unrotated box; the rotation is applied only through transform.
    QRectF screenSelection;
    QRectF relativeSelection{0, 0, 1, 1};
    double rotationAngle = 0;
    double minAngle = 0;
    double maxAngle = 359.0;
    QTransform transform;
    QTransform inverseTransform;
    bool keepAspect = false;
    // Set when needFlashKeepAspectCheck is emitted; cleared at each press and whenever the wanted
    // box fits again.
    bool aspectFlashPending = false;
    // Width over height; zero or below means no ratio, even when keepAspect is on.
    double aspectRatio = 0;
    Appearance appearance;
    // Together with cursorKey, lets updateCursor skip rendering an identical rotated cursor again.
    bool cursorSet = false;
    // The picture, angle and ratio of the cursor last drawn.
    QString cursorKey;
    // A QPointer, so it reads null once setDiagnostics deletes the check box.
    QPointer<QCheckBox> diagnosticsBox;
};

void ResizerOverlay::Private::placeScreenSelection(const QRectF &rect)
{
    // Zones and transform both derive from screenSelection, so they are rebuilt on every change of
    // it.
    screenSelection = rect;
    rebuildZones();
    rebuildTransform();
}

void ResizerOverlay::Private::rebuildZones()
{
    zones.clear();
    // A null box has no zones, so hitTest then returns Noop.
    if (screenSelection.isNull())
        return;
    // E.g. handleSize 8, handleOffset 2, hitMargin 4 give inset 6, s 12, h 6; for a 100×80 box at
    // (0, 0), r is (6, 6) 88×68, x1 = y1 = 12, x2 = 88, y2 = 68, so TopLeft covers (0, 0) 12×12
    // and its rotate ring (−12, −12) 24×24, overlapping it.
    const int inset = appearance.handleSize / 2 + appearance.handleOffset;
    const QRect r = screenSelection.toAlignedRect().adjusted(inset, inset, -inset, -inset);
    const int s = appearance.hitMargin + appearance.handleSize;
    const int h = s / 2;
    const int x1 = r.x() + h;
    const int y1 = r.y() + h;
    const int x2 = r.x() - h + r.width();
    const int y2 = r.y() - h + r.height();
    const std::pair<Operation, QRect> table[] = {
            {TopLeft, QRect(x1 - s, y1 - s, s, s)},
            {TopRight, QRect(x2, y1 - s, s, s)},
            {BottomLeft, QRect(x1 - s, y2, s, s)},
            {BottomRight, QRect(x2, y2, s, s)},
            {RotateTopLeft, QRect(x1 - 2 * s, y1 - 2 * s, 2 * s, 2 * s)},
            {RotateTopRight, QRect(x2, y1 - 2 * s, 2 * s, 2 * s)},
            {RotateBottomLeft, QRect(x1 - 2 * s, y2, 2 * s, 2 * s)},
            {RotateBottomRight, QRect(x2, y2, 2 * s, 2 * s)},
            {Top, QRect(x1, y1 - s, x2 - x1, s)},
            {Bottom, QRect(x1, y2, x2 - x1, s)},
            {Left, QRect(x1 - s, y1, s, y2 - y1)},
            {Right, QRect(x2, y1, s, y2 - y1)},
            {Move, screenSelection.toAlignedRect()},
    };
    for (const auto &[op, zone] : table) {
        // An operation is kept only when all its bits are allowed; empty zones, such as the edges
        // of a box too small for two handles, are dropped.
        if ((allowedOperations & op) == op && !zone.isEmpty())
            zones.insert(op, zone);
    }
}

void ResizerOverlay::Private::rebuildTransform()
{
    transform = rotationAbout(screenSelection.center(), rotationAngle);
    // The inverse maps widget points back into the unrotated box for hit testing and diagnostics.
    inverseTransform = transform.inverted();
}

// Zones in ascending operation order: a corner wins over its rotate ring,
// every handle over Move.
ResizerOverlay::Operation ResizerOverlay::Private::hitTest(const QPoint &pos) const
{
    // Zones are stored unrotated, so the pointer is turned back by the box's angle before it is
    // tested.
    const QPoint unrotated = inverseTransform.map(QPointF(pos)).toPoint();
    for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
        if (it.value().contains(unrotated))
            return it.key();
    }
    return Noop;
}

double ResizerOverlay::Private::boundedAngle(double degrees) const
{
    // Wraps into [0, 360): −30 becomes 330 and 725 becomes 5; the second test catches a tiny
    // negative that becomes exactly 360 once 360 is added.
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360.0;
    if (a >= 360.0)
        a -= 360.0;
    // With a range of 0 to 90, 350 becomes −10 and is clamped to 0, while 200 stays as it is and
    // is clamped to 90.
    if (a > maxAngle) {
        // Going the other way round may land closer to the range.
        const double candidate = a - 360.0;
        if (std::trunc(candidate - minAngle) > std::trunc(maxAngle - a))
            a = candidate;
        a = qBound(minAngle, a, maxAngle);
    }
    if (minAngle > a)
        qCWarning(lcUi, "ResizerOverlay: setting minAngle > 0 is not implemented yet");
    return a;
}

void ResizerOverlay::Private::rotate(const QPoint &pos, Qt::KeyboardModifiers modifiers)
{
    const QPointF centre = screenSelection.center();
    const std::optional<double> now = angleOfPoint(pos, centre);
    const std::optional<double> pressed = angleOfPoint(pressPos, centre);
    // Over the centre the direction is undefined: the box stays as it is.
    if (!now || !pressed)
        return;
    // The box turns by the change in the pointer's angle about the centre since the press, added
    // to the angle at the press.
    double angle = *now - *pressed + startAngle;
    // With no modifier held, the rounded angle is cut down to a multiple of 45 and taken when
    // within 5 degrees: 92 gives 90 and snaps, 47.5 gives 45 and snaps, −3 gives 0 and snaps; any
    // modifier turns snapping off.
    if (modifiers == Qt::NoModifier) {
        const int k = (qRound(angle) / 45) * 45;
        if (std::abs(angle - k) < 5)
            angle = k;
    }
    owner->setRotationAngle(angle);
}

// Top and left move first, clamped between the working rect and the opposite edge less the minimum
// side; bottom and right are then clamped against the new top and left. E.g. with minimum 26, top
// 10 and bottom 100, Top dragged by +80 gives min(90, 74) = 74. For Move all four edges shift, so
// a move that reaches the working rect's edge shortens the box on that side.
QRectF ResizerOverlay::Private::movedEdges(const QPointF &delta) const
{
    const Operation op = operation;
    const bool all = op == Move;
    const QRectF &work = workingRect;
    const double m = minimumSide();
    double left = startSelection.left();
    double top = startSelection.top();
    double right = startSelection.right();
    double bottom = startSelection.bottom();
    if (all || movesTop(op))
        top = qMax(work.top(), qMin(top + delta.y(), bottom - m));
    if (all || movesLeft(op))
        left = qMax(work.left(), qMin(left + delta.x(), right - m));
    if (all || movesBottom(op))
        bottom = qMax(top + m, qMin(bottom + delta.y(), work.bottom()));
    if (all || movesRight(op))
        right = qMax(left + m, qMin(right + delta.x(), work.right()));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// At least the minimum side, at most the room from the side kept in place,
// and of the given width / height.
QSizeF ResizerOverlay::Private::limitedSize(const QSizeF &proposed, double ratio) const
{
    // E.g. ratio 2 and minimum side 26 give a minimum of 52×26; a proposed 300×150 with room
    // 200×400 is capped at its fitted size 200×100; when the result's ratio drifts, the height is
    // recomputed from the width.
    const double m = minimumSide();
    const QSizeF minimum(qFuzzyCompare(ratio, 1.0) ? m : m * ratio, m);
    const QSizeF room = availableSpace(operation, startSelection, workingRect);
    QSizeF size = proposed.expandedTo(minimum).boundedTo(proposed.scaled(room, Qt::KeepAspectRatio));
    if (!qFuzzyCompare(size.width() / size.height(), ratio))
        size.setHeight(size.width() / ratio);
    return size;
}

QRectF ResizerOverlay::Private::resizedOrMoved(const QPointF &delta)
{
    const Operation op = operation;
    const QRectF &start = startSelection;
    const QRectF &work = workingRect;
    // Without a usable ratio, a Move of a box already inside the working rect is translated and
    // pushed back in at its size; every other case moves the edges one by one.
    if (!keepAspect || aspectRatio <= 0) {
        if (op == Move && work.contains(start))
            return pushedInside(start.translated(delta), work);
        return movedEdges(delta);
    }

    const double a = aspectRatio;
    // One pointer axis drives the size, the vertical one for Top and Bottom and the horizontal one
    // otherwise, and the other side follows the ratio: ratio 2, start 200×100 and Right dragged by
    // 40 propose 240×120.
    const double d = (op == Top || op == Bottom) ? delta.y() : delta.x();
    const double w = start.width();
    const double h = start.height();
    QSizeF proposed;
    switch (op) {
    case Top:
        proposed = QSizeF(w - d * a, h - d);
        break;
    case Bottom:
        proposed = QSizeF(w + d * a, h + d);
        break;
    case Left:
    case TopLeft:
    case BottomLeft:
        proposed = QSizeF(w - d, h - d / a);
        break;
    case Right:
    case TopRight:
    case BottomRight:
        proposed = QSizeF(w + d, h + d / a);
        break;
    // Move and any other operation keep the start size; anchoredTopLeft then shifts the box by
    // delta.
    default:
        proposed = start.size();
        break;
    }
    // The limited size is anchored at the side op keeps fixed, then pushed inside the working
    // rect.
    const QSizeF size = limitedSize(proposed, a);
    const QRectF result = pushedInside(QRectF(anchoredTopLeft(op, start, size, delta), size), work);

    // wanted is the box without limits; when it fits, the limit did not bite and the flash may
    // fire again. The flash fires only when the result equals the box already shown, so this move
    // changed nothing, and the result lies inside the working rect.
    const QRectF wanted(anchoredTopLeft(op, start, proposed, delta), proposed);
    if (work.contains(wanted)) {
        aspectFlashPending = false;
    } else if (!aspectFlashPending && fuzzyEqual(result, screenSelection) && work.contains(result)) {
        // The box cannot grow further with its aspect kept; said once until
        // it comes free.
        aspectFlashPending = true;
        emit owner->needFlashKeepAspectCheck();
    }
    return result;
}

// The box scaled about the point that stays fixed, so that the pointer's
// projection onto the axis through it is reached, and kept at the start
// angle.
std::optional<QRectF> ResizerOverlay::Private::resizedRotated(const QPointF &pos) const
{
    const Operation op = operation;
    const QRectF &start = startSelection;
    // A box without width or height has no axis to scale along, so the move is dropped.
    if (start.width() <= 0 || start.height() <= 0)
        return std::nullopt;
    const QPointF centre = start.center();
    QPointF fixed;
    QPointF grabbed;
    // fixed is the point opposite the grabbed handle: the far corner, or the middle of the far
    // edge.
    switch (op) {
    case TopLeft:
        fixed = start.bottomRight();
        grabbed = start.topLeft();
        break;
    case TopRight:
        fixed = start.bottomLeft();
        grabbed = start.topRight();
        break;
    case BottomLeft:
        fixed = start.topRight();
        grabbed = start.bottomLeft();
        break;
    case BottomRight:
        fixed = start.topLeft();
        grabbed = start.bottomRight();
        break;
    case Top:
        fixed = QPointF(centre.x(), start.bottom());
        grabbed = QPointF(centre.x(), start.top());
        break;
    case Bottom:
        fixed = QPointF(centre.x(), start.top());
        grabbed = QPointF(centre.x(), start.bottom());
        break;
    case Left:
        fixed = QPointF(start.right(), centre.y());
        grabbed = QPointF(start.left(), centre.y());
        break;
    case Right:
        fixed = QPointF(start.left(), centre.y());
        grabbed = QPointF(start.right(), centre.y());
        break;
    default:
        return std::nullopt;
    }
    // The start box, f and g are turned by startAngle, putting them in the same widget space as
    // the pointer.
    const QTransform turn = rotationAbout(centre, startAngle);
    const QPolygonF polygon = turn.map(QPolygonF(start));
    const QPointF f = turn.map(fixed);
    const QPointF g = turn.map(grabbed);
    const QLineF toPointer(f, pos);

    QLineF axis(f, g);
    // For a corner the scaling axis is not the diagonal but the box side from f towards whichever
    // side of the diagonal the pointer lies on.
    if (op & Corners) {
        // indexOf needs g to match a polygon point exactly; both come from the same transform of
        // the same coordinates.
        const int i = polygon.indexOf(g);
        if (i < 0) {
            qCCritical(lcUi) << "Invalid resizer state!" << op << g << polygon;
            return std::nullopt;
        }
        // The polygon is closed: its last point repeats the first.
        const int n = polygon.size() - 1;
        // With n distinct corners the wrap skips the repeated closing point: for i = 0, previous
        // is index 3 and next is index 1.
        const QPointF previous = polygon.at((i + n - 1) % n);
        const QPointF next = polygon.at((i + 1) % n);
        // The side towards which the pointer leans from the diagonal.
        const QLineF diagonal(f, g);
        // An angle over 180 puts a line on one side of the diagonal, so the neighbour on the
        // pointer's side is chosen.
        const bool pointerPast = diagonal.angleTo(toPointer) > 180;
        const bool previousPast = diagonal.angleTo(QLineF(f, previous)) > 180;
        axis = QLineF(f, pointerPast == previousPast ? previous : next);
    }
    if (axis.length() <= 0)
        return std::nullopt;

    // The pointer's distance from f projected onto the axis, at least 1: a pointer 100 pixels from
    // f at 60 degrees to the axis projects to 50; dividing by the axis length gives the scale
    // factor.
    const double projected = qMax(1.0,
                                  toPointer.length()
                                          * std::cos(qDegreesToRadians(axis.angleTo(toPointer))));
    // Scales the turned box about f, then turns it back by startAngle about its own new centre,
    // giving an unrotated box whose centre lies where the turned, scaled box's centre lies.
    const auto scaledBox = [&](double factor) {
        const QTransform scale = QTransform()
                                         .translate(f.x(), f.y())
                                         .scale(factor, factor)
                                         .translate(-f.x(), -f.y());
        const QPolygonF scaled = scale.map(polygon);
        return rotationAbout(scaled.boundingRect().center(), -startAngle).map(scaled).boundingRect();
    };
    QRectF result = scaledBox(projected / axis.length());
    // Without a kept aspect the start box's own ratio is used; the uniform scaling keeps the shape
    // of the box at the press.
    const double ratio = keepAspect && aspectRatio > 0 ? aspectRatio
                                                       : start.width() / start.height();
    const QSizeF limited = limitedSize(result.size(), ratio);
    // When the limits changed the size, the box is rescaled uniformly by limited width over start
    // width, so f stays fixed instead of the limited size being placed elsewhere.
    if (!fuzzyEqual(limited.width(), result.width())
        || !fuzzyEqual(limited.height(), result.height()))
        result = scaledBox(limited.width() / start.width());
    return result;
}

void ResizerOverlay::Private::setDiagnostics(bool on)
{
    // The check box is created only while diagnostics are on, at the overlay's top-left corner,
    // and each toggle repaints the overlay.
    if (on && !diagnosticsBox) {
        auto *box = new QCheckBox(QStringLiteral("Debug resizer"), owner);
        // Readable over any picture.
        box->setAutoFillBackground(true);
        box->adjustSize();
        box->move(0, 0);
        box->show();
        QObject::connect(box, &QCheckBox::toggled, owner, qOverload<>(&QWidget::update));
        diagnosticsBox = box;
    } else if (!on && diagnosticsBox) {
        // Deleting clears the QPointer, so turning diagnostics on again creates a new box.
        delete diagnosticsBox.data();
    }
    owner->update();
}

void ResizerOverlay::Private::paintBox(QPainter *painter, double ratio) const
{
    // Rounds a logical length to whole device pixels: at ratio 1.5, 2.5 becomes 4 device pixels,
    // about 2.667 logical.
    const auto snap = [ratio](double value) { return std::round(value * ratio) / ratio; };
    const Appearance &a = appearance;
    const QRectF box = KelPainting::snapRectToPixels(QRectF(screenSelection.toAlignedRect()), ratio);

    if (a.borderWidth > 0) {
        painter->setPen(QPen(a.borderColor, snap(a.borderWidth), Qt::PenStyle(a.borderStyle),
                             Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        // The frame is inset by the border offset on every side.
        const double o = snap(a.borderOffset);
        KelPainting::drawRectFrame(painter, box.adjusted(o, o, -o, -o));
    }

    if (a.handleBorderWidth > 0)
        painter->setPen(QPen(a.handleBorderColor, snap(a.handleBorderWidth), Qt::SolidLine,
                             Qt::SquareCap, Qt::MiterJoin));
    else
        painter->setPen(Qt::NoPen);
    painter->setBrush(a.handleColor);
    const double o = snap(a.handleOffset);
    const QRectF r = box.adjusted(o, o, -o, -o);
    const double size = snap(a.handleSize);
    // Edge handles are one border width thinner across their edge: handleSize 8 and border 1 give
    // 8 along the edge and 7 across.
    const double thin = snap(a.handleSize - a.borderWidth);
    const double middleX = snap(r.center().x() - size / 2);
    const double middleY = snap(r.center().y() - size / 2);
    // Handles sit inside the box inset by handleOffset; edge handles are centred on their side.
    const std::pair<Operation, QRectF> handles[] = {
            {TopLeft, QRectF(r.left(), r.top(), size, size)},
            {TopRight, QRectF(r.right() - size, r.top(), size, size)},
            {BottomLeft, QRectF(r.left(), r.bottom() - size, size, size)},
            {BottomRight, QRectF(r.right() - size, r.bottom() - size, size, size)},
            {Top, QRectF(middleX, r.top(), size, thin)},
            {Bottom, QRectF(middleX, r.bottom() - thin, size, thin)},
            {Left, QRectF(r.left(), middleY, thin, size)},
            {Right, QRectF(r.right() - thin, middleY, thin, size)},
    };
    const double radius = snap(a.handleRadius);
    for (const auto &[op, handle] : handles) {
        // Unlike the zones, a handle is painted when any bit of its operation is allowed.
        if (allowedOperations & op)
            KelPainting::drawRoundedRect(painter, handle, radius);
    }
}

void ResizerOverlay::Private::paintDiagnostics(QPainter *painter, const QRectF &work) const
{
    painter->save();
    painter->setOpacity(0.3);
    // One colour per zone in map order, at 30% opacity; the painter already carries the box's
    // rotation, so the zones show turned with the box.
    const QList<QColor> colors = KelUtils::distinctColors(zones.size());
    int i = 0;
    for (const QRect &zone : zones)
        painter->fillRect(zone, colors.value(i++));
    // The pointer is mapped into the unrotated frame, so under the painter's rotation the
    // crosshair lands on the real pointer, spanning the working rect.
    const QPointF pointer = inverseTransform.map(QPointF(owner->mapFromGlobal(QCursor::pos())));
    if (workingRect.contains(pointer)) {
        painter->setOpacity(1.0);
        painter->setPen(QPen(appearance.borderColor, 0, Qt::DashLine));
        painter->drawLine(QPointF(work.left(), pointer.y()), QPointF(work.right(), pointer.y()));
        painter->drawLine(QPointF(pointer.x(), work.top()), QPointF(pointer.x(), work.bottom()));
    }
    painter->restore();

    // The measurements stay upright, below the check box.
    painter->save();
    painter->resetTransform();
    const QString text = QStringLiteral("X: %1, Y %2\nW: %3, H:%4")
                                 .arg(screenSelection.x())
                                 .arg(screenSelection.y())
                                 .arg(screenSelection.width())
                                 .arg(screenSelection.height());
    const QFontMetrics metrics = owner->fontMetrics();
    const QRect textRect = metrics.boundingRect(QRect(0, 0, owner->width(), owner->height()),
                                                Qt::AlignLeft | Qt::AlignTop, text);
    // The label sits 4 pixels below the check box when it exists, else at the top.
    const int top = diagnosticsBox ? diagnosticsBox->geometry().bottom() + 4 : 0;
    const QRect label = textRect.translated(4, top + 4).adjusted(-4, -4, 4, 4);
    painter->fillRect(label, QColor(0, 0, 0, 160));
    painter->setPen(Qt::white);
    painter->drawText(label.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
}

ResizerOverlay::ResizerOverlay(int styleId, QWidget *parent)
    : QWidget(parent), KelStyleable(styleId), d(std::make_unique<Private>(this))
{
    // The cursor pictures must be registered before updateCursor loads any of them.
    initResizerResources();
    // Mouse tracking lets hovering set the operation and cursor without a button held.
    setMouseTracking(true);
    // Click focus lets arrow keys reach keyPressEvent once the overlay has been clicked.
    setFocusPolicy(Qt::ClickFocus);
    if (KelUi *ui = kelUi()) {
        // Diagnostics start in the current maintenance mode and follow each later change of it.
        d->setDiagnostics(ui->isMaintenanceMode());
        connect(ui, &KelUi::maintenanceModeStateChanged, this,
                [this](bool on) { d->setDiagnostics(on); });
    }
    applyStyle();
}

ResizerOverlay::~ResizerOverlay() = default;

int ResizerOverlay::allowedOperations() const
{
    return d->allowedOperations;
}

void ResizerOverlay::setAllowedOperations(int mask)
{
    if (d->allowedOperations == mask)
        return;
    d->allowedOperations = mask;
    // Zones depend on the mask; the cursor is refreshed only on the next pointer event.
    d->rebuildZones();
    update();
}

bool ResizerOverlay::keepAspect() const
{
    return d->keepAspect;
}

void ResizerOverlay::setKeepAspect(bool keep)
{
    d->keepAspect = keep;
}

double ResizerOverlay::aspectRatio() const
{
    return d->aspectRatio;
}

void ResizerOverlay::setAspectRatio(double ratio)
{
    if (!qFuzzyCompare(d->aspectRatio, ratio))
        d->aspectRatio = ratio;
}

QRectF ResizerOverlay::workingRect() const
{
    return d->workingRect;
}

void ResizerOverlay::setWorkingRect(const QRectF &rect)
{
    const QSignalBlocker blocker(this);
    if (fuzzyEqual(rect, d->workingRect))
        return;
    d->workingRect = rect;
    // A null working rect clears the box and the hover operation; otherwise the stored relative
    // box is placed at the new offset at the same size, e.g. relative (10, 10) in a working rect
    // at (50, 20) lands at (60, 30).
    if (rect.isNull()) {
        d->operation = Noop;
        d->placeScreenSelection(QRectF());
        updateCursor();
    } else {
        d->placeScreenSelection(d->toScreen(d->relativeSelection));
    }
    update();
}

QRectF ResizerOverlay::relativeSelection() const
{
    return d->relativeSelection;
}

void ResizerOverlay::setRelativeSelection(const QRectF &rect)
{
    if (fuzzyEqual(rect, d->relativeSelection))
        return;
    d->relativeSelection = rect;
    // Without a picture there is no box to show.
    d->placeScreenSelection(d->workingRect.isNull() ? QRectF() : d->toScreen(rect));
    // Emitted even without a working rect; screenSelectionChanged is not emitted here.
    emit relativeSelectionChanged(rect);
    update();
}

void ResizerOverlay::setRelativeSelectionQuiet(const QRectF &rect)
{
    // Every signal of the widget is blocked for the call, not only relativeSelectionChanged.
    const QSignalBlocker blocker(this);
    setRelativeSelection(rect);
}

QRectF ResizerOverlay::screenSelection() const
{
    return d->screenSelection;
}

void ResizerOverlay::setScreenSelection(const QRectF &rect)
{
    // Both forms are updated; relativeSelectionChanged fires only when the relative box really
    // changed, while screenSelectionChanged fires on every call past the equality test.
    if (fuzzyEqual(rect, d->screenSelection))
        return;
    d->placeScreenSelection(rect);
    const QRectF relative = d->fromScreen(rect);
    if (!fuzzyEqual(relative, d->relativeSelection)) {
        d->relativeSelection = relative;
        emit relativeSelectionChanged(relative);
    }
    emit screenSelectionChanged(rect);
    update();
}

double ResizerOverlay::rotationAngle() const
{
    return d->rotationAngle;
}

void ResizerOverlay::setRotationAngle(double degrees)
{
    // NaN and infinities are dropped, since fmod would carry them into the stored angle.
    if (!std::isfinite(degrees))
        return;
    const double angle = d->boundedAngle(degrees);
    // Compared after bounding, so 360 against a stored 0 counts as no change and emits nothing.
    if (qFuzzyCompare(angle, d->rotationAngle))
        return;
    d->rotationAngle = angle;
    d->rebuildTransform();
    emit rotationAngleChanged(angle);
    update();
}

void ResizerOverlay::setRotationAngleQuiet(double degrees)
{
    const QSignalBlocker blocker(this);
    setRotationAngle(degrees);
}

double ResizerOverlay::minAngle() const
{
    return d->minAngle;
}

double ResizerOverlay::maxAngle() const
{
    return d->maxAngle;
}

void ResizerOverlay::setAngleRange(double minAngle, double maxAngle)
{
    // Only stored: the current angle is bounded again on the next setRotationAngle, not now.
    d->minAngle = minAngle;
    d->maxAngle = maxAngle;
}

ResizerOverlay::Appearance ResizerOverlay::appearance() const
{
    return d->appearance;
}

void ResizerOverlay::setAppearance(const Appearance &appearance)
{
    const Appearance old = d->appearance;
    d->appearance = appearance;
    // These four fields trigger a zone rebuild; other fields only repaint.
    if (old.handleSize != appearance.handleSize || old.borderWidth != appearance.borderWidth
        || old.handleOffset != appearance.handleOffset || old.hitMargin != appearance.hitMargin)
        d->rebuildZones();
    update();
}

bool ResizerOverlay::isChanging() const
{
    return d->dragging;
}

void ResizerOverlay::applyStyle()
{
    if (!hasStyleId())
        return;
    // Without a Style the appearance stays as it is.
    if (const auto *style = dynamic_cast<const Style *>(kelStyle()))
        style->applyResizerOverlayStyle(this, styleId());
}

void ResizerOverlay::updateCursor()
{
    const Operation op = d->operation;
    if (op == Noop) {
        unsetCursor();
        d->cursorSet = false;
        d->cursorKey.clear();
        return;
    }
    // The hand closes while dragging and opens while hovering; keeping the cursor key empty forces
    // a render when a handle is hovered next.
    if (op == Move) {
        setCursor(Cursors::cursor(d->dragging ? Cursors::ClosedHand : Cursors::OpenHand));
        d->cursorSet = true;
        d->cursorKey.clear();
        return;
    }
    const CursorShape shape = cursorShape(op);
    // The picture's turn is the box angle plus the handle's offset, wrapped to [0, 360): a box at
    // 30 degrees turns Left's picture to 30 and Top's to 120.
    double angle = std::fmod(d->rotationAngle + shape.offset, 360.0);
    if (angle < 0)
        angle += 360.0;
    // A device ratio of 1 picks the plain picture and any other ratio the _125+ one; the
    // fractional ratio still sizes the pixmap.
    const QString path = QLatin1String(shape.picture)
            + (devicePixelRatio() == 1 ? QLatin1String(".svg") : QLatin1String("_125+.svg"));
    const double ratio = devicePixelRatioF();
    const QString key = QStringLiteral("%1 %2 %3").arg(path).arg(angle).arg(ratio);
    // The SVG is rendered again only when picture, angle or ratio differ from the last cursor.
    if (d->cursorSet && key == d->cursorKey)
        return;
    setCursor(rotatedCursor(path, angle, ratio));
    d->cursorSet = true;
    d->cursorKey = key;
}

void ResizerOverlay::mousePressEvent(QMouseEvent *event)
{
    // Hit-tested on every press, so a press that starts no drag still updates the hover operation.
    d->operation = d->hitTest(event->pos());
    // A drag starts only on a lone left button over a zone of a non-null box; other presses are
    // ignored and pass to the parent.
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton
        && !d->screenSelection.isNull() && d->operation != Noop) {
        d->pressPos = event->pos();
        d->dragging = true;
        d->startSelection = d->screenSelection;
        d->startAngle = d->rotationAngle;
        // Each drag may flash the keep-aspect hint once more.
        d->aspectFlashPending = false;
        emit changeStarted(d->operation);
        updateCursor();
        event->accept();
        return;
    }
    event->ignore();
    updateCursor();
}

void ResizerOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (d->dragging) {
        const Operation op = d->operation;
        // Rotate handles rotate; corners and edges of a turned box take the rotated resize,
        // keeping the box when it yields nothing; an unrotated box and Move take the axis-aligned
        // path with the offset since the press.
        if (op & Rotate) {
            d->rotate(event->pos(), event->modifiers());
        } else if ((op & (Corners | Edges)) && std::abs(d->rotationAngle) > AngleEpsilon) {
            if (const std::optional<QRectF> box = d->resizedRotated(event->pos()))
                setScreenSelection(*box);
        } else {
            setScreenSelection(d->resizedOrMoved(event->pos() - d->pressPos));
        }
        updateCursor();
        update();
    } else {
        d->operation = d->hitTest(event->pos());
        updateCursor();
        event->ignore();
    }
    // With diagnostics shown every move repaints, so the crosshair follows the pointer.
    if (d->diagnosticsShown())
        update();
}

void ResizerOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (!d->dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    d->dragging = false;
    d->pressPos = QPoint();
    d->startAngle = 0;
    // changeFinished carries the dragged operation; only after it is the hover operation
    // recomputed at the release point.
    emit changeFinished(d->operation);
    d->operation = d->hitTest(event->pos());
    updateCursor();
}

void ResizerOverlay::keyPressEvent(QKeyEvent *event)
{
    // Ignored by default, so unhandled keys reach the parent; only the four arrows are accepted.
    event->ignore();
    if (d->dragging || !(d->allowedOperations & Move) || d->screenSelection.isNull())
        return;
    // Ctrl or Shift moves 10 pixels, otherwise 1.
    const int step = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier) ? 10 : 1;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = QPointF(-step, 0);
        break;
    case Qt::Key_Up:
        delta = QPointF(0, -step);
        break;
    case Qt::Key_Right:
        delta = QPointF(step, 0);
        break;
    case Qt::Key_Down:
        delta = QPointF(0, step);
        break;
    default:
        return;
    }
    event->accept();
    // A key step reuses the drag path as a Move from the current box, so it stops at the working
    // rect like a mouse move; the hover operation is then recomputed from the pointer.
    d->operation = Move;
    d->startSelection = d->screenSelection;
    setScreenSelection(d->resizedOrMoved(delta));
    d->operation = d->hitTest(mapFromGlobal(QCursor::pos()));
    updateCursor();
}

void ResizerOverlay::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // During a drag the pointer may leave and return; the operation and cursor are kept.
    if (d->dragging)
        return;
    d->operation = Noop;
    updateCursor();
}

void ResizerOverlay::paintEvent(QPaintEvent *)
{
    // With no operations allowed nothing is painted, not even the shade.
    if (d->allowedOperations == 0)
        return;
    KelPaintContext context(this);
    QPainter *painter = context.painter();
    const double ratio = context.devicePixelRatio();
    const QRectF work = KelPainting::snapRectToPixels(QRectF(d->workingRect.toAlignedRect()), ratio);
    const QRectF box = KelPainting::snapRectToPixels(QRectF(d->screenSelection.toAlignedRect()),
                                                     ratio);
    painter->setRenderHint(QPainter::Antialiasing);
    // Combined with the painter's own transform, so everything below is drawn turned about the box
    // centre.
    painter->setTransform(d->transform, true);

    const Appearance &a = d->appearance;
    // Odd-even filling of the working rect and the box shades the working rect outside the box;
    // under the transform the working rect turns with the box too.
    if (a.shadeColor.alpha() > 0) {
        QPainterPath shade;
        shade.setFillRule(Qt::OddEvenFill);
        shade.addRect(work);
        shade.addRect(box);
        painter->fillPath(shade, a.shadeColor);
    }
    if (!d->screenSelection.isNull())
        d->paintBox(painter, ratio);
    if (d->diagnosticsShown())
        d->paintDiagnostics(painter, work);
}

#include "moc_resizeroverlay.cpp"
