/*
 * Tests the KelUtils helpers for layouts and windows on real QWidget trees. The helpers lay out
 * nested layouts at once, delete everything a layout holds, find the topmost owning window, keep
 * room for hidden widgets and defer a call until a window is first exposed. The layout tests
 * compare widget x positions before and after a change. The expose tests count how often a
 * callback runs while the event loop is pumped.
 */
#include "utils/kellayoututils.h"
#include "utils/kelwidgetsutils.h"
#include "waitbound.h"

#include "../offscreenleak.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

class tst_KelWidgetsUtils : public QObject
{
    Q_OBJECT

private slots:
    void activateLayoutsRecursivelySettlesNestedLayoutsAtOnce();
    void deleteLayoutItemsEmptiesNestedLayouts();
    void topLevelOwnerWindowClimbsOwnedWindows();
    void retainedHiddenWidgetKeepsItsPlace();
    void callOnceExposedWaitsForTheFirstExpose();
    void callOnceExposedNeverCallsForAWindowGone();
};

void tst_KelWidgetsUtils::activateLayoutsRecursivelySettlesNestedLayoutsAtOnce()
{
    QWidget window;
    window.resize(300, 200);
    auto *outer = new QVBoxLayout(&window);
    auto *panel = new QWidget(&window);
    outer->addWidget(panel);
    auto *inner = new QHBoxLayout(panel);
    auto *left = new QWidget(panel);
    auto *right = new QWidget(panel);
    inner->addWidget(left);
    inner->addWidget(right);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    const int before = left->x();

    // Laid out again only on the next event loop pass...
    inner->setContentsMargins(before + 40, 0, 0, 0);
    QCOMPARE(left->x(), before);
    // ...or at once.
    KelUtils::activateLayoutsRecursively(&window);
    QCOMPARE(left->x(), before + 40);
    QVERIFY(right->x() > left->x());
}

void tst_KelWidgetsUtils::deleteLayoutItemsEmptiesNestedLayouts()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QPointer<QWidget> first = new QWidget(&window);
    layout->addWidget(first);
    auto *nested = new QHBoxLayout();
    QPointer<QWidget> second = new QWidget(&window);
    nested->addWidget(second);
    nested->addStretch();
    layout->addLayout(nested);
    layout->addSpacing(10);

    // Empties the layout of its widgets, of the nested layout with its stretch and of the spacing,
    // while the layout itself stays; the QPointers become null once their widgets are destroyed.
    KelUtils::deleteLayoutItems(layout);

    QCOMPARE(layout->count(), 0);
    QVERIFY(!first);
    QVERIFY(!second);
    // Only the outer layout remains among the window's descendants, so the nested layout was
    // deleted, not just taken out.
    QVERIFY(window.findChildren<QLayout *>().size() == 1);
    // A null layout must be accepted without a crash.
    KelUtils::deleteLayoutItems(nullptr);
}

void tst_KelWidgetsUtils::topLevelOwnerWindowClimbsOwnedWindows()
{
    QWidget main;
    auto *dialog = new QWidget(&main, Qt::Window);
    auto *popup = new QWidget(dialog, Qt::Window);
    auto *button = new QWidget(popup);

    // From button the answer climbs past popup and dialog, which are both windows, to main, which
    // has no parent.
    QCOMPARE(KelUtils::topLevelOwnerWindow(button), &main);
    QCOMPARE(KelUtils::topLevelOwnerWindow(dialog), &main);
    QCOMPARE(KelUtils::topLevelOwnerWindow(&main), &main);
    QCOMPARE(KelUtils::topLevelOwnerWindow(nullptr), nullptr);
}

void tst_KelWidgetsUtils::retainedHiddenWidgetKeepsItsPlace()
{
    QWidget window;
    window.resize(300, 100);
    auto *row = new QHBoxLayout(&window);
    auto *kept = new QWidget(&window);
    auto *other = new QWidget(&window);
    row->addWidget(kept);
    row->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    const int shared = other->x();

    KelUtils::setRetainSizeWhenHidden(kept, true);
    kept->hide();
    KelUtils::activateLayoutsRecursively(&window);
    // Hidden but kept, kept still holds its share of the row, so other does not move.
    QCOMPARE(other->x(), shared);

    KelUtils::setRetainSizeWhenHidden(kept, false);
    KelUtils::activateLayoutsRecursively(&window);
    // With retention off, the still hidden kept gives up its room, and other moves to the row's
    // left margin.
    QCOMPARE(other->x(), row->contentsMargins().left());
}

void tst_KelWidgetsUtils::callOnceExposedWaitsForTheFirstExpose()
{
    QWidget window;
    window.resize(200, 100);
    int calls = 0;
    bool exposedAtCall = false;
    // The callback records whether the native window was really exposed at the moment it ran.
    KelUtils::callOnceExposed(&window, [&] {
        ++calls;
        exposedAtCall = window.windowHandle() && window.windowHandle()->isExposed();
    });
    QCoreApplication::processEvents();
    // Before show there is no native window, so nothing may run even after events are processed.
    QCOMPARE(calls, 0);

    // The widget has no native window until it is shown.
    window.show();
    QTRY_COMPARE(calls, 1);
    QVERIFY(exposedAtCall);

    // A second expose after hide and show must not run the callback again.
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);

    // A window exposed already: soon, once.
    int laterCalls = 0;
    // QTRY_COMPARE processes events until the count reaches 1, and the extra processEvents pass
    // after it checks that no second call follows.
    KelUtils::callOnceExposed(&window, [&] { ++laterCalls; });
    QTRY_COMPARE(laterCalls, 1);
    QCoreApplication::processEvents();
    QCOMPARE(laterCalls, 1);
}

void tst_KelWidgetsUtils::callOnceExposedNeverCallsForAWindowGone()
{
    int calls = 0;
    {
        QWidget window;
        // The window is destroyed at the end of this block without ever being shown, so the
        // pending call must be dropped.
        KelUtils::callOnceExposed(&window, [&] { ++calls; });
    }
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);

    // Shown and gone before its events are handled, the call still to come.
    auto *window = new QWidget;
    KelUtils::callOnceExposed(window, [&] { ++calls; });
    window->show();
    // Deleting right after show leaves the expose events unhandled; the callback captures calls by
    // reference and must not run for the deleted window.
    delete window;
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_KelWidgetsUtils test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kelwidgetsutils.moc"
