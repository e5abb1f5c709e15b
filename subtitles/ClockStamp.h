// A time as the timing lines write it, hh:mm:ss and the milliseconds after
// a separator: ',' in SubRip, '.' in WebVTT. The one writer of a clock
// stamp: the files the tool writes, and every time its reports show in
// either form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace subtitles {

// The bytes of the stamp of a time below 100 hours.
inline constexpr std::size_t kClockStampBytes = 12;

// The stamp of `milliseconds` onto `out`: two digits of hours, more where
// the time needs them; a time below zero is written as zero.
void AppendClockStamp(std::int64_t milliseconds, char separator, std::string& out);

// The same as a string of its own.
std::string ClockStamp(std::int64_t milliseconds, char separator);

}  // namespace subtitles
