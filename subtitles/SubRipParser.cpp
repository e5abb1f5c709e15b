#include "subtitles/SubRipParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "subtitles/CaptionNumbers.h"
#include "subtitles/ItemMemory.h"
#include "subtitles/SubtitleItem.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define CUEWRIGHT_SCAN_SSE2 1
#endif

// --- The caption walk --------------------------------------------------------

namespace subtitles {
namespace {

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline uint32_t DigitValue(char c) { return static_cast<uint32_t>(static_cast<unsigned char>(c) - '0'); }

// True when the `length` bytes at `p` have the shape of `shape`, where '0'
// stands for any digit and every other character for itself.
inline bool HasShape(const char* p, const char* shape, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (shape[i] == '0') {
            if (!IsDigit(p[i])) return false;
        } else if (p[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

constexpr char kTimingShape[] = "00:00:00,000 --> 00:00:00,000";
static_assert(sizeof(kTimingShape) - 1 == kTimingLength, "timing line length");

// HasShape(p, kTimingShape, kTimingLength), with the separators tested
// first: most lines that follow a number are not timing lines, and fail on
// the first of them.
inline bool IsTimingLine(const char* p) {
    return p[2] == ':' && p[5] == ':' && p[8] == ',' && p[12] == ' ' && p[13] == '-' && p[14] == '-' && p[15] == '>' &&
           p[16] == ' ' && p[19] == ':' && p[22] == ':' && p[25] == ',' && IsDigit(p[0]) && IsDigit(p[1]) &&
           IsDigit(p[3]) && IsDigit(p[4]) && IsDigit(p[6]) && IsDigit(p[7]) && IsDigit(p[9]) && IsDigit(p[10]) &&
           IsDigit(p[11]) && IsDigit(p[17]) && IsDigit(p[18]) && IsDigit(p[20]) && IsDigit(p[21]) && IsDigit(p[23]) &&
           IsDigit(p[24]) && IsDigit(p[26]) && IsDigit(p[27]) && IsDigit(p[28]);
}

// What follows the hours of a stamp: ":mm:ss,mmm" without its colon.
constexpr char kStampTailShape[] = "00:00,000";
constexpr std::size_t kStampTailLength = sizeof(kStampTailShape) - 1;

// Calls `visit(index)` for the bytes equal to `byte` in data[pos, size), in
// order, until a call returns nonzero, and returns that value (0 when the
// bytes ran out). Only bytes directly after a digit need to be visited: the
// others may or may not be, so `visit` tests that itself. pos must be at
// least 1. Where SSE2 is there (every x86-64 processor) sixteen bytes are
// tested at a time, and a byte is visited only when a digit precedes it, so
// text costs the same per byte however often `byte` occurs in it; elsewhere
// memchr finds each occurrence.
template <typename Visit>
inline int ScanAfterDigit(char byte, const char* data, std::size_t pos, std::size_t size, Visit&& visit) {
#if defined(CUEWRIGHT_SCAN_SSE2)
    const __m128i pattern = _mm_set1_epi8(byte);
    const __m128i belowZero = _mm_set1_epi8('0' - 1);
    const __m128i aboveNine = _mm_set1_epi8('9' + 1);
    while (pos + 16 <= size) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos - 1));
        // Signed comparison: bytes from 0x80 up are negative, so not digits.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(before, belowZero), _mm_cmpgt_epi8(aboveNine, before));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(chunk, pattern), digit)));
        while (mask != 0) {
            const int result = visit(pos + static_cast<std::size_t>(__builtin_ctz(mask)));
            if (result != 0) return result;
            mask &= mask - 1;
        }
        pos += 16;
    }
#endif
    while (pos < size) {
        const void* hit = std::memchr(data + pos, byte, size - pos);
        if (hit == nullptr) return 0;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        const int result = visit(at);
        if (result != 0) return result;
        pos = at + 1;
    }
    return 0;
}

enum : int { kGoOn = 0, kFound = 1, kNone = 2 };

// The first digit of the run of digits that ends just before `last + 1`,
// not going back past `floor`. data[last] must be a digit and last >= floor.
inline std::size_t DigitRunStart(const char* data, std::size_t last, std::size_t floor) {
    std::size_t begin = last;
    while (begin > floor && IsDigit(data[begin - 1])) --begin;
    return begin;
}

}  // namespace

// Each LF is looked at once, in order. A block needs at least one digit
// between the search start and the LF, directly before it, and the exact
// timing line right after it; the first LF that qualifies gives the leftmost
// block, which starts at the first digit of the run before that LF (the runs
// before two different LFs cannot overlap, so a later LF never offers an
// earlier start). The run is measured back from the LF only once a block is
// found, and the next search starts past it, so no byte is measured twice.
bool FindBlock(std::string_view text, std::size_t from, Block& block) {
    const char* data = text.data();
    const std::size_t size = text.size();
    // An LF at `from` itself has no digit after the search start before it.
    if (from >= size) return false;
    return ScanAfterDigit('\n', data, from + 1, size, [&](std::size_t lineFeed) {
               if (lineFeed == from || !IsDigit(data[lineFeed - 1])) return int(kGoOn);
               const std::size_t pos = lineFeed + 1;
               // A later LF has even less room after it.
               if (size - pos < kTimingLength) return int(kNone);
               if (!IsTimingLine(data + pos)) return int(kGoOn);
               block.begin = DigitRunStart(data, lineFeed - 1, from);
               block.lineFeed = lineFeed;
               block.startStamp = pos;
               block.endStamp = pos + kEndStampOffset;
               block.end = pos + kTimingLength;
               return int(kFound);
           }) == kFound;
}

std::vector<Block> FindBlocks(std::string_view text) {
    std::vector<Block> blocks;
    ForEachBlock(text, [&blocks](const Block& block) { blocks.push_back(block); });
    return blocks;
}

void ParseText(std::string_view text, std::vector<SubtitleItem*>& items, subtitles::CaptionNumbers* numbers) {
    const bool keepIndexLines = numbers != nullptr && numbers->keepIndexLines;
    const bool keepLineRanges = numbers != nullptr && numbers->keepLineRanges;
    // The items and their texts side by side, in file order.
    subtitles::Filling filling;
    ForEachCaption(text, [&](const CaptionSpan& span) {
        if (keepIndexLines) {
            numbers->addIndexLine(text.substr(span.block.begin, span.block.lineFeed - span.block.begin));
        }
        if (keepLineRanges) {
            // The caption's last line holds its text's last byte, or, for
            // an empty text, the timing line's. The loader's text ends with
            // one LF more than the file has line ends, which only the last
            // caption's text holds: its last line holds the byte before
            // (at least the timing line's LF: the text ends with two LFs).
            std::size_t lastByte = span.textEnd - 1;
            if (span.textEnd == text.size()) --lastByte;
            numbers->addLineRange(text, span.block.begin, lastByte);
        }
        // What SubtitleItem(start stamp, end stamp, text) makes, without
        // the two stamp strings: its times are timeMSec of the stamps, that
        // is StampMSec, which for a stamp of a timing line is TimingStampMSec.
        auto item = std::make_unique<SubtitleItem>(span.start, span.end,
                                                   text.substr(span.block.end, span.textEnd - span.block.end));
        items.push_back(item.get());
        static_cast<void>(item.release());  // `items` owns it now
    });
}

// Same scheme as FindBlock, with ':' in place of LF.
bool FindStamp(std::string_view text, std::size_t from, Stamp& stamp) {
    const char* data = text.data();
    const std::size_t size = text.size();
    if (from >= size) return false;
    return ScanAfterDigit(':', data, from + 1, size, [&](std::size_t colon) {
               if (colon == from || !IsDigit(data[colon - 1])) return int(kGoOn);
               const std::size_t pos = colon + 1;
               if (size - pos < kStampTailLength) return int(kNone);
               if (!HasShape(data + pos, kStampTailShape, kStampTailLength)) return int(kGoOn);
               stamp.begin = DigitRunStart(data, colon - 1, from);
               stamp.colon = colon;
               stamp.end = pos + kStampTailLength;
               return int(kFound);
           }) == kFound;
}

// hours * 3,600,000 + minutes * 60,000 + seconds * 1,000 + milliseconds.
// Two-digit hours always fit in 32 bits (at most 362,439,999). For longer
// hours the value is formed in unsigned 32-bit arithmetic, which wraps
// modulo 2^32 (the hours themselves are read modulo 2^32), and the result
// is then taken as a signed 32-bit value in two's complement, e.g. hours
// 1193 give -167,296 and hours 4294967296 count as 0. That value is widened
// with its sign to the platform's long, so the result is the same on every
// platform and no step overflows a signed type.
platform::MSec StampMSec(std::string_view text) {
    // A text that begins with a stamp of two-digit hours, as each stamp cut
    // from a timing line does: that stamp is the first.
    if (text.size() >= kStampLength && HasShape(text.data(), kTimingShape, kStampLength)) {
        return TimingStampMSec(text.data());
    }
    Stamp stamp;
    if (!FindStamp(text, 0, stamp)) return 0;
    const char* data = text.data();
    uint32_t hours = 0;
    for (std::size_t i = stamp.begin; i < stamp.colon; ++i) hours = hours * 10u + DigitValue(data[i]);
    const char* rest = data + stamp.colon;
    const uint32_t minutes = DigitValue(rest[1]) * 10u + DigitValue(rest[2]);
    const uint32_t seconds = DigitValue(rest[4]) * 10u + DigitValue(rest[5]);
    const uint32_t millis = DigitValue(rest[7]) * 100u + DigitValue(rest[8]) * 10u + DigitValue(rest[9]);
    const uint32_t total = hours * 3600000u + minutes * 60000u + seconds * 1000u + millis;
    const int32_t value = total <= 0x7FFFFFFFu ? static_cast<int32_t>(total) : -static_cast<int32_t>(~total) - 1;
    return static_cast<platform::MSec>(value);
}

}  // namespace subtitles

// --- The parser --------------------------------------------------------------

SubRipParser::SubRipParser() = default;

SubRipParser::SubRipParser(std::string name) : SubRipParser(std::move(name), nullptr, nullptr) {}

SubRipParser::SubRipParser(std::string name, platform::OpenedFile& opened, subtitles::CaptionNumbers* numbers)
    : SubRipParser(std::move(name), opened.kind == platform::FileKind::Unopenable ? nullptr : &opened, numbers) {}

SubRipParser::SubRipParser(std::string name, platform::OpenedFile* opened, subtitles::CaptionNumbers* numbers) {
    fileName = std::move(name);
    try {
        if (opened != nullptr) {
            parseText(getFileBuffer(std::exchange(*opened, platform::OpenedFile{})), numbers);
        } else if (numbers != nullptr) {
            parseText(getFileBuffer(), numbers);
        } else {
            parse(fileName);
        }
    } catch (...) {
        // This destructor will not run for a parser that was never built:
        // its items are freed here, and whatever freed them is passed on.
        for (SubtitleItem* item : subtitles) delete item;
        subtitles.clear();
        throw;
    }
}

SubRipParser::~SubRipParser() {
    for (SubtitleItem* item : subtitles) {
        if (item != nullptr) delete item;
    }
}

// The text always comes from the file named by fileName; the argument is
// not used.
void SubRipParser::parse(std::string) { parseText(getFileBuffer(), nullptr); }

void SubRipParser::parseText(std::string_view text, subtitles::CaptionNumbers* numbers) {
    subtitles::ParseText(text, subtitles, numbers);
    if (numbers == nullptr || numbers->buildTimeline) timeline = CaptionTimeline(subtitles);
}

void SubRipParser::parseText(subtitles::TextBuffer text, subtitles::CaptionNumbers* numbers) {
    subtitles::ParseText(text.view(), subtitles, numbers);
    // Built once the text is released, so the load's peak memory stays the
    // text and the items.
    text = subtitles::TextBuffer();
    if (numbers == nullptr || numbers->buildTimeline) timeline = CaptionTimeline(subtitles);
}
