/*
 * Qt Test suite that drives a freshly made MainWindow in each test, against the application's
 * shared queue and history models. initTestCase makes the media clips and an unreadable file,
 * starts the application with no data-exchange service, and deletes the application's own window.
 * init then shows a 1000x760 window, and cleanup deletes it and empties both models, so each test
 * starts with an empty queue. addItems adds one clip per requested state, waits out importing,
 * then sets each item's state and pause flag by hand. Message boxes are answered in advance
 * through MessageBoxInput, or UnexpectedBoxGuard checks that none appears, and results are read
 * from model rows, item states, widget visibility and the message log.
 */
#include "application.h"
#include "core/appservices.h"
#include "datamodel/codecinfo.h"
#include "datamodel/historymodel.h"
#include "datamodel/queuemodel.h"
#include "kelui.h"
#include "layouts/kellayoutdnd.h"
#include "metrics/usagestatistics.h"
#include "ui/dialoglaunch.h"
#include "ui/mainwindow/card.h"
#include "ui/mainwindow/cardslist.h"
#include "ui/mainwindow/dropindicator.h"
#include "ui/mainwindow/mainfooter.h"
#include "ui/mainwindow/mainheader.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/player/timeslider.h"
#include "ui/progressbar.h"
#include "ui/subtitlesdialog.h"
#include "ui/trimdialog.h"
#include "ui/watermarkdialog.h"
#include "ui/widgets/badgedbutton.h"
#include "ui/widgets/fontscombo.h"
#include "waitbound.h"
#include "widgets/kelexclusivebuttongroup.h"
#include "widgets/keliconlabel.h"
#include "widgets/kellineedit.h"
#include "windows/kelmessagebox.h"
#include "windows/keltitlebar.h"
#include "windows/kelwindowblockedoverlay.h"

#include "appservicesfixture.h"
#include "httpstubserver.h"
#include "mediafixtures.h"
#include "messageboxinput.h"
#include "messagelog.h"
#include "unexpectedboxguard.h"
#include "windowcatcher.h"
#include "windowinput.h"

#include <metrics/metricsender.h>

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

namespace {

// Button indexes passed to MessageBoxInput::pressButton and to buttonText. AnswerNo and AnswerYes
// are the two answers of a yes/no question. The other three are the positions of the buttons on
// the apply-preset question.
constexpr int AnswerNo = 1;
constexpr int AnswerYes = 2;
constexpr int NothingButton = 1;
constexpr int SelectionButton = 2;
constexpr int QueueButton = 3;

// Shortcuts to the application's models. cleanup empties both after every test, so their row
// counts hold only what the current test added.
QueueModel *queue()
{
    return application()->queueModel();
}

HistoryModel *history()
{
    return application()->historyModel();
}

// Returns the text of the box's button at index, or an empty string when that button is not a
// KelButton or is hidden. applyPreset_data relies on this and lists an empty string where the
// selection button must not be offered.
QString buttonText(KelMessageBox *box, int index)
{
    auto *button = qobject_cast<KelButton *>(box->button(index));
    return button && !button->isHidden() ? button->text() : QString();
}

// An item state as a test names it: a trailing '*' pauses the item, which
// also keeps the scheduler off it.
struct ItemState
{
    VideoItem::State state;
    bool paused;
};

// Maps "Scheduled*" to {Scheduled, paused} and "Converted" to {Converted, not paused}. It looks
// the bare name up among VideoItem::State's keys, so a name must match an enum key exactly.
ItemState parseState(const QString &name)
{
    const bool paused = name.endsWith(QLatin1Char('*'));
    const QString bare = paused ? name.chopped(1) : name;
    const QMetaEnum states = QMetaEnum::fromType<VideoItem::State>();
    return {VideoItem::State(states.keyToValue(qPrintable(bare))), paused};
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closeAsksOnlyWhileUnfinished_data();
    void closeAsksOnlyWhileUnfinished();
    void windowSystemCloseEndsTheProgram_data();
    void windowSystemCloseEndsTheProgram();
    void convertedItemsMoveAtTheirMoments();
    void applyPreset_data();
    void applyPreset();
    void clearHistory();
    void abortAllAsks();
    void placardHidesWhileFilesAreDraggedOver();
    void unreadableFilesBecomeFailedCards();
    void runningItemIsFoundFarDownTheQueue();
    void farCardsAreBuiltNearTheView();
    void windowOwnsTheSharedFontsMenu();
    void everyButtonOpensItsWindow_data();
    void everyButtonOpensItsWindow();
    void convertedViewOpensAtItsTop();
    void batchKeepsTheWindowsWidth();

private:
    QList<VideoItemPtr> addItems(const QStringList &states, const QString &clip = QString());
    QList<VideoItemPtr> queueItems() const;
    void showView(Enums::ListViewMode mode);

    // make() writes a clip and returns its path, or an empty string on failure. path() gives a
    // path for a file that the tests write themselves, such as broken.mp4.
    MediaFixtures m_media;
    // Ten-frame clip that addItems uses when no other clip is given.
    QString m_clip;
    // With sound, long enough to play on through a test.
    QString m_longClip;
    // Holds plain text under an .mp4 name, so importing it fails.
    QString m_broken;
    // Made by init and deleted by cleanup, or by a test that recreates it.
    MainWindow *m_window = nullptr;
};

void tst_MainWindow::initTestCase()
{
    QVERIFY(m_media.isValid());
    MediaFixtures::Clip clip;
    clip.frames = 10;
    m_clip = m_media.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
    MediaFixtures::Clip longClip;
    // 3000 frames, far more than m_clip's ten, so the trim dialog's player keeps going through the
    // test.
    longClip.frames = 25 * 120;
    longClip.audioChannels = 2;
    m_longClip = m_media.make(QStringLiteral("long.mp4"), longClip);
    QVERIFY(!m_longClip.isEmpty());
    m_broken = m_media.path(QStringLiteral("broken.mp4"));
    QFile broken(m_broken);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a media file");
    broken.close();

    // No worker: the items are put in their states by hand.
    appServices().dataExchangeSvc = [] { return nullptr; };
    // If the application fails to start, QVERIFY in initTestCase stops the whole suite, since
    // every test needs its models.
    QVERIFY(application()->init());
    // The application's own window is not under test; each test makes one.
    delete kelUi()->mainWindow();
}

void tst_MainWindow::init()
{
    // Each test gets a fresh window. Waiting for it to be exposed, within WaitBound's limit, comes
    // before any input is sent to it.
    m_window = new MainWindow;
    m_window->resize(1000, 760);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window, WaitBound::ms()));
}

void tst_MainWindow::cleanup()
{
    // The window goes first. Then every queue item is removed and the history is cleared, so the
    // next test's addItems and badge counts start from zero. queueItems() returns a separate list,
    // so removing rows does not disturb the loop.
    delete m_window;
    m_window = nullptr;
    for (const VideoItemPtr &item : queueItems())
        queue()->removeItem(item);
    history()->clear();
}

// Reads each row's VideoItemPtr through Qt::UserRole, in row order.
QList<VideoItemPtr> tst_MainWindow::queueItems() const
{
    QList<VideoItemPtr> items;
    for (int row = 0; row < queue()->rowCount(); ++row)
        items << queue()->data(queue()->index(row), Qt::UserRole).value<VideoItemPtr>();
    return items;
}

// Adds one copy of clip (m_clip when clip is empty) per state; mid(before) then picks the new
// rows. Returns an empty list when the rows do not grow by exactly states.size() or an import does
// not finish within WaitBound, so callers compare the size and fail clearly. The wanted states are
// set only after every import has ended, so an import's own state change cannot overwrite them.
QList<VideoItemPtr> tst_MainWindow::addItems(const QStringList &states, const QString &clip)
{
    const int before = queue()->rowCount();
    QList<QUrl> urls;
    for (int i = 0; i < states.size(); ++i)
        urls << QUrl::fromLocalFile(clip.isEmpty() ? m_clip : clip);
    queue()->addNewItems(urls, -1);
    const QList<VideoItemPtr> items = queueItems().mid(before);
    if (items.size() != states.size())
        return {};
    for (const VideoItemPtr &item : items) {
        // The spy is made before the state is checked, so a change that lands between the two is
        // still caught.
        QSignalSpy imported(item.data(), &VideoItem::stateChanged);
        if (item->state() == VideoItem::Importing && !imported.wait(WaitBound::ms()))
            return {};
    }
    for (int i = 0; i < items.size(); ++i) {
        const ItemState wanted = parseState(states.at(i));
        items.at(i)->setState(wanted.state);
        items.at(i)->setPaused(wanted.paused);
    }
    return items;
}

// Switches view through the header's buttons, as a user would, and waits until the window reports
// the new mode. The cast gives the two buttons of the conditional one common type.
void tst_MainWindow::showView(Enums::ListViewMode mode)
{
    MainHeader *header = m_window->header();
    WindowInput::click(mode == Enums::Queue ? static_cast<QWidget *>(header->queueButton())
                                            : header->convertedButton());
    QTRY_COMPARE(m_window->viewMode(), mode);
}

// Each row names a title-bar button by its object name, together with the class name of the window
// it should open.
void tst_MainWindow::everyButtonOpensItsWindow_data()
{
    // The title bar's buttons; the card's are in the card's own test.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("opens");
    QTest::newRow("settings") << "Settings"
                              << "SettingsDialog";
    QTest::newRow("maintenance") << "Maintenance"
                                 << "ServiceModeWindow";
}

void tst_MainWindow::everyButtonOpensItsWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, opens);
    // For the maintenance row, the mode has to be on before its button shows. Turning the mode on
    // already opens a window, which this first catcher takes, so the catcher below counts only the
    // window opened by the click.
    if (opens == QLatin1String("ServiceModeWindow")) {
        // Switching the mode on opens the window at once; the button again.
        WindowCatcher first("ServiceModeWindow");
        kelUi()->setMaintenanceMode(true);
        QTRY_VERIFY(!first.caught.isEmpty());
    }
    // Turns maintenance mode off when the test ends, even when a check fails, so later tests see
    // the usual title bar.
    const auto maintenanceOff = qScopeGuard([] { kelUi()->setMaintenanceMode(false); });
    auto *target = m_window->titleBar()->findChild<KelButton *>(button);
    QVERIFY(target);
    QTRY_VERIFY(target->isVisible());
    WindowCatcher catcher(opens.toLatin1());
    WindowInput::click(target);
    QTRY_COMPARE(catcher.caught, opens);
}

void tst_MainWindow::convertedViewOpensAtItsTop()
{
    QCOMPARE(addItems({"Converted", "Converted", "Converted", "Converted", "Converted"}).size(), 5);
    showView(Enums::History);
    QTRY_COMPARE(history()->rowCount(), 5);
    CardsList *list = m_window->historyList();
    // Five cards must overflow the view, or a wrong scroll position could not show up.
    QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
    // Lets any pending scroll take effect before the position is read.
    QCoreApplication::processEvents();
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    KelButton *clear = m_window->clearHistoryButton();
    const QRect shown = list->viewport()->rect();
    // The clear button must lie wholly inside the viewport, not scrolled partly out of it.
    QVERIFY(shown.contains(QRect(clear->mapTo(list->viewport(), QPoint()), clear->size())));

    // Back and again: still at the top.
    showView(Enums::Queue);
    showView(Enums::History);
    QCoreApplication::processEvents();
    QCOMPARE(list->verticalScrollBar()->value(), 0);
}

void tst_MainWindow::batchKeepsTheWindowsWidth()
{
    // At its narrowest, so that any wider footer would widen it for good.
    const QList<VideoItemPtr> items = addItems({"Imported", "Imported"});
    QCOMPARE(items.size(), 2);
    QCoreApplication::processEvents();
    const int width = m_window->width();
    // The window is at its minimum width here, and every state change below must keep it there.
    QCOMPARE(width, m_window->minimumWidth());

    // Each item goes through Scheduled, Converting and Converted in turn. The event loop runs
    // after every change, so any footer relayout would already have resized the window by the time
    // the width is compared.
    const QVector<VideoItem::State> states = {VideoItem::Scheduled, VideoItem::Converting,
                                              VideoItem::Converted};
    for (const VideoItemPtr &item : items) {
        for (VideoItem::State state : states) {
            item->setState(state);
            QCoreApplication::processEvents();
            QCOMPARE(m_window->width(), width);
        }
    }
}

// Each row gives the item states, the button to press on the close question (0 when no question
// should show), and whether close() succeeds. The first item is paused so the scheduler leaves it
// alone, and item 1 is Converted in every row so the checks can follow it into the history.
void tst_MainWindow::closeAsksOnlyWhileUnfinished_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("closes");

    QTest::newRow("scheduled, no") << QStringList{"Scheduled*", "Converted"} << AnswerNo << false;
    QTest::newRow("paused converting, no")
            << QStringList{"Converting*", "Converted"} << AnswerNo << false;
    QTest::newRow("scheduled, yes") << QStringList{"Scheduled*", "Converted"} << AnswerYes << true;
    QTest::newRow("finished only")
            << QStringList{"Imported", "Converted", "ConvertFailed", "ImportFailed"} << 0 << true;
}

void tst_MainWindow::closeAsksOnlyWhileUnfinished()
{
    QFETCH(QStringList, states);
    QFETCH(int, answer);
    QFETCH(bool, closes);

    const QList<VideoItemPtr> items = addItems(states);
    QCOMPARE(items.size(), states.size());
    // Item 1 is the Converted item in every row.
    const VideoItemPtr converted = items.at(1);

    const MessageLog log;
    if (answer) {
        // The answer is arranged before close() is called, so the question is already answered
        // when close()'s return value is compared.
        MessageBoxInput::pressButton(answer);
        QCOMPARE(m_window->close(), closes);
    } else {
        UnexpectedBoxGuard guard;
        QVERIFY(m_window->close());
        QVERIFY(!guard.shown());
    }

    // Either way the log tells what became of the close, and why.
    QCOMPARE(log.contains(QtInfoMsg, QStringLiteral("Main window closes, asked by the program")),
             closes);
    QCOMPARE(log.contains(QtInfoMsg,
                          QStringLiteral(
                                  "Close of the main window, asked by the program refused: 1 "
                                  "unfinished items")),
             !closes);
    // A successful close moves the single Converted item into the history, so one row leaves the
    // queue. A refused close moves nothing.
    QCOMPARE(m_window->isVisible(), !closes);
    QCOMPARE(history()->rowCount(), closes ? 1 : 0);
    QCOMPARE(converted->state(), closes ? VideoItem::History : VideoItem::Converted);
    QCOMPARE(queue()->rowCount(), states.size() - (closes ? 1 : 0));
}

// Rows choose the editor that is open beside the window and, for trim, whether its player is
// running when the close arrives.
void tst_MainWindow::windowSystemCloseEndsTheProgram_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("playing");
    QTest::newRow("trim, playing") << "trim" << true;
    QTest::newRow("trim, paused") << "trim" << false;
    QTest::newRow("watermark") << "watermark" << false;
    QTest::newRow("subtitles") << "subtitles" << false;
}

// A task bar's or the window manager's close of the main window, with an
// editor open beside it, ends the program's loop, and the editor goes.
void tst_MainWindow::windowSystemCloseEndsTheProgram()
{
    QFETCH(QString, editor);
    QFETCH(bool, playing);

    const QList<VideoItemPtr> items = addItems({"Imported"}, m_longClip);
    QCOMPARE(items.size(), 1);
    VideoDialogBase *dialog = nullptr;
    if (editor == QLatin1String("trim"))
        dialog = new TrimDialog(items.first(), m_window, false);
    else if (editor == QLatin1String("watermark"))
        dialog = new WatermarkDialog(items.first(), m_window);
    else
        dialog = new SubtitlesDialog(items.first(), m_window);
    // The QPointer becomes null once the dialog is deleted, and the last check reads it. The guard
    // deletes the dialog only if it survived, since deleting a null pointer does nothing.
    const QPointer<VideoDialogBase> open(dialog);
    const auto leftOpen = qScopeGuard([&open] { delete open.data(); });
    DialogLaunch::showModeless(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog, WaitBound::ms()));
    if (playing) {
        auto *play = dialog->findChild<KelButton *>(QStringLiteral("PlayButton"));
        auto *slider = dialog->findChild<TimeSlider *>(QStringLiteral("PosSlider"));
        QVERIFY(play && slider);
        play->setChecked(true);
        // Waits until the slider has moved past 0, which shows that playback is actually running.
        QTRY_VERIFY_WITH_TIMEOUT(slider->sliderTime() > 0, WaitBound::ms());
    }

    const MessageLog log;
    // Quitting on the last window closed is turned on only for this test, because main turns it
    // off. The guard turns it off again, so later tests' closes do not end the loop.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    const auto keepRunning = qScopeGuard([] { QGuiApplication::setQuitOnLastWindowClosed(false); });
    // Delivered from the program's own loop, as the platform delivers a
    // close that the window manager sends.
    QTimer::singleShot(0, m_window, [this] {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                m_window->windowHandle());
    });
    // If the close never ends the loop, this timer ends it with code 1, and the comparison with 0
    // below fails instead of hanging.
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    bound.start(WaitBound::ms());
    // exec() returns 0 only when the close, not the bound, ended the loop.
    QCOMPARE(QCoreApplication::exec(), 0);

    QVERIFY(log.contains(QtInfoMsg,
                         QStringLiteral("Main window closes, asked by the window system")));
    QVERIFY(!m_window->isVisible());
    QVERIFY(!open);
}

void tst_MainWindow::convertedItemsMoveAtTheirMoments()
{
    const QList<VideoItemPtr> items = addItems({"Converted", "Imported", "Imported"});
    QCOMPARE(items.size(), 3);
    // Counts the items that the queue model moves into the history.
    QSignalSpy moved(queue(), &QueueModel::movedToHistory);

    // In the Queue view a converted card stays.
    items.at(1)->setState(VideoItem::Converted);
    QCoreApplication::processEvents();
    QCOMPARE(moved.count(), 0);

    // Opening the Converted view moves them at once; a second request for
    // the same view changes nothing.
    showView(Enums::History);
    // Only the two Converted items move. The third item is still Imported.
    QCOMPARE(moved.count(), 2);
    QCOMPARE(history()->rowCount(), 2);
    // Emitting the header's signal directly repeats the request without a click.
    emit m_window->header()->viewModeToggled(Enums::History);
    QCOMPARE(moved.count(), 2);

    // While it shows, a finished item follows on the next pass of the event
    // loop, not inside the counters' signal.
    items.at(2)->setState(VideoItem::Converted);
    QCOMPARE(moved.count(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(moved.count(), 3);
    QCOMPARE(history()->rowCount(), 3);
    QCOMPARE(queue()->rowCount(), 0);
    // With the queue empty, the footer hides.
    QVERIFY(m_window->footer()->isHidden());

    // Back in the queue nothing moves.
    showView(Enums::Queue);
    const QList<VideoItemPtr> later = addItems({"Converted"});
    QCOMPARE(later.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(moved.count(), 3);
    // The new Converted item stays in the queue, so the footer shows again.
    QVERIFY(!m_window->footer()->isHidden());
}

// Columns, in order: the item states; whether the first card is selected; whether the footer sends
// a null preset, shown as Same as source; the question's buttons left to right, with an empty
// string for a button that is absent; the button to press; a character per item, 1 when its target
// format becomes mkv; and how much the useprst counter should rise.
void tst_MainWindow::applyPreset_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("nullPreset");
    QTest::addColumn<QStringList>("buttons"); // empty: no question
    QTest::addColumn<int>("press");
    QTest::addColumn<QString>("applied"); // per item: 1 the preset's format
    QTest::addColumn<int>("counted");

    const QString nothing = QStringLiteral("Nothing");
    const QString selected = QStringLiteral("Selected video");
    const QString all = QStringLiteral("Entire queue");

    // With no Imported item, nothing takes the preset. With a single Imported item, it takes the
    // preset with no question and nothing is counted.
    QTest::newRow("none imported") << QStringList{"Converted", "ConvertFailed"} << false << false
                                   << QStringList() << 0 << "00" << 0;
    QTest::newRow("one imported, no question") << QStringList{"Imported", "Converted"} << false
                                               << false << QStringList() << 0 << "10" << 0;
    // With no selection, the Selected video button is hidden, so buttonText gives an empty string
    // for position 2.
    QTest::newRow("two, no selection, queue")
            << QStringList{"Imported", "Imported"} << false << false
            << QStringList{nothing, QString(), all} << QueueButton << "11" << 1;
    // A null preset leaves both formats unchanged ("00"), yet the use is still counted once.
    QTest::newRow("two, same as source")
            << QStringList{"Imported", "Imported"} << false << true
            << QStringList{nothing, QString(), all} << QueueButton << "00" << 1;
    QTest::newRow("two, nothing") << QStringList{"Imported", "Imported"} << false << false
                                  << QStringList{nothing, QString(), all} << NothingButton << "00"
                                  << 0;
    QTest::newRow("two, selection")
            << QStringList{"Imported", "Imported"} << true << false
            << QStringList{nothing, selected, all} << SelectionButton << "10" << 1;
}

void tst_MainWindow::applyPreset()
{
    QFETCH(QStringList, states);
    QFETCH(bool, select);
    QFETCH(bool, nullPreset);
    QFETCH(QStringList, buttons);
    QFETCH(int, press);
    QFETCH(QString, applied);
    QFETCH(int, counted);

    const QList<VideoItemPtr> items = addItems(states);
    QCOMPARE(items.size(), states.size());
    if (select)
        QVERIFY(m_window->queueList()->selectFirstCard());
    // Checks that the selection matches what the row wants before the preset is sent.
    QCOMPARE(m_window->queueList()->selectedVideoItem() == items.first(), select);

    PresetInfo preset;
    preset.name = QStringLiteral("Matroska test");
    preset.extension = QStringLiteral("mkv");
    UsageStatistics *usage = appServices().usageStatistics;
    // The counter is read beforehand and only the difference is compared, so earlier counts do not
    // matter.
    const qint64 countedBefore = usage->value(QStringLiteral("useprst"));

    QStringList seenButtons;
    QString seenMessage;
    if (!buttons.isEmpty()) {
        // The callback records the question's text and its three button texts before the row's
        // button is pressed.
        MessageBoxInput::pressButton(press, [&](KelMessageBox *box) {
            seenMessage = box->messageLabel()->text();
            seenButtons = QStringList{buttonText(box, 1), buttonText(box, 2), buttonText(box, 3)};
        });
        // Emits the footer's signal directly, in place of a click on a preset.
        emit m_window->footer()->presetClicked(nullPreset ? nullptr : &preset);
        QCOMPARE(seenButtons, buttons);
        QVERIFY2(seenMessage.contains(nullPreset ? QStringLiteral("Same as source") : preset.name),
                 qPrintable(seenMessage));
    } else {
        UnexpectedBoxGuard guard;
        emit m_window->footer()->presetClicked(&preset);
        QVERIFY(!guard.shown());
    }

    QString formats;
    for (const VideoItemPtr &item : items)
        formats += item->targetCodecInfo()->format() == QLatin1String("mkv") ? '1' : '0';
    QCOMPARE(formats, applied);
    QCOMPARE(usage->value(QStringLiteral("useprst")) - countedBefore, qint64(counted));
}

void tst_MainWindow::clearHistory()
{
    KelButton *button = m_window->clearHistoryButton();
    // While the history is empty, the button is disabled and its text says so.
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Convertation history is empty"));

    QCOMPARE(addItems({"Converted", "Converted"}).size(), 2);
    showView(Enums::History);
    QCOMPARE(history()->rowCount(), 2);
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Clear history"));
    QCOMPARE(m_window->header()->convertedButton()->badge()->text(), QStringLiteral("2"));

    HttpStubServer server;
    QVERIFY(server.listen());
    // Points MetricSender at the local stub server, whose received requests are read after the
    // clear.
    MetricSender::init(QStringLiteral("device"), QStringLiteral("15"), QStringLiteral("1.0"), true,
                       server.baseUrl(), 50);

    // No keeps the history.
    const auto asked = std::make_shared<bool>(false);
    MessageBoxInput::pressButton(AnswerNo, [asked](KelMessageBox *) { *asked = true; });
    WindowInput::click(button);
    QTRY_VERIFY(*asked);
    // Waits until the modal question has gone before checking the answer's effect.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCoreApplication::processEvents();
    QCOMPARE(history()->rowCount(), 2);

    // The window takes clicks again once its blocked shade has faded.
    const auto overlays = m_window->findChildren<KelWindowBlockedOverlay *>();
    // Clicking again before the overlays hide could be lost, so the test waits for them.
    QTRY_VERIFY(std::all_of(overlays.begin(), overlays.end(),
                            [](QWidget *overlay) { return overlay->isHidden(); }));
    MessageBoxInput::pressButton(AnswerYes);
    WindowInput::click(button);
    QTRY_COMPARE(history()->rowCount(), 0);
    // flush sends the queued events before the server's requests are read. Disabling the sender
    // afterwards keeps it from sending to a server that no longer exists.
    MetricSender::flush();
    MetricSender::setEnabled(false);
    const QString sent = server.requests().join(QLatin1Char('\n'));
    QVERIFY2(sent.contains(QStringLiteral("clhst")), qPrintable(sent));
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Convertation history is empty"));
    QCOMPARE(m_window->header()->convertedButton()->badge()->text(), QStringLiteral("0"));
}

void tst_MainWindow::abortAllAsks()
{
    // Both items are paused, so the scheduler leaves them Scheduled until the abort.
    const QList<VideoItemPtr> items = addItems({"Scheduled*", "Scheduled*"});
    QCOMPARE(items.size(), 2);
    MessageBoxInput::pressButton(AnswerNo);
    emit m_window->footer()->abortAllClicked();
    // After No, the items keep their state.
    QCOMPARE(items.at(0)->state(), VideoItem::Scheduled);

    MessageBoxInput::pressButton(AnswerYes);
    emit m_window->footer()->abortAllClicked();
    // After Yes, each item returns to Imported, possibly on a later pass of the event loop, hence
    // QTRY.
    QTRY_COMPARE(items.at(0)->state(), VideoItem::Imported);
    QTRY_COMPARE(items.at(1)->state(), VideoItem::Imported);
}

void tst_MainWindow::placardHidesWhileFilesAreDraggedOver()
{
    const MessageLog log;
    DropIndicator *placard = m_window->queuePlaceholder();
    CardsList *list = m_window->queueList();
    QVERIFY(placard->isVisible());
    // The placard covers the whole list.
    QCOMPARE(placard->size(), list->size());

    // The arrow points at the Add file button.
    const QPoint anchor = m_window->header()->addButtonAnchor();
    // The placard's hint point, in global coordinates, must line up horizontally with the header's
    // add-button anchor.
    QCOMPARE(placard->mapToGlobal(placard->hintPoint()).x(), anchor.x());

    QWindow *window = m_window->windowHandle();
    const QPoint over = list->mapTo(m_window, list->rect().center());
    QMimeData clip;
    clip.setUrls({QUrl::fromLocalFile(m_clip)});
    // handleDrag feeds a drag move as the platform would. The same call with null data and
    // IgnoreAction, below, ends the drag as a leave.
    QWindowSystemInterface::handleDrag(window, &clip, over, Qt::CopyAction, Qt::LeftButton,
                                       Qt::NoModifier);
    QVERIFY(list->layoutDnd()->isDropAllowed());
    QVERIFY(placard->isHidden());

    QWindowSystemInterface::handleDrag(window, nullptr, QPoint(), Qt::IgnoreAction, Qt::NoButton,
                                       Qt::NoModifier);
    QVERIFY(!list->layoutDnd()->isDropAllowed());
    QVERIFY(placard->isVisible());

    // Only readable media are taken: anything else is refused at enter.
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(m_media.path(QStringLiteral("notes.txt")))});
    QWindowSystemInterface::handleDrag(window, &text, over, Qt::CopyAction, Qt::LeftButton,
                                       Qt::NoModifier);
    QVERIFY(!list->layoutDnd()->isDropAllowed());
    QVERIFY(placard->isVisible());
    QWindowSystemInterface::handleDrag(window, nullptr, QPoint(), Qt::IgnoreAction, Qt::NoButton,
                                       Qt::NoModifier);

    // A drop adds the file, and the placard stays away.
    QWindowSystemInterface::handleDrag(window, &clip, over, Qt::CopyAction, Qt::LeftButton,
                                       Qt::NoModifier);
    // The drag comes first, so the list has accepted the enter before the drop arrives.
    QWindowSystemInterface::handleDrop(window, &clip, over, Qt::CopyAction, Qt::LeftButton,
                                       Qt::NoModifier);
    QCOMPARE(queue()->rowCount(), 1);
    QTRY_VERIFY(placard->isHidden());
    // None of these steps may log a setCreateOnlyVisibleItems message.
    QVERIFY(log.messages().filter(QStringLiteral("setCreateOnlyVisibleItems")).isEmpty());
}

void tst_MainWindow::unreadableFilesBecomeFailedCards()
{
    // The file goes in the way the header's Add file does. Reading it fails, but the item still
    // gets a visible card in ImportFailed.
    emit m_window->header()->addFiles({QUrl::fromLocalFile(m_broken)}, -1);
    QCOMPARE(queue()->rowCount(), 1);
    const VideoItemPtr item = queueItems().first();
    QTRY_COMPARE(item->state(), VideoItem::ImportFailed);
    Card *card = m_window->queueList()->findCard(item->id());
    QVERIFY(card);
    QVERIFY(card->isVisible());
}

void tst_MainWindow::runningItemIsFoundFarDownTheQueue()
{
    QStringList states;
    for (int i = 0; i < 12; ++i)
        states << QStringLiteral("Imported");
    // Only the twelfth item runs, so its card is the farthest down the list.
    states.last() = QStringLiteral("Converting");
    const QList<VideoItemPtr> items = addItems(states);
    QCOMPARE(items.size(), states.size());
    CardsList *list = m_window->queueList();
    // Every queue card exists, the far one included, once the list has
    // taken the new rows.
    QTRY_VERIFY(list->findCard(items.last()->id()));
    Card *running = list->findCard(items.last()->id());
    // Cards still waiting for their pass would push it down after the
    // scroll; looking each up builds it now.
    for (const VideoItemPtr &item : items)
        QVERIFY(list->findCard(item->id()));
    // Laid out on the next pass of the event loop.
    QTRY_VERIFY(!list->visibleWidgetRect().intersects(running->geometry()));

    // The footer runs; a press on it brings the running card into view.
    QVERIFY(!m_window->footer()->progressBar()->isHidden());
    // In the footer's top margin, away from the window's resize borders.
    MainFooter *footer = m_window->footer();
    const QPoint onFooter = footer->mapTo(m_window, QPoint(footer->width() / 2, 3));
    // Press and release go to the window handle in window coordinates, as input from the platform
    // does.
    QTest::mousePress(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, onFooter);
    QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, onFooter);
    // After the press, the running card must be wholly in view.
    QTRY_VERIFY(list->visibleWidgetRect().contains(running->geometry()));
    // Setting the item back to Imported keeps the running state from outlasting the test.
    items.last()->setState(VideoItem::Imported);
}

void tst_MainWindow::farCardsAreBuiltNearTheView()
{
    // 24 Imported items, enough that the last card lies more than one viewport height below the
    // view.
    const QList<VideoItemPtr> items = addItems(QVector<QString>(24, "Imported").toList());
    QCOMPARE(items.size(), 24);
    CardsList *list = m_window->queueList();
    // Each row's card, as the list holds it: not through findCard, which
    // completes the card it hands out.
    auto cardOf = [list](const VideoItemPtr &item) -> Card * {
        for (const QPointer<KelButton> &button : list->buttonGroup()->buttons()) {
            auto *card = qobject_cast<Card *>(button.data());
            if (card && card->videoItem() == item)
                return card;
        }
        return nullptr;
    };
    // Waits until the last row has a card in the button group.
    QTRY_VERIFY(cardOf(items.last()));
    Card *first = cardOf(items.first());
    Card *last = cardOf(items.last());
    // The first card is in view and complete, which the MidConvert child shows.
    QTRY_VERIFY(first->findChild<QWidget *>(QStringLiteral("MidConvert")));
    QTRY_VERIFY(last->y() > list->visibleWidgetRect().bottom() + list->viewport()->height());

    // Far below the view it is the bare button, at a complete card's size.
    QVERIFY(last->findChildren<QWidget *>().isEmpty());
    QCOMPARE(last->sizeHint().height(), first->sizeHint().height());
    QCOMPARE(last->minimumSizeHint().height(), first->minimumSizeHint().height());
    // Looked up, a card is complete wherever it is.
    Card *far = cardOf(items.at(20));
    QVERIFY(far->findChildren<QWidget *>().isEmpty());
    // findCard hands back the same Card object but builds it, so after the call the card has its
    // MidConvert child.
    QCOMPARE(list->findCard(items.at(20)->id()), far);
    QVERIFY(far->findChild<QWidget *>(QStringLiteral("MidConvert")));

    // Its item goes on meanwhile; brought into view, the card shows its
    // present state.
    items.last()->setState(VideoItem::ConvertFailed);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTRY_VERIFY(last->findChild<KelIconLabel *>(QStringLiteral("BottomMessage")));
    auto *message = last->findChild<KelIconLabel *>(QStringLiteral("BottomMessage"));
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->text(), QStringLiteral("Convert failed"));
    QVERIFY(last->findChild<QWidget *>(QStringLiteral("MidRestart"))->isVisible());
}

void tst_MainWindow::windowOwnsTheSharedFontsMenu()
{
    // The shared menu is parented to the window. Deleting the window must clear the shared
    // pointer, and the next window must make a new menu.
    GlobalFamiliesMenu *menu = FontsCombo::sharedMenu();
    QVERIFY(menu);
    QCOMPARE(menu->parent(), m_window);
    QCOMPARE(menu->filterField()->placeholderText(), QStringLiteral("Start typing to filter fonts"));

    // The next window makes its own menu instead of finding a dead one.
    delete m_window;
    m_window = nullptr;
    QVERIFY(!FontsCombo::sharedMenu());
    // Calling init() shows and waits for a new window, which cleanup then deletes as usual.
    init();
    QVERIFY(FontsCombo::sharedMenu());
    QCOMPARE(FontsCombo::sharedMenu()->parent(), m_window);
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    // Closing or deleting a test window must not end the event loop. Only
    // windowSystemCloseEndsTheProgram turns quitting back on, and only for its own duration.
    app.setQuitOnLastWindowClosed(false);
    AppServicesFixture services(app);
    // kelUi() is called once here, so it exists before initTestCase runs.
    kelUi();
    tst_MainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
