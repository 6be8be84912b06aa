/*
 * Rectangle arithmetic for placing popups and content: putting a rect against an edge of an
 * anchor, aligning or fitting it inside a bound, and keeping it on the screen under it. It also
 * maps between device, widget and global coordinates and remaps integers linearly between ranges.
 * The functions keep no state; the screen lookups read QGuiApplication's current screen list on
 * each call.
 */
#include "utils/kelgeometryutils.h"

#include "utils/kelkitlogging.h"
#include "utils/platform/screentoclient.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QVarLengthArray>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <limits>

namespace {

// Sets only the coordinate across the edge and leaves the other axis for alignedRect. QRect's
// right() and bottom() are inclusive, hence the -1. Example: anchor top 100, gap 4, Qt::TopEdge:
// r's bottom becomes 95, leaving rows 96 to 99 free, four pixels.
void placeOnEdge(QRect &r, const QRect &anchor, Qt::Edge edge, int gap)
{
    switch (edge) {
    case Qt::TopEdge:
        r.moveBottom(anchor.top() - gap - 1);
        break;
    case Qt::LeftEdge:
        r.moveRight(anchor.left() - gap - 1);
        break;
    case Qt::RightEdge:
        r.moveLeft(anchor.left() + anchor.width() + gap);
        break;
    case Qt::BottomEdge:
        r.moveTop(anchor.top() + anchor.height() + gap);
        break;
    }
}

// Pulls the rect back over the anchor's span along the edge.
void justifyAlongEdge(QRect &r, const QRect &anchor, Qt::Edge edge, int shift)
{
    // A rect starting after the anchor is moved back to the anchor's start, else one ending before
    // the anchor's end is moved forward. Example: anchor 0..99, r 150..199, shift 0: r becomes
    // 0..49.
    if (edge == Qt::TopEdge || edge == Qt::BottomEdge) {
        if (r.left() > anchor.left() + shift)
            r.moveLeft(anchor.left() + shift);
        else if (r.right() < anchor.right() + shift)
            r.moveRight(anchor.right() + shift);
    } else if (edge == Qt::LeftEdge || edge == Qt::RightEdge) {
        if (r.top() > anchor.top() + shift)
            r.moveTop(anchor.top() + shift);
        else if (r.bottom() < anchor.bottom() + shift)
            r.moveBottom(anchor.bottom() + shift);
    }
}

} // namespace

namespace KelUtils {

// offset.x() is the gap away from the edge and offset.y() the shift along it, whatever the edge.
// An alignment on the same axis as the edge, such as AlignLeft with Qt::LeftEdge, moves that axis
// again and replaces the edge placement.
QRect alignedRect(const QRect &anchor, const QRect &rect, Qt::Edge edge,
                  Qt::AlignmentFlag alignment, const QPoint &offset)
{
    QRect r = rect;
    placeOnEdge(r, anchor, edge, offset.x());
    const int shift = offset.y();
    // Only single flags match a case; a combination such as AlignLeft|AlignTop falls to the
    // warning and leaves r only placed on the edge.
    switch (alignment) {
    case Qt::AlignLeft:
        r.moveLeft(anchor.left() + shift);
        break;
    case Qt::AlignRight:
        r.moveRight(anchor.right() + shift);
        break;
    case Qt::AlignHCenter:
        // Only x is centred; y keeps the value placeOnEdge gave.
        r.moveCenter(QPoint(anchor.center().x() + shift, r.center().y()));
        break;
    case Qt::AlignTop:
        r.moveTop(anchor.top() + shift);
        break;
    case Qt::AlignBottom:
        r.moveBottom(anchor.bottom() + shift);
        break;
    case Qt::AlignVCenter:
        r.moveCenter(QPoint(r.center().x(), anchor.center().y() + shift));
        break;
    case Qt::AlignJustify:
        justifyAlongEdge(r, anchor, edge, shift);
        break;
    default:
        qCWarning(lcKelApp) << "NOT IMPLEMENTED";
        break;
    }
    return r;
}

// Overload for callers holding the enums as plain ints; the values are cast without checking.
QRect alignedRect(const QRect &anchor, const QRect &rect, int edge, int alignment,
                  const QPoint &offset)
{
    return alignedRect(anchor, rect, Qt::Edge(edge), Qt::AlignmentFlag(alignment), offset);
}

// r starts at bound's top-left, so an axis with no flag stays at the left or top. Flags apply in
// order, so with both AlignLeft and AlignRight the right wins. Example: bound 0,0 100x50, size
// 40x20, AlignCenter gives left 30, top 15. clip only matters when size exceeds bound.
QRect fitRect(Qt::Alignment alignment, const QRect &bound, const QSize &size, bool clip)
{
    if (size == bound.size())
        return bound;
    QRect r(bound.topLeft(), size);
    if (alignment & Qt::AlignLeft)
        r.moveLeft(bound.left());
    if (alignment & Qt::AlignHCenter)
        r.moveLeft(bound.x() + (bound.width() - size.width()) / 2);
    if (alignment & Qt::AlignRight)
        r.moveRight(bound.right());
    if (alignment & Qt::AlignTop)
        r.moveTop(bound.top());
    if (alignment & Qt::AlignVCenter)
        r.moveTop(bound.top() + (bound.height() - size.height()) / 2);
    if (alignment & Qt::AlignBottom)
        r.moveBottom(bound.bottom());
    return clip ? r & bound : r;
}

QRectF fitRectF(Qt::Alignment alignment, const QRectF &bound, const QSizeF &size, bool clip)
{
    // Fuzzy comparison, so sizes differing only by rounding noise return bound unchanged.
    if (qFuzzyCompare(size.width(), bound.width()) && qFuzzyCompare(size.height(), bound.height()))
        return bound;
    QRectF r(bound.topLeft(), size);
    if (alignment & Qt::AlignLeft)
        r.moveLeft(bound.left());
    if (alignment & Qt::AlignHCenter)
        r.moveLeft(bound.x() + (bound.width() - size.width()) / 2.0);
    if (alignment & Qt::AlignRight)
        r.moveRight(bound.right());
    if (alignment & Qt::AlignTop)
        r.moveTop(bound.top());
    if (alignment & Qt::AlignVCenter)
        r.moveTop(bound.top() + (bound.height() - size.height()) / 2.0);
    if (alignment & Qt::AlignBottom)
        r.moveBottom(bound.bottom());
    return clip ? r & bound : r;
}

// Shrinks rect, keeping its aspect ratio, only when it is larger than bound, then slides it
// inside; with IgnoreAspectRatio it is just cut by bound. Example: rect 0,0 200x100 in bound 0,0
// 100x100 with Qt::KeepAspectRatio becomes 100x50 at 0,0.
QRect scaledRectInside(const QRect &rect, const QRect &bound, Qt::AspectRatioMode mode)
{
    if (mode == Qt::IgnoreAspectRatio)
        return rect & bound;
    QRect r = rect;
    if (r.width() > bound.width() || r.height() > bound.height())
        r.setSize(r.size().scaled(bound.size(), mode));
    if (r.left() < bound.left())
        r.moveLeft(bound.left());
    if (r.top() < bound.top())
        r.moveTop(bound.top());
    if (r.right() > bound.right())
        r.moveRight(bound.right());
    if (r.bottom() > bound.bottom())
        r.moveBottom(bound.bottom());
    return r;
}

QRect globalRect(const QWidget *widget)
{
    if (!widget)
        return QRect();
    // Global top-left plus the widget's size; a null widget gives an empty rect.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// devicePos is in native screen pixels: the platform call makes it relative to the native client
// area, division by the device pixel ratio makes it logical, and subtracting the widget's offset
// in its window makes it widget-relative. Example: ratio 2, client 300,200, widget at 10,20 in its
// window: result 140,80. Each failure logs and returns a null point.
QPoint mapDeviceToWidget(QWidget *widget, const QPoint &devicePos)
{
    if (!widget)
        return QPoint();
    QWidget *window = widget->window();
    QWindow *handle = window->windowHandle();
    // Both the QWindow and its platform window must exist; a widget never shown may have neither.
    if (!handle || !handle->handle()) {
        qCCritical(lcKelApp) << "Native window is not created for" << window
                             << ", can't map from device pos!" << widget << devicePos;
        return QPoint();
    }
    QPoint client = devicePos;
    if (!KelPlatform::screenToClient(handle, &client)) {
        qCCritical(lcKelApp) << "ScreenToClient FAILED!" << window << widget << devicePos;
        return QPoint();
    }
    const double ratio = handle->devicePixelRatio();
    const QPoint logical(qRound(client.x() / ratio), qRound(client.y() / ratio));
    return logical - widget->mapTo(window, QPoint(0, 0));
}

QScreen *screenAt(const QPoint &globalPos)
{
    // Screens come in virtual-desktop groups and virtualSiblings lists the whole group for every
    // member, so tested keeps each screen from being checked twice.
    QVarLengthArray<QScreen *, 8> tested;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (tested.contains(screen))
            continue;
        const QList<QScreen *> siblings = screen->virtualSiblings();
        for (QScreen *sibling : siblings) {
            if (tested.contains(sibling))
                continue;
            tested.append(sibling);
            // Grown by one pixel to the right and below, so a point just past right() or bottom()
            // still counts; where screens touch, the one reached first wins.
            if (sibling->geometry().adjusted(0, 0, 1, 1).contains(globalPos))
                return sibling;
        }
    }
    return nullptr;
}

QScreen *screenAtOrPrimary(const QPoint &globalPos)
{
    if (QScreen *screen = screenAt(globalPos))
        return screen;
    // Can still be null when the application has no screens.
    return QGuiApplication::primaryScreen();
}

QScreen *widgetScreen(const QWidget *widget)
{
    return widget ? widget->screen() : nullptr;
}

// Moves rect into the available area of the screen holding its centre, shrinking it only when it
// is larger than the area. With step > 1 the top limit is raised by the area's height less two
// margins, modulo step. Example: height 1000, margin 10, step 30: 980 % 30 = 20, so the top limit
// is area.y() + 20.
QRect placeOnScreen(const QRect &rect, int step, int margin)
{
    QScreen *screen = screenAtOrPrimary(rect.center());
    if (!screen)
        return rect;
    const QRect area = screen->availableGeometry();
    // The last column and row inside the area.
    const int right = area.right();
    const int bottom = area.bottom();
    int top = area.y();
    if (step > 1)
        top += (area.height() - 2 * margin) % step;

    QRect r = rect;
    // Moved first; if it is still past the left, it is wider than the area, so its left is cut and
    // its right stays on the area's right. Rows below follow the same pattern.
    if (r.left() < area.x())
        r.moveLeft(area.x());
    if (r.right() > right)
        r.moveRight(right);
    if (r.left() < area.x())
        r.setLeft(area.x());
    if (r.top() < top)
        r.moveTop(top);
    if (r.bottom() > bottom)
        r.moveBottom(bottom);
    if (r.top() < top)
        r.setTop(top);
    return r;
}

// Linear map done in 64-bit and double, so spans of full int width don't overflow. Example: 5 from
// (0,10) to (0,100) gives 50; 1 from (0,3) to (0,10) gives floor(3.33 + 0.5) = 3. A source range
// of zero width gives to.first.
int mapRange(int value, const QPair<int, int> &from, const QPair<int, int> &to)
{
    const qint64 fromSpan = qint64(from.second) - from.first;
    if (fromSpan == 0)
        return to.first;
    const qint64 toSpan = qint64(to.second) - to.first;
    const double ratio = double(qint64(value) - from.first) / double(fromSpan);
    // Halves round up for both signs, as qRound does; values far outside
    // the source range saturate instead of overflowing.
    const double mapped = std::floor(ratio * double(toSpan) + 0.5) + to.first;
    return int(qBound<double>(std::numeric_limits<int>::min(), mapped,
                              std::numeric_limits<int>::max()));
}

} // namespace KelUtils
