/*
 * Tests the trim editor dialog on real media files made at start: which trims enable Save, that
 * Save writes the trim to the item only while its task has not gone to the worker, that closing
 * without Save leaves the item alone, how an audio-only source is laid out, and that a trim set by
 * eye converts from the picture shown. Each test builds an item with clipItem, opens a top-level
 * dialog with shownDialog and drives it through its slider, its buttons or synthetic window input.
 * Times use the Second and Ms units, and pictures are compared after shrinking to 160 by 90.
 */
#include "core/transcoder.h"
#include "datamodel/codecinfo.h"
#include "kelapplication.h"
#include "kelui.h"
#include "shared/settingsprovider.h"
#include "styles/kelstylemanager.h"
#include "ui/player/playerwidget.h"
#include "ui/player/timeslider.h"
#include "ui/style.h"
#include "ui/trimdialog.h"
#include "ui/widgets/badgedbutton.h"
#include "waitbound.h"
#include "widgets/kelbutton.h"
#include "widgets/kelframe.h"
#include "windows/kelmessagebox.h"

#include "appservicesfixture.h"
#include "fakeaudio.h"
#include "mediafixtures.h"
#include "messageboxinput.h"
#include "paintprobe.h"
#include "windowinput.h"

#include <QLabel>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// Times are counted in units of which a second holds ten million, so one unit is a tenth of a
// microsecond and 3 * Second is 30000000.
constexpr qint64 Second = 10000000;
// A millisecond is ten thousand units, so 1010 * Ms is 1.01 s.
constexpr qint64 Ms = 10000;

// Centre of a widget in screen coordinates, the kind of point WindowInput presses and moves take.
QPoint globalCentre(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// What the frame view shows, made small for comparing.
QImage shownPicture(PlayerWidget *view)
{
    // Grabbing only the frame rectangle leaves the view's border out; both pictures of any
    // comparison go through the same shrink, so small scaling differences cancel.
    return view->grab(view->frameRect())
            .toImage()
            .scaled(QSize(160, 90), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A picture, not the view's plain background.
bool isPicture(const QImage &image)
{
    // Samples every eighth pixel: on a 160 by 90 picture that is 20 columns by 12 rows, 240
    // samples. A plain background gives only a few colours, so more than 8 distinct ones counts as
    // a picture.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8)
            colours.insert(image.pixel(x, y));
    }
    return colours.size() > 8;
}

// Converts the source's trimmed part the way the worker does.
bool convertTrimmed(const QString &source, const QString &target, QPair<qint64, qint64> trim)
{
    // Codec settings are given before the files are opened, and the output is opened only when the
    // input opened, since || stops at the first failure. The trim is set once both are open, and
    // rewind runs before the frame loop; any negative return ends the conversion with false.
    transcoder conversion;
    VideoCodecInfo video;
    video.name = QStringLiteral("h264_mf");
    video.resolution = QSize(320, 180);
    video.quality = 95;
    conversion.setVideoInfo(video);
    AudioCodecInfo audio;
    audio.name = QStringLiteral("aac_mf");
    audio.bitrate = 128;
    conversion.setAudioInfo(audio);
    if (conversion.openInputFile(source) < 0
        || conversion.openOutputFile(target, QStringLiteral("mp4")) < 0)
        return false;
    conversion.setTrim(trim.first, trim.second);
    conversion.rewind();
    bool done = false;
    // processNextFrame sets done once the last frame inside the trim has been handled; finish must
    // then also succeed for the file to count.
    while (!done) {
        if (conversion.processNextFrame(done) < 0)
            return false;
    }
    return conversion.finish() >= 0;
}

// The first picture of a file, or the one at a time in seconds from its
// start, as ffmpeg decodes it from the start, made small for comparing.
QImage pictureOf(const QString &path, double seconds, const QString &png)
{
    // With -ss after -i ffmpeg decodes from the start and drops pictures until the time rather
    // than jumping to a key frame; -y overwrites a png left by an earlier call.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-i", path, "-ss",
                  QString::number(seconds), "-frames:v", "1", png});
    // A timeout or a failing exit gives a null image, which the caller checks with isNull before
    // comparing.
    if (!ffmpeg.waitForFinished(WaitBound::ms()) || ffmpeg.exitCode() != 0)
        return QImage();
    return QImage(png).scaled(QSize(160, 90), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// QTest runs each slot in declaration order; a slot with a _data partner runs once per data row.
class tst_TrimDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void saveCheck_data();
    void saveCheck();
    void saveCheckFollowsTheRightHandleAlone();
    void saveStoresTheTrim_data();
    void saveStoresTheTrim();
    void closingWithoutSaveKeepsTheTrim_data();
    void closingWithoutSaveKeepsTheTrim();
    void audioOnlySource();
    void trimSetByEyeConvertsThePictureSeen();

private:
    VideoItemPtr clipItem(const QString &path) const;
    std::unique_ptr<TrimDialog> shownDialog(const VideoItemPtr &item, bool audioOnly = false) const;

    // Makes the media files the tests open and builds paths beside them.
    MediaFixtures m_fixtures;
    // The clip with picture and sound; empty if making it failed, which initTestCase rejects.
    QString m_clip;
    QString m_song;
};

void tst_TrimDialog::initTestCase()
{
    // Installed before any dialog is made, so the player finds audio devices in place;
    // cleanupTestCase removes them again.
    FakeAudioDevices::install();
    Style::registerThemes(kelUi());
    QVERIFY(KelStyleManager::instance()->setCurrentStyle(QStringLiteral("LightStyle")));
    MediaFixtures::Clip clip;
    // 75 frames make 3 s, matching the 3 * Second that clipItem gives every item as its duration.
    clip.frames = 75; // 3 s
    clip.audioChannels = 2;
    m_clip = m_fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
    // The same settings with video turned off make the song, so both files last equally long and
    // carry the same two-channel sound.
    clip.video = false;
    m_song = m_fixtures.make(QStringLiteral("song.m4a"), clip);
    QVERIFY(!m_song.isEmpty());
}

void tst_TrimDialog::cleanupTestCase()
{
    FakeAudioDevices::uninstall();
}

VideoItemPtr tst_TrimDialog::clipItem(const QString &path) const
{
    auto item = VideoItemPtr::create(QFileInfo(path));
    // Duration set by hand to the files' 3 s; a trim of 0 to 3 * Second therefore cuts nothing.
    item->setDuration(3 * Second);
    // Only the clip gets a resolution; the song keeps an empty one, as audioOnlySource expects.
    if (path == m_clip) {
        item->sourceCodecInfo()->setResolution(QSize(320, 240));
        item->targetCodecInfo()->setResolution(QSize(320, 240));
    }
    item->sourceCodecInfo()->setChannelCount(2);
    item->sourceCodecInfo()->setSamplerate(44100);
    return item;
}

std::unique_ptr<TrimDialog> tst_TrimDialog::shownDialog(const VideoItemPtr &item,
                                                        bool audioOnly) const
{
    // No parent, so the dialog is its own window and the unique_ptr is its only owner; destroying
    // it closes the window.
    auto dialog = std::make_unique<TrimDialog>(item, nullptr, audioOnly);
    dialog->show();
    // Gives nullptr when the window is not exposed in time; every caller QVERIFYs the result
    // before use.
    if (!QTest::qWaitForWindowExposed(dialog.get(), WaitBound::ms()))
        return nullptr;
    return dialog;
}

void tst_TrimDialog::saveCheck_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("enabled");
    // The rows expect Save to need at least a full second kept and more than 5 ms cut in all: 10
    // ms to 1010 ms keeps exactly 1 s and is allowed, 10 ms to 1009 ms keeps 0.999 s and is not; 5
    // ms cut from the start is refused, while 6 ms from either end is accepted.
    QTest::newRow("1 s from 0.01 s") << 10 * Ms << 1010 * Ms << true;
    QTest::newRow("0.999 s from 0.01 s") << 10 * Ms << 1009 * Ms << false;
    QTest::newRow("nothing cut") << qint64(0) << 3 * Second << false;
    QTest::newRow("5 ms cut") << 5 * Ms << 3 * Second << false;
    QTest::newRow("6 ms cut") << 6 * Ms << 3 * Second << true;
    QTest::newRow("6 ms cut at the end") << qint64(0) << 3 * Second - 6 * Ms << true;
}

void tst_TrimDialog::saveCheck()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, enabled);
    VideoItemPtr item = clipItem(m_clip);
    // Opened on the opposite state, so that the check must change it.
    if (enabled)
        item->setTrim(0, 3 * Second);
    else
        item->setTrim(Second, 2 * Second);
    auto dialog = shownDialog(item);
    QVERIFY(dialog);
    // Save starts disabled for the full 0 to 3 s trim and enabled for 1 s to 2 s, the reverse of
    // the state the row expects.
    QCOMPARE(dialog->acceptButton()->isEnabled(), !enabled);

    dialog->player()->setTrimRange(start, end);
    // The range is read back first, so a clamped or refused range fails here and not at the button
    // check.
    QCOMPARE(dialog->player()->trimRange(), qMakePair(start, end));
    QCOMPARE(dialog->acceptButton()->isEnabled(), enabled);
}

void tst_TrimDialog::saveCheckFollowsTheRightHandleAlone()
{
    auto dialog = shownDialog(clipItem(m_clip));
    QVERIFY(dialog);
    TimeSlider *slider = dialog->player();
    // The item's trim was never set, and the dialog is expected to open with Save disabled.
    QVERIFY(!dialog->acceptButton()->isEnabled());

    // The right handle dragged a third of the groove to the left.
    KelButton *right = slider->rightTrimHandle();
    // Only the right handle is pressed, so any change to the range comes from it alone.
    const QPoint from = globalCentre(right);
    const QPoint to = from - QPoint(slider->width() / 3, 0);
    WindowInput::press(dialog.get(), from);
    // A move to the midway point before the last one, so the drag passes through an intermediate
    // position instead of jumping.
    WindowInput::move(dialog.get(), (from + to) / 2);
    WindowInput::move(dialog.get(), to);
    WindowInput::release(dialog.get(), to);

    // Only the end has to have come below 3 s; its exact value depends on the slider's width.
    QVERIFY(slider->trimRange().second < 3 * Second);
    QVERIFY(dialog->acceptButton()->isEnabled());
}

void tst_TrimDialog::saveStoresTheTrim_data()
{
    // Once the item's task went to the worker, a trim could no longer reach
    // the file: Save is refused with a message.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("stored");
    // Imported and ConvertFailed are the states in which Save stores; Scheduled, Converting and
    // Converted refuse.
    QTest::newRow("Imported") << int(VideoItem::Imported) << true;
    QTest::newRow("ConvertFailed") << int(VideoItem::ConvertFailed) << true;
    QTest::newRow("Scheduled") << int(VideoItem::Scheduled) << false;
    QTest::newRow("Converting") << int(VideoItem::Converting) << false;
    QTest::newRow("Converted") << int(VideoItem::Converted) << false;
}

void tst_TrimDialog::saveStoresTheTrim()
{
    QFETCH(int, state);
    QFETCH(bool, stored);
    VideoItemPtr item = clipItem(m_clip);
    // Opened as Imported so the dialog starts storable; the row's state is set only once the trim
    // has been changed.
    item->setState(VideoItem::Imported);
    auto dialog = shownDialog(item);
    QVERIFY(dialog);
    // Counts trimChanged from here on, so nothing the dialog does while opening is counted.
    QSignalSpy trims(item.data(), &VideoItem::trimChanged);
    // 0.5 s to 2.5 s, in units 5000000 to 25000000, the pair compared after saving.
    dialog->player()->setTrimRange(Second / 2, 5 * Second / 2);
    // The state changes while the editor is open.
    item->setState(VideoItem::State(state));

    QString message;
    // Registered before the click, since the box appears during it: button 1 is pressed and the
    // message text kept for the checks below.
    if (!stored)
        MessageBoxInput::pressButton(1, [&](KelMessageBox *box) {
            message = box->messageLabel()->text();
        });
    WindowInput::click(dialog->acceptButton());
    if (stored) {
        // A stored trim closes the dialog and emits trimChanged exactly once.
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(item->trim(), qMakePair(5000000LL, 25000000LL));
        QCOMPARE(trims.count(), 1);
        return;
    }
    // Waits until the box has been seen and has gone before checking its message and that the
    // dialog stayed open.
    QTRY_VERIFY(!message.isEmpty());
    QTRY_VERIFY(!qobject_cast<KelMessageBox *>(QApplication::activeModalWidget()));
    QVERIFY(message.contains(QLatin1String("can no longer be saved")));
    QVERIFY(dialog->isVisible());
    QCOMPARE(trims.count(), 0);
}

void tst_TrimDialog::closingWithoutSaveKeepsTheTrim_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("close box") << QStringLiteral("close");
}

void tst_TrimDialog::closingWithoutSaveKeepsTheTrim()
{
    QFETCH(QString, way);
    VideoItemPtr item = clipItem(m_clip);
    item->setTrim(Second, 2 * Second);
    auto dialog = shownDialog(item);
    QVERIFY(dialog);
    dialog->player()->setTrimRange(Second / 2, 5 * Second / 2);
    // The item holds 1 s to 2 s and the dialog now 0.5 s to 2.5 s; Save being enabled shows the
    // change was taken.
    QVERIFY(dialog->acceptButton()->isEnabled());

    if (way == QLatin1String("cancel")) {
        WindowInput::click(dialog->rejectButton());
    } else if (way == QLatin1String("escape")) {
        // Escape is sent to the dialog's window handle, as a real key press would reach it.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    } else {
        auto *close = dialog->findChild<KelButton *>(QStringLiteral("KelCloseButton"));
        QVERIFY(close);
        WindowInput::click(close);
    }
    QTRY_VERIFY(!dialog->isVisible());
    // Every way of closing leaves the item with the trim it had before the dialog opened.
    QCOMPARE(item->trim(), qMakePair(Second, 2 * Second));
}

void tst_TrimDialog::audioOnlySource()
{
    SettingsProvider *settings = SettingsProvider::instance();
    // Removed first, so the key looked for at the end can only come from the dialog opened there.
    settings->remove(QStringLiteral("TrimDialog_Geometry"));
    VideoItemPtr item = clipItem(m_song);
    QVERIFY(item->targetCodecInfo()->resolution().isEmpty());
    {
        // In its own scope, so the dialog is destroyed before the settings are read.
        auto dialog = shownDialog(item, true);
        QVERIFY(dialog);
        // The audio-only dialog has no object name, while a dialog for a picture source is named
        // TrimDialog and stores TrimDialog_Geometry.
        QVERIFY(dialog->objectName().isEmpty());
        auto *view = dialog->findChild<PlayerWidget *>();
        QVERIFY(view);
        QVERIFY(view->isHidden());
        QVERIFY(dialog->contentWidget()->width() >= 960);
        dialog->player()->setTrimRange(Second / 2, 5 * Second / 2);
        WindowInput::click(dialog->acceptButton());
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(item->trim(), qMakePair(5000000LL, 25000000LL));
    }
    // Synced so allKeys sees what the dialog wrote; any key containing _Geometry, in any letter
    // case, would mean the audio-only dialog stored a window geometry.
    settings->sync();
    const QStringList geometryKeys = settings->allKeys().filter(QStringLiteral("_Geometry"),
                                                                Qt::CaseInsensitive);
    QVERIFY2(geometryKeys.isEmpty(), qPrintable(geometryKeys.join(QLatin1Char(' '))));

    // A source with a picture keeps its window's geometry.
    shownDialog(clipItem(m_clip)).reset();
    QVERIFY(settings->contains(QStringLiteral("TrimDialog_Geometry")));
}

// A source whose times start at an hour, as a broadcast recording's: the
// preview counts from its start, as the conversion does, so a trim set where
// the preview shows a picture converts from that picture. The trim starts
// between two key frames. The preview shows the picture that covers the
// position, the conversion starts with the first that begins at or after
// it: the two may be a picture apart, far less than the neighbours here.
void tst_TrimDialog::trimSetByEyeConvertsThePictureSeen()
{
    // ffmpeg's generated test pattern and a sine tone, 4 s each; -g 25 at 25 pictures a second
    // puts a key frame every second, -bf 0 leaves out B-frames, and -output_ts_offset 3600 starts
    // the times at an hour.
    const QStringList arguments
            = QStringLiteral("-f lavfi -i testsrc2=size=320x180:rate=25:duration=4 "
                             "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 "
                             "-c:v libx264 -bf 0 -g 25 -c:a aac -output_ts_offset 3600")
                      .split(QLatin1Char(' '));
    const QString source = m_fixtures.makeWith(QStringLiteral("hour.ts"), arguments);
    QVERIFY(!source.isEmpty());
    auto item = VideoItemPtr::create(QFileInfo(source));
    // Set by hand to the generated 4 s, which becomes the slider's range.
    item->setDuration(4 * Second);
    item->sourceCodecInfo()->setResolution(QSize(320, 180));
    item->targetCodecInfo()->setResolution(QSize(320, 180));
    item->setState(VideoItem::Imported);
    auto dialog = shownDialog(item);
    QVERIFY(dialog);
    auto *view = dialog->findChild<PlayerWidget *>();
    QVERIFY(view);
    // Waits for the first decoded picture to replace the plain background, then keeps it to tell
    // when the seek below has landed.
    QTRY_VERIFY(isPicture(shownPicture(view)));
    const QImage opened = shownPicture(view);

    // 2.2 s, between the key frames at 2 s and 3 s.
    const qint64 start = 22 * Second / 10;
    dialog->player()->setTime(start);
    // The view differs once the seek has shown a new picture; that picture is the one the trim is
    // set by.
    QTRY_VERIFY(shownPicture(view) != opened);
    const QImage seen = shownPicture(view);
    // From 2.2 s to the end; the start saved on the item must be exactly the time shown.
    dialog->player()->setTrimRange(start, 4 * Second);
    WindowInput::click(dialog->acceptButton());
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(item->trim().first, start);

    const QString output = m_fixtures.path(QStringLiteral("trimmed.mp4"));
    // Converts the saved trim the way the worker would, so the output's first picture can be
    // compared with the one seen.
    QVERIFY(convertTrimmed(source, output, item->trim()));
    const QImage first = pictureOf(output, 0, m_fixtures.path(QStringLiteral("first.png")));
    const double seconds = double(start) / Second;
    // Pictures 0.2 s either side lie five pictures away at 25 a second; the seen picture must be
    // nearer to the output's first picture than to either, which still allows a single picture of
    // difference.
    const QImage before = pictureOf(source, seconds - 0.2, m_fixtures.path("before.png"));
    const QImage after = pictureOf(source, seconds + 0.2, m_fixtures.path("after.png"));
    QVERIFY(!first.isNull() && !before.isNull() && !after.isNull());
    const double same = PaintProbe::meanDifference(seen, first);
    QVERIFY2(same < PaintProbe::meanDifference(seen, before)
                     && same < PaintProbe::meanDifference(seen, after),
             qPrintable(QString::number(same)));
}

int main(int argc, char **argv)
{
    // The application and its services exist before the test object and stay until qExec returns.
    KelApplication app(argc, argv);
    AppServicesFixture services(app);
    tst_TrimDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trimdialog.moc"
