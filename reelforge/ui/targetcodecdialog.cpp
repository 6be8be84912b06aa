/*
 * Shows and edits the output container format and frame size stored in a queue item's target codec
 * info. The constructor builds two labelled combo rows, connects a format click to followFormat,
 * then loads the item's values and the texts. followFormat keeps the size box in step with the
 * format: for audio-only formats or sources without a picture it turns the box off and empties it,
 * keeping the last real size in Private so it can return. onAccept writes back only a non-empty
 * format and a valid size, so an emptied box leaves the stored size as it was.
 */
#include "ui/targetcodecdialog.h"

#include "core/containerformats.h"
#include "datamodel/codecinfo.h"
#include "styles/kelstyle.h"
#include "ui/style.h"
#include "ui/widgets/badgedbutton.h"
#include "ui/widgets/formatscombo.h"
#include "ui/widgets/resolutionscombo.h"
#include "widgets/kelbutton.h"
#include "widgets/kelframe.h"
#include "widgets/kellabel.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QVBoxLayout>

namespace {

// Style ids passed to the dialog frame, its shadow, the two form labels and the two combos built
// in the constructor.
constexpr int DialogStyle = KelStyle::WT_Dialog;
constexpr int ShadowStyle = KelStyle::WT_PopupMenu;
constexpr int LabelStyle = Style::WT_Label_Form;
constexpr int ComboStyle = KelStyle::WT_ComboBox;

QString translate(const char *text)
{
    return QCoreApplication::translate("Dialog_Codec", text);
}

} // namespace

class TargetCodecDialog::Private
{
public:
    VideoItemPtr item;
    KelLabel *formatLabel = nullptr;
    FormatsCombo *formatsCombo = nullptr;
    KelLabel *resolutionLabel = nullptr;
    ResolutionsCombo *resolutionsCombo = nullptr;
    // The frame size a video format gets back after an audio one was shown.
    QSize videoResolution;
};

TargetCodecDialog::TargetCodecDialog(VideoItemPtr item, QWidget *parent)
    : AbstractDialog(DialogStyle, Movable, parent, ShadowType(ShadowStyle)),
      d(std::make_unique<Private>())
{
    d->item = std::move(item);
    d->formatLabel = new KelLabel(LabelStyle, this);
    d->formatsCombo = new FormatsCombo(ComboStyle, this);
    d->resolutionLabel = new KelLabel(LabelStyle, this);
    d->resolutionsCombo = new ResolutionsCombo(ComboStyle, this);

    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setVerticalSpacing(20);
    form->addRow(d->formatLabel, d->formatsCombo);
    form->addRow(d->resolutionLabel, d->resolutionsCombo);
    auto *column = new QVBoxLayout(contentWidget());
    column->setContentsMargins(32, 0, 32, 0);
    column->setSpacing(12);
    column->addLayout(form);
    column->addSpacing(100);

    connect(d->formatsCombo, &FormatsCombo::formatClicked, this, &TargetCodecDialog::followFormat);
    // loadData runs only after every widget exists, since it fills both combos and calls
    // followFormat, which reads and changes the size box.
    loadData();
    translateUi();
}

TargetCodecDialog::~TargetCodecDialog() = default;

void TargetCodecDialog::loadData()
{
    const CodecInfo &target = *d->item->targetCodecInfo();
    d->formatsCombo->setFormat(target.format());
    // The source's size is the one marked original; the target's is chosen.
    d->resolutionsCombo->fill(d->item->sourceCodecInfo()->resolution(),
                              d->item->rotation() % 180 != 0);
    // Set before followFormat runs, which puts this size back when the format is a video one and
    // the box has no valid entry. The rotation flag passed to fill above is true for 90 or 270
    // degrees (90 % 180 = 90) and false for 0 or 180.
    d->videoResolution = target.resolution();
    d->resolutionsCombo->setResolution(target.resolution());
    // The chosen entry, not the stored spelling: "MP3" is an audio format too.
    const QString shown = d->formatsCombo->format();
    followFormat(shown.isEmpty() ? target.format() : shown);
}

bool TargetCodecDialog::onAccept()
{
    CodecInfo &target = *d->item->targetCodecInfo();
    // Without a current entry the stored value stays.
    const QString format = d->formatsCombo->format();
    if (!format.isEmpty())
        target.setFormat(format);
    const QSize resolution = d->resolutionsCombo->resolution();
    // An audio format empties the box, so this check fails and the target keeps its earlier size.
    if (resolution.isValid())
        target.setResolution(resolution);
    return true;
}

void TargetCodecDialog::translateUi()
{
    setWindowTitle(translate("Output video file settings"));
    d->formatLabel->setText(translate("Output format:"));
    d->resolutionLabel->setText(translate("Resolution:"));
    rejectButton()->setText(translate("Cancel"));
    acceptButton()->setText(translate("Save"));
    KelWindow::translateUi();
}

FormatsCombo *TargetCodecDialog::formatsCombo() const
{
    return d->formatsCombo;
}

ResolutionsCombo *TargetCodecDialog::resolutionsCombo() const
{
    return d->resolutionsCombo;
}

void TargetCodecDialog::followFormat(const QString &format)
{
    ResolutionsCombo *sizes = d->resolutionsCombo;
    // An audio file has no frame size, nor has any output of a source without
    // a picture: the box shows none, as the card does; Save then keeps the
    // stored one.
    const bool sizeless = ContainerFormats::isAudioOnly(format)
            || d->item->sourceCodecInfo()->resolution().isEmpty();
    sizes->setEnabled(!sizeless);
    // Example: MP4 at 1280x720, then MP3: 1280x720 is kept and the box emptied; back to MP4, the
    // empty box gets 1280x720 again. A valid size already in the box is left alone.
    if (sizeless) {
        if (sizes->resolution().isValid())
            d->videoResolution = sizes->resolution();
        sizes->setResolution(QSize());
    } else if (!sizes->resolution().isValid()) {
        sizes->setResolution(d->videoResolution);
    }
}

#include "moc_targetcodecdialog.cpp"
