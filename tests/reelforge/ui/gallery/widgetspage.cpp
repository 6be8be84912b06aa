/*
 * Renders a gallery sheet of the program's custom widgets in one theme, with several of their
 * popups open, into a single PNG. Services gives the page temporary settings, the format tables
 * and a preset catalogue, and undoes the format-table hook on exit. buildPage lays four rows of
 * widgets into one grid on a top-level sheet and keeps pointers to the combos and the volume
 * button whose popups are captured later. saveWidgetsSheet applies the style, grabs the sheet,
 * then opens, grabs and closes each popup in turn; compose stacks the sheet above the popups on a
 * gray band before the file is written.
 */
#include "widgetspage.h"

#include "core/appservices.h"
#include "datamodel/presetsrepo.h"
#include "kelapplication.h"
#include "shared/formattables.h"
#include "shared/settingsprovider.h"
#include "styles/kelstyle.h"
#include "styles/kelstylemanager.h"
#include "ui/player/timeslider.h"
#include "ui/player/volumebutton.h"
#include "ui/style.h"
#include "ui/widgets/alignmentselector.h"
#include "ui/widgets/badgedbutton.h"
#include "ui/widgets/buttonswitcher.h"
#include "ui/widgets/colorselector.h"
#include "ui/widgets/compressionlevelcombo.h"
#include "ui/widgets/displayslider.h"
#include "ui/widgets/editablelabel.h"
#include "ui/widgets/formatscombo.h"
#include "ui/widgets/itembutton.h"
#include "ui/widgets/postactionscombo.h"
#include "ui/widgets/presetspopup.h"
#include "ui/widgets/resolutionscombo.h"
#include "ui/widgets/scrollarea.h"
#include "ui/widgets/targetfoldercombo.h"
#include "utils/kelcolorutils.h"
#include "widgets/kelbutton.h"
#include "widgets/kelexclusivebuttongroup.h"
#include "widgets/kellabel.h"
#include "windows/kelpopupmenu.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace {

// Settings on a temporary file, the format tables and the preset
// catalogue, for one page.
struct Services
{
    // Members are built in declaration order, so folder, the temporary directory, exists before
    // settings takes a file path inside it; tables and repo come after.
    Services() : settings(folder.filePath(QStringLiteral("reelforge.ini")), QSettings::IniFormat)
    {
        registerSettingsMetaTypes();
        // Without a running application the settings object is still built and filled, only not
        // installed.
        if (auto *app = kelApplication())
            app->setSettings(&settings);
        appServices().formatTables = &tables;
        settings.setTargetFolderPath(QStringLiteral("/home/user/Videos/Converted"));
        settings.setTargetFolderType(Enums::CustomFolder);
    }
    // Clears the global hook so appServices() does not keep pointing at this object's tables after
    // they are destroyed.
    ~Services() { appServices().formatTables = nullptr; }

    QTemporaryDir folder;
    SettingsProvider settings;
    const FormatTables tables;
    PresetsRepo repo;
};

KelLabel *caption(const QString &text)
{
    // Every section heading on the sheet uses this small secondary label style.
    auto *label = new KelLabel(Style::WT_Label_12_Second);
    label->setText(text);
    return label;
}

// The sheet owns every widget by parentage through the grid; the raw pointers stay valid for as
// long as sheet does.
struct Page
{
    std::unique_ptr<QWidget> sheet;
    PresetsCombo *presets = nullptr;
    TargetFolderCombo *folder = nullptr;
    PostActionsCombo *actions = nullptr;
    VolumeButton *volume = nullptr;
};

// The footer's row: preset, folder, action and the badged buttons.
void addFooterRow(Page &page, QGridLayout *grid, PresetsRepo *repo)
{
    // Made without a parent; adding it to the grid reparents it onto the sheet.
    page.presets = new PresetsCombo(nullptr, repo);
    PresetsCombo::PresetsPopup *popup = page.presets->popup();
    // Marks the third entry of the popup's right list as checked, then retranslates so the popup's
    // texts reflect it.
    popup->rightList()->items().value(2)->setCheckedState(true);
    popup->translateUi();
    page.folder = new TargetFolderCombo(TargetFolderCombo::FooterMode);
    page.actions = new PostActionsCombo;
    // The post-action is selected by its enum value stored as int item data.
    page.actions->setCurrentData(int(Enums::Sleep));

    // Five badged buttons cover the badge variants: filled accent and gray push buttons, checkable
    // and plain segment buttons, a badge with a second text, and a badge left without text.
    auto *convert = new BadgedButton(Style::WT_Button_Push_Accent_Filled_56);
    convert->setText(QStringLiteral("Convert"));
    convert->setBadgeStyle(Style::WT_Badge);
    convert->badge()->setText(QStringLiteral("3"));
    auto *cancel = new BadgedButton(Style::WT_Button_Push_Gray_Filled_56,
                                    QStringLiteral(":/svg/close.svg"));
    cancel->setText(QStringLiteral("Cancel all"));
    cancel->setBadgeStyle(Style::WT_Badge);
    cancel->badge()->setText(QStringLiteral("12"));
    auto *queue = new BadgedButton(Style::WT_Button_Segment_42);
    queue->setText(QStringLiteral("Queue"));
    queue->setCheckable(true);
    queue->setChecked(true);
    queue->setBadgeStyle(Style::WT_Badge_Count);
    queue->badge()->setText(QStringLiteral("7"));
    auto *converted = new BadgedButton(Style::WT_Button_Segment_42);
    converted->setText(QStringLiteral("Converted"));
    converted->setBadgeStyle(Style::WT_Badge_Count);
    converted->badge()->setText(QStringLiteral("24"));
    converted->badge()->setSecondText(QStringLiteral("+2"));
    auto *empty = new BadgedButton(Style::WT_Button_Push_Accent_Filled_56);
    empty->setText(QStringLiteral("Empty badge"));
    empty->setBadgeStyle(Style::WT_Badge);

    // Rows 0 to 10 of the grid are shared out by the four helpers in this order; headings and rows
    // span columns 0 to 3.
    grid->addWidget(caption(QStringLiteral("Footer")), 0, 0, 1, 4);
    grid->addWidget(page.presets, 1, 0, 1, 2);
    grid->addWidget(page.folder, 1, 2);
    grid->addWidget(page.actions, 1, 3, Qt::AlignLeft);
    auto *badges = new QHBoxLayout;
    badges->setSpacing(8);
    // The initializer list needs one element type, so each button is cast to QWidget *.
    for (QWidget *button : {static_cast<QWidget *>(queue), static_cast<QWidget *>(converted),
                            static_cast<QWidget *>(cancel), static_cast<QWidget *>(convert),
                            static_cast<QWidget *>(empty)})
        badges->addWidget(button);
    badges->addStretch();
    grid->addLayout(badges, 2, 0, 1, 4);
}

// The card's and the dialogs' choosers.
void addTargetRow(QGridLayout *grid)
{
    auto *formats = new FormatsCombo(Style::WT_Card_Cell);
    formats->setFormat(QStringLiteral("MP4"));
    auto *sizes = new ResolutionsCombo(Style::WT_Card_Cell);
    sizes->fill(QSize(1920, 1080), false);
    sizes->setResolution(QSize(1920, 1080));
    auto *levels = new CompressionLevelCombo(Style::WT_Card_Cell);
    levels->setLevel(3);
    auto *plainFolder = new TargetFolderCombo(TargetFolderCombo::PlainMode);

    grid->addWidget(caption(QStringLiteral("Target format, size, quality; plain folder")), 3, 0, 1,
                    4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(formats);
    row->addWidget(sizes);
    row->addWidget(levels);
    row->addWidget(plainFolder, 1);
    grid->addLayout(row, 4, 0, 1, 4);
}

void addEditingRow(QGridLayout *grid)
{
    auto *alignment = new AlignmentSelector;
    alignment->setAlignment(Qt::AlignVCenter);
    auto *colors = new ColorSelector;
    colors->setColorSilently(QColor(0xE0657B));
    auto *fewColors = new ColorSelector;
    fewColors->setColorSilently(Qt::white);
    fewColors->setExtraColorsVisible(false);
    auto *switcher = new ButtonSwitcher(Style::WT_Frame_Panel, Style::WT_Button_Segment_34);
    // The same string serves as each button's key and its shown text, so "Tiled" selects the
    // second button.
    for (const char *name : {"Free", "Tiled"})
        switcher->addButton(QString::fromLatin1(name))->setText(QString::fromLatin1(name));
    switcher->group()->setCheckedSilently(QStringLiteral("Tiled"));
    // Range 1 to 100 with a "%" suffix; 0.65 places it at 65 percent of that range.
    auto *slider = new DisplaySlider(1, 100, KelStyle::WT_Slider_Default, Style::WT_SpinBox_Compact);
    slider->setSuffix(QStringLiteral("%"));
    slider->setPercentValueSilently(0.65);
    slider->setMinimumWidth(260);
    auto *label = new EditableLabel(Style::WT_LineEdit_Title);
    label->setText(QStringLiteral("Holiday at the sea, day one"));

    grid->addWidget(caption(QStringLiteral("Alignment, colours, switcher")), 5, 0, 1, 4);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(alignment);
    row->addWidget(colors);
    row->addWidget(fewColors);
    row->addWidget(switcher);
    row->addStretch();
    grid->addLayout(row, 6, 0, 1, 4);
    grid->addWidget(caption(QStringLiteral("Display slider, editable label")), 7, 0, 1, 4);
    auto *second = new QHBoxLayout;
    second->setSpacing(16);
    second->addWidget(slider);
    second->addWidget(label);
    second->addStretch();
    grid->addLayout(second, 8, 0, 1, 4);
}

// The preview's time slider with its trim bubbles, and the volume button.
void addPlayerRow(Page &page, QGridLayout *grid)
{
    grid->addWidget(caption(QStringLiteral("Time slider with trim, volume")), 9, 0, 1, 4);
    // The trim editor's slider, tall enough to hold the bubbles above the
    // groove.
    auto *slider = new TimeSlider(Style::WT_Slider_Trim);
    // Fixed at 520 by 90 so the bubbles have room above the groove.
    slider->setFixedSize(520, 90);
    slider->setAnimated(false);
    slider->setTimeRange(0, 30000000);
    // The bubble texts are set directly here and are not computed from the range below.
    slider->leftTrimHandle()->setText(QStringLiteral("0:00.5"));
    slider->rightTrimHandle()->setText(QStringLiteral("0:02.2"));
    slider->setTrimVisible(true);
    // The trim marks sit inside the 0 to 30000000 range and the current time of 12000000 lies
    // between them.
    slider->setTrimRange(5000000, 22000000);
    slider->setTimeQuiet(12000000);
    page.volume = new VolumeButton;
    page.volume->setVolume(0.6);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(slider);
    // Bottom-aligned so it lines up with the slider's groove rather than its bubbles.
    row->addWidget(page.volume, 0, Qt::AlignBottom);
    row->addStretch();
    grid->addLayout(row, 10, 0, 1, 4);
}

Page buildPage(PresetsRepo *repo)
{
    Page page;
    page.sheet = std::make_unique<QWidget>();
    // The sheet paints the theme's window colour itself, since it is grabbed as a top-level
    // widget.
    KelUtils::setBackgroundColor(page.sheet.get(), kelStyle()->color(KelStyle::CL_Window_Base));
    auto *grid = new QGridLayout(page.sheet.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    addFooterRow(page, grid, repo);
    addTargetRow(grid);
    addEditingRow(grid);
    addPlayerRow(page, grid);
    // Column 4 holds no widget; its stretch takes spare width so the content stays packed to the
    // left.
    grid->setColumnStretch(4, 1);
    return page;
}

// The sheet on top, the open popups side by side below it.
QImage compose(const QPixmap &sheet, const QList<QPixmap> &popups)
{
    // Width starts at a 16-pixel left margin and each popup adds its width plus 32; height is the
    // tallest popup. Two popups 200×100 and 300×150 give width 16+232+332 = 580 and a band 150+32
    // = 182 high.
    int width = 16;
    int height = 0;
    for (const QPixmap &popup : popups) {
        width += popup.width() + 32;
        height = qMax(height, popup.height());
    }
    // The image is as wide as the wider of the sheet and the popup row, and as tall as the sheet
    // plus the band.
    QImage image(qMax(sheet.width(), width), sheet.height() + height + 32,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(kelStyle()->color(KelStyle::CL_Window_Base));
    QPainter painter(&image);
    // The gray band starts right under the sheet and spans the full image width.
    painter.fillRect(0, sheet.height(), image.width(), height + 32,
                     kelStyle()->color(Style::CL_Gray_5));
    painter.drawPixmap(0, 0, sheet);
    int x = 16;
    for (const QPixmap &popup : popups) {
        // Popups sit 16 pixels into the band, side by side, 32 pixels apart; in the example above
        // the second starts at x = 248.
        painter.drawPixmap(x, sheet.height() + 16, popup);
        x += popup.width() + 32;
    }
    return image;
}

} // namespace

bool saveWidgetsSheet(const QDir &dir, const QString &styleId, const QString &fileName)
{
    Services services;
    // An unknown style id makes this return false before anything is built or saved.
    if (!KelStyleManager::instance()->setCurrentStyle(styleId))
        return false;
    Page page = buildPage(&services.repo);
    // Sized, shown, focused and given one event pass so layout and painting are done before the
    // grab.
    page.sheet->adjustSize();
    page.sheet->move(0, 480);
    page.sheet->show();
    page.sheet->setFocus();
    QCoreApplication::processEvents();
    const QPixmap sheet = page.sheet->grab();

    QList<QPixmap> popups;
    // The preset combo opens its popup by being checked; the popup is then placed at its target
    // geometry and made fully opaque so the grab shows it at its final place and look.
    page.presets->setChecked(true);
    QCoreApplication::processEvents();
    page.presets->popup()->move(page.presets->popup()->targetGeometry().topLeft());
    page.presets->popup()->setWindowOpacity(1.0);
    popups << page.presets->popup()->grab();
    page.presets->popup()->hide();
    // Each combo's popup is opened, grabbed and closed before the next one opens, so each grab
    // holds one popup.
    for (KelComboBox *combo :
         {static_cast<KelComboBox *>(page.folder), static_cast<KelComboBox *>(page.actions)}) {
        combo->showPopup(false);
        QCoreApplication::processEvents();
        popups << combo->popup()->grab();
        combo->closePopup();
    }
    page.volume->showPopup(false);
    QCoreApplication::processEvents();
    popups << page.volume->popup()->grab();
    page.volume->popup()->hide();
    // As a mixer's mute leaves it: the level shown, the sound off; then as
    // its level of 0 does, the sound off at 0.
    for (const double mixerLevel : {0.6, 0.0}) {
        page.volume->setVolume(mixerLevel);
        page.volume->setMuted(true);
        page.volume->showPopup(false);
        QCoreApplication::processEvents();
        popups << page.volume->popup()->grab();
        page.volume->popup()->hide();
    }
    const QString path = dir.filePath(fileName);
    // A failed write is logged and returns false; Services and the page are torn down on either
    // return.
    if (!compose(sheet, popups).save(path)) {
        qWarning().noquote() << "could not save" << path;
        return false;
    }
    qInfo().noquote() << "saved" << path;
    return true;
}
