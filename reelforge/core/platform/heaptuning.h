#pragma once

// How the import's pool threads keep and give back the memory of the frame
// buffers a file's decoder takes and frees: kept in the heap from file to
// file while a batch runs, given back to the system once it ends. Does
// nothing where the C library offers no such tuning.
//
// Any thread.
namespace HeapTuning {

// Serves buffers of up to 32 MiB from the heap instead of mapping each
// afresh, and lets a thread keep up to 8 MiB of freed heap top. Takes effect
// once per process; further calls do nothing.
void keepLargeBuffersInHeap();
// While keep holds, each thread keeps up to 64 MiB of freed heap top for the
// next file; otherwise the 8 MiB above.
void keepHeapTopForFiles(bool keep);
// Gives the system back what the threads freed: the C library keeps it in
// an arena per thread, hundreds of KiB per file of a batch. Called when a
// batch of pool work ends.
void releaseFreedMemory();

} // namespace HeapTuning
