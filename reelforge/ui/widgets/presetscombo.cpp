/*
 * Implements the preset chooser button. It starts with the no-preset texts, and its toggled state
 * drives the popup: checking it opens the popup, building it on first use, and unchecking it hides
 * the popup if it exists. Translation goes to the popup once the popup exists; until then only the
 * fallback text is translated again.
 */
#include "ui/widgets/presetscombo.h"

#include "application.h"
#include "datamodel/presetsrepo.h"
#include "ui/style.h"
#include "ui/widgets/arrowseparator.h"
#include "ui/widgets/presetspopup.h"

#include <QCoreApplication>

namespace {

constexpr int ChooserStyleId = Style::WT_ComboBox_Presets;
constexpr int ChooserMinimumWidth = 378;

// Null when there is no application, so the combo can end up holding a null repository.
PresetsRepo *applicationRepo()
{
    Application *app = application();
    return app ? app->presetsRepo() : nullptr;
}

} // namespace

PresetsCombo::PresetsCombo(QWidget *parent, PresetsRepo *repo)
    : KelButton(ChooserStyleId, QStringLiteral(":/svg/presets/video.svg"), parent),
      m_repo(repo ? repo : applicationRepo())
{
    setMinimumWidth(ChooserMinimumWidth);
    setCheckable(true);
    showNoPreset();
    // Unchecking before the popup was ever made does nothing, so no popup is built just to be
    // hidden.
    connect(this, &KelButton::toggled, this, [this](bool checked) {
        if (checked)
            popup()->open();
        else if (m_popup)
            m_popup->hide();
    });
}

PresetsCombo::~PresetsCombo() = default;

PresetsCombo::PresetsPopup *PresetsCombo::popup()
{
    // Made when first needed: it holds a row for every preset of a group.
    if (!m_popup) {
        m_popup = new PresetsPopup(this);
        m_popup->addWatchedWidget(this);
    }
    return m_popup;
}

PresetsRepo *PresetsCombo::presetsRepo() const
{
    return m_repo;
}

void PresetsCombo::translatePopup()
{
    if (m_popup)
        m_popup->translateUi();
    else
        showNoPreset();
}

void PresetsCombo::showNoPreset()
{
    setText(QString());
    setSecondText(QCoreApplication::translate("MainWindow_Presets", "MP4 Video Full HD"));
}

void PresetsCombo::paint(KelPaintContext &ctx)
{
    KelButton::paint(ctx);
    // Drawn after the button so the separator lies on top of it.
    ArrowSeparator::paint(ctx, this);
}

#include "moc_presetscombo.cpp"
