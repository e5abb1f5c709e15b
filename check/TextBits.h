// Small byte tests shared by the parts of the diagnosis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace check {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline unsigned char ByteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

inline bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// No byte but spaces, tabs, CR, vertical tab and form feed.
inline bool IsBlankText(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}

inline std::string_view Trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlankText(s.substr(b, 1))) ++b;
    while (e > b && IsBlankText(s.substr(e - 1, 1))) --e;
    return s.substr(b, e - b);
}

// The decimal value of a run of digits, saturated at UINT64_MAX.
inline uint64_t DecimalValue(std::string_view digits) {
    uint64_t value = 0;
    for (char c : digits) {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return UINT64_MAX;
        value = value * 10 + d;
    }
    return value;
}

inline std::size_t DigitRun(std::string_view s, std::size_t pos) {
    std::size_t end = pos;
    while (end < s.size() && IsDigit(s[end])) ++end;
    return end - pos;
}

}  // namespace check
