/*
 * Shows one entry of the conversion list as a card that mirrors a watched VideoItem: a thumbnail,
 * a top row with the editable name and tools, a middle row with source and target info and the
 * convert or run buttons, and a bottom row with trim, subtitles, watermark, audio, progress and
 * messages. Building is deferred: an unbuilt card answers size queries from hints that a complete
 * card of the same item state recorded, and builds on prepareForView(), on an unknown hint or
 * after an unexpected paint. Once built, videoItemAttached() routes the item's signals to the
 * Private update methods.
 */
#include "ui/mainwindow/card.h"

#include "datamodel/codecinfo.h"
#include "painting/kelicon.h"
#include "styles/kelstyle.h"
#include "ui/dialoglaunch.h"
#include "ui/mainwindow/cardmetainfo.h"
#include "ui/mainwindow/cardresources.h"
#include "ui/mainwindow/cardthumbnail.h"
#include "ui/mainwindow/thumbicon.h"
#include "ui/progressbar.h"
#include "ui/style.h"
#include "ui/ui.h"
#include "ui/widgets/editablelabel.h"
#include "widgets/keliconlabel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QModelIndex>
#include <QPointer>
#include <QTime>

namespace {

// Translation context shared by every string of the card.
const char Context[] = "MainWindow_Card";
// Separates the bottom trim button's 'Trim' and 'Trimmed' labels from other strings with the same
// text.
const char TrimDisambiguation[] = "Bottom row 'Trim' button";
// Longer watermark text is cut and ends in '...'; e.g. a 130-character text shows its first 100
// characters plus '...'.
constexpr int WatermarkTextLimit = 100;
// The last second of a day: a QTime holds no more.
constexpr qint64 MaxShownMs = 24 * 60 * 60 * 1000 - 1000;

// A null disambiguation translates the text on its own; a given one separates equal source strings
// in the context.
QString cardText(const char *text, const char *disambiguation = nullptr)
{
    return QCoreApplication::translate(Context, text, disambiguation);
}

// Null when kelUi() is absent or is not a Ui; every caller in this file checks for null before
// use.
Ui *appUi()
{
    return dynamic_cast<Ui *>(kelUi());
}

// A plain widget holding a horizontal box without margins.
QWidget *makeBox(QWidget *parent, int spacing, const char *objectName = nullptr)
{
    auto *box = new QWidget(parent);
    // A null objectName leaves the box unnamed.
    if (objectName)
        box->setObjectName(QLatin1String(objectName));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

// Valid only for boxes made by makeBox(), whose layout is a QHBoxLayout; the static_cast is not
// checked.
QHBoxLayout *boxLayout(QWidget *box)
{
    return static_cast<QHBoxLayout *>(box->layout());
}

// The icon is a resource path; an empty string gives a button without an icon.
KelButton *makeButton(int styleId, const char *icon, QWidget *parent, const char *objectName)
{
    auto *button = new KelButton(styleId, QLatin1String(icon), parent);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

// Showing a child makes Qt activate every visible ancestor's layout at once:
// in a list of many cards, the whole list on each state change. The parent's
// layout is held back while the card changes and lays out once, on the
// request that the change posts.
class ParentLayoutHold
{
public:
    // Takes the layout only if it was enabled; otherwise holds nothing, so an outer hold or a
    // layout disabled elsewhere is never re-enabled by this one.
    explicit ParentLayoutHold(QWidget *widget)
    {
        // A window has no parent layout to hold.
        QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
        m_layout = parent ? parent->layout() : nullptr;
        if (m_layout && m_layout->isEnabled())
            m_layout->setEnabled(false);
        else
            m_layout = nullptr;
    }
    // Runs at scope exit; the QPointer turns this into nothing if the layout was deleted
    // meanwhile.
    ~ParentLayoutHold()
    {
        if (m_layout)
            m_layout->setEnabled(true);
    }
    ParentLayoutHold(const ParentLayoutHold &) = delete;
    ParentLayoutHold &operator=(const ParentLayoutHold &) = delete;

private:
    QPointer<QLayout> m_layout;
};

// In the user's words; empty when the reason is not known.
QString failReasonText(VideoItem::FailReason reason)
{
    // NoFailure and any value outside the listed cases fall through to an empty string, which
    // updateMessage() turns into a bare 'Convert failed'.
    switch (reason) {
    case VideoItem::NoTargetFormat:
        return cardText("no output format is chosen");
    case VideoItem::SourceMissing:
        return cardText("the source file is gone");
    case VideoItem::OutputFolderNotWritable:
        return cardText("the output folder is not writable");
    case VideoItem::ConverterFailed:
        return cardText("the converter could not convert this file");
    case VideoItem::ConverterLost:
        return cardText("the converter stopped unexpectedly");
    case VideoItem::NoFailure:
        break;
    }
    return QString();
}

// Converted and History items have an output file; for every other state the card's actions point
// at the source file.
bool showsOutput(VideoItem::State state)
{
    return state == VideoItem::Converted || state == VideoItem::History;
}

// A main button may carry a file's thumbnail, which is no icon of the
// provider: re-styling must keep it instead of looking it up by name.
class PropMainButton : public KelButton
{
public:
    PropMainButton(const char *icon, QWidget *parent)
        : KelButton(Style::WT_Card_Prop, QLatin1String(icon), parent)
    { }

    void applyStyle() override
    {
        // With a ThumbIcon set, the style is applied with an empty icon name so the picture stays;
        // otherwise the usual lookup replaces the icon by name.
        if (hasStyleId() && dynamic_cast<ThumbIcon *>(icon())) {
            kelStyle()->applyButtonStyle(this, styleId(), QString());
            return;
        }
        KelButton::applyStyle();
    }
};

// The size and minimum size of a complete card, by its item's state (-1
// without an item), as complete cards last computed them: what a card that
// is not built yet takes in the list. Cards of one state differ only in
// width, which the list sets.
using SizeHints = std::pair<QSize, QSize>;
// One table for every card, filled by sizeHints() whenever a built card is measured and read by
// unbuilt ones; the latest measurement of a state overwrites the earlier one.
QHash<int, SizeHints> &completeSizeHints()
{
    static QHash<int, SizeHints> hints;
    return hints;
}

// The encoded picture when there is one, else the decoded one the item holds.
void showThumbnail(CardThumbnail *thumbnail, const VideoItem *item)
{
    // Non-empty encoded data wins over the decoded image.
    const QByteArray data = item->thumbnailData();
    if (data.isEmpty())
        thumbnail->setImage(item->thumbnail());
    else
        thumbnail->setImageData(data);
}

} // namespace

class Card::ExtraPropButton : public QWidget
{
public:
    // The main button takes all spare width; the extra button sits one pixel to its right and
    // stays hidden until show() marks the value as set.
    ExtraPropButton(const char *mainIcon, const char *extraIcon, const char *objectName,
                    QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QLatin1String(objectName));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        mainButton = new PropMainButton(mainIcon, this);
        mainButton->setObjectName(QStringLiteral("MainButton"));
        extraButton = makeButton(Style::WT_Card_Prop_Extra, extraIcon, this, "ExtraButton");
        extraButton->hide();
        layout->addWidget(mainButton, 1);
        layout->addWidget(extraButton);
        setMinimumWidth(220);
    }

    // WT_Card_Prop_Set marks a value as set.
    void show(bool isSet, const QString &text)
    {
        mainButton->setStyleId(isSet ? Style::WT_Card_Prop_Set : Style::WT_Card_Prop);
        mainButton->setText(text);
        // The extra button (reset or settings) is offered only for a set value.
        extraButton->setVisible(isSet);
    }

    KelButton *mainButton = nullptr;
    KelButton *extraButton = nullptr;
};

class Card::TopRow : public QWidget
{
public:
    explicit TopRow(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("TopRow"));
        auto *layout = new QHBoxLayout(this);
        // The top margin of the title row is larger than the middle row's, which has none.
        layout->setContentsMargins(16, 12, 10, 8);
        layout->setSpacing(16);

        title = new EditableLabel(Style::WT_LineEdit_Title, this);
        title->setObjectName(QStringLiteral("Title"));
        title->setMaxLength(255);
        title->setAcceptDrops(false);
        // The pencil is shown only while the title can be edited and has no focus; updatePencil()
        // keeps that rule.
        editIcon = title->addButton(QStringLiteral(":/svg/edit.svg"));

        tools = makeBox(this, 8);
        boxLayout(tools)->setContentsMargins(0, 0, 0, 2);
        tools->setFixedHeight(38);
        settings = makeButton(Style::WT_Button_Tool_36, ":/svg/settings.svg", tools, "TopSettings");
        folder = makeButton(Style::WT_Button_Tool_36, ":/svg/folder1.svg", tools, "TopFolder");
        cross = makeButton(Style::WT_Button_Tool_36, ":/svg/close.svg", tools, "TopCross");
        for (KelButton *button : {settings, folder, cross})
            boxLayout(tools)->addWidget(button);

        layout->addWidget(title, 0, Qt::AlignBottom);
        layout->addStretch();
        layout->addWidget(tools);

        // Focus changes hide or show the pencil.
        QObject::connect(title, &KelLineEdit::focused, this, [this] { updatePencil(); });
        QObject::connect(title, &KelLineEdit::focusLost, this, [this] { updatePencil(); });
    }

    // Only imported items can be renamed or given settings; in every other state the title is
    // disabled and the three tools hidden.
    void updateForState(VideoItem::State state)
    {
        const bool imported = state == VideoItem::Imported;
        title->setEnabled(imported);
        for (KelButton *button : {settings, folder, cross})
            button->setVisible(imported);
        updatePencil();
    }

    // isEnabledTo(this) ignores whether the row or the card is enabled, so the pencil follows the
    // title's own state even while the card is disabled for want of an item.
    void updatePencil() { editIcon->setVisible(title->isEnabledTo(this) && !title->hasFocus()); }

    EditableLabel *title = nullptr;
    KelButton *settings = nullptr;
    KelButton *folder = nullptr;
    KelButton *cross = nullptr;
    QWidget *tools = nullptr;
    KelButton *editIcon = nullptr;
};

class Card::MidRow : public QWidget
{
public:
    // Follows the theme: a lighter arrow on the dark one.
    class ArrowIcon : public KelIconLabel
    {
    public:
        // A style id of -1 and no colorizing: the chosen SVG keeps its own colours; applyStyle()
        // picks the file at once and again whenever the style is re-applied.
        explicit ArrowIcon(QWidget *parent) : KelIconLabel(-1, parent)
        {
            setObjectName(QStringLiteral("Arrow"));
            setFixedSize(48, 40);
            setColorizeIcon(false);
            applyStyle();
        }

        void applyStyle() override
        {
            // Without a style the light arrow is used.
            const bool dark = kelStyle() && kelStyle()->isDarkTheme();
            setIcon(dark ? QStringLiteral(":/svg/card-arrow-dark.svg")
                         : QStringLiteral(":/svg/card-arrow-light.svg"));
        }
    };

    explicit MidRow(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("MidRow"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 0, 24, 0);
        layout->setSpacing(8);

        sourceInfo = new CardMetainfo(CardMetainfo::Source, this);
        sourceInfo->setObjectName(QStringLiteral("MidSourceInfo"));
        targetInfo = new CardMetainfo(CardMetainfo::Target, this);
        targetInfo->setObjectName(QStringLiteral("MidTargetInfo"));
        // The target info and arrow keep their space when hidden for History items, so the source
        // info does not stretch over it.
        keepSizeWhenHidden(targetInfo);
        arrow = new ArrowIcon(this);
        keepSizeWhenHidden(arrow);

        // Both boxes share a minimum width of 200, and only one is visible at a time, so swapping
        // them does not move the info columns.
        convertBox = makeBox(this, 0, "MidConvertButtonBox");
        convertBox->setMinimumWidth(200);
        // No icon; translateUi() sets the text.
        convert = makeButton(Style::WT_Button_Push_Accent_Outline_48, "", convertBox, "MidConvert");
        boxLayout(convertBox)->addWidget(convert);

        toolButtons = makeBox(this, 8, "MidToolButtons");
        toolButtons->setMinimumWidth(200);
        restart = makeButton(Style::WT_Button_Push_Gray_Filled_48, ":/svg/restart.svg", toolButtons,
                             "MidRestart");
        pause = makeButton(Style::WT_Button_Push_Gray_Filled_48, ":/svg/card-pause.svg",
                           toolButtons, "MidPause");
        // Checkable: its checked state mirrors the item's paused flag in both directions.
        pause->setCheckable(true);
        folder = makeButton(Style::WT_Button_Push_Gray_Filled_48, ":/svg/folder1.svg", toolButtons,
                            "MidFolder");
        cross = makeButton(Style::WT_Button_Push_Gray_Filled_48, ":/svg/close.svg", toolButtons,
                           "MidCross");
        // The stretch keeps the visible tool buttons right-aligned whatever subset is shown.
        boxLayout(toolButtons)->addStretch();
        for (KelButton *button : {restart, pause, folder, cross})
            boxLayout(toolButtons)->addWidget(button);

        layout->addWidget(sourceInfo, 1);
        layout->addWidget(arrow);
        layout->addWidget(targetInfo, 1);
        layout->addSpacing(16);
        layout->addWidget(convertBox, 0, Qt::AlignVCenter);
        layout->addWidget(toolButtons, 0, Qt::AlignVCenter);
    }

    void updateForState(VideoItem::State state)
    {
        // Hidden before the other is shown, so that the row never asks for both.
        if (state == VideoItem::Imported) {
            toolButtons->hide();
            convertBox->show();
        } else {
            convertBox->hide();
            // Restart for failed or converted items, pause while scheduled or converting, folder
            // for items with output, cross in every non-imported state.
            restart->setVisible(state == VideoItem::ConvertFailed || state == VideoItem::Converted);
            pause->setVisible(state == VideoItem::Scheduled || state == VideoItem::Converting);
            folder->setVisible(state == VideoItem::Converted || state == VideoItem::History);
            cross->show();
            toolButtons->show();
        }
        // History items show only their source side.
        const bool inHistory = state == VideoItem::History;
        arrow->setVisible(!inHistory);
        targetInfo->setVisible(!inHistory);
    }

    static void keepSizeWhenHidden(QWidget *widget)
    {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }

    CardMetainfo *sourceInfo = nullptr;
    CardMetainfo *targetInfo = nullptr;
    KelButton *convert = nullptr;
    KelButton *restart = nullptr;
    KelButton *pause = nullptr;
    KelButton *folder = nullptr;
    KelButton *cross = nullptr;
    ArrowIcon *arrow = nullptr;
    QWidget *convertBox = nullptr;
    QWidget *toolButtons = nullptr;
};

class Card::BottomRow : public QWidget
{
public:
    explicit BottomRow(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("BottomRow"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 16, 18, 0);
        layout->setSpacing(16);

        extraBox = makeBox(this, 16, "BottomExtra");
        trim = new ExtraPropButton(":/svg/trim.svg", ":/svg/settings.svg", "BottomTrim", extraBox);
        // At least as wide as the card thumbnail.
        trim->setMinimumWidth(kelStyle()->size(Style::SZ_Card_Thumbnail).width());
        subtitles = new ExtraPropButton(":/svg/subtitles.svg", ":/svg/close.svg", "BottomSubtitles",
                                        extraBox);
        watermark = new ExtraPropButton(":/svg/watermark.svg", ":/svg/close.svg", "BottomWatermark",
                                        extraBox);
        // A check box for the item's useAudio flag; translateUi() sets its label.
        audio = new KelButton(KelStyle::WT_CheckBox, extraBox);
        audio->setCheckable(true);
        QHBoxLayout *extra = boxLayout(extraBox);
        extra->addWidget(trim);
        extra->addWidget(subtitles);
        extra->addWidget(watermark);
        extra->addSpacing(18);
        extra->addWidget(audio);
        extra->addStretch(1);

        progress = new ProgressBar(this);
        progress->setObjectName(QStringLiteral("BottomProgress"));
        message = new KelIconLabel(Style::WT_Card_Message_Success, this);
        message->setObjectName(QStringLiteral("BottomMessage"));
        // Kept out of the layout: it is the 24x24 picture that updateWatermark() puts on the
        // watermark button for an image watermark.
        watermarkIcon = new ThumbIcon(QSize(24, 24), this);

        layout->addWidget(extraBox);
        layout->addWidget(progress);
        layout->addWidget(message, 0, Qt::AlignBottom);
    }

    // Extras only while imported; progress while importing, scheduled or converting; the message
    // after a failed import, a failed conversion or success; History shows none of them.
    void updateForState(VideoItem::State state)
    {
        extraBox->setVisible(state == VideoItem::Imported);
        progress->setVisible(state == VideoItem::Importing || state == VideoItem::Scheduled
                             || state == VideoItem::Converting);
        message->setVisible(state == VideoItem::ImportFailed || state == VideoItem::ConvertFailed
                            || state == VideoItem::Converted);
    }

    QWidget *extraBox = nullptr;
    ExtraPropButton *trim = nullptr;
    ExtraPropButton *subtitles = nullptr;
    ExtraPropButton *watermark = nullptr;
    KelButton *audio = nullptr;
    ProgressBar *progress = nullptr;
    KelIconLabel *message = nullptr;
    ThumbIcon *watermarkIcon = nullptr;
};

class Card::Private
{
public:
    explicit Private(Card *q) : q(q) { }

    // topRow marks the built state; build() creates it together with the other rows.
    bool isBuilt() const { return topRow; }
    void build();
    int sizeKey() const;
    SizeHints sizeHints();
    void followStateUnbuilt();
    void connectButtons();
    void removeItem();
    void showItemFile(bool inFolder);

    void updateTopRow(VideoItem::State state);
    void updateMidRow(VideoItem::State state);
    void updateBottomRow(VideoItem::State state);
    void updateProgress();
    void updateMessage();
    void updateTooltips();
    void updateTrim();
    void updateSubtitles();
    void updateWatermark();
    void updateCapabilities();
    void updateAudio(bool supported);

    Card *const q;
    // Null until build(); the update methods dereference them, so they run only on a built card,
    // through videoItemAttached(), translateUi() and the connections made after building.
    CardThumbnail *thumbnail = nullptr;
    TopRow *topRow = nullptr;
    MidRow *midRow = nullptr;
    BottomRow *bottomRow = nullptr;
    // The size the layout was last given while not built.
    QSize unbuiltSizeHint;
    // Set once when a paint of an unbuilt card posts a build, so several paints post a single one.
    bool buildPosted = false;
};

Card::Card(QWidget *parent, Construction construction)
    : KelButton(Style::WT_Card, parent), d(std::make_unique<Private>(this))
{
    initCardResources();
    setObjectName(QStringLiteral("Card"));
    setFocusPolicy(Qt::ClickFocus);
    // Clicking into the card gives it focus, which checks it.
    connect(this, &KelWidget::focused, this, [this] { setChecked(true); });
    setEnabled(false);
    if (construction == Complete)
        d->build();
}

Card::~Card() = default;

void Card::Private::build()
{
    // A second call does nothing, so every caller may call it freely.
    if (isBuilt())
        return;
    thumbnail = new CardThumbnail(q);
    thumbnail->setObjectName(QStringLiteral("Thumbnail"));
    topRow = new TopRow(q);
    midRow = new MidRow(q);
    bottomRow = new BottomRow(q);

    // The thumbnail spans the top and middle rows in column 0; the bottom row spans both columns
    // below them.
    auto *grid = new QGridLayout(q);
    grid->setContentsMargins(18, 0, 0, 18);
    grid->setSpacing(0);
    grid->addWidget(thumbnail, 0, 0, 2, 1, Qt::AlignBottom);
    grid->addWidget(topRow, 0, 1);
    grid->addWidget(midRow, 1, 1);
    grid->addWidget(bottomRow, 2, 0, 1, 2);

    connectButtons();
    // Needs the rows to exist; besides fixed texts it runs the update methods, which skip their
    // work while no item is watched.
    q->translateUi();
    // An item set before building was only watched; the infos now get it, and videoItemAttached()
    // takes its built path. The unbuilt stateChanged connection stays, but followStateUnbuilt()
    // then returns at once.
    if (const VideoItemPtr item = q->videoItem()) {
        midRow->sourceInfo->setVideoItem(item);
        midRow->targetInfo->setVideoItem(item);
        q->videoItemAttached(item);
    }
    // Styled now, so that the card measures as it will be shown; children
    // made after the card was shown wait for their own show.
    const bool shown = q->isVisible();
    for (QWidget *part : {static_cast<QWidget *>(thumbnail), static_cast<QWidget *>(topRow),
                          static_cast<QWidget *>(midRow), static_cast<QWidget *>(bottomRow)}) {
        part->ensurePolished();
        if (shown)
            part->show();
    }
    // The measured size may now differ from the cached hint, so the layout must ask again.
    q->updateGeometry();
}

// -1 without an item, else the state's integer value; e.g. every Converting card shares one key.
int Card::Private::sizeKey() const
{
    const VideoItemPtr item = q->videoItem();
    return item ? int(item->state()) : -1;
}

// An unbuilt card with a cached hint returns it and records the size it handed out, for
// followStateUnbuilt(); with none it builds and measures. A built card measures and overwrites the
// cached entry for its state.
SizeHints Card::Private::sizeHints()
{
    const int key = sizeKey();
    if (!isBuilt()) {
        const auto known = completeSizeHints().constFind(key);
        if (known != completeSizeHints().constEnd()) {
            unbuiltSizeHint = known->first;
            return *known;
        }
        // The first card of its state to be measured measures for all.
        build();
    }
    // QWidget's own versions are called, since Card's overrides lead back here.
    const SizeHints hints{q->QWidget::sizeHint(), q->QWidget::minimumSizeHint()};
    completeSizeHints().insert(key, hints);
    return hints;
}

// After a state change of an unbuilt card, asks for a new layout only when the new state has no
// cached hint or its size differs from the hint last given; e.g. Imported and Converting hints of
// equal size cause no relayout.
void Card::Private::followStateUnbuilt()
{
    if (isBuilt())
        return;
    const auto known = completeSizeHints().constFind(sizeKey());
    if (known == completeSizeHints().constEnd() || known->first != unbuiltSizeHint)
        q->updateGeometry();
}

void Card::prepareForView()
{
    // Builds now; nothing happens on an already built card.
    d->build();
}

bool Card::event(QEvent *event)
{
    // Painted before the list prepared it (a row the list does not know
    // of): it is built on the next pass and painted again.
    if (event->type() == QEvent::Paint && !d->isBuilt() && !d->buildPosted) {
        // Posted once: the queued call builds after this paint and asks for a repaint that shows
        // the real contents.
        d->buildPosted = true;
        QMetaObject::invokeMethod(
                this,
                [this] {
                    d->build();
                    update();
                },
                Qt::QueuedConnection);
    }
    return KelButton::event(event);
}

void Card::setVideoItem(VideoItemPtr item)
{
    // Watched through the base class first; an unbuilt card passes the item to its infos later, in
    // build().
    VideoItemWatcher::setVideoItem(item);
    // No item, no interaction.
    setEnabled(!item.isNull());
    if (!d->isBuilt())
        return;
    d->midRow->sourceInfo->setVideoItem(item);
    d->midRow->targetInfo->setVideoItem(item);
}

void Card::setIndex(const QModelIndex &index)
{
    // The item comes from the model's Qt::UserRole data; an index without one gives a null item
    // and disables the card.
    setVideoItem(index.data(Qt::UserRole).value<VideoItemPtr>());
}

void Card::reset()
{
    setVideoItem(VideoItemPtr());
}

void Card::layoutIdChanged(int id)
{
    Q_UNUSED(id)
}

QSize Card::sizeHint() const
{
    // Both hints come from sizeHints(), which builds the card on the first query of a state that
    // has no cached hint.
    return d->sizeHints().first;
}

QSize Card::minimumSizeHint() const
{
    return d->sizeHints().second;
}

void Card::Private::connectButtons()
{
    // Wires each control once, at build time. Each handler looks up the item when it fires, so a
    // card given another item acts on the new one, and a card without an item does nothing.
    TopRow *top = topRow;
    MidRow *mid = midRow;
    BottomRow *bottom = bottomRow;
    // Runs action with the watched item; nothing without one.
    auto withItem = [this](auto action) {
        return [this, action] {
            if (const VideoItemPtr item = q->videoItem())
                action(item);
        };
    };

    // The thumbnail opens the file itself; both folder buttons open its folder.
    QObject::connect(thumbnail, &KelButton::clicked, q, [this] { showItemFile(false); });
    // Commits the name when editing ends, not on each keystroke.
    QObject::connect(top->title, &QLineEdit::editingFinished, q,
                     withItem([top](const VideoItemPtr &item) {
                         item->setTargetName(top->title->text());
                     }));
    QObject::connect(top->settings, &KelButton::clicked, q, withItem([](const VideoItemPtr &item) {
                         if (Ui *ui = appUi())
                             ui->showTargetCodecDialog(item);
                     }));
    for (KelButton *folder : {top->folder, mid->folder})
        QObject::connect(folder, &KelButton::clicked, q, [this] { showItemFile(true); });
    for (KelButton *cross : {top->cross, mid->cross})
        QObject::connect(cross, &KelButton::clicked, q, [this] { removeItem(); });

    const auto showTrimDialog = withItem([](const VideoItemPtr &item) {
        if (Ui *ui = appUi())
            ui->showTrimDialog(item);
    });
    // The target info's trim link and both trim buttons open the same dialog.
    QObject::connect(mid->targetInfo, &CardMetainfo::trimClicked, q, showTrimDialog);
    QObject::connect(bottom->trim->mainButton, &KelButton::clicked, q, showTrimDialog);
    QObject::connect(bottom->trim->extraButton, &KelButton::clicked, q, showTrimDialog);

    QObject::connect(mid->convert, &KelButton::clicked, q,
                     withItem([](const VideoItemPtr &item) { emit item->convertClicked(); }));
    QObject::connect(mid->pause, &KelButton::toggled, q, [this](bool checked) {
        if (const VideoItemPtr item = q->videoItem())
            item->setPaused(checked);
    });
    // Restart only acts from ConvertFailed or Converted, sending the item back to Imported; those
    // are also the only states that show the button.
    QObject::connect(mid->restart, &KelButton::clicked, q, withItem([](const VideoItemPtr &item) {
                         const VideoItem::State state = item->state();
                         if (state == VideoItem::ConvertFailed || state == VideoItem::Converted)
                             item->setState(VideoItem::Imported);
                     }));

    QObject::connect(bottom->subtitles->mainButton, &KelButton::clicked, q,
                     withItem([](const VideoItemPtr &item) {
                         if (Ui *ui = appUi())
                             ui->showSubtitlesDialog(item);
                     }));
    // The extra buttons reset subtitles or watermark by setting a null object.
    QObject::connect(bottom->subtitles->extraButton, &KelButton::clicked, q,
                     withItem([](const VideoItemPtr &item) { item->setSubtitles(PipObjectPtr()); }));
    QObject::connect(bottom->watermark->mainButton, &KelButton::clicked, q,
                     withItem([](const VideoItemPtr &item) {
                         if (Ui *ui = appUi())
                             ui->showWatermarkDialog(item);
                     }));
    QObject::connect(bottom->watermark->extraButton, &KelButton::clicked, q,
                     withItem([](const VideoItemPtr &item) { item->setWatermark(PipObjectPtr()); }));
    QObject::connect(bottom->audio, &KelButton::toggled, q, [this](bool checked) {
        if (const VideoItemPtr item = q->videoItem())
            item->setUseAudio(checked);
    });

    // Focusing the title selects the card, as clicking the card does.
    QObject::connect(top->title, &KelLineEdit::focused, q, [this] { q->setChecked(true); });
}

void Card::videoItemAttached(VideoItemPtr item)
{
    VideoItem *it = item.data();
    // Unbuilt, only a state watcher is kept, to refresh the cached size; the full set follows once
    // build() calls this again.
    if (!d->isBuilt()) {
        addConnection(
                connect(it, &VideoItem::stateChanged, this, [this] { d->followStateUnbuilt(); }));
        return;
    }
    TopRow *top = d->topRow;
    MidRow *mid = d->midRow;
    BottomRow *bottom = d->bottomRow;
    CardThumbnail *thumbnail = d->thumbnail;

    // Row visibility changes under a ParentLayoutHold, so the list lays out once instead of once
    // per widget shown or hidden.
    addConnection(connect(it, &VideoItem::stateChanged, this, [this](VideoItem::State state) {
        const ParentLayoutHold hold(this);
        d->updateTopRow(state);
        d->updateMidRow(state);
        d->updateBottomRow(state);
        d->updateProgress();
        d->updateMessage();
        d->updateTooltips();
    }));
    // One connection passes the new path; the next shows the item's current picture.
    addConnection(connect(it, &VideoItem::thumbnailChanged, thumbnail, &CardThumbnail::setPath));
    addConnection(connect(it, &VideoItem::thumbnailChanged, this,
                          [thumbnail, it] { showThumbnail(thumbnail, it); }));
    // The thumbnail is clickable only from Imported on in the state enum's order.
    addConnection(connect(it, &VideoItem::stateChanged, this, [thumbnail](VideoItem::State state) {
        thumbnail->setEnabled(state >= VideoItem::Imported);
    }));
    addConnection(connect(it, &VideoItem::targetNameChanged, top->title, &QLineEdit::setText));
    addConnection(connect(it, &VideoItem::trimChanged, this, [this] { d->updateTrim(); }));
    addConnection(connect(it, &VideoItem::subtitlesChanged, this, [this] { d->updateSubtitles(); }));
    addConnection(connect(it, &VideoItem::watermarkChanged, this, [this] { d->updateWatermark(); }));
    addConnection(connect(it, &VideoItem::pausedChanged, mid->pause, &KelButton::setCheckedState));
    addConnection(connect(it, &VideoItem::pausedChanged, this, [this] { d->updateTooltips(); }));
    addConnection(connect(it, &VideoItem::pausedChanged, this, [this] { d->updateProgress(); }));
    addConnection(connect(it, &VideoItem::progressChanged, this, [this] { d->updateProgress(); }));
    addConnection(connect(it, &VideoItem::supportAudioChanged, this,
                          [this](bool supported) { d->updateAudio(supported); }));
    addConnection(
            connect(it, &VideoItem::useAudioChanged, bottom->audio, &KelButton::setCheckedState));
    // A change of the target format re-checks what the card offers, such as the convert button.
    addConnection(connect(item->targetCodecInfo().data(), &CodecInfo::formatChanged, this,
                          [this] { d->updateCapabilities(); }));

    // Fills the whole card from the item's current values, as the handlers above do on change.
    const VideoItem::State state = item->state();
    d->updateTopRow(state);
    d->updateMidRow(state);
    d->updateBottomRow(state);
    showThumbnail(thumbnail, it);
    // A stored item's picture is read now that its card is shown.
    item->loadThumbnail();
    top->title->setText(item->targetName());
    // Shows the start of the name rather than its end.
    top->title->setCursorPosition(0);
    mid->pause->setCheckedState(item->isPaused());
    d->updateProgress();
    d->updateMessage();
    d->updateTooltips();
    d->updateTrim();
    d->updateSubtitles();
    d->updateWatermark();
    d->updateCapabilities();
}

// The cross acts by state: a scheduled or converting item is aborted after confirmation, an
// importing or imported one removed after confirmation, a converted one moved to History without
// asking, and any other removed at once. Without a Ui the confirmations do not run and nothing
// happens.
void Card::Private::removeItem()
{
    const VideoItemPtr item = q->videoItem();
    if (!item)
        return;
    // The title as shown names the item in the question.
    const QString name = topRow->title->text();
    Ui *ui = appUi();
    switch (item->state()) {
    case VideoItem::Scheduled:
    case VideoItem::Converting:
        if (ui && ui->confirmAbortAll(name))
            emit item->abortClicked();
        break;
    case VideoItem::Importing:
    case VideoItem::Imported:
        if (ui && ui->confirmRemove(name, false))
            emit item->removeClicked();
        break;
    case VideoItem::Converted:
        item->setState(VideoItem::History);
        break;
    default:
        emit item->removeClicked();
        break;
    }
}

// Opens the output for Converted or History items and the source otherwise; inFolder opens it in
// the file explorer instead of a suitable app.
void Card::Private::showItemFile(bool inFolder)
{
    const VideoItemPtr item = q->videoItem();
    KelUi *ui = kelUi();
    if (!item || !ui)
        return;
    const QString path = showsOutput(item->state()) ? item->targetFilePath()
                                                    : item->sourceFileInfo().absoluteFilePath();
    if (inFolder)
        ui->openLinkInExplorer(path);
    else
        ui->openLinkInSuitableApp(path);
}

void Card::Private::updateTopRow(VideoItem::State state)
{
    topRow->updateForState(state);
}

void Card::Private::updateMidRow(VideoItem::State state)
{
    midRow->updateForState(state);
}

void Card::Private::updateBottomRow(VideoItem::State state)
{
    bottomRow->updateForState(state);
    thumbnail->setEnabled(state >= VideoItem::Imported);
}

void Card::Private::updateProgress()
{
    const VideoItemPtr item = q->videoItem();
    if (!item)
        return;
    // Progress is set first; an importing item then only switches the bar to its import mode.
    ProgressBar *bar = bottomRow->progress;
    const int progress = item->progress();
    bar->setProgress(progress);
    const VideoItem::State state = item->state();
    if (state == VideoItem::Importing) {
        bar->setImporting();
        return;
    }
    // Set on every update, so that a time of an earlier run never stays.
    // What is left is shown as at least a second: 00:00:00 would read as
    // done.
    const qint64 remaining = progress > 0 ? item->remainingTime() : -1;
    bar->setRemainingTime(
            remaining < 0
                    ? QTime()
                    : QTime::fromMSecsSinceStartOfDay(int(
                            qBound<qint64>(1000, (remaining + 999) / 1000 * 1000, MaxShownMs))));
    // A negative progress is shown as scheduled; any non-zero progress also shows the paused flag.
    if (progress != 0) {
        if (progress < 0)
            bar->setScheduled();
        bar->setPaused(item->isPaused());
    }
    // A Scheduled item shows so even while its progress is zero.
    if (state == VideoItem::Scheduled) {
        bar->setScheduled();
        bar->setPaused(item->isPaused());
    }
}

void Card::Private::updateMessage()
{
    const VideoItemPtr item = q->videoItem();
    if (!item)
        return;
    KelIconLabel *message = bottomRow->message;
    // Cleared first, so a failure's tooltip never stays on a later 'Completed!'.
    message->setToolTip(QString());
    switch (item->state()) {
    case VideoItem::ImportFailed:
        message->setStyleId(Style::WT_Card_Message_Warning);
        message->setText(item->failureReason().isEmpty()
                                 ? cardText("Import failed")
                                 : cardText("Import failed: %1").arg(item->failureReason()));
        // The whole of it where the row is too narrow for the text.
        message->setToolTip(item->failureReason());
        break;
    case VideoItem::ConvertFailed: {
        message->setStyleId(Style::WT_Card_Message_Warning);
        // For ConverterFailed the converter's own detail wins when it has one; otherwise the known
        // reason, e.g. SourceMissing gives 'Convert failed: the source file is gone'.
        const QString reason = item->failReason() == VideoItem::ConverterFailed
                        && !item->failDetail().isEmpty()
                ? item->failDetail()
                : failReasonText(item->failReason());
        message->setText(reason.isEmpty() ? cardText("Convert failed")
                                          : cardText("Convert failed: %1").arg(reason));
        // The whole of it where the row is too narrow for the text.
        message->setToolTip(reason);
        break;
    }
    case VideoItem::Converted:
        message->setStyleId(Style::WT_Card_Message_Success);
        message->setText(cardText("Completed!"));
        break;
    // Other states hide the message in updateForState(), so its text is left as it was.
    default:
        break;
    }
}

void Card::Private::updateTooltips()
{
    const VideoItemPtr item = q->videoItem();
    MidRow *mid = midRow;
    // While converting the cross stops and the pause tooltip follows the paused flag; in other
    // states the cross removes and the pause tooltip is left unchanged.
    if (item && item->state() == VideoItem::Converting) {
        mid->cross->setToolTip(cardText("Stop"));
        mid->pause->setToolTip(item->isPaused() ? cardText("Resume") : cardText("Pause"));
    } else {
        mid->cross->setToolTip(cardText("Remove from queue"));
    }
}

void Card::Private::updateTrim()
{
    const VideoItemPtr item = q->videoItem();
    // Without an item the button shows as unset.
    const bool trimmed = item && item->isTrimmed();
    bottomRow->trim->show(trimmed,
                          trimmed ? cardText("Trimmed", TrimDisambiguation)
                                  : cardText("Trim", TrimDisambiguation));
}

void Card::Private::updateSubtitles()
{
    const VideoItemPtr item = q->videoItem();
    const PipObjectPtr subtitles = item ? item->subtitles() : PipObjectPtr();
    // A set subtitle shows its file name instead of the label.
    bottomRow->subtitles->show(!subtitles.isNull(),
                               subtitles ? QFileInfo(subtitles->filePath()).fileName()
                                         : cardText("Subtitles"));
}

void Card::Private::updateWatermark()
{
    const VideoItemPtr item = q->videoItem();
    const PipObjectPtr watermark = item ? item->watermark() : PipObjectPtr();
    BottomRow *bottom = bottomRow;
    KelButton *button = bottom->watermark->mainButton;
    // The plain icon replaces any picture of an earlier image watermark.
    if (!watermark) {
        button->setIcon(":/svg/watermark.svg");
        bottom->watermark->show(false, cardText("Watermark"));
        return;
    }
    // An image watermark puts its picture on the button through watermarkIcon and shows its file
    // name; PropMainButton keeps that picture when restyled.
    if (watermark->type() == PipObject::ImageWatermark) {
        bottom->watermarkIcon->setSource(watermark->filePath());
        button->setIcon(bottom->watermarkIcon);
        bottom->watermark->show(true, QFileInfo(watermark->filePath()).fileName());
        button->update();
        return;
    }
    // A text watermark shows its trimmed text; e.g. 130 characters become the first 100 plus
    // '...'.
    QString text = watermark->text().trimmed();
    if (text.size() > WatermarkTextLimit)
        text = text.left(WatermarkTextLimit) + QStringLiteral("...");
    button->setIcon(":/svg/watermark.svg");
    bottom->watermark->show(true, text);
}

void Card::Private::updateCapabilities()
{
    const VideoItemPtr item = q->videoItem();
    if (!item)
        return;
    BottomRow *bottom = bottomRow;
    // Trim is offered only when isSourceNotSwf() holds; watermark and subtitles only for a source
    // with video.
    bottom->trim->setEnabled(item->isSourceNotSwf());
    const bool video = item->hasVideo();
    bottom->watermark->setEnabled(video);
    bottom->subtitles->setEnabled(video);
    // Shows the user's choice: a format change must not switch the sound
    // back on, nor make an audio-only source switchable.
    const bool audioOnly = DialogLaunch::isAudioOnly(*item->sourceCodecInfo());
    bottom->audio->setCheckedState(item->useAudio());
    bottom->audio->setEnabled(item->supportAudio() && !audioOnly);
    // Without a format the worker would refuse the task: the format cell
    // asks for one.
    const bool hasFormat = !item->targetCodecInfo()->format().isEmpty();
    midRow->convert->setEnabled(hasFormat);
    midRow->convert->setToolTip(hasFormat ? QString() : cardText("Choose an output format first"));
}

void Card::Private::updateAudio(bool supported)
{
    // Runs on a change of the item's audio support: the box is checked when supported or the
    // source is audio-only, and switchable only when supported and not audio-only; e.g. an
    // audio-only source stays checked and locked.
    const VideoItemPtr item = q->videoItem();
    if (!item)
        return;
    KelButton *audio = bottomRow->audio;
    const bool audioOnly = DialogLaunch::isAudioOnly(*item->sourceCodecInfo());
    audio->setCheckedState(supported || audioOnly);
    audio->setEnabled(supported && !audioOnly);
}

void Card::translateUi()
{
    // Unbuilt cards have nothing to translate; build() calls this once the rows exist.
    if (!d->isBuilt())
        return;
    TopRow *top = d->topRow;
    MidRow *mid = d->midRow;
    BottomRow *bottom = d->bottomRow;
    top->title->setToolTip(cardText("Output file name"));
    top->settings->setToolTip(cardText("Advanced settings..."));
    top->folder->setToolTip(cardText("Show source file in explorer"));
    top->cross->setToolTip(cardText("Remove from queue"));
    // Besides fixed texts, the infos and update methods are re-run, because their texts depend on
    // the item and must follow a language change.
    mid->sourceInfo->refresh();
    mid->targetInfo->refresh();
    mid->convert->setText(cardText("Convert"));
    d->updateCapabilities();
    mid->restart->setToolTip(cardText("Restart"));
    mid->folder->setToolTip(cardText("Show"));
    d->updateMessage();
    d->updateTooltips();
    bottom->trim->extraButton->setToolTip(cardText("Reset"));
    d->updateTrim();
    bottom->subtitles->extraButton->setToolTip(cardText("Reset"));
    d->updateSubtitles();
    bottom->watermark->extraButton->setToolTip(cardText("Reset"));
    d->updateWatermark();
    bottom->audio->setText(cardText("Audio"));
    bottom->progress->translateUi();
}

#include "moc_card.cpp"
