#include "windows/kelwindow.h"

#include "animators/kelgeometryanimator.h"
#include "animators/kelopacityanimator.h"
#include "kelapplication.h"
#include "kelsettings.h"
#include "kelui.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "styles/kelstyle.h"
#include "utils/kelgeometryutils.h"
#include "utils/kelkitlogging.h"
#include "utils/kellayoututils.h"
#include "utils/kelmaskutils.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "windows/kelcustomshadow.h"
#include "windows/kelnativewindowutils.h"
#include "windows/kelnormalcontent.h"
#include "windows/keltitlebar.h"
#include "windows/kelwindowblockedoverlay.h"
#include "windows/kelwindowframe.h"
#include "windows/platform/closerequest.h"
#include "windows/platform/compositingmanager.h"
#include "windows/platform/shadowmargin.h"
#include "windows/platform/windowhints.h"

#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Typed with exactly Ctrl+Alt held, it toggles the maintenance mode.
const QString MaintenanceAccessWord = QStringLiteral("kelsvc");
// A drag-to-move starts past this Manhattan distance.
constexpr int DragThreshold = 4;
constexpr double InactiveBorderAlpha = 0.7;
constexpr int NoCompositorBorderWidth = 1;
constexpr int FadeDurationMetric = KelStyle::M_FadeDuration;
constexpr int GeometryDurationMetric = KelStyle::M_MoveDuration;

// The alignment along the edge's own axis: a side edge takes Left and Right
// as Top and Bottom, a top or bottom edge the reverse, so that a popup never
// keeps the coordinate it had before it was placed. Anything else centres.
int alignmentAlong(int edge, int alignment)
{
    const bool side = edge == Qt::LeftEdge || edge == Qt::RightEdge;
    switch (alignment) {
    case Qt::AlignJustify:
        return alignment;
    case Qt::AlignLeft:
    case Qt::AlignTop:
        return side ? Qt::AlignTop : Qt::AlignLeft;
    case Qt::AlignRight:
    case Qt::AlignBottom:
        return side ? Qt::AlignBottom : Qt::AlignRight;
    default:
        return side ? Qt::AlignVCenter : Qt::AlignHCenter;
    }
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

QString geometryKey(const QString &objectName)
{
    return objectName + QStringLiteral("_Geometry");
}

QString describe(const QWidget *window)
{
    if (!window)
        return QStringLiteral("KelWindow(nullptr)");
    const QString name = window->objectName().isEmpty()
            ? QString::fromLatin1(window->metaObject()->className())
            : window->objectName();
    return QStringLiteral("%1(0x%2)").arg(name).arg(quintptr(window), 16, 16, QLatin1Char('0'));
}

QString describe(const QScreen *screen)
{
    return screen ? screen->name() : QStringLiteral("QScreen(nullptr)");
}

// A window opened for another is a dialog to the window system: only then
// does the X11 platform mark it transient for its parent's window, which
// keeps it above that window whatever the user clicks.
Qt::WindowFlags windowFlagsFor(KelWindow::WindowParams params, const QWidget *parent)
{
    Qt::WindowFlags flags = (params & KelWindow::PopupWindow) ? Qt::Popup
            : parent                                          ? Qt::Dialog
                                                              : Qt::Window;
    flags |= Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (params & KelWindow::WindowButtons) {
        flags |= Qt::WindowCloseButtonHint;
        if (params & KelWindow::MinimizeButton)
            flags |= Qt::WindowMinimizeButtonHint;
        if (params & KelWindow::MaximizeButton)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

// A QWidget::saveGeometry() value, field by field.
struct SavedGeometry
{
    static constexpr quint32 Magic = 0x1D9D0CB;
    static constexpr quint16 NewestMajor = 3;

    // False when the value cannot be read.
    bool read(const QByteArray &value)
    {
        QDataStream in(value);
        in.setVersion(QDataStream::Qt_4_0);
        in >> magic >> major >> minor >> frame >> normal >> screen >> maximized >> fullScreen;
        if (major > 1)
            in >> screenWidth;
        if (major > 2)
            in >> client;
        return in.status() == QDataStream::Ok && magic == Magic && major <= NewestMajor;
    }

    Qt::WindowStates states() const
    {
        Qt::WindowStates states;
        if (maximized)
            states |= Qt::WindowMaximized;
        if (fullScreen)
            states |= Qt::WindowFullScreen;
        return states;
    }

    QByteArray written() const
    {
        QByteArray value;
        QDataStream out(&value, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_0);
        out << magic << major << minor << frame << normal << screen << maximized << fullScreen;
        if (major > 1)
            out << screenWidth;
        if (major > 2)
            out << client;
        return value;
    }

    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    qint32 screenWidth = 0;
    QRect client;
};

// The frame rectangle stored in a QWidget::saveGeometry() value; null when
// it cannot be read. Qt moves a geometry that lies on no screen any more
// onto one when restoring it, so the stored one tells where it was.
QRect storedFrameGeometry(const QByteArray &geometry)
{
    SavedGeometry saved;
    return saved.read(geometry) ? saved.frame : QRect();
}

// A QWidget::saveGeometry() value of the content: its rectangles shrunk by
// the margin the window has, and its normal one the content's normal
// geometry where known, else shrunk by the normal state's margin. Unchanged
// when it cannot be read.
QByteArray contentGeometryValue(const QByteArray &geometry, const QMargins &margins,
                                const QRect &normalContent, const QMargins &normalMargins)
{
    SavedGeometry saved;
    if (!saved.read(geometry))
        return geometry;
    saved.frame = saved.frame.marginsRemoved(margins);
    saved.client = saved.client.marginsRemoved(margins);
    saved.normal = normalContent.isValid() ? normalContent
                                           : saved.normal.marginsRemoved(normalMargins);
    return saved.written();
}

// The value of a maximized or full-screen window as the normal window it
// returns to.
QByteArray normalGeometryValue(SavedGeometry saved)
{
    saved.maximized = 0;
    saved.fullScreen = 0;
    saved.frame = saved.normal;
    saved.client = saved.normal;
    return saved.written();
}

constexpr Qt::WindowStates FillingStates = Qt::WindowMaximized | Qt::WindowFullScreen;

bool intersectsSomeScreen(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen->geometry().intersects(rect))
            return true;
    }
    return false;
}

// A stored normal content as it was, where it lies on a screen's free area,
// its top kept inside it so that the title bar the window draws stays in
// reach; null where it lies on none. QWidget::restoreGeometry() keeps room
// for a title bar of the window manager's above the window, which a
// frameless window has not.
QRect onScreenAsStored(const QRect &content)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect area = screen->availableGeometry();
        if (content.isValid() && area.intersects(content)) {
            QRect placed = content;
            placed.moveTop(qMax(content.top(), area.top()));
            return placed;
        }
    }
    return QRect();
}

// Lengths differ by no more than the rounding of a fractional pixel ratio.
bool nearlyEqual(int a, int b)
{
    return qAbs(a - b) <= 1;
}

// The size has the width or the height a maximized or full-screen window
// has on some screen: a window manager maximizes one way only, too.
bool fillsAScreen(const QSize &size)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        for (const QRect &area : {screen->availableGeometry(), screen->geometry()}) {
            if (nearlyEqual(size.width(), area.width()) || nearlyEqual(size.height(), area.height()))
                return true;
        }
    }
    return false;
}

// The window's content fills a screen one way or both. The margin around it
// is no part of that, as the window manager places the content, unless the
// window manager does not know the margin and fills the screen with the
// whole window: on a small screen a window with its margin may be as large
// as the screen.
bool hasFillingSize(const QSize &window, const QMargins &margins)
{
    if (fillsAScreen(window.shrunkBy(margins)))
        return true;
    return !margins.isNull() && fillsAScreen(window)
            && !KelPlatform::ShadowMargin::windowManagerReadsMargin();
}

// Window managers tile or maximize a window whose move the pointer lets go
// this close to a screen's side or top (KWin within 20 pixels).
constexpr int TilingEdgeWidth = 24;

bool isAtTilingEdge(const QPoint &pointer)
{
    const QScreen *screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        return false;
    const QRect area = screen->availableGeometry();
    return pointer.x() < area.left() + TilingEdgeWidth
            || pointer.x() > area.right() - TilingEdgeWidth
            || pointer.y() < area.top() + TilingEdgeWidth;
}

KelWindow::ShadowType uiDefaultShadowType()
{
    KelUi *ui = kelUi();
    return ui ? ui->defaultShadowType() : KelWindow::DWM_API;
}

bool isMainWindow(const KelWindow *window)
{
    KelUi *ui = kelUi();
    return ui && ui->mainWindow() == window;
}

void toggleMaintenanceMode()
{
    if (KelUi *ui = kelUi())
        ui->setMaintenanceMode(!ui->isMaintenanceMode());
}

} // namespace

class KelWindow::Private
{
public:
    void restoreGeometryEarly(const QString &objectName);
    // Restores a stored geometry; one stored maximized or full screen is
    // taken by a hidden window only when it is about to show.
    bool restoreStoredGeometry(const QByteArray &value);
    // A hidden window takes the state it was stored or hidden with: placed
    // first on its normal content, as the normal geometry Qt keeps for it.
    void applyPendingStates();
    // spontaneous: the window system moved or resized the window.
    void recordNormalContent(bool spontaneous);
    // The user's move, or resize, left the window where it is.
    void userMoveResizeFinished(bool move);
    // Ends the wait of a move let go at a screen's edge when its time is up.
    void followEdgeWait();
    bool hasFillingSize() const;
    QSize minimumContentSize() const;
    // The window's states as its record takes them: a window the window
    // manager maximized one way only is maximized.
    Qt::WindowStates recordStates() const;
    // Tells the record of a change of recordStates(), and places the content
    // back where it was when the window leaves a filling state.
    void followRecordStates();
    // A content the window cannot have (a window manager's tile below its
    // minimum, stored by a former version) is shown within the window's
    // limits and whole on a screen, its title bar's buttons in reach.
    QRect withinLimits(const QRect &content) const;
    void fitStoredContent();
    // Places the content back where it was before the window was maximized
    // or shown full screen. spontaneous: the window system changed the state.
    void onWindowStateChanged(Qt::WindowStates oldStates, bool spontaneous);
    // The value saveWindowGeometry() stores for the window as it is now.
    QByteArray storedValue() const;
    void placeOnParentScreen();
    void buildWidgetTree();
    void onScreenChanged(QScreen *screen);
    void checkTranslucentBackground();
    bool needsOutline() const;
    void updateOutlineMask();
    void placeByStrategy(ShowStrategy strategy);
    // Decides translucency and shadow margin before the window shows.
    void prepareToShow();
    QMargins shadowMargins() const;
    void applyShadowMargins(const QMargins &margins, bool keepContent);
    void setLayoutMargins(const QMargins &margins);
    // The layout's limits, left while the window manager sizes the window
    // for a margin that came with a new state, are taken again once the
    // window is large enough for them.
    void restoreLimits();
    void takeLimitsWhenLargeEnough();
    // Whether the content lies where the constructor put the window.
    bool movedAway() const;
    void passActivationToModal();
    KelOpacityAnimator *opacityAnimator();
    KelGeometryAnimator *geometryAnimator();

    KelWindow *q = nullptr;
    WindowParams params;
    ShadowType shadowType = Not_Set;
    bool forceActivation = false;
    QString maintenanceKeys;
    KelNativeWindowUtils *nativeUtils = nullptr;
    bool geometryRestoredEarly = false;
    // Until the window has been shown its geometry is only a guess, never
    // worth saving.
    bool everShown = false;
    QPoint placementReference;
    QPointer<KelTitleBar> titleBar;
    QPointer<KelWidget> sideBar;
    QPointer<KelWidget> centralWidget;
    QPointer<QVBoxLayout> centralLayout;
    bool pressPending = false;
    QPoint pressPoint;
    double devicePixelRatio = -1.0;
    bool hovered = false;
    bool blocked = false;
    QPointer<KelWindowBlockedOverlay> blockedOverlay;
    QMetaObject::Connection screenChangedConnection;
    QPointer<QScreen> screen;
    KelOpacityAnimator *opacity = nullptr;
    KelGeometryAnimator *geometry = nullptr;
    bool outlineMasked = false;
    bool outlineMaskPending = false;
    // The margin the content is laid out in.
    QMargins appliedMargins;
    bool limitsPending = false;
    // The content's geometry in the normal state, kept by the window: a
    // window manager may resize the window for a new state before it names
    // the state, and remembers no margin for a window it mapped maximized.
    // It holds, too, the stored or hidden maximized or full-screen state
    // that the hidden window takes when it is about to show, after its
    // translucency is decided.
    KelNormalContent normal;
    // The states the record last learnt of.
    Qt::WindowStates recordedStates;
    // The record was restored from a stored value that the window has not
    // been shown with yet.
    bool storedContentUnfitted = false;
    // storedValue() as the window was hidden: a window manager may take the
    // state of a window it no longer shows away before the window is saved.
    QByteArray storedValueWhenHidden;
};

void KelWindow::Private::restoreGeometryEarly(const QString &objectName)
{
    q->setObjectName(objectName);
    if (!q->hasSavedGeometry())
        return;
    const QRect previous = q->geometry();
    const QByteArray saved = q->savedGeometry();
    geometryRestoredEarly = restoreStoredGeometry(saved);
    if (!geometryRestoredEarly) {
        qCInfo(lcKelApp)
                << "early restore geometry failed. Not a bug, maybe screen configuration was "
                   "changed";
        return;
    }
    qCInfo(lcKelApp) << "early restore geometry:" << geometryRestoredEarly << q->geometry()
                     << "dpr:" << q->devicePixelRatioF()
                     << (q->windowState() | normal.pendingStates());
    const QRect stored = storedFrameGeometry(saved);
    if (intersectsSomeScreen(q->geometry()) && (stored.isNull() || intersectsSomeScreen(stored)))
        return;
    qCWarning(lcKelApp) << "  Restored geometry is out of screen!";
    qCWarning(lcKelApp) << "  Restored geom:" << (stored.isNull() ? q->geometry() : stored);
    qCWarning(lcKelApp) << "  Screens:";
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        qCWarning(lcKelApp) << "    " << screen->name() << "dpr:" << screen->devicePixelRatio()
                            << "geom:" << screen->geometry();
    qCWarning(lcKelApp) << "Clear saved geometry";
    if (KelSettings *settings = kelSettings())
        settings->remove(geometryKey(objectName));
    q->setGeometry(previous);
    // setGeometry() marks the window moved; it was not.
    q->setAttribute(Qt::WA_Moved, false);
    geometryRestoredEarly = false;
    normal.clear();
}

bool KelWindow::Private::restoreStoredGeometry(const QByteArray &value)
{
    normal.setPendingStates({});
    SavedGeometry saved;
    const bool readable = saved.read(value);
    const bool deferred = q->isHidden() && readable && saved.states();
    // Qt would make the native window for the state now, before the
    // window's translucency is decided.
    if (!q->restoreGeometry(deferred ? normalGeometryValue(saved) : value))
        return false;
    // The value is the content's, and the window has no margin meanwhile.
    const bool filling = q->windowState() & FillingStates;
    QRect content = filling ? q->normalGeometry() : q->geometry();
    const QRect asStored = readable ? onScreenAsStored(saved.normal) : QRect();
    if (asStored.isValid()) {
        content = asStored;
        if (!filling)
            q->setGeometry(content);
    }
    normal.place(content);
    storedContentUnfitted = true;
    if (deferred)
        normal.setPendingStates(saved.states());
    return true;
}

void KelWindow::Private::applyPendingStates()
{
    const Qt::WindowStates states = normal.takePendingStates();
    if (!states || (q->windowState() & states) == states)
        return;
    // A window hidden in the state may have lost it to the window manager,
    // which made it a normal window of its size.
    if (normal.content().isValid() && !(q->windowState() & FillingStates))
        q->setGeometry(normal.content().marginsAdded(appliedMargins));
    q->setWindowState(q->windowState() | states);
}

void KelWindow::Private::recordNormalContent(bool spontaneous)
{
    // Qt hands on one change of the window system as a move and a resize,
    // the widget taking one part at a time: the native window has the
    // whole change at once, which a report on the way into a filling state
    // must not lose.
    const QWindow *handle = q->windowHandle();
    const QRect window = spontaneous && handle ? handle->geometry() : q->geometry();
    const QRect content = window.marginsRemoved(appliedMargins);
    const Qt::WindowStates states = recordStates();
    qCDebug(lcKelApp) << describe(q) << "content" << content << states
                      << (spontaneous ? "by the window system" : "by the program");
    if (states & (FillingStates | Qt::WindowMinimized))
        return;
    normal.setMinimumSize(minimumContentSize());
    normal.geometryChanged(content,
                           spontaneous ? KelNormalContent::WindowSystem : KelNormalContent::Program,
                           ::hasFillingSize(window.size(), appliedMargins));
}

void KelWindow::Private::userMoveResizeFinished(bool move)
{
    const QRect content = q->contentGeometry();
    normal.setMinimumSize(minimumContentSize());
    if (!move) {
        normal.userResizeFinished(content, recordStates());
        return;
    }
    const QPoint pointer = QCursor::pos();
    const bool atEdge = isAtTilingEdge(pointer);
    qCDebug(lcKelApp) << describe(q) << "moved by the user to" << content << "let go at" << pointer
                      << (atEdge ? "at a screen's edge" : "");
    normal.userMoveFinished(content, recordStates(), atEdge);
    followEdgeWait();
}

void KelWindow::Private::followEdgeWait()
{
    const qint64 left = normal.edgeWaitLeft();
    if (left > 0)
        QTimer::singleShot(int(left), Qt::PreciseTimer, q, [this] { followEdgeWait(); });
    else if (left == 0)
        normal.endEdgeWaitWhenOver();
}

bool KelWindow::Private::hasFillingSize() const
{
    return ::hasFillingSize(q->size(), appliedMargins);
}

QSize KelWindow::Private::minimumContentSize() const
{
    // The layout's, whether or not it bounds the window now.
    if (QLayout *layout = q->layout())
        return layout->totalMinimumSize().shrunkBy(layout->contentsMargins());
    return q->minimumSize().shrunkBy(appliedMargins);
}

Qt::WindowStates KelWindow::Private::recordStates() const
{
    Qt::WindowStates states = q->windowState();
    if (nativeUtils->maximizedOrientations())
        states |= Qt::WindowMaximized;
    return states;
}

void KelWindow::Private::followRecordStates()
{
    const Qt::WindowStates states = recordStates();
    const Qt::WindowStates old = recordedStates;
    recordedStates = states;
    const QRect content = normal.stateChanged(old, states, q->isVisible(), q->contentGeometry());
    if (content.isValid())
        q->setGeometry(withinLimits(content).marginsAdded(appliedMargins));
}

QRect KelWindow::Private::withinLimits(const QRect &content) const
{
    const QSize size = content.size().expandedTo(minimumContentSize());
    if (size == content.size())
        return content;
    return KelUtils::placeOnScreen(QRect(content.topLeft(), size), 1);
}

void KelWindow::Private::fitStoredContent()
{
    if (!storedContentUnfitted || (q->windowState() & FillingStates))
        return;
    const QRect content = normal.content();
    if (!content.isValid())
        return;
    storedContentUnfitted = false;
    if (QLayout *layout = q->layout())
        layout->activate();
    const QRect fitted = withinLimits(content);
    if (fitted == content)
        return;
    qCInfo(lcKelApp) << describe(q) << "stored content" << content << "fitted to" << fitted;
    normal.place(fitted);
    q->setGeometry(fitted.marginsAdded(appliedMargins));
}

void KelWindow::Private::onWindowStateChanged(Qt::WindowStates oldStates, bool spontaneous)
{
    const Qt::WindowStates states = q->windowState();
    qCDebug(lcKelApp) << describe(q) << "state" << oldStates << "->" << states
                      << (spontaneous ? "by the window system" : "by the program")
                      << q->contentGeometry() << "maximized"
                      << nativeUtils->maximizedOrientations();
    // The program's own state for a hidden window is the one it shows in.
    if (!spontaneous && q->isHidden())
        normal.setPendingStates({});
    // A window that was never shown reported no geometry: Qt's normal
    // geometry is the one it had when it took the state.
    if (!(oldStates & FillingStates) && (states & FillingStates) && q->isHidden()
        && !normal.content().isValid())
        normal.place(q->normalGeometry().marginsRemoved(appliedMargins));
    // A window manager returns the window to the size it remembers, which
    // for a window it mapped maximized is the content without the margin,
    // or to a place of its own.
    followRecordStates();
}

QByteArray KelWindow::Private::storedValue() const
{
    KelCustomShadow *shadow = nativeUtils->customShadow();
    return contentGeometryValue(q->saveGeometry(), appliedMargins, normal.settledContent(),
                                shadow ? shadow->marginsFor(Qt::WindowNoState) : QMargins());
}

void KelWindow::Private::placeOnParentScreen()
{
    QWidget *parent = q->parentWidget();
    QWidget *parentWindow = parent ? parent->window() : nullptr;
    QScreen *screen = parentWindow ? parentWindow->screen() : nullptr;
    if (!screen)
        return;
    placementReference = KelWindow::contentGeometryOf(parentWindow).topLeft();
    // So that the native window is made on the parent's screen.
    q->move(screen->geometry().topLeft());
}

void KelWindow::Private::buildWidgetTree()
{
    centralLayout = new QVBoxLayout();
    centralLayout->setObjectName(QStringLiteral("KelCentralWidgetLayout"));
    centralLayout->setSpacing(0);
    centralLayout->setContentsMargins(0, 0, 0, 0);

    if (params & WindowButtons) {
        titleBar = new KelTitleBar(q);
        const Qt::WindowFlags flags = q->windowFlags();
        int buttons = 0;
        if (flags & Qt::WindowCloseButtonHint)
            buttons |= KelTitleBar::CloseButton;
        if (flags & Qt::WindowMinimizeButtonHint)
            buttons |= KelTitleBar::MinimizeButton;
        if (flags & Qt::WindowMaximizeButtonHint)
            buttons |= KelTitleBar::MaximizeButton;
        titleBar->setButtons(buttons);
        centralLayout->addWidget(titleBar);
        nativeUtils->setTitleBar(titleBar);
        const QList<KelButton *> titleButtons = titleBar->findChildren<KelButton *>();
        for (KelButton *button : titleButtons)
            nativeUtils->addClientAreaWidget(button);
    }

    centralWidget = new KelWidget(q);
    centralWidget->setObjectName(QStringLiteral("KelCentralWidget"));
    centralLayout->addWidget(centralWidget);

    QLayout *windowLayout = centralLayout;
    if (params & SideBarLayout) {
        auto *mainLayout = new QHBoxLayout();
        mainLayout->setObjectName(QStringLiteral("KelMainLayout"));
        mainLayout->setSpacing(0);
        sideBar = new KelWidget(q);
        sideBar->setObjectName(QStringLiteral("KelSideBar"));
        mainLayout->addWidget(sideBar);
        mainLayout->addLayout(centralLayout);
        windowLayout = mainLayout;
    }
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    q->setLayout(windowLayout);
}

void KelWindow::Private::onScreenChanged(QScreen *newScreen)
{
    const double ratio = q->devicePixelRatioF();
    if (devicePixelRatio < 0) {
        screen = newScreen;
        devicePixelRatio = ratio;
        qCInfo(lcKelApp) << describe(q) << "initial pixel ratio:" << ratio
                         << "initial screen:" << describe(newScreen);
        return;
    }
    if (newScreen != screen) {
        qCInfo(lcKelApp) << describe(q) << "screen changed from" << describe(screen.data()) << "to"
                         << describe(newScreen);
        screen = newScreen;
    }
    if (!qFuzzyCompare(ratio, devicePixelRatio)) {
        const double old = devicePixelRatio;
        qCInfo(lcKelApp) << describe(q) << "pixel ratio changed from" << old << "to" << ratio;
        emit q->devicePixelRatioChanged(ratio, old);
        devicePixelRatio = ratio;
        q->update();
    }
}

QMargins KelWindow::Private::shadowMargins() const
{
    return appliedMargins;
}

void KelWindow::Private::applyShadowMargins(const QMargins &margins, bool keepContent)
{
    const QRect content = q->geometry().marginsRemoved(appliedMargins);
    QLayout *layout = q->layout();
    const QSize contentMinimum = layout ? layout->totalMinimumSize().shrunkBy(appliedMargins)
                                        : QSize();
    setLayoutMargins(margins);
    if (!layout)
        return;
    if (!keepContent) {
        // The window manager sizes the window for its new state, and one
        // that reads the margin grows it for the margin: the layout must not
        // resize it first, where the window manager has not put it. Its
        // limits are taken now while the window is large enough for them,
        // else once the window manager made it so.
        const QSize minimum = contentMinimum.grownBy(margins);
        if (q->width() >= minimum.width() && q->height() >= minimum.height()) {
            restoreLimits();
            layout->activate();
        } else {
            limitsPending = true;
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        }
        return;
    }
    restoreLimits();
    // The layout's new limits first, or they would bound the new geometry.
    layout->activate();
    const bool moved = q->testAttribute(Qt::WA_Moved);
    const bool resized = q->testAttribute(Qt::WA_Resized);
    q->setGeometry(content.marginsAdded(margins));
    // The content was not placed anew: the window only grew around it.
    q->setAttribute(Qt::WA_Moved, moved);
    q->setAttribute(Qt::WA_Resized, resized);
}

void KelWindow::Private::setLayoutMargins(const QMargins &margins)
{
    appliedMargins = margins;
    if (QLayout *layout = q->layout())
        layout->setContentsMargins(margins);
    if (blockedOverlay)
        blockedOverlay->setMargins(margins);
    q->update();
}

void KelWindow::Private::restoreLimits()
{
    if (!limitsPending)
        return;
    limitsPending = false;
    if (QLayout *layout = q->layout())
        layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
}

void KelWindow::Private::takeLimitsWhenLargeEnough()
{
    QLayout *layout = q->layout();
    if (!limitsPending || !layout)
        return;
    const QSize minimum = layout->totalMinimumSize();
    if (q->width() >= minimum.width() && q->height() >= minimum.height())
        restoreLimits();
}

void KelWindow::Private::prepareToShow()
{
    checkTranslucentBackground();
    applyPendingStates();
    fitStoredContent();
    if (KelCustomShadow *shadow = nativeUtils->customShadow())
        shadow->prepareToShow();
}

bool KelWindow::Private::movedAway() const
{
    return q->testAttribute(Qt::WA_Moved) && q->contentGeometry().topLeft() != placementReference;
}

bool KelWindow::Private::needsOutline() const
{
    if (nativeUtils->usesDwmShadow())
        return false;
    KelWindowFrame *frame = nativeUtils->windowFrame();
    return frame->shapeFunction() || frame->hasCornerRadius();
}

void KelWindow::Private::checkTranslucentBackground()
{
    // The translucency of a native window is fixed when it is made, and a
    // compositing manager may start or stop at any time: a window with an
    // outline or a shadow is made translucent whatever runs now. Without a
    // compositing manager it has no margin and its outline is cut by a mask,
    // so that no clear pixel shows black.
    if (q->testAttribute(Qt::WA_WState_Created))
        return;
    const bool translucent = needsOutline()
            || (!nativeUtils->usesDwmShadow() && nativeUtils->windowFrame()->shadowRadius() > 0);
    if (q->testAttribute(Qt::WA_TranslucentBackground) == translucent)
        return;
    qCInfo(lcKelApp) << describe(q) << "Turn Qt::WA_TranslucentBackground"
                     << (translucent ? "ON" : "OFF");
    q->setAttribute(Qt::WA_TranslucentBackground, translucent);
}

void KelWindow::Private::updateOutlineMask()
{
    // The mask of a large window costs milliseconds, and a hidden window is
    // rarely made at the size it shows with: it gets its mask when shown.
    outlineMaskPending = !q->isVisible();
    if (outlineMaskPending)
        return;
    const bool blended = q->testAttribute(Qt::WA_TranslucentBackground)
            && KelPlatform::CompositingManager::isRunning();
    const bool masked = needsOutline() && !blended;
    if (masked) {
        const QPainterPath outline = nativeUtils->windowFrame()->outline(q->size(), 1.0);
        KelUtils::setMask(q, q->size(), QPoint(), outline, 0.0, false, false);
    } else if (outlineMasked) {
        KelUtils::clearMask(q);
    }
    outlineMasked = masked;
}

void KelWindow::Private::placeByStrategy(ShowStrategy strategy)
{
    QWidget *parentWindow = q->parentWidget() ? q->parentWidget()->window() : nullptr;
    const QMargins margins = shadowMargins();
    const QSize minimum = q->minimumSize().shrunkBy(margins);
    QRect geometry = q->contentGeometry();
    geometry.setWidth(qMax(geometry.width(), minimum.width()));
    geometry.setHeight(qMax(geometry.height(), minimum.height()));
    switch (strategy) {
    case CenteredOnParent:
        if (parentWindow) {
            geometry.moveCenter(KelWindow::contentGeometryOf(parentWindow).center());
        } else {
            const QList<QScreen *> screens = QGuiApplication::screens();
            KelSettings *settings = kelSettings();
            const int index = settings ? settings->lastScreen() : 0;
            QScreen *target = index >= 0 && index < screens.size()
                    ? screens.at(index)
                    : QGuiApplication::primaryScreen();
            if (target)
                geometry.moveCenter(target->geometry().center());
        }
        break;
    case CursorPos:
        geometry.moveTopLeft(QCursor::pos());
        break;
    case CursorScreen:
        if (QScreen *target = KelUtils::screenAtOrPrimary(QCursor::pos()))
            geometry.moveCenter(target->availableGeometry().center());
        break;
    case NoChange:
        break;
    }
    if (geometry != q->contentGeometry())
        q->setContentGeometry(KelUtils::placeOnScreen(geometry, 1));
}

void KelWindow::Private::passActivationToModal()
{
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal || modal->window() == q)
        return;
    qCInfo(lcKelApp) << describe(q) << "activated while blocked, activating"
                     << describe(modal->window());
    // After the activation in hand has been handled, or Qt would finish it
    // on this window.
    QTimer::singleShot(0, modal, [modal] {
        if (modal && modal->isVisible())
            modal->activateWindow();
    });
}

KelOpacityAnimator *KelWindow::Private::opacityAnimator()
{
    if (!opacity)
        opacity = new KelOpacityAnimator(q);
    return opacity;
}

KelGeometryAnimator *KelWindow::Private::geometryAnimator()
{
    if (!geometry)
        geometry = new KelGeometryAnimator(q);
    return geometry;
}

KelWindow::KelWindow(int styleId, WindowParams params, QWidget *parent, ShadowType shadowType,
                     bool deferStyle, const QString &objectName)
    : KelWidget(parent, windowFlagsFor(params, parent)), KelStyleable(styleId),
      d(std::make_unique<Private>())
{
    d->q = this;
    d->params = params;

    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_DeleteOnClose, false);
    d->shadowType = shadowType == Default ? uiDefaultShadowType() : shadowType;
    if (d->shadowType == DWM_API && !KelNativeWindowUtils::isDwmCompositionEnabled())
        d->shadowType = Custom_D2D_Compatible;
    d->nativeUtils = new KelNativeWindowUtils(this);
    d->nativeUtils->setResizable(params & Resizable);
    d->nativeUtils->setMovable(params & Movable);
    d->nativeUtils->setUseDwmShadow(d->shadowType == DWM_API);
    connect(d->nativeUtils, &KelNativeWindowUtils::moveByUserStarted, this,
            &KelWindow::moveByUserStarted);
    connect(d->nativeUtils, &KelNativeWindowUtils::moveByUserFinished, this,
            &KelWindow::moveByUserFinished);
    connect(d->nativeUtils, &KelNativeWindowUtils::resizeByUserStarted, this,
            &KelWindow::resizeByUserStarted);
    connect(d->nativeUtils, &KelNativeWindowUtils::resizeByUserFinished, this,
            &KelWindow::resizeByUserFinished);
    // The user placed the window: whatever the window manager answers to an
    // earlier request comes after.
    for (auto started :
         {&KelNativeWindowUtils::moveByUserStarted, &KelNativeWindowUtils::resizeByUserStarted})
        connect(d->nativeUtils, started, this,
                [this] { d->normal.userMoveResizeStarted(contentGeometry()); });
    connect(d->nativeUtils, &KelNativeWindowUtils::moveByUserFinished, this,
            [this] { d->userMoveResizeFinished(true); });
    // A move let go at a screen's edge is kept by the window manager's
    // report or by the end of the wait, whichever comes first: said here
    // either way.
    d->normal.setDropKeptHandler([this](const QRect &content) {
        qCInfo(lcKelApp) << describe(this) << "kept the move let go at a screen's edge:" << content;
    });
    connect(d->nativeUtils, &KelNativeWindowUtils::resizeByUserFinished, this,
            [this] { d->userMoveResizeFinished(false); });
    // Qt names no one-way maximize.
    connect(d->nativeUtils, &KelNativeWindowUtils::maximizedOrientationsChanged, this,
            [this] { d->followRecordStates(); });
    // The translucency a native window is made with follows the outline and
    // the shadow until it is made, however early that is.
    connect(d->nativeUtils->windowFrame(), &KelWindowFrame::outlineChanged, this, [this] {
        d->checkTranslucentBackground();
        d->updateOutlineMask();
    });
    connect(d->nativeUtils->windowFrame(), &KelWindowFrame::shadowRadiusChanged, this,
            [this] { d->checkTranslucentBackground(); });
    connect(d->nativeUtils, &KelNativeWindowUtils::shadowMarginsChanged, this,
            [this](const QMargins &margins, const QMargins &, bool keepContent) {
                d->applyShadowMargins(margins, keepContent);
            });
    // The edge is drawn differently with and without a compositing manager.
    if (auto *compositing = KelPlatform::CompositingManager::instance()) {
        connect(compositing, &KelPlatform::CompositingManager::runningChanged, this, [this] {
            d->updateOutlineMask();
            update();
        });
    }

    if (!objectName.isEmpty())
        d->restoreGeometryEarly(objectName);
    if (!d->geometryRestoredEarly)
        d->placeOnParentScreen();

    d->buildWidgetTree();

    if (!deferStyle)
        applyStyle();

    connect(this, &KelWidget::hided, d->nativeUtils->windowFrame(),
            &KelWindowFrame::resetAnchorPlacement);
}

KelWindow::KelWindow(WindowParams params, QWidget *parent, ShadowType shadowType, bool deferStyle,
                     const QString &objectName)
    : KelWindow(KelStyle::WT_Window, params, parent, shadowType, deferStyle, objectName)
{ }

KelWindow::~KelWindow() = default;

QWidget *KelWindow::centralWidget() const
{
    return d->centralWidget;
}

KelTitleBar *KelWindow::titleBar() const
{
    return d->titleBar;
}

QWidget *KelWindow::sideBar() const
{
    return d->sideBar;
}

KelWindowFrame *KelWindow::windowFrame() const
{
    return d->nativeUtils->windowFrame();
}

KelNativeWindowUtils *KelWindow::nativeWindowUtils() const
{
    return d->nativeUtils;
}

KelWindow::WindowParams KelWindow::params() const
{
    return d->params;
}

KelWindow::ShadowType KelWindow::shadowType() const
{
    return d->shadowType;
}

void KelWindow::setTitle(const QString &title)
{
    if (d->titleBar)
        d->titleBar->titleLabel()->setText(title);
    // The window manager's task bar and window switcher name the window
    // by the title it draws.
    setWindowTitle(title);
}

void KelWindow::setStaysOnTop(bool on)
{
    KelNativeWindowUtils::setStaysOnTop(this, on);
}

void KelWindow::setShowWithoutActivating(bool on)
{
    KelNativeWindowUtils::setShowWithoutActivating(this, on);
}

void KelWindow::setShowInTaskbar(bool on)
{
    KelNativeWindowUtils::setShowInTaskbar(this, on);
}

void KelWindow::setForceActivation(bool on)
{
    d->forceActivation = on;
}

QMargins KelWindow::shadowMargins() const
{
    return d->shadowMargins();
}

QRect KelWindow::contentGeometry() const
{
    return geometry().marginsRemoved(d->shadowMargins());
}

void KelWindow::setContentGeometry(const QRect &geometry)
{
    setGeometry(geometry.marginsAdded(d->shadowMargins()));
}

QRect KelWindow::contentGeometryOf(const QWidget *window)
{
    if (!window)
        return QRect();
    const auto *kelWindow = qobject_cast<const KelWindow *>(window);
    return kelWindow ? kelWindow->contentGeometry() : window->geometry();
}

bool KelWindow::isInSizeMoveLoop() const
{
    return d->nativeUtils->isInSizeMoveLoop();
}

void KelWindow::setBlocked(bool on)
{
    if (on && !d->blockedOverlay) {
        d->blockedOverlay = new KelWindowBlockedOverlay(this);
        d->blockedOverlay->setMargins(d->shadowMargins());
        d->blockedOverlay->setVisible(d->blocked);
    } else if (!on && d->blockedOverlay) {
        d->blockedOverlay->hide();
        d->blockedOverlay->deleteLater();
        d->blockedOverlay = nullptr;
    }
}

bool KelWindow::hasSavedGeometry() const
{
    KelSettings *settings = kelSettings();
    return !objectName().isEmpty() && settings && settings->contains(geometryKey(objectName()));
}

QByteArray KelWindow::savedGeometry() const
{
    KelSettings *settings = kelSettings();
    if (objectName().isEmpty() || !settings)
        return QByteArray();
    return settings->value(geometryKey(objectName())).toByteArray();
}

void KelWindow::restoreSavedGeometry()
{
    if (d->geometryRestoredEarly)
        return;
    bool restored = false;
    if (hasSavedGeometry()) {
        // The stored geometry is the content's: Qt places and bounds it on the
        // screen as it is, and the margin goes round it after.
        if (!d->shadowMargins().isNull())
            d->applyShadowMargins(QMargins(), true);
        restored = d->restoreStoredGeometry(savedGeometry());
        KelCustomShadow *shadow = d->nativeUtils->customShadow();
        const QMargins margins = shadow ? shadow->margins() : QMargins();
        if (!margins.isNull())
            d->applyShadowMargins(margins, true);
    }
    if (!restored && isHidden())
        centerOnScreen();
}

void KelWindow::saveWindowGeometry()
{
    KelSettings *settings = kelSettings();
    if (!settings || !d->everShown)
        return;
    if (!objectName().isEmpty()) {
        const bool hidden = !isVisible() && !d->storedValueWhenHidden.isEmpty();
        settings->setValue(geometryKey(objectName()),
                           hidden ? d->storedValueWhenHidden : d->storedValue());
        qCInfo(lcKelApp) << describe(this)
                         << "saved geometry, normal content:" << d->normal.settledContent()
                         << (hidden ? "as hidden" : "as shown");
    }
    if (isMainWindow(this))
        settings->setLastScreen(QGuiApplication::screens().indexOf(screen()));
}

void KelWindow::centerOnScreen()
{
    if (isMaximized())
        return;
    if (!testAttribute(Qt::WA_Resized)) {
        adjustSize();
        resize(minimumSize().isEmpty() ? sizeHint() : minimumSize());
    }
    if (d->movedAway())
        return;
    QScreen *target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    QRect geometry = contentGeometry();
    geometry.moveCenter(target->availableGeometry().center());
    setContentGeometry(geometry);
}

void KelWindow::showWithStrategy(ShowStrategy strategy)
{
    QWidget *parentWindow = parentWidget() ? parentWidget()->window() : nullptr;
    if (parentWindow && strategy == CenteredOnParent) {
        if (parentWindow->isMinimized())
            parentWindow->setWindowState(parentWindow->windowState() & ~Qt::WindowMinimized);
        if (parentWindow->isHidden()) {
            parentWindow->show();
            parentWindow->raise();
        }
    }
    if (isMinimized())
        KelPlatform::requestWindowState(this, windowState() & ~Qt::WindowMinimized);

    if (isHidden()) {
        d->prepareToShow();
        if (!(d->params & Resizable)) {
            if (!testAttribute(Qt::WA_WState_Created) && !parentWidget() && hasHeightForWidth()) {
                d->checkTranslucentBackground();
                winId();
            }
            if (!testAttribute(Qt::WA_Resized))
                resize(preferredShowSize().grownBy(d->shadowMargins()));
        } else if (strategy != NoChange) {
            // The size show() would settle on, so that the window is centred
            // on what it shows.
            ensurePolished();
            KelUtils::activateLayoutsRecursively(this);
            if (!testAttribute(Qt::WA_Resized))
                adjustSize();
        }
        // Placed before it is mapped: a window manager may keep the first
        // position it sees and ignore a move that follows the map.
        if (strategy != NoChange)
            d->placeByStrategy(strategy);
        show();
    }
    // Again once shown, in case showing changed its size.
    if (strategy != NoChange)
        d->placeByStrategy(strategy);

    raise();
    if (testAttribute(Qt::WA_ShowWithoutActivating))
        return;
    if (d->forceActivation) {
        KelNativeWindowUtils::forcedActivateWindow(this);
        return;
    }
    if (!isActiveWindow())
        activateWindow();
}

void KelWindow::showAnimated()
{
    if (isHidden()) {
        setWindowOpacity(0.01);
        showWithStrategy(parentWidget() && !d->movedAway() ? CenteredOnParent : NoChange);
    }
    d->opacityAnimator()->animateOpacity(1.0, true, kelStyle()->metric(FadeDurationMetric));
}

void KelWindow::setVisibleAnimated(bool visible, bool animated, int durationMs)
{
    if (durationMs < 0 && animated)
        durationMs = kelStyle()->metric(FadeDurationMetric);
    if (visible && isHidden()) {
        if (animated)
            setWindowOpacity(0.01);
        showWithStrategy(parentWidget() && !d->movedAway() ? CenteredOnParent : NoChange);
    }
    d->opacityAnimator()->animateOpacity(visible ? 1.0 : 0.0, animated, qMax(0, durationMs));
}

void KelWindow::fadeOut()
{
    d->opacityAnimator()->animateOpacity(0.0, true, kelStyle()->metric(FadeDurationMetric));
}

void KelWindow::animateGeometry(const QRect &geometry, bool animated, int durationMs)
{
    if (durationMs < 0 && animated)
        durationMs = kelStyle()->metric(GeometryDurationMetric);
    d->geometryAnimator()->animateGeometry(geometry.marginsAdded(d->shadowMargins()), animated,
                                           qMax(0, durationMs));
}

int KelWindow::placeBesideRect(const QRect &anchor, int edge, int alignment, bool animated,
                               const QPoint &offset, int step)
{
    KelWindowFrame *frame = windowFrame();
    const QSize size = preferredShowSize();
    frame->setAnchorPlacement(edge, alignment);
    auto placed = [&](int side) {
        const QRect rect = KelUtils::alignedRect(anchor, QRect(QPoint(), size), Qt::Edge(side),
                                                 Qt::AlignmentFlag(alignmentAlong(side, alignment)),
                                                 offset);
        return KelUtils::placeOnScreen(rect, step);
    };
    QRect rect = placed(edge);
    const bool fits = !rect.intersects(anchor);
    int opposite = edge;
    switch (edge) {
    case Qt::TopEdge:
        opposite = Qt::BottomEdge;
        break;
    case Qt::BottomEdge:
        opposite = Qt::TopEdge;
        break;
    case Qt::LeftEdge:
        opposite = Qt::RightEdge;
        break;
    case Qt::RightEdge:
        opposite = Qt::LeftEdge;
        break;
    default:
        break;
    }
    if (!fits) {
        const QRect flipped = placed(opposite);
        if (!flipped.intersects(anchor)) {
            rect = flipped;
            frame->setAnchorPlacement(opposite, alignment);
        } else {
            frame->resetAnchorPlacement();
        }
    }
    if (isVisible()) {
        animateGeometry(rect, true, kelStyle()->metric(GeometryDurationMetric));
    } else {
        // The margin is known once the window is about to show.
        d->prepareToShow();
        setContentGeometry(rect);
        setVisibleAnimated(true, animated);
    }
    return fits ? edge : opposite;
}

QSize KelWindow::preferredShowSize()
{
    KelUtils::activateLayoutsRecursively(this);
    {
        // Rendering once lets layouts that settle while painting settle.
        QPixmap discarded(size().expandedTo(QSize(1, 1)));
        render(&discarded);
    }
    const QSize hint = sizeHint();
    const int width = qBound(minimumWidth(), hint.width(), maximumWidth());
    const int height = hasHeightForWidth() ? heightForWidth(width) : hint.height();
    const QSize size(width, qBound(minimumHeight(), height, maximumHeight()));
    return size.shrunkBy(d->shadowMargins());
}

void KelWindow::translateUi()
{
    qCInfo(lcKelApp) << "Retranslate" << describe(this);
    if (d->titleBar)
        d->titleBar->retranslate();
}

void KelWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        d->prepareToShow();
    KelWidget::setVisible(visible);
}

bool KelWindow::hasHeightForWidth() const
{
    if (d->nativeUtils->isSystemMoveInProgress())
        return false;
    return KelWidget::hasHeightForWidth();
}

void KelWindow::applyStyle()
{
    kelStyle()->applyWindowStyle(this, hasStyleId() ? styleId() : 0);
}

bool KelWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        if (isEnabled()) {
            d->hovered = true;
            emit hovered();
        }
        break;
    case QEvent::Leave:
        d->hovered = false;
        emit leaved();
        break;
    case QEvent::WindowBlocked:
        d->blocked = true;
        if (d->blockedOverlay)
            d->blockedOverlay->show();
        break;
    case QEvent::WindowUnblocked:
        d->blocked = false;
        if (d->blockedOverlay)
            d->blockedOverlay->hide();
        break;
    case QEvent::WindowActivate:
        // A window manager may give the focus to a window that a modal
        // dialog blocks, as openbox does on a click in it; the keyboard
        // belongs to the dialog, as it does under Windows.
        if (d->blocked)
            d->passActivationToModal();
        break;
    case QEvent::WindowStateChange:
        if (d->titleBar)
            d->titleBar->setVisible(true);
        d->onWindowStateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState(),
                                event->spontaneous());
        // A window manager restarting maps a window by the state it asked
        // for first; a window back from minimized asks for none.
        if ((static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized)
            && !isMinimized())
            KelPlatform::clearIconicStart(this);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        d->recordNormalContent(event->spontaneous());
        break;
    case QEvent::Hide:
        if (!objectName().isEmpty())
            d->storedValueWhenHidden = d->storedValue();
        // Hidden, not minimized: shown again, the window is the one it was.
        if (isHidden())
            d->normal.hidden(windowState());
        break;
    case QEvent::Show:
        d->everShown = true;
        d->storedContentUnfitted = false;
        if (d->outlineMaskPending)
            d->updateOutlineMask();
        break;
    case QEvent::WindowTitleChange:
        // The bar draws the title; a window that only names itself to the
        // system still shows its name.
        if (d->titleBar && !windowTitle().isEmpty())
            d->titleBar->titleLabel()->setText(windowTitle());
        break;
    case QEvent::WinIdChange:
        QObject::disconnect(d->screenChangedConnection);
        if (QWindow *handle = windowHandle()) {
            d->screenChangedConnection = connect(handle, &QWindow::screenChanged, this,
                                                 [this](QScreen *s) { d->onScreenChanged(s); });
            d->onScreenChanged(handle->screen());
        }
        break;
    default:
        if (event->type() == KelPlatform::leavingNormalStateEventType()) {
            d->normal.setMinimumSize(d->minimumContentSize());
            d->normal.fillingStateAsked(contentGeometry(), d->hasFillingSize());
        }
        break;
    }
    return KelWidget::event(event);
}

void KelWindow::mousePressEvent(QMouseEvent *event)
{
    if ((d->params & Movable) && event->button() == Qt::LeftButton && !isMaximized()
        && !isFullScreen()) {
        d->pressPending = true;
        d->pressPoint = event->globalPos();
        event->accept();
        return;
    }
    KelWidget::mousePressEvent(event);
}

void KelWindow::mouseReleaseEvent(QMouseEvent *event)
{
    d->pressPending = false;
    KelWidget::mouseReleaseEvent(event);
}

void KelWindow::mouseMoveEvent(QMouseEvent *event)
{
    // A move without the button: its release went elsewhere.
    if (d->pressPending && !(event->buttons() & Qt::LeftButton))
        d->pressPending = false;
    if (d->pressPending && (event->globalPos() - d->pressPoint).manhattanLength() > DragThreshold) {
        d->pressPending = false;
        // Refused when the button is up on the display by now: the events
        // were read late, and the drag is over.
        KelNativeWindowUtils::startSystemMove(this);
        event->accept();
        return;
    }
    KelWidget::mouseMoveEvent(event);
}

void KelWindow::keyPressEvent(QKeyEvent *event)
{
    // Pressing Ctrl or Alt again between letters, as typing the word as
    // chords does, neither adds to the word nor breaks it; a letter typed
    // without both does.
    if (isModifierKey(event->key())) {
        KelWidget::keyPressEvent(event);
        return;
    }
    const bool ctrlAlt = event->modifiers() == (Qt::ControlModifier | Qt::AltModifier);
    if (!ctrlAlt || event->text().isEmpty()) {
        d->maintenanceKeys.clear();
        KelWidget::keyPressEvent(event);
        return;
    }
    d->maintenanceKeys += QKeySequence(event->key()).toString(QKeySequence::PortableText);
    if (!MaintenanceAccessWord.startsWith(d->maintenanceKeys, Qt::CaseInsensitive)) {
        d->maintenanceKeys.clear();
        KelWidget::keyPressEvent(event);
        return;
    }
    if (d->maintenanceKeys.compare(MaintenanceAccessWord, Qt::CaseInsensitive) == 0) {
        toggleMaintenanceMode();
        d->maintenanceKeys.clear();
    }
    event->accept();
}

void KelWindow::paintEvent(QPaintEvent *)
{
    KelWindowFrame *frame = windowFrame();
    int borderWidth = frame->borderWidth();
    QColor borderColor = frame->borderColor();
    // Without a compositing manager there is no shadow to show where the
    // window ends, so a frameless window draws at least a hairline.
    if (borderWidth == 0 && !isMaximized() && !isFullScreen() && !d->nativeUtils->usesDwmShadow()
        && !KelPlatform::CompositingManager::isRunning()) {
        borderWidth = NoCompositorBorderWidth;
        if (borderColor.alpha() == 0)
            borderColor = kelStyle()->color(KelStyle::CL_Window_Border);
    }
    if (frame->dimInactiveBorder() && !isActiveWindow())
        borderColor.setAlphaF(borderColor.alphaF() * InactiveBorderAlpha);

    KelPaintContext ctx(this);
    const double ratio = ctx.devicePixelRatio();
    QRectF rect = ctx.rect();
    const QSize client = d->nativeUtils->clientSize();
    if (client.width() < rect.right() * ratio)
        rect.setRight(rect.right() - 1.0 / ratio);
    if (client.height() < rect.bottom() * ratio)
        rect.setBottom(rect.bottom() - 1.0 / ratio);
    const QMargins margins = d->shadowMargins();
    if (!margins.isNull()) {
        d->nativeUtils->customShadow()->paint(&ctx);
        rect = rect.marginsRemoved(QMarginsF(margins));
    }

    QPen pen(Qt::NoPen);
    if (borderWidth > 0)
        pen = QPen(borderColor, qRound(borderWidth * ratio) / ratio, Qt::SolidLine, Qt::SquareCap,
                   Qt::MiterJoin);
    const QBrush brush = palette().brush(backgroundRole());

    d->checkTranslucentBackground();

    if (!d->nativeUtils->usesDwmShadow() && frame->shapeFunction()) {
        ctx.setPen(pen);
        ctx.setBrush(brush);
        ctx.setRenderHint(QPainter::Antialiasing);
        ctx.translate(rect.topLeft());
        ctx.drawPath(frame->outline(rect.size(), 1.0));
        return;
    }
    if (brush.style() != Qt::NoBrush) {
        ctx.setPen(Qt::NoPen);
        ctx.setBrush(brush);
        KelPainting::drawFramePath(&ctx, rect, frame->cornerRadii());
    }
    if (pen.style() != Qt::NoPen) {
        ctx.setPen(pen);
        ctx.setBrush(Qt::NoBrush);
        KelPainting::drawFramePath(&ctx, rect, frame->cornerRadii());
    }
}

void KelWindow::resizeEvent(QResizeEvent *event)
{
    KelWidget::resizeEvent(event);
    d->takeLimitsWhenLargeEnough();
    d->updateOutlineMask();
}

bool KelWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    // Qt drops the close of a window that a modal window blocks without a
    // word; the log says why the window stayed.
    if (d->blocked && KelPlatform::isCloseRequest(eventType, message, windowHandle())) {
        qCInfo(lcKelApp) << "Close of" << describe(this) << "refused: the modal"
                         << describe(QApplication::activeModalWidget()) << "blocks it";
    }
    if (d->nativeUtils->nativeEvent(eventType, message, result))
        return true;
    return KelWidget::nativeEvent(eventType, message, result);
}

#include "moc_kelwindow.cpp"
