// Renders a sample sheet of every application style id in both themes:
//   QT_QPA_PLATFORM=offscreen reelgallery <output folder>
// writes styles-light.png and styles-dark.png, resizer-light.png and
// resizer-dark.png with the overlay box editor over a picture,
// progress-light.png and progress-dark.png with the progress bars in their
// states, splash.png with the start-up splash, and widgets-light.png and
// widgets-dark.png with the application's widgets and the player's controls,
// and cards-light.png and cards-dark.png with a queue card in each state,
// settings-light/-dark.png, servicemode-first-light/-dark.png and
// servicemode-styles-light/-dark.png with the settings dialog and the
// maintenance window at its first size and on its Styles tab, and preview-,
// trim-, codec- and codec-audio-light.png and -dark.png with the preview
// dialogs on a generated clip, filechooser-light.png and -dark.png with Qt's
// file chooser, watermark-, subtitles- and
// fontsmenu-light.png and -dark.png with the watermark and subtitles dialogs
// and the open fonts menu,
// and mainwindow-light.png and mainwindow-dark.png with the main window,
// empty and with two cards.
//   reelgallery --show <window> [clip]
// opens one window for the X11 scenarios instead (showmode.h).

#include "animators/kelwidgetstateanimator.h"
#include "core/appservices.h"
#include "datamodel/codecinfo.h"
#include "datamodel/videoitem.h"
#include "kelapplication.h"
#include "kelui.h"
#include "painting/kelanimatedicons.h"
#include "shared/formattables.h"
#include "styles/kelstylemanager.h"
#include "ui/mainwindow/card.h"
#include "ui/metroprogressbar.h"
#include "ui/player/resizeroverlay.h"
#include "ui/progressbar.h"
#include "ui/splash.h"
#include "ui/style.h"
#include "utils/kelcolorutils.h"
#include "widgets/kelbutton.h"
#include "widgets/kelframe.h"
#include "widgets/kellabel.h"
#include "widgets/kellineedit.h"
#include "widgets/kelscrollarea.h"
#include "widgets/kelslider.h"
#include "widgets/kelspinbox.h"
#include "windows/keldialog.h"
#include "windows/kelsplash.h"
#include "windows/kelwindow.h"
#include "windows/platform/compositingmanager.h"

#include "dialogspage.h"
#include "editdialogspage.h"
#include "mainwindowpage.h"
#include "settingspage.h"
#include "showmode.h"
#include "widgetspage.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTime>
#include <QTransform>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The values 0 to 4 serve as indexes into StateNames and as column offsets in buttonSheet, which
// walks them as integers from Normal to Disabled. A new state needs a name at the same position
// and a block wider than the six columns each block takes now.
enum ButtonState { Normal, Hovered, Pressed, Checked, Disabled };

// Indexed by ButtonState, so its order and length must follow the enum's.
const char *const StateNames[] = {"normal", "hovered", "pressed", "checked", "disabled"};

// Ids whose buttons show an icon rather than, or beside, a text.
QString iconFor(int id)
{
    // Maps a style id to the icon its button is built with. The title bar ids 22 to 25 ask the
    // current style for the path, so they follow the theme that the caller has just switched to.
    // The other listed ids get fixed resource paths, and 25 and 1020 share the close icon. Any id
    // not listed gets an empty string.
    switch (id) {
    case 22:
        return kelStyle()->iconPath(KelStyle::IC_TitleBar_Minimize);
    case 23:
        return kelStyle()->iconPath(KelStyle::IC_TitleBar_Maximize);
    case 24:
        return kelStyle()->iconPath(KelStyle::IC_TitleBar_Restore);
    case 25:
    case 1020:
        return kelStyle()->iconPath(KelStyle::IC_TitleBar_Close);
    case 26:
    case 1018:
    case 1019:
    case 1040:
    case 1041:
    case 1042:
        return QStringLiteral(":/svg/close.svg");
    case 1023:
    case 1025:
    case 1026:
    case 1030:
    case 1031:
    case 1032:
    case 1033:
    case 1043:
    case 1044:
        return QStringLiteral(":/svg/search.svg");
    default:
        return QString();
    }
}

// These ids get no text in makeButton. Each of them has an icon in iconFor, so none is drawn bare.
// 1030 is icon-only, while 1031 to 1033 show the same search icon beside their text.
bool isIconOnly(int id)
{
    return (id >= 22 && id <= 26) || id == 1018 || id == 1019 || (id >= 1040 && id <= 1042)
            || id == 1020 || id == 1030;
}

// Every row and column heading of the sheets uses this one label style. The parent takes the
// label, so nothing frees it by hand.
KelLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new KelLabel(Style::WT_Label_12_Second, parent);
    label->setText(text);
    return label;
}

// The state is shown by setting the animator's progress straight to 1.0 instead of sending mouse
// events, so a grab right after building catches the end of the transition without waiting.
// Pressed sets hover as well. Checked also makes the button checkable and checked, so its own
// state agrees with the painted one. Disabled uses setEnabled alone.
KelButton *makeButton(int id, ButtonState state, QWidget *parent)
{
    auto *button = new KelButton(id, iconFor(id), parent);
    if (!isIconOnly(id)) {
        button->setText(QStringLiteral("Button %1").arg(id));
        button->setSecondText(QStringLiteral("second"));
    }
    // A horizontally Ignored policy makes the layout disregard the size hint, so these buttons get
    // a floor of 160 pixels in the grid.
    if (button->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        button->setMinimumWidth(160);
    switch (state) {
    case Normal:
        break;
    case Hovered:
        button->stateAnimator()->setHoveredProgress(1.0);
        break;
    case Pressed:
        button->stateAnimator()->setHoveredProgress(1.0);
        button->stateAnimator()->setPressedProgress(1.0);
        break;
    case Checked:
        button->setCheckable(true);
        button->setChecked(true);
        button->stateAnimator()->setCheckedProgress(1.0);
        break;
    case Disabled:
        button->setEnabled(false);
        break;
    }
    return button;
}

// This is the row order of the button sheet. buttonSheet splits the list into two halves in this
// order, so an inserted id moves every later one down a row and may push one across into the
// second block.
const int ButtonIds[] = {11,   16,   18,   19,   20,   21,   22,   23,   24,   25,   26,   1003,
                         1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015,
                         1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027,
                         1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039,
                         1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047};

// Two blocks side by side, each a row per id and a column per state.
QWidget *buttonSheet(QWidget *parent)
{
    auto *sheet = new QWidget(parent);
    auto *grid = new QGridLayout(sheet);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const int count = int(std::size(ButtonIds));
    // Worked example: 56 ids give half = 28, so rows 1 to 28 in each block, with block 0 at
    // columns 0 to 5 and block 1 at columns 6 to 11. With 57 ids half would be 29, and the second
    // block would get the remaining 28.
    const int half = (count + 1) / 2;
    for (int block = 0; block < 2; ++block) {
        // Each block takes six columns: the id caption at column0, then one column per state at
        // column0 + 1 + state. Row 0 holds the state names.
        const int column0 = block * 6;
        for (int state = Normal; state <= Disabled; ++state)
            grid->addWidget(caption(QString::fromLatin1(StateNames[state]), sheet), 0,
                            column0 + 1 + state);
        // The second condition stops the second block at the end of the list when the count is
        // odd.
        for (int i = 0; i < half && block * half + i < count; ++i) {
            const int id = ButtonIds[block * half + i];
            grid->addWidget(caption(QString::number(id), sheet), i + 1, column0);
            for (int state = Normal; state <= Disabled; ++state)
                grid->addWidget(makeButton(id, ButtonState(state), sheet), i + 1,
                                column0 + 1 + state, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return sheet;
}

// Builds one grid whose rows run in order: ten label styles, four line edit styles each shown
// enabled and disabled, then a compact spin box. The shared row counter keeps them one under
// another in column 1.
QWidget *labelsAndInputs(QWidget *parent)
{
    auto *sheet = new QWidget(parent);
    auto *grid = new QGridLayout(sheet);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    int row = 0;
    // Every label style shows the same sentence, so font, colour and wrapping can be compared row
    // to row.
    for (int id : {9, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058, 1059}) {
        grid->addWidget(caption(QString::number(id), sheet), row, 0);
        auto *label = new KelLabel(id, sheet);
        label->setText(QStringLiteral("The quick brown fox jumps over the lazy dog"));
        // Nested layouts do not pass a wrapped label's height for width on.
        if (label->wordWrap())
            label->setMinimumHeight(label->heightForWidth(label->sizeHint().width()));
        grid->addWidget(label, row++, 1);
    }
    for (int id : {1060, 1061, 1062, 1063}) {
        grid->addWidget(caption(QString::number(id), sheet), row, 0);
        auto *edit = new KelLineEdit(id, sheet);
        edit->setText(id == 1063 ? QStringLiteral("A1B2-C3D4") : QStringLiteral("Line edit"));
        // A second edit with the same id is disabled, so each row pairs the enabled and disabled
        // look of one style.
        auto *disabled = new KelLineEdit(id, sheet);
        disabled->setText(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        // The pair goes into a single grid cell through a nested layout, keeping the edits in the
        // same two columns as the labels above.
        auto *pair = new QHBoxLayout;
        pair->addWidget(edit);
        pair->addWidget(disabled);
        grid->addLayout(pair, row++, 1);
    }
    grid->addWidget(caption(QStringLiteral("1064"), sheet), row, 0);
    auto *spin = new KelSpinBox(Style::WT_SpinBox_Compact, sheet);
    // A range that crosses zero lets the box show signed values; 45 sits inside it.
    spin->setRange(-90, 90);
    spin->setValue(45);
    grid->addWidget(spin, row++, 1);
    return sheet;
}

QWidget *slidersFramesAreas(QWidget *parent)
{
    auto *sheet = new QWidget(parent);
    auto *grid = new QGridLayout(sheet);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    int row = 0;
    // Every slider has the same 0 to 100 range set to 40, so grooves and handles line up for
    // comparison across styles.
    for (int id : {37, 1065, 1066, 1067, 1068}) {
        grid->addWidget(caption(QString::number(id), sheet), row, 0);
        auto *slider = new KelSlider(id, Qt::Horizontal, sheet);
        slider->setRange(0, 100);
        slider->setValue(40);
        slider->setMinimumWidth(360);
        // Only 1068 shows the trim range, 20 to 80, with a time text on each handle, and it gets
        // 60 pixels of height where the others keep their hint.
        if (id == 1068) {
            slider->setTrimRange(20, 80);
            slider->setTrimVisible(true);
            slider->leftTrimHandle()->setText(QStringLiteral("00:12"));
            slider->rightTrimHandle()->setText(QStringLiteral("00:48"));
            slider->setMinimumHeight(60);
        }
        grid->addWidget(slider, row++, 1);
    }
    auto *frames = new QHBoxLayout;
    for (int id : {1048, 1049, 1050}) {
        auto *frame = new KelFrame(id, sheet);
        // The frames have a fixed 120 by 60 size, each with a caption inside, so the border and
        // fill show around some content.
        frame->setFixedSize(120, 60);
        auto *inner = new QVBoxLayout(frame);
        inner->addWidget(caption(QStringLiteral("frame %1").arg(id), frame));
        frames->addWidget(frame);
    }
    grid->addWidget(caption(QStringLiteral("frames"), sheet), row, 0);
    grid->addLayout(frames, row++, 1);
    auto *areas = new QHBoxLayout;
    for (int id : {39, 1069}) {
        auto *area = new KelScrollArea(id, sheet);
        // The content has no parent here; setWidget hands it to the scroll area.
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        // Eight caption rows in a 90-pixel high area make the content taller than the area shows.
        for (int i = 0; i < 8; ++i)
            column->addWidget(caption(QStringLiteral("area %1, row %2").arg(id).arg(i), content));
        area->setWidget(content);
        area->setFixedSize(170, 90);
        areas->addWidget(area);
    }
    grid->addWidget(caption(QStringLiteral("areas"), sheet), row, 0);
    grid->addLayout(areas, row++, 1);
    return sheet;
}

// The background colour is read from the style when the sheet is built, so the caller must switch
// the style first. Buttons fill the left column, aligned to the top. Labels, inputs, sliders,
// frames and areas stack in the right column above a stretch that holds them at the top.
std::unique_ptr<QWidget> buildSheet()
{
    auto sheet = std::make_unique<QWidget>();
    KelUtils::setBackgroundColor(sheet.get(), kelStyle()->color(KelStyle::CL_Window_Base));
    auto *columns = new QHBoxLayout(sheet.get());
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(32);
    columns->addWidget(buttonSheet(sheet.get()), 0, Qt::AlignTop);
    auto *right = new QVBoxLayout;
    right->setSpacing(24);
    right->addWidget(labelsAndInputs(sheet.get()));
    right->addWidget(slidersFramesAreas(sheet.get()));
    right->addStretch(1);
    columns->addLayout(right);
    return sheet;
}

// The framework's dialog with some text and two footer buttons, styled once
// its parts exist.
std::unique_ptr<KelWindow> dialogWindow(int styleId, const QString &title)
{
    // The dialog has no parent, so it is a window of its own. It is owned by the returned pointer,
    // and compose grabs it beside the sheet.
    auto dialog = std::make_unique<KelDialog>(styleId, KelWindow::WindowParams(), nullptr,
                                              KelWindow::Default, true);
    dialog->setTitle(title);
    auto *text = new KelLabel(KelStyle::WT_Label_Message, dialog->contentWidget());
    text->setText(QStringLiteral("The window recipe dresses the title bar, the frame, the content "
                                 "and the footer."));
    // The label was created with the content widget as its parent; the layout placed on that
    // widget then positions it.
    auto *inner = new QVBoxLayout(dialog->contentWidget());
    inner->addWidget(text);
    for (int id : {20, 21}) {
        auto *button = new KelButton(id);
        button->setText(id == 20 ? QStringLiteral("Cancel") : QStringLiteral("Save"));
        // Cancel (id 20) goes in slot 0 and Save (id 21) in slot 1. Only Save gets true as the
        // third argument.
        dialog->addButton(id == 20 ? 0 : 1, button, id == 21);
    }
    dialog->applyStyle();
    return dialog;
}

// The sheet above, the windows side by side below it.
QImage compose(QWidget *sheet, const std::vector<std::unique_ptr<KelWindow>> &windows)
{
    // The sheet and each window are grabbed as they are, so saveSheet shows and lays them out
    // first. Worked example: windows 520 and 600 wide give width = 16 + 552 + 632 = 1200, and the
    // image is at least that wide. A 250-pixel tallest window gives a band of 282 under the sheet,
    // with the windows drawn at x = 16 and 568, 16 pixels below the band's top.
    const QPixmap top = sheet->grab();
    QList<QPixmap> pictures;
    int width = 16;
    int height = 0;
    for (const auto &window : windows) {
        pictures << window->grab();
        width += pictures.last().width() + 32;
        height = qMax(height, pictures.last().height());
    }
    QImage image(qMax(top.width(), width), top.height() + height + 32,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(kelStyle()->color(KelStyle::CL_Window_Base));
    QPainter painter(&image);
    // A darker band, so that the windows' edges show.
    painter.fillRect(0, top.height(), image.width(), height + 32,
                     kelStyle()->color(Style::CL_Gray_5));
    painter.drawPixmap(0, 0, top);
    int x = 16;
    for (const QPixmap &picture : pictures) {
        painter.drawPixmap(x, top.height() + 16, picture);
        x += picture.width() + 32;
    }
    return image;
}

bool saveSheet(const QDir &dir, const QString &styleId, const QString &fileName)
{
    // An unknown style id returns false at once, which stops the chain of pictures in main.
    if (!KelStyleManager::instance()->setCurrentStyle(styleId))
        return false;
    std::unique_ptr<QWidget> sheet = buildSheet();
    // adjustSize gives the top-level sheet its layout's size before it is shown and grabbed.
    sheet->adjustSize();
    sheet->show();
    // No caret in the line edits.
    sheet->setFocus();
    // Both windows come from the same dialog factory with different style ids, so the picture
    // compares two window styles with identical content.
    std::vector<std::unique_ptr<KelWindow>> windows;
    windows.push_back(dialogWindow(1, QStringLiteral("Dialog, window style 1")));
    windows.push_back(dialogWindow(1000, QStringLiteral("Window style 1000")));
    for (const auto &window : windows) {
        // Each window gets at least 520 by 200, even if its size hint is smaller.
        window->resize(window->sizeHint().expandedTo(QSize(520, 200)));
        window->show();
    }
    // One round of events lets the shown widgets handle their show and layout events before the
    // grab. Sheet and windows are destroyed when the function returns, so none of them appears in
    // a later picture.
    QCoreApplication::processEvents();
    const QString path = dir.filePath(fileName);
    if (!compose(sheet.get(), windows).save(path)) {
        qWarning().noquote() << "could not save" << path;
        return false;
    }
    qInfo().noquote() << "saved" << path;
    return true;
}

// A stand-in for a video frame: sky, sun, hills.
QPixmap previewPicture(const QSize &size)
{
    // Positions are fractions of the size, apart from the fixed sun radius of 34. For 480 by 270
    // the sun is centred at (360, 94.5). The near hill spans x from −80 to 304 and runs from y
    // 167.4 down past the bottom. The far hill starts at (168, 189) and runs off the right and
    // bottom edges, where the pixmap clips it.
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x2B5C8A));
    sky.setColorAt(1, QColor(0xF2B36B));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFE08A));
    painter.drawEllipse(QPointF(size.width() * 0.75, size.height() * 0.35), 34, 34);
    painter.setBrush(QColor(0x3E6B3A));
    painter.drawEllipse(QRectF(-80, size.height() * 0.62, size.width() * 0.8, size.height()));
    painter.setBrush(QColor(0x2F5530));
    painter.drawEllipse(
            QRectF(size.width() * 0.35, size.height() * 0.7, size.width(), size.height()));
    return picture;
}

// The preview picture with the editor's overlay on it: a box turned by 30
// degrees, every operation allowed.
std::unique_ptr<QLabel> overlaidPicture(ResizerOverlay **overlayOut)
{
    // The host is 40 pixels larger each way than the 480 by 270 picture and centres it, so the
    // picture starts at (20, 20); that is why the working rect starts there. The overlay covers
    // the whole host. Its pointer is handed out through overlayOut because the host owns it.
    auto host = std::make_unique<QLabel>();
    const QPixmap picture = previewPicture(QSize(480, 270));
    host->setPixmap(picture);
    host->setFixedSize(picture.size() + QSize(40, 40));
    host->setAlignment(Qt::AlignCenter);
    KelUtils::setBackgroundColor(host.get(), kelStyle()->color(Style::CL_List_Base));
    host->setAutoFillBackground(true);
    auto *overlay = new ResizerOverlay(Style::WT_ResizerOverlay, host.get());
    overlay->setGeometry(host->rect());
    overlay->setWorkingRect(QRectF(QPointF(20, 20), QSizeF(picture.size())));
    overlay->setRelativeSelectionQuiet(QRectF(150, 80, 180, 90));
    overlay->setRotationAngleQuiet(30);
    *overlayOut = overlay;
    return host;
}

// The cursor the overlay shows over a point of its unrotated box.
QPixmap cursorOver(ResizerOverlay *overlay, const QPointF &point)
{
    // The point is given on the unrotated box. The transform calls apply to the point in reverse
    // order: it is moved so the box centre is the origin, turned by the overlay's rotation angle,
    // and moved back, giving where that spot lies on the turned box. For example, the centre
    // itself maps to itself at any angle. A move event with no buttons is then sent to the overlay
    // at that position, and the overlay's resulting cursor is returned as a pixmap.
    const QPointF c = overlay->screenSelection().center();
    const QPointF p = QTransform()
                              .translate(c.x(), c.y())
                              .rotate(overlay->rotationAngle())
                              .translate(-c.x(), -c.y())
                              .map(point);
    QMouseEvent move(QEvent::MouseMove, p, overlay->mapToGlobal(p.toPoint()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay, &move);
    return overlay->cursor().pixmap();
}

bool saveResizerSheet(const QDir &dir, const QString &styleId, const QString &fileName)
{
    if (!KelStyleManager::instance()->setCurrentStyle(styleId))
        return false;
    ResizerOverlay *plainOverlay = nullptr;
    std::unique_ptr<QLabel> plain = overlaidPicture(&plainOverlay);
    plain->show();
    QCoreApplication::processEvents();
    const QPixmap plainShot = plain->grab();

    // The cursors of the corner, ring and edge zones of the turned box.
    const QRectF box = plainOverlay->screenSelection();
    // The points are the two top corners exactly, then spots just outside two opposite corners
    // (offset by 10 by 4 and 12 by 4 pixels), then spots 2 pixels inside the top and left edges.
    // The order must match the caption drawn under the cursors.
    const QPointF points[] = {box.topLeft(),
                              box.topRight(),
                              box.topLeft() - QPointF(10, 4),
                              box.bottomRight() + QPointF(12, 4),
                              QPointF(box.center().x(), box.top() + 2),
                              QPointF(box.left() + 2, box.center().y())};
    QList<QPixmap> cursors;
    for (const QPointF &point : points)
        cursors << cursorOver(plainOverlay, point);

    // Maintenance mode is on only while the second overlay is built, shown and grabbed. The first
    // overlay is built without it, and the pictures that follow don't inherit it.
    kelUi()->setMaintenanceMode(true);
    ResizerOverlay *debugOverlay = nullptr;
    std::unique_ptr<QLabel> debug = overlaidPicture(&debugOverlay);
    debug->show();
    // If no check box is found, the shot is taken without one checked.
    if (auto *box = debugOverlay->findChild<QCheckBox *>())
        box->setChecked(true);
    // The guide lines cross where the pointer is.
    QCursor::setPos(debugOverlay->mapToGlobal(QPoint(300, 120)));
    QCoreApplication::processEvents();
    const QPixmap debugShot = debug->grab();
    kelUi()->setMaintenanceMode(false);

    // Worked example with both grabs 520 by 310: the image is 16 + 520 + 16 + 520 + 16 = 1088 wide
    // and 16 + 24 + 310 + 16 + 24 + 48 + 16 = 454 high. The last rows hold the cursor caption and
    // one row of 48-pixel cells.
    const int captionHeight = 24;
    QImage image(16 + plainShot.width() + 16 + debugShot.width() + 16,
                 16 + captionHeight + plainShot.height() + 16 + captionHeight + 48 + 16,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(kelStyle()->color(KelStyle::CL_Window_Base));
    QPainter painter(&image);
    painter.setPen(kelStyle()->defaultTextColor());
    int x = 16;
    const int top = 16 + captionHeight;
    // drawText takes a baseline, so y = 32 puts the caption inside the 24-pixel band from 16 to
    // 40, above the pictures at top = 40.
    painter.drawText(x, 16 + 16, QStringLiteral("style 1070, turned by 30 degrees"));
    painter.drawPixmap(x, top, plainShot);
    x += plainShot.width() + 16;
    painter.drawText(x, 16 + 16, QStringLiteral("maintenance mode, \"Debug resizer\" checked"));
    painter.drawPixmap(x, top, debugShot);
    // Worked example with 310-pixel shots: cursorTop is 40 + 310 + 16 = 366, the caption baseline
    // is 382, and the cells start at y 390. Six cells 64 pixels apart end at x = 336 + 48 = 384.
    const int cursorTop = top + plainShot.height() + 16;
    painter.drawText(16, cursorTop + 16,
                     QStringLiteral("cursors: top-left, top-right, top-left ring, bottom-right "
                                    "ring, top edge, left edge"));
    x = 16;
    for (const QPixmap &cursor : cursors) {
        // A chequer behind each cursor, so that its outline shows.
        const QRect cell(x, cursorTop + captionHeight, 48, 48);
        painter.fillRect(cell, QColor(0x808080));
        // The grey cell gets two lighter 24-pixel quarters, top-left and bottom-right, forming a
        // two by two chequer.
        painter.fillRect(cell.adjusted(0, 0, -24, -24), QColor(0xC0C0C0));
        painter.fillRect(cell.adjusted(24, 24, 0, 0), QColor(0xC0C0C0));
        // The target rect is the cursor's size in logical pixels, so a high-density cursor pixmap
        // is drawn at its logical size, centred in the cell.
        const QRect shown(QPoint(), cursor.size() / cursor.devicePixelRatio());
        painter.drawPixmap(shown.translated(cell.center() - shown.center()), cursor);
        x += 64;
    }
    // Painting ends before the image is saved.
    painter.end();
    const QString path = dir.filePath(fileName);
    if (!image.save(path)) {
        qWarning().noquote() << "could not save" << path;
        return false;
    }
    qInfo().noquote() << "saved" << path;
    return true;
}

// Lets the event loop run for a while, so that animations advance.
void runEventsFor(int ms)
{
    // Each round processes events for at most 20 ms, so the timers behind animations get to fire.
    // The loop stops at the first check after ms have passed, so it can run over by up to one
    // round.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The progress bar in each of its states, and the busy dots.
std::unique_ptr<QWidget> progressSheet()
{
    // Each row pairs a caption with a setup lambda applied to a freshly built bar, so one list
    // sets both the order and the content. The first lambda does nothing and shows the bar as
    // built. The paused row repeats the converting values, so the two rows differ only by the
    // pause. The done row sets 1000 with the counter at 5 of 5.
    auto sheet = std::make_unique<QWidget>();
    KelUtils::setBackgroundColor(sheet.get(), kelStyle()->color(KelStyle::CL_Window_Base));
    auto *rows = new QGridLayout(sheet.get());
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setHorizontalSpacing(24);
    rows->setVerticalSpacing(16);
    const QList<QPair<QString, std::function<void(ProgressBar *)>>>
            states{{QStringLiteral("new (importing)"), [](ProgressBar *) {}},
                   {QStringLiteral("scheduled"), [](ProgressBar *bar) { bar->setScheduled(); }},
                   {QStringLiteral("started, time unknown"),
                    [](ProgressBar *bar) { bar->setProgress(5); }},
                   {QStringLiteral("converting, with counter"),
                    [](ProgressBar *bar) {
                        bar->setProgress(436);
                        bar->setRemainingTime(QTime(0, 1, 20));
                        bar->setCounter(2, 5);
                    }},
                   {QStringLiteral("paused"),
                    [](ProgressBar *bar) {
                        bar->setProgress(436);
                        bar->setRemainingTime(QTime(0, 1, 20));
                        bar->setPaused(true);
                    }},
                   {QStringLiteral("done"), [](ProgressBar *bar) {
                        bar->setProgress(1000);
                        bar->setRemainingTime(QTime(0, 0, 0));
                        bar->setCounter(5, 5);
                    }}};
    int row = 0;
    for (const auto &state : states) {
        rows->addWidget(caption(state.first, sheet.get()), row, 0);
        auto *bar = new ProgressBar(sheet.get());
        bar->setMinimumWidth(420);
        state.second(bar);
        rows->addWidget(bar, row++, 1);
    }
    rows->addWidget(caption(QStringLiteral("busy dots"), sheet.get()), row, 0);
    auto *metro = new MetroProgressBar(sheet.get());
    // The dots take the accent colour and a 4.25 radius and run indeterminately. Their motion only
    // shows once runEventsFor has let their animation advance.
    metro->setColor(kelStyle()->color(KelStyle::CL_Accent));
    metro->setRadius(4.25);
    metro->setState(KelProgressBar::Indeterminate);
    rows->addWidget(metro, row, 1);
    return sheet;
}

bool saveProgressSheet(const QDir &dir, const QString &styleId, const QString &fileName)
{
    // The style is switched before the sheet is built, since progressSheet reads the background
    // colour while building.
    if (!KelStyleManager::instance()->setCurrentStyle(styleId))
        return false;
    std::unique_ptr<QWidget> sheet = progressSheet();
    sheet->adjustSize();
    sheet->show();
    // The dots are in the middle of their run.
    runEventsFor(1200);
    const QString path = dir.filePath(fileName);
    if (!sheet->grab().save(path)) {
        qWarning().noquote() << "could not save" << path;
        return false;
    }
    qInfo().noquote() << "saved" << path;
    return true;
}

// A queue card in each state of its item.
bool saveCardSheet(const QDir &dir, const QString &styleId, const QString &fileName)
{
    if (!KelStyleManager::instance()->setCurrentStyle(styleId))
        return false;
    // The source is a real file of 5 << 20 = 5,242,880 bytes of 'x' in a temporary folder. The
    // folder is removed when the function returns, after the sheet. A failed open or write returns
    // false.
    QTemporaryDir sources;
    QFile source(sources.filePath(QStringLiteral("Holiday at the lake.mov")));
    if (!source.open(QIODevice::WriteOnly) || source.write(QByteArray(5 << 20, 'x')) < 0)
        return false;
    source.close();

    // Cards reach the format tables through appServices. The pointer is set to this local and
    // cleared only after sheet.reset(), so every card is destroyed while the tables still exist.
    const FormatTables tables;
    appServices().formatTables = &tables;
    std::vector<VideoItemPtr> items;
    auto sheet = std::make_unique<QWidget>();
    KelUtils::setBackgroundColor(sheet.get(), kelStyle()->color(Style::CL_Gray_9));
    auto *rows = new QVBoxLayout(sheet.get());
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(8);
    // Every card comes from the same source file and source codec: MOV at 1920 by 1080 with 48000
    // Hz stereo audio, and a 1280 by 720 target in the given format. The cards therefore differ
    // only by state and target format. Only Converting gets a progress of 436. The item is kept in
    // items, and the card is given the same pointer.
    const auto addCard = [&](const QString &title, VideoItem::State state,
                             const QString &targetFormat) {
        auto item = VideoItemPtr::create(QFileInfo(source.fileName()));
        CodecInfo &codec = *item->sourceCodecInfo();
        codec.setFormat(QStringLiteral("MOV"));
        codec.setResolution(QSize(1920, 1080));
        codec.setSamplerate(48000);
        codec.setChannelCount(2);
        item->setDuration(754000000);
        item->setSupportAudio(true);
        item->setUseAudio(true);
        item->targetCodecInfo()->setFormat(targetFormat);
        item->targetCodecInfo()->setResolution(QSize(1280, 720));
        item->setState(state);
        if (state == VideoItem::Converting)
            item->setProgress(436);
        items.push_back(item);
        rows->addWidget(caption(title, sheet.get()));
        auto *card = new Card(sheet.get());
        card->setMinimumWidth(1160);
        card->setVideoItem(item);
        rows->addWidget(card);
    };
    // Walks the State values by number from Importing to History, skipping Paused, and captions
    // each card with its enumerator name from the meta-enum. A state added inside that range gets
    // a card with no change here.
    for (int state = VideoItem::Importing; state <= VideoItem::History; ++state) {
        if (state == VideoItem::Paused)
            continue;
        addCard(QLatin1String(QMetaEnum::fromType<VideoItem::State>().valueToKey(state)),
                VideoItem::State(state), QStringLiteral("mp4"));
    }
    // One more Imported card, this one with an empty target format, to set beside the mp4 one.
    addCard(QStringLiteral("Imported, no output format"), VideoItem::Imported, QString());
    sheet->adjustSize();
    sheet->show();
    runEventsFor(300);
    const QString path = dir.filePath(fileName);
    // The grab is saved before the sheet is destroyed and the tables pointer cleared. That cleanup
    // runs whether or not the save worked.
    const bool saved = sheet->grab().save(path);
    sheet.reset();
    appServices().formatTables = nullptr;
    if (!saved) {
        qWarning().noquote() << "could not save" << path;
        return false;
    }
    qInfo().noquote() << "saved" << path;
    return true;
}

// The start-up splash with its dots running.
bool saveSplash(const QDir &dir, const QString &fileName)
{
    // There is no style switch here, so the splash appears in the style current at this point in
    // main: the dark one set by the card sheet just before. A null pointer from showSplash returns
    // false.
    QPointer<KelSplash> splash = Splash::showSplash(0, true);
    if (!splash)
        return false;
    runEventsFor(1200);
    const QString path = dir.filePath(fileName);
    const bool saved = splash->grab().save(path);
    // The splash is closed after the grab and before the result is reported.
    splash->close();
    if (!saved) {
        qWarning().noquote() << "could not save" << path;
        return false;
    }
    qInfo().noquote() << "saved" << path;
    return true;
}

} // namespace

// --show is checked before the application object here is built, and all arguments go to
// runShowMode. Exit codes are 2 for a missing folder argument, 1 when any picture fails and 0 when
// all are saved.
int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--show") == 0)
        return runShowMode(argc, argv);
    KelApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: reelgallery <output folder>");
        return 2;
    }
    // The pictures show a desktop with a compositing manager: windows paint
    // their shadows in their margins.
    KelPlatform::CompositingManager::setOverride(1);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath creates the output folder together with any missing parents.
    QDir().mkpath(dir.path());
    // Animated icons and themes are set up once, before the first setCurrentStyle call in the save
    // functions.
    KelAnimatedIcons::create();
    Style::registerThemes(kelUi());
    // The && chain runs the pictures in this order and stops at the first one that returns false,
    // leaving the later files unwritten. Each save function switches the style itself, except
    // saveSplash, and saveSettingsPictures is given only the folder.
    const bool saved = saveSheet(dir, QStringLiteral("LightStyle"),
                                 QStringLiteral("styles-light.png"))
            && saveSheet(dir, QStringLiteral("DarkStyle"), QStringLiteral("styles-dark.png"))
            && saveResizerSheet(dir, QStringLiteral("LightStyle"),
                                QStringLiteral("resizer-light.png"))
            && saveResizerSheet(dir, QStringLiteral("DarkStyle"), QStringLiteral("resizer-dark.png"))
            && saveProgressSheet(dir, QStringLiteral("LightStyle"),
                                 QStringLiteral("progress-light.png"))
            && saveProgressSheet(dir, QStringLiteral("DarkStyle"),
                                 QStringLiteral("progress-dark.png"))
            && saveCardSheet(dir, QStringLiteral("LightStyle"), QStringLiteral("cards-light.png"))
            && saveCardSheet(dir, QStringLiteral("DarkStyle"), QStringLiteral("cards-dark.png"))
            && saveSplash(dir, QStringLiteral("splash.png"))
            && saveWidgetsSheet(dir, QStringLiteral("LightStyle"),
                                QStringLiteral("widgets-light.png"))
            && saveWidgetsSheet(dir, QStringLiteral("DarkStyle"), QStringLiteral("widgets-dark.png"))
            // Before the editing dialogs, which keep their own fonts menu.
            && saveMainWindowSheet(dir, QStringLiteral("LightStyle"),
                                   QStringLiteral("mainwindow-light.png"))
            && saveMainWindowSheet(dir, QStringLiteral("DarkStyle"),
                                   QStringLiteral("mainwindow-dark.png"))
            && saveDialogSheets(dir, QStringLiteral("LightStyle"), QStringLiteral("light"))
            && saveDialogSheets(dir, QStringLiteral("DarkStyle"), QStringLiteral("dark"))
            && saveEditDialogsSheets(dir, QStringLiteral("LightStyle"), QStringLiteral("light"))
            && saveEditDialogsSheets(dir, QStringLiteral("DarkStyle"), QStringLiteral("dark"))
            && saveSettingsPictures(dir);
    return saved ? 0 : 1;
}
