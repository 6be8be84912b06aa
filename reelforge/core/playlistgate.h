#pragma once

#include <QMutex>
#include <qnamespace.h>

#include <functional>

// Lets the inputs of one thread at a time read playlists. What an HLS input
// holds grows with its playlists up to the bounds of NestedPlaylists, and a
// pool of threads each reading one would hold that many times as much. The
// thread inside may open more inputs through the gate: a duration scan beside
// the input it measures. No thread ever waits at the gate: one that finds
// another inside is turned away, and is told when the gate is free.
//
// Thread-safe; a pass is released on the thread that entered.
class PlaylistGate
{
public:
    // Holds the gate while it lives; empty when the gate was taken, or when
    // it was made empty.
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
    // thread may enter. freed: called on that thread once another may.
    explicit PlaylistGate(std::function<void()> left = {}, std::function<void()> freed = {});
    PlaylistGate(const PlaylistGate &) = delete;
    PlaylistGate &operator=(const PlaylistGate &) = delete;

    // A pass when no other thread is inside; an empty one, at once, when
    // another is.
    Pass tryEnter();
    // Another pass for the thread inside, which keeps the gate while it
    // closes one input and opens the next; empty for any other thread.
    Pass reenter();
    // Whether no thread is inside.
    bool isFree() const;

private:
    void leave();

    const std::function<void()> m_leftCallback;
    const std::function<void()> m_freedCallback;
    mutable QMutex m_mutex;
    // The thread inside and how many passes it holds; guarded by m_mutex.
    Qt::HANDLE m_owner = nullptr;
    int m_passes = 0;
};
