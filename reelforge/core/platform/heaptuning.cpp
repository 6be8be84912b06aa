#include "core/platform/heaptuning.h"

// Any header of the C library tells which library it is.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A file's decoder takes frame buffers of megabytes and frees them when the
// file is done. glibc maps buffers that large afresh each time, and the
// system zeroes every page of a new mapping: a good share of an import's CPU
// time. Served from the heap instead, they are reused from file to file, as
// long as each thread keeps the free top of its heap for the next file
// instead of handing it back (BatchHeapTop: a 4K file's buffers, those of its
// decoder's frame threads included, take more than 32 MiB). Once the last
// file of a batch is taken, the threads still at one give all but
// IdleHeapTop back when done, and releaseFreedMemory the rest.
constexpr int LargeBufferSize = 32 << 20;
constexpr int BatchHeapTop = 64 << 20;
constexpr int IdleHeapTop = 8 << 20;

} // namespace

namespace HeapTuning {

void keepLargeBuffersInHeap()
{
#ifdef __GLIBC__
    static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, LargeBufferSize);
        mallopt(M_TRIM_THRESHOLD, IdleHeapTop);
        return true;
    }();
    (void)tuned;
#endif
}

void keepHeapTopForFiles(bool keep)
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, keep ? BatchHeapTop : IdleHeapTop);
#else
    (void)keep;
#endif
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace HeapTuning
