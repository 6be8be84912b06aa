/*
 * Tests for WatermarkDialog. Each test drives the dialog's child widgets by object name and then
 * checks four things: the edited pip object, the resizer overlay, the player's watermark frame and
 * the stored settings. init clears the settings and builds a fresh 320x240 video item, and every
 * test opens its dialog on that item through openDialog. Tests that need a painted text watermark
 * start from showTextWatermark, which shows the dialog and waits until the painter has sized the
 * overlay box. cleanup destroys the dialog before the item it was built on.
 */
#include "application.h"
#include "datamodel/codecinfo.h"
#include "datamodel/pip/pipframe.h"
#include "datamodel/videoitem.h"
#include "kelui.h"
#include "shared/settingsprovider.h"
#include "ui/player/playerwidget.h"
#include "ui/player/resizeroverlay.h"
#include "ui/subtitlesdialog.h"
#include "ui/ui.h"
#include "ui/watermarkdialog.h"
#include "ui/widgets/badgedbutton.h"
#include "ui/widgets/buttonswitcher.h"
#include "ui/widgets/displayslider.h"
#include "ui/widgets/filepathselector.h"
#include "waitbound.h"
#include "widgets/kelexclusivebuttongroup.h"
#include "widgets/kellineedit.h"

#include "appservicesfixture.h"
#include "fakeaudio.h"
#include "mediafixtures.h"

#include "../../kelkit/offscreenleak.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The nine settings keys a saved watermark is expected to write. Both lists are sorted before they
// are compared, so the order here does not matter.
const QStringList WatermarkKeys = {"lastWatermarkType",       "lastWatermarkText",
                                   "lastWatermarkFontFamily", "lastWatermarkForegroundBrush",
                                   "lastWatermarkSize",       "lastWatermarkOpacity",
                                   "lastWatermarkAngle",      "lastWatermarkLocation",
                                   "lastWatermarkCenterPoint"};

// Every stored key that contains "lastWatermark" as a case-sensitive substring. An empty result
// means the dialog wrote no watermark settings.
QStringList storedWatermarkKeys()
{
    return SettingsProvider::instance()->allKeys().filter(QStringLiteral("lastWatermark"));
}

// Finds a child of the dialog by type and object name. It returns null when no child of that type
// has the name, so a renamed widget shows up as a null dereference in the calling line.
template<typename T>
T *part(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// Compares position and size one component at a time within the tolerance. For example, with
// tolerance 1, (10,10,50,20) and (10.8,9.5,50,21) are near, but widths of 50 and 51.2 are not.
bool near(const QRectF &a, const QRectF &b, qreal tolerance = 1.0)
{
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance
            && qAbs(a.width() - b.width()) <= tolerance
            && qAbs(a.height() - b.height()) <= tolerance;
}

} // namespace

class tst_WatermarkDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensWithLastUsedDefaults();
    void saveNeedsTextOrFile_data();
    void saveNeedsTextOrFile();
    void cancelChangesNothing();
    void saveWritesKeysAndGivesTheCopy();
    void angleStopsAtNinety();
    void boxFollowsPainterInLogicalPixels();
    void painterReportWaitsForRelease();
    void noBoxHidesTheOverlay_data();
    void noBoxHidesTheOverlay();
    void uiOpensEditorsModeless_data();
    void uiOpensEditorsModeless();

private:
    WatermarkDialog *openDialog();
    void showTextWatermark();

    // Owns the generated media files. It must be valid before the clip or the logo can be made.
    MediaFixtures m_media;
    // Path to the 75-frame clip that every video item is built from.
    QString m_clip;
    // Path to the plain 80x40 yellow PNG used as the image watermark file.
    QString m_logo;
    // Rebuilt in init for each test, so no watermark carries over from one test to the next.
    VideoItemPtr m_item;
    // Held here so that cleanup can destroy it before m_item, and so that openDialog replaces, and
    // thereby destroys, any earlier dialog.
    std::unique_ptr<WatermarkDialog> m_dialog;
};

void tst_WatermarkDialog::initTestCase()
{
    // No sound device: the player runs on its own clock.
    FakeAudioDevices::install();
    // A failure in initTestCase skips every test, so broken fixtures stop the run here.
    QVERIFY(m_media.isValid());
    MediaFixtures::Clip clip;
    clip.frames = 75;
    m_clip = m_media.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
    QImage logo(80, 40, QImage::Format_ARGB32);
    logo.fill(Qt::yellow);
    m_logo = m_media.path(QStringLiteral("logo.png"));
    QVERIFY(logo.save(m_logo));
}

void tst_WatermarkDialog::cleanupTestCase()
{
    FakeAudioDevices::uninstall();
}

void tst_WatermarkDialog::init()
{
    // Cleared before each test so the dialog opens on its built-in defaults and
    // storedWatermarkKeys sees only what this test wrote.
    SettingsProvider::instance()->clear();
    m_item = VideoItemPtr::create(QFileInfo(m_clip));
    m_item->setDuration(3 * 10000000LL);
    // Source and target share one resolution, so the picture the painter measures has a fixed
    // size.
    m_item->sourceCodecInfo()->setResolution(QSize(320, 240));
    m_item->targetCodecInfo()->setResolution(QSize(320, 240));
}

void tst_WatermarkDialog::cleanup()
{
    // The dialog goes first because it was constructed from m_item.
    m_dialog.reset();
    m_item.reset();
}

WatermarkDialog *tst_WatermarkDialog::openDialog()
{
    // Assigning a new dialog destroys any dialog still held, such as the first one in
    // saveWritesKeysAndGivesTheCopy.
    m_dialog = std::make_unique<WatermarkDialog>(m_item);
    return m_dialog.get();
}

// A shown dialog editing a text watermark, its box placed by the painter.
void tst_WatermarkDialog::showTextWatermark()
{
    WatermarkDialog *dialog = openDialog();
    // Named to the window manager as it is in its title bar.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add watermark"));
    // Picks the text type through the switcher's group data, as a click would. QTRY_COMPARE then
    // polls until the pip object reports the new type.
    part<ButtonSwitcher>(dialog, "TypeSwitcher")
            ->group()
            ->setCheckedData(int(PipObject::TextWatermark));
    QTRY_COMPARE(dialog->pipObject()->type(), PipObject::TextWatermark);
    auto *text = part<KelLineEdit>(dialog, "TextEdit");
    // The line edit gets focus before the keystrokes, so the typed "Reel" lands in it.
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Reel"));
    dialog->show();
    // The overlay can only become visible and be measured once the window is exposed, bounded by
    // WaitBound::ms().
    QVERIFY(QTest::qWaitForWindowExposed(dialog, WaitBound::ms()));
    QTRY_VERIFY(dialog->overlay()->isVisible());
    // The painter measures the text once the picture has a size.
    QTRY_VERIFY(dialog->overlay()->relativeSelection().width() > 20);
}

// With the settings cleared, the dialog must start as an image watermark at size 50, opacity 100,
// angle 0 and Free location, with only the image box showing.
void tst_WatermarkDialog::opensWithLastUsedDefaults()
{
    WatermarkDialog *dialog = openDialog();
    const PipObjectPtr pip = dialog->pipObject();
    QVERIFY(pip);
    QCOMPARE(pip->type(), PipObject::ImageWatermark);
    QCOMPARE(part<DisplaySlider>(dialog, "SizeSlider")->intValue(), 50);
    QCOMPARE(part<DisplaySlider>(dialog, "OpacitySlider")->intValue(), 100);
    QCOMPARE(part<DisplaySlider>(dialog, "AngleSlider")->intValue(), 0);
    QCOMPARE(part<ButtonSwitcher>(dialog, "LocationSwitcher")->group()->checkedData().toInt(),
             int(PipObject::Free));
    QCOMPARE(part<ButtonSwitcher>(dialog, "TypeSwitcher")->group()->checkedData().toInt(),
             int(PipObject::ImageWatermark));
    // isVisibleTo checks visibility relative to the dialog, which works even though the dialog is
    // never shown here.
    QVERIFY(part<QWidget>(dialog, "ImageBox")->isVisibleTo(dialog));
    QVERIFY(!part<QWidget>(dialog, "TextBox")->isVisibleTo(dialog));
    QCOMPARE(dialog->overlay()->objectName(), QStringLiteral("CropResizer"));
}

// Each row gives a type, the text to type, whether a logo file is set, and whether saving should
// then be allowed. "text of blanks" against " Reel " shows that surrounding spaces are fine but
// blanks alone do not count. "image without file" shows that typed text does not make an image
// watermark savable.
void tst_WatermarkDialog::saveNeedsTextOrFile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("text of blanks") << int(PipObject::TextWatermark) << "   " << false << false;
    QTest::newRow("text") << int(PipObject::TextWatermark) << " Reel " << false << true;
    QTest::newRow("image without file")
            << int(PipObject::ImageWatermark) << "Reel" << false << false;
    QTest::newRow("image with file") << int(PipObject::ImageWatermark) << QString() << true << true;
}

void tst_WatermarkDialog::saveNeedsTextOrFile()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(bool, file);
    QFETCH(bool, enabled);

    WatermarkDialog *dialog = openDialog();
    // The text is typed as a text watermark; the type is chosen last.
    part<ButtonSwitcher>(dialog, "TypeSwitcher")
            ->group()
            ->setCheckedData(int(PipObject::TextWatermark));
    QTRY_COMPARE(dialog->pipObject()->type(), PipObject::TextWatermark);
    QTest::keyClicks(part<KelLineEdit>(dialog, "TextEdit"), typed);
    if (file)
        part<FilePathSelector>(dialog, "FileSelector")->setPath(m_logo);
    // Switching to the row's type last means both the text and the file were entered before the
    // type the save rule is judged on.
    part<ButtonSwitcher>(dialog, "TypeSwitcher")->group()->setCheckedData(type);
    QTRY_COMPARE(int(dialog->pipObject()->type()), type);
    QCOMPARE(dialog->acceptButton()->isEnabled(), enabled);
    QCOMPARE(part<QWidget>(dialog, "TextBox")->isVisibleTo(dialog),
             type == PipObject::TextWatermark);
}

// The size slider writes 0.8 into the pip object at once. done(0) rejects the dialog, so the item
// must stay without a watermark and no settings key may be written.
void tst_WatermarkDialog::cancelChangesNothing()
{
    WatermarkDialog *dialog = openDialog();
    part<DisplaySlider>(dialog, "SizeSlider")->setPercentValue(0.8);
    QCOMPARE(dialog->pipObject()->size(), 0.8);
    dialog->done(0);
    QVERIFY(!m_item->watermark());
    QVERIFY(storedWatermarkKeys().isEmpty());
}

// done(1) accepts the dialog. The item must then hold a watermark equal to the edited one, with
// its text and size, and all nine keys must be stored.
void tst_WatermarkDialog::saveWritesKeysAndGivesTheCopy()
{
    WatermarkDialog *dialog = openDialog();
    part<ButtonSwitcher>(dialog, "TypeSwitcher")
            ->group()
            ->setCheckedData(int(PipObject::TextWatermark));
    QTRY_COMPARE(dialog->pipObject()->type(), PipObject::TextWatermark);
    QTest::keyClicks(part<KelLineEdit>(dialog, "TextEdit"), QStringLiteral("Reel"));
    // The file is set while the type is text, so the saved watermark stays a text watermark
    // carrying "Reel".
    part<FilePathSelector>(dialog, "FileSelector")->setPath(m_logo);
    part<DisplaySlider>(dialog, "SizeSlider")->setPercentValue(0.3);
    const PipObjectPtr edited = dialog->pipObject();
    dialog->done(1);

    QCOMPARE(m_item->watermark(), edited);
    QCOMPARE(m_item->watermark()->text(), QStringLiteral("Reel"));
    QCOMPARE(m_item->watermark()->size(), 0.3);
    // Sorting both lists makes the comparison independent of the order in which keys are stored.
    QStringList stored = storedWatermarkKeys();
    stored.sort();
    QStringList expected = WatermarkKeys;
    expected.sort();
    QCOMPARE(stored, expected);
    QCOMPARE(SettingsProvider::instance()->lastWatermarkText(), QStringLiteral("Reel"));

    // A second dialog edits a copy of the item's watermark.
    m_dialog.reset();
    WatermarkDialog *again = openDialog();
    // data() differs while the objects compare equal, so the new dialog works on its own object
    // and leaves the item's watermark untouched until it is saved.
    QVERIFY(again->pipObject().data() != edited.data());
    QCOMPARE(again->pipObject(), edited);
}

// Angles set through the overlay must be limited to 90 and rounded to whole degrees, and the pip
// object, the slider and the overlay must agree after each change.
void tst_WatermarkDialog::angleStopsAtNinety()
{
    WatermarkDialog *dialog = openDialog();
    auto *angle = part<DisplaySlider>(dialog, "AngleSlider");
    // 120 is past the limit, so all three views must read 90.
    dialog->overlay()->setRotationAngle(120);
    QCOMPARE(dialog->overlay()->rotationAngle(), 90.0);
    QCOMPARE(dialog->pipObject()->angle(), 90);
    QCOMPARE(angle->intValue(), 90);

    // Whole degrees everywhere.
    dialog->overlay()->setRotationAngle(-30.6);
    QCOMPARE(dialog->pipObject()->angle(), -31);
    QCOMPARE(angle->intValue(), -31);
    QCOMPARE(dialog->overlay()->rotationAngle(), -31.0);

    // Going the other way, the slider's percent value of 0.45 is expected to give 45 degrees in
    // both the pip object and the overlay.
    angle->setPercentValue(0.45);
    QCOMPARE(dialog->pipObject()->angle(), 45);
    QCOMPARE(dialog->overlay()->rotationAngle(), 45.0);
}

// The painter reports its box in device pixels, and the overlay must show the same box in logical
// pixels. For example, with a ratio of 2, a painted (100,60,80,20) becomes (50,30,40,10). A drag
// then flows back from the overlay to the painter.
void tst_WatermarkDialog::boxFollowsPainterInLogicalPixels()
{
    showTextWatermark();
    WatermarkDialog *dialog = m_dialog.get();
    PipFrame *frame = dialog->findChild<PlayerWidget *>()->watermarkFrame();
    QVERIFY(frame);
    const qreal dpr = dialog->devicePixelRatioF();
    // The spy is created before the size change so that the painter's report cannot be missed.
    QSignalSpy reports(frame, &PipFrame::pixelGeometryChanged);

    part<DisplaySlider>(dialog, "SizeSlider")->setPercentValue(0.3);
    QTRY_VERIFY(!reports.isEmpty());
    // Argument 1 of pixelGeometryChanged is the painted rectangle. The last report is the latest
    // size.
    const QRectF painted = reports.last().at(1).toRectF();
    const QRectF expected(painted.topLeft() / dpr, painted.size() / dpr);
    QTRY_VERIFY2(near(dialog->overlay()->relativeSelection(), expected),
                 qPrintable(QStringLiteral("box %1,%2 %3x%4")
                                    .arg(dialog->overlay()->relativeSelection().x())
                                    .arg(dialog->overlay()->relativeSelection().y())
                                    .arg(dialog->overlay()->relativeSelection().width())
                                    .arg(dialog->overlay()->relativeSelection().height())));
    // The overlay's aspect ratio is locked to the painted box, width over height.
    QCOMPARE(dialog->overlay()->aspectRatio(), expected.width() / expected.height());

    // A drag writes back in device pixels: the painter then reports the
    // moved box at the ratio.
    const QPointF centre = dialog->overlay()->screenSelection().center();
    const QPoint from = centre.toPoint();
    const QPoint to = from + QPoint(30, 16);
    QWindow *window = dialog->windowHandle();
    // Mouse events go to the window handle, so the press and move points are offset from overlay
    // coordinates into dialog coordinates.
    const QPoint origin = dialog->overlay()->mapTo(dialog, QPoint());
    QTest::mousePress(window, Qt::LeftButton, {}, origin + from);
    // The intermediate move makes the drag pass through a step before reaching its end point.
    QTest::mouseMove(window, origin + from + QPoint(15, 8));
    QTest::mouseMove(window, origin + to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, origin + to);
    const QRectF moved = dialog->overlay()->relativeSelection();
    // The box moves by exactly the pointer offset in logical pixels.
    QCOMPARE(moved.topLeft(), expected.topLeft() + QPointF(30, 16));
    // Converting back to device pixels can round, so the painter's report is compared within one
    // device pixel ratio.
    QTRY_VERIFY(near(reports.last().at(1).toRectF(),
                     QRectF(moved.topLeft() * dpr, moved.size() * dpr), dpr));
    const QPointF centrePoint = dialog->pipObject()->centerPoint();
    // After the drag right and down, the pip object's centre point is expected past 0.5 on both
    // axes.
    QVERIFY(centrePoint.x() > 0.5 && centrePoint.y() > 0.5);
}

// While a drag holds the mouse button down, a new report from the painter must not move the box.
// The new size may only apply after release.
void tst_WatermarkDialog::painterReportWaitsForRelease()
{
    showTextWatermark();
    WatermarkDialog *dialog = m_dialog.get();
    ResizerOverlay *overlay = dialog->overlay();
    const QRectF before = overlay->relativeSelection();
    QWindow *window = dialog->windowHandle();
    const QPoint origin = overlay->mapTo(dialog, QPoint());
    const QPoint from = overlay->screenSelection().center().toPoint();

    QTest::mousePress(window, Qt::LeftButton, {}, origin + from);
    // The press alone puts the overlay into its changing state.
    QVERIFY(overlay->isChanging());
    QTest::mouseMove(window, origin + from + QPoint(10, 0));
    QTest::mouseMove(window, origin + from + QPoint(20, 0));
    const QRectF dragged = overlay->relativeSelection();
    QCOMPARE(dragged, before.translated(20, 0));
    // The painter's answer to a smaller watermark comes while the button is
    // still down and must not move the box under the pointer.
    QSignalSpy reports(dialog->findChild<PlayerWidget *>()->watermarkFrame(),
                       &PipFrame::pixelGeometryChanged);
    part<DisplaySlider>(dialog, "SizeSlider")->setPercentValue(0.2);
    QTRY_VERIFY(reports.size() >= 1);
    // Delivers any queued update from the report before the box is checked.
    QCoreApplication::processEvents();
    QCOMPARE(overlay->relativeSelection(), dragged);

    QTest::mouseRelease(window, Qt::LeftButton, {}, origin + from + QPoint(20, 0));
    // On release, the held-back report applies and the box narrows to the smaller watermark.
    QTRY_VERIFY(overlay->relativeSelection().width() < dragged.width());
}

void tst_WatermarkDialog::noBoxHidesTheOverlay_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("text erased") << "erase";
    QTest::newRow("tiled") << "tile";
}

// Two changes leave the painter with no single box: erasing the text and tiling. Both must hide
// the overlay while keeping its aspect ratio, so a later box starts from the same shape.
void tst_WatermarkDialog::noBoxHidesTheOverlay()
{
    QFETCH(QString, change);

    showTextWatermark();
    WatermarkDialog *dialog = m_dialog.get();
    const double aspect = dialog->overlay()->aspectRatio();
    QSignalSpy reports(dialog->findChild<PlayerWidget *>()->watermarkFrame(),
                       &PipFrame::pixelGeometryChanged);
    if (change == QLatin1String("erase")) {
        auto *text = part<KelLineEdit>(dialog, "TextEdit");
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Delete);
        QCOMPARE(dialog->pipObject()->text(), QString());
    } else {
        part<ButtonSwitcher>(dialog, "LocationSwitcher")
                ->group()
                ->setCheckedData(int(PipObject::Tile));
    }
    // The overlay is checked only after the painter has answered the change.
    QTRY_VERIFY(!reports.isEmpty());
    QTRY_VERIFY(!dialog->overlay()->isVisible());
    QCOMPARE(dialog->overlay()->aspectRatio(), aspect);
}

void tst_WatermarkDialog::uiOpensEditorsModeless_data()
{
    QTest::addColumn<QString>("dialogName");

    QTest::newRow("watermark") << "WatermarkDialog";
    QTest::newRow("subtitles") << "SubtitlesDialog";
}

// Opens each editor through the Ui object, then finds it among the top-level widgets by object
// name. If several widgets match, the last one wins. The QPointer becomes null once the widget is
// deleted, so the final check proves that closing the editor deletes it.
void tst_WatermarkDialog::uiOpensEditorsModeless()
{
    QFETCH(QString, dialogName);

    // dynamic_cast yields null if kelUi() is not a Ui, which fails the test cleanly instead of
    // calling through a wrong type.
    auto *ui = dynamic_cast<Ui *>(kelUi());
    QVERIFY(ui);
    if (dialogName == QLatin1String("WatermarkDialog"))
        ui->showWatermarkDialog(m_item);
    else
        ui->showSubtitlesDialog(m_item);

    QPointer<QWidget> dialog;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() == dialogName)
            dialog = window;
    }
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    dialog->close();
    QTRY_VERIFY(!dialog);
}

// Builds the application, its formats and its services, and calls kelUi() once before qExec, so
// the UI object exists before any test runs.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    app.initFormats();
    AppServicesFixture services(app);
    kelUi();
    tst_WatermarkDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_watermarkdialog.moc"
