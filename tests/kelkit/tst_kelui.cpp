/*
 * Exercises KelUi, the application-wide UI helper, from inside a running application: link markup,
 * maintenance mode, the wait cursor, the day-change timer, error text, hover repair after a
 * spurious leave, message and text-input boxes, file choosers, link opening, default-app prompts
 * and the not-annoying message timer. init() gives every test function and data row a fresh
 * temporary folder with an ini-backed KelSettings installed on the application, and cleanup()
 * drops both, so remembered folders never carry over between rows. Boxes and dialogs are modal, so
 * each test arranges its answer before the call through the input helpers; the callbacks copy what
 * the box showed into locals that are compared once the call returns. Calls made from pool threads
 * check that the box or dialog still lives in the main thread.
 */
#include "kelapplication.h"
#include "kelsettings.h"
#include "kelui.h"
#include "styles/kelstyle.h"
#include "utils/keldaychangetimer.h"
#include "utils/notannoyingmessagetimer.h"
#include "waitbound.h"
#include "widgets/kelbutton.h"
#include "widgets/kellineedit.h"
#include "windows/kelmessagebox.h"

#include "filedialoginput.h"
#include "linkcatcher.h"
#include "messageboxinput.h"
#include "offscreenleak.h"
#include "plainwindowui.h"
#include "windowinput.h"

#include <QCursor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

// What one message-box button shows: its text, its style id and whether it is the box's default
// button. Equality compares all three so that a whole map of looks can be checked with one
// QCOMPARE.
struct ButtonLook
{
    QString text;
    // In the rows below the default button is expected to carry 21 and every other button 20.
    int styleId;
    bool isDefault;
    bool operator==(const ButtonLook &other) const
    {
        return text == other.text && styleId == other.styleId && isDefault == other.isDefault;
    }
};

// Looks at button indices 0 through 3 and keeps only those that qobject_cast to KelButton, so an
// index with no button, or with another kind of widget, stays out of the map. The key is the
// button's index, which is how the "b2 alone keeps its index" row sees a lone second button still
// under key 2.
QMap<int, ButtonLook> buttonLooks(KelMessageBox *box)
{
    QMap<int, ButtonLook> looks;
    for (int index = 0; index <= 3; ++index) {
        if (auto *button = qobject_cast<KelButton *>(box->button(index)))
            looks.insert(index, {button->text(), button->styleId(), button == box->defaultButton()});
    }
    return looks;
}

// Counts the enter and leave events a widget gets.
class HoverCounter : public QWidget
{
public:
    using QWidget::QWidget;
    // spuriousLeaveUndone reads this before and after the fake leave to tell whether a fresh enter
    // was delivered.
    int enters = 0;
    int leaves = 0;

protected:
    void enterEvent(QEvent *) override { ++enters; }
    void leaveEvent(QEvent *) override { ++leaves; }
};

// Runs the event loop until every zero-interval timer started before it
// has fired.
void runOnePass()
{
    // A local loop rather than processEvents, so that the queued quit marks the stopping point;
    // callers run it several times when a timer keeps rearming itself.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Both declarations let QTest::addColumn and QFETCH carry these types; the alias is needed because
// the macro would split QMap<int, ButtonLook> at its comma.
Q_DECLARE_METATYPE(KelUi::TextInputType)
using ButtonLooks = QMap<int, ButtonLook>;
Q_DECLARE_METATYPE(ButtonLooks)

class tst_KelUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void makeLink_data();
    void makeLink();
    void maintenanceModeSignalsChanges();
    void waitCursorDoesNotNest();
    void dayChange_data();
    void dayChange();
    void dayChangeReachesUi();
    void lastErrorText_data();
    void lastErrorText();
    void spuriousLeaveUndone_data();
    void spuriousLeaveUndone();

    void messageBoxButtons_data();
    void messageBoxButtons();
    void messageBoxServices();
    void messageBoxParent();
    void messageBoxFromAnotherThread();
    void textInputTypes_data();
    void textInputTypes();
    void textInputNeedsTextForReturn();
    void textInputKeepsTextWhateverIsPressed_data();
    void textInputKeepsTextWhateverIsPressed();
    void saveChooserFromAnotherThread();
    void lastOpenFilePath_data();
    void lastOpenFilePath();
    void chooserStartsInAnExistingFolder_data();
    void chooserStartsInAnExistingFolder();
    void openLinkInSuitableApp_data();
    void openLinkInSuitableApp();
    void openLinkInExplorerWithoutAFile_data();
    void openLinkInExplorerWithoutAFile();
    void defaultAppPrompts();
    void notAnnoyingTimerWaitsForAnIdleMainWindow();

private:
    // Both are replaced in init() and reset in cleanup(); tests reach the settings through
    // m_settings and the folder through m_dir.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KelSettings> m_settings;
};

void tst_KelUi::initTestCase()
{
    // Every test reaches KelUi through kelUi(), so the run stops here if there is none.
    QVERIFY(kelUi());
}

void tst_KelUi::init()
{
    // Qt Test calls init() for each data row, so every row gets its own empty folder and its own
    // kel.ini.
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<KelSettings>(m_dir->filePath(QStringLiteral("kel.ini")),
                                               QSettings::IniFormat);
    // The cast assumes the application object made in main() is a KelApplication; from here on
    // KelUi reads and writes remembered paths in this test's file.
    static_cast<KelApplication *>(QCoreApplication::instance())->setSettings(m_settings.get());
}

void tst_KelUi::cleanup()
{
    // The settings go before the folder holding their ini file, so anything they write while being
    // destroyed still lands in an existing folder.
    m_settings.reset();
    m_dir.reset();
}

void tst_KelUi::makeLink_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("expected");

    // The row with an invalid QColor expects the style's link colour, so the expected text is
    // built from the same style lookup.
    const QString link = kelStyle()->color(KelStyle::CL_Text_Link).name();
    // Flags 0 only colour the link; LinkWithoutUnderline adds text-decoration inside the style
    // attribute; LinkBold and LinkItalic wrap the anchor, with the italic tag outermost.
    QTest::newRow("plain") << 0 << QColor(Qt::red)
                           << "<a href='http://x' style='color: #ff0000; '>Go</a>";
    QTest::newRow("style colour") << 0 << QColor()
                                  << QStringLiteral("<a href='http://x' style='color: %1; '>Go</a>")
                                             .arg(link);
    QTest::newRow("no underline")
            << int(KelUi::LinkWithoutUnderline) << QColor(Qt::red)
            << "<a href='http://x' style='color: #ff0000; text-decoration: none;'>Go</a>";
    QTest::newRow("bold italic")
            << int(KelUi::LinkBold | KelUi::LinkItalic) << QColor(Qt::red)
            << "<i><b><a href='http://x' style='color: #ff0000; '>Go</a></b></i>";
}

void tst_KelUi::makeLink()
{
    QFETCH(int, flags);
    QFETCH(QColor, color);
    QFETCH(QString, expected);
    QCOMPARE(kelUi()->makeLink(QStringLiteral("http://x"), QStringLiteral("Go"), flags, color),
             expected);
}

void tst_KelUi::maintenanceModeSignalsChanges()
{
    KelUi *ui = kelUi();
    // Four calls but only two changes: setting the state it already has emits nothing, so the spy
    // must see exactly true and then false.
    QSignalSpy changed(ui, &KelUi::maintenanceModeStateChanged);
    ui->setMaintenanceMode(true);
    ui->setMaintenanceMode(true);
    QVERIFY(ui->isMaintenanceMode());
    ui->setMaintenanceMode(false);
    ui->setMaintenanceMode(false);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

void tst_KelUi::waitCursorDoesNotNest()
{
    KelUi *ui = kelUi();
    QTest::ignoreMessage(QtWarningMsg, "UI is locked");
    // The cursor is not nested: had the second show pushed another override cursor, one hide would
    // leave one behind and the check after it would fail.
    ui->showWaitCursor();
    ui->showWaitCursor();
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QTest::ignoreMessage(QtWarningMsg, "UI is unlocked");
    ui->hideWaitCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
    // A hide with nothing shown must leave the cursor alone rather than underflow.
    ui->hideWaitCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_KelUi::dayChange_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("expected");

    // The timer always aims at 00:01 of the next date. At 23:59 that is 2 minutes, 120000 ms; at
    // 00:00 the same day's 00:01 is skipped, giving 24 h plus 1 minute; at 00:01 exactly it is a
    // full 24 h.
    const QDate day(2024, 3, 5);
    QTest::newRow("23:59") << QDateTime(day, QTime(23, 59)) << qint64(2 * 60 * 1000);
    QTest::newRow("00:00") << QDateTime(day, QTime(0, 0)) << qint64(24 * 3600 * 1000 + 60 * 1000);
    QTest::newRow("00:01") << QDateTime(day, QTime(0, 1)) << qint64(24 * 3600 * 1000);
    // A UTC row that crosses into a new year: from 23:59:30 on 31 December, 00:01 on 1 January is
    // 90 seconds away.
    QTest::newRow("new year's eve")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 30), Qt::UTC) << qint64(90 * 1000);
}

void tst_KelUi::dayChange()
{
    QFETCH(QDateTime, now);
    QFETCH(qint64, expected);

    QDateTime clock = now;
    // The clock is read through a lambda that captures it by reference, so the test can move time
    // forward before the timeout without waiting.
    KelDayChangeTimer timer(nullptr, [&clock] { return clock; });
    QSignalSpy changed(&timer, &KelDayChangeTimer::dayChanged);
    // The single-shot QTimer that KelDayChangeTimer owns is reached as its child to read the armed
    // interval.
    auto qtTimer = timer.findChild<QTimer *>();
    QVERIFY(qtTimer);
    QVERIFY(qtTimer->isActive());
    QVERIFY(qtTimer->isSingleShot());
    QCOMPARE(qint64(qtTimer->interval()), expected);

    // When it fires at 00:01, it is armed for the day after.
    clock = now.addMSecs(expected);
    QCOMPARE(clock.time(), QTime(0, 1));
    // Emits timeout by name; QTimer declares the signal with a private tag, so it cannot be
    // emitted directly from here.
    QVERIFY(QMetaObject::invokeMethod(qtTimer, "timeout"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(qtTimer->isActive());
    // After firing at 00:01 it is rearmed for exactly one day.
    QCOMPARE(qint64(qtTimer->interval()), qint64(24 * 3600 * 1000));
}

void tst_KelUi::dayChangeReachesUi()
{
    KelUi *ui = kelUi();
    // KelUi owns a KelDayChangeTimer as a child; raising its signal by hand checks that KelUi
    // passes it on as currentDayChanged.
    auto timer = ui->findChild<KelDayChangeTimer *>();
    QVERIFY(timer);
    QSignalSpy changed(ui, &KelUi::currentDayChanged);
    emit timer->dayChanged();
    QCOMPARE(changed.count(), 1);
}

void tst_KelUi::lastErrorText_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << QString();
    // On this platform the text is the system's message for errno followed by the number in
    // parentheses; zero gives an empty string.
    QTest::newRow("access") << EACCES << "Permission denied (13)";
    QTest::newRow("missing") << ENOENT << "No such file or directory (2)";
}

void tst_KelUi::lastErrorText()
{
    QFETCH(int, error);
    QFETCH(QString, expected);
    // Set immediately before the call, as any library call in between could overwrite errno.
    errno = error;
    QCOMPARE(KelUi::lastWindowsErrorText(), expected);
}

void tst_KelUi::spuriousLeaveUndone_data()
{
    QTest::addColumn<bool>("cursorInside");
    QTest::newRow("cursor inside") << true;
    QTest::newRow("cursor gone") << false;
}

void tst_KelUi::spuriousLeaveUndone()
{
    QFETCH(bool, cursorInside);

    // Qt ignores a move to where the cursor already is.
    QCursor::setPos(QPoint(0, 0));
    // Two counters side by side share the window, so a hover can be tracked on the left one while
    // the right one must stay untouched.
    QWidget window;
    window.setGeometry(100, 100, 200, 100);
    auto layout = new QHBoxLayout(&window);
    auto left = new HoverCounter;
    auto right = new HoverCounter;
    layout->addWidget(left);
    layout->addWidget(right);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));

    // The centre of the left widget in global coordinates, which is what QCursor::setPos takes.
    const QPoint inLeft = left->mapToGlobal(left->rect().center());
    QCursor::setPos(inLeft);
    QTRY_VERIFY(left->underMouse());
    QCOMPARE(kelUi()->widgetUnderMouse(), left);
    // Taken after the genuine entry, so only an enter caused by the fake leave changes the
    // difference.
    const int enters = left->enters;

    // The platform says the cursor left while it may still be inside.
    if (!cursorInside)
        QCursor::setPos(QPoint(0, 0));
    // Synchronous delivery makes Qt process the leave at once, so the next line sees underMouse
    // already cleared before KelUi has reacted.
    QWindowSystemInterface::handleLeaveEvent<QWindowSystemInterface::SynchronousDelivery>(
            window.windowHandle());
    QVERIFY(!left->underMouse());
    // One pass lets KelUi's deferred check run: with the cursor still inside, the hover comes back
    // with one extra enter; with the cursor gone, the leave stands.
    runOnePass();
    QCOMPARE(left->underMouse(), cursorInside);
    QCOMPARE(left->enters, enters + (cursorInside ? 1 : 0));
    QVERIFY(!right->underMouse());
}

void tst_KelUi::messageBoxButtons_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("press");
    QTest::addColumn<ButtonLooks>("expected");

    // Three empty texts still give one button, at index 1, labelled OK, which is the default.
    QTest::newRow("no texts: one accent OK") << QStringList{QString(), QString(), QString()} << 1
                                             << ButtonLooks{{1, {QStringLiteral("OK"), 21, true}}};
    // With texts for b1 and b2, the later button is the default and the earlier one plain.
    QTest::newRow("b1 and b2: b2 is the accent and default")
            << QStringList{QStringLiteral("No"), QStringLiteral("Yes"), QString()} << 2
            << ButtonLooks{{1, {QStringLiteral("No"), 20, false}},
                           {2, {QStringLiteral("Yes"), 21, true}}};
    // With three buttons the third is the default, even though this row presses the first.
    QTest::newRow("three: the first pressed")
            << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")} << 1
            << ButtonLooks{{1, {QStringLiteral("A"), 20, false}},
                           {2, {QStringLiteral("B"), 20, false}},
                           {3, {QStringLiteral("C"), 21, true}}};
    QTest::newRow("b2 alone keeps its index")
            << QStringList{QString(), QStringLiteral("Yes"), QString()} << 2
            << ButtonLooks{{2, {QStringLiteral("Yes"), 21, true}}};
}

void tst_KelUi::messageBoxButtons()
{
    QFETCH(QStringList, texts);
    QFETCH(int, press);
    QFETCH(ButtonLooks, expected);

    ButtonLooks looks;
    // The callback snapshots the buttons while the box is shown; messageBox is then expected to
    // return the index that was pressed.
    MessageBoxInput::pressButton(press, [&](KelMessageBox *box) { looks = buttonLooks(box); });
    QCOMPARE(kelUi()->messageBox(QStringLiteral("x"), QString(), -1, texts.at(0), texts.at(1),
                                 texts.at(2)),
             press);
    QCOMPARE(looks, expected);
}

void tst_KelUi::messageBoxServices()
{
    // links.opened collects the URLs that reach the catcher for the schemes listed, which is what
    // the link inside the box must produce.
    LinkCatcher links({QStringLiteral("https")});
    KelUi *ui = kelUi();
    QTest::ignoreMessage(QtWarningMsg, "UI is locked");
    // The wait cursor is on before the box opens; the box must drop it while shown and bring it
    // back after, which is why an unlocked and a locked warning are expected around the call.
    ui->showWaitCursor();

    bool cursorHidden = false;
    QString title;
    MessageBoxInput::pressButton(1, [&](KelMessageBox *box) {
        cursorHidden = !QGuiApplication::overrideCursor();
        title = box->windowTitle();
        // The link in the message opens through openLink().
        QLabel *label = box->messageLabel();
        // A point 5 pixels in from the label's left edge at half its height, where the link text
        // starts.
        const QPoint onLink = label->mapToGlobal(QPoint(5, label->height() / 2));
        WindowInput::enter(box->windowHandle(), onLink);
        WindowInput::press(box, onLink);
        WindowInput::release(box, onLink);
    });
    QTest::ignoreMessage(QtWarningMsg, "UI is unlocked");
    QTest::ignoreMessage(QtWarningMsg, "UI is locked");
    // Only the message is given, so the title must fall back to the application name.
    QCOMPARE(ui->messageBox(QStringLiteral("<a href='https://example.org/help'>Help</a>")), 1);
    QVERIFY(cursorHidden);
    QCOMPARE(title, QCoreApplication::applicationName());
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(links.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/help"))});
    QTest::ignoreMessage(QtWarningMsg, "UI is unlocked");
    ui->hideWaitCursor();
}

void tst_KelUi::messageBoxParent()
{
    KelWindow window(KelWindow::Movable | KelWindow::WindowButtons);
    window.resize(400, 300);
    // A widget nested in the window's central widget, to show that a child given as parent is
    // replaced by its window.
    auto *child = new QWidget(window.centralWidget());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitBound::ms()));

    QWidget *parent = nullptr;
    auto recordParent = [&](KelMessageBox *box) { parent = box->parentWidget(); };
    // A given parent stands for its window.
    MessageBoxInput::pressButton(1, recordParent);
    kelUi()->messageBox(QStringLiteral("x"), QString(), -1, QString(), QString(), QString(),
                        nullptr, QString(), child);
    QCOMPARE(parent, &window);
    // Without one the active window takes the box. (The offscreen
    // platform leaves no window active when a box closes.)
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitBound::ms()));
    // Cleared so that a value left from the first box cannot pass the second check.
    parent = nullptr;
    MessageBoxInput::pressButton(1, recordParent);
    kelUi()->messageBox(QStringLiteral("x"));
    QCOMPARE(parent, &window);
}

void tst_KelUi::messageBoxFromAnotherThread()
{
    QThread *boxThread = nullptr;
    // Presses button 2 after ticking the remember check box, so both the answer and the remember
    // flag travel back to the worker.
    MessageBoxInput::pressButton(2, [&](KelMessageBox *box) {
        boxThread = box->thread();
        WindowInput::click(box->findChild<KelButton *>(QStringLiteral("KelRememberBox")));
    });
    // The call runs on a pool thread and blocks there until answered, while the box itself must be
    // built in the main thread, as boxThread shows.
    QFuture<QPair<int, bool>> task = QtConcurrent::run([] {
        bool remember = false;
        const int answer = kelUi()->messageBox(QStringLiteral("Replace it?"), QString(), -1,
                                               QStringLiteral("No"), QStringLiteral("Yes"),
                                               QString(), &remember, QStringLiteral("Always"));
        return qMakePair(answer, remember);
    });
    // Waiting through a watcher and a spy keeps the main event loop running so the box can appear;
    // calling task.result() directly would block the very thread the box needs.
    QFutureWatcher<QPair<int, bool>> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(task);
    QVERIFY(finished.wait(WaitBound::ms()));
    QCOMPARE(task.result().first, 2);
    QCOMPARE(task.result().second, true);
    QCOMPARE(boxThread, QCoreApplication::instance()->thread());
}

void tst_KelUi::textInputTypes_data()
{
    QTest::addColumn<KelUi::TextInputType>("type");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("styleId");
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("acceptEnabled");

    // An empty text is accepted only for AnyTextInput and PasswordTextInput; the NotEmpty types
    // disable the accept button until text is there. Password types use style 32 and password
    // echo, the others 29; the read-only type keeps its text.
    QTest::newRow("any text, empty")
            << KelUi::AnyTextInput << QString() << 29 << false << false << true;
    QTest::newRow("not empty, empty")
            << KelUi::NotEmptyTextInput << QString() << 29 << false << false << false;
    QTest::newRow("not empty, with text")
            << KelUi::NotEmptyTextInput << QStringLiteral("name") << 29 << false << false << true;
    QTest::newRow("password, empty")
            << KelUi::PasswordTextInput << QString() << 32 << true << false << true;
    QTest::newRow("not empty password, empty")
            << KelUi::NotEmptyPasswordTextInput << QString() << 32 << true << false << false;
    QTest::newRow("read-only") << KelUi::ReadOnlyTextInput << QStringLiteral("fixed") << 29 << false
                               << true << true;
}

void tst_KelUi::textInputTypes()
{
    QFETCH(KelUi::TextInputType, type);
    QFETCH(QString, initial);
    QFETCH(int, styleId);
    QFETCH(bool, password);
    QFETCH(bool, readOnly);
    QFETCH(bool, acceptEnabled);

    KelLineEdit *edit = nullptr;
    bool enabled = false;
    int foundStyle = -1;
    bool foundPassword = false;
    bool foundReadOnly = false;
    int maxLength = 0;
    MessageBoxInput::whenShown([&](KelMessageBox *box) {
        edit = box->findChild<KelLineEdit *>();
        enabled = box->defaultButton()->isEnabled();
        foundStyle = edit->styleId();
        foundPassword = edit->echoMode() == QLineEdit::Password;
        foundReadOnly = edit->isReadOnly();
        maxLength = edit->maxLength();
        // Closing with done(0) makes the call return; the text must come back unchanged since
        // nothing was typed.
        box->done(0);
    });
    QString text = initial;
    kelUi()->textInputBox(QStringLiteral("Name:"), QString(), text, type, -1,
                          QStringLiteral("Cancel"), QStringLiteral("OK"));
    QVERIFY(edit);
    QCOMPARE(enabled, acceptEnabled);
    QCOMPARE(foundStyle, styleId);
    QCOMPARE(foundPassword, password);
    QCOMPARE(foundReadOnly, readOnly);
    // 32767 is QLineEdit's default, so no length limit was set on the edit.
    QCOMPARE(maxLength, 32767);
    QCOMPARE(text, initial);
}

void tst_KelUi::textInputNeedsTextForReturn()
{
    bool stayedOpen = false;
    MessageBoxInput::whenShown([&](KelMessageBox *box) {
        QWindow *window = box->windowHandle();
        // Return on an empty NotEmpty input must not close the box.
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Return, QString(), Qt::NoModifier);
        // Checked on a later pass, so any close that Return set off would already have happened.
        QTimer::singleShot(0, box, [&stayedOpen, box, window] {
            stayedOpen = box->isVisible();
            // The expression admits digits only.
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_A, QStringLiteral("a"),
                                Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_7, QStringLiteral("7"),
                                Qt::NoModifier);
            // Only "7" passes the expression, so Return now accepts with the second button, which
            // is OK here.
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Return, QString(), Qt::NoModifier);
        });
    });
    QString text;
    // The last argument is the regular expression the typed text must match.
    const int result = kelUi()->textInputBox(QStringLiteral("Port:"), QString(), text,
                                             KelUi::NotEmptyTextInput, -1, QStringLiteral("Cancel"),
                                             QStringLiteral("OK"), QString(),
                                             QStringLiteral("[0-9]*"));
    QVERIFY(stayedOpen);
    QCOMPARE(result, 2);
    QCOMPARE(text, QStringLiteral("7"));
}

void tst_KelUi::textInputKeepsTextWhateverIsPressed_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("fromAnotherThread");
    QTest::addColumn<int>("expected");
    // Escape closes with 0 and Return with 1, in the main thread and from a pool thread alike.
    QTest::newRow("Escape") << Qt::Key_Escape << false << 0;
    QTest::newRow("Return") << Qt::Key_Return << false << 1;
    QTest::newRow("Escape, asked from another thread") << Qt::Key_Escape << true << 0;
    QTest::newRow("Return, asked from another thread") << Qt::Key_Return << true << 1;
}

void tst_KelUi::textInputKeepsTextWhateverIsPressed()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, fromAnotherThread);
    QFETCH(int, expected);

    MessageBoxInput::whenShown([key](KelMessageBox *box) {
        QWindow *window = box->windowHandle();
        // Appends x to the preset "draft" before the closing key.
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_X, QStringLiteral("x"), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, window, key, QString(), Qt::NoModifier);
    });
    auto ask = [] {
        QString text = QStringLiteral("draft");
        const int result = kelUi()->textInputBox(QStringLiteral("Name:"), QString(), text);
        return qMakePair(result, text);
    };
    QPair<int, QString> answer;
    // The same watcher wait as for message boxes keeps the main loop free while the worker blocks.
    if (fromAnotherThread) {
        QFutureWatcher<QPair<int, QString>> watcher;
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(QtConcurrent::run(ask));
        QVERIFY(finished.wait(WaitBound::ms()));
        answer = watcher.result();
    } else {
        answer = ask();
    }
    QCOMPARE(answer.first, expected);
    // The edited text is written back whichever key closes the box, Escape included.
    QCOMPARE(answer.second, QStringLiteral("draftx"));
}

void tst_KelUi::saveChooserFromAnotherThread()
{
    QThread *dialogThread = nullptr;
    QString folder;
    QString name;
    FileDialogInput::whenShown([&](QFileDialog *dialog) {
        dialogThread = dialog->thread();
        folder = dialog->directory().absolutePath();
        name = dialog->selectedFiles().value(0);
        // QFileDialog declares accept() protected, so it is called through QDialog; being virtual,
        // the call still reaches the file dialog's own accept, which takes the selected file.
        static_cast<QDialog *>(dialog)->accept();
    });
    const QString start = m_dir->path();
    QFuture<QString> task = QtConcurrent::run([start] {
        // The suggested name is preselected in the start folder, so accepting at once returns
        // start/clip.mp4.
        return kelUi()->getSaveFileName(QStringLiteral("Save"), QString(),
                                        QStringLiteral("clip.mp4"), start);
    });
    QFutureWatcher<QString> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(task);
    QVERIFY(finished.wait(WaitBound::ms()));
    QCOMPARE(dialogThread, QCoreApplication::instance()->thread());
    QCOMPARE(folder, QDir(start).absolutePath());
    QCOMPARE(name, QDir(start).absoluteFilePath(QStringLiteral("clip.mp4")));
    QCOMPARE(task.result(), QDir(start).absoluteFilePath(QStringLiteral("clip.mp4")));
}

void tst_KelUi::lastOpenFilePath_data()
{
    QTest::addColumn<bool>("initialFolder");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("remembered");
    // The remembered folder changes only when the dialog started from it and a file was chosen; a
    // given start folder or a cancel leaves it as it was.
    QTest::newRow("from the remembered folder, chosen") << false << true << true;
    QTest::newRow("from the remembered folder, cancelled") << false << false << false;
    QTest::newRow("from a given folder, chosen") << true << true << false;
    QTest::newRow("from a given folder, cancelled") << true << false << false;
}

void tst_KelUi::lastOpenFilePath()
{
    QFETCH(bool, initialFolder);
    QFETCH(bool, chosen);
    QFETCH(bool, remembered);

    const QDir dir(m_dir->path());
    // Three sibling folders: last is remembered, given is passed explicitly, and other holds the
    // file, so an update of the remembered folder can be told apart from both.
    QVERIFY(dir.mkpath(QStringLiteral("last")) && dir.mkpath(QStringLiteral("given"))
            && dir.mkpath(QStringLiteral("other")));
    const QString file = dir.absoluteFilePath(QStringLiteral("other/a.mp4"));
    QFile touch(file);
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();
    const QString last = dir.absoluteFilePath(QStringLiteral("last"));
    const QString given = dir.absoluteFilePath(QStringLiteral("given"));
    m_settings->setLastOpenFilePath(last);

    QString startedIn;
    QStringList filters;
    FileDialogInput::whenShown([&](QFileDialog *dialog) {
        startedIn = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        if (!chosen) {
            static_cast<QDialog *>(dialog)->reject();
            return;
        }
        FileDialogInput::choose(dialog, file);
    });
    // Translations write the filter's parentheses full-width.
    const QString filter = QStringLiteral("Videos \uFF08*.mp4\uFF09");
    const QString result = kelUi()->getOpenFileName(QStringLiteral("Open"), filter,
                                                    initialFolder ? given : QString());
    QCOMPARE(startedIn, initialFolder ? given : last);
    // The dialog must receive the filter with ASCII parentheses, converted from the full-width
    // ones.
    QCOMPARE(filters, QStringList{QStringLiteral("Videos (*.mp4)")});
    QCOMPARE(result, chosen ? file : QString());
    // What is remembered is the folder of the chosen file, not the file itself.
    QCOMPARE(m_settings->lastOpenFilePath(),
             remembered ? dir.absoluteFilePath(QStringLiteral("other")) : last);
}

void tst_KelUi::chooserStartsInAnExistingFolder_data()
{
    QTest::addColumn<bool>("rememberedExists");
    QTest::addColumn<bool>("videosExist");
    QTest::addColumn<QString>("expected");
    QTest::newRow("remembered") << true << true << "remembered";
    QTest::newRow("remembered gone, videos") << false << true << "videos";
    QTest::newRow("both gone, home") << false << false << "home";
}

void tst_KelUi::chooserStartsInAnExistingFolder()
{
    QFETCH(bool, rememberedExists);
    QFETCH(bool, videosExist);
    QFETCH(QString, expected);

    // A folder inside the temporary one, created only when the row says the remembered folder
    // exists.
    const QString remembered = m_dir->filePath(QStringLiteral("Desktop"));
    if (rememberedExists)
        QVERIFY(QDir().mkpath(remembered));
    m_settings->setLastOpenFilePath(remembered);
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The run needs MoviesLocation set and not yet on disk, so that the row alone decides whether
    // it exists.
    QVERIFY(!videos.isEmpty() && !QFileInfo::exists(videos));
    if (videosExist)
        QVERIFY(QDir().mkpath(videos));
    // The guard removes the videos folder even when a check below returns early.
    const auto removeVideos = qScopeGuard([videos] { QDir(videos).removeRecursively(); });

    QString startedIn;
    QString typedName = QStringLiteral("unread");
    FileDialogInput::whenShown([&](QFileDialog *dialog) {
        startedIn = dialog->directory().absolutePath();
        // The file-name field is looked up by the object name Qt's own dialog gives it; if it is
        // not found, typedName keeps "unread" and the final check fails.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            typedName = name->text();
        static_cast<QDialog *>(dialog)->reject();
    });
    kelUi()->getOpenFileNames(QStringLiteral("Open"), QString(), QString());
    // Maps each row's expected name to the folder the chooser must fall back to: the remembered
    // one, then videos, then home.
    const QMap<QString, QString> folders{{QStringLiteral("remembered"), remembered},
                                         {QStringLiteral("videos"), videos},
                                         {QStringLiteral("home"), QDir::homePath()}};
    QCOMPARE(startedIn, QDir(folders.value(expected)).absolutePath());
    QCOMPARE(typedName, QString());
}

void tst_KelUi::openLinkInSuitableApp_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QUrl>("expectedUrl");
    QTest::addColumn<bool>("opened");

    QTest::newRow("an address") << QStringLiteral("https://example.org/a")
                                << QUrl(QStringLiteral("https://example.org/a")) << true;
    // The %1 is the temporary folder, only known at run time; the test fills it in and creates the
    // file there.
    QTest::newRow("an existing file")
            << QStringLiteral("%1/clip.mp4") << QUrl(QStringLiteral("%1/clip.mp4")) << true;
    QTest::newRow("nothing takes it") << QStringLiteral("refused://x") << QUrl() << false;
}

void tst_KelUi::openLinkInSuitableApp()
{
    QFETCH(QString, link);
    QFETCH(QUrl, expectedUrl);
    QFETCH(bool, opened);

    if (link.contains(QLatin1String("%1"))) {
        QFile file(link.arg(m_dir->path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        link = link.arg(m_dir->path());
        // A local file is expected to be opened as a file URL.
        expectedUrl = QUrl::fromLocalFile(link);
    }
    // The second list names the scheme that the "nothing takes it" row uses.
    LinkCatcher links({QStringLiteral("https"), QStringLiteral("file")},
                      {QStringLiteral("refused")});
    QSignalSpy linkOpened(kelUi(), &KelUi::linkOpened);
    QString message;
    // On failure, two warnings are expected and an error box appears; it is answered with button 1
    // after its text is captured.
    if (!opened) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("No such method .*refuse")));
        QTest::ignoreMessage(QtWarningMsg, "Open link in suitable app failed:  \"refused://x\"");
        MessageBoxInput::pressButton(1, [&](KelMessageBox *box) {
            message = box->messageLabel()->text();
        });
    }
    QCOMPARE(kelUi()->openLinkInSuitableApp(link), opened);
    QCOMPARE(links.opened, opened ? QList<QUrl>{expectedUrl} : QList<QUrl>());
    // linkOpened is emitted once whether opening works or not, carrying the link exactly as given.
    QCOMPARE(linkOpened.count(), 1);
    QCOMPARE(linkOpened.at(0).at(0).toString(), link);
    if (!opened) {
        QCOMPARE(message,
                 QStringLiteral("An error has occurred when trying to open: \"%1\"").arg(link));
    }
}

void tst_KelUi::openLinkInExplorerWithoutAFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("warning");
    // Each row expects its own warning and a false return, with nothing opened.
    QTest::newRow("empty") << QString()
                           << QStringLiteral(
                                      "Request open link in explorer but the link is empty.");
    QTest::newRow("missing") << QStringLiteral("/nonexistent/reel/clip.mp4")
                             << QStringLiteral("Request open link in explorer but the link is "
                                               "not exists. \"/nonexistent/reel/clip.mp4\"");
}

void tst_KelUi::openLinkInExplorerWithoutAFile()
{
    QFETCH(QString, path);
    QFETCH(QString, warning);

    LinkCatcher links({QStringLiteral("file")});
    QSignalSpy failed(kelUi(), &KelUi::shellExecuteFailed);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // No box: it would wait here for an answer.
    QVERIFY(!kelUi()->openLinkInExplorer(path));
    QVERIFY(links.opened.isEmpty());
    // These cases end before any shell call, so shellExecuteFailed must stay silent.
    QCOMPARE(failed.count(), 0);

    // A folder is opened as it is.
    QVERIFY(kelUi()->openLinkInExplorer(m_dir->path()));
    // The folder is opened as a file URL of the folder itself, not of a file in it.
    QCOMPARE(links.opened, QList<QUrl>{QUrl::fromLocalFile(m_dir->path())});
}

void tst_KelUi::defaultAppPrompts()
{
    LinkCatcher links({QStringLiteral("https")});
    KelUi *ui = kelUi();

    QString text;
    ButtonLooks looks;
    bool remember = false;
    // Answers YES and ticks the remember check box before pressing.
    MessageBoxInput::pressButton(2, [&](KelMessageBox *box) {
        text = box->messageLabel()->text();
        looks = buttonLooks(box);
        WindowInput::click(box->findChild<KelButton *>(QStringLiteral("KelRememberBox")));
    });
    QVERIFY(ui->askRegisterAsDefaultApp(QStringLiteral(".mp4"), QStringLiteral("Reel"), &remember));
    // The extension is shown upper-case without its dot: ".mp4" becomes "MP4".
    QCOMPARE(text,
             QStringLiteral("Reel is not currently your default app to process \"MP4\" files. "
                            "Would you like to make it default?"));
    QCOMPARE(looks.value(1).text, QStringLiteral("NO"));
    QCOMPARE(looks.value(2).text, QStringLiteral("YES"));
    QVERIFY(remember);

    // The notice's first button, LEARN MORE, must open the URL given to it.
    MessageBoxInput::pressButton(1, [&](KelMessageBox *box) { looks = buttonLooks(box); });
    ui->showNotDefaultAppNotice(QStringLiteral(".mkv"), QStringLiteral("Reel"),
                                QStringLiteral("https://example.org/learn"), &remember);
    QCOMPARE(looks.value(1).text, QStringLiteral("LEARN MORE"));
    QCOMPARE(links.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/learn"))});
    // remember was set by the first prompt and is still true after the notice.
    QVERIFY(remember);
}

void tst_KelUi::notAnnoyingTimerWaitsForAnIdleMainWindow()
{
    KelUi *ui = kelUi();
    // The main window is created but not shown, so the timer has no active main window to wait
    // for.
    ui->setupMainWindow();
    KelWindow *main = ui->mainWindow();
    QVERIFY(main);
    QVERIFY(main->isHidden());

    int calls = 0;
    // With a zero interval the timer checks on every pass of the event loop.
    ui->startNotAnnoyingMessageTimer(QStringLiteral("Update message"), 0, [&calls] { ++calls; });
    // It looks again and again while the main window is not active.
    for (int pass = 0; pass < 5; ++pass)
        runOnePass();
    QCOMPARE(calls, 0);

    // Once the main window is shown and active, the callback must run exactly once and the timer
    // object must go away.
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main, WaitBound::ms()));
    QTRY_COMPARE(calls, 1);
    QTRY_VERIFY(ui->findChildren<NotAnnoyingMessageTimer *>().isEmpty());
    main->hide();
}

int main(int argc, char **argv)
{
    // The application is created before any test so kelUi() has an application to live in.
    PlainWindowApplication<> app(argc, argv);
    tst_KelUi test;
    const int result = QTest::qExec(&test, argc, argv);
    // The KelUi object is deleted after the tests but while the application object still exists.
    delete kelUi();
    return result;
}

#include "tst_kelui.moc"
