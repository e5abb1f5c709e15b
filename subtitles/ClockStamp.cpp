/*
 * Splits a millisecond count into clock fields by integer division: 3725042 with ',' appends
 * 01:02:05,042.
 */
#include "subtitles/ClockStamp.h"

namespace subtitles {

void AppendClockStamp(std::int64_t ms, char separator, std::string& out) {
    if (ms < 0) ms = 0;
    const auto two = [&out](std::int64_t v) {
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
    };
    const std::int64_t hours = ms / 3600000;
    // The two-digit writer holds only up to 99: for 100 its tens character would be ':', which
    // follows '9'.
    if (hours < 100) {
        two(hours);
    } else {
        out += std::to_string(hours);
    }
    out += ':';
    two(ms / 60000 % 60);
    out += ':';
    two(ms / 1000 % 60);
    out += separator;
    // Hundreds first, then the remaining two digits, so 42 ms keeps its leading zero: 042.
    out += static_cast<char>('0' + ms % 1000 / 100);
    two(ms % 100);
}

std::string ClockStamp(std::int64_t ms, char separator) {
    std::string out;
    out.reserve(kClockStampBytes);
    AppendClockStamp(ms, separator, out);
    return out;
}

}  // namespace subtitles
