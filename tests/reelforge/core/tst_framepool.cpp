#include "core/framepool.h"

#include <QtTest>

class tst_FramePool : public QObject
{
    Q_OBJECT

private slots:
    void aRecycledFrameIsReusedEmpty();
    void onlyLentFramesAreTakenBack();
    void readyFramesGoOutInOrder();
};

namespace {

FramePtr frameWithPicture()
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_GRAY8;
    frame->width = 16;
    frame->height = 16;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    return frame;
}

} // namespace

void tst_FramePool::aRecycledFrameIsReusedEmpty()
{
    FramePool pool;
    QVERIFY(!pool.hasSpare());
    FramePtr frame = frameWithPicture();
    QVERIFY(frame);
    AVFrame *lent = pool.lend(std::move(frame));
    QVERIFY(lent);
    QVERIFY(!pool.hasSpare());

    pool.recycle(lent);
    QVERIFY(pool.hasSpare());
    FramePtr reused = pool.take();
    QCOMPARE(reused.get(), lent);
    // Its picture went back to the buffer pool when it was recycled.
    QVERIFY(!reused->buf[0]);
    QVERIFY(!reused->data[0]);
    QVERIFY(!pool.hasSpare());
    // With no spare left a new frame is made.
    FramePtr fresh = pool.take();
    QVERIFY(fresh);
    QVERIFY(fresh.get() != lent);
}

void tst_FramePool::onlyLentFramesAreTakenBack()
{
    FramePool pool;
    FramePtr foreign = frameWithPicture();
    QVERIFY(foreign);
    QTest::ignoreMessage(QtWarningMsg, "Frame was not handed out by this decoder");
    pool.recycle(foreign.get());
    QVERIFY(!pool.hasSpare());
    // The caller's frame is left as it was.
    QVERIFY(foreign->data[0]);

    AVFrame *lent = pool.lend(frameWithPicture());
    pool.recycle(lent);
    // A second recycle of the same frame would hand it out twice.
    QTest::ignoreMessage(QtWarningMsg, "Frame was not handed out by this decoder");
    pool.recycle(lent);
    QVERIFY(pool.take());
    QVERIFY(!pool.hasSpare());

    pool.recycle(nullptr);
}

void tst_FramePool::readyFramesGoOutInOrder()
{
    FramePool pool;
    for (int stream : {1, 2, 3}) {
        ReadyFrame ready;
        ready.stream = stream;
        ready.type = AVMEDIA_TYPE_VIDEO;
        ready.pts = stream * 10;
        ready.duration = 4;
        ready.frame = frameWithPicture();
        pool.addReady(std::move(ready));
    }
    QCOMPARE(pool.nextReadyStream(), 1);

    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVFrame *frame = nullptr;
    qint64 pts = -1;
    qint64 duration = -1;
    QCOMPARE(pool.handOutReady(&type, &frame, &pts, &duration), 1);
    QCOMPARE(type, AVMEDIA_TYPE_VIDEO);
    QCOMPARE(pts, qint64(10));
    QCOMPARE(duration, qint64(4));
    AVFrame *const lent = frame;
    QVERIFY(lent && lent->data[0]);
    QVERIFY(!pool.hasSpare());
    // A caller that takes no frame cannot give it back: it is spare at once.
    QCOMPARE(pool.handOutReady(nullptr, nullptr, &pts, nullptr), 2);
    QCOMPARE(pts, qint64(20));
    QVERIFY(pool.hasSpare());
    QCOMPARE(pool.readyCount(), 1);

    pool.dropReady();
    QCOMPARE(pool.readyCount(), 0);
    QCOMPARE(pool.nextReadyStream(), -1);
    QCOMPARE(pool.handOutReady(&type, &frame, &pts, &duration), -1);
    // The one still lent comes back as any other.
    pool.recycle(lent);
}

QTEST_GUILESS_MAIN(tst_FramePool)

#include "tst_framepool.moc"
