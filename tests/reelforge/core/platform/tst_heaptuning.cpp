#include "core/platform/heaptuning.h"

#include <QtTest>

#include <malloc.h>

#include <cstdlib>

// Measured on the main thread's arena, whose free top mallinfo2() gives as
// keepcost; the sizes follow heaptuning.h: buffers up to 32 MiB from the
// heap, 64 MiB of free top kept during a batch, 8 MiB otherwise.
class tst_HeapTuning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buffersAreKeptForTheNextFileUntilReleased();
    void anIdleThreadKeepsLittle();
};

namespace {

constexpr size_t MiB = 1 << 20;
// A large frame buffer, below the size served from the heap.
constexpr size_t BufferSize = 24 * MiB;

// Through pointers the compiler cannot see through: a buffer allocated and
// freed unused is otherwise left out altogether.
void *(*volatile allocate)(size_t) = std::malloc;
void (*volatile release)(void *) = std::free;

size_t freeHeapTop()
{
    return mallinfo2().keepcost;
}

} // namespace

void tst_HeapTuning::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator stands in for the C library's");
#endif
    HeapTuning::keepLargeBuffersInHeap();
}

void tst_HeapTuning::buffersAreKeptForTheNextFileUntilReleased()
{
    HeapTuning::keepHeapTopForFiles(true);
    // Nothing else allocates in between: the buffer is freed into the top.
    const size_t mappedBefore = mallinfo2().hblkhd;
    void *buffer = allocate(BufferSize);
    const size_t mappedAfter = mallinfo2().hblkhd;
    release(buffer);
    const size_t kept = freeHeapTop();
    QVERIFY(buffer);
    QCOMPARE(mappedAfter, mappedBefore);
    QVERIFY2(kept >= BufferSize, qPrintable(QString::number(kept)));

    HeapTuning::releaseFreedMemory();
    QVERIFY2(freeHeapTop() < MiB, qPrintable(QString::number(freeHeapTop())));
}

void tst_HeapTuning::anIdleThreadKeepsLittle()
{
    HeapTuning::keepHeapTopForFiles(false);
    release(allocate(BufferSize));
    QVERIFY2(freeHeapTop() <= 8 * MiB, qPrintable(QString::number(freeHeapTop())));
}

QTEST_GUILESS_MAIN(tst_HeapTuning)

#include "tst_heaptuning.moc"
