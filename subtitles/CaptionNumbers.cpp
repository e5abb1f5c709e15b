#include "subtitles/CaptionNumbers.h"

#include <algorithm>
#include <limits>

namespace subtitles {

namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

// The number a run of digits writes; false when it does not fit 64 bits.
bool Number(std::string_view digits, std::uint64_t& number) {
    number = 0;
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (number > (kLargest - digit) / 10) return false;
        number = number * 10 + digit;
    }
    return true;
}

}  // namespace

void CaptionNumbers::expect(std::uint64_t number) {
    next = number;
    nextLength = 0;
    if (number == 0) return;
    char reversed[20];
    for (; number != 0; number /= 10) reversed[nextLength++] = static_cast<char>('0' + number % 10);
    for (std::size_t i = 0; i < nextLength; ++i) nextText[i] = reversed[nextLength - 1 - i];
}

void CaptionNumbers::expectNext() {
    // Its successor's decimal is this one's plus one; past the largest
    // number, next wraps to 0 and nothing follows.
    if (++next == 0) {
        nextLength = 0;
        return;
    }
    std::size_t at = nextLength;
    while (at > 0 && nextText[at - 1] == '9') nextText[--at] = '0';
    if (at > 0) {
        ++nextText[at - 1];
    } else {
        // All nines: one digit more (next fits 64 bits, so 20 at most).
        nextText[0] = '1';
        nextText[nextLength++] = '0';
    }
}

void CaptionNumbers::keep(std::string_view line) {
    digits.append(line.data(), line.size());
    written.push_back(Written{count - 1, digits.size()});
    std::uint64_t number = 0;
    expect(Number(line, number) ? number + 1 : 0);
}

std::string CaptionNumbers::indexLine(std::size_t i) const {
    if (i >= count) return std::string();
    // The last index line kept at or before caption i.
    const auto after = std::upper_bound(written.begin(), written.end(), i,
                                        [](std::size_t caption, const Written& w) { return caption < w.caption; });
    if (after == written.begin()) return std::to_string(i + 1);
    const auto kept = after - 1;
    const std::size_t begin = kept == written.begin() ? 0 : (kept - 1)->digitsEnd;
    const std::string_view line = std::string_view(digits).substr(begin, kept->digitsEnd - begin);
    if (kept->caption == i) return std::string(line);
    // Each caption after it follows from the one before: its number plus
    // the distance, which fits 64 bits, or that caption would be kept.
    std::uint64_t number = 0;
    Number(line, number);
    return std::to_string(number + (i - kept->caption));
}

std::size_t CaptionNumbers::lineOf(std::string_view text, std::size_t at) {
    countedLine += static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(countedTo),
                                                       text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    countedTo = at;
    return countedLine;
}

void CaptionNumbers::addLineRange(std::string_view text, std::size_t firstByte, std::size_t lastByte) {
    const std::size_t first = lineOf(text, firstByte);
    const std::size_t last = lineOf(text, lastByte);
    lineRanges.push_back(static_cast<std::uint32_t>(first));
    lineRanges.push_back(static_cast<std::uint32_t>(last));
}

LineRange CaptionNumbers::lineRange(std::size_t i) const {
    if (2 * i + 1 >= lineRanges.size()) return LineRange{0, 0};
    return LineRange{lineRanges[2 * i], lineRanges[2 * i + 1]};
}

}  // namespace subtitles
