#pragma once

#include <QtGlobal>

// The most memory a process has held so far (its VmHWM), in bytes; -1 when
// it cannot be read.
qint64 peakMemoryOf(qint64 pid);
qint64 peakMemoryOfThisProcess();
