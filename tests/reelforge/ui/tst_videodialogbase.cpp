/*
 * Tests the video dialog's player controls: where playback stops at the end of a trim range or a
 * source, how Play and Space restart from the range's start, clicks on the frame view, a missing
 * source, trimmed editing, overlay timing, the volume button kept in step with a fake sound
 * output, and window geometry brought back onto the screen. initTestCase installs the fake audio
 * system and makes one 3-s clip once. Each test builds its own dialog through shownDialog, and
 * cleanup removes any sound devices the test added. Tests that change the saved volume put it back
 * to 1.0 through a scope guard, even when they fail.
 */
#include "core/mediaimport.h"
#include "core/player/playercore.h"
#include "datamodel/codecinfo.h"
#include "datamodel/pip/pipobject.h"
#include "kelapplication.h"
#include "kelui.h"
#include "shared/formatters.h"
#include "shared/settingsprovider.h"
#include "styles/kelstylemanager.h"
#include "ui/player/playerwidget.h"
#include "ui/player/timeslider.h"
#include "ui/player/volumebutton.h"
#include "ui/style.h"
#include "ui/videodialogbase.h"
#include "waitbound.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "widgets/kelslider.h"
#include "windows/kelpopupmenu.h"

#include "appservicesfixture.h"
#include "fakeaudio.h"
#include "mediafixtures.h"
#include "windowinput.h"

#include <QScopeGuard>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// Time unit shared by the item, slider and player: ten million per second, so one unit is 100 ns
// and 3 * Second is 30,000,000.
constexpr qint64 Second = 10000000;

// The base dialog with its protected parts in reach.
class Dialog : public VideoDialogBase
{
public:
    // The name goes to the base dialog; savedGeometryComesBackInsideTheScreen builds two dialogs
    // with the same name, and the other tests leave it empty.
    Dialog(int mode, VideoItemPtr item, const QString &name = QString())
        : VideoDialogBase(mode, std::move(item), nullptr, name, false)
    {
        // Called once the base constructor has finished building the dialog.
        translateUi();
    }
    using VideoDialogBase::controls;
    using VideoDialogBase::mediaPlayer;
    using VideoDialogBase::playerWidget;
};

// WindowInput::press and release take screen coordinates, so the widget's centre is mapped to
// global here.
QPoint globalCentre(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

// QTest::qExec runs initTestCase once, each test slot with its _data rows, cleanup after every
// test and cleanupTestCase at the end.
class tst_VideoDialogBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void playStopsAtTheRangesEnd_data();
    void playStopsAtTheRangesEnd();
    void playNearTheEndRestarts_data();
    void playNearTheEndRestarts();
    void endShortOfTheStatedLengthIsTheRangesEnd_data();
    void endShortOfTheStatedLengthIsTheRangesEnd();
    void positionWhileSeekingMovesOnlyTheLabel();
    void frameViewClicks_data();
    void frameViewClicks();
    void spaceTogglesWithTheSliderFocused();
    void missingSourceKeepsTheDialogOpen();
    void trimmedEditorStartsAtTheRangeStart();
    void overlaysRunFromTheTrimStart();
    void volumeFollowsTheSetting();
    void mixerChangesShowInTheVolumeButton();
    void soundOnLeavesAMixersZero_data();
    void soundOnLeavesAMixersZero();
    void savedGeometryComesBackInsideTheScreen();

private:
    // An empty path means the shared 3-s clip.
    VideoItemPtr clipItem(const QString &path = QString()) const;
    // Returns nullptr when the window is not exposed in time, so every caller checks the result
    // with QVERIFY.
    std::unique_ptr<Dialog> shownDialog(int mode, const VideoItemPtr &item) const;

    MediaFixtures m_fixtures;
    QString m_clip;
    // Shared with the fake devices: tests add endpoints to it, and cleanup clears them.
    std::shared_ptr<FakeAudioSystem> m_audio;
};

void tst_VideoDialogBase::initTestCase()
{
    // No sound device unless a test adds one: the player runs on its own
    // clock.
    m_audio = FakeAudioDevices::install();
    // Themes are registered before a style is chosen by name, and the choice's result is checked.
    Style::registerThemes(kelUi());
    QVERIFY(KelStyleManager::instance()->setCurrentStyle(QStringLiteral("LightStyle")));
    MediaFixtures::Clip clip;
    // At 25 frames a second, 75 frames is the 3 s that clipItem states as the length.
    clip.frames = 75; // 3 s
    clip.gop = 25;
    clip.audioChannels = 2;
    m_clip = m_fixtures.make(QStringLiteral("clip.mp4"), clip);
    // An empty path means the fixture could not be made, and every test depends on it.
    QVERIFY(!m_clip.isEmpty());
}

// A test's sound devices go with it: the next runs on the player's own
// clock unless it adds one.
void tst_VideoDialogBase::cleanup()
{
    // The endpoint list and the default id are cleared under the audio system's own lock.
    QMutexLocker locker(&m_audio->lock);
    m_audio->endpoints.clear();
    m_audio->defaultId.clear();
}

void tst_VideoDialogBase::cleanupTestCase()
{
    // Pairs with FakeAudioDevices::install in initTestCase.
    FakeAudioDevices::uninstall();
}

VideoItemPtr tst_VideoDialogBase::clipItem(const QString &path) const
{
    // missingSourceKeepsTheDialogOpen passes a path with no file behind it, so the item need not
    // point at a real file.
    auto item = VideoItemPtr::create(QFileInfo(path.isEmpty() ? m_clip : path));
    // The stated length is 3 s whatever the file's real length; tests that need another length set
    // it afterwards.
    item->setDuration(3 * Second);
    item->sourceCodecInfo()->setResolution(QSize(320, 240));
    // Source and target get the same 320x240 size.
    item->targetCodecInfo()->setResolution(QSize(320, 240));
    return item;
}

std::unique_ptr<Dialog> tst_VideoDialogBase::shownDialog(int mode, const VideoItemPtr &item) const
{
    auto dialog = std::make_unique<Dialog>(mode, item);
    dialog->show();
    // The wait is bounded by WaitBound::ms(); on a timeout the dialog is dropped and nullptr is
    // returned.
    if (!QTest::qWaitForWindowExposed(dialog.get(), WaitBound::ms()))
        return nullptr;
    return dialog;
}

void tst_VideoDialogBase::playStopsAtTheRangesEnd_data()
{
    QTest::addColumn<bool>("trimmed");
    QTest::addColumn<bool>("withSound");
    // Each row pairs a trim flag with a sound flag: a trimmed range with no device, then the
    // untrimmed source with and without a sound output.
    QTest::newRow("the trim range's end") << true << false;
    QTest::newRow("the source's end, on the output's clock") << false << true;
    QTest::newRow("the source's end, on the software clock") << false << false;
}

// Playback stops at the end of the trim range or of the source, and the
// clock and the handle show that end, not the tick before or after it.
// Space then plays again from the range's start.
void tst_VideoDialogBase::playStopsAtTheRangesEnd()
{
    QFETCH(bool, trimmed);
    QFETCH(bool, withSound);
    // With speakers present the player follows the output's clock; otherwise it runs on its own.
    if (withSound)
        m_audio->add(QStringLiteral("speakers"));
    VideoItemPtr item = clipItem();
    if (trimmed) {
        // Far longer than the wait, so only the trim end can stop it in
        // time, however late a loaded machine reports the position.
        constexpr int LongClipSeconds = 40;
        MediaFixtures::Clip shape;
        // 25 frames a second for 40 s gives 1000 frames.
        shape.frames = 25 * LongClipSeconds;
        shape.gop = 25;
        shape.audioChannels = 2;
        const QString longClip = m_fixtures.make(QStringLiteral("long.mp4"), shape);
        QVERIFY(!longClip.isEmpty());
        item = clipItem(longClip);
        // Overrides the 3 s that clipItem states, to match the 40-s file.
        item->setDuration(LongClipSeconds * Second);
    }
    auto dialog = shownDialog(VideoDialogBase::TrimMode, item);
    QVERIFY(dialog);
    VideoDialogBase::PlayerControls *controls = dialog->controls();
    TimeSlider *slider = controls->slider();
    if (trimmed) {
        // Trim range 0 to 1 s, so the expected end below is Second.
        slider->setTrimRange(0, Second);
        slider->setTrimVisible(true);
    }
    // 1 s when trimmed, otherwise the stated 3 s.
    const qint64 end = trimmed ? Second : item->duration();
    // Kept so the wait below can tell that the clock has moved.
    const QString startText = controls->currentLabel()->text();

    WindowInput::click(controls->playButton());
    QTRY_VERIFY(controls->playButton()->isChecked());
    QTRY_VERIFY(controls->currentLabel()->text() != startText);
    // The steps come in order: checked after the click, the clock running, then unchecked once the
    // end is reached.
    QTRY_VERIFY(!controls->playButton()->isChecked());
    QCOMPARE(slider->sliderTime(), end);
    // The label shows the end's formatted time exactly, not a nearby tick.
    QCOMPARE(controls->currentLabel()->text(), formatDuration(end));
    // Paused at the end: the position stays.
    const qint64 stoppedAt = dialog->mediaPlayer()->position();
    // After 200 ms, neither the player's position nor the slider has moved past the end.
    QTest::qWait(200);
    QCOMPARE(dialog->mediaPlayer()->position(), stoppedAt);
    QCOMPARE(slider->sliderTime(), end);

    // Counts the seeks that Space triggers.
    QSignalSpy seeks(slider, &TimeSlider::timeValueChanged);
    dialog->activateWindow();
    slider->setFocus();
    // Space is sent with the slider focused, the case that spaceTogglesWithTheSliderFocused also
    // covers.
    QTRY_VERIFY(slider->hasFocus());
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY(controls->playButton()->isChecked());
    QCOMPARE(seeks.count(), 1);
    // Exactly one seek, to 0, the range's start in every row.
    QCOMPARE(seeks.first().first().toLongLong(), 0);
}

void tst_VideoDialogBase::playNearTheEndRestarts_data()
{
    QTest::addColumn<qint64>("beforeEnd");
    QTest::addColumn<bool>("restarts");
    // With a trim of 0.5 to 2 s, the start points are 1.9 s, which restarts, and 1.7 s, which
    // plays on; the cut-off lies somewhere between them.
    QTest::newRow("0.1 s before the end") << Second / 10 << true;
    QTest::newRow("0.3 s before the end") << 3 * Second / 10 << false;
}

void tst_VideoDialogBase::playNearTheEndRestarts()
{
    QFETCH(qint64, beforeEnd);
    QFETCH(bool, restarts);
    auto dialog = shownDialog(VideoDialogBase::TrimMode, clipItem());
    QVERIFY(dialog);
    VideoDialogBase::PlayerControls *controls = dialog->controls();
    TimeSlider *slider = controls->slider();
    slider->setTrimRange(Second / 2, 2 * Second);
    slider->setTrimVisible(true);
    // For example, 2 s minus 0.1 s gives 1.9 s.
    const qint64 from = 2 * Second - beforeEnd;
    slider->setTime(from);

    QSignalSpy seeks(slider, &TimeSlider::timeValueChanged);
    QSignalSpy toggled(controls->playButton(), &KelButton::toggled);
    // Checked directly, not clicked, so only the toggled handler acts.
    controls->playButton()->setChecked(true);
    // The play handler runs on toggled, before the spy hears it.
    QTRY_COMPARE(toggled.count(), 1);
    if (restarts) {
        QCOMPARE(seeks.count(), 1);
        // The restart seeks to the trim start, 0.5 s.
        QCOMPARE(seeks.first().first().toLongLong(), Second / 2);
    } else {
        QVERIFY(seeks.isEmpty());
        // Without a restart there is no seek, and the slider has not gone back before the start
        // point.
        QVERIFY(slider->sliderTime() >= from);
    }
}

void tst_VideoDialogBase::endShortOfTheStatedLengthIsTheRangesEnd_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<qint64>("streamsEnd");
    QTest::addColumn<qint64>("statedPastStreams"); // 0: the length FFmpeg states
    // The MP3 row takes its stated length from a probe of the file; the other row states the 3-s
    // clip as 4 s.
    QTest::newRow("10-s MP3 at 44.1 kHz, its padding stated")
            << QStringLiteral("tone10.mp3") << 10 * Second << qint64(0);
    QTest::newRow("stated a second past the streams") << QString() << 3 * Second << Second;
}

// The card's length may run past where the streams end: the end reached,
// on a clock driven past it, is shown as that length, at the slider's end,
// and Space plays again from the start.
void tst_VideoDialogBase::endShortOfTheStatedLengthIsTheRangesEnd()
{
    QFETCH(QString, fixture);
    QFETCH(qint64, streamsEnd);
    QFETCH(qint64, statedPastStreams);
    QString path = m_clip;
    if (!fixture.isEmpty()) {
        // The MP3 is made from the argument list, split on single spaces.
        path = m_fixtures.makeWith(
                fixture,
                QStringLiteral("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 "
                               "-c:a libmp3lame")
                        .split(QLatin1Char(' ')));
        QVERIFY(!path.isEmpty());
    }
    VideoItemPtr item = clipItem(path);
    // For example, the second row states 3 s + 1 s = 4 s; the MP3 row uses the probed length.
    item->setDuration(statedPastStreams > 0 ? streamsEnd + statedPastStreams
                                            : mediaimport::probe(path).duration);
    // If the stated length did not pass the streams' end the row would test nothing, so the check
    // fails early and prints the length.
    QVERIFY2(item->duration() > streamsEnd, qPrintable(QString::number(item->duration())));
    std::shared_ptr<FakeAudioEndpoint> speakers = m_audio->add(QStringLiteral("speakers"));
    // With a manual clock, the output's time moves only through setManualTime.
    speakers->log()->manualClock = true;
    auto dialog = shownDialog(VideoDialogBase::TrimMode, item);
    QVERIFY(dialog);
    VideoDialogBase::PlayerControls *controls = dialog->controls();
    TimeSlider *slider = controls->slider();
    // The end is read from the slider's range, not computed.
    const qint64 end = slider->timeRange().second;
    // Records every position the player reports, to check afterwards that none passed the end.
    QSignalSpy positions(dialog->mediaPlayer().data(), &playercore::currentPosChanged);

    WindowInput::click(controls->playButton());
    QTRY_VERIFY(controls->playButton()->isChecked());
    // Drives the output's clock half a second past the stated length, for example to 4.5 s in the
    // second row.
    speakers->log()->setManualTime(item->duration() + Second / 2);
    QTRY_VERIFY(!controls->playButton()->isChecked());
    QCOMPARE(slider->sliderTime(), end);
    // At the end, the current and duration labels read the same.
    QCOMPARE(controls->currentLabel()->text(), controls->durationLabel()->text());
    for (const QList<QVariant> &position : qAsConst(positions))
        QVERIFY2(position.at(0).toLongLong() <= end, qPrintable(position.at(0).toString()));

    QSignalSpy seeks(slider, &TimeSlider::timeValueChanged);
    // Space works here without the slider being focused first.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY(controls->playButton()->isChecked());
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.first().first().toLongLong(), 0);
}

void tst_VideoDialogBase::positionWhileSeekingMovesOnlyTheLabel()
{
    auto dialog = shownDialog(VideoDialogBase::TrimMode, clipItem());
    QVERIFY(dialog);
    VideoDialogBase::PlayerControls *controls = dialog->controls();
    TimeSlider *slider = controls->slider();
    QWidget *handle = slider->positionHandle();
    // Puts the button in the playing state, so the test can show that a report during the drag
    // does not stop it.
    controls->playButton()->setCheckedState(true);

    // The press is held on the position handle until the release below.
    WindowInput::press(dialog.get(), globalCentre(handle));
    // Either flag counts as the handle being held.
    QTRY_VERIFY(slider->positionHandle()->isPressed() || slider->isSliderDown());
    const qint64 held = slider->sliderTime();
    // Cleared so that a new text from the report can be seen.
    controls->currentLabel()->setText(QString());
    controls->onPositionChanged(2 * Second);
    // While the handle is held, a 2-s report leaves the slider alone, keeps playback on and only
    // rewrites the label.
    QCOMPARE(slider->sliderTime(), held);
    QVERIFY(controls->playButton()->isChecked());
    QVERIFY(!controls->currentLabel()->text().isEmpty());
    WindowInput::release(dialog.get(), globalCentre(handle));

    // Let go, a report at the end of the range stops playback.
    slider->setTimeQuiet(3 * Second);
    controls->onPositionChanged(3 * Second);
    QTRY_VERIFY(!controls->playButton()->isChecked());
}

void tst_VideoDialogBase::frameViewClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<bool>("toggles");
    // By the row names, the move counts as (2,2) = 4 px and (3,2) = 5 px, the sum of the offsets;
    // 4 px still counts as a click and 5 px does not, and the right button never toggles.
    QTest::newRow("left, 4 px") << int(Qt::LeftButton) << QPoint(2, 2) << true;
    QTest::newRow("left, 5 px") << int(Qt::LeftButton) << QPoint(3, 2) << false;
    QTest::newRow("right, in place") << int(Qt::RightButton) << QPoint() << false;
}

void tst_VideoDialogBase::frameViewClicks()
{
    QFETCH(int, button);
    QFETCH(QPoint, moved);
    QFETCH(bool, toggles);
    auto dialog = shownDialog(VideoDialogBase::TrimMode, clipItem());
    QVERIFY(dialog);
    KelButton *play = dialog->controls()->playButton();
    QSignalSpy toggled(play, &KelButton::toggled);
    QSignalSpy clicks(dialog->playerWidget(), &PlayerWidget::clicked);
    QWindow *window = dialog->windowHandle();
    // QTest's window events take window coordinates, and the top-level dialog's coordinates are
    // its window's.
    const QPoint at = dialog->playerWidget()->mapTo(dialog.get(),
                                                    dialog->playerWidget()->rect().center());

    QTest::mousePress(window, Qt::MouseButton(button), {}, at);
    QTest::mouseMove(window, at + moved);
    QTest::mouseRelease(window, Qt::MouseButton(button), {}, at + moved);
    if (toggles) {
        QTRY_COMPARE(toggled.count(), 1);
        QVERIFY(play->isChecked());
        // A click that counts gives one clicked, one toggled, and leaves the player playing.
        QCOMPARE(clicks.count(), 1);
    } else {
        // Waits a moment so a late signal would show up.
        QTest::qWait(100);
        QVERIFY(clicks.isEmpty());
        QVERIFY(toggled.isEmpty());
    }
}

void tst_VideoDialogBase::spaceTogglesWithTheSliderFocused()
{
    auto dialog = shownDialog(VideoDialogBase::TrimMode, clipItem());
    QVERIFY(dialog);
    TimeSlider *slider = dialog->controls()->slider();
    KelButton *play = dialog->controls()->playButton();
    dialog->activateWindow();
    slider->setFocus();
    QTRY_VERIFY(slider->hasFocus());
    const qint64 before = slider->sliderTime();

    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY(play->isChecked());
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY(!play->isChecked());
    // Between the two presses playback only moves forward, never back.
    QCOMPARE(slider->sliderTime() >= before, true);
}

void tst_VideoDialogBase::missingSourceKeepsTheDialogOpen()
{
    const QString missing = m_fixtures.path(QStringLiteral("missing.mp4"));
    // The player's critical message for the missing path is expected, so it is not reported as an
    // unexpected message.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("[PLAYER] Can't open file: " + missing));
    auto dialog = shownDialog(VideoDialogBase::TrimMode, clipItem(missing));
    QVERIFY(dialog);
    QTest::qWait(50);
    // 50 ms after the failed open, the dialog is still shown and the player has no frame.
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->mediaPlayer()->currentImage().isNull());
}

void tst_VideoDialogBase::trimmedEditorStartsAtTheRangeStart()
{
    VideoItemPtr item = clipItem();
    // Trim from 1 s to 2 s.
    item->setTrim(Second, 2 * Second);
    auto dialog = shownDialog(VideoDialogBase::EditorMode, item);
    QVERIFY(dialog);
    VideoDialogBase::PlayerControls *controls = dialog->controls();
    QCOMPARE(controls->slider()->timeRange(), qMakePair(Second, 2 * Second));
    QCOMPARE(controls->slider()->sliderTime(), Second);
    // The slider covers 1–2 s and starts at 1 s; the duration label shows the range's length, 2 −
    // 1 = 1 s.
    QCOMPARE(controls->durationLabel()->text(), formatDuration(Second));
    QTRY_COMPARE(dialog->mediaPlayer()->position(), Second);
    // The player sits at source time 1 s, while the current label counts from the range start and
    // reads 0.
    QCOMPARE(controls->currentLabel()->text(), formatDuration(0));
}

void tst_VideoDialogBase::overlaysRunFromTheTrimStart()
{
    // A cue in the first half second of the converted part.
    const QString srt = m_fixtures.path(QStringLiteral("cue.srt"));
    QFile file(srt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One cue, from 0 to 0.5 s.
    file.write("1\n00:00:00,000 --> 00:00:00,500\nHELLO THERE\n\n");
    file.close();
    auto subtitles = PipObjectPtr::create();
    subtitles->setType(PipObject::Subtitles);
    subtitles->setLocation(PipObject::Aligned);
    subtitles->setFilePath(srt);
    subtitles->setSize(0.2);
    subtitles->setOpacity(1.0);
    // White on black at full opacity, so the cue changes the grabbed pixels.
    subtitles->setForegroundBrush(QBrush(Qt::white));
    subtitles->setBackgroundBrush(QBrush(Qt::black));

    VideoItemPtr item = clipItem();
    item->setTrim(Second, 2 * Second);
    auto dialog = shownDialog(VideoDialogBase::EditorMode, item);
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->mediaPlayer()->position(), Second);
    PlayerWidget *view = dialog->playerWidget();
    // Waits for the player to reach the trim start and show a frame before grabbing the frame
    // without an overlay.
    QTRY_VERIFY(!dialog->mediaPlayer()->currentImage().isNull());
    const QImage bare = view->grab().toImage();

    view->setPipFrame(subtitles, nullptr);
    const QImage withCue = view->grab().toImage();
    // The cue is timed 0–0.5 s but shows with the source at 1 s, so overlay time counts from the
    // trim start.
    QVERIFY(withCue != bare);
}

// The saved level is the output's from its making, so the sound server never
// makes the preview's stream at another; the user's change is saved.
void tst_VideoDialogBase::volumeFollowsTheSetting()
{
    std::shared_ptr<FakeAudioEndpoint> speakers = m_audio->add(QStringLiteral("speakers"));
    SettingsProvider *settings = SettingsProvider::instance();
    // Set before the dialog opens, since the level is read when the output stream is made.
    settings->setLastVolume(0.4);
    // Restores full volume on every exit, failures included.
    const auto fullVolume = qScopeGuard([settings] { settings->setLastVolume(1.0); });
    auto dialog = shownDialog(VideoDialogBase::TrimMode, clipItem());
    QVERIFY(dialog);
    {
        // The log is read under its own lock.
        QMutexLocker locker(&speakers->log()->lock);
        // Exactly one stream made, at 0.4 and at no other level.
        QCOMPARE(speakers->log()->createdAtVolume, QVector<float>{0.4f});
    }
    VolumeButton *volume = dialog->controls()->volumeButton();
    auto *level = volume->findChild<KelSlider *>(QStringLiteral("VolumeSlider"));
    QVERIFY(level);
    // The slider runs 0–100, so 0.4 shows as 40.
    QCOMPARE(level->value(), 40);
    level->setValue(70);
    QCOMPARE(settings->lastVolume(), 0.7);
    // Moving the slider to 70 stores 0.7 in the setting and on the output.
    QCOMPARE(speakers->volume(), 0.7f);
}

// The mixer's volume and mute show in the button, the level is kept as the
// user's, and the button's sound on brings the sound back, also from a mute
// the output already had when the dialog opened.
void tst_VideoDialogBase::mixerChangesShowInTheVolumeButton()
{
    std::shared_ptr<FakeAudioEndpoint> speakers = m_audio->add(QStringLiteral("speakers"));
    // The output is muted before the dialog opens.
    speakers->setMute(true, QUuid());
    SettingsProvider *settings = SettingsProvider::instance();
    settings->setLastVolume(0.5);
    const auto fullVolume = qScopeGuard([settings] { settings->setLastVolume(1.0); });

    auto dialog = shownDialog(VideoDialogBase::TrimMode, clipItem());
    QVERIFY(dialog);
    VolumeButton *volume = dialog->controls()->volumeButton();
    KelPopupMenu *popup = volume->popup();
    auto *level = popup->findChild<KelSlider *>(QStringLiteral("VolumeSlider"));
    auto *soundOn = popup->findChild<KelButton *>(QStringLiteral("MuteButton"));
    QVERIFY(level && soundOn);
    QSignalSpy userChanges(volume, &VolumeButton::volumeChanged);
    // Unchecked shows the sound off, matching the output's mute.
    QVERIFY(!soundOn->isChecked());
    QCOMPARE(level->value(), 50);

    volume->showPopup(false);
    QVERIFY(QTest::qWaitForWindowExposed(popup, WaitBound::ms()));
    // Clicks the switch's centre in the popup's own coordinates.
    const auto clickSoundOn = [popup, soundOn] {
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                          soundOn->mapTo(popup, soundOn->rect().center()));
    };
    clickSoundOn();
    QTRY_VERIFY(!speakers->isMuted());
    // Unmuting keeps the saved 0.5 level.
    QCOMPARE(speakers->volume(), 0.5f);

    speakers->changeElsewhere(0.3f, false);
    QTRY_COMPARE(level->value(), 30);
    // The setting holds the float 0.3f widened to double, which is not exactly 0.3, hence
    // double(0.3f).
    QCOMPARE(settings->lastVolume(), double(0.3f));
    QVERIFY(soundOn->isChecked());

    speakers->changeElsewhere(0.3f, true);
    QTRY_VERIFY(!soundOn->isChecked());
    // A mute made elsewhere turns the switch off and leaves the level at 30.
    QCOMPARE(level->value(), 30);
    // One volumeChanged in all, across the click and the two outside changes.
    QCOMPARE(userChanges.size(), 1);

    clickSoundOn();
    QTRY_VERIFY(!speakers->isMuted());
    QVERIFY(soundOn->isChecked());
    // Sound on after the outside mute returns to 0.3.
    QCOMPARE(speakers->volume(), 0.3f);
}

void tst_VideoDialogBase::soundOnLeavesAMixersZero_data()
{
    QTest::addColumn<double>("lastVolume");
    QTest::addColumn<float>("mixerLevel");
    QTest::addColumn<float>("soundOnLevel");
    QTest::newRow("the level the dialog opened at") << 0.5 << 0.0f << 0.5f;
    QTest::newRow("the mixer's level before its 0") << 0.5 << 0.3f << 0.3f;
    // When the saved level is 0, sound on goes to full volume, 1.0.
    QTest::newRow("a 0 kept from an earlier run: full") << 0.0 << 0.0f << 1.0f;
}

// The mixer's 0% shows as the sound off; sound on returns to the last level
// above 0, the switch shows it playing and the setting keeps it.
void tst_VideoDialogBase::soundOnLeavesAMixersZero()
{
    QFETCH(double, lastVolume);
    QFETCH(float, mixerLevel);
    QFETCH(float, soundOnLevel);
    std::shared_ptr<FakeAudioEndpoint> speakers = m_audio->add(QStringLiteral("speakers"));
    SettingsProvider *settings = SettingsProvider::instance();
    settings->setLastVolume(lastVolume);
    const auto fullVolume = qScopeGuard([settings] { settings->setLastVolume(1.0); });

    auto dialog = shownDialog(VideoDialogBase::TrimMode, clipItem());
    QVERIFY(dialog);
    VolumeButton *volume = dialog->controls()->volumeButton();
    KelPopupMenu *popup = volume->popup();
    auto *level = popup->findChild<KelSlider *>(QStringLiteral("VolumeSlider"));
    auto *soundOn = popup->findChild<KelButton *>(QStringLiteral("MuteButton"));
    QVERIFY(level && soundOn);
    // Each wait is for the change to come, whatever its value, and ends at
    // its bound: a wrong value fails at once.
    QVERIFY(QTest::qWaitFor([&] { return speakers->volume() != 1.0f; }, WaitBound::ms()));
    QCOMPARE(speakers->volume(), float(lastVolume));
    // Only the second row moves the mixer first, to 0.3.
    if (mixerLevel > 0) {
        const int before = level->value();
        speakers->changeElsewhere(mixerLevel, false);
        QVERIFY(QTest::qWaitFor([&] { return level->value() != before; }, WaitBound::ms()));
        // 0.3f * 100 is just above 30 and rounds to 30.
        QCOMPARE(level->value(), qRound(mixerLevel * 100));
    }
    speakers->changeElsewhere(0.0f, false);
    QVERIFY(QTest::qWaitFor([&] { return level->value() == 0; }, WaitBound::ms()));
    // A mixer level of 0 shows as the sound off.
    QVERIFY(!soundOn->isChecked());

    volume->showPopup(false);
    QVERIFY(QTest::qWaitForWindowExposed(popup, WaitBound::ms()));
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                      soundOn->mapTo(popup, soundOn->rect().center()));
    QVERIFY(QTest::qWaitFor([&] { return speakers->volume() != 0.0f; }, WaitBound::ms()));
    QCOMPARE(speakers->volume(), soundOnLevel);
    QVERIFY(!speakers->isMuted());
    QVERIFY(soundOn->isChecked());
    QCOMPARE(level->value(), qRound(soundOnLevel * 100));
    // Compared as rounded percentages, so float and double forms of the same level match.
    QCOMPARE(qRound(settings->lastVolume() * 100), qRound(soundOnLevel * 100));
}

void tst_VideoDialogBase::savedGeometryComesBackInsideTheScreen()
{
    const QString name = QStringLiteral("GeometryProbe");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        Dialog dialog(VideoDialogBase::TrimMode, clipItem(), name);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, WaitBound::ms()));
        // Puts the dialog's left edge 300 px from the screen's right side, and the check below
        // confirms it now sticks out past the available area.
        dialog.setGeometry(QRect(available.right() - 300, available.top() + 40, dialog.width(),
                                 dialog.height()));
        QTRY_VERIFY(!available.contains(dialog.geometry()));
    }
    Dialog dialog(VideoDialogBase::TrimMode, clipItem(), name);
    // A new dialog with the same name is checked without being shown: its geometry lies inside the
    // available area.
    QVERIFY(available.contains(dialog.geometry()));
}

int main(int argc, char **argv)
{
    // The application and the service fixture exist before the test object and outlive every test.
    KelApplication app(argc, argv);
    AppServicesFixture services(app);
    tst_VideoDialogBase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_videodialogbase.moc"
