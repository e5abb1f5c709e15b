#include "subtitles/WebVttParser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "subtitles/ByteSearch.h"
#include "subtitles/ItemMemory.h"
#include "subtitles/SubtitleItem.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define CUEWRIGHT_VTT_SSE2 1
#endif

// --- The caption walk --------------------------------------------------------

namespace subtitles::webvtt {
namespace {

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// SPACE, TAB or FF: the blanks of a timing line.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

inline std::size_t FindLineEnd(const char* data, std::size_t from, std::size_t size) {
    const void* hit = std::memchr(data + from, '\n', size - from);
    return hit == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
}

// The first LF or '>' at or after `from`, or `size`.
inline std::size_t FindLineEndOrCloser(const char* data, std::size_t from, std::size_t size) {
    return FindEitherByte<'\n', '>'>(data, from, size);
}

// The end of the line that starts at `from` (its LF, or `size`), and
// whether the line holds "-->": one pass over its bytes, stopping at each
// '>' (caption text has far fewer of them than of '-').
inline std::size_t ScanLine(const char* data, std::size_t from, std::size_t size, bool& arrow) {
    arrow = false;
    std::size_t p = from;
    for (;;) {
        p = FindLineEndOrCloser(data, p, size);
        if (p == size || data[p] == '\n') return p;
        if (p - from >= 2 && data[p - 1] == '-' && data[p - 2] == '-') {
            arrow = true;
            return FindLineEnd(data, p, size);
        }
        ++p;
    }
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

namespace {

inline std::uint32_t Two(const char* p) { return static_cast<std::uint32_t>((p[0] - '0') * 10 + (p[1] - '0')); }
inline std::uint32_t Three(const char* p) {
    return static_cast<std::uint32_t>((p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0'));
}

// Whether p[0, 12) is "dd:dd:dd.ddd", the stamp nearly every file writes.
inline bool IsFullStamp(const char* p) {
    return p[2] == ':' && p[5] == ':' && p[8] == '.' && IsDigit(p[0]) && IsDigit(p[1]) && IsDigit(p[3]) &&
           IsDigit(p[4]) && IsDigit(p[6]) && IsDigit(p[7]) && IsDigit(p[9]) && IsDigit(p[10]) && IsDigit(p[11]);
}

// The value of a full stamp whose minutes and seconds are at most 59, or -1.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline long
FullStampValue(const char* p) {
    const std::uint32_t m = Two(p + 3), s = Two(p + 6);
    if (m > 59 || s > 59) return -1;
    return static_cast<long>(Two(p) * 3600000u + m * 60000u + s * 1000u + Three(p + 9));
}

// "dd:dd:dd.ddd --> dd:dd:dd.ddd", then the line's end.
constexpr std::size_t kPlainTimingLength = 29;

}  // namespace

Timestamp ReadTimestamp(std::string_view text, std::size_t at) {
    const std::size_t size = text.size();
    // The common shape, not followed by a digit, reads the same as below.
    if (size - at >= 12 && at < size && IsFullStamp(text.data() + at) && (size - at == 12 || !IsDigit(text[at + 12]))) {
        const long value = FullStampValue(text.data() + at);
        if (value >= 0) return Timestamp{TimingFault::None, at + 12, static_cast<platform::MSec>(value)};
    }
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
        bool arrow = false;
        const std::size_t end = ScanLine(data, pos, size, arrow);
        // A cue written straight after the signature line ends the header.
        if (arrow) break;
        ++lines;
        pos = end < size ? end + 1 : size;
    }
    if (headerLines != nullptr) *headerLines = lines;
    return pos;
}

namespace {

// From `from`, the LF that ends a line already read (or the end of the
// text), the rest of a block: lines up to a blank line, which is consumed,
// up to a line holding "-->", which is not, or up to the end of the text.
// Returns where the next block may start; [*restBegin, *restEnd) are the
// lines of the rest (empty when there are none). The rest is searched as a
// whole, sixteen bytes at a time, for an LF followed by an LF (a blank line)
// or for "-->", rather than line by line.
std::size_t ReadRest(const char* data, std::size_t from, std::size_t size, std::size_t* restBegin, std::size_t* restEnd,
                     bool* endedByArrow) {
    *endedByArrow = false;
    if (from + 1 >= size) {
        *restBegin = *restEnd = size;
        return size;
    }
    const std::size_t begin = from + 1;
    *restBegin = begin;
    // Each byte is looked at with the byte before it: a match at x is an LF
    // after an LF (a blank line follows the line that ends at x - 1) or a
    // '>' after a '-', the end of an arrow when one more '-' comes before
    // (caption text rarely holds "->", so those are looked at alone). The
    // first pair is the one data[from], an LF, begins, and a '-' at x - 1
    // is never data[from], so x - 2 is never before it.
    std::size_t x = begin;
    std::size_t q;
    for (;;) {
#if defined(CUEWRIGHT_VTT_SSE2)
        const __m128i lineFeed = _mm_set1_epi8('\n');
        const __m128i closer = _mm_set1_epi8('>');
        const __m128i dash = _mm_set1_epi8('-');
        bool hit = false;
        while (x + 16 <= size) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + x));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + x - 1));
            const __m128i blank = _mm_and_si128(_mm_cmpeq_epi8(a, lineFeed), _mm_cmpeq_epi8(before, lineFeed));
            const __m128i arrow = _mm_and_si128(_mm_cmpeq_epi8(a, closer), _mm_cmpeq_epi8(before, dash));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blank, arrow)));
            if (mask != 0) {
                x += static_cast<std::size_t>(__builtin_ctz(mask));
                hit = true;
                break;
            }
            x += 16;
        }
        if (!hit)
#endif
        {
            while (x < size && !(data[x] == '\n' ? data[x - 1] == '\n' : data[x] == '>' && data[x - 1] == '-')) ++x;
        }
        if (x >= size) break;
        if (data[x] == '\n') {
            q = x - 1;  // the LF that ends the line before the blank one
            goto found;
        }
        if (data[x - 2] == '-') {
            q = x - 2;  // the arrow's first byte
            goto found;
        }
        ++x;
    }
    // The end of the text: a last LF ends the last line.
    *restEnd = data[size - 1] == '\n' && size - 1 >= begin ? size - 1 : size;
    return size;
found:
    if (data[q] == '\n') {
        // The line ending at q is followed by a blank line.
        *restEnd = q > begin ? q : begin;
        return q + 2;
    }
    // The line holding the arrow opens the next block.
    std::size_t lineStart = q;
    while (data[lineStart - 1] != '\n') --lineStart;  // data[from] is an LF
    *restEnd = lineStart - 1 > begin ? lineStart - 1 : begin;
    *endedByArrow = true;
    return lineStart;
}

// Whether p[0, 29) is "dd:dd:dd.ddd --> dd:dd:dd.ddd" (d: any digit) with
// minutes and seconds of at most 59, that is, their first digits at most 5.
#if defined(CUEWRIGHT_VTT_SSE2)
// Sixteen bytes at a time, bytes 0-15 and 13-28. A byte XOR its shape byte
// ('0' where a digit stands) is the digit's value exactly for a digit, and
// 0 exactly for the separator itself: every byte must be at most its limit.
inline bool HasPlainTimingShape(const char* p) {
    const __m128i shapeLow =
        _mm_setr_epi8('0', '0', ':', '0', '0', ':', '0', '0', '.', '0', '0', '0', ' ', '-', '-', '>');
    const __m128i limitLow = _mm_setr_epi8(9, 9, 0, 5, 9, 0, 5, 9, 0, 9, 9, 9, 0, 0, 0, 0);
    const __m128i shapeHigh =
        _mm_setr_epi8('-', '-', '>', ' ', '0', '0', ':', '0', '0', ':', '0', '0', '.', '0', '0', '0');
    const __m128i limitHigh = _mm_setr_epi8(0, 0, 0, 0, 9, 9, 0, 5, 9, 0, 5, 9, 0, 9, 9, 9);
    const __m128i low = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), shapeLow);
    const __m128i high = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 13)), shapeHigh);
    const __m128i fits = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(low, limitLow), limitLow),
                                       _mm_cmpeq_epi8(_mm_max_epu8(high, limitHigh), limitHigh));
    return _mm_movemask_epi8(fits) == 0xFFFF;
}
#else
inline bool HasPlainTimingShape(const char* p) {
    return p[12] == ' ' && p[13] == '-' && p[14] == '-' && p[15] == '>' && p[16] == ' ' && IsFullStamp(p) &&
           IsFullStamp(p + 17) && p[3] <= '5' && p[6] <= '5' && p[20] <= '5' && p[23] <= '5';
}
#endif

// The value of a full stamp whose minutes and seconds are known to be at
// most 59.
inline long InRangeStampValue(const char* p) {
    return static_cast<long>(Two(p) * 3600000u + Two(p + 3) * 60000u + Two(p + 6) * 1000u + Three(p + 9));
}

// Whether the line at `line` is the timing line nearly every file writes,
// "dd:dd:dd.ddd --> dd:dd:dd.ddd" with nothing after it and fields in range:
// then `timing` is what ReadTimingLine makes of it, read at once.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool
PlainTiming(const char* data, std::size_t size, std::size_t line, TimingLine& timing) {
    if (size - line < kPlainTimingLength + 1 || data[line + kPlainTimingLength] != '\n') return false;
    const char* p = data + line;
    if (!HasPlainTimingShape(p)) return false;
    timing = TimingLine{TimingFault::None, false, kPlainTimingLength, InRangeStampValue(p), InRangeStampValue(p + 17)};
    return true;
}

// The end of the line at `from` when it is short (at most 16 bytes, as a
// cue identifier nearly always is) and holds no '>', so no "-->"; `size`
// otherwise. Read a byte at a time: the loop's branches follow the lengths
// of the lines before, so the line's end is known before its bytes are.
inline std::size_t ShortLineEnd(const char* data, std::size_t from, std::size_t size) {
    const std::size_t stop = size - from > 16 ? from + 16 : size;
    for (std::size_t p = from; p < stop; ++p) {
        if (data[p] == '\n') return p;
        if (data[p] == '>') return size;
    }
    return size;
}

}  // namespace

std::size_t ReadBlock(std::string_view text, std::size_t at, Block& block) {
    const char* data = text.data();
    const std::size_t size = text.size();
    // Only what every block has is set here: the rest is set where it is
    // known, and read only where its flag says it was.
    block.begin = at;
    block.endedByArrow = false;
    block.hasTimingLine = false;
    block.isCue = false;
    bool arrow = false;
    bool plain = false;
    std::size_t firstEnd;
    if (PlainTiming(data, size, at, block.timing)) {
        arrow = plain = true;
        firstEnd = at + kPlainTimingLength;
    } else {
        firstEnd = ShortLineEnd(data, at, size);
        if (firstEnd == size) firstEnd = ScanLine(data, at, size, arrow);
    }
    block.end = firstEnd;
    std::size_t timingBegin = at, timingEnd = firstEnd;
    if (!arrow) {
        if (firstEnd >= size) return size;
        if (firstEnd == at) return firstEnd + 1;  // a blank line: consumed, no block
        const std::size_t second = firstEnd + 1;
        std::size_t secondEnd;
        if (PlainTiming(data, size, second, block.timing)) {
            arrow = plain = true;
            secondEnd = second + kPlainTimingLength;
        } else {
            secondEnd = ScanLine(data, second, size, arrow);
        }
        if (!arrow) {
            if (second == secondEnd) return secondEnd < size ? secondEnd + 1 : size;  // line 2 is blank
            block.end = secondEnd;
            // No timing line: what follows is read and dropped, up to a
            // blank line or a line holding "-->".
            std::size_t restBegin, restEnd;
            const std::size_t next = ReadRest(data, secondEnd, size, &restBegin, &restEnd, &block.endedByArrow);
            if (restEnd > restBegin) block.end = restEnd;
            return next;
        }
        timingBegin = second;
        timingEnd = secondEnd;
    }
    block.hasTimingLine = true;
    block.timingBegin = timingBegin;
    block.timingEnd = timingEnd;
    block.end = timingEnd;
    if (!plain) block.timing = ReadTimingLine(std::string_view(data + timingBegin, timingEnd - timingBegin));
    std::size_t restBegin, restEnd;
    const std::size_t next = ReadRest(data, timingEnd, size, &restBegin, &restEnd, &block.endedByArrow);
    if (restEnd > restBegin) block.end = restEnd;
    if (block.timing.fault == TimingFault::None) {
        block.isCue = true;
        // The identifier: line 1 when the timing line is line 2, else nothing.
        block.idBegin = at;
        block.idEnd = timingBegin == at ? at : timingBegin - 1;
        block.textBegin = restBegin;
        block.textEnd = restEnd;
    }
    return next;
}

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// What a byte that is not ASCII starts: how many continuation bytes follow
// it, and the range the first of them must be in (the others are 80 to BF);
// `needed` is 0 for a byte no sequence starts with.
struct Utf8Lead {
    std::size_t needed;
    unsigned char lower;
    unsigned char upper;
};

inline Utf8Lead LeadOf(unsigned char b) {
    Utf8Lead lead{0, 0x80, 0xBF};
    if (b >= 0xC2 && b <= 0xDF) {
        lead.needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        lead.needed = 2;
        if (b == 0xE0) lead.lower = 0xA0;
        if (b == 0xED) lead.upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        lead.needed = 3;
        if (b == 0xF0) lead.lower = 0x90;
        if (b == 0xF4) lead.upper = 0x8F;
    }
    return lead;
}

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
        const Utf8Lead lead = LeadOf(b);
        if (lead.needed == 0) {
            piece(i, 1, false);
            ++i;
            continue;
        }
        const std::size_t needed = lead.needed;
        unsigned char lower = lead.lower, upper = lead.upper;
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
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
#if defined(CUEWRIGHT_VTT_SSE2)
        // Sixteen bytes at a time while they are ASCII without a NUL.
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= size) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const unsigned mask =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(chunk, _mm_cmpeq_epi8(chunk, zero))));
            if (mask != 0) {
                i += static_cast<std::size_t>(__builtin_ctz(mask));
                break;
            }
            i += 16;
        }
        if (i >= size) break;
#endif
        const unsigned char b = p[i];
        if (b != 0 && b < 0x80) {
            ++i;
            continue;
        }
        // A sequence as DecodeUtf8 reads it: clean when it is whole.
        const Utf8Lead lead = LeadOf(b);
        // A NUL, a lone continuation byte or a byte no sequence starts with.
        if (lead.needed == 0) return false;
        const std::size_t needed = lead.needed;
        if (size - i <= needed) return false;
        if (p[i + 1] < lead.lower || p[i + 1] > lead.upper) return false;
        for (std::size_t k = 2; k <= needed; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        }
        i += needed + 1;
    }
    return true;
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

}  // namespace subtitles::webvtt

// --- The parser --------------------------------------------------------------

WebVttParser::WebVttParser() = default;

WebVttParser::WebVttParser(std::string name) : WebVttParser(std::move(name), nullptr, true, nullptr) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile& opened)
    : WebVttParser(std::move(name), &opened, true, nullptr) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile& opened, bool keep,
                           subtitles::CaptionNumbers* numbers)
    : WebVttParser(std::move(name), &opened, keep, numbers) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile* opened, bool keep,
                           subtitles::CaptionNumbers* numbers)
    : keepIdentifiers(keep) {
    fileName = std::move(name);
    try {
        if (opened == nullptr || opened->kind == platform::FileKind::Unopenable) {
            load(getFileBuffer(platform::OpenForReading(fileName.c_str(), platform::OpenMode::Binary)), numbers);
        } else {
            platform::OpenedFile file = std::exchange(*opened, platform::OpenedFile{});
            if (file.file != nullptr) platform::ReadAsBinary(file.file);
            load(getFileBuffer(file), numbers);
        }
    } catch (...) {
        // This destructor will not run for a parser that was never built.
        release();
        throw;
    }
}

WebVttParser::~WebVttParser() { release(); }

void WebVttParser::release() {
    for (SubtitleItem* item : subtitles) delete item;
    subtitles.clear();
}

// The text always comes from the file named by fileName; the argument is
// not used.
void WebVttParser::parse(std::string) {
    load(getFileBuffer(platform::OpenForReading(fileName.c_str(), platform::OpenMode::Binary)), nullptr);
}

void WebVttParser::load(subtitles::TextBuffer text, subtitles::CaptionNumbers* numbers) {
    readCues(text.view(), numbers);
    // Built once the text is released, so the load's peak memory stays the
    // text and the items; not at all for a load that builds it when asked.
    text = subtitles::TextBuffer();
    if (numbers == nullptr || numbers->buildTimeline) timeline = CaptionTimeline(subtitles);
}

void WebVttParser::parseText(std::string_view text) { parseText(text, nullptr); }

void WebVttParser::parseText(std::string_view text, subtitles::CaptionNumbers* numbers) {
    readCues(text, numbers);
    if (numbers == nullptr || numbers->buildTimeline) timeline = CaptionTimeline(subtitles);
}

void WebVttParser::readCues(std::string_view text, subtitles::CaptionNumbers* numbers) {
    release();
    identifiers.clear();
    identifierEnds.assign(1, 0);
    // The items and their texts side by side, in file order.
    subtitles::Filling filling;
    signature = subtitles::webvtt::ForEachBlock(text, [&](const subtitles::webvtt::Block& block) {
        if (!block.isCue) return;
        auto item = std::make_unique<SubtitleItem>(block.timing.start, block.timing.end,
                                                   text.substr(block.textBegin, block.textEnd - block.textBegin));
        const std::string_view identifier = text.substr(block.idBegin, block.idEnd - block.idBegin);
        if (keepIdentifiers) {
            identifiers.append(identifier.data(), identifier.size());
            identifierEnds.push_back(static_cast<std::uint32_t>(identifiers.size()));
        }
        if (numbers != nullptr) {
            if (numbers->keepIndexLines) numbers->addIndexLine(identifier);
            // From the identifier, or the timing line, to the cue's last
            // line read: its text's, or the timing line.
            if (numbers->keepLineRanges) numbers->addLineRange(text, block.begin, block.end);
        }
        subtitles.push_back(item.get());
        static_cast<void>(item.release());  // `subtitles` owns it now
    });
}
