// Counts the heap allocations of the whole process, and can make one fail.
//
// AllocationCounter.cpp replaces the global operator new and delete of the
// program that links it (the benchmark, the parser's memory tests). An
// executable that exports them (ENABLE_EXPORTS) makes the module that the
// stand-in host opens resolve its own operator new to these as well: the
// module's C++ allocations are counted too. Host-side C allocations (malloc
// in MakeStringValue) are not.
#pragma once

#include <cstdint>

namespace testsupport::alloccount {

// operator new calls so far.
uint64_t Allocations();
// Blocks allocated through operator new and not yet freed.
int64_t LiveBlocks();
// Makes the `n`th operator new call from now throw std::bad_alloc (or give
// null, for the nothrow forms), once; 0 turns it off.
void FailAllocation(uint64_t n);
// Byte tracking, off by default: while it is on, LiveBytes() and
// PeakBytes() follow the usable sizes of the blocks allocated and freed.
void TrackBytes(bool on);
// Bytes allocated through operator new and not yet freed while tracking was
// on; blocks freed on the way may make it negative: use differences.
int64_t LiveBytes();
// The highest LiveBytes() since the last ResetPeak().
int64_t PeakBytes();
void ResetPeak();

}  // namespace testsupport::alloccount
