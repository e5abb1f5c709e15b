#include "subtitles/SubRipScanner.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "subtitles/SubtitleItem.h"

namespace subrip {
namespace {

inline bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

inline uint32_t digitValue(char c) {
    return static_cast<uint32_t>(static_cast<unsigned char>(c) - '0');
}

// True when the `length` bytes at `p` have the shape of `shape`, where '0'
// stands for any digit and every other character for itself.
inline bool hasShape(const char* p, const char* shape, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (shape[i] == '0') {
            if (!isDigit(p[i])) return false;
        } else if (p[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

constexpr char kTimingShape[] = "00:00:00,000 --> 00:00:00,000";
static_assert(sizeof(kTimingShape) - 1 == kTimingLength, "timing line length");

// What follows the hours of a stamp: ":mm:ss,mmm" without its colon.
constexpr char kStampTailShape[] = "00:00,000";
constexpr std::size_t kStampTailLength = sizeof(kStampTailShape) - 1;

// The first digit of the run of digits that ends just before `last + 1`,
// not going back past `floor`. data[last] must be a digit and last >= floor.
inline std::size_t digitRunStart(const char* data, std::size_t last, std::size_t floor) {
    std::size_t begin = last;
    while (begin > floor && isDigit(data[begin - 1])) --begin;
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
bool findBlock(std::string_view text, std::size_t from, Block& block) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = from;
    while (pos < size) {
        const void* hit = std::memchr(data + pos, '\n', size - pos);
        if (hit == nullptr) return false;
        const std::size_t lineFeed = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        pos = lineFeed + 1;
        if (lineFeed == from || !isDigit(data[lineFeed - 1])) continue;
        // A later LF has even less room after it.
        if (size - pos < kTimingLength) return false;
        if (!hasShape(data + pos, kTimingShape, kTimingLength)) continue;
        block.begin = digitRunStart(data, lineFeed - 1, from);
        block.lineFeed = lineFeed;
        block.startStamp = pos;
        block.endStamp = pos + kEndStampOffset;
        block.end = pos + kTimingLength;
        return true;
    }
    return false;
}

std::vector<Block> findBlocks(std::string_view text) {
    std::vector<Block> blocks;
    forEachBlock(text, [&blocks](const Block& block) { blocks.push_back(block); });
    return blocks;
}

void parseText(std::string_view text, std::vector<SubtitleItem*>& items) {
    Block current;
    if (!findBlock(text, 0, current)) return;
    for (;;) {
        Block next;
        const bool more = findBlock(text, current.end, next);
        const std::size_t captionEnd = more ? next.begin : text.size();
        // Nothing after the last block: it gives no item.
        if (!more && captionEnd == current.end) return;
        auto item = std::make_unique<SubtitleItem>(
            std::string(text.data() + current.startStamp, kStampLength),
            std::string(text.data() + current.endStamp, kStampLength),
            std::string(text.data() + current.end, captionEnd - current.end));
        items.push_back(item.get());
        item.release();
        if (!more) return;
        current = next;
    }
}

// Same scheme as findBlock, with ':' in place of LF.
bool findStamp(std::string_view text, std::size_t from, Stamp& stamp) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = from;
    while (pos < size) {
        const void* hit = std::memchr(data + pos, ':', size - pos);
        if (hit == nullptr) return false;
        const std::size_t colon = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        pos = colon + 1;
        if (colon == from || !isDigit(data[colon - 1])) continue;
        if (size - pos < kStampTailLength) return false;
        if (!hasShape(data + pos, kStampTailShape, kStampTailLength)) continue;
        stamp.begin = digitRunStart(data, colon - 1, from);
        stamp.colon = colon;
        stamp.end = pos + kStampTailLength;
        return true;
    }
    return false;
}

// hours * 3,600,000 + minutes * 60,000 + seconds * 1,000 + milliseconds.
// Two-digit hours always fit in 32 bits (at most 362,439,999). For longer
// hours the value is formed in unsigned 32-bit arithmetic, which wraps
// modulo 2^32 (the hours themselves are read modulo 2^32), and the result
// is then taken as a signed 32-bit value in two's complement, e.g. hours
// 1193 give -167,296 and hours 4294967296 count as 0. That value is widened
// with its sign to the platform's long, so the result is the same on every
// platform and no step overflows a signed type.
long stampMSec(std::string_view text) {
    Stamp stamp;
    if (!findStamp(text, 0, stamp)) return 0;
    const char* data = text.data();
    uint32_t hours = 0;
    for (std::size_t i = stamp.begin; i < stamp.colon; ++i) hours = hours * 10u + digitValue(data[i]);
    const char* rest = data + stamp.colon;
    const uint32_t minutes = digitValue(rest[1]) * 10u + digitValue(rest[2]);
    const uint32_t seconds = digitValue(rest[4]) * 10u + digitValue(rest[5]);
    const uint32_t millis = digitValue(rest[7]) * 100u + digitValue(rest[8]) * 10u + digitValue(rest[9]);
    const uint32_t total = hours * 3600000u + minutes * 60000u + seconds * 1000u + millis;
    const int32_t value = total <= 0x7FFFFFFFu ? static_cast<int32_t>(total)
                                               : -static_cast<int32_t>(~total) - 1;
    return static_cast<long>(value);
}

}  // namespace subrip
