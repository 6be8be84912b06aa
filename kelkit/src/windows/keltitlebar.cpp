/*
 * Builds a window's custom title bar: an app icon, a title label, left and right containers for
 * caller widgets, and minimize, maximize, restore and close buttons, all in one horizontal row.
 * Clicking a button asks the platform layer to change the watched window's state, or closes the
 * window. An event filter on that window swaps maximize and restore when its state changes.
 * Spacers beside a centred title are sized so that both sides of the title match in width.
 * Container resizes and each show recompute the spacers, and setButtons() picks which buttons may
 * appear.
 */
#include "windows/keltitlebar.h"

#include "styles/kelstyle.h"
#include "utils/kelwidgetsutils.h"
#include "widgets/kelbutton.h"
#include "widgets/keliconwidget.h"
#include "widgets/kellabel.h"
#include "windows/platform/windowhints.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

// Private holds the bar's child widgets, which are all parented to the bar, the button mask and
// the watched window.
class KelTitleBar::Private
{
public:
    void updateButtons();
    void updateSpacers();
    KelButton *makeButton(int styleId, int iconId, const char *objectName);

    KelTitleBar *q = nullptr;
    // Mask of MinimizeButton, MaximizeButton and CloseButton bits; it starts at 0, so every button
    // stays hidden until setButtons().
    int buttons = 0;
    // A QPointer, so it reads null once the window is destroyed; each click handler checks it
    // before acting.
    QPointer<QWidget> window;
    QHBoxLayout *layout = nullptr;
    KelIconWidget *appIcon = nullptr;
    KelLabel *title = nullptr;
    QWidget *leftContainer = nullptr;
    QWidget *rightContainer = nullptr;
    QHBoxLayout *leftLayout = nullptr;
    QHBoxLayout *rightLayout = nullptr;
    QWidget *leftSpacer = nullptr;
    QWidget *rightSpacer = nullptr;
    KelButton *minimizeButton = nullptr;
    KelButton *maximizeButton = nullptr;
    KelButton *restoreButton = nullptr;
    KelButton *closeButton = nullptr;
};

KelButton *KelTitleBar::Private::makeButton(int styleId, int iconId, const char *objectName)
{
    auto *button = new KelButton(styleId, kelStyle()->iconPath(iconId), q);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

void KelTitleBar::Private::updateButtons()
{
    const bool full = window && (window->isMaximized() || window->isFullScreen());
    // Maximize and restore share the MaximizeButton bit: when it is set, exactly one of them
    // shows, chosen by whether the window fills the screen. Without a window, full is false and
    // maximize is the one shown.
    const QPair<KelButton *, bool> visibility[] = {
            {minimizeButton, bool(buttons & MinimizeButton)},
            {maximizeButton, (buttons & MaximizeButton) && !full},
            {restoreButton, (buttons & MaximizeButton) && full},
            {closeButton, bool(buttons & CloseButton)},
    };
    // Hidden first: with maximize and restore shown at once for a moment,
    // the window's minimum width, which the window manager may take, would
    // grow by a button.
    for (const auto &button : visibility) {
        if (!button.second)
            button.first->setVisible(false);
    }
    for (const auto &button : visibility) {
        if (button.second)
            button.first->setVisible(true);
    }
    // Hiding or showing buttons changes the right side's width, so the spacers are rebalanced.
    updateSpacers();
}

void KelTitleBar::Private::updateSpacers()
{
    // Balancing is done only for a horizontally centred title; otherwise both spacers shrink to
    // zero width.
    if (!(title->alignment() & Qt::AlignHCenter)) {
        leftSpacer->setFixedWidth(0);
        rightSpacer->setFixedWidth(0);
        return;
    }
    // leftEnd includes the icon's x offset, so any left margin of the layout counts towards the
    // left side.
    const int leftEnd = appIcon->x() + qMax(0, appIcon->sizeHint().width())
            + qMax(0, leftContainer->sizeHint().width());
    int rightWidth = 0;
    const QWidget *rightSide[] = {rightContainer, minimizeButton, maximizeButton, restoreButton,
                                  closeButton};
    // Null or hidden widgets add nothing. A widget with a Fixed horizontal policy counts its
    // current width, and any other counts its size hint.
    for (const QWidget *widget : rightSide) {
        if (!widget || widget->isHidden())
            continue;
        const bool fixed = widget->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
        rightWidth += qMax(0, fixed ? widget->width() : widget->sizeHint().width());
    }
    // One spacer takes the difference and the other takes zero. For example, leftEnd 40 and
    // rightWidth 130 give a left spacer of 90 and a right spacer of 0, so both sides measure 130.
    leftSpacer->setFixedWidth(qMax(0, rightWidth - leftEnd));
    rightSpacer->setFixedWidth(qMax(0, leftEnd - rightWidth));
}

KelTitleBar::KelTitleBar(QWidget *window) : KelFrame(-1, window), d(std::make_unique<Private>())
{
    d->q = this;
    d->window = window;
    setObjectName(QStringLiteral("KelTitleBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // A layout that KelFrame already set up is reused if it is a QHBoxLayout; otherwise a new one
    // is made with no margins or spacing.
    d->layout = qobject_cast<QHBoxLayout *>(layout());
    if (!d->layout) {
        d->layout = new QHBoxLayout(this);
        d->layout->setContentsMargins(0, 0, 0, 0);
        d->layout->setSpacing(0);
    }

    d->appIcon = new KelIconWidget(this);
    d->appIcon->setObjectName(QStringLiteral("KelAppIcon"));
    d->appIcon->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    d->appIcon->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    d->title = new KelLabel(this);
    d->title->setObjectName(QStringLiteral("KelTitle"));
    d->title->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    d->title->setAlignment(Qt::AlignCenter);

    // Each container gets the bar as event filter, so that widgets added to it later, which resize
    // it, rebalance the spacers.
    auto makeContainer = [this](const char *name, QHBoxLayout **containerLayout) {
        auto *container = new QWidget(this);
        container->setObjectName(QLatin1String(name));
        container->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        *containerLayout = new QHBoxLayout(container);
        (*containerLayout)->setContentsMargins(0, 0, 0, 0);
        container->installEventFilter(this);
        return container;
    };
    d->leftContainer = makeContainer("KelLeftWidgetsContainer", &d->leftLayout);
    d->rightContainer = makeContainer("KelRightWidgetsContainer", &d->rightLayout);

    d->leftSpacer = new QWidget(this);
    d->leftSpacer->setObjectName(QStringLiteral("KelLeftSpacer"));
    d->rightSpacer = new QWidget(this);
    d->rightSpacer->setObjectName(QStringLiteral("KelRightSpacer"));

    d->minimizeButton = d->makeButton(KelStyle::WT_TitleBar_Minimize,
                                      KelStyle::IC_TitleBar_Minimize, "KelMinimizeButton");
    d->maximizeButton = d->makeButton(KelStyle::WT_TitleBar_Maximize,
                                      KelStyle::IC_TitleBar_Maximize, "KelMaximizeButton");
    d->restoreButton = d->makeButton(KelStyle::WT_TitleBar_Restore, KelStyle::IC_TitleBar_Restore,
                                     "KelRestoreButton");
    d->closeButton = d->makeButton(KelStyle::WT_TitleBar_Close, KelStyle::IC_TitleBar_Close,
                                   "KelCloseButton");

    // From left to right: icon, left container, left spacer, title, right spacer, right container,
    // then the buttons.
    d->layout->addWidget(d->appIcon);
    d->layout->addWidget(d->leftContainer, 1);
    d->layout->addWidget(d->leftSpacer);
    d->layout->addWidget(d->title);
    d->layout->addWidget(d->rightSpacer);
    d->layout->addWidget(d->rightContainer, 1);
    // The buttons take no stretch and sit at the top of the bar.
    for (KelButton *button :
         {d->minimizeButton, d->maximizeButton, d->restoreButton, d->closeButton})
        d->layout->addWidget(button, 0, Qt::AlignTop);

    connect(d->closeButton, &KelButton::clicked, this, [this] {
        if (d->window)
            d->window->close();
    });
    // The buttons show the state the window manager grants, not the one
    // asked for.
    connect(d->restoreButton, &KelButton::clicked, this, [this] {
        if (d->window)
            KelPlatform::requestWindowState(d->window,
                                            d->window->windowState()
                                                    & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    });
    connect(d->maximizeButton, &KelButton::clicked, this, [this] {
        if (d->window)
            KelPlatform::requestWindowState(d->window,
                                            d->window->windowState() | Qt::WindowMaximized);
    });
    // For a modal window, minimizing acts on its top-level owner window instead of the window
    // itself.
    connect(d->minimizeButton, &KelButton::clicked, this, [this] {
        if (!d->window)
            return;
        // A modal window takes its whole application down with it.
        QWidget *window = d->window->isModal() ? KelUtils::topLevelOwnerWindow(d->window)
                                               : d->window.data();
        KelPlatform::requestWindowState(window, window->windowState() | Qt::WindowMinimized);
    });

    // The filter follows the window's state changes so that maximize and restore swap.
    if (window)
        window->installEventFilter(this);
    // The buttons are set up before the tooltips; with the mask still 0, every button starts
    // hidden.
    d->updateButtons();
    retranslate();
}

KelTitleBar::~KelTitleBar() = default;

KelIconWidget *KelTitleBar::appIcon() const
{
    return d->appIcon;
}

KelLabel *KelTitleBar::titleLabel() const
{
    return d->title;
}

QHBoxLayout *KelTitleBar::leftWidgetsLayout() const
{
    return d->leftLayout;
}

QHBoxLayout *KelTitleBar::rightWidgetsLayout() const
{
    return d->rightLayout;
}

// The restore button cannot be fetched here, and a MaximizeButton request returns the maximize
// button even while restore is showing. Any other value returns null.
KelButton *KelTitleBar::button(int kind) const
{
    switch (kind) {
    case MinimizeButton:
        return d->minimizeButton;
    case MaximizeButton:
        return d->maximizeButton;
    case CloseButton:
        return d->closeButton;
    default:
        return nullptr;
    }
}

// The mask is stored as given and applied at once.
void KelTitleBar::setButtons(int mask)
{
    d->buttons = mask;
    d->updateButtons();
}

int KelTitleBar::buttons() const
{
    return d->buttons;
}

// The tooltips are translated in the "Application" context; call this again after the language
// changes to refresh them.
void KelTitleBar::retranslate()
{
    d->minimizeButton->setToolTip(QCoreApplication::translate("Application", "Minimize"));
    d->maximizeButton->setToolTip(QCoreApplication::translate("Application", "Maximize"));
    d->restoreButton->setToolTip(QCoreApplication::translate("Application", "Restore"));
    d->closeButton->setToolTip(QCoreApplication::translate("Application", "Close"));
}

// Both cases pass the event on to KelFrame afterwards, so the filter never consumes an event.
bool KelTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize
        && (watched == d->leftContainer || watched == d->rightContainer))
        d->updateSpacers();
    else if (event->type() == QEvent::WindowStateChange && watched == d->window)
        d->updateButtons();
    return KelFrame::eventFilter(watched, event);
}

// Spacers are recomputed on each show, after the base class has handled the event, because the
// widths read during construction come before the bar is laid out.
void KelTitleBar::showEvent(QShowEvent *event)
{
    KelFrame::showEvent(event);
    d->updateSpacers();
}

#include "moc_keltitlebar.cpp"
