#include "core/playlistgate.h"
#include "waitbound.h"

#include <QThread>
#include <QtTest>

#include <memory>

// The import's threads read one playlist input at a time, and none waits
// for another to finish.
class tst_PlaylistGate : public QObject
{
    Q_OBJECT

private slots:
    void threadInsideEntersAgain();
    void otherThreadIsTurnedAwayAndToldWhenFree();
};

// A reading beside the input, on its thread, must not be turned away; the
// heap is given back once, when the last pass goes.
void tst_PlaylistGate::threadInsideEntersAgain()
{
    QStringList calls;
    PlaylistGate gate([&calls] { calls << QStringLiteral("left"); },
                      [&calls] { calls << QStringLiteral("freed"); });
    QVERIFY(!gate.reenter().isHeld());
    PlaylistGate::Pass outer = gate.tryEnter();
    QVERIFY(outer.isHeld());
    {
        const PlaylistGate::Pass inner = gate.tryEnter();
        const PlaylistGate::Pass kept = gate.reenter();
        QVERIFY(inner.isHeld() && kept.isHeld());
    }
    QVERIFY(calls.isEmpty());
    QVERIFY(!gate.isFree());
    outer = PlaylistGate::Pass();
    QCOMPARE(calls, QStringList({QStringLiteral("left"), QStringLiteral("freed")}));
    QVERIFY(gate.isFree());
}

void tst_PlaylistGate::otherThreadIsTurnedAwayAndToldWhenFree()
{
    bool freeWhenTold = false;
    PlaylistGate *told = nullptr;
    PlaylistGate gate({}, [&] { freeWhenTold = told->isFree(); });
    told = &gate;
    PlaylistGate::Pass held = gate.tryEnter();
    bool turnedAway = false;
    bool keptOutside = true;
    const std::unique_ptr<QThread> other(QThread::create([&] {
        turnedAway = !gate.tryEnter().isHeld();
        keptOutside = !gate.reenter().isHeld();
    }));
    other->start();
    QVERIFY(other->wait(WaitBound::ms()));
    QVERIFY(turnedAway);
    QVERIFY(keptOutside);
    held = PlaylistGate::Pass();
    QVERIFY(freeWhenTold);

    bool entered = false;
    const std::unique_ptr<QThread> later(
            QThread::create([&] { entered = gate.tryEnter().isHeld(); }));
    later->start();
    QVERIFY(later->wait(WaitBound::ms()));
    QVERIFY(entered);
}

QTEST_GUILESS_MAIN(tst_PlaylistGate)
#include "tst_playlistgate.moc"
