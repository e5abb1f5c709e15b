// A clock that only goes forward, whatever happens to the wall clock, in
// milliseconds from an arbitrary start. Cheap to read: the system's coarse
// tick (a few milliseconds of resolution), which is plenty for waits of a
// quarter of a second.
#pragma once

#include <cstdint>

namespace platform {

std::int64_t MonotonicMilliseconds();

}  // namespace platform
