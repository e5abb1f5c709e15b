// Times as the user types them and as the tool prints them.
#pragma once

#include <optional>
#include <string>

namespace cli {

// Seconds ("12.5", "-0.0005", "nan") or HH:MM:SS,mmm (also with '.' before
// the milliseconds, or without them: "00:01:02"). Hours may have any number
// of digits. A number too small for a double ("1e-310") is read as 0; one
// too large is refused. Nullopt for anything else.
std::optional<double> ParseTime(const std::string& text);

// Whether the module can represent `seconds`: the time as the host hands it
// to the module (a 32-bit float) gives whole milliseconds of the platform's
// width (up to about 9.2e15 s, or 2147483 s on Windows).
bool IsRepresentableTime(double seconds);
// The bound of those times either way, to the float's precision.
double LargestRepresentableTime();

// HH:MM:SS.mmm, truncated to the millisecond; "-" in front of negative times,
// and the words "nan", "inf", "-inf" for those.
std::string FormatTime(double seconds);

}  // namespace cli
