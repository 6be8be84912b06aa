/*
 * Renders the watermark and subtitles editors and the shared fonts menu in a chosen style and
 * saves each as a PNG. A Fixture made on first use and kept for the life of the process provides
 * app services, a generated clip with a one-cue subtitles file beside it, and the shared fonts
 * menu. Each dialog sheet imports a fresh item from that clip, attaches a configured overlay,
 * shows the dialog and grabs it after SettleMs. The fonts sheet composes the combo's window and
 * its open menu into one picture. Sheets run in order and stop at the first failure.
 */
#include "editdialogspage.h"

#include "core/mediaimport.h"
#include "datamodel/pip/pipobject.h"
#include "datamodel/videoitem.h"
#include "kelapplication.h"
#include "styles/kelstyle.h"
#include "styles/kelstylemanager.h"
#include "ui/subtitlesdialog.h"
#include "ui/watermarkdialog.h"
#include "ui/widgets/fontscombo.h"
#include "utils/kelcolorutils.h"
#include "waitbound.h"
#include "widgets/kellineedit.h"

#include "appservicesfixture.h"
#include "mediafixtures.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Long enough for the preview's first frame and the fades.
constexpr int SettleMs = 1200;

// Runs events for ms milliseconds in slices of at most 20 ms, letting animations and the first
// frame settle; it never returns early.
void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(const QPixmap &picture, const QDir &dir, const QString &fileName)
{
    const QString path = dir.filePath(fileName);
    // A null pixmap, such as from a failed grab, counts as a failure just like a failed write.
    if (picture.isNull() || !picture.save(path)) {
        qWarning().noquote() << "could not save" << path;
        return false;
    }
    qInfo().noquote() << "saved" << path;
    return true;
}

// What every sheet of this page shares, made once: the settings the dialogs
// read, a clip with a subtitles file beside it, and the fonts menu.
class Fixture
{
public:
    // Built on first call and reused by later calls and styles; without a KelApplication nothing
    // is built and a later call tries again, while a clip that failed to generate makes every call
    // return null.
    static Fixture *instance()
    {
        static std::unique_ptr<Fixture> fixture;
        if (!fixture) {
            auto *app = kelApplication();
            if (!app)
                return nullptr;
            fixture = std::make_unique<Fixture>(*app);
        }
        return fixture->clip.isEmpty() ? nullptr : fixture.get();
    }

    explicit Fixture(KelApplication &app) : services(app)
    {
        MediaFixtures::Clip shape;
        shape.size = QSize(640, 360);
        shape.frames = 75;
        clip = media.make(QStringLiteral("Holiday at the lake.mp4"), shape);
        // Same base name as the clip, next to it; the file holds one cue over the first three
        // seconds.
        subtitles = media.path(QStringLiteral("Holiday at the lake.srt"));
        QFile srt(subtitles);
        if (srt.open(QIODevice::WriteOnly))
            srt.write("1\n00:00:00,000 --> 00:00:03,000\nWe got there before the rain\n");
        menuParent = std::make_unique<QWidget>();
        // The Fixture owns menuParent, which is handed to the shared menu setup, so it stays alive
        // as long as the Fixture.
        FontsCombo::initSharedMenu(menuParent.get(), 1002, 19, 1062);
        FontsCombo::setSharedMenuPlaceholderText(QStringLiteral("Start typing to filter fonts"));
    }

    // Each call gives a new item, so every dialog edits its own copy.
    VideoItemPtr importItem() const
    {
        auto item = VideoItemPtr::create(QFileInfo(clip));
        mediaimport import;
        QEventLoop loop;
        // The loop quits on the item's first state change or after WaitBound::ms(), whichever
        // comes first.
        QObject::connect(item.data(), &VideoItem::stateChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(WaitBound::ms(), &loop, &QEventLoop::quit);
        import.loadMetaInfo(item);
        loop.exec();
        // Only an item in the Imported state is returned; any other state or a timeout gives a
        // null pointer, which the sheets treat as failure.
        return item->state() == VideoItem::Imported ? item : VideoItemPtr();
    }

    AppServicesFixture services;
    MediaFixtures media;
    QString clip;
    QString subtitles;
    std::unique_ptr<QWidget> menuParent;
};

bool saveDialog(KelWindow *dialog, const QDir &dir, const QString &fileName)
{
    dialog->show();
    // The dialog stays open after the grab; it closes when the caller's stack object is destroyed.
    runEventsFor(SettleMs);
    return save(dialog->grab(), dir, fileName);
}

bool saveWatermarkDialog(Fixture &fixture, const QDir &dir, const QString &fileName)
{
    VideoItemPtr item = fixture.importItem();
    if (!item)
        return false;
    // A white text watermark, free-placed at a center point, rotated by 30 and at 0.8 opacity.
    auto watermark = PipObjectPtr::create();
    watermark->setType(PipObject::TextWatermark);
    watermark->setText(QStringLiteral("Reel"));
    watermark->setFontFamily(QStringLiteral("DejaVu Sans"));
    watermark->setForegroundBrush(QBrush(Qt::white));
    watermark->setSize(0.4);
    watermark->setOpacity(0.8);
    watermark->setLocation(PipObject::Free);
    watermark->setCenterPoint(QPointF(0.6, 0.45));
    watermark->setAngle(30);
    item->setWatermark(watermark);
    WatermarkDialog dialog(item);
    return saveDialog(&dialog, dir, fileName);
}

bool saveSubtitlesDialog(Fixture &fixture, const QDir &dir, const QString &fileName)
{
    VideoItemPtr item = fixture.importItem();
    if (!item)
        return false;
    auto subtitles = PipObjectPtr::create();
    subtitles->setType(PipObject::Subtitles);
    subtitles->setFilePath(fixture.subtitles);
    subtitles->setFontFamily(QStringLiteral("DejaVu Sans"));
    subtitles->setSize(0.5);
    subtitles->setOpacity(1.0);
    // The background band is this colour at 0.6 alpha, drawn behind white text aligned to the
    // bottom.
    QColor band(0x3188EF);
    band.setAlphaF(0.6);
    subtitles->setForegroundBrush(QBrush(Qt::white));
    subtitles->setBackgroundBrush(QBrush(band));
    subtitles->setLocation(PipObject::Aligned);
    subtitles->setAlignment(Qt::AlignBottom);
    item->setSubtitles(subtitles);
    SubtitlesDialog dialog(item);
    return saveDialog(&dialog, dir, fileName);
}

// The combo's window with the menu open below it, as one picture.
bool saveFontsMenu(const QDir &dir, const QString &fileName)
{
    // Null if the shared menu was never set up.
    GlobalFamiliesMenu *menu = FontsCombo::sharedMenu();
    if (!menu)
        return false;
    QWidget window;
    KelUtils::setBackgroundColor(&window, kelStyle()->color(KelStyle::CL_Window_Base));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 16, 16, 16);
    // Owned by window once the layout adds it, so it is deleted with the stack window.
    auto *combo = new FontsCombo(18);
    combo->setFamily(QStringLiteral("DejaVu Sans"));
    layout->addWidget(combo);
    layout->addStretch();
    window.resize(320, 460);
    window.show();
    runEventsFor(200);
    // Filtered first: the whole list is taller than the offscreen screen.
    menu->filterField()->setText(QStringLiteral("sans"));
    runEventsFor(SettleMs);
    // Checking the combo is expected to show the shared menu; if it is not visible after settling,
    // the sheet fails.
    combo->setChecked(true);
    runEventsFor(SettleMs);
    if (!menu->isVisible())
        return false;

    // Both rectangles are in global coordinates so their union spans window and menu; each grab is
    // drawn at its offset from the union's top-left, e.g. a window at (100,100) and a menu at
    // (116,150) give offsets (0,0) and (16,50).
    const QRect windowRect(window.mapToGlobal(QPoint()), window.size());
    const QRect menuRect(menu->mapToGlobal(QPoint()), menu->size());
    const QRect area = windowRect.united(menuRect);
    // Sized in device pixels and tagged with the ratio, so drawing uses logical coordinates at
    // full resolution; the fill covers any gap the two grabs leave.
    QPixmap picture(area.size() * window.devicePixelRatioF());
    picture.setDevicePixelRatio(window.devicePixelRatioF());
    picture.fill(kelStyle()->color(KelStyle::CL_Window_Base));
    {
        QPainter painter(&picture);
        painter.drawPixmap(windowRect.topLeft() - area.topLeft(), window.grab());
        painter.drawPixmap(menuRect.topLeft() - area.topLeft(), menu->grab());
    }
    // Closes the menu and settles before saving, so the next style's run starts with it hidden.
    combo->setChecked(false);
    runEventsFor(SettleMs);
    return save(picture, dir, fileName);
}

} // namespace

bool saveEditDialogsSheets(const QDir &dir, const QString &styleId, const QString &theme)
{
    Fixture *fixture = Fixture::instance();
    // A missing fixture or an unknown style fails the page without saving anything.
    if (!fixture || !KelStyleManager::instance()->setCurrentStyle(styleId))
        return false;
    // && stops at the first sheet that fails, leaving the later ones unsaved.
    return saveWatermarkDialog(*fixture, dir, QStringLiteral("watermark-%1.png").arg(theme))
            && saveSubtitlesDialog(*fixture, dir, QStringLiteral("subtitles-%1.png").arg(theme))
            && saveFontsMenu(dir, QStringLiteral("fontsmenu-%1.png").arg(theme));
}
