#pragma once

#include <QtGlobal>

// What the address sanitizer's allocator keeps of freed memory before it
// reuses any (its quarantine, 256 MiB by default): a peak measured in that
// build holds it besides what the code under test holds.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 SanitizerKeptBytes = qint64(256) << 20;
#else
constexpr qint64 SanitizerKeptBytes = 0;
#endif

// The most memory a process has held so far (its VmHWM), in bytes; -1 when
// it cannot be read.
qint64 peakMemoryOf(qint64 pid);
qint64 peakMemoryOfThisProcess();
// Sets this process's peak to what it holds now, so that a later peak
// tells what came after; false when the system does not allow it.
bool resetPeakMemoryOfThisProcess();

// The bytes a process has read so far (its rchar, whether from the disk or
// not), which a file's reading stopped early leaves below the file's size;
// -1 when it cannot be read.
qint64 bytesReadBy(qint64 pid);
qint64 bytesReadByThisProcess();
