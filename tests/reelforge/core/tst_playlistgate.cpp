#include "core/playlistgate.h"
#include "waitbound.h"

#include <QThread>
#include <QtTest>

#include <memory>
#include <optional>

// The import's threads read one playlist input at a time, in the order the
// inputs were handed in, and none waits for another to finish.
class tst_PlaylistGate : public QObject
{
    Q_OBJECT

private slots:
    void threadInsideEntersAgain();
    void ticketsEnterInTheirOrder();
    void takenTicketsEnterInTheOrderTaken_data();
    void takenTicketsEnterInTheOrderTaken();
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

void tst_PlaylistGate::takenTicketsEnterInTheOrderTaken_data()
{
    QTest::addColumn<QList<quint64>>("asking");    // the order the threads ask in
    QTest::addColumn<QList<quint64>>("withdrawn"); // at their turn, instead

    const QList<quint64> fifthFirst{4, 5, 0, 11, 1, 3, 2, 10, 6, 9, 7, 8};
    QTest::newRow("the fifth asks first") << fifthFirst << QList<quint64>();
    QTest::newRow("the last first")
            << QList<quint64>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0} << QList<quint64>();
    QTest::newRow("awaited ones withdrawn") << fifthFirst << QList<quint64>{0, 6};
}

// Twelve tickets taken at once, as for twelve playlists added together,
// and a pool whose threads ask in another order: one that finds the gate
// taken, or an earlier ticket still to come, waits until it is admitted,
// then asks before any other, as the import puts it back first. They enter
// in the order taken, and one withdrawn before it asks (a removed item, a
// file that is no playlist) is not waited for.
void tst_PlaylistGate::takenTicketsEnterInTheOrderTaken()
{
    QFETCH(QList<quint64>, asking);
    QFETCH(QList<quint64>, withdrawn);

    QMutex lock;
    QList<quint64> admitted;
    PlaylistGate gate({}, [&](quint64 ticket) {
        QMutexLocker locker(&lock);
        admitted << ticket;
    });
    const auto nextAdmitted = [&]() -> std::optional<quint64> {
        QMutexLocker locker(&lock);
        if (admitted.isEmpty())
            return std::nullopt;
        return admitted.takeFirst();
    };

    QList<quint64> expected;
    for (quint64 ticket = 0; ticket < quint64(asking.size()); ++ticket) {
        gate.take(ticket);
        if (!withdrawn.contains(ticket))
            expected << ticket;
    }
    QList<quint64> entered;
    const int mostAsks = 2 * asking.size();
    for (int asks = 0; asks < mostAsks; ++asks) {
        std::optional<quint64> ticket = nextAdmitted();
        if (!ticket && asking.isEmpty())
            break;
        if (!ticket)
            ticket = asking.takeFirst();
        if (withdrawn.contains(*ticket))
            gate.withdraw(*ticket);
        else if (enteredElsewhere(gate, *ticket))
            entered << *ticket;
    }
    QCOMPARE(entered, expected);
    QVERIFY(!nextAdmitted());
}

QTEST_GUILESS_MAIN(tst_PlaylistGate)
#include "tst_playlistgate.moc"
