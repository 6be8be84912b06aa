/*
 * Tests the dialog base class: its two footer buttons, and each way a dialog can close, such as
 * done with a code, the footer buttons, the title bar's close button or Escape. For each way it
 * checks how often the base asks its reject and accept checks and what exec returns. A counting
 * subclass records each check and gives a preset answer. A timer-driven helper runs the steps from
 * inside exec's event loop once the window is exposed, and ends a dialog that is still open with
 * done(2) so exec can return. A message log captures the info line written when a close is turned
 * down.
 */
#include "kelapplication.h"
#include "kelui.h"
#include "ui/abstractdialog.h"
#include "ui/style.h"
#include "ui/widgets/badgedbutton.h"
#include "widgets/kelbutton.h"

#include "messagelog.h"
#include "windowinput.h"

#include <QBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// Counts the questions the base asks and answers them as told.
class CountingDialog : public AbstractDialog
{
public:
    // Built with the same arguments as the plain dialog in plainDialogClosesOnEveryRoad, so the
    // two tests differ only in the overridden checks.
    CountingDialog() : AbstractDialog(1, KelWindow::Movable) { }

    bool onReject() override
    {
        // Counts before answering, so a refused close is still counted once.
        ++rejects;
        return rejectAnswer;
    }
    bool onAccept() override
    {
        ++accepts;
        return acceptAnswer;
    }

    // Set by the test before exec; false makes the matching close road leave the dialog open, as
    // the "refused" rows expect.
    bool rejectAnswer = true;
    bool acceptAnswer = true;
    // Read inside the exposed callback and again after exec, so a road that asks twice shows up as
    // a mismatch.
    int rejects = 0;
    int accepts = 0;
};

// The roads to close; Done2 is the code for which the table expects neither check to be asked.
enum Step { Done0, Done1, Done2, PressReject, PressAccept, PressClose, Escape };

void perform(AbstractDialog *dialog, Step step)
{
    switch (step) {
    case Done0:
        dialog->done(0);
        break;
    case Done1:
        dialog->done(1);
        break;
    case Done2:
        dialog->done(2);
        break;
    case PressReject:
        WindowInput::click(dialog->rejectButton());
        break;
    case PressAccept:
        WindowInput::click(dialog->acceptButton());
        break;
    case PressClose:
        // The title bar's close button is found by its object name, so renaming it makes this
        // click a null pointer.
        WindowInput::click(dialog->findChild<KelButton *>(QStringLiteral("KelCloseButton")));
        break;
    case Escape:
        // Sent to the window handle so the key goes through the window's own key handling rather
        // than to a child widget.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        break;
    }
}

// Runs action once the dialog is on screen.
void whenExposed(QWidget *dialog, std::function<void()> action)
{
    // Parented to the dialog so the timer is deleted with the dialog even if it never fires.
    auto *timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, dialog, action] {
        // Polls until the dialog is visible, has a native window and that window is exposed;
        // before exec shows it, each tick returns here.
        if (!dialog->isVisible() || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        // Stopping before action keeps a later tick from running action again while action is
        // still spinning events.
        timer->stop();
        timer->deleteLater();
        action();
    });
    // Polls every 5 ms; the first tick runs inside exec's event loop, after the show.
    timer->start(5);
}

} // namespace

// Lets QList<Step> serve as a data column.
Q_DECLARE_METATYPE(QList<Step>)

class tst_AbstractDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void footerButtons();
    void roadsToClose_data();
    void roadsToClose();
    void plainDialogClosesOnEveryRoad();
};

void tst_AbstractDialog::initTestCase()
{
    // Themes must be registered before any dialog is built and styled.
    Style::registerThemes(kelUi());
}

void tst_AbstractDialog::footerButtons()
{
    CountingDialog dialog;
    KelButton *reject = dialog.rejectButton();
    KelButton *accept = dialog.acceptButton();
    QVERIFY(reject && accept);
    // The reject button uses the plain dialog button style and the accept button uses the accent
    // style.
    QCOMPARE(reject->styleId(), KelStyle::WT_Button_Dialog);
    QCOMPARE(accept->styleId(), KelStyle::WT_Button_Dialog_Accent);
    QCOMPARE(dialog.button(0), reject);
    QCOMPARE(dialog.button(1), accept);
    // The index property matches the index button() takes.
    QCOMPARE(reject->property("KELPROP_ButtonIndex").toInt(), 0);
    QCOMPARE(accept->property("KELPROP_ButtonIndex").toInt(), 1);
    // Reject first, at the footer's end.
    QBoxLayout *footer = dialog.footerLayout();
    QVERIFY(footer);
    const int rejectAt = footer->indexOf(reject);
    QVERIFY(rejectAt >= 0);
    QCOMPARE(footer->indexOf(accept), rejectAt + 1);
    // The accept button is the layout's last item, so nothing follows it in the footer.
    QCOMPARE(footer->indexOf(accept), footer->count() - 1);
}

void tst_AbstractDialog::roadsToClose_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<bool>("rejectAnswer");
    QTest::addColumn<bool>("acceptAnswer");
    QTest::addColumn<int>("rejects");
    QTest::addColumn<int>("accepts");
    QTest::addColumn<int>("result"); // -1: still open

    QTest::newRow("done(0)") << QList<Step>{Done0} << true << true << 1 << 0 << 0;
    // The reject check answers no, so the dialog is counted once and stays open.
    QTest::newRow("done(0) refused") << QList<Step>{Done0} << false << true << 1 << 0 << -1;
    QTest::newRow("done(1)") << QList<Step>{Done1} << true << true << 0 << 1 << 1;
    // Traced: done(1) asks accept, which says no (accepts 1); the reject button then asks reject,
    // which says yes (rejects 1), so exec returns 0.
    QTest::newRow("done(1) refused, then cancel")
            << QList<Step>{Done1, PressReject} << true << false << 1 << 1 << 0;
    // Both answers are false, yet the dialog closes with 2 and asks neither check.
    QTest::newRow("done(2)") << QList<Step>{Done2} << false << false << 0 << 0 << 2;
    QTest::newRow("reject button") << QList<Step>{PressReject} << true << true << 1 << 0 << 0;
    QTest::newRow("accept button") << QList<Step>{PressAccept} << true << true << 0 << 1 << 1;
    // The title bar's close button counts as a reject.
    QTest::newRow("window close button") << QList<Step>{PressClose} << true << true << 1 << 0 << 0;
    QTest::newRow("window close button refused")
            << QList<Step>{PressClose} << false << true << 1 << 0 << -1;
    QTest::newRow("Escape") << QList<Step>{Escape} << true << true << 1 << 0 << 0;
}

void tst_AbstractDialog::roadsToClose()
{
    QFETCH(QList<Step>, steps);
    QFETCH(bool, rejectAnswer);
    QFETCH(bool, acceptAnswer);
    QFETCH(int, rejects);
    QFETCH(int, accepts);
    QFETCH(int, result);

    CountingDialog dialog;
    dialog.rejectAnswer = rejectAnswer;
    dialog.acceptAnswer = acceptAnswer;
    // Created before exec so it captures messages written during the steps.
    const MessageLog log;
    // Captured inside the callback because after exec the dialog is hidden on every road.
    bool openAfterSteps = false;
    int rejectsAfterSteps = 0;
    int acceptsAfterSteps = 0;
    whenExposed(&dialog, [&] {
        for (Step step : steps)
            perform(&dialog, step);
        openAfterSteps = dialog.isVisible();
        rejectsAfterSteps = dialog.rejects;
        acceptsAfterSteps = dialog.accepts;
        // A dialog that stayed open ends without asking.
        if (openAfterSteps)
            dialog.done(2);
    });
    // Blocks until the dialog ends; the steps run from its loop via whenExposed.
    const int returned = dialog.exec();

    QCOMPARE(rejectsAfterSteps, rejects);
    QCOMPARE(acceptsAfterSteps, accepts);
    QCOMPARE(openAfterSteps, result < 0);
    // A row that leaves the dialog open gets 2 from the test's own done, so only the rows with a
    // result compare it.
    if (result >= 0)
        QCOMPARE(returned, result);
    // The close that ends the dialog asks nothing more.
    QCOMPARE(dialog.rejects, rejects);
    QCOMPARE(dialog.accepts, accepts);
    // A close the dialog turned down is logged with its reason.
    const bool closeRefused = steps.contains(PressClose) && !rejectAnswer;
    QCOMPARE(log.contains(QtInfoMsg,
                          QStringLiteral("Close of AbstractDialog refused: the dialog's reject "
                                         "check keeps it open")),
             closeRefused);
}

void tst_AbstractDialog::plainDialogClosesOnEveryRoad()
{
    // Done2 is left out because it closes without asking either check.
    for (Step step : {Done0, Done1, PressReject, PressAccept, PressClose, Escape}) {
        AbstractDialog dialog(1, KelWindow::Movable);
        // Called before exec, as on a dialog in use.
        dialog.loadData();
        bool closed = false;
        whenExposed(&dialog, [&] {
            perform(&dialog, step);
            closed = dialog.isHidden();
            // Ends a dialog that stayed open so exec returns and the check below can report the
            // step.
            if (!closed)
                dialog.done(2);
        });
        dialog.exec();
        // The message gives the step's enum value, for example 4 for PressAccept.
        QVERIFY2(closed, qPrintable(QStringLiteral("step %1").arg(int(step))));
    }
}

int main(int argc, char **argv)
{
    // The application object must exist before any widget is built.
    KelApplication app(argc, argv);
    tst_AbstractDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_abstractdialog.moc"
