/*
 * Exercises the metainfo block of a card, in both its Source and Target kinds, against a VideoItem
 * that the tests change while the block is attached. Each test builds an item with makeItem over
 * the clip file that init writes, hands it to one or more blocks with setVideoItem, and then edits
 * the item's state, codec facts or rotation. It then checks what the block shows: cell texts, the
 * formats offered by the combos, icons, enabled state, popup rows and painted pixels. The
 * anonymous helpers read the block's 2x2 grid of cells and the rows of an open popup. main sets up
 * the application, formats, services and UI before running the slots.
 */
#include "application.h"
#include "datamodel/codecinfo.h"
#include "kelui.h"
#include "painting/kelicon.h"
#include "shared/formattables.h"
#include "shared/formatters.h"
#include "styles/kelstyle.h"
#include "ui/mainwindow/cardmetainfo.h"
#include "ui/style.h"
#include "ui/widgets/compressionlevelcombo.h"
#include "ui/widgets/formatscombo.h"
#include "ui/widgets/resolutionscombo.h"
#include "waitbound.h"

#include "appservicesfixture.h"
#include "paintprobe.h"
#include "windowinput.h"

#include "windows/kelpopupmenu.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Icon paths the formats combo is expected to show. The music one goes with audio-only output and
// the other with output that has a picture; tests compare them to formats->icon()->path().
const QString MusicIcon = QStringLiteral(":/svg/meta-format-music.svg");
const QString FormatIcon = QStringLiteral(":/svg/meta-format.svg");

// Takes the list by value, so the caller's list keeps its order; results are compared sorted so
// that order plays no part.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Reads the formats a combo offers from the keys of its item buttons, as strings, sorted to match
// the sorted FormatTables lists.
QStringList offeredFormats(FormatsCombo *combo)
{
    QStringList formats;
    for (const QVariant &data : combo->itemButtons().keys())
        formats << data.toString();
    return sorted(formats);
}

// The rows of an open combo's popup in their order, the checked one marked.
QStringList popupRows(KelComboBox *combo)
{
    // Only KelButton rows count; other layout items give a null qobject_cast and hidden buttons
    // are skipped. A checked row gets " *", as in "MP4 *".
    QStringList rows;
    QBoxLayout *layout = combo->popup()->contentLayout();
    for (int i = 0; i < layout->count(); ++i) {
        auto *button = qobject_cast<KelButton *>(layout->itemAt(i)->widget());
        if (button && !button->isHidden())
            rows << button->text() + (button->isChecked() ? QStringLiteral(" *") : QString());
    }
    return rows;
}

// The block's layout is taken as a QGridLayout. Tests walk its four cells with index i at row i /
// 2, column i % 2; for example i = 3 gives row 1, column 1.
QWidget *cell(CardMetainfo *block, int row, int column)
{
    auto *grid = static_cast<QGridLayout *>(block->layout());
    return grid->itemAtPosition(row, column)->widget();
}

} // namespace

class tst_CardMetainfo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void placeholderBarsWhileImportFailed();
    void formatsFollowTheKindOfSource_data();
    void formatsFollowTheKindOfSource();
    void audioFormatDisablesTheVideoCombos();
    void rotatedSourceOffersTurnedSizes();
    void combosBuildTheirRowsOnFirstOpening_data();
    void combosBuildTheirRowsOnFirstOpening();
    void targetIsEditableOnlyBeforeAndAfterAFailedConversion_data();
    void targetIsEditableOnlyBeforeAndAfterAFailedConversion();
    void targetShowsWhatIsWritten_data();
    void targetShowsWhatIsWritten();
    void historyShowsTheOutputBeforeAndAfterARestart_data();
    void historyShowsTheOutputBeforeAndAfterARestart();

private:
    // An item whose source has a picture of 640x360 and stereo sound,
    // converting to mp4, in the given state.
    VideoItemPtr makeItem(VideoItem::State state);

    // Holds clip.mp4 and the "out" folder for converted files. It lives as long as the test
    // object, so its files outlast each slot.
    QTemporaryDir m_dir;
};

// Runs before every test slot and rewrites clip.mp4 with 2048 bytes, so the QFileInfo in makeItem
// names an existing file.
void tst_CardMetainfo::init()
{
    QFile file(m_dir.filePath(QStringLiteral("clip.mp4")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
}

VideoItemPtr tst_CardMetainfo::makeItem(VideoItem::State state)
{
    auto item = VideoItemPtr::create(QFileInfo(m_dir.filePath(QStringLiteral("clip.mp4"))));
    CodecInfo &source = *item->sourceCodecInfo();
    source.setFormat(QStringLiteral("MOV"));
    source.setResolution(QSize(640, 360));
    source.setSamplerate(44100);
    source.setChannelCount(2);
    // With this duration the history test expects the duration cell to read "00:00:02".
    item->setDuration(20000000);
    item->targetCodecInfo()->setFormat(QStringLiteral("mp4"));
    item->targetCodecInfo()->setResolution(QSize(640, 360));
    // The state is set last, after all codec facts are in place.
    item->setState(state);
    return item;
}

void tst_CardMetainfo::placeholderBarsWhileImportFailed()
{
    // A blue window background makes the gray placeholder bars tell apart from the empty area in
    // the grab.
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::blue);
    host.setPalette(palette);
    auto *layout = new QHBoxLayout(&host);
    auto *source = new CardMetainfo(CardMetainfo::Source, &host);
    auto *target = new CardMetainfo(CardMetainfo::Target, &host);
    layout->addWidget(source);
    layout->addWidget(target);
    host.resize(900, 80);
    host.show();
    // The host must be exposed before grab() can capture painted bars.
    QVERIFY(QTest::qWaitForWindowExposed(&host, WaitBound::ms()));

    const VideoItemPtr item = makeItem(VideoItem::ImportFailed);
    source->setVideoItem(item);
    target->setVideoItem(item);
    QVERIFY(source->isPlaceholder());
    QVERIFY(target->isPlaceholder());

    // Probes 8 px right of each cell's centre in both blocks, mapped into host coordinates: four
    // cells times two blocks gives eight points.
    const QColor bar = kelStyle()->color(Style::CL_Gray_8);
    auto barCentres = [&] {
        QVector<QPoint> points;
        for (CardMetainfo *block : {source, target}) {
            for (int i = 0; i < 4; ++i) {
                const QRect cellRect = cell(block, i / 2, i % 2)->geometry();
                points << block->mapTo(&host, cellRect.center() + QPoint(8, 0));
            }
        }
        return points;
    };
    // Let the layouts settle before the cells are measured.
    QCoreApplication::processEvents();
    QImage image = host.grab().toImage();
    for (const QPoint &point : barCentres())
        QVERIFY(PaintProbe::pixelIs(image, point.x(), point.y(), bar));
    // Every cell is blank.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(dynamic_cast<KelButtonPainter *>(cell(source, i / 2, i % 2))->text(),
                 QStringLiteral(" "));

    // Imported: real texts, no bars.
    item->setState(VideoItem::Imported);
    // Only the item's state changes here, with no new setVideoItem, so the block must follow the
    // item's state signal on its own.
    QVERIFY(!source->isPlaceholder());
    QCOMPARE(dynamic_cast<KelButtonPainter *>(cell(source, 0, 0))->text(), QStringLiteral("MOV"));
    QCOMPARE(dynamic_cast<KelButtonPainter *>(cell(source, 0, 1))->text(),
             QStringLiteral("640x360"));
    QCoreApplication::processEvents();
    image = host.grab().toImage();
    for (const QPoint &point : barCentres())
        QVERIFY(!PaintProbe::pixelIs(image, point.x(), point.y(), bar));
}

void tst_CardMetainfo::formatsFollowTheKindOfSource_data()
{
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("formats");

    // Each kind of source maps to one FormatTables list; a source with neither picture nor sound
    // is offered no format at all.
    const FormatTables tables;
    QTest::newRow("picture and sound") << QSize(640, 360) << 2 << tables.outputFormats();
    QTest::newRow("picture only") << QSize(640, 360) << 0 << tables.outputVideoFormats();
    QTest::newRow("sound only") << QSize() << 2 << tables.outputAudioFormats();
    QTest::newRow("neither") << QSize() << 0 << QStringList();
}

void tst_CardMetainfo::formatsFollowTheKindOfSource()
{
    QFETCH(QSize, resolution);
    QFETCH(int, channels);
    QFETCH(QStringList, formats);

    const VideoItemPtr item = makeItem(VideoItem::Imported);
    item->sourceCodecInfo()->setResolution(resolution);
    item->sourceCodecInfo()->setChannelCount(channels);
    CardMetainfo target(CardMetainfo::Target);
    target.setVideoItem(item);
    // findChild assumes the block holds one FormatsCombo.
    QCOMPARE(offeredFormats(target.findChild<FormatsCombo *>()), sorted(formats));
}

void tst_CardMetainfo::audioFormatDisablesTheVideoCombos()
{
    const VideoItemPtr item = makeItem(VideoItem::Imported);
    CardMetainfo target(CardMetainfo::Target);
    target.setVideoItem(item);
    auto *formats = target.findChild<FormatsCombo *>();
    auto *resolutions = target.findChild<ResolutionsCombo *>();
    auto *compression = target.findChild<CompressionLevelCombo *>();
    QCOMPARE(formats->format(), QStringLiteral("mp4"));
    QVERIFY(resolutions->isEnabled());
    QVERIFY(compression->isEnabled());

    // Switching to an audio format swaps the icon and disables both video-only combos without
    // reattaching the item.
    item->targetCodecInfo()->setFormat(QStringLiteral("mp3"));
    QCOMPARE(formats->icon()->path(), MusicIcon);
    QCOMPARE(formats->format(), QStringLiteral("mp3"));
    QVERIFY(!resolutions->isEnabled());
    QVERIFY(!compression->isEnabled());

    // A stored format may be in upper case, as the last clicked one is.
    item->targetCodecInfo()->setFormat(QStringLiteral("WAV"));
    QCOMPARE(formats->icon()->path(), MusicIcon);
    QVERIFY(!resolutions->isEnabled());
    QVERIFY(!compression->isEnabled());

    // A format with a picture brings back the generic icon and re-enables the sizing combos.
    item->targetCodecInfo()->setFormat(QStringLiteral("mkv"));
    QCOMPARE(formats->icon()->path(), FormatIcon);
    QVERIFY(resolutions->isEnabled());
    QVERIFY(compression->isEnabled());

    // Without a picture in the source there is nothing to size.
    item->sourceCodecInfo()->setResolution(QSize());
    item->targetCodecInfo()->setFormat(QStringLiteral("mp4"));
    // Even with mp4, a source lacking a resolution leaves both combos disabled.
    QVERIFY(!resolutions->isEnabled());
    QVERIFY(!compression->isEnabled());
}

void tst_CardMetainfo::rotatedSourceOffersTurnedSizes()
{
    const VideoItemPtr item = makeItem(VideoItem::Imported);
    CardMetainfo target(CardMetainfo::Target);
    target.setVideoItem(item);
    auto *resolutions = target.findChild<ResolutionsCombo *>();
    // An unrotated 640x360 source is offered landscape sizes only.
    QVERIFY(resolutions->hasItem(QSize(1280, 720)));
    QVERIFY(!resolutions->hasItem(QSize(720, 1280)));

    // After a 90 degree turn of a 1920x1080 source the combo offers portrait sizes, such as
    // 720x1280 and 1080x1920, and drops 1280x720.
    item->setRotation(90);
    item->sourceCodecInfo()->setResolution(QSize(1920, 1080));
    QVERIFY(resolutions->hasItem(QSize(720, 1280)));
    QVERIFY(resolutions->hasItem(QSize(1080, 1920)));
    QVERIFY(!resolutions->hasItem(QSize(1280, 720)));
}

void tst_CardMetainfo::combosBuildTheirRowsOnFirstOpening_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("channels");

    QTest::newRow("mp4") << QStringLiteral("mp4") << 2;
    QTest::newRow("mkv, picture only") << QStringLiteral("mkv") << 0;
    QTest::newRow("mp3") << QStringLiteral("mp3") << 2;
    // A format the tables do not offer still has to be shown and opened like the others.
    QTest::newRow("not offered") << QStringLiteral("xyz") << 2;
}

// A block whose combos have never opened shows what one with popups built
// from the start shows, and opening makes the same rows.
void tst_CardMetainfo::combosBuildTheirRowsOnFirstOpening()
{
    QFETCH(QString, format);
    QFETCH(int, channels);

    const VideoItemPtr item = makeItem(VideoItem::Imported);
    item->sourceCodecInfo()->setChannelCount(channels);
    item->targetCodecInfo()->setFormat(format);
    item->setCompressionLevel(3);

    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *lazy = new CardMetainfo(CardMetainfo::Target, &host);
    auto *eager = new CardMetainfo(CardMetainfo::Target, &host);
    // The eager block has its exactly three combos build their item buttons before any item is
    // set; the lazy block's combos are left unbuilt.
    const QList<KelComboBox *> eagerCombos = eager->findChildren<KelComboBox *>();
    QCOMPARE(eagerCombos.size(), 3);
    for (KelComboBox *combo : eagerCombos)
        combo->itemButtons();
    layout->addWidget(lazy);
    layout->addWidget(eager);
    lazy->setVideoItem(item);
    eager->setVideoItem(item);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host, WaitBound::ms()));
    // Showing the lazy block must not create any popup menu yet.
    QVERIFY(lazy->findChildren<KelPopupMenu *>().isEmpty());

    // Each of the four cells must match its eager twin in text, size hint and enabled state, so
    // the unbuilt combos already lay out as built ones do.
    for (int i = 0; i < 4; ++i) {
        auto *shown = dynamic_cast<KelButtonPainter *>(cell(lazy, i / 2, i % 2));
        auto *built = dynamic_cast<KelButtonPainter *>(cell(eager, i / 2, i % 2));
        QCOMPARE(shown->text(), built->text());
        QCOMPARE(cell(lazy, i / 2, i % 2)->sizeHint(), cell(eager, i / 2, i % 2)->sizeHint());
        QCOMPARE(cell(lazy, i / 2, i % 2)->isEnabled(), cell(eager, i / 2, i % 2)->isEnabled());
    }
    QCOMPARE(lazy->size(), eager->size());
    QVERIFY(lazy->findChildren<KelPopupMenu *>().isEmpty());

    const QList<KelComboBox *> lazyCombos = lazy->findChildren<KelComboBox *>();
    // Pairs combos by their findChildren order; the metaObject check confirms that each pair is of
    // the same combo class.
    for (int i = 0; i < lazyCombos.size(); ++i) {
        KelComboBox *combo = lazyCombos.at(i);
        KelComboBox *twin = eagerCombos.at(i);
        QCOMPARE(combo->metaObject(), twin->metaObject());
        // Disabled combos, such as the sizes under mp3, cannot be opened by a click.
        if (!combo->isEnabled())
            continue;
        const QString text = combo->text();
        WindowInput::click(combo);
        QTRY_VERIFY(combo->isPopupVisible());
        QCOMPARE(popupRows(combo), popupRows(twin));
        QVERIFY(!popupRows(combo).isEmpty());
        // Building the rows on opening must leave the combo's shown text unchanged.
        QCOMPARE(combo->text(), text);
        combo->closePopup();
        QTRY_VERIFY(!combo->isPopupVisible());
    }
}

void tst_CardMetainfo::targetIsEditableOnlyBeforeAndAfterAFailedConversion_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");

    // Only Imported and ConvertFailed leave the target editable; every other state locks it.
    QTest::newRow("Importing") << int(VideoItem::Importing) << false;
    QTest::newRow("ImportFailed") << int(VideoItem::ImportFailed) << false;
    QTest::newRow("Imported") << int(VideoItem::Imported) << true;
    QTest::newRow("Scheduled") << int(VideoItem::Scheduled) << false;
    QTest::newRow("Converting") << int(VideoItem::Converting) << false;
    QTest::newRow("ConvertFailed") << int(VideoItem::ConvertFailed) << true;
    QTest::newRow("Converted") << int(VideoItem::Converted) << false;
    QTest::newRow("History") << int(VideoItem::History) << false;
}

void tst_CardMetainfo::targetIsEditableOnlyBeforeAndAfterAFailedConversion()
{
    QFETCH(int, state);
    QFETCH(bool, enabled);

    const VideoItemPtr item = makeItem(VideoItem::Imported);
    CardMetainfo source(CardMetainfo::Source);
    CardMetainfo target(CardMetainfo::Target);
    source.setVideoItem(item);
    target.setVideoItem(item);
    // The state changes after attaching, so the block must react to the change rather than to the
    // initial item.
    item->setState(VideoItem::State(state));
    QCOMPARE(target.isEnabled(), enabled);
    // A Source block is disabled in every state in this table.
    QVERIFY(!source.isEnabled());

    // Released, the block goes disabled.
    target.setVideoItem(VideoItemPtr());
    // A null item disables the block.
    QVERIFY(!target.isEnabled());
}

void tst_CardMetainfo::targetShowsWhatIsWritten_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("size");

    // Row names come from the enum, for example "mp4, Converted"; five states times three cases
    // give fifteen rows.
    const QMetaEnum states = QMetaEnum::fromType<VideoItem::State>();
    for (VideoItem::State state : {VideoItem::Imported, VideoItem::Scheduled, VideoItem::Converting,
                                   VideoItem::ConvertFailed, VideoItem::Converted}) {
        const char *name = states.valueToKey(state);
        QTest::addRow("mp4, %s", name) << "mp4" << true << int(state) << "640x360";
        // The record still carries the source's size; an audio file has none.
        QTest::addRow("mp3, %s", name) << "mp3" << true << int(state) << "";
        // A format the card does not offer such a source, chosen in the
        // output settings, with the size they once gave it: sound alone.
        QTest::addRow("mp4 without a picture, %s", name) << "mp4" << false << int(state) << "";
    }
}

void tst_CardMetainfo::targetShowsWhatIsWritten()
{
    QFETCH(QString, format);
    QFETCH(bool, picture);
    QFETCH(int, state);
    QFETCH(QString, size);

    const VideoItemPtr item = makeItem(VideoItem::Imported);
    if (!picture) {
        // Clears the source's picture while the target keeps 1280x720, the size the output
        // settings once gave it.
        item->sourceCodecInfo()->setResolution(QSize());
        item->targetCodecInfo()->setResolution(QSize(1280, 720));
    }
    item->targetCodecInfo()->setFormat(format);
    item->setCompressionLevel(1);
    CardMetainfo target(CardMetainfo::Target);
    target.setVideoItem(item);
    item->setState(VideoItem::State(state));
    // Converted items are marked complete with progress 1000; the others keep progress 0.
    item->setProgress(state == VideoItem::Converted ? 1000 : 0);
    // A card made once the item has left Imported (first scrolled into view
    // during a batch, say) shows the same.
    CardMetainfo late(CardMetainfo::Target);
    late.setVideoItem(item);
    const bool editable = state == VideoItem::Imported || state == VideoItem::ConvertFailed;
    for (CardMetainfo *block : {&target, &late}) {
        auto *formats = block->findChild<FormatsCombo *>();
        auto *resolutions = block->findChild<ResolutionsCombo *>();
        QCOMPARE(resolutions->text(), size);
        // The sizes combo is enabled only in an editable state and when there is a size to show.
        QCOMPARE(resolutions->isEnabled(), editable && !size.isEmpty());
        QCOMPARE(formats->text(), format.toUpper());
        // An empty size cell goes with the music icon, whether from mp3 or from a source without a
        // picture.
        QCOMPARE(formats->icon()->path(), size.isEmpty() ? MusicIcon : FormatIcon);
        // The compression cell shows the name of level 1, as set before attaching.
        QCOMPARE(block->findChild<CompressionLevelCombo *>()->text(),
                 CompressionLevelCombo::levelName(1));
    }
}

void tst_CardMetainfo::historyShowsTheOutputBeforeAndAfterARestart_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QString>("size");

    // With no output size the history cell holds a single space, like the placeholder cells.
    QTest::newRow("mp3") << QSize(640, 360) << "mp3" << QSize() << " ";
    QTest::newRow("mp4") << QSize(640, 360) << "mp4" << QSize(640, 360) << "640x360";
    QTest::newRow("mp4 without a picture") << QSize() << "mp4" << QSize() << " ";
}

void tst_CardMetainfo::historyShowsTheOutputBeforeAndAfterARestart()
{
    QFETCH(QSize, source);
    QFETCH(QString, format);
    QFETCH(QSize, output);
    QFETCH(QString, size);

    const VideoItemPtr item = makeItem(VideoItem::Imported);
    item->sourceCodecInfo()->setResolution(source);
    // A custom folder under m_dir makes targetFilePath point into the temporary directory.
    item->setTargetFolderType(Enums::CustomFolder);
    item->setTargetFolderPath(m_dir.filePath(QStringLiteral("out")));
    item->targetCodecInfo()->setFormat(format);
    // The size the output settings once gave any source.
    item->targetCodecInfo()->setResolution(QSize(640, 360));
    // Writes 5000 bytes so the file size cell can be checked against formatFileSize(5000).
    QFile written(item->targetFilePath());
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(QByteArray(5000, 'o'));
    written.close();
    item->setState(VideoItem::Converted);
    // The item passes through Converted on its way to History, as after a finished conversion.
    item->setState(VideoItem::History);

    // Builds a fresh Source block for the given item and returns its four cells in row order:
    // format, size, duration, file size.
    auto texts = [](const VideoItemPtr &shown) {
        CardMetainfo block(CardMetainfo::Source);
        block.setVideoItem(shown);
        QStringList all;
        for (int i = 0; i < 4; ++i)
            all << dynamic_cast<KelButtonPainter *>(cell(&block, i / 2, i % 2))->text();
        return all;
    };
    const QStringList shown{format.toUpper(), size, QStringLiteral("00:00:02"),
                            formatFileSize(5000)};
    QCOMPARE(texts(item), shown);

    // The probe of the output rewrites the source's facts meanwhile.
    item->sourceCodecInfo()->setFormat(format.toUpper());
    item->sourceCodecInfo()->setResolution(output);
    item->setDuration(20100000);
    // The cells must stay as they were, so the history block does not rely on the rewritten source
    // facts.
    QCOMPARE(texts(item), shown);

    // After a restart the stored record shows the same.
    const auto reloaded = VideoItemPtr::create(QFileInfo());
    QVERIFY(reloaded->loadFromJson(item->toJson()));
    QCOMPARE(texts(reloaded), shown);
}

int main(int argc, char **argv)
{
    // Formats are loaded before any test slot runs, since the _data functions read FormatTables.
    Application app(argc, argv);
    app.initFormats();
    // The services fixture and kelUi must exist before any CardMetainfo is built, and the fixture
    // lives until qExec returns.
    AppServicesFixture services(app);
    // Creates the Ui with its themes.
    kelUi();
    tst_CardMetainfo test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cardmetainfo.moc"
