/*
 * Builds a service page of check boxes that switch the KelPainting debug overlays on and off. Each
 * row comes from the Switches table, which ties a settings key and label to a getter and setter.
 * The constructor first restores every switch from the settings, then lays the rows out under
 * group headings. Each check box writes its new state both to KelPainting and back to the
 * settings.
 */
#include "servicepages/kelservicepage_painting.h"

#include "kelapplication.h"
#include "kelsettings.h"
#include "painting/kelpainting.h"
#include "styles/kelstyle.h"
#include "widgets/kellabel.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace {

// One debug switch: its settings key, row text, group heading, and the KelPainting getter and
// setter it drives.
struct PaintSwitch
{
    const char *key;
    const char *text;
    const char *group;
    bool (*get)();
    void (*set)(bool);
};

// In page order; the groups follow each other.
const PaintSwitch Switches[] = {
        {"DbgPaintKelPaintContext", "KelPaintContext (draw 1 screen pixel corners)",
         "DPI mismatch:", KelPainting::dbgPaintKelPaintContext,
         KelPainting::setDbgPaintKelPaintContext},
        {"DbgPaintKelFrame",
         "KelFramePainter (KelFrame, KelLineEdit, KelSpinBox etc, KelButton's frame)",
         "KelFramePainter:", KelPainting::dbgPaintKelFrame, KelPainting::setDbgPaintKelFrame},
        {"DbgPaintKelButton", "KelButtonPainter (KelButton's content (text, icon, arrow))",
         "KelFramePainter:", KelPainting::dbgPaintKelButton, KelPainting::setDbgPaintKelButton},
        {"DbgPaintKelLabel", "KelLabel", "Static widgets:", KelPainting::dbgPaintKelLabel,
         KelPainting::setDbgPaintKelLabel},
        {"DbgPaintKelIconWidget", "DbgPaintKelIconWidget", "Static widgets:",
         KelPainting::dbgPaintKelIconWidget, KelPainting::setDbgPaintKelIconWidget},
        {"DbgPaintKelDelimiter", "KelDelimiter", "Static widgets:",
         KelPainting::dbgPaintKelDelimiter, KelPainting::setDbgPaintKelDelimiter},
        {"DbgPaintNonDwmResizer", "Non-DWM Resizer", "Window decorations:",
         KelPainting::dbgPaintNonDwmResizer, KelPainting::setDbgPaintNonDwmResizer},
        {"DbgPaintNonDwmShadow", "Non-DWM Shadow (comboboxes, old windows theme w/o DWM)",
         "Window decorations:", KelPainting::dbgPaintNonDwmShadow,
         KelPainting::setDbgPaintNonDwmShadow},
        {"DbgPaintCustom", "App specific custom widgets", "Other:", KelPainting::dbgPaintCustom,
         KelPainting::setDbgPaintCustom},
};

const int RowLabelStyleId = KelStyle::WT_Label_Row;

} // namespace

KelServicePage_Painting::KelServicePage_Painting(QWidget *parent) : KelServicePage(parent)
{
    setObjectName(QStringLiteral("Painting"));
    // Without settings the switches keep their current values, and later toggles are not stored.
    if (KelSettings *store = kelSettings()) {
        for (const PaintSwitch &paintSwitch : Switches)
            paintSwitch.set(store->value(QLatin1String(paintSwitch.key), false).toBool());
    }

    QVBoxLayout *group = nullptr;
    const char *groupLabel = nullptr;
    for (const PaintSwitch &paintSwitch : Switches) {
        // A heading starts whenever the group text differs from the previous row's, so a group
        // that reappeared after another group would get a second heading.
        if (!groupLabel || qstrcmp(groupLabel, paintSwitch.group) != 0) {
            groupLabel = paintSwitch.group;
            auto *label = new KelLabel(RowLabelStyleId, widget());
            label->setText(QLatin1String(groupLabel));
            group = new QVBoxLayout;
            formLayout()->addRow(label, group);
        }
        // The check box starts from the getter, which after the restore above reflects the stored
        // value; the lambda copies the entry, which holds only pointers.
        addCheckBoxRow(group, QLatin1String(paintSwitch.text), paintSwitch.get(),
                       [paintSwitch](bool on) {
                           paintSwitch.set(on);
                           if (KelSettings *store = kelSettings())
                               store->setValue(QLatin1String(paintSwitch.key), on);
                       });
    }
}

KelServicePage_Painting::~KelServicePage_Painting() = default;

#include "moc_kelservicepage_painting.cpp"
