/*
 * Shows toast notifications stacked upward from the bottom-right corner of the primary screen's
 * available area, each in its own top-most window that is kept out of the taskbar and does not
 * take focus. showNotification() numbers a toast, builds its window, labels, close button and hide
 * timer in Private::create(), then places it and slides it in with Private::show(). The timer
 * starts when the window reports that it showed; when it runs out it calls hide(), which fades the
 * window out, and the window's hided signal then makes Private::remove() drop the record and close
 * the window. The manager filters each toast window's events so that hovering pauses the timer and
 * a left click without a drag emits clicked().
 */
#include "windows/kelnotificationmanager.h"

#include "kelui.h"
#include "styles/kelstyle.h"
#include "utils/kelfontutils.h"
#include "utils/kelkitlogging.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "windows/kelnativewindowutils.h"
#include "windows/kelwindow.h"

#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Style ids, metrics and margins read from kelStyle() each time a toast is built or placed, so a
// style change applies to later toasts only.
constexpr int ToastWindowStyleId = KelStyle::WT_Notification;
constexpr int CloseButtonStyleId = KelStyle::WT_Button_Icon;
constexpr int CloseIconId = KelStyle::IC_Close;
constexpr int FadeDurationMetric = KelStyle::M_FadeDuration;
constexpr int GridHorizontalSpacingMetric = KelStyle::M_Notification_HSpacing;
constexpr int GridVerticalSpacingMetric = KelStyle::M_Notification_VSpacing;
constexpr int TitleFontMetric = KelStyle::M_Notification_TitleFontSize;
constexpr int TextFontMetric = KelStyle::M_Notification_TextFontSize;
constexpr int ScreenDistanceMarginsId = KelStyle::MG_Notification_ScreenDistance;
constexpr int ContentMarginsId = KelStyle::MG_Notification_Content;
// A toast slides in from this far below its place.
constexpr int SlideDistance = 32;
// Display time used when a caller passes no positive duration; the fade time is added on top of
// it.
constexpr int DefaultMessageDurationMs = 5000;

// Ids start at 1 and grow with each toast, and the counter is shared by every manager in the
// process, so an id is never reused while the program runs.
int nextNotificationId()
{
    static int lastId = 0;
    return ++lastId;
}

// Word wrap lets long text grow the toast's height rather than its width.
KelLabel *makeLabel(QWidget *parent, const QString &text, int fontMetric)
{
    auto *label = new KelLabel(parent);
    label->setText(text);
    label->setWordWrap(true);
    KelUtils::setWidgetFont(label, kelStyle()->metric(fontMetric), QFont::Normal,
                            KelUtils::defaultFontFamily());
    return label;
}

} // namespace

class KelNotificationManager::Private
{
public:
    // One shown or showing toast; owned by the notifications vector, while its widgets belong to
    // its window.
    struct Notification
    {
        int id = 0;
        // The QPointer members turn null when the window and its children are deleted, so every
        // use checks them first.
        QPointer<KelWindow> window;
        QPointer<KelLabel> title;
        QPointer<KelLabel> text;
        QPointer<QTimer> hideTimer;
        // Global position of a left press, kept to tell a click from a drag on release.
        QPoint pressPosition;
        bool pressed = false;
        // Where the toast comes to rest; it is still sliding while its
        // window is elsewhere.
        QRect place;
    };

    // Both return null when nothing matches; the second one matches by window, as the event filter
    // needs.
    Notification *find(int id) const;
    Notification *find(const QObject *window) const;
    void create(int id, const QString &title, const QString &text, int durationSeconds);
    void show(Notification *notification);
    int stackTop(int bottom) const;
    void remove(int id);

    KelNotificationManager *q = nullptr;
    std::vector<std::unique_ptr<Notification>> notifications;
};

KelNotificationManager::Private::Notification *KelNotificationManager::Private::find(int id) const
{
    for (const auto &notification : notifications) {
        if (notification->id == id)
            return notification.get();
    }
    return nullptr;
}

KelNotificationManager::Private::Notification *KelNotificationManager::Private::find(
        const QObject *window) const
{
    for (const auto &notification : notifications) {
        if (notification->window == window)
            return notification.get();
    }
    return nullptr;
}

// Builds a toast without showing it: the caller must call show() afterwards.
void KelNotificationManager::Private::create(int id, const QString &title, const QString &text,
                                             int durationSeconds)
{
    auto notification = std::make_unique<Notification>();
    notification->id = id;

    auto *window = new KelWindow(ToastWindowStyleId, KelWindow::WindowParams(), nullptr,
                                 KelWindow::Custom_D2D_Compatible, false,
                                 QStringLiteral("KelNotificationWindow_%1").arg(id));
    notification->window = window;
    KelNativeWindowUtils::setStaysOnTop(window, true);
    KelNativeWindowUtils::setShowWithoutActivating(window, true);
    KelNativeWindowUtils::setShowInTaskbar(window, false);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A toast going away must never end the program.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setFocusPolicy(Qt::NoFocus);
    // The manager sees the window's events through eventFilter().
    window->installEventFilter(q);

    QWidget *central = window->centralWidget();
    notification->title = makeLabel(central, title, TitleFontMetric);
    notification->text = makeLabel(central, text, TextFontMetric);

    // A duration below 1 second, zero or negative included, falls back to messageDuration(); for
    // example, 3 gives 3000 ms and 0 gives 5000 ms.
    const int displayMs = durationSeconds >= 1 ? durationSeconds * 1000 : messageDuration();
    auto *timer = new QTimer(window);
    timer->setObjectName(QStringLiteral("KelNotificationHideTimer"));
    timer->setSingleShot(true);
    // The fade time is added so the toast stays fully visible for the whole display time; with a
    // 200 ms fade and 5000 ms display the interval is 5200 ms.
    timer->setInterval(kelStyle()->metric(FadeDurationMetric) + displayMs);
    notification->hideTimer = timer;

    auto *close = new KelButton(CloseButtonStyleId, kelStyle()->iconPath(CloseIconId), central);
    close->setObjectName(QStringLiteral("KelNotificationCloseButton"));
    close->setContentsMargins(QMargins(2, 2, 2, 2));
    close->setColorizeIcon(true);

    auto *grid = new QGridLayout(central);
    grid->setContentsMargins(kelStyle()->margins(ContentMarginsId));
    grid->setHorizontalSpacing(kelStyle()->metric(GridHorizontalSpacingMetric));
    grid->setVerticalSpacing(kelStyle()->metric(GridVerticalSpacingMetric));
    grid->addWidget(notification->title, 0, 0);
    grid->addWidget(close, 0, 1, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(notification->text, 1, 0, 1, 2);
    // Only the button's column stretches, which pushes the close button to the right edge while
    // the title keeps its natural width.
    grid->setColumnStretch(1, 1);

    // Every action captures the id rather than the Notification pointer, and hide() looks it up
    // again, so an action on a removed toast does nothing.
    connect(close, &KelButton::clicked, q, [this, id] { q->hide(id); });
    connect(notification->text, &QLabel::linkActivated, q, [this, id](const QString &link) {
        qCDebug(lcKelApp) << "Notification id:" << id << "Link activated:" << link
                          << "Emit linkActivated() and hide notification";
        if (KelUi *ui = kelUi())
            ui->openLink(link);
        q->hide(id);
    });
    // Timer is the context, so this connection dies with the timer, and each new showing restarts
    // the full interval.
    connect(window, &KelWidget::showed, timer, [id, timer] {
        qCDebug(lcKelApp) << "Notification id:" << id << "Timer start:" << timer->interval();
        timer->start();
    });
    connect(timer, &QTimer::timeout, q, [this, id] {
        qCDebug(lcKelApp) << "Notification id:" << id << "Timeout";
        q->hide(id);
    });
    // Any hide, whether from the timer, the close button, a link or a click, ends with the record
    // being dropped.
    connect(window, &KelWidget::hided, q, [this, id] {
        qCDebug(lcKelApp) << "Notification id:" << id << "Window hided, remove notification";
        remove(id);
    });

    notifications.push_back(std::move(notification));
    qCDebug(lcKelApp) << "Notification created. Id:" << id;
}

// Returns the smallest top of all visible toasts, or bottom when none is visible, so a new toast
// is placed above every toast already on screen.
int KelNotificationManager::Private::stackTop(int bottom) const
{
    int top = bottom;
    for (const auto &notification : notifications) {
        const KelWindow *window = notification->window;
        if (!window || !window->isVisible())
            continue;
        // A toast counts where it rests, also while it slides in, so toasts
        // shown in quick succession do not overlap. Its window's position is
        // no measure: while the window manager takes the window in, it can
        // report one far from the toast's.
        top = std::min(top,
                       notification->place.isValid() ? notification->place.top()
                                                     : window->contentGeometry().y());
    }
    return top;
}

// Does nothing when the window is gone or already shown, so a toast is placed once.
void KelNotificationManager::Private::show(Notification *notification)
{
    KelWindow *window = notification->window;
    if (!window || window->isVisible())
        return;
    qCDebug(lcKelApp) << "Notification id:" << notification->id << "Show";
    // The window is sized to its preferred content plus its shadow, so the content geometry read
    // below excludes the shadow.
    window->resize(window->preferredShowSize().grownBy(window->shadowMargins()));
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen there is nowhere to stack, and the toast shows wherever the window
    // happens to be.
    if (!screen) {
        window->showAnimated();
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins margins = kelStyle()->margins(ScreenDistanceMarginsId);
    QRect place(QPoint(), window->contentGeometry().size());
    place.moveRight(available.right() - margins.right());
    // With available bottom 1039 and bottom margin 10, the first toast ends at 1029; if it is 80
    // high its top is 950, so the next one ends at 940.
    place.moveBottom(stackTop(available.bottom()) - margins.bottom());
    notification->place = place;
    // The window starts SlideDistance below its place and animates up into it.
    window->setContentGeometry(place.translated(0, SlideDistance));
    window->showAnimated();
    window->animateGeometry(place, true);
}

// Removing an id that is not found is a no-op.
void KelNotificationManager::Private::remove(int id)
{
    const auto found = std::find_if(notifications.begin(), notifications.end(),
                                    [id](const auto &n) { return n->id == id; });
    if (found == notifications.end())
        return;
    // The window pointer is copied before erase() destroys the record; erasing first means that if
    // closing leads back here, the id is no longer found.
    const QPointer<KelWindow> window = (*found)->window;
    notifications.erase(found);
    if (window)
        window->close();
}

KelNotificationManager::KelNotificationManager(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    qCDebug(lcKelApp) << "Instance created";
}

// The windows are copied out first because closing one can lead to remove(), which changes
// d->notifications during the loop.
KelNotificationManager::~KelNotificationManager()
{
    QList<QPointer<KelWindow>> windows;
    for (const auto &notification : d->notifications)
        windows.prepend(notification->window);
    for (const QPointer<KelWindow> &window : windows) {
        if (window) {
            // The filter is removed first so a closing window no longer calls into the manager
            // being destroyed.
            window->removeEventFilter(this);
            window->close();
        }
    }
}

// Returns the new toast's id, to be used with hide() and clicked().
int KelNotificationManager::showNotification(const QString &title, const QString &text,
                                             int durationSeconds)
{
    const int id = nextNotificationId();
    d->create(id, title, text, durationSeconds);
    d->show(d->find(id));
    return id;
}

// Ignores unknown ids and toasts already hidden; removal follows the window's hided signal, not
// this call.
void KelNotificationManager::hide(int notificationId)
{
    Private::Notification *notification = d->find(notificationId);
    if (!notification || !notification->window || !notification->window->isVisible())
        return;
    qCDebug(lcKelApp) << "Notification id:" << notificationId << "hide";
    notification->window->fadeOut();
}

// Duration in milliseconds for toasts shown without one.
int KelNotificationManager::messageDuration()
{
    return DefaultMessageDurationMs;
}

// Every event is passed on, so the window still gets the events it watches here.
bool KelNotificationManager::eventFilter(QObject *watched, QEvent *event)
{
    Private::Notification *notification = d->find(watched);
    if (!notification)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    // Hovering pauses the countdown; leaving restarts it with the full interval, not the time that
    // was left.
    case QEvent::Enter:
        if (notification->hideTimer)
            notification->hideTimer->stop();
        break;
    case QEvent::Leave:
        if (notification->hideTimer)
            notification->hideTimer->start();
        break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a press with the left button alone counts, so chords never become clicks.
        if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton) {
            notification->pressPosition = mouse->globalPos();
            notification->pressed = true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !notification->pressed)
            break;
        notification->pressed = false;
        // A release closer than the platform's drag distance is a click; for example, with a drag
        // distance of 10, a move of 3 right and 4 down (7) still counts.
        const int distance = (mouse->globalPos() - notification->pressPosition).manhattanLength();
        if (distance < QApplication::startDragDistance()) {
            // The id is copied before emitting because a slot connected to clicked() may remove
            // the record that notification points to.
            const int id = notification->id;
            emit clicked(id);
            hide(id);
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_kelnotificationmanager.cpp"
