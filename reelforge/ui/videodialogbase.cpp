/*
 * Builds the shared preview-editor window and connects its player to a controls row. The
 * constructor opens a playercore on the item's source and lays out the frame view, an optional
 * right box, and the controls beside the dialog buttons. It then wires player signals (position,
 * frames, stop, volume, mute) to the widgets, and the widgets back to the player; every one of
 * these connections is direct. The play button's checked state is the single play/pause switch,
 * and onPlayToggled turns it into onPlay or onPause. PlayerControls keeps the handle and time
 * labels following the player and stops playback at the active range's end.
 */
#include "ui/videodialogbase.h"

#include "core/mediatime.h"
#include "core/player/playercore.h"
#include "core/player/volumemanager.h"
#include "kelui.h"
#include "shared/formatters.h"
#include "shared/settingsprovider.h"
#include "styles/kelstyle.h"
#include "ui/player/playerwidget.h"
#include "ui/player/timeslider.h"
#include "ui/player/volumebutton.h"
#include "ui/style.h"
#include "ui/uilogging.h"
#include "ui/widgets/badgedbutton.h"
#include "utils/kelgeometryutils.h"
#include "widgets/kelbutton.h"
#include "widgets/kelframe.h"
#include "widgets/kellabel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int DialogStyle = Style::WT_Window_Compact;
constexpr int ShadowStyle = KelStyle::WT_PopupMenu;
constexpr int SideMetric = Style::M_Inset;
constexpr int PlayButtonStyle = Style::WT_Button_Play;
constexpr int TimeLabelStyle = Style::WT_Label_14;
constexpr int PositionSliderStyle = Style::WT_Slider_Position;
const char PlayIcon[] = ":/svg/player-start.svg";
// Fixed height of the controls row, set in the PlayerControls constructor.
constexpr int ControlsHeight = 32;
// Trim mode uses this as the buttons' fixed width. Editor mode uses it, plus the inset, as the
// lower bound of the shared right-column width.
constexpr int DialogButtonsWidth = 244;
constexpr int AudioOnlyMinimumWidth = 960;
// Applied when no geometry is restored; the shadow margins are added on top.
constexpr int UnsavedMinimumWidth = 960;
// Play pressed this close to the end of the range starts again at its start.
constexpr qint64 RestartMargin = MediaTime::ticksFromMilliseconds(200);

// An audio-only dialog gets only the window buttons flag. A video dialog also gets the Movable,
// Resizable, minimise and maximise flags.
KelWindow::WindowParams dialogParams(bool audioOnly)
{
    return audioOnly
            ? KelWindow::WindowParams(KelWindow::WindowButtons)
            : KelWindow::WindowParams(KelWindow::Movable | KelWindow::Resizable
                                      | KelWindow::MinimizeButton | KelWindow::MaximizeButton
                                      | KelWindow::WindowButtons);
}

} // namespace

class VideoDialogBase::Private
{
public:
    int mode = EditorMode;
    VideoItemPtr item;
    PlayerWidget *playerWidget = nullptr;
    // Stays null in trim mode. translateUi relies on it being set in editor mode.
    KelFrame *rightBox = nullptr;
    // Shared so that mediaPlayer() can hand it out. The frame view gets only a weak reference to
    // it.
    QSharedPointer<playercore> player;
    PlayerControls *controls = nullptr;
    KelWidget *dialogButtons = nullptr;
};

VideoDialogBase::VideoDialogBase(int mode, VideoItemPtr item, QWidget *parent,
                                 const QString &objectName, bool audioOnly)
    : AbstractDialog(DialogStyle, dialogParams(audioOnly), parent, ShadowType(ShadowStyle)),
      d(std::make_unique<Private>())
{
    d->mode = mode;
    d->item = std::move(item);

    // Right margin of both rows: 16 in trim mode, 32 in editor mode.
    const int side = mode == TrimMode ? 16 : 32;
    // Space between the frame view and the right box, and between the controls and the buttons. In
    // trim mode it equals side (16). In editor mode it is 32 minus the style's inset; with an
    // inset of 8 it is 24.
    const int gap = mode == TrimMode ? side : side - kelStyle()->metric(SideMetric);

    // The dialog's own buttons move into the bottom row.
    footerWidget()->hide();
    QWidget *central = contentWidget();
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *topRow = new QHBoxLayout;
    auto *bottomRow = new QHBoxLayout;
    column->addLayout(topRow);
    column->addLayout(bottomRow);

    SettingsProvider *settings = SettingsProvider::instance();
    // Without a settings provider, the player starts at full volume.
    const double volume = settings ? settings->lastVolume() : 1.0;
    d->player = QSharedPointer<playercore>::create();
    // The output's stream is made within init(): at the user's level, so a
    // mixer never shows it at another.
    d->player->setStartVolume(float(volume));
    // The player reports a file it cannot open from within init().
    connect(
            d->player.data(), &playercore::sourceFileError, this,
            [](const QString &text) {
                qCCritical(lcUi).noquote() << "[PLAYER] Can't open file: " + text;
            },
            Qt::DirectConnection);
    // The item's trim pair is passed whether or not the item is trimmed; the preview's start
    // position is set separately further down.
    d->player->init(d->item->sourceFileInfo().absoluteFilePath(), d->item->trim().first,
                    d->item->trim().second);

    topRow->setContentsMargins(16, 0, side, 0);
    topRow->setSpacing(gap);
    // Makes the layout's minimum size the content widget's minimum, so the controls and buttons
    // cannot be squeezed below their needs.
    topRow->setSizeConstraint(QLayout::SetMinimumSize);
    // A weak reference keeps the frame view from holding the player alive after the destructor
    // releases it.
    d->playerWidget = new PlayerWidget(d->item, d->player.toWeakRef(), this);
    topRow->addWidget(d->playerWidget);
    // An audio-only dialog hides the frame view but keeps it in the layout.
    if (audioOnly) {
        central->setMinimumWidth(AudioOnlyMinimumWidth);
        d->playerWidget->hide();
    }
    if (mode == EditorMode) {
        d->rightBox = new KelFrame(this);
        topRow->addWidget(d->rightBox);
    }

    bottomRow->setContentsMargins(16, 8, side, 16);
    bottomRow->setSpacing(0);
    d->controls = new PlayerControls(this);
    // Bottom-aligned so that the fixed-height controls line up with the buttons' bottom edge when
    // the button column is taller.
    bottomRow->addWidget(d->controls, 0, Qt::AlignBottom);
    d->controls->setContentsMargins(0, 0, gap, 0);
    d->dialogButtons = new KelWidget(this);
    bottomRow->addWidget(d->dialogButtons);
    auto *buttons = new QHBoxLayout(d->dialogButtons);
    // Editor mode indents the buttons by the inset. translateUi adds the same inset to the column
    // width so the buttons keep their full width.
    if (mode == EditorMode)
        buttons->setContentsMargins(kelStyle()->metric(SideMetric), 0, 0, 0);
    else
        buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    // Reject is added first, so Cancel sits left of Save.
    buttons->addWidget(rejectButton());
    buttons->addWidget(acceptButton());

    TimeSlider *slider = d->controls->slider();
    // Trim mode shows the whole source, from 0 to the duration. Editor mode shows only the trimmed
    // part. For example, with trim (10 s, 40 s) and a trimmed duration of 30 s, the slider runs
    // from 10 s to 40 s.
    qint64 start = 0;
    qint64 length = d->item->duration();
    if (mode == EditorMode) {
        // An untrimmed item starts at 0, whatever trim().first holds.
        start = d->item->isTrimmed() ? d->item->trim().first : 0;
        length = d->item->trimmedDuration();
    }
    // The duration label shows the range's length, not its end time.
    d->controls->durationLabel()->setText(formatDuration(length));
    slider->setTimeRange(start, start + length);

    VolumeButton *volumeButton = d->controls->volumeButton();
    volumeButton->setVolume(volume);
    // A server may have kept the stream muted from an earlier run.
    if (volumemanager *manager = d->player->volumeManager())
        volumeButton->setMuted(manager->isMuted());

    playercore *player = d->player.data();
    connect(player, &playercore::currentPosChanged, d->controls, &PlayerControls::onPositionChanged,
            Qt::DirectConnection);
    // Every decoded frame schedules a repaint of the frame view.
    connect(player, &playercore::hasNewFrame, d->playerWidget, qOverload<>(&QWidget::update),
            Qt::DirectConnection);
    // On a stop, the play button is unchecked only if it was checked. The handle is then moved to
    // the active range's end.
    connect(
            player, &playercore::stopped, this,
            [this] {
                KelButton *play = d->controls->playButton();
                if (play->isChecked())
                    play->setCheckedState(false);
                d->controls->showEndReached();
            },
            Qt::DirectConnection);
    connect(d->playerWidget, &PlayerWidget::clicked, d->controls, &PlayerControls::togglePlay,
            Qt::DirectConnection);
    connect(d->controls->playButton(), &KelButton::toggled, this, &VideoDialogBase::onPlayToggled,
            Qt::DirectConnection);
    // Any time change on the slider seeks the player directly.
    connect(slider, &TimeSlider::timeValueChanged, player, &playercore::setCurrentPosition,
            Qt::DirectConnection);
    connect(volumeButton, &VolumeButton::volumeChanged, player, &playercore::onVolumeLevelChanged,
            Qt::DirectConnection);
    // Without a settings provider, the user's volume is not remembered between runs.
    if (settings)
        connect(volumeButton, &VolumeButton::volumeChanged, settings,
                &SettingsProvider::setLastVolume, Qt::DirectConnection);
    // A mixer's change shows in the button without a word back to the
    // player, and its level is kept as one the user set.
    connect(
            player, &playercore::volumeChanged, volumeButton,
            [volumeButton, player, settings](float level) {
                volumeButton->setVolume(level);
                if (volumemanager *manager = player->volumeManager())
                    volumeButton->setMuted(manager->isMuted());
                if (settings)
                    settings->setLastVolume(level);
            },
            Qt::DirectConnection);
    connect(player, &playercore::muteChanged, volumeButton, &VolumeButton::setMuted,
            Qt::DirectConnection);
    // The player opened at the source's start; a trimmed item's preview
    // starts where its range does.
    if (start > 0)
        player->setCurrentPosition(start);

    // The object name is the key for saved geometry.
    setObjectName(objectName);
    // Without a saved geometry, the size hint is widened to 960 plus the shadow margins. For
    // example, a hint of 800×600 with 10 px shadows on each side becomes 980×600.
    if (objectName.isEmpty() || !hasSavedGeometry()) {
        // At its minimum width the slider of a trim window has no room.
        resize(sizeHint().expandedTo(QSize(UnsavedMinimumWidth, 0).grownBy(shadowMargins())));
    } else {
        restoreSavedGeometry();
        if (!isMaximized()) {
            // A restored window that is not fully inside its screen's available area is scaled,
            // keeping its aspect ratio, to fit. If its centre lies on no screen, the primary
            // screen is used. Maximised windows are left as they are.
            const QRect content = contentGeometry();
            QScreen *screen = QGuiApplication::screenAt(content.center());
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            const QRect available = screen ? screen->availableGeometry() : QRect();
            if (available.isValid() && !available.contains(content))
                setContentGeometry(
                        KelUtils::scaledRectInside(content, available, Qt::KeepAspectRatio));
        }
    }

    d->dialogButtons->setObjectName(QStringLiteral("DialogButtons"));
    if (d->rightBox)
        d->rightBox->setObjectName(QStringLiteral("RightBox"));
}

// Geometry is saved only when the dialog has an object name, matching the restore in the
// constructor.
VideoDialogBase::~VideoDialogBase()
{
    if (!objectName().isEmpty())
        saveWindowGeometry();
    // Drops this dialog's reference to the player while its widgets still exist. Any copy handed
    // out through mediaPlayer() keeps the player alive.
    d->player.reset();
    d->item.reset();
}

// Returns the slider, not the playercore; use mediaPlayer() for the latter.
TimeSlider *VideoDialogBase::player() const
{
    return d->controls->slider();
}

// Trim mode only fixes the buttons' width. Editor mode gives the right box and the buttons one
// common width: the largest of the inset plus 244, the right box's hint and the buttons' hint. For
// example, with an inset of 8 and a right-box hint of 300, both become 300 wide.
void VideoDialogBase::translateUi()
{
    KelWindow::translateUi();
    if (d->mode == TrimMode) {
        d->dialogButtons->setFixedWidth(DialogButtonsWidth);
        return;
    }
    const int width = qMax(qMax(kelStyle()->metric(SideMetric) + DialogButtonsWidth,
                                d->rightBox->sizeHint().width()),
                           d->dialogButtons->sizeHint().width());
    d->rightBox->setFixedWidth(width);
    d->dialogButtons->setFixedWidth(width);
}

void VideoDialogBase::keyPressEvent(QKeyEvent *event)
{
    // Space flips the play button's checked state, so playback toggles the same way as a click on
    // the button. The key is consumed and not passed to the window.
    if (event->key() == Qt::Key_Space) {
        KelButton *play = d->controls->playButton();
        play->setChecked(!play->isChecked());
        event->accept();
        return;
    }
    KelWindow::keyPressEvent(event);
}

int VideoDialogBase::mode() const
{
    return d->mode;
}

VideoItemPtr VideoDialogBase::item() const
{
    return d->item;
}

bool VideoDialogBase::itemTakesEdits()
{
    const VideoItemPtr it = item();
    // A null item counts as Imported, so it takes edits.
    const VideoItem::State state = it ? it->state() : VideoItem::Imported;
    // Only the Scheduled, Converting, Converted and History states refuse edits.
    if (state != VideoItem::Scheduled && state != VideoItem::Converting
        && state != VideoItem::Converted && state != VideoItem::History)
        return true;
    // Without a KelUi, no message is shown, but the answer is still false.
    if (KelUi *ui = kelUi())
        ui->messageBox(QCoreApplication::translate(
                               "VideoDialogBase",
                               "The file is already being converted or done; this change "
                               "can no longer be saved."),
                       QString(), -1, QString(), QString(), QString(), nullptr, QString(), this);
    return false;
}

PlayerWidget *VideoDialogBase::playerWidget() const
{
    return d->playerWidget;
}

KelFrame *VideoDialogBase::rightBox() const
{
    return d->rightBox;
}

VideoDialogBase::PlayerControls *VideoDialogBase::controls() const
{
    return d->controls;
}

KelWidget *VideoDialogBase::dialogButtons() const
{
    return d->dialogButtons;
}

QSharedPointer<playercore> VideoDialogBase::mediaPlayer() const
{
    return d->player;
}

// Unchecked pauses. Checked first rewinds when the handle is closer to the active range's end than
// the restart margin.
void VideoDialogBase::onPlayToggled(bool checked)
{
    qCInfo(lcUi) << "play but toggled" << checked;
    if (!checked) {
        d->player->onPause();
        return;
    }
    TimeSlider *slider = d->controls->slider();
    const QPair<qint64, qint64> range = d->controls->activeRange();
    // For example, with a range of 10 s to 40 s and the handle at 39.9 s, which is past 39.8 s,
    // the handle goes back to 10 s before play.
    if (slider->sliderTime() > range.second - RestartMargin)
        slider->setTime(range.first);
    d->player->onPlay();
}

VideoDialogBase::PlayerControls::PlayerControls(QWidget *parent) : KelWidget(parent)
{
    m_playButton = new KelButton(PlayButtonStyle, QLatin1String(PlayIcon), this);
    m_currentLabel = new KelLabel(TimeLabelStyle, this);
    m_slider = new TimeSlider(PositionSliderStyle, this);
    m_durationLabel = new KelLabel(TimeLabelStyle, this);
    m_volumeButton = new VolumeButton(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_playButton);
    row->addSpacing(10);
    row->addWidget(m_currentLabel, 1);
    row->addSpacing(8);
    // Stretch 100 against 1 for the labels gives the slider almost all spare width.
    row->addWidget(m_slider, 100);
    row->addSpacing(8);
    row->addWidget(m_durationLabel, 1);
    row->addSpacing(10);
    row->addWidget(m_volumeButton);
    setFixedHeight(ControlsHeight);
    m_slider->setHandleMargin(0);

    // While the user drags, the current-time label follows the handle.
    connect(m_slider, &TimeSlider::timeSliderMoved, this, &PlayerControls::updateCurrentTimeLabel);
    connect(m_slider, &TimeSlider::updateTrimTextsRequest, this, &PlayerControls::updateTrimTexts);
    // Fills the current-time label once before any position arrives.
    updateCurrentTimeLabel();

    setObjectName(QStringLiteral("PlayerControls"));
    m_playButton->setObjectName(QStringLiteral("PlayButton"));
    m_currentLabel->setObjectName(QStringLiteral("CurrLabel"));
    m_slider->setObjectName(QStringLiteral("PosSlider"));
    m_slider->positionHandle()->setObjectName(QStringLiteral("PosSliderHandle"));
    m_durationLabel->setObjectName(QStringLiteral("DurationLabel"));
    m_volumeButton->setObjectName(QStringLiteral("VolumeButton"));
}

VideoDialogBase::PlayerControls::~PlayerControls() = default;

KelButton *VideoDialogBase::PlayerControls::playButton() const
{
    return m_playButton;
}

KelLabel *VideoDialogBase::PlayerControls::currentLabel() const
{
    return m_currentLabel;
}

TimeSlider *VideoDialogBase::PlayerControls::slider() const
{
    return m_slider;
}

KelLabel *VideoDialogBase::PlayerControls::durationLabel() const
{
    return m_durationLabel;
}

VolumeButton *VideoDialogBase::PlayerControls::volumeButton() const
{
    return m_volumeButton;
}

QPair<qint64, qint64> VideoDialogBase::PlayerControls::activeRange() const
{
    return m_slider->isTrimVisible() ? m_slider->trimRange() : m_slider->timeRange();
}

void VideoDialogBase::PlayerControls::onPositionChanged(qint64 pos)
{
    // The user is seeking: only the label follows.
    if (!m_slider->isSliderDown() && !m_slider->positionHandle()->isPressed()) {
        const QPair<qint64, qint64> range = activeRange();
        if (m_playButton->isChecked()) {
            // Playback ends at the range's end, which the clock and the
            // handle show as reached however far past it the tick came.
            const bool reachedEnd = pos >= range.second;
            if (reachedEnd)
                pos = range.second;
            // `sliderTime() > range.second - 1` means the handle already stood at the range's end.
            // A tick arriving after that also stops playback.
            if (reachedEnd || m_slider->sliderTime() > range.second - 1)
                m_playButton->setChecked(false);
        }
        setTimeQuietly(pos);
    }
    updateCurrentTimeLabel();
}

// A source's stated length, which the slider's range shows, may run past
// where its streams end (an MP3's padding): its end is reached all the same,
// and the next play starts again at the range's start.
void VideoDialogBase::PlayerControls::showEndReached()
{
    // While the user holds the handle, it is not moved; the label is still refreshed.
    if (!m_slider->isSliderDown() && !m_slider->positionHandle()->isPressed())
        setTimeQuietly(activeRange().second);
    updateCurrentTimeLabel();
}

void VideoDialogBase::PlayerControls::setTimeQuietly(qint64 time)
{
    // The trim-enabled state is restored to whatever it was before.
    const bool trimEnabled = m_slider->isTrimEnabled();
    m_slider->setTrimEnabled(false);
    m_slider->setTimeQuiet(time);
    m_slider->setTrimEnabled(trimEnabled);
}

void VideoDialogBase::PlayerControls::updateCurrentTimeLabel()
{
    // Shows time relative to the slider's range start. For example, with a range starting at 10 s
    // and the handle at 25 s, the label shows 15 s.
    m_currentLabel->setText(formatDuration(m_slider->sliderTime() - m_slider->timeRange().first));
}

void VideoDialogBase::PlayerControls::updateTrimTexts()
{
    // The trim handles show absolute source times, unlike the current-time label.
    const QPair<qint64, qint64> range = m_slider->trimRange();
    m_slider->leftTrimHandle()->setText(formatDuration(range.first));
    m_slider->rightTrimHandle()->setText(formatDuration(range.second));
}

void VideoDialogBase::PlayerControls::togglePlay()
{
    m_playButton->setChecked(!m_playButton->isChecked());
}

#include "moc_videodialogbase.cpp"
