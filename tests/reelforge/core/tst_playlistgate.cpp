#include "core/playlistgate.h"
#include "waitbound.h"

#include <QThread>
#include <QtTest>

#include <memory>

// The import's threads read one playlist input at a time, first come, first
// served, and none waits for another to finish.
class tst_PlaylistGate : public QObject
{
    Q_OBJECT

private slots:
    void threadInsideEntersAgain();
    void ticketsEnterInTheirOrder();
};

namespace {

// Tries the gate on a thread of its own, which leaves at once if it entered.
bool enteredElsewhere(PlaylistGate &gate, quint64 ticket)
{
    bool entered = false;
    const std::unique_ptr<QThread> other(
            QThread::create([&] { entered = gate.tryEnter(ticket).isHeld(); }));
    other->start();
    return other->wait(WaitBound::ms()) && entered;
}

} // namespace

// A reading beside the input, on its thread, must not be turned away; the
// heap is given back once, when the last pass goes.
void tst_PlaylistGate::threadInsideEntersAgain()
{
    QStringList calls;
    PlaylistGate gate([&calls] { calls << QStringLiteral("left"); },
                      [&calls](quint64) { calls << QStringLiteral("admitted"); });
    QVERIFY(!gate.reenter().isHeld());
    PlaylistGate::Pass outer = gate.tryEnter(1);
    QVERIFY(outer.isHeld());
    {
        const PlaylistGate::Pass inner = gate.tryEnter(1);
        const PlaylistGate::Pass kept = gate.reenter();
        QVERIFY(inner.isHeld() && kept.isHeld());
    }
    QVERIFY(calls.isEmpty());
    QVERIFY(!enteredElsewhere(gate, 2));
    outer = PlaylistGate::Pass();
    QCOMPARE(calls, QStringList({QStringLiteral("left"), QStringLiteral("admitted")}));
    QVERIFY(enteredElsewhere(gate, 2));
}

// Turned away, a ticket waits in the line; the free gate is kept for the
// earliest, which only an earlier one passes, and a withdrawn ticket gives
// its turn to the next.
void tst_PlaylistGate::ticketsEnterInTheirOrder()
{
    QMutex lock;
    QList<quint64> admitted;
    PlaylistGate gate({}, [&](quint64 ticket) {
        QMutexLocker locker(&lock);
        admitted << ticket;
    });
    const auto admittedSoFar = [&] {
        QMutexLocker locker(&lock);
        return admitted;
    };

    PlaylistGate::Pass held = gate.tryEnter(1);
    for (const quint64 ticket : {5, 3, 4})
        QVERIFY(!enteredElsewhere(gate, ticket));
    held = PlaylistGate::Pass();
    QCOMPARE(admittedSoFar(), QList<quint64>({3}));

    // Kept for 3: later tickets line up, an earlier one goes first.
    QVERIFY(!enteredElsewhere(gate, 5));
    QVERIFY(!enteredElsewhere(gate, 4));
    held = gate.tryEnter(2);
    QVERIFY(held.isHeld());
    // 3 came while 2 was inside: it is admitted again once 2 leaves.
    QVERIFY(!enteredElsewhere(gate, 3));
    held = PlaylistGate::Pass();
    QCOMPARE(admittedSoFar(), QList<quint64>({3, 3}));

    QVERIFY(enteredElsewhere(gate, 3));
    QCOMPARE(admittedSoFar(), QList<quint64>({3, 3, 4}));
    gate.withdraw(4);
    QCOMPARE(admittedSoFar(), QList<quint64>({3, 3, 4, 5}));
    QVERIFY(enteredElsewhere(gate, 5));
    QCOMPARE(admittedSoFar(), QList<quint64>({3, 3, 4, 5}));
    // Nothing waits: the gate is free for any ticket.
    QVERIFY(enteredElsewhere(gate, 6));
    QVERIFY(enteredElsewhere(gate, 1));
}

QTEST_GUILESS_MAIN(tst_PlaylistGate)
#include "tst_playlistgate.moc"
