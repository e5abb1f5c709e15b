#include "subtitles/WebVttScanner.h"

#include <cstring>
#include <limits>

namespace webvtt {
namespace {

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// SPACE, TAB or FF: the blanks of a timing line.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// Whether line [p, p + n) holds "-->". Its '>' is looked for first: caption
// text has far fewer of them than of '-'.
inline bool LineHasArrow(const char* p, std::size_t n) {
    if (n < 3) return false;
    std::size_t from = 2;
    while (from < n) {
        const void* hit = std::memchr(p + from, '>', n - from);
        if (hit == nullptr) return false;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
        if (p[at - 1] == '-' && p[at - 2] == '-') return true;
        from = at + 1;
    }
    return false;
}

inline std::size_t FindLineEnd(const char* data, std::size_t from, std::size_t size) {
    const void* hit = std::memchr(data + from, '\n', size - from);
    return hit == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
}

// A run of digits from `at`: its end, and its value saturated at `cap`.
inline std::size_t DigitRun(std::string_view text, std::size_t at, std::uint64_t cap, std::uint64_t& value) {
    value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[at] - '0');
        value = value > (cap - digit) / 10 ? cap : value * 10 + digit;
        ++at;
    }
    return at;
}

constexpr std::uint64_t kMaxMSec = static_cast<std::uint64_t>(std::numeric_limits<platform::MSec>::max());

}  // namespace

Timestamp ReadTimestamp(std::string_view text, std::size_t at) {
    const std::size_t size = text.size();
    const auto fail = [](TimingFault fault, std::size_t where) { return Timestamp{fault, where, 0}; };
    if (at >= size || !IsDigit(text[at])) return fail(TimingFault::NoDigits, at);
    std::uint64_t first = 0;
    const std::size_t firstEnd = DigitRun(text, at, kMaxMSec, first);
    const std::size_t firstLength = firstEnd - at;
    // A run of other than two digits, or above 59, can only be hours.
    const bool hours = firstLength != 2 || first > 59;
    at = firstEnd;
    if (at >= size || text[at] != ':') return fail(TimingFault::MissingField, at);
    ++at;
    std::uint64_t second = 0;
    std::size_t runEnd = DigitRun(text, at, kMaxMSec, second);
    if (runEnd - at != 2) return fail(TimingFault::FieldDigits, at);
    at = runEnd;
    std::uint64_t h = 0, m = 0, s = 0;
    if (hours || (at < size && text[at] == ':')) {
        if (at >= size || text[at] != ':') {
            // "60:00.000": minutes of 60 or more, taken for hours.
            const bool minutesAbove59 = firstLength == 2 && first > 59 && at < size && text[at] == '.';
            return fail(minutesAbove59 ? TimingFault::FieldAbove59 : TimingFault::MissingField, at);
        }
        ++at;
        std::uint64_t third = 0;
        runEnd = DigitRun(text, at, kMaxMSec, third);
        if (runEnd - at != 2) return fail(TimingFault::FieldDigits, at);
        at = runEnd;
        h = first;
        m = second;
        s = third;
    } else {
        m = first;
        s = second;
    }
    if (at >= size || text[at] != '.') {
        return fail(at < size && text[at] == ',' ? TimingFault::CommaFraction : TimingFault::MissingField, at);
    }
    ++at;
    std::uint64_t millis = 0;
    runEnd = DigitRun(text, at, kMaxMSec, millis);
    if (runEnd - at != 3) return fail(TimingFault::FractionDigits, at);
    at = runEnd;
    if (m > 59 || s > 59) return fail(TimingFault::FieldAbove59, at);
    // Hours saturate at kMaxMSec, so the test below needs no wider type.
    const std::uint64_t rest = (m * 60 + s) * 1000 + millis;
    if (h > (kMaxMSec - rest) / 3600000) return fail(TimingFault::TooLarge, at);
    return Timestamp{TimingFault::None, at, static_cast<platform::MSec>(h * 3600000 + rest)};
}

bool IsTimestamp(std::string_view value) {
    const Timestamp stamp = ReadTimestamp(value, 0);
    return stamp.fault == TimingFault::None && stamp.end == value.size();
}

TimingLine ReadTimingLine(std::string_view line) {
    std::size_t at = 0;
    const std::size_t size = line.size();
    while (at < size && IsBlank(line[at])) ++at;
    const Timestamp start = ReadTimestamp(line, at);
    if (start.fault != TimingFault::None) return {start.fault, false, start.end, 0, 0};
    at = start.end;
    while (at < size && IsBlank(line[at])) ++at;
    if (size - at < 3 || line.compare(at, 3, "-->") != 0) return {TimingFault::NoArrow, false, at, 0, 0};
    at += 3;
    while (at < size && IsBlank(line[at])) ++at;
    const Timestamp end = ReadTimestamp(line, at);
    if (end.fault != TimingFault::None) return {end.fault, true, end.end, 0, 0};
    // What follows is cue settings: layout only.
    return {TimingFault::None, false, end.end, start.value, end.value};
}

Signature ReadSignature(std::string_view text, std::size_t& bodyAt) {
    std::size_t at = 0;
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    const std::string_view rest = text.substr(at);
    if (rest.size() < 6 || rest.compare(0, 6, "WEBVTT") != 0) return Signature::Missing;
    if (rest.size() > 6 && rest[6] != ' ' && rest[6] != '\t' && rest[6] != '\n') return Signature::Missing;
    bodyAt = at + 6;
    return Signature::Valid;
}

std::size_t SkipHeader(std::string_view text, std::size_t at, std::size_t* headerLines) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t lines = 0;
    // The rest of the signature line.
    std::size_t pos = FindLineEnd(data, at, size);
    if (pos < size) ++pos;
    while (pos < size && data[pos] != '\n') {
        const std::size_t end = FindLineEnd(data, pos, size);
        // A cue written straight after the signature line ends the header.
        if (LineHasArrow(data + pos, end - pos)) break;
        ++lines;
        pos = end < size ? end + 1 : size;
    }
    if (headerLines != nullptr) *headerLines = lines;
    return pos;
}

std::size_t ReadBlock(std::string_view text, std::size_t at, Block& block) {
    const char* data = text.data();
    const std::size_t size = text.size();
    block = Block{};
    block.begin = at;
    block.end = at;
    bool arrowSeen = false;
    bool bufferEmpty = true;
    std::size_t pos = at;
    std::size_t n = 0;
    for (;;) {
        const std::size_t lineBegin = pos;
        const std::size_t lineEnd = FindLineEnd(data, pos, size);
        pos = lineEnd < size ? lineEnd + 1 : size;
        ++n;
        if (LineHasArrow(data + lineBegin, lineEnd - lineBegin)) {
            if (n == 1 || (n == 2 && !arrowSeen)) {
                arrowSeen = true;
                block.hasTimingLine = true;
                block.timingBegin = lineBegin;
                block.timingEnd = lineEnd;
                block.timing = ReadTimingLine(std::string_view(data + lineBegin, lineEnd - lineBegin));
                if (block.timing.fault == TimingFault::None) {
                    block.isCue = true;
                    // The identifier is the buffer: line 1, or nothing.
                    block.idBegin = n == 2 ? block.begin : lineBegin;
                    block.idEnd = n == 2 ? lineBegin - 1 : lineBegin;
                    block.textBegin = block.textEnd = lineEnd;
                    bufferEmpty = true;
                }
                block.end = lineEnd;
                block.lines = n;
            } else {
                // The line opens the next block.
                block.endedByArrow = true;
                return lineBegin;
            }
        } else if (lineBegin == lineEnd) {
            return pos;  // the blank line is consumed
        } else {
            if (block.isCue) {
                if (bufferEmpty) block.textBegin = lineBegin;
                block.textEnd = lineEnd;
            }
            bufferEmpty = false;
            block.end = lineEnd;
            block.lines = n;
        }
        if (pos >= size) return pos;
    }
}

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Cuts the bytes into pieces as the web's UTF-8 decoder reads them and calls
// `piece(at, length, ok)` for each in order: a character it passes through
// as it is (ok), or a NUL or a maximal malformed piece that it turns into
// one U+FFFD.
template <typename Piece>
void DecodeUtf8(std::string_view bytes, Piece&& piece) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char b = p[i];
        if (b != 0 && b < 0x80) {
            piece(i, 1, true);
            ++i;
            continue;
        }
        if (b == 0) {
            piece(i, 1, false);
            ++i;
            continue;
        }
        std::size_t needed = 0;
        unsigned char lower = 0x80, upper = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            needed = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            needed = 2;
            if (b == 0xE0) lower = 0xA0;
            if (b == 0xED) upper = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            needed = 3;
            if (b == 0xF0) lower = 0x90;
            if (b == 0xF4) upper = 0x8F;
        } else {
            piece(i, 1, false);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t seen = 0;
        while (seen < needed && j < size && p[j] >= lower && p[j] <= upper) {
            lower = 0x80;
            upper = 0xBF;
            ++seen;
            ++j;
        }
        // A byte that does not continue the sequence is read again on its own.
        piece(i, j - i, seen == needed);
        i = j;
    }
}

}  // namespace

bool IsCleanUtf8(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    // Eight bytes at a time while they are ASCII without a NUL.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t high = 0x8080808080808080ull;
        const std::uint64_t zero = (w - 0x0101010101010101ull) & ~w & high;
        if (((w & high) | zero) != 0) break;
    }
    if (i == size) return true;
    bool clean = true;
    DecodeUtf8(bytes.substr(i), [&clean](std::size_t, std::size_t, bool ok) { clean = clean && ok; });
    return clean;
}

void AppendRepairedUtf8(std::string_view bytes, std::string& out) {
    DecodeUtf8(bytes, [&](std::size_t at, std::size_t length, bool ok) {
        if (ok) {
            out.append(bytes.data() + at, length);
        } else {
            out.append(kReplacement, 3);
        }
    });
}

}  // namespace webvtt
