// Times as the user types them and as the tool prints them.
#pragma once

#include <optional>
#include <string>

namespace cli {

// Seconds ("12.5", "-0.0005", "nan") or HH:MM:SS,mmm (also with '.' before
// the milliseconds, or without them: "00:01:02"). Hours may have any number
// of digits. Nullopt for anything else.
std::optional<double> ParseTime(const std::string& text);

// HH:MM:SS.mmm, truncated to the millisecond; "-" in front of negative times,
// and the words "nan", "inf", "-inf" for those.
std::string FormatTime(double seconds);

}  // namespace cli
