/*
 * Builds the main window from the title bar, the header, a stack holding the queue and history
 * card lists, and the footer, then routes signals between these widgets and the application's
 * queue and history models. The models can be null when there is no Application, so every use of
 * them is guarded. Queue counters drive the header badges, the footer and the move of converted
 * items into the history; the lists' row counts drive the queue placard and the Clear history
 * button. The destructor cuts the signals into the window before the child widgets are destroyed.
 */
#include "ui/mainwindow/mainwindow.h"

#include "application.h"
#include "core/appservices.h"
#include "datamodel/historymodel.h"
#include "datamodel/queuemodel.h"
#include "layouts/kellayoutdnd.h"
#include "metrics/usagestatistics.h"
#include "shared/mimedata.h"
#include "styles/kelstyle.h"
#include "ui/mainwindow/cardresources.h"
#include "ui/mainwindow/cardslist.h"
#include "ui/mainwindow/dragicon.h"
#include "ui/mainwindow/dropindicator.h"
#include "ui/mainwindow/mainfooter.h"
#include "ui/mainwindow/mainheader.h"
#include "ui/mainwindow/maintitlebar.h"
#include "ui/style.h"
#include "ui/ui.h"
#include "ui/uilogging.h"
#include "ui/widgets/fontscombo.h"
#include "widgets/kelbutton.h"

#include <kellogger/tracelogger.h>
#include <metrics/metricsender.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// Outside any namespace, as the resource initialiser must be.
static void initMainWindowResources()
{
    // The lambda runs once per process, so creating the window again does not register the
    // resource a second time; initCardResources is still called on every call.
    static const bool initialised = [] {
        Q_INIT_RESOURCE(mainwindow);
        return true;
    }();
    Q_UNUSED(initialised)
    initCardResources();
}

namespace {

const char CardsAreaContext[] = "MainWindow_CardsArea";
constexpr int ClearHistoryStyleId = Style::WT_Button_Bordered_36;
constexpr int PlaceholderMargin = 16;
constexpr int MinimumCentralHeight = 600;

Ui *ui()
{
    return static_cast<Ui *>(kelUi());
}

// A state missing from the map reads as zero, so callers need no presence check.
int count(const VideoItem::StateCountersMap &counters, VideoItem::State state)
{
    return counters.value(state, 0);
}

} // namespace

class MainWindow::Private
{
public:
    // Mirrors which list the stack shows; only onViewModeToggled changes it.
    Enums::ListViewMode viewMode = Enums::Queue;
    MainTitlebar *titlebar = nullptr;
    MainHeader *header = nullptr;
    QStackedWidget *stack = nullptr;
    CardsList *queueList = nullptr;
    CardsList *historyList = nullptr;
    KelButton *clearHistoryButton = nullptr;
    DropIndicator *queuePlaceholder = nullptr;
    MainFooter *footer = nullptr;
    DragIcon *dragIcon = nullptr;
    // Both models are taken from Application and stay null without one.
    QueueModel *queueModel = nullptr;
    HistoryModel *historyModel = nullptr;
};

MainWindow::MainWindow(QWidget *parent)
    : KelWindow(KelStyle::WT_Window,
                KelWindow::Movable | KelWindow::Resizable | KelWindow::MinimizeButton
                        | KelWindow::MaximizeButton | KelWindow::WindowButtons,
                parent, KelWindow::Default, false, QStringLiteral("MainWindow")),
      d(new Private)
{
    TraceLogger trace(Q_FUNC_INFO, QStringLiteral("Create main widnow"));
    initMainWindowResources();
    if (Application *app = application()) {
        d->queueModel = app->queueModel();
        d->historyModel = app->historyModel();
    }
    d->titlebar = new MainTitlebar(this);

    // Reuses the layout the central widget already has when it is a vertical box, and creates one
    // when the cast yields null.
    auto *central = qobject_cast<QVBoxLayout *>(centralWidget()->layout());
    if (!central)
        central = new QVBoxLayout(centralWidget());
    central->setContentsMargins(0, 0, 0, 0);
    central->setSpacing(0);
    d->header = new MainHeader;
    d->stack = new QStackedWidget;
    d->footer = new MainFooter;
    central->addWidget(d->header);
    central->addWidget(d->stack);
    central->addWidget(d->footer);

    // Parented to the window here; adding them to the stack below reparents them to it.
    d->queueList = new CardsList(this);
    d->historyList = new CardsList(this);
    d->stack->addWidget(d->queueList);
    d->stack->addWidget(d->historyList);
    d->stack->setCurrentWidget(d->queueList);

    // The placard is a child of the queue list and follows the list's size through its resized
    // signal, so it covers the whole list area.
    d->queuePlaceholder = new DropIndicator(DropIndicator::Placard, d->queueList);
    d->queuePlaceholder->setContentsMargins(PlaceholderMargin, PlaceholderMargin, PlaceholderMargin,
                                            PlaceholderMargin);
    connect(d->queueList, &KelScrollArea::resized, d->queuePlaceholder,
            qOverload<const QSize &>(&QWidget::resize));
    // The placard depends on both the queue's row count and the drag state, so either change
    // re-runs updateQueuePlaceholder.
    connect(d->queueList, &KelListWidget::rowCountChanged, this,
            [this] { updateQueuePlaceholder(); });

    // The queue keeps every card: its drop marker and creating only the
    // visible cards do not go together.
    d->queueList->setModel(d->queueModel);
    auto *contentLayout = static_cast<QBoxLayout *>(d->queueList->widget()->layout());
    // A fixed 22-pixel spacer above the first queue card; the static cast requires the list's
    // content layout to be a box layout.
    contentLayout->insertItem(0, new QSpacerItem(0, 22, QSizePolicy::Fixed, QSizePolicy::Fixed));

    KelLayoutDnd *dnd = d->queueList->layoutDnd();
    dnd->setLocalMoveEnabled(true);
    dnd->setExternalDropEnabled(true);
    dnd->setDropIndicator(new DropIndicator(DropIndicator::Marker, d->queueList->widget()));
    // An outside drop is accepted only when MimeData::urlsWithFolders finds at least one URL in
    // it; moves inside the list are not filtered.
    dnd->setExternalDropFilter(
            [](const QMimeData *data) { return !MimeData::urlsWithFolders(data).isEmpty(); });

    // The drag icon follows only the queue list's drags; the history list gets no drag setup here.
    d->dragIcon = new DragIcon(this);
    connect(dnd, &KelLayoutDnd::dragStarted, d->dragIcon, &DragIcon::startDrag);
    connect(dnd, &KelLayoutDnd::dragStopped, d->dragIcon, &DragIcon::finish);
    connect(dnd, &KelLayoutDnd::dropAllowedChanged, d->dragIcon, &DragIcon::setDropAllowed);
    connect(dnd, &KelLayoutDnd::dropAllowedChanged, this, [this] { updateQueuePlaceholder(); });

    // History cards are created only as they scroll into view, unlike the queue, which keeps every
    // card.
    d->historyList->setCreateOnlyVisibleItems(true);
    d->historyList->setModel(d->historyModel);
    auto *historyTop = new QHBoxLayout;
    historyTop->setContentsMargins(22, 18, 22, 6);
    d->clearHistoryButton = new KelButton(ClearHistoryStyleId);
    historyTop->addWidget(d->clearHistoryButton);
    // The row with the Clear history button goes at index 0 of the history content, above the
    // first card.
    static_cast<QBoxLayout *>(d->historyList->widget()->layout())->insertLayout(0, historyTop);
    // Sets the starting text, icon and enabled state before any row count change arrives.
    updateClearHistoryButton();
    connect(d->clearHistoryButton, &KelButton::clicked, this, [this] { onClearHistoryClicked(); });
    connect(d->historyList, &KelListWidget::rowCountChanged, this,
            [this] { updateClearHistoryButton(); });

    setBlocked(true);
    FontsCombo::initSharedMenu(this, Style::WT_PopupMenu_List, KelStyle::WT_PopupMenuButton,
                               Style::WT_LineEdit_Search_Underlined);

    // Runs only after every child exists, because it also sizes the stack from the footer's
    // translated size hint.
    translateUi();

    centralWidget()->setMinimumHeight(MinimumCentralHeight);
    restoreSavedGeometry();

    // Seeds the header and footer with the current counts, since countersChanged reports only
    // later changes.
    if (d->queueModel)
        onCountersChanged(d->queueModel->counters());
    d->header->setHistoryCount(d->historyModel ? d->historyModel->rowCount() : 0);
    updateQueuePlaceholder();

    connect(d->header, &MainHeader::viewModeToggled, this,
            [this](Enums::ListViewMode mode) { onViewModeToggled(mode); });
    if (d->queueModel) {
        connect(d->header, &MainHeader::addFiles, d->queueModel, &QueueModel::addNewItems);
    }
    connect(d->footer, &MainFooter::presetClicked, this,
            [this](PresetInfoPointer preset) { onPresetClicked(preset); });
    // Direct connection with the footer as the context object: the queue starts at once, and the
    // connection ends with the footer.
    connect(
            d->footer, &MainFooter::convertAllClicked, d->footer,
            [this] {
                if (d->queueModel)
                    d->queueModel->startAll();
            },
            Qt::DirectConnection);
    connect(d->footer, &MainFooter::abortAllClicked, this, [this] { onAbortAllClicked(); });
    if (d->queueModel) {
        connect(d->footer, &MainFooter::pauseAllToggled, d->queueModel, &QueueModel::pauseAll);
    }
    connect(
            d->footer, &MainFooter::requestShowCurrentItem, d->footer,
            [this] {
                // Scrolls to a card only when the model reports an active item; with none, or
                // without a model, the press does nothing.
                const VideoItemPtr item = d->queueModel ? d->queueModel->activeItem()
                                                        : VideoItemPtr();
                if (item)
                    d->queueList->ensureCardVisible(item->id());
            },
            Qt::DirectConnection);
    if (d->queueModel) {
        connect(d->queueModel, &QueueModel::countersChanged, this,
                [this](const VideoItem::StateCountersMap &counters) {
                    onCountersChanged(counters);
                });
        connect(d->queueModel, &QueueModel::percentProgressChanged, d->footer,
                &MainFooter::setProgress);
        // Through the window, so that the route goes with it.
        connect(d->queueModel, &QueueModel::movedToHistory, this, [this](VideoItemPtr item) {
            if (d->historyModel)
                d->historyModel->addItem(item);
        });
    }
    // The Converted badge follows the history list's row count as the list reports it.
    connect(d->historyList, &KelListWidget::rowCountChanged, d->header,
            &MainHeader::setHistoryCount);
    // After each change of the history list's size its first card is selected again; the list
    // itself is the context, so the destructor has to cut this link separately.
    connect(d->historyList, &KelListWidget::rowCountChanged, d->historyList,
            [this] { d->historyList->selectFirstCard(); });
    // The placard's arrow aims at the Add file button's global anchor, which only settles once the
    // window shows and moves whenever it is resized.
    connect(this, &KelWidget::showed, this, [this] { updatePlaceholderArrow(); });
    connect(this, &KelWidget::resized, this, [this] { updatePlaceholderArrow(); });

    d->header->setObjectName(QStringLiteral("Header"));
    d->queueList->setObjectName(QStringLiteral("QueueList"));
    if (d->queueModel)
        d->queueModel->setObjectName(QStringLiteral("QueueFilterModel"));
    d->historyList->setObjectName(QStringLiteral("HistoryList"));
    if (d->historyModel)
        d->historyModel->setObjectName(QStringLiteral("HistoryFilterModel"));
    d->clearHistoryButton->setObjectName(QStringLiteral("ClearHistory"));
    d->footer->setObjectName(QStringLiteral("Footer"));
    d->dragIcon->setObjectName(QStringLiteral("DragIcon"));
}

MainWindow::~MainWindow()
{
    TraceLogger trace(Q_FUNC_INFO, QStringLiteral("Delete MainWindow"));
    // Saved while the window and its children still exist.
    saveWindowGeometry();
    // The children go after this body; nothing they emit on the way may
    // reach handlers that use the private record.
    const QList<QObject *> senders = {d->queueList,   d->historyList, d->queueList->layoutDnd(),
                                      d->header,      d->footer,      d->queueModel,
                                      d->historyModel};
    // Null models are skipped; every connection from these senders to the window is cut.
    for (QObject *sender : senders) {
        if (sender)
            QObject::disconnect(sender, nullptr, this, nullptr);
    }
    // These two connections use the list and the footer as their context, not the window, so the
    // loop above does not reach them, yet their lambdas use the private record too.
    QObject::disconnect(d->historyList, nullptr, d->historyList, nullptr);
    QObject::disconnect(d->footer, nullptr, d->footer, nullptr);
}

MainTitlebar *MainWindow::titlebar() const
{
    return d->titlebar;
}

MainHeader *MainWindow::header() const
{
    return d->header;
}

MainFooter *MainWindow::footer() const
{
    return d->footer;
}

CardsList *MainWindow::queueList() const
{
    return d->queueList;
}

CardsList *MainWindow::historyList() const
{
    return d->historyList;
}

KelButton *MainWindow::clearHistoryButton() const
{
    return d->clearHistoryButton;
}

DropIndicator *MainWindow::queuePlaceholder() const
{
    return d->queuePlaceholder;
}

DragIcon *MainWindow::dragIcon() const
{
    return d->dragIcon;
}

Enums::ListViewMode MainWindow::viewMode() const
{
    return d->viewMode;
}

void MainWindow::translateUi()
{
    KelWindow::translateUi();
    if (!d)
        return;
    d->titlebar->translateUi();
    d->header->translateUi();
    d->queueList->translateUi();
    d->historyList->translateUi();
    d->footer->translateUi();
    d->queuePlaceholder->translateUi();
    FontsCombo::setSharedMenuPlaceholderText(
            QCoreApplication::translate("Fonts", "Start typing to filter fonts"));
    updateClearHistoryButton();
    // The stack is kept at least as wide as the footer's size hint, so the window cannot be
    // narrowed below the footer's translated content.
    d->stack->setMinimumWidth(d->footer->sizeHint().width());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    const VideoItem::StateCountersMap counters = d->queueModel ? d->queueModel->counters()
                                                               : VideoItem::StateCountersMap();
    // Only Scheduled and Converting items count as unfinished; a queue of Imported or Converted
    // items closes without asking.
    const int unfinished = count(counters, VideoItem::Scheduled)
            + count(counters, VideoItem::Converting);
    // A close from a task bar or the window manager arrives spontaneously.
    const char *asker = event->spontaneous() ? "the window system" : "the program";
    // The quit confirmation is asked only when something is unfinished; the short-circuit skips
    // the dialog otherwise.
    if (unfinished < 1 || ui()->confirmQuitApp()) {
        qCInfo(lcUi) << "Main window closes, asked by" << asker;
        event->accept();
    } else {
        qCInfo(lcUi) << "Close of the main window, asked by" << asker << "refused:" << unfinished
                     << "unfinished items, and the user chose to keep them";
        event->ignore();
    }
    // Converted items go to the history only on an accepted close; a refused close leaves the
    // queue as it was.
    if (event->isAccepted() && d->queueModel)
        d->queueModel->convertedItemsToHistory();
}

void MainWindow::onCountersChanged(const VideoItem::StateCountersMap &counters)
{
    d->header->updateCounters(counters);
    // Convert all offers only the Imported items it would start.
    VideoItem::StateCountersMap offered = counters;
    // E.g. 5 Imported items of which the model offers 3 show as 3 in the footer, while the header
    // above got the raw 5.
    if (d->queueModel)
        offered[VideoItem::Imported] = d->queueModel->offeredCount();
    d->footer->updateCounters(offered);
    // While the Converted view shows, converted items are moved on; the zero-delay timer runs the
    // move after the model has finished emitting countersChanged, not inside that emission.
    if (d->viewMode == Enums::History && count(counters, VideoItem::Converted) >= 1
        && d->queueModel) {
        QTimer::singleShot(0, d->queueModel, &QueueModel::convertedItemsToHistory);
    }
}

void MainWindow::onViewModeToggled(Enums::ListViewMode mode)
{
    // A toggle to the mode already shown does nothing, so the first card is not reselected.
    if (mode == d->viewMode)
        return;
    d->viewMode = mode;
    CardsList *shown = mode == Enums::History ? d->historyList : d->queueList;
    d->stack->setCurrentWidget(shown);
    // Entering History moves converted items first, so the list holds them before its first card
    // is selected.
    if (mode == Enums::History && d->queueModel)
        d->queueModel->convertedItemsToHistory();
    shown->selectFirstCard();
    // The footer shows only in the Queue view.
    d->footer->setVisible(mode == Enums::Queue);
}

void MainWindow::onPresetClicked(PresetInfoPointer preset)
{
    if (!d->queueModel)
        return;
    // Three cases: no Imported item does nothing; exactly one takes the preset without asking; two
    // or more open the dialog, which offers the selection choice only when a queue card is
    // selected.
    const int imported = count(d->queueModel->counters(), VideoItem::Imported);
    if (imported == 0)
        return;
    if (imported == 1) {
        d->queueModel->applyPresetToAll(preset);
        return;
    }
    const VideoItemPtr selected = d->queueList->selectedVideoItem();
    int options = Enums::ApplyPresetCancel;
    if (selected)
        options |= Enums::ApplyPresetToSelection;
    if (imported >= 1)
        options |= Enums::ApplyPresetToAll;
    // A null preset is shown in the dialog under the name Same as source.
    const QString name = preset
            ? preset->name
            : QCoreApplication::translate("MainWindow_Presets", "Same as source");
    // Any answer other than the two apply choices, cancel included, changes nothing and records no
    // statistic.
    const int answer = ui()->askApplyPreset(name, options);
    // Usage statistics may be absent; the preset is applied either way.
    UsageStatistics *usage = appServices().usageStatistics;
    if (answer == Enums::ApplyPresetToSelection) {
        if (usage)
            usage->add(QStringLiteral("useprst"), QString());
        d->queueModel->applyPreset(selected, preset);
    } else if (answer == Enums::ApplyPresetToAll) {
        if (usage)
            usage->add(QStringLiteral("useprst"), QString());
        d->queueModel->applyPresetToAll(preset);
    }
}

void MainWindow::onAbortAllClicked()
{
    // Without a queue model the confirmation is never shown.
    if (d->queueModel && ui()->confirmAbortAll(QString()))
        d->queueModel->abortAll();
}

void MainWindow::onClearHistoryClicked()
{
    if (!d->historyModel || !ui()->confirmClearHistory())
        return;
    // The metric carries the number of history rows before they are cleared.
    MetricSender::send(QStringLiteral("clhst"), QString::number(d->historyModel->rowCount()),
                       QString());
    d->historyModel->clear();
}

void MainWindow::updateClearHistoryButton()
{
    // A missing history model counts as empty, which leaves the button disabled.
    const bool empty = !d->historyModel || d->historyModel->rowCount() == 0;
    d->clearHistoryButton->setEnabled(!empty);
    if (empty) {
        // When empty the button becomes a disabled label without an icon.
        d->clearHistoryButton->setText(
                QCoreApplication::translate(CardsAreaContext, "Convertation history is empty"));
        d->clearHistoryButton->setIcon(QString());
    } else {
        d->clearHistoryButton->setText(
                QCoreApplication::translate(CardsAreaContext, "Clear history"));
        d->clearHistoryButton->setIcon(QStringLiteral(":/svg/clear.svg"));
    }
}

void MainWindow::updateQueuePlaceholder()
{
    // The placard shows only over an empty queue and hides while a drag over the list is allowed
    // to drop.
    const bool empty = !d->queueModel || d->queueModel->rowCount() == 0;
    d->queuePlaceholder->setVisible(empty && !d->queueList->layoutDnd()->isDropAllowed());
}

void MainWindow::updatePlaceholderArrow()
{
    // addButtonAnchor gives a global point, which setHintPoint receives unchanged.
    d->queuePlaceholder->setHintPoint(d->header->addButtonAnchor());
}
