/*
 * Reads times from text, tests whether they survive the trip to the platform's milliseconds, and
 * prints them. A colon in the text sends it to the strict stamp parser, while anything else must
 * be a number that strtod reads whole. The functions share no state, and seconds held in a double
 * are what passes between them.
 */
#include "cli/TimeText.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/Platform.h"
#include "subtitles/ClockStamp.h"

namespace cli {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// H+:MM:SS with optional [,.]mmm; every field decimal digits only.
std::optional<double> ParseStamp(const std::string& text) {
    size_t pos = 0;
    double hours = 0;
    while (pos < text.size() && IsDigit(text[pos])) hours = hours * 10 + (text[pos++] - '0');
    // Room for ":MM:SS" is proven here, which lets twoDigits index the text without bounds checks
    // of its own.
    if (pos == 0 || pos + 6 > text.size() || text[pos] != ':') return std::nullopt;
    auto twoDigits = [&](size_t at) -> std::optional<int> {
        if (!IsDigit(text[at]) || !IsDigit(text[at + 1])) return std::nullopt;
        return (text[at] - '0') * 10 + (text[at + 1] - '0');
    };
    std::optional<int> minutes = twoDigits(pos + 1);
    if (!minutes || text[pos + 3] != ':') return std::nullopt;
    std::optional<int> seconds = twoDigits(pos + 4);
    if (!seconds) return std::nullopt;
    pos += 6;
    double millis = 0;
    if (pos < text.size()) {
        // A fraction has exactly three digits: "00:01:02,500" gives 62.5, and "00:01:02,5" is
        // refused.
        if ((text[pos] != ',' && text[pos] != '.') || pos + 4 != text.size()) return std::nullopt;
        for (size_t i = pos + 1; i < text.size(); ++i) {
            if (!IsDigit(text[i])) return std::nullopt;
            millis = millis * 10 + (text[i] - '0');
        }
    }
    return hours * 3600 + *minutes * 60 + *seconds + millis / 1000.0;
}

}  // namespace

std::optional<double> ParseTime(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (text.find(':') != std::string::npos) return ParseStamp(text);
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Trailing characters refuse the text, so "12.5s" is not read as 12.5.
    if (end != text.c_str() + text.size()) return std::nullopt;
    if (errno == ERANGE) {
        // Underflow gives a value of at most the smallest normal double.
        if (std::fabs(value) <= DBL_MIN) return 0.0;
        return std::nullopt;
    }
    return value;
}

bool IsRepresentableTime(double seconds) {
    // Written as a negated comparison so that NaN fails too; it also keeps the cast to float below
    // within range.
    if (!(std::fabs(seconds) <= FLT_MAX)) return false;
    return platform::TruncatesToMSec(static_cast<double>(static_cast<float>(seconds)) * 1000.0);
}

double LargestRepresentableTime() { return static_cast<double>(std::numeric_limits<platform::MSec>::max()) / 1000.0; }

std::string FormatTime(double seconds) {
    if (std::isnan(seconds)) return "nan";
    if (std::isinf(seconds)) return seconds > 0 ? "inf" : "-inf";
    // The sign is taken before truncation, so -0.0005 keeps its "-" although its milliseconds come
    // to 0.
    const char* sign = seconds < 0 ? "-" : "";
    double total = std::fabs(seconds);
    // Below this bound the milliseconds stay under about 1e18, which fits a long long; the cast
    // further down relies on that.
    if (total >= 1e15) {
        char wide[64];
        std::snprintf(wide, sizeof wide, "%s%.6g s", sign, total);
        return wide;
    }
    // A small nudge so that 1.1 s, held as 1.0999999..., prints as 1.100.
    const long long millis = static_cast<long long>(total * 1000.0 + 1e-6);
    return sign + subtitles::ClockStamp(millis, '.');
}

}  // namespace cli
