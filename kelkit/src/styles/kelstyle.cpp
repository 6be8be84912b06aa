/*
 * Defines the default light style. Look-up tables map integer ids to metrics, opacities, sizes,
 * margins, colours, per-state colour sets, arrow and animation parameters and icon paths. The
 * apply* methods push those values onto windows, labels, buttons, inputs, sliders, menus and
 * animated icons. Many ids resolve by asking for another id, so dialogs, menus and popups inherit
 * the window's values unless given their own. Theme branches follow isDarkTheme(), which is false
 * here, while overlay and text colours also follow how dark a given background is. The *IfChanged
 * helpers skip null widgets and call a setter only when the value differs.
 */
#include "styles/kelstyle.h"

#include "animators/kelwidgetstateanimator.h"
#include "painting/kelanimatedicons.h"
#include "painting/kelbuttonpainter.h"
#include "painting/kelicon.h"
#include "utils/kelcolorutils.h"
#include "utils/kelfontutils.h"
#include "utils/kelkitlogging.h"
#include "widgets/kelanimatedscrollbar.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "widgets/kellinearshadowwidget.h"
#include "widgets/kellineedit.h"
#include "widgets/kelplaintextedit.h"
#include "widgets/kelslider.h"
#include "widgets/kelspinboxarrowpainter.h"
#include "widgets/kelspinboxpainter.h"
#include "windows/kelpopupmenu.h"
#include "windows/kelwindow.h"
#include "windows/kelwindowframe.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QEasingCurve>
#include <QFont>
#include <QLabel>

using namespace KelUtils;

namespace {

// QColor(QRgb) ignores the alpha byte, so every colour built here is opaque.
QColor rgb(QRgb value)
{
    return QColor(value);
}

QColor black(int alpha)
{
    return QColor(0, 0, 0, alpha);
}

QColor white(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

// Every animation runs from 0.0 to 1.0; only the easing curves and durations differ per id.
KelAnimationParams animation(int forwardEasing, int forwardMs, int backwardEasing, int backwardMs)
{
    return {forwardEasing, forwardMs, backwardEasing, backwardMs, QVariant(0.0), QVariant(1.0)};
}

KelArrowParams arrow(const QSize &size, const QMargins &margins, Qt::ArrowType direction)
{
    return {size, margins, direction, 0.0};
}

// Style sheets carry no alpha, so translucent colours are flattened onto
// the menu's background first.
QString opaqueName(const QColor &color, const QColor &background)
{
    // Opaque colours pass through unchanged; only translucent ones are blended.
    return (color.alpha() < 255 ? blendColors(background, color) : color).name();
}

void setAlignmentIfChanged(QLabel *label, Qt::Alignment alignment)
{
    if (label->alignment() != alignment)
        label->setAlignment(alignment);
}

QMargins uniform(int value)
{
    return QMargins(value, value, value, value);
}

// Zero size with no margins, passed as the second setArrow argument by every painter styled here.
KelArrowParams noArrow()
{
    return arrow(QSize(0, 0), QMargins(), Qt::DownArrow);
}

void setMinimumSizeIfChanged(QWidget *widget, const QSize &size)
{
    if (widget && widget->minimumSize() != size)
        widget->setMinimumSize(size);
}

void setMinimumHeightIfChanged(QWidget *widget, int height)
{
    if (widget && widget->minimumHeight() != height)
        widget->setMinimumHeight(height);
}

void setFixedSizeIfChanged(QWidget *widget, const QSize &size)
{
    // A fixed size counts as already in place only when the minimum and maximum both equal it.
    if (widget && (widget->minimumSize() != size || widget->maximumSize() != size))
        widget->setFixedSize(size);
}

void setFixedWidthIfChanged(QWidget *widget, int width)
{
    if (widget && (widget->minimumWidth() != width || widget->maximumWidth() != width))
        widget->setFixedWidth(width);
}

void setSizePolicyIfChanged(QWidget *widget, QSizePolicy::Policy horizontal,
                            QSizePolicy::Policy vertical)
{
    if (!widget)
        return;
    const QSizePolicy policy = widget->sizePolicy();
    if (policy.horizontalPolicy() != horizontal || policy.verticalPolicy() != vertical)
        widget->setSizePolicy(horizontal, vertical);
}

// The check box, radio button and toggle: a checkable button with an
// animated icon beside its text.
void applyCheckButton(const KelStyle *style, KelButtonPainter *painter, int spacing, int iconId,
                      const QString &iconPath, const KelAnimationParams &checkedParams)
{
    // Text uses the default text colour in every state, and the icon comes from the style only
    // when the caller gave no path of its own.
    painter->setTextColors(KelStateColors(style->defaultTextColor()));
    painter->setSpacing(spacing);
    if (iconPath.isEmpty())
        painter->setIcon(style->iconPath(iconId));
    painter->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    painter->setColorizeIcon(false);
    // A painter that is not a KelButton gets only the painting settings above.
    auto *button = dynamic_cast<KelButton *>(painter);
    if (!button)
        return;
    button->setCheckable(true);
    setSizePolicyIfChanged(button, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Checked animation params go only with the style's animated icon; with a caller's icon the
    // animator's params are left untouched.
    if (iconPath.isEmpty())
        button->stateAnimator()->setCheckedParams(checkedParams);
}

} // namespace

KelStyle::KelStyle(QObject *parent) : QObject(parent) { }

KelStyle::~KelStyle() = default;

QString KelStyle::styleId() const
{
    return QStringLiteral("KelStyle");
}

QString KelStyle::displayName() const
{
    return QStringLiteral("KelStyle");
}

QString KelStyle::styleIcon() const
{
    return QString();
}

// Returns false, so the theme-dependent values in this class are the light ones.
bool KelStyle::isDarkTheme() const
{
    return false;
}

// Unknown ids give 0. Chained ids resolve through their base: M_Popup_BorderWidth asks
// M_PopupMenu_BorderWidth, which asks M_Window_BorderWidth, giving 1.
int KelStyle::metric(int id) const
{
    switch (id) {
    case M_Window_BorderWidth:
        return 1;
    case M_Window_ShadowSize:
        return 20;
    case M_Window_CornerRadius:
        return 0;
    case M_Dialog_BorderWidth:
        return metric(M_Window_BorderWidth);
    case M_Dialog_ShadowSize:
        return metric(M_Window_ShadowSize);
    case M_Dialog_CornerRadius:
        return metric(M_Window_CornerRadius);
    case M_MessageBox_IconBesideText:
        return 1;
    case M_PopupMenu_BorderWidth:
        return metric(M_Window_BorderWidth);
    case M_PopupMenu_ShadowSize:
        return metric(M_Window_ShadowSize);
    case M_PopupMenu_CornerRadius:
        return metric(M_Window_CornerRadius);
    case M_SubMenu_Overlap:
        return 3;
    case M_PopupMenu_HoverDelay:
        return 150;
    case M_PopupMenu_MinWidth:
        return 200;
    case M_Popup_BorderWidth:
        return metric(M_PopupMenu_BorderWidth);
    case M_Popup_ShadowSize:
        return metric(M_PopupMenu_ShadowSize);
    case M_Popup_CornerRadius:
        return metric(M_PopupMenu_CornerRadius);
    case M_FadeDuration:
    case M_MoveDuration:
        return 150;
    case M_Button_Spacing:
        return 8;
    case M_Button_Push_CornerRadius:
        return 0;
    case M_CheckBox_Spacing:
    case M_RadioButton_Spacing:
        return 8;
    case M_Input_BorderWidth:
        return 1;
    case M_Input_CornerRadius:
        return 0;
    case M_LineEdit_ButtonSpacing:
        return 1;
    case M_Input_MinHeight:
    case M_LineEdit_WidthInChars:
        return 24;
    case M_LineEdit_ButtonWidth:
        // Line-edit buttons are as wide as an input's minimum height, so they measure 24 by 24 at
        // that height.
        return metric(M_Input_MinHeight);
    case M_PasswordMaskDelay:
        return 0;
    case M_Label_Warning_FontSize:
        return 12;
    case M_Notification_BorderWidth:
        return 1;
    case M_Notification_HSpacing:
        return 8;
    case M_Notification_VSpacing:
        return 1;
    case M_Notification_TitleFontSize:
        return 16;
    case M_Notification_TextFontSize:
    case M_App_FontSize:
        return 14;
    default:
        return 0;
    }
}

double KelStyle::opacity(int id) const
{
    switch (id) {
    case OP_Disabled:
        return 0.6;
    case OP_SecondText:
        // Second-line text is the default text colour at 57% alpha, applied through
        // colorWithAlphaF.
        return 0.57;
    default:
        return 0.0;
    }
}

QSize KelStyle::size(int id) const
{
    // Only the push button has a minimum size; every other id gives 0 by 0.
    return id == SZ_Button_Push_Min ? QSize(92, 36) : QSize(0, 0);
}

QMargins KelStyle::margins(int id) const
{
    // Ids not listed, including MG_Button_Push_Border and MG_Button_Icon_Contents used by
    // applyButtonStyle, give zero margins.
    switch (id) {
    case MG_Notification_ScreenDistance:
        return QMargins(16, 16, 16, 16);
    case MG_Notification_Content:
        return QMargins(16, 8, 8, 16);
    case MG_Uniform_4:
        return QMargins(4, 4, 4, 4);
    case MG_Button_Push_Contents:
        return QMargins(16, 4, 16, 4);
    case MG_MenuItem_Contents:
        return QMargins(12, 4, 12, 4);
    case MG_Input_Contents:
        return QMargins(8, 0, 8, 0);
    default:
        return QMargins();
    }
}

QColor KelStyle::color(int id) const
{
    switch (id) {
    case CL_Separator:
        // An invalid background lets isDarkBackground fall back to the theme, so on the light
        // theme the separator is black at alpha 46.
        return pressedOverlayColor(QColor());
    case CL_Window_Base:
        return rgb(0xFFFFFF);
    case CL_Window_Border:
        // Borders are black at 22% alpha, and shadows reuse the same colour.
        return colorWithAlphaF(Qt::black, 0.22);
    case CL_Window_Shadow:
        return color(CL_Window_Border);
    case CL_BlockedOverlay:
        return black(isDarkTheme() ? 128 : 64);
    case CL_Dialog_Base:
        return rgb(0xF4F4F4);
    case CL_Dialog_Border:
        return color(CL_Window_Border);
    case CL_Dialog_Shadow:
        return color(CL_Window_Shadow);
    case CL_PopupMenu_Base:
        return rgb(0xFFFFFF);
    case CL_PopupMenu_Border:
        return color(CL_Window_Border);
    case CL_PopupMenu_Shadow:
        return color(CL_Window_Shadow);
    case CL_PopupMenu_Separator:
        return color(CL_Separator);
    case CL_Popup_Base:
        return color(CL_PopupMenu_Base);
    case CL_Popup_Border:
        return color(CL_PopupMenu_Border);
    case CL_Popup_Shadow:
        return color(CL_PopupMenu_Shadow);
    case CL_Text_Dark:
        return rgb(0x2C2B30);
    case CL_Text_Light:
        return rgb(0xF4F4F4);
    case CL_Text_Link:
        return rgb(0x458BCF);
    case CL_Text_Warning:
        return rgb(0xFF373A);
    case CL_Success:
        return rgb(0x47AD74);
    case CL_Button_Push_Base:
        return rgb(0x656565);
    default:
        return QColor();
    }
}

KelStateColors KelStyle::stateColors(int id) const
{
    // Each set holds eight colours, one per widget state. Hover and press overlays are taken
    // against an invalid colour, so they follow the theme: black at alpha 24 and 46 when light.
    const QColor transparent = Qt::transparent;
    const QColor invalid;
    const QColor hover = hoverOverlayColor(invalid);
    const QColor press = pressedOverlayColor(invalid);
    switch (id) {
    case SC_Item:
        return {transparent, hover, press, invalid, press, press, press, invalid};
    case SC_PopupMenuButton:
    case SC_Item_Spare:
        return stateColors(SC_Item);
    case SC_Button_Icon_Text: {
        const QColor accent = accentColor();
        // The pressed accent is the press overlay blended onto the accent colour.
        const QColor pressedAccent = blendColors(accent, press);
        return {color(CL_Button_Push_Base),
                accent,
                pressedAccent,
                invalid,
                accent,
                hover,
                pressedAccent,
                invalid};
    }
    case SC_Input_Base:
        // Input backgrounds stay white except in two states, which use a light grey.
        return {rgb(0xFFFFFF), rgb(0xFFFFFF), rgb(0xFFFFFF), rgb(0xF4F4F4),
                rgb(0xFFFFFF), rgb(0xFFFFFF), rgb(0xFFFFFF), rgb(0xF4F4F4)};
    case SC_Input_Border:
        return {rgb(0xE2E2E2), hover, press, rgb(0xF1F1F1), press, press, press, rgb(0xF1F1F1)};
    case SC_Input_Arrow:
        return stateColors(SC_Input_Border);
    case SC_TitleBar_Button:
        return {transparent, hover, press, invalid, transparent, hover, press, invalid};
    case SC_TitleBar_Close:
        return {transparent, rgb(0xE81123), rgb(0xA92831), invalid,
                transparent, rgb(0xE81123), rgb(0xA92831), invalid};
    case SC_TitleBar_Text:
        // Title bar text ignores state: one colour, light on a dark theme and dark otherwise.
        return KelStateColors(isDarkTheme() ? color(CL_Text_Light) : color(CL_Text_Dark));
    default:
        return KelStateColors(invalid);
    }
}

KelArrowParams KelStyle::arrowParams(int id) const
{
    switch (id) {
    case AR_ComboBox:
        return arrow(QSize(8, 5), QMargins(0, 1, 0, 0), Qt::DownArrow);
    case AR_SubMenu:
        return arrow(QSize(5, 8), QMargins(0, 1, 0, 0), Qt::RightArrow);
    case AR_SpinBox_Up:
        // The up and down spin box arrows swap their top and bottom margins.
        return arrow(QSize(8, 5), QMargins(8, 4, 8, 2), Qt::UpArrow);
    case AR_SpinBox_Down:
        return arrow(QSize(8, 5), QMargins(8, 2, 8, 4), Qt::DownArrow);
    default:
        return arrow(QSize(0, 0), QMargins(), Qt::DownArrow);
    }
}

KelAnimationParams KelStyle::animationParams(int kind) const
{
    switch (kind) {
    case AN_Disabled: // disabled progress
        return animation(QEasingCurve::OutCubic, 500, QEasingCurve::InCubic, 500);
    case AN_Hovered: // hovered progress
        return animation(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500);
    case AN_Pressed: // pressed progress
        return animation(QEasingCurve::OutCubic, 200, QEasingCurve::OutCubic, 200);
    case AN_Checked: // checked progress
        return animation(QEasingCurve::OutCubic, 300, QEasingCurve::InCubic, 500);
    case AN_BlockedOverlay: // blocked-window overlay fade
        return animation(QEasingCurve::OutCubic, 150, QEasingCurve::InCubic, 350);
    default:
        return KelAnimationParams();
    }
}

QString KelStyle::iconPath(int id) const
{
    switch (id) {
    case IC_None:
    case IC_Error:
    case IC_Notice:
    case IC_Question:
    case IC_Warning:
        // Message box icons have no image in this style.
        return QStringLiteral("");
    case IC_CheckBox:
        // These three are names, not resource paths; applyIconStyle recognises an animated icon by
        // comparing its path with the icon class's Name.
        return QStringLiteral("KelAnimatedCheckBoxIcon");
    case IC_Radio:
        return QStringLiteral("KelAnimatedRadioIcon");
    case IC_Toggle:
        return QStringLiteral("KelAnimatedToggleIcon");
    case IC_Clear:
    case IC_Close:
        // Clear and close share one image.
        return QStringLiteral(":/kelui/close-10.svg");
    case IC_TitleBar_Minimize:
        return QStringLiteral(":/kelui/titlebar-minimize.svg");
    case IC_TitleBar_Maximize:
        return QStringLiteral(":/kelui/titlebar-maximize.svg");
    case IC_TitleBar_Restore:
        return QStringLiteral(":/kelui/titlebar-restore.svg");
    case IC_TitleBar_Close:
        return QStringLiteral(":/kelui/titlebar-close.svg");
    default:
        return QString();
    }
}

void KelStyle::applyWindowStyle(KelWindow *window, int id) const
{
    if (!window)
        return;
    // One row per id: the colours of background, border and shadow, then the
    // metrics of border width, shadow size and corner radius.
    struct Row
    {
        int background, border, shadow, borderWidth, shadowSize, cornerRadius;
    };
    Row row;
    switch (id) {
    case WT_Window:
    case WT_Notification:
        // The row fields are colour and metric ids passed to color() and metric() as plain
        // numbers, so each must stay equal to the intended id's value.
        row = {2, 3, 4, 0, 1, 2};
        break;
    case WT_Dialog:
    case WT_MessageBox:
        row = {6, 7, 8, 3, 4, 5};
        break;
    case WT_PopupMenu:
    case WT_PopupMenu_Wide:
        row = {9, 10, 11, 7, 8, 9};
        break;
    case WT_Popup:
        row = {13, 14, 15, 13, 14, 15};
        break;
    // Other ids leave the window's frame untouched.
    default:
        return;
    }
    // The frame is used without a null check, so the window must have one.
    KelWindowFrame *frame = window->windowFrame();
    frame->setBackground(color(row.background));
    frame->setBorderColor(color(row.border));
    frame->setBorderWidth(metric(row.borderWidth));
    frame->setShadowColor(color(row.shadow));
    frame->setShadowRadius(metric(row.shadowSize));
    frame->setCornerRadius(metric(row.cornerRadius));
    if (id == WT_PopupMenu || id == WT_PopupMenu_Wide) {
        // Only a KelPopupMenu takes the 150 ms hover delay; other windows with a menu id skip it.
        if (auto *menu = dynamic_cast<KelPopupMenu *>(window))
            menu->setTimerInterval(metric(M_PopupMenu_HoverDelay));
    }
    if (id == WT_PopupMenu_Wide) {
        QWidget *central = window->centralWidget();
        if (central && central->minimumWidth() != metric(M_PopupMenu_MinWidth))
            central->setMinimumWidth(metric(M_PopupMenu_MinWidth));
    } else if (id == WT_Notification) {
        // This runs after the row's border width is set, so notifications end up with
        // M_Notification_BorderWidth instead.
        frame->setBorderWidth(metric(M_Notification_BorderWidth));
    }
}

void KelStyle::applyLabelStyle(QLabel *label, int id) const
{
    if (!label)
        return;
    // Ids above 0 set the text colour, using the warning colour for warnings and the default text
    // colour otherwise; an id of 0 or below keeps the label's colour and only reaches the switch.
    if (id > 0)
        setTextColor(label, id == WT_Label_Warning ? color(CL_Text_Warning) : defaultTextColor());
    switch (id) {
    case WT_Label:
        // The plain label returns to the default font, which undoes any font set under another
        // style id.
        if (label->font() != QFont())
            label->setFont(QFont());
        break;
    case WT_Label_Warning:
        setWidgetFont(label, metric(M_Label_Warning_FontSize), QFont::Normal);
        setAlignmentIfChanged(label, Qt::Alignment(0xA4));
        // Eliding applies only to KelLabel; a plain QLabel gets the font and alignment alone.
        if (auto *kelLabel = qobject_cast<KelLabel *>(label))
            kelLabel->setElideMode(Qt::ElideRight);
        break;
    case WT_Label_Message:
        if (!label->wordWrap())
            label->setWordWrap(true);
        break;
    case WT_Label_Row:
        // Row headings, as used on the painting service page, get 8 by 4 padding, top-left
        // alignment and a bold font of size 12.
        if (label->contentsMargins() != QMargins(8, 4, 8, 4))
            label->setContentsMargins(8, 4, 8, 4);
        setAlignmentIfChanged(label, Qt::AlignLeft | Qt::AlignTop);
        setWidgetFont(label, 12, QFont::Bold);
        break;
    default:
        break;
    }
}

void KelStyle::applyPlainTextEditStyle(KelPlainTextEdit *edit, int id) const
{
    if (!edit)
        return;
    // The frame is styled the same for every id; only WT_PlainTextEdit_AutoHeight also turns auto
    // height on, and no id turns it off.
    applyInputFrameStyle(edit, 0);
    if (id == WT_PlainTextEdit_AutoHeight)
        edit->setAutoHeight(true);
}

// Progress bars and scroll areas get no styling here.
void KelStyle::applyProgressBarStyle(KelProgressBar *, int) const { }

void KelStyle::applyScrollAreaStyle(KelScrollArea *, int) const { }

void KelStyle::applyScrollBarStyle(QScrollBar *scrollBar, int id) const
{
    if (!scrollBar || id != WT_ScrollBar)
        return;
    auto *bar = qobject_cast<KelAnimatedScrollBar *>(scrollBar);
    // Only KelAnimatedScrollBar is styled; any other scroll bar is left as it is, with a warning.
    if (!bar) {
        qCWarning(lcKelStyle)
                << "There is no default style for scrollbars! Each app shoud define it's own "
                   "style";
        return;
    }
    if (isDarkTheme()) {
        const QColor a60 = white(60);
        bar->setGrooveColor(white(30));
        bar->setHandleColors(
                KelStateColors(a60, a60, white(30), QColor(), a60, a60, white(30), QColor()));
    } else {
        // The light theme uses the same black alphas as the hover and press overlays.
        bar->setGrooveColor(black(24));
        bar->setHandleColors(KelStateColors(black(92), black(24), black(46), QColor(), black(92),
                                            black(24), black(46), QColor()));
    }
}

void KelStyle::applyFrameStyle(KelFramePainter *, int) const { }

void KelStyle::applyButtonStyle(KelButtonPainter *painter, int id, const QString &iconPath) const
{
    if (!painter)
        return;
    // The icon is replaced when the caller passes a path or when the current icon is missing or
    // invalid; an empty path over a valid icon keeps that icon.
    KelIcon *current = painter->icon();
    if (!current || !current->isValid() || !iconPath.isEmpty())
        painter->setIcon(iconPath);

    const QColor invalid;
    const QColor hover = hoverOverlayColor(invalid);
    const QColor press = pressedOverlayColor(invalid);
    QWidget *owner = painter->widget();
    // button is null for painters that are not KelButton widgets, and the button-only steps below
    // are then skipped.
    auto *button = dynamic_cast<KelButton *>(painter);
    switch (id) {
    case WT_Button_Push:
        painter->setBackground({color(CL_Button_Push_Base), hover, press, invalid});
        painter->setCornerRadii(uniform(metric(M_Button_Push_CornerRadius)));
        painter->setBorderWidths(margins(MG_Button_Push_Border));
        // Push-button text is CL_Text_Light on a light theme and CL_Text_Dark on a dark one, the
        // reverse of the default text colour.
        painter->setTextColors(
                KelStateColors(isDarkTheme() ? color(CL_Text_Dark) : color(CL_Text_Light)));
        painter->setContentsMargins(margins(MG_Button_Push_Contents));
        setMinimumSizeIfChanged(owner, size(SZ_Button_Push_Min));
        break;
    case WT_Button_Icon:
        painter->setContentsMargins(margins(MG_Button_Icon_Contents));
        painter->setTextColors(stateColors(SC_Button_Icon_Text));
        painter->setColorizeIcon(true);
        break;
    case WT_CheckBox:
        applyCheckButton(this, painter, metric(M_CheckBox_Spacing), IC_CheckBox, iconPath,
                         {QEasingCurve::Linear, 150, QEasingCurve::InCubic, 150, QVariant(0.0),
                          QVariant(1.0)});
        break;
    case WT_RadioButton:
        applyCheckButton(this, painter, metric(M_RadioButton_Spacing), IC_Radio, iconPath,
                         {QEasingCurve::InCubic, 150, QEasingCurve::InCubic, 150, QVariant(0.0),
                          QVariant(1.0)});
        if (button)
            button->setAutoExclusive(true);
        break;
    case WT_Toggle:
        // Check box and toggle share M_CheckBox_Spacing; the three check kinds differ only in
        // their icon and the easing of the checked animation.
        applyCheckButton(this, painter, metric(M_CheckBox_Spacing), IC_Toggle, iconPath,
                         {QEasingCurve::Linear, 150, QEasingCurve::Linear, 150, QVariant(0.0),
                          QVariant(1.0)});
        break;
    case WT_MenuItem:
    case WT_MenuItem_SubMenu: {
        // Menu item text is chosen against the menu's base colour, and the second text is that
        // colour at OP_SecondText alpha.
        const QColor text = textColorFor(color(CL_PopupMenu_Base));
        painter->setBackground(stateColors(SC_Item));
        painter->setTextColors(KelStateColors(text));
        painter->setContentsMargins(margins(MG_MenuItem_Contents));
        painter->setSecondTextColors(KelStateColors(colorWithAlphaF(text, opacity(OP_SecondText))));
        painter->setTextLayoutMode(KelButtonPainter::TextSideBySide);
        painter->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (button) {
            button->setAutoExclusive(true);
            setSizePolicyIfChanged(button, QSizePolicy::Minimum, QSizePolicy::Fixed);
        }
        // Only submenu items get a right-pointing arrow, drawn in the text colours.
        if (id == WT_MenuItem_SubMenu) {
            painter->setArrow(arrowParams(AR_SubMenu), noArrow());
            painter->setArrowColors(painter->textColors());
        }
        break;
    }
    case WT_ComboBox: {
        const KelStateColors background = stateColors(SC_Input_Base);
        // The text colour is picked against the normal-state input background.
        const QColor text = textColorFor(background.normal);
        painter->setBackground(background);
        painter->setArrow(arrowParams(AR_ComboBox), noArrow());
        painter->setArrowColors(stateColors(SC_Input_Arrow));
        painter->setBorderColors(stateColors(SC_Input_Border));
        painter->setBorderWidths(uniform(metric(M_Input_BorderWidth)));
        painter->setCornerRadii(uniform(metric(M_Input_CornerRadius)));
        painter->setTextColors(KelStateColors(text));
        painter->setContentsMargins(margins(MG_Input_Contents));
        painter->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        painter->setSecondTextColors(KelStateColors(colorWithAlphaF(text, opacity(OP_SecondText))));
        setMinimumHeightIfChanged(owner, metric(M_Input_MinHeight));
        break;
    }
    case WT_PopupMenuButton: {
        const KelStateColors background = stateColors(SC_PopupMenuButton);
        const QColor text = textColorFor(background.normal);
        painter->setBackground(background);
        painter->setArrow(arrowParams(AR_ComboBox), noArrow());
        // Arrow and border are transparent in every state, although the arrow parameters are still
        // set.
        painter->setArrowColors(KelStateColors(Qt::transparent));
        painter->setBorderColors(KelStateColors(Qt::transparent));
        painter->setTextColors(KelStateColors(text));
        painter->setSecondTextColors(KelStateColors(colorWithAlphaF(text, opacity(OP_SecondText))));
        painter->setTextLayoutMode(KelButtonPainter::TextSideBySide);
        // Content margins are the input margins plus the input border width on each side: 8,0,8,0
        // plus 1 gives 9,1,9,1.
        painter->setContentsMargins(margins(MG_Input_Contents)
                                    + uniform(metric(M_Input_BorderWidth)));
        painter->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (button) {
            button->setAutoExclusive(true);
            button->setClickableWhenChecked(true);
            // A popup menu button stays checkable and can be clicked again while checked.
            button->setCheckable(true);
            setSizePolicyIfChanged(button, QSizePolicy::Minimum, QSizePolicy::Fixed);
        }
        break;
    }
    case WT_Button_Dialog:
    case WT_Button_Dialog_Accent:
        // Both dialog button kinds look exactly like push buttons here.
        applyButtonStyle(painter, WT_Button_Push, iconPath);
        break;
    case WT_TitleBar_Minimize:
    case WT_TitleBar_Maximize:
    case WT_TitleBar_Restore:
    case WT_TitleBar_Close:
        painter->setTextColors(stateColors(SC_TitleBar_Text));
        painter->setColorizeIcon(true);
        // The state colour set is chosen by raw id, one set for the close button and another for
        // the rest.
        painter->setBackground(stateColors(id == WT_TitleBar_Close ? 8 : 7));
        setFixedSizeIfChanged(owner, QSize(48, 32));
        break;
    case WT_LineEdit_Button:
        // The button is styled first as an icon button, then given an arrow cursor and a fixed
        // width of M_LineEdit_ButtonWidth, 24 px.
        applyButtonStyle(painter, WT_Button_Icon, iconPath);
        if (owner) {
            if (owner->cursor().shape() != Qt::ArrowCursor)
                owner->setCursor(Qt::ArrowCursor);
            setFixedWidthIfChanged(owner, metric(M_LineEdit_ButtonWidth));
        }
        break;
    case WT_Button_Chip: {
        // The chip's colour is fixed here rather than read from color(), and its border uses the
        // same colour.
        const QColor chip(0x656565);
        painter->setBackground({chip, hover, press, invalid});
        painter->setCornerRadii(uniform(6));
        painter->setBorderWidths(uniform(1));
        painter->setBorderColors(KelStateColors(chip));
        painter->setTextColors(KelStateColors(textColorFor(chip)));
        painter->setContentsMargins(QMargins(8, 4, 8, 4));
        break;
    }
    default:
        break;
    }
}

void KelStyle::applyInputFrameStyle(KelFramePainter *painter, int) const
{
    if (!painter)
        return;
    // The id is ignored; every input frame gets the same colours, borders and margins.
    painter->setBackground(stateColors(SC_Input_Base));
    painter->setBorderColors(stateColors(SC_Input_Border));
    painter->setBorderWidths(uniform(metric(M_Input_BorderWidth)));
    painter->setCornerRadii(uniform(metric(M_Input_CornerRadius)));
    painter->setContentsMargins(margins(MG_Input_Contents));
    QWidget *owner = painter->widget();
    if (!owner)
        return;
    // The owner's palette text takes the default text colour.
    setPaletteColor(owner, QPalette::Text, defaultTextColor());
    // Scroll-area owners skip the minimum height; every other owner gets at least
    // M_Input_MinHeight, 24 px.
    if (!qobject_cast<QAbstractScrollArea *>(owner))
        setMinimumHeightIfChanged(owner, metric(M_Input_MinHeight));
}

void KelStyle::applyLineEditStyle(KelLineEdit *lineEdit, int id) const
{
    if (!lineEdit)
        return;
    applyInputFrameStyle(lineEdit, id);
    // Button spacing is set for every id, before the id adds any buttons.
    lineEdit->setButtonsSpacing(metric(M_LineEdit_ButtonSpacing));
    switch (id) {
    case WT_LineEdit_Clearable:
        // The two clearable ids differ only in the flag passed to addClearButton.
        lineEdit->addClearButton(false);
        break;
    case WT_LineEdit_ClearOnEscape:
        lineEdit->addClearButton(true);
        break;
    case WT_LineEdit_Password:
        if (lineEdit->echoMode() != QLineEdit::Password)
            lineEdit->setEchoMode(QLineEdit::Password);
        break;
    case WT_LineEdit_PasswordWhenUnfocused:
        lineEdit->setPasswordWhenUnfocused(true);
        break;
    default:
        break;
    }
}

void KelStyle::applySpinBoxStyle(KelSpinBoxPainter *spinBox, int id) const
{
    if (!spinBox)
        return;
    applyInputFrameStyle(spinBox, id);
    if (id != WT_SpinBox)
        return;
    // The right content margin is zeroed, leaving 8,0,0,0 from the input margins.
    QMargins contents = spinBox->contentsMargins();
    contents.setRight(0);
    spinBox->setContentsMargins(contents);
    const KelStateColors arrowColors = stateColors(SC_Input_Arrow);
    spinBox->upArrowPainter()->setArrow(arrowParams(AR_SpinBox_Up), noArrow());
    spinBox->upArrowPainter()->setArrowColors(arrowColors);
    spinBox->downArrowPainter()->setArrow(arrowParams(AR_SpinBox_Down), noArrow());
    spinBox->downArrowPainter()->setArrowColors(arrowColors);
}

void KelStyle::applySliderStyle(KelSlider *slider, int id) const
{
    if (!slider || id != WT_Slider_Default)
        return;
    const QSize handleSize(8, 24);
    // With an 8 by 24 handle the radius is min(8, 24) / 2 = 4, so the handle's ends are fully
    // rounded.
    const int radius = qMin(handleSize.width(), handleSize.height()) / 2;
    slider->setHandleSize(handleSize, radius);
    slider->setGrooveGeometry(2, 0);
    slider->setGrooveColors(color(CL_Separator), color(CL_Separator));
    slider->setClickMode(KelSlider::ClickHoldsDown);
    const QColor invalid;
    const QColor hover = hoverOverlayColor(invalid);
    const QColor press = pressedOverlayColor(invalid);
    const QColor face = accentColor();
    KelButton *handle = slider->positionHandle();
    // The handle's eight state colours repeat the same four: the accent face plus the theme
    // overlays.
    handle->setBackground({face, hover, press, invalid, face, hover, press, invalid});
    handle->setCornerRadii(uniform(radius));
    // A horizontal slider is at least 24 px tall with an 8 by 24 handle; a vertical one is at
    // least 8 px wide with the handle turned to 24 by 8.
    if (slider->orientation() == Qt::Horizontal) {
        setMinimumHeightIfChanged(slider, handleSize.height());
        setFixedSizeIfChanged(handle, handleSize);
    } else {
        if (slider->minimumWidth() != handleSize.width())
            slider->setMinimumWidth(handleSize.width());
        setFixedSizeIfChanged(handle, handleSize.transposed());
    }
}

void KelStyle::applyMenuStyle(QWidget *menu, int id) const
{
    if (!menu)
        return;
    const QString sheet = menuStyleSheet(id);
    // Non-menu ids give an empty sheet and leave the widget's sheet alone; a sheet equal to the
    // current one is not set again.
    if (!sheet.isEmpty() && menu->styleSheet() != sheet)
        menu->setStyleSheet(sheet);
}

QString KelStyle::menuStyleSheet(int id) const
{
    if (id != WT_Menu)
        return QString();
    const QColor background = color(CL_PopupMenu_Base);
    const QString separator = opaqueName(color(CL_PopupMenu_Separator), background);
    // The placeholders are %1 border, %2 background, %3 text, %4 disabled item text, %5 selected
    // item background and %6 separator. Disabled text and the separator both use the separator
    // colour, and every translucent colour is flattened onto the background.
    return QStringLiteral("QMenu {"
                          "    border: 1px solid %1;"
                          "    background-color: %2;"
                          "    color: %3;"
                          "    padding: 0px;"
                          "}"
                          "QMenu::item {"
                          "    padding: 3px 35px 3px 20px;"
                          "    background-color: transparent;"
                          "}"
                          "QMenu::item:disabled {"
                          "    color: %4;"
                          "}"
                          "QMenu::item:selected {"
                          "    background-color: %5;"
                          "}"
                          "QMenu::item:disabled:selected {"
                          "    background-color: transparent;"
                          "}"
                          "QMenu::separator {"
                          "    height: 1px;"
                          "    margin-top: 2px;"
                          "    margin-bottom: 2px;"
                          "    background: %6;"
                          "}")
            .arg(opaqueName(color(CL_PopupMenu_Border), background), background.name(),
                 opaqueName(textColorFor(background), background), separator,
                 opaqueName(stateColors(SC_Item).checked, background), separator);
}

void KelStyle::applyIconStyle(KelIcon *icon) const
{
    using namespace KelAnimatedIcons;
    if (!icon)
        return;
    const QColor a24 = black(24);
    const QColor a46 = black(46);
    const QColor white = Qt::white;
    const QColor transparent = Qt::transparent;
    const QColor invalid;
    const QColor hover = hoverOverlayColor(invalid);
    const QColor press = pressedOverlayColor(invalid);
    const QColor accent = accentColor();
    // sc5 is the input border set, reused in the check box and radio colour sets.
    const KelStateColors sc5 = stateColors(SC_Input_Border);
    const QString name = icon->path();

    // The icon is recognised first by its path and then by its class; a matching path on the wrong
    // class, or an unknown path, ends at the critical log below.
    if (name == QLatin1String(CheckBoxIcon::Name)) {
        if (auto checkBox = dynamic_cast<CheckBoxIcon *>(icon)) {
            checkBox->setIconSize(QSize(18, 18));
            checkBox->setBorderWidth(1);
            checkBox->setCornerRadius(2);
            checkBox->setCheckLineWidth(1.4);
            // The check mark runs from (4.5, 10) down to (7.5, 13) and up to (14, 6) inside the 18
            // by 18 icon.
            QPainterPath check(QPointF(4.5, 10.0));
            check.lineTo(7.5, 13.0);
            check.lineTo(14.0, 6.0);
            checkBox->setCheckPath(check);
            checkBox->setColors1({white, a24, a46, a24, accent, a24, a46, a24});
            checkBox->setColors2(
                    {sc5.normal, sc5.hovered, sc5.checkedPressed, a46, accent, a24, a46, a46});
            checkBox->setColors3({transparent, transparent, transparent, transparent, white,
                                  transparent, transparent, a46});
            return;
        }
    } else if (name == QLatin1String(RadioIcon::Name)) {
        if (auto radio = dynamic_cast<RadioIcon *>(icon)) {
            radio->setIconSize(QSize(18, 18));
            radio->setDotInset(5);
            radio->setBorderWidth(1);
            radio->setColors1(
                    {transparent, a24, a46, invalid, accent, transparent, transparent, invalid});
            radio->setColors2({sc5.normal, a24, a46, invalid, sc5.normal, a24, a46, invalid});
            radio->setColors3({transparent, transparent, transparent, invalid, white, transparent,
                               transparent, invalid});
            return;
        }
    } else if (name == QLatin1String(ToggleIcon::Name)) {
        if (auto toggle = dynamic_cast<ToggleIcon *>(icon)) {
            const QColor track = color(CL_Button_Push_Base);
            // The faded track is the track colour at 60% alpha.
            const QColor faded = colorWithAlphaF(track, 0.6);
            // The toggle is 28 by 18 with its knob inset by 3, and the knob is white in every
            // state.
            toggle->setKnobInset(3);
            toggle->setIconSize(QSize(28, 18));
            toggle->setColors1({track, hover, press, faded, accent, hover, press, faded});
            toggle->setColors2(KelStateColors(white));
            return;
        }
    }
    qCCritical(lcKelStyle) << "KelStyle::wrong usage. Can't apply icon style for icon" << name
                           << icon;
}

void KelStyle::applyShadowStyle(KelLinearShadowWidget *shadow, int id) const
{
    if (!shadow || id != WT_Shadow)
        return;
    // Linear shadows match the window shadow: 20 px of black at 22% alpha.
    shadow->setShadowSize(metric(M_Window_ShadowSize));
    shadow->setColor(color(CL_Window_Shadow));
}

QColor KelStyle::accentColor() const
{
    // CL_Accent has no entry in color() here, so the accent falls back to the link colour.
    const QColor accent = color(CL_Accent);
    return accent.isValid() ? accent : color(CL_Text_Link);
}

QColor KelStyle::defaultTextColor() const
{
    return isDarkTheme() ? color(CL_Text_Light) : color(CL_Text_Dark);
}

QColor KelStyle::defaultSecondTextColor() const
{
    return colorWithAlphaF(defaultTextColor(), opacity(OP_SecondText));
}

QPalette KelStyle::standardPalette() const
{
    const QColor window = color(CL_Dialog_Base);
    const QColor base = color(CL_Window_Base);
    const QColor text = defaultTextColor();
    const QColor faded = defaultSecondTextColor();
    const QColor accent = accentColor();
    const QColor tip = color(CL_Popup_Base);
    // The bevel shades follow the window colour.
    QPalette palette(window);
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabled text in every role uses the second-text colour, which is the default text at
        // 57% alpha.
        const QColor shown = group == QPalette::Disabled ? faded : text;
        palette.setColor(group, QPalette::WindowText, shown);
        palette.setColor(group, QPalette::Text, shown);
        palette.setColor(group, QPalette::ButtonText, shown);
        palette.setColor(group, QPalette::Base, base);
        // Alternate rows are the base with the overlay that suits it blended on: black at alpha 24
        // over the white base.
        palette.setColor(group, QPalette::AlternateBase, blendColors(base, hoverOverlayColor(base)));
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, textColorFor(accent));
        palette.setColor(group, QPalette::Link, color(CL_Text_Link));
        palette.setColor(group, QPalette::PlaceholderText, faded);
        palette.setColor(group, QPalette::ToolTipBase, tip);
        palette.setColor(group, QPalette::ToolTipText, textColorFor(tip));
    }
    return palette;
}

QColor KelStyle::textColorFor(const QColor &background) const
{
    return isDarkBackground(background) ? color(CL_Text_Light) : color(CL_Text_Dark);
}

QColor KelStyle::hoverOverlayColor(const QColor &background) const
{
    // Overlays are lighter on dark backgrounds and darker on light ones, and pressed is stronger
    // than hover in both cases: alpha 60 over 30, and 46 over 24.
    return isDarkBackground(background) ? white(30) : black(24);
}

QColor KelStyle::pressedOverlayColor(const QColor &background) const
{
    return isDarkBackground(background) ? white(60) : black(46);
}

bool KelStyle::isDarkBackground(const QColor &background) const
{
    // An invalid or fully transparent background says nothing about darkness, so the theme
    // decides; this is why callers pass QColor() to get the theme overlays.
    if (!background.isValid() || background.alpha() == 0)
        return isDarkTheme();
    return isDarkColor(background);
}
