#include "core/playlistgate.h"
#include "waitbound.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// The import's threads read one playlist input at a time.
class tst_PlaylistGate : public QObject
{
    Q_OBJECT

private slots:
    void threadInsideEntersAgain();
    void otherThreadWaitsUntilLeft();
    void stoppedWaitGivesNoPass();
};

// A reading beside the input, on its thread, must not wait for the input.
void tst_PlaylistGate::threadInsideEntersAgain()
{
    int left = 0;
    PlaylistGate gate([&left] { ++left; });
    PlaylistGate::Pass outer = gate.enter({});
    QVERIFY(outer.isHeld());
    {
        const PlaylistGate::Pass inner = gate.enter({});
        QVERIFY(inner.isHeld());
    }
    QCOMPARE(left, 0);
    outer = PlaylistGate::Pass();
    QCOMPARE(left, 1);
}

void tst_PlaylistGate::otherThreadWaitsUntilLeft()
{
    PlaylistGate gate;
    PlaylistGate::Pass held = gate.enter({});
    std::atomic<bool> inside{false};
    std::atomic<int> asked{0};
    QSemaphore waiting;
    const std::unique_ptr<QThread> other(QThread::create([&] {
        const PlaylistGate::Pass pass = gate.enter([&] {
            waiting.release();
            ++asked;
            return false;
        });
        inside = pass.isHeld();
    }));
    other->start();
    // It asks its interrupt only while it waits.
    QVERIFY(waiting.tryAcquire(1, WaitBound::ms()));
    QVERIFY(!inside);
    held = PlaylistGate::Pass();
    QVERIFY(other->wait(WaitBound::ms()));
    QVERIFY(inside);
    QVERIFY(asked > 0);
}

void tst_PlaylistGate::stoppedWaitGivesNoPass()
{
    PlaylistGate gate;
    const PlaylistGate::Pass held = gate.enter({});
    PlaylistGate::Pass stopped;
    const std::unique_ptr<QThread> other(
            QThread::create([&] { stopped = gate.enter([] { return true; }); }));
    other->start();
    QVERIFY(other->wait(WaitBound::ms()));
    QVERIFY(!stopped.isHeld());
}

QTEST_GUILESS_MAIN(tst_PlaylistGate)
#include "tst_playlistgate.moc"
