/*
 * Renders the player preview, trim, target-format and file-chooser dialogs in a chosen style and
 * saves each as a PNG named after the theme. saveDialogSheets makes a short test clip, swaps in
 * fake audio devices and a FormatTables on its own stack for the dialogs, then shows one dialog at
 * a time, runs events so it can paint, and grabs it. Each sheet is attempted only while all
 * earlier ones saved, and the shared services are reset before returning.
 */
#include "dialogspage.h"

#include "core/appservices.h"
#include "core/player/playercore.h"
#include "datamodel/codecinfo.h"
#include "kelui.h"
#include "shared/formattables.h"
#include "styles/kelstylemanager.h"
#include "ui/player/timeslider.h"
#include "ui/targetcodecdialog.h"
#include "ui/trimdialog.h"
#include "ui/videodialogbase.h"
#include "ui/widgets/badgedbutton.h"
#include "widgets/kelbutton.h"

#include "fakeaudio.h"
#include "filedialoginput.h"
#include "mediafixtures.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>

#include <functional>
#include <memory>

namespace {

// Time unit for the durations, trims and seeks below; all are given as multiples of it.
constexpr qint64 Second = 10000000;

// The preview in its editor mode, with its player in reach.
class PreviewDialog : public VideoDialogBase
{
public:
    // Makes the base's mediaPlayer public so the gallery can wait for the first decoded frame.
    explicit PreviewDialog(VideoItemPtr item)
        : VideoDialogBase(EditorMode, std::move(item), nullptr, QString(), false)
    {
        // The editors name the buttons; these are what they show.
        rejectButton()->setText(QStringLiteral("Cancel"));
        acceptButton()->setText(QStringLiteral("Save"));
        translateUi();
    }
    using VideoDialogBase::mediaPlayer;
};

// Keeps the event loop turning for ms milliseconds in slices of at most 20 ms, so timers, decoding
// and repaints can run; it never returns early.
void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs events until ready() or for at most timeoutMs.
void runEventsUntil(const std::function<bool()> &ready, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // ready() is checked before each slice; on timeout it returns anyway and the caller grabs
    // whatever is shown.
    while (!ready() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool saveWindow(QWidget *window, const QString &path)
{
    // grab() renders the widget into a pixmap; save() picks the image format from the file suffix.
    const bool saved = window->grab().save(path);
    if (saved)
        qInfo().noquote() << "saved" << path;
    else
        qWarning().noquote() << "could not save" << path;
    return saved;
}

VideoItemPtr clipItem(const QString &path)
{
    // Metadata is set by hand rather than read from the file, so the dialogs show the same values
    // each run: a 3-Second, 320x240, stereo, 44100 Hz MP4 source and an MP4 target of the same
    // size.
    auto item = VideoItemPtr::create(QFileInfo(path));
    item->setDuration(3 * Second);
    item->sourceCodecInfo()->setFormat(QStringLiteral("MP4"));
    item->sourceCodecInfo()->setResolution(QSize(320, 240));
    item->sourceCodecInfo()->setChannelCount(2);
    item->sourceCodecInfo()->setSamplerate(44100);
    item->targetCodecInfo()->setFormat(QStringLiteral("mp4"));
    item->targetCodecInfo()->setResolution(QSize(320, 240));
    return item;
}

} // namespace

bool saveDialogSheets(const QDir &dir, const QString &styleId, const QString &theme)
{
    // An unknown style id fails the page before any fixture is made.
    if (!KelStyleManager::instance()->setCurrentStyle(styleId))
        return false;
    MediaFixtures fixtures;
    MediaFixtures::Clip clip;
    clip.frames = 75;
    clip.audioChannels = 2;
    // An empty path means the clip could not be made.
    const QString path = fixtures.make(QStringLiteral("clip.mp4"), clip);
    if (path.isEmpty())
        return false;
    // No sound from a gallery.
    FakeAudioDevices::install();
    const FormatTables tables;
    // Dialogs reach the tables through appServices; the pointer is cleared before return because
    // tables is destroyed when this function ends.
    appServices().formatTables = &tables;

    bool saved = true;
    {
        // In its own scope so the preview and its player are gone before the next dialog opens.
        PreviewDialog preview(clipItem(path));
        preview.show();
        // Waits up to 10 seconds for a decoded frame, then seeks one Second in and lets the new
        // frame paint.
        runEventsUntil([&] { return !preview.mediaPlayer()->currentImage().isNull(); }, 10000);
        preview.player()->setTime(Second);
        runEventsFor(300);
        saved = saveWindow(&preview, dir.filePath(QStringLiteral("preview-%1.png").arg(theme)));
    }
    if (saved) {
        VideoItemPtr item = clipItem(path);
        // Trims from half a Second to 2.5 Seconds, inside the 3-Second clip, so neither trim
        // handle sits at an end.
        item->setTrim(Second / 2, 5 * Second / 2);
        TrimDialog trim(item, nullptr, false);
        trim.show();
        runEventsFor(600);
        saved = saveWindow(&trim, dir.filePath(QStringLiteral("trim-%1.png").arg(theme)));
    }
    if (saved) {
        TargetCodecDialog codec(clipItem(path));
        codec.show();
        runEventsFor(300);
        saved = saveWindow(&codec, dir.filePath(QStringLiteral("codec-%1.png").arg(theme)));
    }
    if (saved) {
        // An audio target shows no frame size.
        VideoItemPtr song = clipItem(path);
        song->targetCodecInfo()->setFormat(QStringLiteral("mp3"));
        TargetCodecDialog codec(song);
        codec.show();
        runEventsFor(300);
        saved = saveWindow(&codec, dir.filePath(QStringLiteral("codec-audio-%1.png").arg(theme)));
    }
    if (saved) {
        // Qt's own file chooser, in the theme's colours.
        FileDialogInput::whenShown([&](QFileDialog *chooser) {
            runEventsFor(600);
            saved = saveWindow(chooser,
                               dir.filePath(QStringLiteral("filechooser-%1.png").arg(theme)));
            chooser->reject();
        });
        // The chosen files are not used; the call only opens the chooser in the clip's directory.
        kelUi()->getOpenFileNames(QStringLiteral("Select video files"),
                                  QStringLiteral("Video files (*.mp4)"), QFileInfo(path).path());
    }
    // Reached on every path after the fixtures were made, so no later page sees these tables or
    // the fake audio.
    appServices().formatTables = nullptr;
    FakeAudioDevices::uninstall();
    return saved;
}
