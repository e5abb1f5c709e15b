// Captions as a SubRip file: the index, the timing line in the strict
// form, the lines, a blank line; LF line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/Caption.h"

namespace convert {

// HH:MM:SS<separator>mmm for 0 <= milliseconds <= kMaxWritableMSec.
std::string ClockStamp(std::int64_t milliseconds, char separator);

// HH:MM:SS,mmm for 0 <= milliseconds <= kMaxWritableMSec.
std::string SubRipStamp(std::int64_t milliseconds);

// ClockStamp's text of a writable time (0 to kMaxWritableMSec) onto `out`,
// kClockStampBytes bytes: what the writers make their timing lines of.
inline constexpr std::size_t kClockStampBytes = 12;
void AppendClockStamp(std::int64_t milliseconds, char separator, std::string& out);

// Throws ReadError when the caption's start or end lies outside what a
// two-digit hour can write, 0 to kMaxWritableMSec.
void CheckWritableTimes(const Caption& caption);

// The file, the captions numbered 1, 2, 3 in the order given. Throws
// ReadError for a time the timing line cannot hold.
std::string WriteSubRip(const std::vector<Caption>& captions);

}  // namespace convert
