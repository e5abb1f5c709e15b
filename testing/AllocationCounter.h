// Counts the heap allocations of the whole benchmark process.
//
// AllocationCounter.cpp replaces the global operator new and delete of the
// benchmark executable. The executable exports them (ENABLE_EXPORTS), so the
// module that the stand-in host opens resolves its own operator new to these
// as well: the module's C++ allocations are counted too. Host-side C
// allocations (malloc in MakeStringValue) are not.
#pragma once

#include <cstdint>

namespace alloccount {

// operator new calls so far.
uint64_t allocations();
// Byte tracking, off by default: while it is on, liveBytes() and
// peakBytes() follow the usable sizes of the blocks allocated and freed.
void trackBytes(bool on);
// Bytes allocated through operator new and not yet freed while tracking was
// on; blocks freed on the way may make it negative: use differences.
int64_t liveBytes();
// The highest liveBytes() since the last resetPeak().
int64_t peakBytes();
void resetPeak();

}  // namespace alloccount
