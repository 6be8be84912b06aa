#include "windows/platform/layeredshadowwindow.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

template<typename Reply>
struct FreeReply
{
    void operator()(Reply *reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

// Every change among the root window's children is reported to this
// process, whichever client made it.
void watchRootChildren(xcb_connection_t *connection, xcb_window_t root)
{
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root),
                                            nullptr));
    if (!attributes)
        return;
    // Qt selects events on the root window too: add to its mask.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
}

// The root window's child that holds the window: the frame a reparenting
// window manager put around it, or the window itself.
xcb_window_t topLevelFrameOf(xcb_connection_t *connection, xcb_window_t window, xcb_window_t root)
{
    xcb_window_t current = window;
    for (int depth = 0; depth < 16 && current != XCB_NONE; ++depth) {
        ReplyPtr<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
        if (!tree)
            return XCB_NONE;
        if (tree->parent == root || tree->parent == XCB_NONE)
            return current;
        current = tree->parent;
    }
    return XCB_NONE;
}

} // namespace

namespace KelPlatform {

// Keeps every shadow of the process directly below its owner's frame. Any
// change among the root window's children (a restack, map or unmap by the
// window manager, a move) leads, once the event loop has taken the whole
// batch, to one look at the stacking order, and each shadow that is not
// where it belongs is put back. The events themselves cannot say: Qt keeps
// only the last of a batch of configure events reported on one window, and
// all of the root window's children are reported on it.
class ShadowStacking : public QObject, public QAbstractNativeEventFilter
{
public:
    static ShadowStacking *instance();

    void add(LayeredShadowWindow *shadow);
    void remove(LayeredShadowWindow *shadow);
    // Stacks the shadow below its owner's frame now, looking the frame up
    // anew.
    void restack(LayeredShadowWindow *shadow);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    explicit ShadowStacking(QObject *parent);
    ~ShadowStacking() override;

    void scheduleCheck();
    void check();
    void stackBelow(xcb_window_t shadow, xcb_window_t frame);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    // The frame each shadow's owner was last found in.
    QHash<LayeredShadowWindow *, xcb_window_t> m_frames;
    QTimer m_check;
};

ShadowStacking *ShadowStacking::instance()
{
    static QPointer<ShadowStacking> stacking;
    if (!stacking && QX11Info::isPlatformX11() && QCoreApplication::instance())
        stacking = new ShadowStacking(QCoreApplication::instance());
    return stacking;
}

ShadowStacking::ShadowStacking(QObject *parent) : QObject(parent)
{
    m_connection = QX11Info::connection();
    m_root = QX11Info::appRootWindow();
    watchRootChildren(m_connection, m_root);
    m_check.setSingleShot(true);
    m_check.setInterval(0);
    connect(&m_check, &QTimer::timeout, this, &ShadowStacking::check);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ShadowStacking::~ShadowStacking()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void ShadowStacking::add(LayeredShadowWindow *shadow)
{
    m_frames.insert(shadow, XCB_NONE);
}

void ShadowStacking::remove(LayeredShadowWindow *shadow)
{
    m_frames.remove(shadow);
}

void ShadowStacking::restack(LayeredShadowWindow *shadow)
{
    QWindow *owner = shadow->owner();
    if (!m_frames.contains(shadow) || !shadow->handle() || !owner || !owner->handle())
        return;
    const xcb_window_t frame = topLevelFrameOf(m_connection, xcb_window_t(owner->winId()), m_root);
    m_frames[shadow] = frame;
    if (frame != XCB_NONE)
        stackBelow(xcb_window_t(shadow->winId()), frame);
}

void ShadowStacking::stackBelow(xcb_window_t shadow, xcb_window_t frame)
{
    const uint32_t values[] = {frame, XCB_STACK_MODE_BELOW};
    xcb_configure_window(m_connection, shadow,
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(m_connection);
}

void ShadowStacking::scheduleCheck()
{
    if (!m_frames.isEmpty() && !m_check.isActive())
        m_check.start();
}

void ShadowStacking::check()
{
    ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Bottom first.
    const auto positionOf = [children, count](xcb_window_t window) {
        for (int i = 0; i < count; ++i) {
            if (children[i] == window)
                return i;
        }
        return -1;
    };
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
        LayeredShadowWindow *shadow = it.key();
        QWindow *owner = shadow->owner();
        if (!shadow->handle() || !owner || !owner->handle())
            continue;
        int frame = positionOf(it.value());
        if (frame < 0) {
            it.value() = topLevelFrameOf(m_connection, xcb_window_t(owner->winId()), m_root);
            frame = positionOf(it.value());
            if (frame < 0)
                continue;
        }
        const xcb_window_t shadowId = xcb_window_t(shadow->winId());
        if (frame == 0 || children[frame - 1] != shadowId)
            stackBelow(shadowId, it.value());
    }
}

bool ShadowStacking::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<const xcb_configure_notify_event_t *>(event)->event == m_root)
            scheduleCheck();
        break;
    case XCB_CIRCULATE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY:
        scheduleCheck();
        break;
    case XCB_REPARENT_NOTIFY: {
        // A window manager that starts or ends frames the owner anew.
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
            QWindow *owner = it.key()->owner();
            if (owner && owner->handle() && xcb_window_t(owner->winId()) == reparent->window)
                it.value() = XCB_NONE;
        }
        scheduleCheck();
        break;
    }
    default:
        break;
    }
    return false;
}

LayeredShadowWindow::LayeredShadowWindow(QWindow *owner)
{
    setObjectName(QStringLiteral("KelCustomShadowWindow"));
    setTitle(QStringLiteral("KelCustomShadowWindow"));
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint
             | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
             | Qt::NoDropShadowWindowHint);
    QSurfaceFormat translucent = format();
    translucent.setAlphaBufferSize(8);
    setFormat(translucent);
    setProperty("_q_showWithoutActivating", true);
    if (owner) {
        setScreen(owner->screen());
        // The owner, as the application knows it too: a shadow is then no
        // window of its own that would hold it open once the last closed.
        setTransientParent(owner);
    }
    if (ShadowStacking *stacking = ShadowStacking::instance())
        stacking->add(this);
}

LayeredShadowWindow::~LayeredShadowWindow()
{
    if (ShadowStacking *stacking = ShadowStacking::instance())
        stacking->remove(this);
}

QWindow *LayeredShadowWindow::owner() const
{
    return transientParent();
}

QImage LayeredShadowWindow::image() const
{
    return m_image;
}

void LayeredShadowWindow::setImage(const QImage &image)
{
    m_image = image;
    update();
}

QRect LayeredShadowWindow::nativeGeometry() const
{
    return m_nativeGeometry;
}

void LayeredShadowWindow::setNativeGeometry(const QRect &rect)
{
    m_nativeGeometry = rect;
    const QWindow *owner = transientParent();
    const QScreen *ownerScreen = owner ? owner->screen() : screen();
    const double ratio = owner ? owner->devicePixelRatio() : devicePixelRatio();
    const QPointF origin = ownerScreen ? QPointF(ownerScreen->geometry().topLeft()) : QPointF();
    const QPointF topLeft = origin + (QPointF(rect.topLeft()) - origin) / ratio;
    const QRect logical(topLeft.toPoint(),
                        QSize(qRound(rect.width() / ratio), qRound(rect.height() / ratio)));
    if (geometry() != logical)
        setGeometry(logical);
}

double LayeredShadowWindow::alpha() const
{
    return m_alpha;
}

void LayeredShadowWindow::setAlpha(double alpha)
{
    alpha = qBound(0.0, alpha, 1.0);
    if (qFuzzyCompare(alpha + 1.0, m_alpha + 1.0))
        return;
    m_alpha = alpha;
    update();
}

void LayeredShadowWindow::showBelowOwner()
{
    // A window is mapped where it lies in the stacking order, and a new
    // one lies on top of all.
    create();
    if (ShadowStacking *stacking = ShadowStacking::instance())
        stacking->restack(this);
    show();
}

void LayeredShadowWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
    if (m_image.isNull() || m_alpha <= 0.0)
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(m_alpha);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size()), m_image);
}

} // namespace KelPlatform

#include "moc_layeredshadowwindow.cpp"
