/*
 * Reads a forward-only system clock through the call each platform offers, chosen at compile time,
 * and cuts the reading to whole milliseconds.
 */
#include "platform/MonotonicClock.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach/mach_time.h>
#else
#include <time.h>
#endif

namespace platform {

#if defined(_WIN32)

std::int64_t MonotonicMilliseconds() { return static_cast<std::int64_t>(GetTickCount64()); }

#elif defined(__APPLE__)

// macOS 10.10 has no clock_gettime; the absolute time counts ticks that the
// timebase turns into nanoseconds.
std::int64_t MonotonicMilliseconds() {
    // Asked for once, on the first call; later calls reuse it.
    static const mach_timebase_info_data_t timebase = [] {
        mach_timebase_info_data_t info{};
        mach_timebase_info(&info);
        return info;
    }();
    // Floating point, because ticks times numer could overflow 64 bits.
    const long double nanoseconds =
        static_cast<long double>(mach_absolute_time()) * timebase.numer / (timebase.denom != 0 ? timebase.denom : 1);
    return static_cast<std::int64_t>(nanoseconds / 1e6L);
}

#else

std::int64_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // 5 s and 7,900,000 ns give 5007.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

#endif

}  // namespace platform
