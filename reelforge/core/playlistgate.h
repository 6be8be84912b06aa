#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <functional>

// Lets the inputs of one thread at a time read playlists. What an HLS input
// holds grows with its playlists up to the bounds of NestedPlaylists, and a
// pool of threads each reading one would hold that many times as much. The
// thread inside may open more inputs through the gate: a duration scan beside
// the input it measures.
//
// Thread-safe; a pass is released on the thread that entered.
class PlaylistGate
{
public:
    // Holds the gate while it lives; empty when the wait was stopped, or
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
    // thread may enter.
    explicit PlaylistGate(std::function<void()> left = {});
    PlaylistGate(const PlaylistGate &) = delete;
    PlaylistGate &operator=(const PlaylistGate &) = delete;

    // Waits until no other thread is inside, asking interrupted between
    // short waits; an empty pass when it said stop.
    Pass enter(const std::function<bool()> &interrupted);

private:
    void leave();

    const std::function<void()> m_leftCallback;
    QMutex m_mutex;
    QWaitCondition m_left;
    // The thread inside and how many passes it holds; guarded by m_mutex.
    Qt::HANDLE m_owner = nullptr;
    int m_passes = 0;
};
