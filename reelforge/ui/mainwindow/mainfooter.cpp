/*
 * Builds the queue footer and switches it between an idle look and a running look. Idle shows the
 * preset and folder choosers with the Convert button; running shows the progress bar, Pause and
 * Cancel all. The post-actions combo shows in both looks. updateCounters turns per-state item
 * counts into button states, badges, the look and the progress counter, while setProgress feeds
 * only the bar's percentage and remaining time. Clicking the footer while running asks to show the
 * current item.
 */
#include "ui/mainwindow/mainfooter.h"

#include "ui/progressbar.h"
#include "ui/style.h"
#include "ui/uilogging.h"
#include "ui/widgets/badgedbutton.h"
#include "ui/widgets/postactionscombo.h"
#include "ui/widgets/presetscombo.h"
#include "ui/widgets/targetfoldercombo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>

namespace {

// Translation context for the footer's own button texts.
const char Context[] = "MainWindow_Footer";
constexpr int ToolButtonStyleId = Style::WT_Button_Push_Gray_Filled_56;
constexpr int ConvertStyleId = Style::WT_Button_Push_Accent_Filled_56;
constexpr int BadgeStyleId = Style::WT_Badge;

// States absent from the map count as 0.
int count(const VideoItem::StateCountersMap &counters, VideoItem::State state)
{
    return counters.value(state, 0);
}

// Zero or negative counts give an empty string, so the badge carries no text.
QString badgeText(int value)
{
    return value > 0 ? QString::number(value) : QString();
}

} // namespace

// The widgets have no parent when created; adding them to the layouts reparents them under the
// footer.
class MainFooter::Private
{
public:
    QWidget *settingsBox = nullptr;
    PresetsCombo *presetsCombo = nullptr;
    TargetFolderCombo *folderCombo = nullptr;
    ProgressBar *progressBar = nullptr;
    QWidget *actionsBox = nullptr;
    PostActionsCombo *postActionsCombo = nullptr;
    KelButton *pauseButton = nullptr;
    BadgedButton *convertButton = nullptr;
    BadgedButton *cancelButton = nullptr;

    void setRunningLook(bool running);
};

// Hides the outgoing set before showing the incoming one, so both looks are never visible
// together.
void MainFooter::Private::setRunningLook(bool running)
{
    // Showing a widget lays its parents out at once: with both looks shown
    // for a moment the window would widen, and it does not narrow again.
    const QList<QWidget *> idle = {settingsBox, convertButton};
    const QList<QWidget *> busy = {progressBar, pauseButton, cancelButton};
    for (QWidget *widget : running ? idle : busy)
        widget->hide();
    for (QWidget *widget : running ? busy : idle)
        widget->show();
}

MainFooter::MainFooter(QWidget *parent) : QWidget(parent), d(new Private)
{
    d->settingsBox = new QWidget;
    d->settingsBox->setObjectName(QStringLiteral("SettingsBox"));
    d->presetsCombo = new PresetsCombo;
    d->presetsCombo->setObjectName(QStringLiteral("PresetsCombo"));
    d->folderCombo = new TargetFolderCombo(TargetFolderCombo::FooterMode);
    d->folderCombo->setObjectName(QStringLiteral("FolderCombo"));
    auto *settings = new QHBoxLayout(d->settingsBox);
    settings->setContentsMargins(0, 0, 0, 0);
    settings->setSpacing(16);
    settings->addWidget(d->presetsCombo);
    settings->addWidget(d->folderCombo);
    settings->addStretch();

    d->progressBar = new ProgressBar;
    d->progressBar->setObjectName(QStringLiteral("ProgressBar"));
    // It takes the place of the choosers: the running footer must not
    // widen the window beyond what the idle one asked for.
    d->progressBar->setSizePolicy(QSizePolicy::Ignored,
                                  d->progressBar->sizePolicy().verticalPolicy());
    d->postActionsCombo = new PostActionsCombo;
    d->postActionsCombo->setObjectName(QStringLiteral("PostActionsCombo"));

    d->pauseButton = new KelButton(ToolButtonStyleId, QStringLiteral(":/svg/card-pause.svg"));
    d->pauseButton->setCheckable(true);
    d->pauseButton->setObjectName(QStringLiteral("Pause"));
    d->convertButton = new BadgedButton(ConvertStyleId);
    d->convertButton->setBadgeStyle(BadgeStyleId);
    d->convertButton->setObjectName(QStringLiteral("Convert"));
    d->cancelButton = new BadgedButton(ToolButtonStyleId, QStringLiteral(":/svg/close.svg"));
    d->cancelButton->setBadgeStyle(BadgeStyleId);
    d->cancelButton->setObjectName(QStringLiteral("Cancel"));

    d->actionsBox = new QWidget;
    d->actionsBox->setObjectName(QStringLiteral("ActionsBox"));
    // Fixed at its hint, at least 320 px wide, so swapping Convert for Pause and Cancel does not
    // resize the right-hand block below that.
    d->actionsBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    d->actionsBox->setMinimumWidth(320);
    auto *actions = new QHBoxLayout(d->actionsBox);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    actions->addWidget(d->pauseButton);
    // Cancel all takes the block's spare width; Pause and Convert keep their hint widths.
    actions->addWidget(d->cancelButton, 1);
    actions->addWidget(d->convertButton);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(8);
    layout->addWidget(d->settingsBox);
    layout->addWidget(d->progressBar);
    layout->addSpacing(24);
    layout->addWidget(d->postActionsCombo);
    layout->addWidget(d->actionsBox);

    connect(d->presetsCombo, &PresetsCombo::presetClicked, this, &MainFooter::presetClicked);
    connect(d->convertButton, &KelButton::clicked, this, &MainFooter::convertAllClicked);
    connect(d->cancelButton, &KelButton::clicked, this, &MainFooter::abortAllClicked);
    connect(d->pauseButton, &KelButton::toggled, this, &MainFooter::pauseAllToggled);

    // Starts idle with an empty bar and no remaining time until the first updateCounters and
    // setProgress calls.
    d->setRunningLook(false);
    d->progressBar->setProgress(0);
    d->progressBar->setRemainingTime(QTime());
    translateUi();
}

MainFooter::~MainFooter() = default;

PresetsCombo *MainFooter::presetsCombo() const
{
    return d->presetsCombo;
}

TargetFolderCombo *MainFooter::folderCombo() const
{
    return d->folderCombo;
}

PostActionsCombo *MainFooter::postActionsCombo() const
{
    return d->postActionsCombo;
}

ProgressBar *MainFooter::progressBar() const
{
    return d->progressBar;
}

KelButton *MainFooter::pauseButton() const
{
    return d->pauseButton;
}

BadgedButton *MainFooter::convertButton() const
{
    return d->convertButton;
}

BadgedButton *MainFooter::cancelButton() const
{
    return d->cancelButton;
}

void MainFooter::updateCounters(const VideoItem::StateCountersMap &counters)
{
    // Paused items are neither active nor done. With 3 Imported, 2 Scheduled, 1 Converting, 1
    // Paused and 4 Converted: active is 3, done 4, both badges read 3 and the counter reads 4 of
    // 7.
    const int imported = count(counters, VideoItem::Imported);
    const int active = count(counters, VideoItem::Scheduled)
            + count(counters, VideoItem::Converting);
    const int paused = count(counters, VideoItem::Paused);
    const int done = count(counters, VideoItem::ConvertFailed)
            + count(counters, VideoItem::Converted);

    d->convertButton->setEnabled(imported >= 1);
    d->cancelButton->setEnabled(active > 0);
    d->pauseButton->setEnabled(active > 0);
    // Checked when every active item is paused; with no active items, 0 <= 0 leaves it checked but
    // disabled.
    d->pauseButton->setCheckedState(active <= paused);
    d->cancelButton->badge()->setText(badgeText(active));
    d->convertButton->badge()->setText(badgeText(imported));
    // Any Scheduled or Converting item switches to the running look; none returns to idle.
    d->setRunningLook(active >= 1);
    d->progressBar->setCounter(done, done + active);
    // Paused only when active and paused counts match exactly; 0 and 0 also mark the bar paused.
    d->progressBar->setPaused(active == paused);
}

void MainFooter::setProgress(int value, const QTime &remaining)
{
    d->progressBar->setProgress(value);
    d->progressBar->setRemainingTime(remaining);
}

void MainFooter::translateUi()
{
    d->presetsCombo->translatePopup();
    d->folderCombo->translateUi();
    d->postActionsCombo->translateUi();
    d->progressBar->translateUi();
    d->cancelButton->setText(QCoreApplication::translate(Context, "Cancel all"));
    d->convertButton->setText(QCoreApplication::translate(Context, "Convert"));
}

void MainFooter::mousePressEvent(QMouseEvent *event)
{
    // Only while the running look shows the progress bar; the base handler runs either way.
    if (!d->progressBar->isHidden()) {
        qCDebug(lcUi) << "Request to show current item";
        emit requestShowCurrentItem();
    }
    QWidget::mousePressEvent(event);
}

#include "moc_mainfooter.cpp"
