/*
 * Keeps a decoder's frames in three holds: a spare stack that take draws from and giveBack fills,
 * a queue of decoded frames that addReady fills and handOutReady or dropReady drains, and a list
 * of frames lent out by raw pointer until recycle finds that pointer and moves the frame back to
 * spare. Every move into spare empties the frame with av_frame_unref, so only the AVFrame shell is
 * reused. A FramePtr owns each frame at every step, so clear or the pool's destruction frees
 * whatever it still holds.
 */
#include "core/framepool.h"

#include "core/corelogging.h"

#include <QDebug>

#include <algorithm>
#include <deque>
#include <vector>

class FramePool::Private
{
public:
    std::vector<FramePtr> spare;
    std::deque<ReadyFrame> ready;
    std::vector<FramePtr> lent;
};

FramePool::FramePool() : d(std::make_unique<Private>()) { }

FramePool::~FramePool() = default;

FramePtr FramePool::take()
{
    if (d->spare.empty())
        return FramePtr(av_frame_alloc());
    // The frame given back last is the one taken first.
    FramePtr frame = std::move(d->spare.back());
    d->spare.pop_back();
    av_frame_unref(frame.get());
    return frame;
}

void FramePool::giveBack(FramePtr frame)
{
    if (!frame)
        return;
    av_frame_unref(frame.get());
    d->spare.push_back(std::move(frame));
}

bool FramePool::hasSpare() const
{
    return !d->spare.empty();
}

AVFrame *FramePool::lend(FramePtr frame)
{
    AVFrame *lentFrame = frame.get();
    // A null frame is not kept, and the null pointer it holds is what the caller gets back.
    if (frame)
        d->lent.push_back(std::move(frame));
    return lentFrame;
}

void FramePool::recycle(AVFrame *frame)
{
    if (!frame)
        return;
    auto lent = std::find_if(d->lent.begin(), d->lent.end(),
                             [frame](const FramePtr &f) { return f.get() == frame; });
    if (lent == d->lent.end()) {
        qCWarning(lcDecoder) << "Frame was not handed out by this decoder";
        return;
    }
    // Ownership moves out before the erase, so the erase only drops an empty FramePtr.
    giveBack(std::move(*lent));
    d->lent.erase(lent);
}

void FramePool::addReady(ReadyFrame ready)
{
    d->ready.push_back(std::move(ready));
}

int FramePool::readyCount() const
{
    return int(d->ready.size());
}

int FramePool::nextReadyStream() const
{
    return d->ready.empty() ? -1 : d->ready.front().stream;
}

int FramePool::handOutReady(AVMediaType *type, AVFrame **frame, qint64 *pts, qint64 *duration)
{
    if (d->ready.empty())
        return -1;
    ReadyFrame ready = std::move(d->ready.front());
    d->ready.pop_front();
    if (type)
        *type = ready.type;
    if (pts)
        *pts = ready.pts;
    if (duration)
        *duration = ready.duration;
    if (frame) {
        *frame = lend(std::move(ready.frame));
    } else {
        // Nobody can give it back, so it is spare at once.
        giveBack(std::move(ready.frame));
    }
    return ready.stream;
}

void FramePool::dropReady()
{
    // Each frame goes to spare before clear drops the now empty records.
    for (ReadyFrame &ready : d->ready)
        giveBack(std::move(ready.frame));
    d->ready.clear();
}

void FramePool::clear()
{
    d->ready.clear();
    d->spare.clear();
    d->lent.clear();
}
