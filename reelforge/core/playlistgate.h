#pragma once

#include <QMutex>
#include <QtGlobal>
#include <qnamespace.h>

#include <functional>
#include <optional>
#include <set>

// Lets the inputs of one thread at a time read playlists. What an HLS input
// holds grows with its playlists up to the bounds of NestedPlaylists, and a
// pool of threads each reading one would hold that many times as much. The
// thread inside may open more inputs through the gate: a duration scan beside
// the input it measures. No thread ever waits at the gate: one that finds
// another inside, or whose turn has not come, is turned away, and is told
// when its turn comes.
//
// Inputs enter in the order of their tickets, not of the threads that ask:
// a ticket is taken when its input is handed in, and from then on a free
// gate is kept for the earliest ticket awaited, whether it is still to come
// or waits in the gate's line (turned away). A later ticket lines up behind
// it; the earliest in the line is told when the gate is kept for it
// (admitted), while one still to come enters when it asks. A ticket never
// taken enters a free gate unless an earlier one is awaited.
//
//     PlaylistGate gate({}, [](quint64 ticket) { retry(ticket); });
//     gate.take(ticket); // in the order the inputs are handed in
//     ...
//     PlaylistGate::Pass pass = gate.tryEnter(ticket);
//     if (!pass.isHeld())
//         return; // retry(ticket) follows once it may enter
//
// Thread-safe; a pass is released on the thread that entered. The callbacks
// run without the gate's lock, so they may call the gate.
class PlaylistGate
{
public:
    // Holds the gate while it lives; empty when the gate was not given, or
    // when it was made empty.
    class Pass
    {
    public:
        Pass() = default;
        Pass(Pass &&other) noexcept;
        Pass &operator=(Pass &&other) noexcept;
        ~Pass();

        bool isHeld() const;

    private:
        friend class PlaylistGate;
        explicit Pass(PlaylistGate *gate) : m_gate(gate) { }
        void release();

        PlaylistGate *m_gate = nullptr;
    };

    // left: called on the thread that leaves the gate, before another
    // thread may enter. admitted: called with the ticket the free gate is
    // kept for, once, on the thread that freed it or withdrew a ticket.
    explicit PlaylistGate(std::function<void()> left = {},
                          std::function<void(quint64 ticket)> admitted = {});
    PlaylistGate(const PlaylistGate &) = delete;
    PlaylistGate &operator=(const PlaylistGate &) = delete;

    // The ticket is awaited: no later one enters before it has entered or
    // been withdrawn.
    void take(quint64 ticket);
    // A pass for the thread already inside, or when the gate is free and no
    // earlier ticket is awaited; otherwise an empty one, at once, and the
    // ticket waits in the line until it is admitted.
    Pass tryEnter(quint64 ticket);
    // Another pass for the thread inside, which keeps the gate while it
    // closes one input and opens the next; empty for any other thread.
    Pass reenter();
    // The ticket is no longer awaited, still to come or in the line, for an
    // input that will not come back (or that read no playlist after all);
    // the one behind it moves up.
    void withdraw(quint64 ticket);

private:
    void leave();
    // Called with m_mutex held.
    bool earlierAwaitedLocked(quint64 ticket) const;
    // Called with m_mutex held: the ticket in the line that the free gate is
    // now kept for, when it is newly kept.
    std::optional<quint64> admissionLocked();
    void admit(std::optional<quint64> ticket);

    const std::function<void()> m_leftCallback;
    const std::function<void(quint64)> m_admittedCallback;
    mutable QMutex m_mutex;
    // Guarded by m_mutex: the thread inside and how many passes it holds,
    // the tickets taken that have not asked yet, those turned away, and the
    // one admitted that has not come back.
    Qt::HANDLE m_owner = nullptr;
    int m_passes = 0;
    std::set<quint64> m_toCome;
    std::set<quint64> m_line;
    std::optional<quint64> m_admitted;
};
