/*
 * Shows one card's media facts in a two-by-two grid, either as read-only source labels or as
 * target controls that write back into the item. The constructor builds the cells.
 * videoItemAttached wires item and codec signals to updateTexts and to the target-only handlers.
 * onStateChanged sets the enabled state and the placeholder flag, and updateTexts reads that flag
 * to decide between blank cells and real values. paintEvent draws rounded bars over the cells
 * while the flag is set.
 */
#include "ui/mainwindow/cardmetainfo.h"

#include "core/containerformats.h"
#include "datamodel/codecinfo.h"
#include "painting/kelpaintcontext.h"
#include "painting/kelpainting.h"
#include "shared/formatters.h"
#include "styles/kelstyle.h"
#include "ui/mainwindow/cardresources.h"
#include "ui/style.h"
#include "ui/widgets/compressionlevelcombo.h"
#include "ui/widgets/formatscombo.h"
#include "ui/widgets/resolutionscombo.h"
#include "widgets/kelbutton.h"
#include "widgets/keliconlabel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QPainter>

namespace {

// Format-cell icon used when the output or source carries a picture; MusicIcon replaces it when
// there is none.
const QString FormatIcon = QStringLiteral(":/svg/meta-format.svg");
const QString MusicIcon = QStringLiteral(":/svg/meta-format-music.svg");
// Written into every cell while there is nothing to show.
const QString Blank = QStringLiteral(" ");

constexpr int CellStyle = Style::WT_Card_Cell;

// Both values must be at least 1: a source reporting 44100 Hz but 0 channels counts as having no
// audio.
bool hasAudio(const CodecInfo &codec)
{
    return codec.samplerate() >= 1 && codec.channelCount() >= 1;
}

} // namespace

// Shared state of the card; cells and painters are filled in the same order by the constructor, so
// index 0 of either is the format cell.
class CardMetainfo::Private
{
public:
    int mode = Source;
    // Starts true, so a card without an item shows blank cells and paints bars until
    // onStateChanged sees a non-import state.
    bool placeholder = true;
    // In the order format, resolution, duration, size or compression.
    QVector<QWidget *> cells;
    QVector<KelButtonPainter *> painters;
    // The source block's labels.
    QVector<KelIconLabel *> labels;
    // The target block's controls.
    FormatsCombo *formats = nullptr;
    ResolutionsCombo *resolutions = nullptr;
    KelButton *duration = nullptr;
    CompressionLevelCombo *compression = nullptr;

    // QVector::value gives nullptr out of range; after construction painters holds four entries,
    // so this is the format cell.
    KelButtonPainter *formatCell() const { return painters.value(0); }
    void showTargetFormat(const QString &format);
    void showTargetIcon(const QString &format, const CodecInfo &source);
};

// The format comes from the output settings too, which offer every format:
// one that this combo does not offer still shows. Without an output format
// the item cannot convert: the empty format cell says what to do.
void CardMetainfo::Private::showTargetFormat(const QString &format)
{
    // When the combo reports a format, its own text stands; otherwise the raw name, or the prompt
    // when the format is empty, is written over it.
    if (!formats->format().isEmpty())
        return;
    formats->setText(format.isEmpty()
                             ? QCoreApplication::translate("MainWindow_Card", "Choose format")
                             : formatNameUpper(format));
}

// The note where the output has no picture: an audio format, or a source
// without one.
void CardMetainfo::Private::showTargetIcon(const QString &format, const CodecInfo &source)
{
    // Both conditions are needed: an mp4 target from an audio-only source still gets MusicIcon, as
    // does an audio-only format from a video source.
    const bool picture = !ContainerFormats::isAudioOnly(format) && !source.resolution().isEmpty();
    formatCell()->setIcon(picture ? FormatIcon : MusicIcon);
}

CardMetainfo::CardMetainfo(int mode, QWidget *parent)
    : KelFrame(Style::WT_Frame_Outlined, parent), d(std::make_unique<Private>())
{
    initCardResources();
    // Any value other than Target, such as 5, falls back to Source.
    d->mode = mode == Target ? Target : Source;

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);

    // Keeps cells and painters parallel to the grid order, which formatCell and paintEvent rely
    // on.
    auto addCell = [this, grid](QWidget *widget, KelButtonPainter *painter, int row, int column,
                                const char *icon) {
        painter->setIcon(icon);
        grid->addWidget(widget, row, column);
        d->cells.append(widget);
        d->painters.append(painter);
    };

    if (d->mode == Source) {
        static const char *const icons[] = {":/svg/meta-format.svg", ":/svg/meta-resolution.svg",
                                            ":/svg/meta-duration.svg", ":/svg/meta-filesize.svg"};
        // i / 2 and i % 2 lay out i = 0..3 as (0,0), (0,1), (1,0), (1,1): format, resolution,
        // duration, size.
        for (int i = 0; i < 4; ++i) {
            auto *label = new KelIconLabel(CellStyle, this);
            d->labels.append(label);
            addCell(label, label, i / 2, i % 2, icons[i]);
        }
        // The source block stays disabled: onStateChanged only enables Target cards.
        setEnabled(false);
    } else {
        d->formats = new FormatsCombo(CellStyle, this);
        d->resolutions = new ResolutionsCombo(CellStyle, this);
        d->duration = new KelButton(CellStyle, this);
        d->compression = new CompressionLevelCombo(CellStyle, this);
        addCell(d->formats, d->formats, 0, 0, ":/svg/meta-format.svg");
        addCell(d->resolutions, d->resolutions, 0, 1, ":/svg/meta-resolution.svg");
        addCell(d->duration, d->duration, 1, 0, ":/svg/meta-duration.svg");
        addCell(d->compression, d->compression, 1, 1, ":/svg/meta-filesize.svg");
        // The duration cell does not edit anything itself; the card's owner handles the trim
        // request.
        connect(d->duration, &KelButton::clicked, this, &CardMetainfo::trimClicked);
        // Re-enabling retranslates the compression names, which refresh skips while disabled.
        connect(this, &KelWidget::enabledChanged, this, &CardMetainfo::refresh);
        // Editable only once onStateChanged sees Imported or ConvertFailed.
        setEnabled(false);
    }
    // With no item yet and placeholder true this blanks every cell.
    updateTexts();
}

CardMetainfo::~CardMetainfo() = default;

int CardMetainfo::mode() const
{
    return d->mode;
}

bool CardMetainfo::isPlaceholder() const
{
    return d->placeholder;
}

void CardMetainfo::refresh()
{
    if (d->mode != Target)
        return;
    // Compression names are rebuilt only while the controls are usable.
    if (isEnabled())
        d->compression->translateUi();
    // A placeholder card shows Blank, so no prompt is written over it.
    if (const VideoItemPtr item = videoItem(); item && !d->placeholder)
        d->showTargetFormat(item->targetCodecInfo()->format());
}

void CardMetainfo::videoItemAttached(VideoItemPtr item)
{
    VideoItem *it = item.data();
    CodecInfo *source = item->sourceCodecInfo().data();
    CodecInfo *target = item->targetCodecInfo().data();
    addConnection(connect(it, &VideoItem::stateChanged, this,
                          [this](VideoItem::State state) { onStateChanged(state); }));

    // Source cards redraw on any state change, since a History item swaps to the output's facts,
    // and on the source's format, resolution and bitrate.
    if (d->mode == Source) {
        // A history item shows its output's facts instead.
        addConnection(connect(it, &VideoItem::stateChanged, this, &CardMetainfo::updateTexts));
        addConnection(connect(source, &CodecInfo::formatChanged, this, &CardMetainfo::updateTexts));
        addConnection(
                connect(source, &CodecInfo::resolutionChanged, this, &CardMetainfo::updateTexts));
        addConnection(connect(source, &CodecInfo::bitrateChanged, this, &CardMetainfo::updateTexts));
    } else {
        // Computed from the target format at attach time; onTargetFormatChanged recomputes it on
        // later format changes.
        const bool audio = ContainerFormats::isAudioOnly(target->format());
        // A source without a picture gives none to size or compress.
        const bool sized = !audio && !source->resolution().isEmpty();
        d->compression->setEnabled(sized);
        d->resolutions->setEnabled(sized);
        addConnection(connect(target, &CodecInfo::formatChanged, this, &CardMetainfo::updateTexts));
        addConnection(
                connect(target, &CodecInfo::resolutionChanged, this, &CardMetainfo::updateTexts));
        addConnection(connect(target, &CodecInfo::bitrateChanged, this, &CardMetainfo::updateTexts));
        addConnection(connect(target, &CodecInfo::qualityChanged, this, &CardMetainfo::updateTexts));
        // The three combos write back into the target or item; the resulting change signals reach
        // updateTexts, which reshows the values.
        addConnection(
                connect(d->formats, &FormatsCombo::formatClicked, target, &CodecInfo::setFormat));
        addConnection(connect(d->resolutions, &ResolutionsCombo::resolutionClicked, target,
                              &CodecInfo::setResolution));
        addConnection(connect(d->compression, &CompressionLevelCombo::compressionLevelClicked, it,
                              &VideoItem::setCompressionLevel));
        addConnection(connect(it, &VideoItem::stateChanged, this, &CardMetainfo::updateTexts));
        addConnection(connect(it, &VideoItem::trimChanged, this, &CardMetainfo::updateTexts));
        // Set at once so a placeholder card, for which updateTexts sets no icon, still shows the
        // audio icon.
        if (audio)
            d->formatCell()->setIcon(MusicIcon);
        // Connected after updateTexts, so on a format change the texts are refreshed first and
        // this then adjusts icon, size and enabled cells.
        addConnection(connect(target, &CodecInfo::formatChanged, this,
                              &CardMetainfo::onTargetFormatChanged));
        addConnection(connect(source, &CodecInfo::resolutionChanged, this,
                              &CardMetainfo::onSourceResolutionChanged));
        // The sizes on offer follow the source from the start, not only
        // from its next change.
        onSourceResolutionChanged();
    }
    // Runs before updateTexts so the placeholder flag matches the item's state; onStateChanged
    // only redraws texts when the flag flips, so the explicit call below covers the unchanged
    // case.
    onStateChanged(item->state());
    updateTexts();
}

void CardMetainfo::videoItemDetached()
{
    // Only disables the card; the texts of the last item stay until another item is attached.
    setEnabled(false);
}

void CardMetainfo::onStateChanged(int state)
{
    const VideoItemPtr item = videoItem();
    // Requires Target mode, so a Source card is never enabled whatever the state.
    setEnabled(d->mode == Target && item
               && (state == VideoItem::Imported || state == VideoItem::ConvertFailed));
    // Only Importing and ImportFailed show bars; repeated states with the same result return
    // without redrawing.
    const bool placeholder = state == VideoItem::Importing || state == VideoItem::ImportFailed;
    if (placeholder == d->placeholder)
        return;
    d->placeholder = placeholder;
    updateTexts();
    // Repaints so paintEvent adds or removes the bars.
    update();
}

void CardMetainfo::updateTexts()
{
    const VideoItemPtr item = videoItem();
    // A missing item is treated like a placeholder: every cell is blanked, the resolution with an
    // empty size.
    if (d->placeholder || !item) {
        if (d->mode == Source) {
            for (KelIconLabel *label : qAsConst(d->labels))
                label->setText(Blank);
        } else {
            d->formats->setFormat(Blank);
            d->resolutions->setResolution(QSize());
            d->duration->setText(Blank);
            d->compression->setText(Blank);
        }
        return;
    }

    const CodecInfo &source = *item->sourceCodecInfo();
    const CodecInfo &target = *item->targetCodecInfo();
    // A History item on the source side is described by its target codec, not its source.
    if (d->mode == Source && item->state() == VideoItem::History) {
        // A history card shows the file that was written, from the item's
        // stored target: the same before and after a restart, whenever the
        // output's probe ends.
        const bool video = item->writesVideo();
        d->labels[0]->setText(formatNameUpper(target.format()));
        d->labels[1]->setText(video ? formatResolution(target.resolution()) : Blank);
        d->labels[2]->setText(formatDuration(item->trimmedDuration()));
        const QFileInfo output(item->targetFilePath());
        // A missing output file leaves the size cell blank instead of showing a size.
        d->labels[3]->setText(output.isFile() ? formatFileSize(output.size()) : Blank);
        d->formatCell()->setIcon(video ? FormatIcon : MusicIcon);
        return;
    }
    if (d->mode == Source) {
        d->labels[0]->setText(formatNameUpper(source.format()));
        d->labels[1]->setText(formatResolution(source.resolution()));
        d->labels[2]->setText(formatDuration(item->duration()));
        d->labels[3]->setText(formatFileSize(item->sourceFileInfo().size()));
        // A source without a resolution is treated as audio.
        d->formatCell()->setIcon(source.resolution().isEmpty() ? MusicIcon : FormatIcon);
        return;
    }

    const bool audio = hasAudio(source);
    const bool video = !source.resolution().isEmpty();
    // Chosen from what the source holds: a 1920x1080 source at 48000 Hz, 2 channels, gets
    // AllFormats; with 0 channels, VideoFormats; with neither, filter stays 0.
    int filter = 0;
    if (audio && video)
        filter = FormatsCombo::AllFormats;
    else if (video)
        filter = FormatsCombo::VideoFormats;
    else if (audio)
        filter = FormatsCombo::AudioFormats;
    d->formats->setFormatsFilter(filter);
    d->formats->setFormat(target.format());
    // Runs after setFormat so it only writes text when the combo ended up with no format.
    d->showTargetFormat(target.format());
    d->showTargetIcon(target.format(), source);
    // A target without a picture has no frame size, whatever size the
    // record still carries from the source.
    d->resolutions->setResolution(item->writesVideo() ? target.resolution() : QSize());
    // The target block shows the trimmed length, not the source's full duration.
    d->duration->setText(formatDuration(item->trimmedDuration()));
    // In every state, not only the editable ones: a card first made during a
    // batch has shown no level before.
    d->compression->setLevel(item->compressionLevel());
}

void CardMetainfo::onTargetFormatChanged(const QString &format)
{
    const VideoItemPtr item = videoItem();
    if (!item)
        return;
    // Recomputes the same rules as at attach, plus the target's video codec: switching to an
    // audio-only format, or to a target with no video codec name, disables resolution and
    // compression.
    const bool audio = ContainerFormats::isAudioOnly(format);
    const bool noVideoSource = item->sourceCodecInfo()->resolution().isEmpty();
    const bool noVideoCodec = item->targetCodecInfo()->videoCodecName().isEmpty();
    d->showTargetIcon(format, *item->sourceCodecInfo());
    // The resolution cell is emptied whenever no video is written, even if the target record still
    // holds a size.
    if (noVideoCodec || !item->writesVideo())
        d->resolutions->setResolution(QSize());
    else
        d->resolutions->setResolution(item->targetCodecInfo()->resolution());
    const bool editable = !audio && !noVideoSource && !noVideoCodec;
    d->resolutions->setEnabled(editable);
    d->compression->setEnabled(editable);
}

void CardMetainfo::onSourceResolutionChanged()
{
    const VideoItemPtr item = videoItem();
    if (!item)
        return;
    // Quarter-turn rotations pass true: 90 or 270 give 90 % 180 != 0, while 0 and 180 give false.
    d->resolutions->fill(item->sourceCodecInfo()->resolution(), item->rotation() % 180 != 0);
}

// Draws the frame first so the bars lie on top, and only while the placeholder flag is set.
void CardMetainfo::paintEvent(QPaintEvent *event)
{
    KelFrame::paintEvent(event);
    if (!d->placeholder)
        return;
    KelPaintContext ctx(this);
    QPainter *painter = ctx.painter();
    painter->setPen(Qt::NoPen);
    painter->setBrush(kelStyle()->color(Style::CL_Gray_8));
    painter->setRenderHint(QPainter::Antialiasing);
    for (QWidget *cell : qAsConst(d->cells)) {
        // Each bar is the cell inset 32 px left and right and 9 px top and bottom: a 150x30 cell
        // gives an 86x12 bar, snapped to device pixels.
        const QRectF bar
                = KelPainting::snapRectToPixels(QRectF(cell->geometry()).adjusted(32, 9, -32, -9),
                                                ctx.devicePixelRatio());
        // Cells too small for the inset give an empty rectangle and get no bar.
        if (!bar.isEmpty())
            painter->drawRoundedRect(bar, 2, 2);
    }
}

#include "moc_cardmetainfo.cpp"
