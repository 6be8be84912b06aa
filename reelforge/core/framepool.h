#pragma once

#include "core/avptr.h"

#include <QtGlobal>

#include <memory>

// A decoded frame waiting to be handed out, with the stream it came from and
// its position and duration in 100-ns units.
struct ReadyFrame
{
    int stream = -1;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    qint64 pts = -1;
    qint64 duration = 0;
    FramePtr frame;
};

// The frames of a decoder: spare ones kept for reuse, decoded ones waiting
// in order to be handed out, and the ones lent to a caller until it gives
// them back. A frame given back releases its picture or samples at once and
// is reused empty, which saves a frame allocation per decoded frame. Freeing
// the pool frees the waiting and lent frames too. Plain class, used by one
// thread at a time.
class FramePool
{
public:
    FramePool();
    ~FramePool();

    FramePool(const FramePool &) = delete;
    FramePool &operator=(const FramePool &) = delete;

    // A spare frame, emptied, or a new one; null when out of memory.
    FramePtr take();
    // Empties the frame and keeps it for reuse.
    void giveBack(FramePtr frame);
    bool hasSpare() const;

    // Keeps the frame until the caller recycles it.
    AVFrame *lend(FramePtr frame);
    // Takes back a lent frame for reuse. A frame this pool did not lend is
    // left alone, with a warning.
    void recycle(AVFrame *frame);

    // Queues a decoded frame behind those waiting to be handed out.
    void addReady(ReadyFrame ready);
    int readyCount() const;
    // The stream of the frame handed out next; -1 when none waits.
    int nextReadyStream() const;
    // Hands the first waiting frame to the decoder's caller: its media type,
    // position and duration into the places given (any may be null), the
    // frame lent to it, or kept spare when it asks for none. Returns the
    // frame's stream; -1 when none waits.
    int handOutReady(AVMediaType *type, AVFrame **frame, qint64 *pts, qint64 *duration);
    // Keeps every waiting frame for reuse instead.
    void dropReady();

    // Frees every frame, spare, waiting and lent.
    void clear();

private:
    class Private;
    std::unique_ptr<Private> d;
};
