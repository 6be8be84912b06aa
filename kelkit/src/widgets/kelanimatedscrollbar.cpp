/*
 * Shows a scroll bar that sits over, or beside, the content of a container widget and widens while
 * the pointer rests on it. The constructor sets up a proxy style, two single-shot timers and, when
 * there is a container, a geometry watcher that keeps the bar against the container's right or
 * bottom edge. Hover events and left presses set the hovered and pressed flags. runTimers turns
 * those flags into a delayed request to the proxy's expansion animator, which widens the bar after
 * 100 ms or narrows it after 500 ms. The bar is enabled and visible only while scrolling is
 * available, and in side-by-side placement it reserves margin room in a QScrollArea's content.
 */
#include "widgets/kelanimatedscrollbar.h"

#include "animators/kelwidgetstateanimator.h"
#include "eventfilters/kelgeometrywatcher.h"
#include "utils/kelkitlogging.h"
#include "widgets/scrollbarproxystyle.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace {

// Leaving within 100 ms stops the widening timer, so a pointer that only crosses the bar does not
// widen it; the longer narrowing delay keeps the bar wide for a moment after the pointer leaves.
constexpr int WideningDelayMs = 100;
constexpr int NarrowingDelayMs = 500;

} // namespace

class KelAnimatedScrollBar::Private
{
public:
    explicit Private(KelAnimatedScrollBar *q) : q(q) { }

    // The bar gets the container's full height (vertical) or width (horizontal), with sizeHint as
    // its thickness. Example: a 300x200 container and a hint width of 12 give left = 0 + 300 - 12
    // = 288, so the geometry is (288, 0, 12, 200).
    void followContainer()
    {
        // The QPointer becomes null once the container is destroyed, and later geometry signals
        // then do nothing.
        if (!container)
            return;
        QRect rect = container->rect();
        const QSize hint = q->sizeHint();
        if (q->orientation() == Qt::Vertical)
            rect.setLeft(rect.left() + rect.width() - hint.width());
        else
            rect.setTop(rect.top() + rect.height() - hint.height());
        q->setGeometry(rect);
    }

    // For a QScrollArea, sets the scrolled widget's right (vertical) or bottom (horizontal)
    // contents margin to the proxy's extent while scrolling is available, and to 0 otherwise; the
    // other three margins are kept. An area with no widget is left alone, and item views only get
    // a warning.
    void reserveRoom(bool available)
    {
        if (auto *area = qobject_cast<QScrollArea *>(container.data())) {
            QWidget *content = area->widget();
            if (!content)
                return;
            QMargins margins = content->contentsMargins();
            const int room = available ? proxy->extent() : 0;
            if (q->orientation() == Qt::Vertical)
                margins.setRight(room);
            else
                margins.setBottom(room);
            content->setContentsMargins(margins);
        } else if (qobject_cast<QAbstractItemView *>(container.data())) {
            qCWarning(lcKelWidgets)
                    << "Side-by-side scroll bars are not implemented for QAbstractItemView "
                       "instances. Set margins manually using itemView->setViewportMargins()";
        }
    }

    // During a held press nothing changes, so dragging the handle out of the bar keeps it wide;
    // mouseReleaseEvent calls here again once the press ends. Each branch stops the opposite
    // timer, so only the latest hover state takes effect.
    void runTimers()
    {
        if (pressed)
            return;
        if (hovered) {
            narrowingTimer->stop();
            wideningTimer->start();
        } else {
            wideningTimer->stop();
            narrowingTimer->start();
        }
    }

    KelAnimatedScrollBar *q;
    // Either SideBySide or Overlay; it is set once in the constructor.
    int placement = Overlay;
    QPointer<QWidget> container;
    ScrollBarProxyStyle *proxy = nullptr;
    // The destructor deletes the watcher itself, and the QPointer turns that delete into a no-op
    // if the watcher is already gone.
    QPointer<KelGeometryWatcher> watcher;
    QTimer *wideningTimer = nullptr;
    QTimer *narrowingTimer = nullptr;
    bool hovered = false;
    bool pressed = false;
};

// Nothing happens for a null area, or for an area that already has a direct KelScrollBar child, so
// calling this again adds no second pair. Each orientation whose policy is not ScrollBarAlwaysOff
// gets a bar, with the area as both container and scroll target.
void KelAnimatedScrollBar::installOn(int styleId, QAbstractScrollArea *area, bool sideBySide)
{
    if (!area || area->findChild<KelScrollBar *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    const int placement = sideBySide ? SideBySide : Overlay;
    if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        new KelAnimatedScrollBar(styleId, area, placement, Qt::Vertical, area);
    if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        new KelAnimatedScrollBar(styleId, area, placement, Qt::Horizontal, area);
}

KelAnimatedScrollBar::KelAnimatedScrollBar(int styleId, QWidget *container, int placement,
                                           Qt::Orientation orientation, QAbstractScrollArea *area,
                                           bool noStyle)
    : KelScrollBar(styleId, orientation, area, AlwaysShown, true, container),
      d(std::make_unique<Private>(this))
{
    d->placement = placement;
    d->container = container;
    d->proxy = new ScrollBarProxyStyle(this);
    setStyle(d->proxy);
    // Without WA_Hover no HoverEnter or HoverLeave events arrive, and event() would never set the
    // hovered flag.
    setAttribute(Qt::WA_Hover);

    d->wideningTimer = new QTimer(this);
    d->wideningTimer->setSingleShot(true);
    d->wideningTimer->setInterval(WideningDelayMs);
    connect(d->wideningTimer, &QTimer::timeout, this,
            [this] { d->proxy->expansionAnimator()->setHovered(true, true); });
    d->narrowingTimer = new QTimer(this);
    d->narrowingTimer->setSingleShot(true);
    d->narrowingTimer->setInterval(NarrowingDelayMs);
    connect(d->narrowingTimer, &QTimer::timeout, this,
            [this] { d->proxy->expansionAnimator()->setHovered(false, true); });

    if (container) {
        d->watcher = new KelGeometryWatcher(container, KelGeometryWatcher::WindowGeometry);
        connect(d->watcher, &KelGeometryWatcher::windowGeometryChanged, this,
                [this] { d->followContainer(); });
        // Placed once now, because the watcher only reports later changes.
        d->followContainer();
    }

    // When scrolling is unavailable, the resulting EnabledChange also hides the bar through
    // changeEvent.
    setEnabled(isScrollAvailable());
    connect(this, &KelScrollBar::scrollAvailableChanged, this, &QWidget::setEnabled);
    if (placement == SideBySide) {
        // The margin is reserved at once, and the connection below keeps it in step with
        // availability.
        d->reserveRoom(isScrollAvailable());
        connect(this, &KelScrollBar::scrollAvailableChanged, this,
                [this](bool available) { d->reserveRoom(available); });
    }
    setContextMenuPolicy(Qt::NoContextMenu);

    if (!noStyle && hasStyleId())
        applyStyle();
}

KelAnimatedScrollBar::~KelAnimatedScrollBar()
{
    delete d->watcher;
}

int KelAnimatedScrollBar::placement() const
{
    return d->placement;
}

ScrollBarProxyStyle *KelAnimatedScrollBar::proxyStyle() const
{
    return d->proxy;
}

void KelAnimatedScrollBar::setGrooveColor(const QColor &color)
{
    d->proxy->setGrooveColor(color);
}

void KelAnimatedScrollBar::setHandleColors(const KelStateColors &colors)
{
    d->proxy->setHandleColors(colors);
}

bool KelAnimatedScrollBar::event(QEvent *event)
{
    // The hovered flag is updated before the base class handles the event.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        d->hovered = event->type() == QEvent::HoverEnter;
        d->runTimers();
    }
    return KelScrollBar::event(event);
}

void KelAnimatedScrollBar::mousePressEvent(QMouseEvent *event)
{
    // Only a left press with no other button held freezes the timers; other presses pass through
    // unchanged.
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton)
        d->pressed = true;
    KelScrollBar::mousePressEvent(event);
}

void KelAnimatedScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    KelScrollBar::mouseReleaseEvent(event);
    // The base class handles the release first. The pressed flag clears only once no button is
    // down. If the pointer left during the drag, that leave was ignored, so narrowing starts now;
    // a pointer still over the bar needs nothing.
    if (event->buttons() == Qt::NoButton && d->pressed) {
        d->pressed = false;
        if (!d->hovered)
            d->runTimers();
    }
}

void KelAnimatedScrollBar::changeEvent(QEvent *event)
{
    KelScrollBar::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Visibility follows the enabled state, so the animator's disabled change is animated only
        // when the bar stays visible.
        setVisible(isEnabled());
        d->proxy->expansionAnimator()->setDisabled(!isEnabled(), isVisible());
    }
}

#include "moc_kelanimatedscrollbar.cpp"
