/*
 * Shoots the main window three times and places the shots side by side in one image: empty, with
 * three freshly imported files, and with three cards whose states and target formats are set by
 * hand. ffmpeg makes the files in a temporary folder, and one mediaimport imports them, each
 * import waited on until the item's state changes or WaitBound::ms() passes. For the run, the
 * application gets a settings provider on an ini file in that folder, and appServices points at
 * local format tables; both are cleared before the image is composed. Each window lives in its own
 * scope, so only one exists at a time.
 */
#include "mainwindowpage.h"

#include "core/appservices.h"
#include "core/mediaimport.h"
#include "datamodel/codecinfo.h"
#include "kelapplication.h"
#include "shared/formattables.h"
#include "shared/settingsprovider.h"
#include "styles/kelstyle.h"
#include "styles/kelstylemanager.h"
#include "ui/mainwindow/cardslist.h"
#include "ui/mainwindow/dropindicator.h"
#include "ui/mainwindow/mainfooter.h"
#include "ui/mainwindow/mainheader.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/style.h"
#include "waitbound.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Every shot is resized to this before it is shown, though the window can still end up wider.
const QSize WindowSize(1100, 820);

// Events are processed in rounds of at most 20 ms until ms have passed, so animations and deferred
// layout run before a grab.
void runEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The first input is the given lavfi source and the second a 440 Hz sine at 44100 Hz. -t 3 and
// -shortest limit the output to three seconds, and -y overwrites an existing file. Returns true
// only when ffmpeg ends within WaitBound::ms() with exit code 0; if the program cannot start,
// waitForFinished returns false.
bool makeClip(const QString &path, const QString &source)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v",
                  "error",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  source,
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=frequency=440:sample_rate=44100",
                  "-t",
                  "3",
                  "-pix_fmt",
                  "yuv420p",
                  "-c:v",
                  "libx264",
                  "-c:a",
                  "aac",
                  "-shortest",
                  path});
    return ffmpeg.waitForFinished(WaitBound::ms()) && ffmpeg.exitCode() == 0;
}

// The target format is set before the import, and both quit connections exist before loadMetaInfo
// runs. The loop is entered only if the item is still Importing afterwards, since a quit before
// exec has no effect. It ends on the first state change or after WaitBound::ms(). Any state other
// than Imported, a timeout included, gives a null pointer.
VideoItemPtr importClip(mediaimport &import, const QString &path)
{
    auto item = VideoItemPtr::create(QFileInfo(path));
    item->targetCodecInfo()->setFormat(QStringLiteral("mp4"));
    QEventLoop loop;
    QObject::connect(item.data(), &VideoItem::stateChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(WaitBound::ms(), &loop, &QEventLoop::quit);
    import.loadMetaInfo(item);
    if (item->state() == VideoItem::Importing)
        loop.exec();
    return item->state() == VideoItem::Imported ? item : VideoItemPtr();
}

// Shows the window at WindowSize and lets 400 ms of events pass, so it lays out and paints before
// the grab.
QPixmap shoot(MainWindow *window)
{
    window->resize(WindowSize);
    window->show();
    runEvents(400);
    return window->grab();
}

} // namespace

bool saveMainWindowSheet(const QDir &dir, const QString &styleId, const QString &fileName)
{
    // An unknown style id returns false before anything is created.
    if (!KelStyleManager::instance()->setCurrentStyle(styleId))
        return false;
    QTemporaryDir folder;
    // The ini file lives in a new temporary folder, so each call starts from a fresh file that is
    // removed on return. The application uses these settings until they are reset to null below.
    SettingsProvider settings(folder.filePath(QStringLiteral("reelforge.ini")),
                              QSettings::IniFormat);
    registerSettingsMetaTypes();
    if (auto *app = kelApplication())
        app->setSettings(&settings);
    const FormatTables tables;
    appServices().formatTables = &tables;

    QList<QPixmap> shots;
    {
        // Built in a scope, so the empty window is gone before the next one. Empty counters and a
        // history count of 0 put header and footer in their zero state.
        auto empty = std::make_unique<MainWindow>();
        empty->header()->updateCounters({});
        empty->header()->setHistoryCount(0);
        empty->footer()->updateCounters({});
        shots << shoot(empty.get());
    }

    const QString first = folder.filePath(QStringLiteral("Evening walk.mp4"));
    const QString second = folder.filePath(QStringLiteral("Test bars.mp4"));
    // One importer serves every import in this function.
    mediaimport import;
    if (!makeClip(first, QStringLiteral("testsrc2=size=1280x720:rate=25"))
        || !makeClip(second, QStringLiteral("smptehdbars=size=640x360:rate=25"))) {
        qWarning() << "ffmpeg could not make the clips";
        return false;
    }
    // An audio file given MP4 in its output settings writes sound alone: its
    // card shows the format and no frame size.
    const QString tone = folder.filePath(QStringLiteral("Morning call.m4a"));
    if (!makeClip(tone, QStringLiteral("sine=frequency=660:sample_rate=44100"))) {
        qWarning() << "ffmpeg could not make the audio file";
        return false;
    }
    // Each row carries its item as a QVariant in Qt::UserRole. counters adds one Imported per row,
    // reaching 3.
    QStandardItemModel model;
    VideoItem::StateCountersMap counters;
    for (const QString &path : {first, second, tone}) {
        const VideoItemPtr item = importClip(import, path);
        if (!item) {
            qWarning().noquote() << "could not import" << path;
            return false;
        }
        if (path == tone)
            item->targetCodecInfo()->setFormat(QStringLiteral("mp4"));
        auto *row = new QStandardItem;
        row->setData(QVariant::fromValue(item), Qt::UserRole);
        model.appendRow(row);
        counters[VideoItem::Imported] += 1;
    }
    {
        // The gallery has no application models: the list shows these.
        auto withCards = std::make_unique<MainWindow>();
        // The model is declared outside this scope, so it outlives the window that shows it. The
        // placeholder is hidden by hand.
        withCards->queueList()->setModel(&model);
        withCards->queuePlaceholder()->hide();
        withCards->header()->updateCounters(counters);
        withCards->header()->setHistoryCount(0);
        withCards->footer()->updateCounters(counters);
        shots << shoot(withCards.get());
    }
    {
        // What a card tells beyond the plain states: an audio file without a
        // format, an audio target while converting, a failure with its
        // reason.
        const VideoItemPtr unset = importClip(import, tone);
        const VideoItemPtr toAudio = importClip(import, first);
        const VideoItemPtr failed = importClip(import, second);
        if (!unset || !toAudio || !failed)
            return false;
        unset->targetCodecInfo()->setFormat(QString());
        toAudio->targetCodecInfo()->setFormat(QStringLiteral("mp3"));
        toAudio->setState(VideoItem::Scheduled);
        toAudio->setState(VideoItem::Converting);
        toAudio->setProgress(400);
        failed->setState(VideoItem::Scheduled);
        failed->setState(VideoItem::ConvertFailed, VideoItem::OutputFolderNotWritable);
        // told is declared before the window below, so the window is destroyed first and never
        // shows a deleted model.
        QStandardItemModel told;
        for (const VideoItemPtr &item : {unset, toAudio, failed}) {
            auto *row = new QStandardItem;
            row->setData(QVariant::fromValue(item), Qt::UserRole);
            told.appendRow(row);
        }
        // The counters are written by hand to match the three items, one per state.
        const VideoItem::StateCountersMap toldCounters{{VideoItem::Imported, 1},
                                                       {VideoItem::Converting, 1},
                                                       {VideoItem::ConvertFailed, 1}};
        auto withCards = std::make_unique<MainWindow>();
        withCards->queueList()->setModel(&told);
        withCards->queuePlaceholder()->hide();
        withCards->header()->updateCounters(toldCounters);
        withCards->header()->setHistoryCount(0);
        withCards->footer()->updateCounters(toldCounters);
        shots << shoot(withCards.get());
    }
    // The tables pointer and the application's settings are cleared before tables and settings go
    // out of scope at return.
    appServices().formatTables = nullptr;
    if (auto *app = kelApplication())
        app->setSettings(nullptr);

    // The window may be wider than asked: its lists are as wide as the footer.
    const int gap = 16;
    // Sizes are in logical pixels, the pixel size divided by the device pixel ratio. Worked
    // example with three 1100 by 820 shots at ratio 1: width 16 + 3 × 1116 = 3364 and height 820,
    // so the image is 3364 by 852 with a 16-pixel border.
    QSize size(gap, 0);
    for (const QPixmap &shot : qAsConst(shots)) {
        const QSize shotSize = shot.size() / shot.devicePixelRatio();
        size = QSize(size.width() + shotSize.width() + gap, qMax(size.height(), shotSize.height()));
    }
    QImage image(size + QSize(0, 2 * gap), QImage::Format_ARGB32_Premultiplied);
    image.fill(kelStyle()->color(Style::CL_Gray_5));
    QPainter painter(&image);
    int x = gap;
    for (const QPixmap &shot : qAsConst(shots)) {
        painter.drawPixmap(x, gap, shot);
        // The step uses the same logical width as the size above, so the shots sit 16 pixels
        // apart.
        x += shot.width() / shot.devicePixelRatio() + gap;
    }
    painter.end();
    const QString path = dir.filePath(fileName);
    if (!image.save(path)) {
        qWarning().noquote() << "could not save" << path;
        return false;
    }
    qInfo().noquote() << "saved" << path;
    return true;
}
