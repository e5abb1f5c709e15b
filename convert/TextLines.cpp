/*
 * Splits text into lines, compares ASCII text without case, reads clock stamps and tracks open
 * style tags for the readers.
 */
#include "convert/TextLines.h"

namespace convert {

// The views point into the storage behind `text`, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

namespace {
// ASCII letters only, whatever the locale, so bytes of UTF-8 sequences compare as they stand.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::optional<std::int64_t> ParseClock(std::string_view stamp, std::size_t hourDigits, char separator,
                                       std::size_t fractionDigits) {
    std::size_t i = 0;
    // At most nine digits are taken, which keeps the sum in milliseconds well inside 64 bits. A
    // tenth digit then fails the test for ':'.
    std::int64_t hours = 0;
    while (i < stamp.size() && Digit(stamp[i]) && i < 9) hours = hours * 10 + (stamp[i++] - '0');
    if (i == 0 || (hourDigits != 0 && i != hourDigits)) return std::nullopt;
    // Reads two digits at `i` and moves past them; false for a missing digit or a value of 60 or
    // more.
    auto two = [&](std::int64_t& value) {
        if (i + 2 > stamp.size() || !Digit(stamp[i]) || !Digit(stamp[i + 1])) return false;
        value = (stamp[i] - '0') * 10 + (stamp[i + 1] - '0');
        i += 2;
        return value < 60;
    };
    std::int64_t minutes = 0, seconds = 0;
    if (i >= stamp.size() || stamp[i++] != ':' || !two(minutes)) return std::nullopt;
    if (i >= stamp.size() || stamp[i++] != ':' || !two(seconds)) return std::nullopt;
    if (i >= stamp.size() || stamp[i++] != separator) return std::nullopt;
    if (stamp.size() - i != fractionDigits) return std::nullopt;
    std::int64_t fraction = 0;
    for (; i < stamp.size(); ++i) {
        if (!Digit(stamp[i])) return std::nullopt;
        fraction = fraction * 10 + (stamp[i] - '0');
    }
    // Scales the fraction to milliseconds: "50" with two digits becomes 500.
    for (std::size_t d = fractionDigits; d < 3; ++d) fraction *= 10;
    // 01:02:03.50 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500.
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
}

void StyleTags::set(char tag, bool on, std::string& out) {
    const std::size_t at = open.find(tag);
    if (on && at == std::string::npos) {
        open += tag;
        out += std::string("<") + tag + ">";
    } else if (!on && at != std::string::npos) {
        // Only this tag leaves the list; the others keep their order, on which closeAll() relies.
        // set() also shortens the list there, which ends that loop.
        open.erase(at, 1);
        out += std::string("</") + tag + ">";
    }
}

void StyleTags::closeAll(std::string& out) {
    while (!open.empty()) set(open.back(), false, out);
}

bool StyleTags::isOpen(char tag) const { return open.find(tag) != std::string::npos; }

std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find('\n', from);
        std::string line = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!line.empty()) lines.push_back(std::move(line));
        if (at == std::string::npos) break;
        // After a final '\n' this equals text.size(), where substr still gives an empty string,
        // which is dropped.
        from = at + 1;
    }
    return lines;
}

}  // namespace convert
