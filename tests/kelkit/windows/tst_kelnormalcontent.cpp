#include "windows/kelnormalcontent.h"

#include <QtTest>

namespace {

// The window's normal content, another place of it, and what window
// managers report on the way into a filling state or out of it.
const QRect Normal(327, 199, 1190, 640);
const QRect Moved(400, 250, 1190, 640);
const QRect Remembered(279, 151, 1286, 736);
const QRect Filling(0, 0, 1844, 1037);
const QRect FillingAtOldPlace(327, 199, 1844, 1038);
// Where mutter puts back a window it maximized while another was active.
const QRect PutBack(365, 220, 1190, 640);
// A pager's vertical maximize, and KWin's quick tile to the left half.
const QRect FullHeight(327, 0, 1190, 1037);
const QRect LeftHalf(0, 0, 922, 1038);
// Where KWin's drag to the left edge let go of the window, and a drag to
// the top.
const QRect DragEnd(-403, 461, 1190, 640);
const QRect AtTop(300, 0, 1190, 640);
// A window as high as the screen, placed there by a tiling script, and
// moved 150 px right by the user.
const QRect AsHighAsTheScreen(340, 0, 1239, 1037);
const QRect AsHighMoved(490, 0, 1239, 1037);

// One thing that happens to the window, as KelWindow reports it.
struct Step
{
    enum Kind {
        Minimum,
        Place,
        ProgramMoved,
        SystemMoved,
        SystemMovedFilling,
        FillingAsked,
        Maximized,
        Restored,
        RestoredHidden,
        UserMoveStarted,
        UserMoveFinished,
        UserMoveFinishedAtEdge,
        TimePassed,
        EdgeWaitTimer,
        UserResizeFinished,
        HiddenMaximized,
        HiddenNormal,
        ShownAgain,
    };
    Kind kind;
    QRect rect;
};

// The window's smallest content.
Step minimum(const QSize &s)
{
    return {Step::Minimum, QRect(QPoint(), s)};
}
Step place(const QRect &r)
{
    return {Step::Place, r};
}
Step programMoved(const QRect &r)
{
    return {Step::ProgramMoved, r};
}
Step systemMoved(const QRect &r)
{
    return {Step::SystemMoved, r};
}
Step systemMovedFilling(const QRect &r)
{
    return {Step::SystemMovedFilling, r};
}
Step fillingAsked(const QRect &r)
{
    return {Step::FillingAsked, r};
}
Step maximized()
{
    return {Step::Maximized, QRect()};
}
// The state left, the window shown at r.
Step restored(const QRect &r)
{
    return {Step::Restored, r};
}
Step restoredHidden()
{
    return {Step::RestoredHidden, QRect()};
}
// The user's move or resize begins with the content at r.
Step userMoveStarted(const QRect &r)
{
    return {Step::UserMoveStarted, r};
}
Step userMoveFinished(const QRect &r)
{
    return {Step::UserMoveFinished, r};
}
// The pointer let go of the window at a screen's side or top.
Step userMoveFinishedAtEdge(const QRect &r)
{
    return {Step::UserMoveFinishedAtEdge, r};
}
// The record's clock runs on by ms milliseconds.
Step timePassed(int ms)
{
    return {Step::TimePassed, QRect(0, 0, ms, 1)};
}
// The window's timer for the end of the wait of a move let go at an edge.
Step edgeWaitTimer()
{
    return {Step::EdgeWaitTimer, QRect()};
}
Step userResizeFinished(const QRect &r)
{
    return {Step::UserResizeFinished, r};
}
Step hiddenMaximized()
{
    return {Step::HiddenMaximized, QRect()};
}
Step hiddenNormal()
{
    return {Step::HiddenNormal, QRect()};
}
Step shownAgain()
{
    return {Step::ShownAgain, QRect()};
}

struct Outcome
{
    QRect content;
    QRect settled;
    // Where the last restore sent the window; invalid when it stayed.
    QRect sentBackTo;
    Qt::WindowStates takenWhenShown;
    // What the record said it kept of moves let go at a screen's edge.
    QList<QRect> keptDrops;
};

Outcome run(const QList<Step> &steps)
{
    KelNormalContent normal;
    qint64 now = 0;
    normal.setClock([&now] { return now; });
    Outcome outcome;
    normal.setDropKeptHandler([&outcome](const QRect &r) { outcome.keptDrops << r; });
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Minimum:
            normal.setMinimumSize(step.rect.size());
            break;
        case Step::Place:
            normal.place(step.rect);
            break;
        case Step::ProgramMoved:
            normal.geometryChanged(step.rect, KelNormalContent::Program, false);
            break;
        case Step::SystemMoved:
            normal.geometryChanged(step.rect, KelNormalContent::WindowSystem, false);
            break;
        case Step::SystemMovedFilling:
            normal.geometryChanged(step.rect, KelNormalContent::WindowSystem, true);
            break;
        case Step::FillingAsked:
            normal.fillingStateAsked(step.rect, false);
            break;
        case Step::Maximized:
            normal.stateChanged(Qt::WindowNoState, Qt::WindowMaximized, true, Filling);
            break;
        case Step::Restored:
            outcome.sentBackTo = normal.stateChanged(Qt::WindowMaximized, Qt::WindowNoState, true,
                                                     step.rect);
            break;
        case Step::RestoredHidden:
            outcome.sentBackTo = normal.stateChanged(Qt::WindowMaximized, Qt::WindowNoState, false,
                                                     Filling);
            break;
        case Step::UserMoveStarted:
            normal.userMoveResizeStarted(step.rect);
            break;
        case Step::UserMoveFinished:
            normal.userMoveFinished(step.rect, Qt::WindowNoState, false);
            break;
        case Step::UserMoveFinishedAtEdge:
            normal.userMoveFinished(step.rect, Qt::WindowNoState, true);
            break;
        case Step::TimePassed:
            now += step.rect.width();
            break;
        case Step::EdgeWaitTimer:
            normal.endEdgeWaitWhenOver();
            break;
        case Step::UserResizeFinished:
            normal.userResizeFinished(step.rect, Qt::WindowNoState);
            break;
        case Step::HiddenMaximized:
            normal.hidden(Qt::WindowMaximized);
            break;
        case Step::HiddenNormal:
            normal.hidden(Qt::WindowNoState);
            break;
        case Step::ShownAgain:
            outcome.takenWhenShown = normal.takePendingStates();
            break;
        }
    }
    outcome.content = normal.content();
    outcome.settled = normal.settledContent();
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class tst_KelNormalContent : public QObject
{
    Q_OBJECT

private slots:
    void followsTheWindow_data();
    void followsTheWindow();
    void aKeptDropIsToldOnce_data();
    void aKeptDropIsToldOnce();
};

void tst_KelNormalContent::followsTheWindow_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QRect>("content");
    QTest::addColumn<QRect>("settled");
    QTest::addColumn<QRect>("sentBackTo");
    QTest::addColumn<int>("takenWhenShown");

    const int none = int(Qt::WindowNoState);
    const int max = int(Qt::WindowMaximized);

    QTest::newRow("the program's placement")
            << QList<Step>{place(Normal), programMoved(Moved)} << Moved << Moved << QRect() << none;
    QTest::newRow("a move by the window system")
            << QList<Step>{place(Normal), systemMoved(Moved)} << Moved << Moved << QRect() << none;
    // xfwm4, for a task bar's request or its own key: it resizes the
    // window where it is, moves it, and only then names the state.
    QTest::newRow("a window manager's maximise, the window resized before the state")
            << QList<Step>{place(Normal), systemMovedFilling(FillingAtOldPlace),
                           systemMovedFilling(Filling), maximized(), restored(Remembered)}
            << Normal << Normal << Normal << none;
    QTest::newRow("the program's maximise, the window resized before the state")
            << QList<Step>{place(Normal), fillingAsked(Normal), systemMovedFilling(Filling),
                           maximized(), restored(Filling)}
            << Normal << Normal << Normal << none;
    // mutter does not maximise a dialog: nothing waits for an answer.
    QTest::newRow("a refused maximise, then a move")
            << QList<Step>{place(Normal), fillingAsked(Normal), systemMoved(Moved)} << Moved
            << Moved << QRect() << none;
    QTest::newRow("a window the user sized to the screen")
            << QList<Step>{place(Normal), userMoveStarted(Normal), systemMovedFilling(Filling),
                           userResizeFinished(Filling)}
            << Filling << Filling << QRect() << none;
    QTest::newRow("a window the user moved, recorded where the move ends")
            << QList<Step>{place(Normal),
                           userMoveStarted(Normal),
                           systemMoved(Moved.translated(-40, 0)),
                           systemMoved(Moved),
                           userMoveFinished(Moved),
                           hiddenNormal()}
            << Moved << Moved << QRect() << none;
    // KWin, for a window let go at the screen's left edge: half the screen,
    // whatever the window's minimum. Qt's report of the release may come
    // before the tile or after it.
    QTest::newRow("a move let go at a screen's edge, then KWin's tile")
            << QList<Step>{minimum(Normal.size()),
                           place(Normal),
                           userMoveStarted(Normal),
                           systemMoved(DragEnd),
                           userMoveFinishedAtEdge(DragEnd),
                           systemMovedFilling(LeftHalf),
                           hiddenNormal()}
            << Normal << Normal << QRect() << none;
    QTest::newRow("a move that ended in KWin's tile") << QList<Step>{minimum(Normal.size()),
                                                                     place(Normal),
                                                                     userMoveStarted(Normal),
                                                                     systemMoved(DragEnd),
                                                                     systemMovedFilling(LeftHalf),
                                                                     userMoveFinished(LeftHalf),
                                                                     hiddenNormal()}
                                                      << Normal << Normal << QRect() << none;
    QTest::newRow("a move that ended in a tile, the program's maximise and restore")
            << QList<Step>{minimum(Normal.size()),
                           place(Normal),
                           userMoveStarted(Normal),
                           systemMoved(DragEnd),
                           userMoveFinishedAtEdge(DragEnd),
                           systemMovedFilling(LeftHalf),
                           fillingAsked(LeftHalf),
                           maximized(),
                           restored(LeftHalf)}
            << Normal << Normal << Normal << none;
    // KWin and mutter maximise a window let go at the screen's top.
    QTest::newRow("a move let go at a screen's top, then the window manager's maximise")
            << QList<Step>{place(Normal),
                           userMoveStarted(Normal),
                           systemMoved(AtTop),
                           userMoveFinishedAtEdge(AtTop),
                           timePassed(KelNormalContent::EdgeWaitMs - 1),
                           maximized(),
                           restored(Filling)}
            << Normal << Normal << Normal << none;
    QTest::newRow("a move let go at a screen's edge that the window manager leaves there")
            << QList<Step>{place(Normal), userMoveStarted(Normal), systemMoved(DragEnd),
                           userMoveFinishedAtEdge(DragEnd)}
            << Normal << DragEnd << QRect() << none;
    // openbox, xfwm4, metacity and mutter leave a window let go near the
    // top where it is; seconds later a task bar maximises it (xfwm4 sizing
    // it first) and restores it.
    QTest::newRow("a move let go at a screen's top that is left there, maximised later")
            << QList<Step>{place(Normal),      userMoveStarted(Normal),
                           systemMoved(AtTop), userMoveFinishedAtEdge(AtTop),
                           timePassed(3000),   systemMovedFilling(Filling),
                           maximized(),        restored(Filling)}
            << AtTop << AtTop << AtTop << none;
    QTest::newRow("a move let go at a screen's top, a report of its size, then a maximise")
            << QList<Step>{place(Normal),      userMoveStarted(Normal),
                           systemMoved(AtTop), userMoveFinishedAtEdge(AtTop),
                           systemMoved(AtTop), maximized(),
                           restored(Filling)}
            << AtTop << AtTop << AtTop << none;
    // A tiling script's configure request sizes the window as high as the
    // screen, which is no normal content; the user's move of it is.
    QTest::newRow("a move of a window as high as the screen")
            << QList<Step>{place(Normal),
                           systemMovedFilling(AsHighAsTheScreen),
                           userMoveStarted(AsHighAsTheScreen),
                           systemMovedFilling(AsHighMoved),
                           userMoveFinished(AsHighMoved),
                           maximized(),
                           restored(Filling)}
            << AsHighMoved << AsHighMoved << AsHighMoved << none;
    QTest::newRow("a move let go at a screen's edge, then closed")
            << QList<Step>{place(Normal), userMoveStarted(Normal), systemMoved(DragEnd),
                           userMoveFinishedAtEdge(DragEnd), hiddenNormal()}
            << DragEnd << DragEnd << QRect() << none;
    QTest::newRow("a move let go at a screen's edge, then moved again")
            << QList<Step>{place(Normal),
                           userMoveStarted(Normal),
                           systemMoved(DragEnd),
                           userMoveFinishedAtEdge(DragEnd),
                           userMoveStarted(Normal),
                           systemMoved(Moved),
                           userMoveFinishedAtEdge(Moved),
                           systemMovedFilling(LeftHalf)}
            << DragEnd << DragEnd << QRect() << none;
    // openbox names the state first, then puts the window back where
    // Qt already has it: no report ever comes.
    QTest::newRow("restored where the window manager put it")
            << QList<Step>{place(Normal), maximized(), restored(Normal)} << Normal << Normal
            << QRect() << none;
    QTest::newRow("restored: the size remembered on the way, then the content")
            << QList<Step>{place(Normal), maximized(), restored(Filling), systemMoved(Remembered),
                           systemMoved(Normal)}
            << Normal << Normal << Normal << none;
    QTest::newRow("restored: the window manager keeps another size, the user moves it")
            << QList<Step>{place(Normal),
                           maximized(),
                           restored(Filling),
                           systemMoved(Remembered),
                           userMoveStarted(Remembered),
                           systemMoved(Remembered.translated(30, 20)),
                           userMoveFinished(Remembered.translated(30, 20))}
            << Remembered.translated(30, 20) << Remembered.translated(30, 20) << Normal << none;
    QTest::newRow("restored: another size, held until the window is hidden")
            << QList<Step>{place(Normal), maximized(), restored(Filling), systemMoved(Remembered)}
            << Normal << Remembered << Normal << none;
    QTest::newRow("restored: another size, then hidden")
            << QList<Step>{place(Normal), maximized(), restored(Filling), systemMoved(Remembered),
                           hiddenNormal()}
            << Remembered << Remembered << Normal << none;
    QTest::newRow("restored: another size, then the window manager's maximise")
            << QList<Step>{place(Normal), maximized(), restored(Filling), systemMoved(Remembered),
                           maximized()}
            << Normal << Normal << Normal << none;
    // metacity maps a window maximised as a normal one first, and sizes it
    // for the screen before it names the state again.
    QTest::newRow("mapped maximised through a normal state")
            << QList<Step>{place(Normal),    hiddenMaximized(),           shownAgain(),
                           restored(Normal), systemMovedFilling(Filling), maximized(),
                           restored(Filling)}
            << Normal << Normal << Normal << max;
    // It may size the window first where it was, then move it.
    QTest::newRow("mapped maximised through a normal state, placed on the way")
            << QList<Step>{place(Normal),
                           hiddenMaximized(),
                           shownAgain(),
                           restored(Filling),
                           systemMoved(QRect(Normal.topLeft(), Moved.size() / 2)),
                           systemMoved(QRect(Moved.topLeft(), Moved.size() / 2)),
                           maximized(),
                           restored(Filling)}
            << Normal << Normal << Normal << max;
    // xfwm4 and metacity take the state of a window they no longer show.
    QTest::newRow("hidden maximised, the state taken away meanwhile")
            << QList<Step>{place(Normal), hiddenMaximized(), restoredHidden(),
                           programMoved(Filling.marginsRemoved(QMargins(48, 48, 48, 48))),
                           shownAgain()}
            << Normal << Normal << QRect() << max;
    // mutter and metacity, for a window another one's activation left
    // inactive: the geometry for the state first, then the state; back
    // where the window manager remembers it, the window goes on to its own.
    QTest::newRow("a task bar's maximise of an inactive window, the geometry before the state")
            << QList<Step>{place(Normal), systemMovedFilling(Filling), maximized(),
                           restored(PutBack)}
            << Normal << Normal << Normal << none;
    // KWin tiles whatever the window's minimum.
    QTest::newRow("a tile below the minimum, then the program's maximise and restore")
            << QList<Step>{minimum(Normal.size()), place(Normal), systemMoved(LeftHalf),
                           fillingAsked(LeftHalf), maximized(),   restored(LeftHalf)}
            << Normal << Normal << Normal << none;
    QTest::newRow("a tile below the minimum, the window closed")
            << QList<Step>{minimum(Normal.size()), place(Normal), systemMoved(LeftHalf),
                           hiddenNormal()}
            << Normal << Normal << QRect() << none;
    // A one-way maximize is given as maximized: openbox sizes the window
    // first, then names the state, which the program's maximise fills.
    QTest::newRow("a vertical-only maximise, then the program's maximise and restore")
            << QList<Step>{place(Normal), systemMovedFilling(FullHeight),
                           maximized(),   fillingAsked(FullHeight),
                           maximized(),   restored(Remembered)}
            << Normal << Normal << Normal << none;
    QTest::newRow("a vertical-only maximise restored by the pager")
            << QList<Step>{place(Normal), maximized(), systemMovedFilling(FullHeight),
                           restored(Remembered), systemMoved(Normal)}
            << Normal << Normal << Normal << none;
    QTest::newRow("hidden normal") << QList<Step>{place(Normal), hiddenNormal(), shownAgain()}
                                   << Normal << Normal << QRect() << none;
}

void tst_KelNormalContent::followsTheWindow()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QRect, content);
    QFETCH(QRect, settled);
    QFETCH(QRect, sentBackTo);
    QFETCH(int, takenWhenShown);

    const Outcome outcome = run(steps);
    QCOMPARE(outcome.content, content);
    QCOMPARE(outcome.settled, settled);
    QCOMPARE(outcome.sentBackTo, sentBackTo);
    QCOMPARE(int(outcome.takenWhenShown), takenWhenShown);
}

void tst_KelNormalContent::aKeptDropIsToldOnce_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QList<QRect>>("kept");

    const QList<Step> atTop{place(Normal), userMoveStarted(Normal), systemMoved(AtTop),
                            userMoveFinishedAtEdge(AtTop)};
    const QList<Step> atEdge{place(Normal), userMoveStarted(Normal), systemMoved(DragEnd),
                             userMoveFinishedAtEdge(DragEnd)};
    const Step waitOver = timePassed(KelNormalContent::EdgeWaitMs);

    QTest::newRow("by the end of the wait")
            << (atTop + QList<Step>{waitOver, edgeWaitTimer()}) << QList<QRect>{AtTop};
    // The pointer's poll may end the move just before the window manager
    // reports where it left the window.
    QTest::newRow("by the report of its size, the timer later")
            << (atTop + QList<Step>{systemMoved(AtTop), waitOver, edgeWaitTimer()})
            << QList<QRect>{AtTop};
    QTest::newRow("by a report after the wait, before the timer")
            << (atTop + QList<Step>{waitOver, systemMoved(AtTop), edgeWaitTimer()})
            << QList<QRect>{AtTop};
    QTest::newRow("by a hide") << (atEdge + QList<Step>{hiddenNormal(), waitOver, edgeWaitTimer()})
                               << QList<QRect>{DragEnd};
    QTest::newRow("by another move")
            << (atEdge
                + QList<Step>{userMoveStarted(DragEnd), systemMoved(Moved), userMoveFinished(Moved),
                              waitOver, edgeWaitTimer()})
            << QList<QRect>{DragEnd};
    QTest::newRow("not: tiled by the window manager")
            << (atEdge + QList<Step>{systemMovedFilling(LeftHalf), waitOver, edgeWaitTimer()})
            << QList<QRect>();
    QTest::newRow("not: maximised within the wait")
            << (atTop + QList<Step>{maximized(), waitOver, edgeWaitTimer()}) << QList<QRect>();
    QTest::newRow("not: the timer before the wait is over")
            << (atTop + QList<Step>{timePassed(KelNormalContent::EdgeWaitMs - 1), edgeWaitTimer()})
            << QList<QRect>();
    QTest::newRow("not: a move let go away from the edges")
            << QList<Step>{place(Normal),           userMoveStarted(Normal), systemMoved(Moved),
                           userMoveFinished(Moved), systemMoved(Moved),      waitOver,
                           edgeWaitTimer()}
            << QList<QRect>();
}

void tst_KelNormalContent::aKeptDropIsToldOnce()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QList<QRect>, kept);

    QCOMPARE(run(steps).keptDrops, kept);
}

QTEST_APPLESS_MAIN(tst_KelNormalContent)

#include "tst_kelnormalcontent.moc"
