/*
 * Puts the main window's own buttons into the KelWindow title bar and wires each one to a Ui
 * action; translateUi later fills in the window title, texts and tool tips. The constructor adds
 * the update, settings, help and maintenance buttons after a stretch, so they sit at the bar's
 * right end. Visibility is driven by signals afterwards: the update button appears when the
 * Application reports an update, and the maintenance button follows KelUi's maintenance-mode
 * state.
 */
#include "ui/mainwindow/maintitlebar.h"

#include "application.h"
#include "styles/kelstyle.h"
#include "ui/style.h"
#include "ui/ui.h"
#include "widgets/kelbutton.h"
#include "windows/kelnativewindowutils.h"
#include "windows/keltitlebar.h"
#include "windows/kelwindow.h"

#include <QCoreApplication>
#include <QHBoxLayout>

namespace {

// Every string in this file is looked up under this one translation context.
const char Context[] = "MainWindow_Header";
constexpr int UpdateStyleId = Style::WT_Button_Push_Gray_Outline_28;
constexpr int TitleButtonStyleId = KelStyle::WT_TitleBar_Minimize;

QString translate(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// The static cast assumes kelUi() is the concrete Ui; the lambdas below call it only when a button
// is clicked, not while the bar is built.
Ui *ui()
{
    return static_cast<Ui *>(kelUi());
}

} // namespace

class MainTitlebar::Private
{
public:
    KelWindow *window = nullptr;
    KelButton *updateButton = nullptr;
    KelButton *settingsButton = nullptr;
    KelButton *helpButton = nullptr;
    KelButton *maintenanceButton = nullptr;
};

MainTitlebar::MainTitlebar(KelWindow *window) : QObject(window), d(new Private)
{
    d->window = window;
    KelTitleBar *bar = window->titleBar();
    d->updateButton = new KelButton(UpdateStyleId, bar);
    d->updateButton->setObjectName(QStringLiteral("UpdateAvailable"));
    // Stays hidden until Application emits updateAvalible; nothing in this file hides it again.
    d->updateButton->hide();
    d->settingsButton = new KelButton(TitleButtonStyleId, QStringLiteral(":/svg/settings.svg"), bar);
    d->settingsButton->setObjectName(QStringLiteral("Settings"));
    d->helpButton = new KelButton(TitleButtonStyleId, QStringLiteral(":/svg/help.svg"), bar);
    d->helpButton->setObjectName(QStringLiteral("Help"));
    // Nothing in this file shows the help button, so its click handler below is reachable only if
    // other code shows it.
    d->helpButton->hide();
    d->maintenanceButton = new KelButton(TitleButtonStyleId, QStringLiteral(":/svg/bug.svg"), bar);
    d->maintenanceButton->setObjectName(QStringLiteral("Maintenance"));

    QHBoxLayout *layout = bar->rightWidgetsLayout();
    layout->setContentsMargins(8, 0, 12, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(d->updateButton);
    layout->addSpacing(12);
    layout->addWidget(d->settingsButton);
    layout->addWidget(d->helpButton);
    layout->addWidget(d->maintenanceButton);
    // Without native window utilities the buttons are only in the layout; with them, the buttons
    // are registered as client-area widgets, so presses reach them instead of being taken as title
    // bar drags.
    if (KelNativeWindowUtils *utils = window->nativeWindowUtils()) {
        utils->addClientAreaWidgets(
                {d->updateButton, d->settingsButton, d->helpButton, d->maintenanceButton});
    }

    // Without an Application the update button stays hidden for the life of the title bar.
    if (Application *app = application()) {
        connect(app, &Application::updateAvalible, d->updateButton, &QWidget::show);
    }
    connect(d->updateButton, &KelButton::clicked, this, [] { ui()->openLinkUrl(); });
    connect(d->settingsButton, &KelButton::clicked, this, [] { ui()->showSettingsDialog(); });
    connect(d->helpButton, &KelButton::clicked, this, [] { ui()->openHelp(); });
    connect(d->maintenanceButton, &KelButton::clicked, this, [] { ui()->showServiceModeWindow(); });

    KelUi *kel = kelUi();
    // The starting state has to be set here, because the signal connected below reports only later
    // changes.
    d->maintenanceButton->setVisible(kel && kel->isMaintenanceMode());
    if (kel) {
        // Direct connection: the visibility change and the emitted clicked() run synchronously
        // inside the emitter, and that clicked() goes through the maintenance button's handler
        // above, so switching the mode on opens the service mode window at once.
        connect(
                kel, &KelUi::maintenanceModeStateChanged, this,
                [this](bool on) {
                    d->maintenanceButton->setVisible(on);
                    if (on)
                        emit d->maintenanceButton->clicked();
                },
                Qt::DirectConnection);
    }
}

MainTitlebar::~MainTitlebar() = default;

KelButton *MainTitlebar::updateButton() const
{
    return d->updateButton;
}

KelButton *MainTitlebar::settingsButton() const
{
    return d->settingsButton;
}

KelButton *MainTitlebar::helpButton() const
{
    return d->helpButton;
}

KelButton *MainTitlebar::maintenanceButton() const
{
    return d->maintenanceButton;
}

void MainTitlebar::translateUi()
{
    // Rebuilt on every call, so a language change also refreshes the window title; the version
    // part comes from QCoreApplication and is not translated.
    const QString title = translate("Corvina Reelmorph") + QLatin1Char(' ')
            + QCoreApplication::applicationVersion();
    d->window->setTitle(title);
    d->updateButton->setText(translate("Update available"));
    d->settingsButton->setToolTip(translate("Application settings ..."));
    d->helpButton->setToolTip(translate("Show help ..."));
}

#include "moc_maintitlebar.cpp"
