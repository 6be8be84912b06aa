/*
 * Dresses the program's widgets for both themes on top of KelStyle. The value methods answer the
 * ids they know and pass the rest to KelStyle; color() picks a dark or light value by
 * isDarkTheme(), so recipes reading colours through it follow the theme. The apply methods set up
 * windows, frames, labels, buttons, inputs, sliders, scroll areas, overlays and animated icons by
 * id, and many ids first apply another id through the same method and then override it. Helpers
 * keep fixed sizes after a base recipe and create shadow effects only once, so a recipe can run
 * again on the same widget.
 */
#include "ui/style.h"

#include "animators/kelwidgetstateanimator.h"
#include "painting/kelanimatedicons.h"
#include "painting/kelbuttonpainter.h"
#include "painting/kelframepainter.h"
#include "painting/kelgraphicsdropshadoweffect.h"
#include "styles/kelstylemanager.h"
#include "ui/darkstyle.h"
#include "ui/lightstyle.h"
#include "ui/platform/fontsubstitutes.h"
#include "ui/player/resizeroverlay.h"
#include "ui/uilogging.h"
#include "utils/kelcolorutils.h"
#include "utils/kelfontutils.h"
#include "widgets/kelanimatedscrollbar.h"
#include "widgets/kelbutton.h"
#include "widgets/keliconwidget.h"
#include "widgets/kellabel.h"
#include "widgets/kellineedit.h"
#include "widgets/kelscrollarea.h"
#include "widgets/kelslider.h"
#include "widgets/kelspinboxpainter.h"
#include "windows/keltitlebar.h"
#include "windows/kelwindow.h"
#include "windows/kelwindowframe.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QDebug>
#include <QLabel>

using namespace KelUtils;

namespace {

// Only the code line edit uses it, at 20 pixels.
const QString MonoFontFamily = QStringLiteral("Segoe UI Mono");
// A dialog's side margin. A centred title keeps it from the window buttons
// too, so that a narrow dialog grows instead of its title meeting them.
constexpr int DialogSideMargin = 32;

QColor transparent()
{
    return Qt::transparent;
}

// black(0.3), for one, is the window shadow: black at 30% opacity.
QColor black(double alpha)
{
    return colorWithAlphaF(Qt::black, alpha);
}

QColor white(double alpha)
{
    return colorWithAlphaF(Qt::white, alpha);
}

QMargins uniform(int value)
{
    return QMargins(value, value, value, value);
}

// The four-colour set: the unchecked half repeated as the checked half,
// disabled included.
KelStateColors fourColorSet(const QColor &normal, const QColor &hovered, const QColor &pressed,
                            const QColor &disabled)
{
    return KelStateColors(normal, hovered, pressed, disabled);
}

// A null widget is ignored, as in the size helpers below.
void setHandCursor(QWidget *widget)
{
    if (widget)
        widget->setCursor(Qt::PointingHandCursor);
}

// Qt shrinks a widget to a new maximum only when the maximum changes; a
// base recipe that raised the minimum for a moment must not leave the
// widget taller than the height fixed again here.
void setFixedHeight(QWidget *widget, int height)
{
    if (!widget)
        return;
    widget->setFixedHeight(height);
    // If an earlier apply already set the maximum to 40, setFixedHeight(40) changes no maximum, so
    // a widget a base recipe made 48 high is resized back to 40 here.
    if (widget->height() != height)
        widget->resize(widget->width(), height);
}

void setFixedSize(QWidget *widget, const QSize &size)
{
    if (!widget)
        return;
    widget->setFixedSize(size);
    // The same holds for both dimensions.
    if (widget->size() != size)
        widget->resize(size);
}

// Keeps the policy's other parts, such as a word-wrapping label's height
// for width.
void setSizePolicy(QWidget *widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    if (!widget)
        return;
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalPolicy(horizontal);
    policy.setVerticalPolicy(vertical);
    widget->setSizePolicy(policy);
}

// The drop shadow of the floating toggle buttons: made once, with its
// enabled state tied to the button's check once, whatever the number of
// re-applies.
void applyToggleShadow(QWidget *owner, KelButton *button)
{
    if (!owner)
        return;
    // An owner that already has an effect gets no new one; if that effect is not a
    // KelGraphicsDropShadowEffect, the colour setup below is skipped too.
    if (!owner->graphicsEffect()) {
        auto *effect = new KelGraphicsDropShadowEffect(owner);
        if (button) {
            effect->setEnabled(button->isChecked());
            // Connected only when the effect is made, so re-applies add no second connection; the
            // effect is the receiver, so the link ends with it. Without a button the shadow stays
            // on.
            QObject::connect(button, &KelButton::toggled, effect, &QGraphicsEffect::setEnabled);
        }
    }
    if (auto *effect = qobject_cast<KelGraphicsDropShadowEffect *>(owner->graphicsEffect())) {
        // Colour, offset and blur are set on every apply: 8% black, 2 pixels down, blur 8.
        effect->setColor(black(0.08));
        effect->setOffset(QPointF(0, 2));
        effect->setBlurRadius(8);
    }
}

// The soft round shadow under a slider's knob, made when missing.
void applyKnobShadow(QWidget *knob, const QColor &color, double blurRadius)
{
    // A knob carrying some other effect is left as it is; otherwise one shadow is made and reused
    // on later applies.
    auto *effect = qobject_cast<KelGraphicsDropShadowEffect *>(knob->graphicsEffect());
    if (!effect && !knob->graphicsEffect())
        effect = new KelGraphicsDropShadowEffect(knob);
    if (!effect)
        return;
    // Re-enabled each time, with no offset so the shadow rings the knob evenly.
    effect->setEnabled(true);
    effect->setColor(color);
    effect->setOffset(QPointF(0, 0));
    effect->setBlurRadius(blurRadius);
}

// A dialog's content frame or footer: direct children of the window's
// central widget, found by the names the dialog gives them.
QWidget *dialogPart(KelWindow *window, const char *name)
{
    // Only direct children of the central widget are searched; null when there is no central
    // widget or no child of that name.
    QWidget *central = window->centralWidget();
    return central ? central->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

// The caption row of the plain and the dialog looks.
void dressTitleBar(KelTitleBar *bar, int height, int labelStyleId, Qt::Alignment alignment)
{
    setFixedHeight(bar, height);
    KelLabel *title = bar->titleLabel();
    title->setAlignment(alignment);
    title->setStyleId(labelStyleId);
}

// Pixel size, weight and text colour of the label recipes.
struct LabelRecipe
{
    // Sizes as setWidgetFont() takes them; textColor picks between the default text colour, the
    // secondary one and the deep accent.
    int pixelSize;
    int weight;
    enum TextColor { Default, Second, Strong } textColor;
};

// Fills recipe and returns true for the label ids listed; any other id returns false and leaves
// recipe untouched, so the caller falls back to KelStyle.
bool findLabelRecipe(int id, LabelRecipe *recipe)
{
    switch (id) {
    case Style::WT_Label_Message:
    case Style::WT_Label_14:
    case Style::WT_Label_Form:
        *recipe = {14, QFont::Normal, LabelRecipe::Default};
        return true;
    case Style::WT_Label_12:
        *recipe = {12, QFont::Normal, LabelRecipe::Default};
        return true;
    case Style::WT_Label_12_Second:
        *recipe = {12, QFont::Normal, LabelRecipe::Second};
        return true;
    case Style::WT_Label_14_Medium:
        *recipe = {14, QFont::Medium, LabelRecipe::Default};
        return true;
    case Style::WT_Label_14_Accent:
        *recipe = {14, QFont::Medium, LabelRecipe::Strong};
        return true;
    case Style::WT_Label_15:
        *recipe = {15, QFont::Normal, LabelRecipe::Default};
        return true;
    case Style::WT_Label_Title:
        *recipe = {16, QFont::Medium, LabelRecipe::Default};
        return true;
    case Style::WT_Label_Heading:
        *recipe = {24, QFont::Bold, LabelRecipe::Default};
        return true;
    default:
        return false;
    }
}

} // namespace

// Outside any namespace, as the resource initialiser must be.
static void initThemeResources()
{
    static const bool initialised = [] {
        Q_INIT_RESOURCE(theme);
        return true;
    }();
    Q_UNUSED(initialised)
}

// The theme resource is registered once per program, however many Style objects are made; font
// substitutes are registered by every constructor.
Style::Style(QObject *parent) : KelStyle(parent)
{
    initThemeResources();
    registerFontSubstitutes();
}

Style::~Style() = default;

void Style::registerThemes(QObject *parent)
{
    KelStyleManager *manager = KelStyleManager::instance();
    // Both styles are made before the manager is checked; without a manager they are not added and
    // a warning is logged. Light is added before dark.
    auto *light = new LightStyle(parent);
    auto *dark = new DarkStyle(parent);
    if (!manager) {
        qCWarning(lcUi) << "No style manager to register the themes with";
        return;
    }
    manager->addStyle(light);
    manager->addStyle(dark);
}

int Style::metric(int id) const
{
    switch (id) {
    case M_Window_BorderWidth:
        return 0;
    case M_Window_ShadowSize:
        return 48;
    case M_Window_CornerRadius:
        return 8;
    case M_MessageBox_IconBesideText:
        return 2;
    case M_Button_Spacing:
        return 8;
    case M_Button_Push_CornerRadius:
        return 4;
    case M_Input_CornerRadius:
        return 4;
    // Also the least height of menu items and popup-menu buttons.
    case M_Input_MinHeight:
        return 40;
    // Both are 4; the popup looks use the shadow margin above and below, and the default slider
    // uses the inset for its margins and twice it for the knob's blur.
    case M_Popup_ShadowMargin:
    case M_Inset:
        return 4;
    case M_Frame_Padding:
        return 6;
    case M_Button_Small_Padding:
        return 3;
    case M_Button_Bordered_Padding:
        return 6;
    case M_Cell_Padding:
        return 2;
    default:
        return KelStyle::metric(id);
    }
}

QSize Style::size(int id) const
{
    switch (id) {
    case SZ_Button_Push_Min:
    case 1:
        return QSize(0, 0);
    // WT_Card_Thumbnail fixes its card at this size.
    case SZ_Card_Thumbnail:
        return QSize(193, 108);
    default:
        return KelStyle::size(id);
    }
}

QMargins Style::margins(int id) const
{
    switch (id) {
    // 12 pixels left and right, none above or below, for push buttons, menu items and inputs.
    case MG_Button_Push_Contents:
    case MG_MenuItem_Contents:
    case MG_Input_Contents:
        return QMargins(12, 0, 12, 0);
    default:
        return KelStyle::margins(id);
    }
}

QColor Style::color(int id) const
{
    const bool dark = isDarkTheme();
    // Opaque values of the two themes.
    auto themed = [dark](QRgb darkValue, QRgb lightValue) {
        return QColor(dark ? darkValue : lightValue);
    };
    switch (id) {
    case CL_Accent:
        // The accent and its derived shades are the same in both themes.
        return QColor(0xE0657B);
    case CL_Separator:
        // Several colours are defined through others, so changing a grey here also changes the
        // separator, dialog base, popup base and list base that refer to it.
        return color(CL_Gray_8);
    case CL_Window_Base:
        return themed(0x2D2D2D, 0xFFFFFF);
    case CL_Window_Border:
        return dark ? white(0.12) : black(0.2);
    case CL_Window_Shadow:
        return black(0.3);
    case CL_Dialog_Base:
        return color(CL_Window_Base);
    case CL_PopupMenu_Base:
        return dark ? color(CL_Gray_8) : color(CL_Window_Base);
    case CL_Text_Dark:
        return Qt::black;
    case CL_Text_Light:
        return Qt::white;
    case CL_Success:
        return themed(0x31AE63, 0x48BD77);
    case CL_Button_Push_Base:
        return color(CL_Gray_1);
    case CL_Accent_Deep:
        return QColor(0xD75A71);
    case CL_Accent_5:
        // Accent at 5% opacity; the 15, 25 and 50 variants follow the same pattern.
        return colorWithAlphaF(color(CL_Accent), 0.05);
    case CL_Accent_15:
        return colorWithAlphaF(color(CL_Accent), 0.15);
    case CL_Accent_25:
        return colorWithAlphaF(color(CL_Accent), 0.25);
    case CL_Accent_50:
        return colorWithAlphaF(color(CL_Accent), 0.5);
    case CL_Accent_Hover:
        return QColor(0xF27B90);
    case CL_Accent_Pressed:
        return QColor(0xC94F65);
    // The grey ramp, from the strongest foreground to the faintest fill.
    case CL_Gray_1:
        // The ramp runs the other way in each theme: in the dark theme Gray_1 is near white and
        // Gray_9 near the window's dark grey, in the light theme the reverse.
        return themed(0xE1E1E1, 0x303030);
    case CL_Gray_2:
        return themed(0xC1C1C1, 0x505050);
    case CL_Gray_3:
        return themed(0xA0A0A0, 0x7B7B7B);
    case CL_Gray_4:
        return themed(0x7D7D7D, 0xA1A1A1);
    case CL_Gray_5:
        return themed(0x626262, 0xBFBFBF);
    case CL_Gray_6:
        return themed(0x4F4F4F, 0xD6D6D6);
    case CL_Gray_7:
        return themed(0x444444, 0xE4E4E4);
    case CL_Gray_8:
        return themed(0x3A3A3A, 0xF2F2F2);
    case CL_Gray_9:
        return themed(0x313131, 0xF6F6F6);
    case CL_List_Base:
        // Lists are darker than the window in both themes: 0x202020 against 0x2D2D2D, and 0xF2F2F2
        // against white.
        return dark ? QColor(0x202020) : color(CL_Gray_8);
    case CL_Progress:
        return themed(0x3B8558, 0x93D7AE);
    case CL_Text_Error:
        return themed(0xF14B34, 0xE53921);
    default:
        return KelStyle::color(id);
    }
}

KelStateColors Style::stateColors(int id) const
{
    // Eight-value sets list the unchecked normal, hovered, pressed and disabled colours, then the
    // same four when checked; inv is a default-constructed, invalid QColor.
    const QColor tr = transparent();
    const QColor inv;
    switch (id) {
    case SC_Item:
        // Items turn grey on hover and press and take a 15% accent tint when checked.
        return {tr, color(CL_Gray_7), color(CL_Gray_6), inv, color(CL_Accent_15), tr, tr, inv};
    case SC_Input_Base:
        // A single colour fills every state, here transparent.
        return KelStateColors(tr);
    case SC_Input_Border:
        // The border moves two steps along the grey ramp on hover and turns accent when pressed or
        // checked.
        return {color(CL_Gray_6),
                color(CL_Gray_4),
                color(CL_Accent),
                inv,
                color(CL_Accent),
                tr,
                tr,
                inv};
    case SC_Accent:
        return {color(CL_Accent), color(CL_Accent_Hover), color(CL_Accent_Pressed), inv,
                color(CL_Accent), color(CL_Accent_Hover), color(CL_Accent_Pressed), inv};
    case SC_Gray_Filled:
        // Checked buttons stay at Gray_6 whatever the pointer does.
        return {color(CL_Gray_8), color(CL_Gray_7), color(CL_Gray_6), inv,
                color(CL_Gray_6), color(CL_Gray_6), color(CL_Gray_6), inv};
    default:
        return KelStyle::stateColors(id);
    }
}

KelArrowParams Style::arrowParams(int id) const
{
    switch (id) {
    case AR_Chevron_Down:
        // Both chevrons are 12x7 with one pixel of right margin; they differ only in direction.
        return {QSize(12, 7), QMargins(0, 0, 1, 0), Qt::DownArrow, 1.5};
    case AR_Chevron_Up:
        return {QSize(12, 7), QMargins(0, 0, 1, 0), Qt::UpArrow, 1.5};
    default:
        return KelStyle::arrowParams(id);
    }
}

QString Style::iconPath(int id) const
{
    switch (id) {
    case IC_TitleBar_Minimize:
        return QStringLiteral(":/svg/titlebar-minimize.svg");
    case IC_TitleBar_Maximize:
        return QStringLiteral(":/svg/titlebar-maximize.svg");
    case IC_TitleBar_Restore:
        return QStringLiteral(":/svg/titlebar-restore.svg");
    case IC_TitleBar_Close:
        return QStringLiteral(":/svg/titlebar-close.svg");
    default:
        // Only the title bar icons are replaced; all other icons come from KelStyle.
        return KelStyle::iconPath(id);
    }
}

void Style::applyWindowStyle(KelWindow *window, int id) const
{
    // A null window is handed to KelStyle unchanged.
    if (!window) {
        KelStyle::applyWindowStyle(window, id);
        return;
    }
    KelTitleBar *bar = window->titleBar();
    KelWindowFrame *frame = window->windowFrame();
    switch (id) {
    case WT_Window:
        // Each look first runs a KelStyle look and then overrides parts of it; this one keeps the
        // base window look and adds a 40 pixel caption with the app icon and a left-aligned title.
        KelStyle::applyWindowStyle(window, WT_Window);
        if (bar) {
            setFixedHeight(bar, 40);
            bar->setStyleId(WT_Frame_Caption);
            bar->appIcon()->setIcon(QStringLiteral(":/appicon.svg"));
            bar->appIcon()->setContentsMargins(10, 0, 6, 0);
            bar->titleLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        break;
    case WT_Dialog: {
        KelStyle::applyWindowStyle(window, WT_Dialog);
        if (QWidget *central = window->centralWidget())
            central->setMinimumWidth(480);
        if (bar) {
            dressTitleBar(bar, 72, 1057, Qt::AlignCenter);
            bar->titleLabel()->setContentsMargins(DialogSideMargin, 0, DialogSideMargin, 2);
        }
        // The footer is found by its object name; without it, or without a box layout, nothing
        // changes. Only a leading spacer is removed, so a second apply finds a button first and
        // deletes nothing; takeAt() hands the item over, so it is deleted here.
        QWidget *footer = dialogPart(window, "KelFooter");
        if (auto *layout = footer ? qobject_cast<QBoxLayout *>(footer->layout()) : nullptr) {
            layout->setContentsMargins(32, 24, 32, 24);
            layout->setSpacing(10);
            // The buttons spread from the left instead of gathering at the
            // right.
            if (layout->count() > 0 && layout->itemAt(0)->spacerItem())
                delete layout->takeAt(0);
        }
        break;
    }
    case WT_MessageBox:
        KelStyle::applyWindowStyle(window, WT_MessageBox);
        if (bar)
            bar->titleLabel()->setContentsMargins(DialogSideMargin, 0, DialogSideMargin, 0);
        if (QWidget *content = dialogPart(window, "KelDialogContent")) {
            content->setContentsMargins(DialogSideMargin, 0, DialogSideMargin, 0);
            QLayout *layout = content->layout();
            // A content frame without a layout gets a zero-margin column so the spacing can be
            // set.
            if (!layout) {
                layout = new QVBoxLayout(content);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            layout->setSpacing(32);
        }
        // Message boxes: the footer buttons keep off the rounded corner, in
        // line with the text above them.
        if (QWidget *footer = dialogPart(window, "KelFooter")) {
            if (QLayout *layout = footer->layout()) {
                layout->setContentsMargins(32, 24, 32, 24);
                layout->setSpacing(10);
            }
        }
        break;
    case WT_PopupMenu:
    case WT_Popup: {
        // Both popup looks start from the popup-menu base and keep the shadow margin of 4 above
        // and below.
        KelStyle::applyWindowStyle(window, WT_PopupMenu);
        const int m = metric(M_Popup_ShadowMargin);
        window->setContentsMargins(0, m, 0, m);
        break;
    }
    case WT_Window_Compact:
        // The compact look starts from the dialog look, then shrinks the caption to 32.
        KelStyle::applyWindowStyle(window, WT_Dialog);
        if (bar) {
            dressTitleBar(bar, 32, 1051, Qt::AlignCenter);
            bar->setContentsMargins(0, 0, 0, 0);
            KelIconWidget *icon = bar->appIcon();
            icon->setIcon(QStringLiteral(":/appicon.svg"));
            icon->setIconSize(QSize(20, 20));
            icon->setContentsMargins(6, 6, 0, 6);
            const QList<QWidget *> children
                    = bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            // Each direct child of the bar is fixed at 32 high; title bar buttons dressed later
            // keep that height through their own check of the bar's fixed height.
            for (QWidget *child : children)
                setFixedHeight(child, 32);
        }
        frame->setBorderColor(color(CL_Gray_6));
        break;
    case WT_Popup_Presets:
        // Builds on the popup-menu look through this method, then trades the shadow for a 1 pixel
        // border on a translucent window with no margins.
        applyWindowStyle(window, WT_PopupMenu);
        window->setAttribute(Qt::WA_TranslucentBackground);
        window->setContentsMargins(0, 0, 0, 0);
        frame->setBackground(color(CL_Window_Base));
        frame->setBorderWidth(1);
        frame->setBorderColor(color(CL_Gray_7));
        frame->setShadowRadius(0);
        break;
    case WT_PopupMenu_List:
        KelStyle::applyWindowStyle(window, WT_PopupMenu);
        window->setContentsMargins(0, 0, 0, 4);
        break;
    default:
        KelStyle::applyWindowStyle(window, id);
        break;
    }
}

void Style::applyFrameStyle(KelFramePainter *painter, int id) const
{
    if (!painter)
        return;
    switch (id) {
    case WT_Frame_Caption:
        // Only the colour is set; the widths come from the caller, such as the bottom line of the
        // service window's tab row.
        painter->setBorderColors(KelStateColors(color(CL_Separator)));
        break;
    case WT_Frame_Panel:
        // A list-coloured fill with 6 pixels of padding; the settings dialog's theme switcher sits
        // in one.
        painter->setBackground(KelStateColors(color(CL_List_Base)));
        painter->setPaddings(uniform(metric(M_Frame_Padding)));
        break;
    case WT_Frame_Outlined:
        painter->setBorderWidths(uniform(1));
        painter->setPaddings(uniform(6));
        // The border shows only in the normal and disabled states; hover and press make it
        // transparent.
        painter->setBorderColors(
                fourColorSet(color(CL_Gray_6), transparent(), transparent(), color(CL_Gray_7)));
        break;
    default:
        KelStyle::applyFrameStyle(painter, id);
        break;
    }
}

void Style::applyLabelStyle(QLabel *label, int id) const
{
    LabelRecipe recipe;
    // Unknown ids and a null label go to KelStyle.
    if (!label || !findLabelRecipe(id, &recipe)) {
        KelStyle::applyLabelStyle(label, id);
        return;
    }
    setWidgetFont(label, recipe.pixelSize, recipe.weight);
    switch (recipe.textColor) {
    case LabelRecipe::Default:
        setTextColor(label, defaultTextColor());
        break;
    case LabelRecipe::Second:
        setTextColor(label, defaultSecondTextColor());
        break;
    case LabelRecipe::Strong:
        setTextColor(label, color(CL_Accent_Deep));
        break;
    }
    // Message labels wrap and hang from the top centre; form labels keep a fixed width, wrap, and
    // may grow taller.
    if (id == WT_Label_Message) {
        label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        label->setWordWrap(true);
    } else if (id == WT_Label_Form) {
        setSizePolicy(label, QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setWordWrap(true);
    }
}

void Style::applyButtonStyle(KelButtonPainter *painter, int id, const QString &iconPath) const
{
    if (!painter)
        return;
    // Tinting is turned on before every recipe, and again at each nested apply; a recipe or widget
    // that wants untinted icons must turn it off after its base, as WT_Card_Thumbnail does.
    painter->setColorizeIcon(true);
    applyButtonRecipe(painter, id, iconPath);
}

void Style::applyButtonRecipe(KelButtonPainter *painter, int id, const QString &iconPath) const
{
    const QColor tr = transparent();
    const QColor inv;
    const bool dark = isDarkTheme();
    QWidget *owner = painter->widget();
    // Null for painters that are not KelButtons; only the segment shadow and the play button use
    // it.
    auto *button = dynamic_cast<KelButton *>(painter);
    // Nested recipes go through applyButtonStyle(), so each one re-enables tinting before running.
    auto apply = [&](int base) { applyButtonStyle(painter, base, iconPath); };

    switch (id) {
    case WT_Button_Push:
        KelStyle::applyButtonStyle(painter, WT_Button_Push, iconPath);
        // Push buttons may grow wider but keep a fixed height; the text keeps the default colour
        // in every state.
        setSizePolicy(owner, QSizePolicy::Minimum, QSizePolicy::Fixed);
        painter->setTextColors(KelStateColors(defaultTextColor()));
        break;
    case WT_MenuItem:
    case WT_PopupMenuButton:
        // Menu items and popup-menu buttons are at least the input height, 40.
        KelStyle::applyButtonStyle(painter, id, iconPath);
        if (owner)
            owner->setMinimumHeight(metric(M_Input_MinHeight));
        break;
    case WT_ComboBox: {
        KelStyle::applyButtonStyle(painter, WT_ComboBox, iconPath);
        KelStateColors border = painter->borderColors();
        // Starts from the base combo border and changes only its pressed and checked colours.
        border.pressed = color(CL_Gray_5);
        border.checked = color(CL_Gray_4);
        painter->setBorderColors(border);
        painter->setThirdColors(KelStateColors(color(CL_Gray_1)));
        painter->setLayoutParams(arrowParams(AR_Chevron_Down), arrowParams(AR_Chevron_Up));
        break;
    }
    case WT_Button_Dialog:
        // Dialog buttons are the 40 pixel grey outline and accent filled pushes.
        apply(WT_Button_Push_Gray_Outline_40);
        break;
    case WT_Button_Dialog_Accent:
        apply(WT_Button_Push_Accent_Filled_40);
        break;
    case WT_TitleBar_Minimize:
    case WT_TitleBar_Maximize:
    case WT_TitleBar_Restore:
    case WT_TitleBar_Close:
        KelStyle::applyButtonStyle(painter, id, iconPath);
        setFixedSize(owner, QSize(40, 40));
        // A lower caption row (window look 1000) keeps its buttons as high
        // as itself, whichever of the two is dressed last.
        if (auto *bar = owner ? qobject_cast<KelTitleBar *>(owner->parentWidget()) : nullptr) {
            // E.g. in the compact window look the bar is fixed at 32, so a button first fixed at
            // 40x40 is brought down to 32 high here.
            const int height = bar->maximumHeight();
            if (height == bar->minimumHeight() && height < 40)
                setFixedHeight(owner, height);
        }
        break;
    case WT_LineEdit_Button:
        painter->setIconColors(fourColorSet(color(CL_Gray_3), color(CL_Accent),
                                            color(CL_Accent).darker(120), inv));
        setHandCursor(owner);
        setFixedSize(owner, QSize(24, 24));
        break;
    case WT_Toggle_Small:
    case WT_Toggle_Large:
        // Both sizes use the base toggle recipe without an icon path and differ only in icon size.
        KelStyle::applyButtonStyle(painter, WT_Toggle, QString());
        painter->setIconSize(id == WT_Toggle_Small ? QSize(28, 18) : QSize(40, 24));
        break;
    case WT_Button_Push_Gray_Filled_36:
    case WT_Button_Push_Gray_Filled_40:
    case WT_Button_Push_Gray_Filled_48:
    case WT_Button_Push_Gray_Filled_56: {
        apply(WT_Button_Push);
        painter->setBackground(stateColors(SC_Gray_Filled));
        if (id == WT_Button_Push_Gray_Filled_56)
            painter->setFont(18, QFont::Medium);
        // Side margins grow with height: 8 at 40, 12 at 48, 16 at 56; the 36 pixel button keeps
        // what the push recipe set.
        if (id != WT_Button_Push_Gray_Filled_36) {
            const int side = id == WT_Button_Push_Gray_Filled_40 ? 8
                    : id == WT_Button_Push_Gray_Filled_48        ? 12
                                                                 : 16;
            painter->setContentsMargins(QMargins(side, 0, side, 0));
        }
        static const int heights[] = {36, 40, 48, 56};
        // The table is indexed by id minus 1005, so the four ids must stay consecutive from 1005
        // in the order 36, 40, 48, 56; the 48 pixel id, for instance, must be 1007.
        setFixedHeight(owner, heights[id - 1005]);
        break;
    }
    case WT_Button_Push_Gray_Outline_28:
    case WT_Button_Push_Gray_Outline_40:
        apply(WT_Button_Push);
        // In the dark theme only hovering fills the button; in the light theme pressing adds a
        // further grey.
        painter->setBackground(
                dark ? KelStateColors(tr, color(CL_Gray_8), tr, inv, tr, color(CL_Gray_8), tr, inv)
                     : KelStateColors(tr, color(CL_Gray_8), color(CL_Gray_7), inv, tr,
                                      color(CL_Gray_8), color(CL_Gray_7), inv));
        painter->setBorderColors(
                fourColorSet(color(CL_Gray_5), color(CL_Gray_4), color(CL_Gray_3), inv));
        painter->setBorderWidths(uniform(1));
        if (id == WT_Button_Push_Gray_Outline_28) {
            // The 28 pixel size gets the small padding of 3; the 40 pixel one a 14 pixel medium
            // font.
            painter->setPaddings(uniform(metric(M_Button_Small_Padding)));
            setFixedHeight(owner, 28);
        } else {
            painter->setFont(14, QFont::Medium);
            setFixedHeight(owner, 40);
        }
        break;
    case WT_Button_Push_Accent_Filled_40:
    case WT_Button_Push_Accent_Filled_48:
    case WT_Button_Push_Accent_Filled_56:
        // Filled accent buttons use the accent state set with light text in every state.
        apply(WT_Button_Push);
        painter->setBackground(stateColors(SC_Accent));
        painter->setTextColors(KelStateColors(color(CL_Text_Light)));
        if (id == WT_Button_Push_Accent_Filled_40) {
            painter->setFont(14, QFont::Medium);
            setFixedHeight(owner, 40);
        } else {
            // The 48 and 56 sizes get wider margins, with one extra pixel below, and 16 or 18
            // pixel text.
            painter->setContentsMargins(QMargins(12, 0, 12, 1));
            painter->setFont(id == WT_Button_Push_Accent_Filled_48 ? 16 : 18, QFont::Medium);
            setFixedHeight(owner, id == WT_Button_Push_Accent_Filled_48 ? 48 : 56);
        }
        break;
    case WT_Button_Push_Accent_Outline_28:
    case WT_Button_Push_Accent_Outline_48: {
        apply(WT_Button_Push);
        // The two tints swap between themes: dark hovers at 15% and presses at 5%, light the
        // reverse.
        const QColor hovered = dark ? color(CL_Accent_15) : color(CL_Accent_5);
        const QColor pressed = dark ? color(CL_Accent_5) : color(CL_Accent_15);
        painter->setBackground(fourColorSet(tr, hovered, pressed, inv));
        painter->setBorderColors(stateColors(SC_Accent));
        painter->setBorderWidths(uniform(1));
        painter->setTextColors(KelStateColors(color(CL_Accent)));
        if (id == WT_Button_Push_Accent_Outline_28) {
            painter->setPaddings(uniform(3));
            setFixedHeight(owner, 28);
        } else {
            painter->setFont(16, QFont::Medium);
            setFixedHeight(owner, 48);
        }
        break;
    }
    case WT_Button_Segment_34:
    case WT_Button_Segment_42: {
        apply(WT_Button_Push);
        const QColor base = dark ? color(CL_Gray_8) : QColor(Qt::white);
        // Transparent until hovered, when the base shows at 75%; pressed and checked show it
        // whole. The settings dialog's theme switcher uses the 34 pixel size, and the shadow
        // follows each button's check.
        painter->setBackground({tr, colorWithAlphaF(base, 0.75), base, inv, base, base, base, inv});
        painter->setSpacing(6);
        setFixedHeight(owner, id == WT_Button_Segment_34 ? 34 : 42);
        applyToggleShadow(owner, button);
        break;
    }
    case WT_Button_Tool_32:
    case WT_Button_Tool_36:
        // The padding equals the push button corner radius, 4.
        painter->setPaddings(uniform(metric(M_Button_Push_CornerRadius)));
        painter->setBackground({tr, color(CL_Gray_8), color(CL_Gray_7), inv, color(CL_Gray_7),
                                color(CL_Gray_6), color(CL_Gray_7), inv});
        painter->setIconColors(KelStateColors(color(CL_Gray_1)));
        setHandCursor(owner);
        setFixedSize(owner, id == WT_Button_Tool_32 ? QSize(32, 32) : QSize(36, 36));
        break;
    case WT_Button_Close_32:
        // Starts from the title bar close recipe, then shrinks to 32 square with 6 of padding.
        KelStyle::applyButtonStyle(painter, WT_TitleBar_Close, iconPath);
        setFixedSize(owner, QSize(32, 32));
        painter->setPaddings(uniform(metric(M_Frame_Padding)));
        break;
    case WT_PopupMenuButton_Divided:
        apply(WT_PopupMenuButton);
        painter->setBorderColors(KelStateColors(color(CL_Separator)));
        painter->setBorderWidths(QMargins(0, 1, 0, 0));
        break;
    case WT_ComboBox_TwoLine:
        // The two-line combo: borderless grey fill, the first text in the secondary colour and the
        // second in the default one, 56 high; presets, folder and post-action combos build on it.
        apply(WT_ComboBox);
        painter->setBorderWidths(QMargins());
        painter->setBackground(stateColors(SC_Gray_Filled));
        painter->setTextColors(KelStateColors(defaultSecondTextColor()));
        painter->setTextSpacing(3);
        painter->setSecondTextColors(KelStateColors(defaultTextColor()));
        painter->setFont(12, QFont::Normal);
        setFixedHeight(owner, 56);
        break;
    case WT_ComboBox_Presets:
        apply(WT_ComboBox_TwoLine);
        painter->setSpacing(12);
        painter->setContentsMargins(QMargins(4, 8, 9, 8));
        painter->setIconColors(KelStateColors(color(CL_Accent)));
        break;
    case WT_ComboBox_Folder:
        apply(WT_ComboBox_TwoLine);
        painter->setContentsMargins(QMargins(12, 8, 9, 8));
        break;
    case WT_ComboBox_PostAction_Idle:
    case WT_ComboBox_PostAction_Active: {
        apply(WT_ComboBox_TwoLine);
        KelStateColors background = painter->background();
        // Only the normal fill is cleared, so the combo shows its grey only on hover, press or
        // check.
        background.normal = tr;
        painter->setBackground(background);
        painter->setSpacing(3);
        painter->setContentsMargins(QMargins(11, 0, 7, 0));
        // Icon and third colour match: grey while idle, accent while active.
        const KelStateColors marks(id == WT_ComboBox_PostAction_Idle ? color(CL_Gray_1)
                                                                     : color(CL_Accent));
        painter->setIconColors(marks);
        painter->setThirdColors(marks);
        break;
    }
    case WT_Button_Bordered_36:
        apply(WT_Button_Push);
        // A 2 pixel border appears on hover at 25% accent and in full on press, over a
        // window-coloured fill.
        painter->setBorderColors(fourColorSet(tr, color(CL_Accent_25), color(CL_Accent), inv));
        painter->setBackground(
                fourColorSet(color(CL_Window_Base), color(CL_Accent_15), color(CL_Accent_25), inv));
        painter->setPaddings(uniform(metric(M_Button_Bordered_Padding)));
        painter->setBorderWidths(uniform(2));
        setFixedHeight(owner, 36);
        break;
    case WT_Card: {
        const QColor accent = color(CL_Accent);
        painter->setBackground(KelStateColors(color(CL_Window_Base)));
        // The border shows faintly on hover and press and in full accent when checked.
        painter->setBorderColors(
                {tr, color(CL_Accent_15), color(CL_Accent_25), inv, accent, accent, accent, inv});
        painter->setPaddings(uniform(6));
        painter->setBorderWidths(uniform(2));
        setSizePolicy(owner, QSizePolicy::Minimum, QSizePolicy::Fixed);
        break;
    }
    case WT_Card_Cell:
        painter->setContentLayoutMode(KelButtonPainter::ArrowFollowsText);
        painter->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        painter->setPaddings(uniform(metric(M_Cell_Padding)));
        painter->setBorderWidths(uniform(1));
        painter->setSpacing(4);
        painter->setContentsMargins(QMargins(2, 0, 5, 0));
        painter->setThirdColors(KelStateColors(color(CL_Gray_3)));
        painter->setBorderColors(
                {tr, color(CL_Accent_50), color(CL_Accent), inv, color(CL_Gray_4), tr, tr, inv});
        painter->setBackground({tr, color(CL_Accent_15), color(CL_Accent_25), inv, tr, tr, tr, inv});
        painter->setTextColors(fourColorSet(defaultTextColor(), tr, tr, color(CL_Gray_4)));
        // Cells are 30 high and take any spare width.
        setFixedHeight(owner, 30);
        setSizePolicy(owner, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        setHandCursor(owner);
        painter->setLayoutParams(arrowParams(AR_Chevron_Down), arrowParams(AR_Chevron_Up));
        break;
    case WT_Card_Thumbnail:
        painter->setBorderWidths(uniform(1));
        painter->setBorderColors(KelStateColors(black(0.1)));
        painter->setPaddings(uniform(4));
        // Tinting is switched off after applyButtonStyle() turned it on, so thumbnails keep their
        // colours.
        painter->setColorizeIcon(false);
        setFixedSize(owner, size(SZ_Card_Thumbnail));
        setHandCursor(owner);
        break;
    case WT_Card_Prop:
    case WT_Card_Prop_Set:
    case WT_Card_Prop_Extra:
        // Built on the 36 pixel grey filled push; the plain, set and extra props then differ in
        // paddings, icon colour and alignment, and only the extra one shows a hand cursor.
        apply(WT_Button_Push_Gray_Filled_36);
        painter->setTextColors(KelStateColors(color(CL_Gray_1)));
        painter->setContentsMargins(uniform(6));
        if (id == WT_Card_Prop) {
            painter->setPaddings(uniform(4));
            painter->setIconColors(KelStateColors(color(CL_Gray_1)));
            painter->setTextAlignment(Qt::AlignCenter);
        } else if (id == WT_Card_Prop_Set) {
            painter->setPaddings(QMargins(4, 0, 0, 4));
            painter->setIconColors(KelStateColors(color(CL_Accent)));
            painter->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            painter->setPaddings(QMargins(0, 4, 4, 0));
            painter->setIconColors(KelStateColors(color(CL_Gray_1)));
            setHandCursor(owner);
        }
        break;
    case WT_Card_Message_Success:
    case WT_Card_Message_Warning:
        // Success and warning messages differ only in icon and text colour.
        painter->setIcon(id == WT_Card_Message_Success ? ":/svg/msg-check-small.svg"
                                                       : ":/svg/msg-warning-small.svg");
        painter->setTextColors(KelStateColors(
                id == WT_Card_Message_Success ? color(CL_Success) : color(CL_Text_Error)));
        painter->setFont(14, QFont::Medium);
        setFixedHeight(owner, 36);
        break;
    case WT_Button_Tab:
        // Unchecked tabs fill grey on hover and press; the checked tab has no fill, and its text
        // is in the accent.
        painter->setBackground({tr, color(CL_Gray_8), color(CL_Gray_7), inv, tr, tr, tr, inv});
        painter->setTextColors({defaultTextColor(), tr, tr, inv, color(CL_Accent), tr, tr, inv});
        painter->setSpacing(6);
        painter->setMargins(QMargins(0, 1, 0, 1));
        painter->setContentsMargins(QMargins(8, 0, 8, 0));
        setFixedHeight(owner, 56);
        break;
    case WT_PresetRow_Left:
    case WT_PresetRow_Right:
        // Built on the menu item, whose 40 pixel least height the fixed 56 then overrides; both
        // sides share a bottom separator.
        apply(WT_MenuItem);
        painter->setBorderWidths(QMargins(0, 0, 0, 1));
        painter->setBorderColors(KelStateColors(color(CL_Separator)));
        painter->setTextColors(KelStateColors(defaultTextColor()));
        painter->setIconColors({color(CL_Gray_4), tr, tr, inv, color(CL_Accent), tr, tr, inv});
        setSizePolicy(owner, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        setFixedHeight(owner, 56);
        if (id == WT_PresetRow_Left) {
            painter->setMargins(QMargins(1, 0, 0, 0));
            painter->setContentsMargins(QMargins(7, 0, 16, 0));
        } else {
            painter->setMargins(QMargins(1, 0, 1, 0));
            painter->setContentsMargins(QMargins(7, 0, 15, 0));
            painter->setSecondTextColors(KelStateColors(defaultTextColor()));
        }
        break;
    case WT_Button_Play:
        painter->setPaddings(uniform(16));
        painter->setBackground(KelStateColors(color(CL_Gray_8), color(CL_Gray_7), color(CL_Gray_6),
                                              color(CL_Gray_8), color(CL_Gray_7), color(CL_Gray_6)));
        painter->setIconColors(KelStateColors(color(CL_Gray_1)));
        // The play button becomes checkable through its style, so any widget given this id
        // toggles.
        if (button)
            button->setCheckable(true);
        setFixedSize(owner, QSize(32, 32));
        break;
    case WT_Button_Alignment: {
        const QColor pressed = blendColors(color(CL_Window_Base), color(CL_Accent_15));
        const QColor accent = color(CL_Accent);
        painter->setBackground(
                {color(CL_Gray_8), color(CL_Gray_7), pressed, inv, pressed, pressed, pressed, inv});
        painter->setPaddings(uniform(4));
        painter->setIconColors(
                {color(CL_Gray_1), color(CL_Gray_1), accent, inv, accent, accent, accent, inv});
        setFixedSize(owner, QSize(40, 40));
        setHandCursor(owner);
        break;
    }
    case WT_Button_ColorSwatch: {
        const QColor accent = color(CL_Accent);
        painter->setBackground(stateColors(SC_Gray_Filled));
        painter->setPaddings(uniform(20));
        painter->setBorderWidths(uniform(2));
        // The border appears on hover and stays accent when pressed or checked.
        painter->setBorderColors(
                {tr, color(CL_Accent_Hover), accent, inv, accent, accent, accent, inv});
        setFixedSize(owner, QSize(40, 40));
        break;
    }
    case WT_FilePath:
    case WT_FilePath_Thumbnail:
        // Built on the 40 pixel grey outline; ignoring horizontal size hints lets a long path
        // elide in the middle instead of widening the layout. The thumbnail variant leaves 40
        // pixels on the left.
        apply(WT_Button_Push_Gray_Outline_40);
        painter->setFont(14, QFont::Normal);
        painter->setSecondFont(14, QFont::Normal);
        painter->setSecondTextColors(KelStateColors(defaultSecondTextColor()));
        painter->setIconPlacement(Qt::RightEdge);
        painter->setElideMode(Qt::ElideMiddle);
        painter->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        painter->setTextLayoutMode(KelButtonPainter::TextStacked);
        setSizePolicy(owner, QSizePolicy::Ignored, QSizePolicy::Fixed);
        painter->setContentsMargins(id == WT_FilePath ? QMargins(12, 0, 7, 0)
                                                      : QMargins(40, 0, 7, 0));
        break;
    case WT_Badge_Count:
        painter->setBackground(KelStateColors(dark ? white(0.1) : black(0.1)));
        painter->setPaddings(uniform(4));
        painter->setTextColors(KelStateColors(dark ? color(CL_Text_Light) : color(CL_Gray_1)));
        painter->setContentsMargins(QMargins(4, 2, 4, 2));
        painter->setFont(12, QFont::Medium);
        // Two texts side by side, the second in bold success colour.
        painter->setTextLayoutMode(KelButtonPainter::TextSideBySide);
        painter->setSecondFont(12, QFont::Bold);
        painter->setSecondTextColors(KelStateColors(color(CL_Success)));
        painter->setSpacing(3);
        break;
    case WT_Badge:
    case WT_Badge_Tall:
        painter->setBackground(KelStateColors(black(0.3)));
        painter->setPaddings(uniform(4));
        painter->setTextColors(KelStateColors(color(CL_Text_Light)));
        // The tall badge has one more pixel below the text.
        painter->setContentsMargins(id == WT_Badge ? QMargins(4, 2, 4, 2) : QMargins(4, 2, 4, 3));
        painter->setFont(14, QFont::Medium);
        break;
    default:
        KelStyle::applyButtonStyle(painter, id, iconPath);
        break;
    }
}

void Style::applyLineEditStyle(KelLineEdit *lineEdit, int id) const
{
    if (!lineEdit)
        return;
    switch (id) {
    case WT_LineEdit_Title: {
        // The title edit starts from WT_LineEdit through this method, which passes that id on to
        // KelStyle.
        applyLineEditStyle(lineEdit, WT_LineEdit);
        setWidgetFont(lineEdit, 16, QFont::Normal);
        lineEdit->setContentsMargins(QMargins(7, 0, 7, 0));
        lineEdit->setTextVerticalShift(-2);
        const QColor tr = transparent();
        const QColor accent = color(CL_Accent);
        // The border is transparent except when pressed or checked, where it shows the accent.
        lineEdit->setBorderColors({tr, tr, accent, QColor(), accent, tr, tr, QColor()});
        lineEdit->setFocusPolicy(Qt::ClickFocus);
        setSizePolicy(lineEdit, QSizePolicy::Maximum, QSizePolicy::Fixed);
        setFixedHeight(lineEdit, 32);
        QPalette palette = lineEdit->palette();
        palette.setColor(QPalette::Active, QPalette::Text, defaultTextColor());
        // Disabled titles keep the normal text colour. The palette is set only when it differs, so
        // a repeated apply leaves it untouched.
        palette.setColor(QPalette::Disabled, QPalette::Text, defaultTextColor());
        if (palette != lineEdit->palette())
            lineEdit->setPalette(palette);
        break;
    }
    case WT_LineEdit_Search:
    case WT_LineEdit_Search_Underlined:
        // Search fields start from the clear-on-escape edit; the plain one is 36 high, the
        // underlined one drops its paddings for a 1 pixel bottom border.
        applyLineEditStyle(lineEdit, WT_LineEdit_ClearOnEscape);
        lineEdit->setIcon(QStringLiteral(":/svg/search.svg"));
        lineEdit->setIconColors(KelStateColors(color(CL_Gray_3)));
        lineEdit->setIconMargins(QMargins(6, 0, 0, 0));
        if (id == WT_LineEdit_Search) {
            setFixedHeight(lineEdit, 36);
        } else {
            lineEdit->setPaddings(QMargins());
            lineEdit->setBorderWidths(QMargins(0, 0, 0, 1));
            lineEdit->setBorderColors(KelStateColors(color(CL_Gray_7)));
        }
        break;
    case WT_LineEdit_Code:
        KelStyle::applyLineEditStyle(lineEdit, WT_LineEdit);
        // Codes use the mono font at 20 pixels, centred in a fixed-size field.
        setWidgetFont(lineEdit, 20, QFont::Normal, MonoFontFamily);
        lineEdit->setContentsMargins(QMargins(17, 10, 17, 10));
        lineEdit->setAlignment(Qt::AlignCenter);
        setSizePolicy(lineEdit, QSizePolicy::Fixed, QSizePolicy::Fixed);
        break;
    default:
        KelStyle::applyLineEditStyle(lineEdit, id);
        break;
    }
}

void Style::applySpinBoxStyle(KelSpinBoxPainter *spinBox, int id) const
{
    // Only the compact spin box is handled here; every other id, and a null painter, go to
    // KelStyle.
    if (!spinBox || id != WT_SpinBox_Compact) {
        KelStyle::applySpinBoxStyle(spinBox, id);
        return;
    }
    // WT_SpinBox passes through this method to KelStyle; the compact field then drops its buttons
    // and is fixed at 52x26.
    applySpinBoxStyle(spinBox, WT_SpinBox);
    spinBox->setContentsMargins(QMargins(2, 0, 2, 0));
    auto *owner = qobject_cast<QAbstractSpinBox *>(spinBox->widget());
    // Without a QAbstractSpinBox behind the painter, only the margins change.
    if (!owner)
        return;
    owner->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedSize(owner, QSize(52, 26));
    owner->setButtonSymbols(QAbstractSpinBox::NoButtons);
    setWidgetFont(owner, 14, QFont::Normal);
    setTextColor(owner, defaultTextColor());
}

void Style::applySliderStyle(KelSlider *slider, int id) const
{
    if (!slider)
        return;
    KelButton *handle = slider->positionHandle();
    switch (id) {
    case WT_Slider_Default: {
        const int m = metric(M_Inset);
        slider->setGrooveMargins(6, 3);
        slider->setGrooveColors(color(CL_Gray_7), color(CL_Gray_4));
        slider->setContentsMargins(uniform(m));
        // The least cross size is 26 in either orientation.
        if (slider->orientation() == Qt::Horizontal)
            slider->setMinimumHeight(26);
        else
            slider->setMinimumWidth(26);
        // The knob: a white disc; the ids built on this one may recolour
        // and resize it.
        slider->setHandleColor(QColor());
        // The knob is the handle button: a 16 pixel white disc kept fully opaque when the slider
        // is disabled, with a shadow blurred over twice the inset, 8 pixels.
        slider->setHandleSize(QSize(16, 16), 8);
        handle->setPaddings(uniform(8));
        handle->setBackground(KelStateColors(Qt::white));
        handle->stateAnimator()->setDisabledOpacity(1.0);
        applyKnobShadow(handle, color(CL_PopupMenu_Shadow), 2.0 * m);
        break;
    }
    case WT_Slider_Line:
    case WT_Slider_Line_Accent:
        // Line sliders start from the default and replace the knob with a 1x20 bar; the accent one
        // also fills the groove with the accent.
        applySliderStyle(slider, WT_Slider_Default);
        if (id == WT_Slider_Line) {
            slider->setHoverTracking(KelSlider::HoverActiveAtMinimum);
            slider->setHandleColor(color(CL_Gray_7));
        } else {
            slider->setGrooveColors(color(CL_Gray_6), color(CL_Accent));
            slider->setHoverTracking(5);
            slider->setHandleColor(color(CL_Gray_6));
        }
        slider->setHandleSize(QSize(1, 20));
        break;
    case WT_Slider_Position:
    case WT_Slider_Trim:
        // Position and trim sliders do not build on the default: a 2 pixel groove and a knob with
        // a 2 pixel deep-accent ring on the window base.
        slider->setMinimumHeight(16);
        slider->setGrooveMargins(4, 2);
        slider->setGrooveColors(color(CL_Gray_6), color(CL_Accent));
        slider->setGrooveHeight(2);
        slider->setHandleMargin(1);
        slider->setHandleColor(QColor());
        handle->setBackground(
                fourColorSet(color(CL_Window_Base), color(CL_Gray_8), color(CL_Gray_7), QColor()));
        handle->setPaddings(uniform(8));
        handle->setBorderWidths(uniform(2));
        handle->setBorderColors(KelStateColors(color(CL_Accent_Deep)));
        slider->setHandleSize(QSize(16, 16), 8);
        handle->setFocusPolicy(slider->focusPolicy());
        // Trim sliders shrink the knob to a 2x14 marker and dress both trim handles with the
        // accent.
        if (id == WT_Slider_Trim) {
            slider->setHoverTracking(KelSlider::NoHoverTracking);
            slider->setHandleSize(QSize(2, 14));
            applyTrimHandleStyle(slider->leftTrimHandle());
            applyTrimHandleStyle(slider->rightTrimHandle());
            slider->setTrimColors(color(CL_Accent), color(CL_Gray_6));
        }
        break;
    default:
        KelStyle::applySliderStyle(slider, id);
        break;
    }
}

void Style::applyTrimHandleStyle(KelButton *handle) const
{
    if (!handle)
        return;
    handle->setContentsMargins(QMargins(6, 2, 6, 8));
    handle->setBackground(stateColors(SC_Accent));
    handle->setTextColors(KelStateColors(color(CL_Text_Light)));
    handle->setFont(12, QFont::Normal);
}

void Style::applyResizerOverlayStyle(ResizerOverlay *overlay, int id) const
{
    // Any other id, or a null overlay, is ignored without falling back to KelStyle.
    if (!overlay || id != WT_ResizerOverlay)
        return;
    ResizerOverlay::Appearance a;
    a.shadeColor = transparent();
    a.hitMargin = 4;
    a.borderWidth = 2;
    a.borderOffset = -2;
    a.borderColor = color(CL_Accent);
    a.borderStyle = Qt::SolidLine;
    a.handleSize = 10;
    // The handle offset is minus half the handle size, -5 for 10.
    a.handleOffset = -5;
    a.handleBorderWidth = 1;
    a.handleRadius = 5;
    a.handleBorderColor = color(CL_Accent);
    a.handleColor = Qt::white;
    overlay->setAppearance(a);
}

void Style::applyScrollAreaStyle(KelScrollArea *area, int id) const
{
    if (!area)
        return;
    switch (id) {
    case WT_ScrollArea:
        // Scroll areas show no horizontal bar and get the animated scroll bar with WT_ScrollBar.
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        KelAnimatedScrollBar::installOn(WT_ScrollBar, area);
        break;
    case WT_ScrollArea_List:
        // List areas add the list background on top of that.
        applyScrollAreaStyle(area, WT_ScrollArea);
        setBackgroundColor(area, color(CL_List_Base));
        break;
    default:
        KelStyle::applyScrollAreaStyle(area, id);
        break;
    }
}

void Style::applyIconStyle(KelIcon *icon) const
{
    using namespace KelAnimatedIcons;
    // The base look is applied first, then the three known icons are recoloured by their path; any
    // other icon keeps the base look.
    KelStyle::applyIconStyle(icon);
    if (!icon)
        return;
    const QColor tr = transparent();
    const QColor inv;
    // The hover and press overlays are shared by every icon below.
    const QColor hover = hoverOverlayColor(inv);
    const QColor press = pressedOverlayColor(inv);
    const QColor accent = color(CL_Accent);
    const QString name = icon->path();
    if (name == QLatin1String(ToggleIcon::Name)) {
        if (auto *toggle = dynamic_cast<ToggleIcon *>(icon)) {
            const QColor track = color(CL_Gray_6);
            // The disabled states use the track at 60% opacity whether checked or not.
            const QColor faded = colorWithAlphaF(track, 0.6);
            toggle->setColors1({track, hover, press, faded, accent, hover, press, faded});
        }
    } else if (name == QLatin1String(RadioIcon::Name)) {
        if (auto *radio = dynamic_cast<RadioIcon *>(icon)) {
            const QColor dot = color(CL_Gray_1);
            // Both radio sets use Gray_1 when checked; unchecked, the first stays transparent and
            // the second shows Gray_4.
            radio->setColors1({tr, hover, press, inv, dot, tr, tr, inv});
            radio->setColors2({color(CL_Gray_4), hover, press, inv, dot, dot, dot, inv});
        }
    } else if (name == QLatin1String(CheckBoxIcon::Name)) {
        if (auto *checkBox = dynamic_cast<CheckBoxIcon *>(icon)) {
            checkBox->setIconSize(QSize(20, 20));
            // The tick runs from (4.5, 10) down to (8, 13.5) and up to (15.5, 6.5) in the 20x20
            // icon.
            QPainterPath check(QPointF(4.5, 10.0));
            check.lineTo(8.0, 13.5);
            check.lineTo(15.5, 6.5);
            checkBox->setCheckPath(check);
            const QColor hovered = color(CL_Accent_Hover);
            const QColor pressed = color(CL_Accent_Pressed);
            // Unchecked boxes are empty until hovered or pressed, which fill them grey; checked
            // boxes fill with the accent and its hover and press shades.
            checkBox->setColors1(
                    {tr, color(CL_Gray_7), color(CL_Gray_6), inv, accent, hovered, pressed, inv});
            const QColor border = color(CL_Gray_4);
            // The border is grey in every unchecked state and matches the fill when checked.
            checkBox->setColors2({border, border, border, inv, accent, hovered, pressed, inv});
        }
    }
}
