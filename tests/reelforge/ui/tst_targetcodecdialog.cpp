/*
 * Tests the dialog that edits a video item's target format and frame size, using items whose
 * source is 1920x1080 unless a test overrides it. shownDialog shows each dialog and waits for it
 * to be exposed, returning null on timeout so every test checks it first. Choices are made by
 * visible entry text through ComboInput and the dialog is closed by clicking its accept or reject
 * button with WindowInput; the item's target codec info is then compared once the dialog has
 * hidden. The cases cover audio formats hiding the size, sources without a picture, rotated
 * sources, labelling of the source size, cancelling, saving, and saving values the combos do not
 * offer.
 */
#include "datamodel/codecinfo.h"
#include "kelapplication.h"
#include "kelui.h"
#include "styles/kelstylemanager.h"
#include "ui/style.h"
#include "ui/targetcodecdialog.h"
#include "ui/widgets/badgedbutton.h"
#include "ui/widgets/formatscombo.h"
#include "ui/widgets/resolutionscombo.h"
#include "waitbound.h"
#include "widgets/kelbutton.h"

#include "appservicesfixture.h"
#include "widgets/comboinput.h"
#include "windowinput.h"

#include <QtTest>

#include <memory>

namespace {

// The path is only a name on the item; rotation, target format and target size come from the
// caller.
VideoItemPtr videoItem(const QString &format, const QSize &target, int rotation = 0)
{
    auto item = VideoItemPtr::create(QFileInfo(QStringLiteral("/videos/holiday.mov")));
    item->sourceCodecInfo()->setResolution(QSize(1920, 1080));
    item->setRotation(rotation);
    item->targetCodecInfo()->setFormat(format);
    item->targetCodecInfo()->setResolution(target);
    return item;
}

// Returns null when the window is not exposed within the wait bound; callers must QVERIFY before
// use.
std::unique_ptr<TargetCodecDialog> shownDialog(const VideoItemPtr &item)
{
    auto dialog = std::make_unique<TargetCodecDialog>(item);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get(), WaitBound::ms()))
        return nullptr;
    return dialog;
}

} // namespace

class tst_TargetCodecDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void audioFormatsShowNoSize();
    void sourceWithoutAPictureHasNoSize();
    void rotatedSourcesOfferTurnedSizes_data();
    void rotatedSourcesOfferTurnedSizes();
    void sourceSizeStaysTheOriginal();
    void cancelLeavesTheCodecInfo();
    void saveWritesTheChosenEntries();
    void saveKeepsValuesWithoutAnEntry();
};

void tst_TargetCodecDialog::initTestCase()
{
    // Themes are registered and the light style selected once for all tests; a missing style fails
    // the whole run here.
    Style::registerThemes(kelUi());
    QVERIFY(KelStyleManager::instance()->setCurrentStyle(QStringLiteral("LightStyle")));
}

void tst_TargetCodecDialog::audioFormatsShowNoSize()
{
    auto dialog = shownDialog(videoItem(QStringLiteral("mp4"), QSize(1280, 720)));
    QVERIFY(dialog);
    ResolutionsCombo *sizes = dialog->resolutionsCombo();
    QVERIFY(sizes->isEnabled());
    // choose fails when no entry has this exact text.
    QVERIFY(ComboInput::choose(sizes, QStringLiteral("640x480")));

    // An audio file has no frame size: the box shows none, as the card does.
    QVERIFY(ComboInput::choose(dialog->formatsCombo(), QStringLiteral("MP3")));
    // An audio format disables the size box and clears both its text and its resolution.
    QVERIFY(!sizes->isEnabled());
    QCOMPARE(sizes->text(), QString());
    QVERIFY(!sizes->resolution().isValid());
    // A video format again shows the size chosen before.
    QVERIFY(ComboInput::choose(dialog->formatsCombo(), QStringLiteral("MP4")));
    QVERIFY(sizes->isEnabled());
    // Switching back to a video format restores the 640x480 picked before the audio format.
    QCOMPARE(sizes->resolution(), QSize(640, 480));
    QCOMPARE(sizes->text(), QStringLiteral("640x480"));

    // An audio target opens with the sizes off and empty, whatever its
    // spelling and whatever size the record still carries; Save keeps that.
    const VideoItemPtr song = videoItem(QStringLiteral("MP3"), QSize(1280, 720));
    auto songDialog = shownDialog(song);
    QVERIFY(songDialog);
    QVERIFY(!songDialog->resolutionsCombo()->isEnabled());
    QCOMPARE(songDialog->resolutionsCombo()->text(), QString());
    QVERIFY(ComboInput::choose(songDialog->formatsCombo(), QStringLiteral("MP4")));
    // The hidden 1280x720 reappears as soon as a video format is picked.
    QCOMPARE(songDialog->resolutionsCombo()->text(), QStringLiteral("1280x720"));
    QVERIFY(ComboInput::choose(songDialog->formatsCombo(), QStringLiteral("WAV")));
    WindowInput::click(songDialog->acceptButton());
    QTRY_VERIFY(!songDialog->isVisible());
    // The format is saved in lower case although the entry reads "WAV", and the stored 1280x720
    // survives because the empty size box writes nothing over it.
    QCOMPARE(song->targetCodecInfo()->format(), QStringLiteral("wav"));
    QCOMPARE(song->targetCodecInfo()->resolution(), QSize(1280, 720));
}

void tst_TargetCodecDialog::sourceWithoutAPictureHasNoSize()
{
    const VideoItemPtr song = videoItem(QStringLiteral("mp3"), QSize());
    // Clearing the source size models a file with no picture at all.
    song->sourceCodecInfo()->setResolution(QSize());
    auto dialog = shownDialog(song);
    QVERIFY(dialog);
    // A video format writes its sound alone: there is no size to choose.
    QVERIFY(ComboInput::choose(dialog->formatsCombo(), QStringLiteral("MP4")));
    QVERIFY(!dialog->resolutionsCombo()->isEnabled());
    QCOMPARE(dialog->resolutionsCombo()->text(), QString());

    WindowInput::click(dialog->acceptButton());
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(song->targetCodecInfo()->format(), QStringLiteral("mp4"));
    // Saving MP4 for such a source leaves the target size empty.
    QVERIFY(song->targetCodecInfo()->resolution().isEmpty());
}

void tst_TargetCodecDialog::rotatedSourcesOfferTurnedSizes_data()
{
    // A quarter or three-quarter turn swaps width and height, so 1280x720 is offered as 720x1280;
    // 0 and 180 keep the landscape form.
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("turned");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("90") << 90 << true;
    QTest::newRow("180") << 180 << false;
    QTest::newRow("270") << 270 << true;
}

void tst_TargetCodecDialog::rotatedSourcesOfferTurnedSizes()
{
    QFETCH(int, rotation);
    QFETCH(bool, turned);
    auto dialog = shownDialog(videoItem(QStringLiteral("mp4"), QSize(1920, 1080), rotation));
    QVERIFY(dialog);
    const QStringList texts = ComboInput::itemTexts(dialog->resolutionsCombo());
    QCOMPARE(texts.contains(QStringLiteral("720x1280")), turned);
    QCOMPARE(texts.contains(QStringLiteral("1280x720")), !turned);
}

void tst_TargetCodecDialog::sourceSizeStaysTheOriginal()
{
    // The user once picked 1280x720 for a 1000x562 source.
    VideoItemPtr item = videoItem(QStringLiteral("mp4"), QSize(1280, 720));
    // The source size is listed with an "(original)" suffix, while the earlier target 1280x720
    // stays listed and selected.
    item->sourceCodecInfo()->setResolution(QSize(1000, 562));
    auto dialog = shownDialog(item);
    QVERIFY(dialog);
    const QStringList texts = ComboInput::itemTexts(dialog->resolutionsCombo());
    QVERIFY2(texts.contains(QStringLiteral("1000x562 (original)")), qPrintable(texts.join(',')));
    QVERIFY(texts.contains(QStringLiteral("1280x720")));
    QCOMPARE(dialog->resolutionsCombo()->resolution(), QSize(1280, 720));
}

void tst_TargetCodecDialog::cancelLeavesTheCodecInfo()
{
    VideoItemPtr item = videoItem(QStringLiteral("mkv"), QSize(1280, 720));
    auto dialog = shownDialog(item);
    QVERIFY(dialog);
    QVERIFY(ComboInput::choose(dialog->formatsCombo(), QStringLiteral("MP4")));
    QVERIFY(ComboInput::choose(dialog->resolutionsCombo(), QStringLiteral("640x480")));

    // Rejecting must discard both the MP4 and the 640x480 choices made above.
    WindowInput::click(dialog->rejectButton());
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(item->targetCodecInfo()->format(), QStringLiteral("mkv"));
    QCOMPARE(item->targetCodecInfo()->resolution(), QSize(1280, 720));
}

void tst_TargetCodecDialog::saveWritesTheChosenEntries()
{
    VideoItemPtr item = videoItem(QStringLiteral("MP4"), QSize(1280, 720));
    auto dialog = shownDialog(item);
    QVERIFY(dialog);
    // An upper-case stored format is matched to the combo entry and reported in lower case.
    QCOMPARE(dialog->formatsCombo()->format(), QStringLiteral("mp4"));
    QVERIFY(ComboInput::choose(dialog->resolutionsCombo(), QStringLiteral("640x480")));

    WindowInput::click(dialog->acceptButton());
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(item->targetCodecInfo()->format(), QStringLiteral("mp4"));
    QCOMPARE(item->targetCodecInfo()->resolution(), QSize(640, 480));
}

void tst_TargetCodecDialog::saveKeepsValuesWithoutAnEntry()
{
    // Neither value is on offer: the combos have no current entry.
    VideoItemPtr item = videoItem(QStringLiteral("flv"), QSize(1000, 500));
    auto dialog = shownDialog(item);
    QVERIFY(dialog);
    // flv is not offered, so the format combo reports an empty format; saving must then keep flv
    // and 1000x500 rather than writing empties.
    QVERIFY(dialog->formatsCombo()->format().isEmpty());

    WindowInput::click(dialog->acceptButton());
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(item->targetCodecInfo()->format(), QStringLiteral("flv"));
    QCOMPARE(item->targetCodecInfo()->resolution(), QSize(1000, 500));
}

int main(int argc, char **argv)
{
    // Unlike the subtitles test, no formats are initialised here; only the services fixture is set
    // up.
    KelApplication app(argc, argv);
    AppServicesFixture services(app);
    tst_TargetCodecDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_targetcodecdialog.moc"
