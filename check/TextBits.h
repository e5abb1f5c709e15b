// Small byte tests shared by the parts of the diagnosis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace subrip {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

inline bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// No byte but spaces, tabs, CR, vertical tab and form feed.
inline bool isBlankText(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}

inline std::string_view trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlankText(s.substr(b, 1))) ++b;
    while (e > b && isBlankText(s.substr(e - 1, 1))) --e;
    return s.substr(b, e - b);
}

// The decimal value of a run of digits, saturated at UINT64_MAX.
inline uint64_t decimalValue(std::string_view digits) {
    uint64_t value = 0;
    for (char c : digits) {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return UINT64_MAX;
        value = value * 10 + d;
    }
    return value;
}

inline std::size_t digitRun(std::string_view s, std::size_t pos) {
    std::size_t end = pos;
    while (end < s.size() && isDigit(s[end])) ++end;
    return end - pos;
}

}  // namespace subrip
