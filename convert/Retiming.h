// Moving captions in time, exactly: an offset, a change of frame rate, or
// the straight line through two captions whose right start times are
// known. Every new time is an exact rational rounded to the nearest
// millisecond, halves upward.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/Rational.h"

namespace convert {

// The latest time a SubRip timing line can hold: 99:59:59,999.
inline constexpr std::int64_t kMaxWritableMSec = 359999999;

struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// t -> (p t + q) / r, rounded to the nearest millisecond; r is positive.
struct LinearMap {
    __int128 p = 1;
    __int128 q = 0;
    __int128 r = 1;
    std::int64_t apply(std::int64_t t) const;
};

// What cannot be retimed as asked, in words for the user.
class RetimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

LinearMap Offset(std::int64_t milliseconds);
// For a file timed against `from` frames a second played against `to`:
// every time times from/to.
LinearMap RateChange(const Rational& from, const Rational& to);

struct SyncPoint {
    std::size_t caption = 0;  // 1-based position in the file
    std::int64_t time = 0;    // where its start belongs
};
// One point: the offset that moves the caption's start there. Two: the
// straight line through both. Throws RetimeError for points out of range,
// at one caption, in the wrong order, or at captions that start together.
LinearMap Sync(const std::vector<Span>& spans, const std::vector<SyncPoint>& points);

// An offset: "-1.5", "+2", "00:00:02,250", "-00:00:02.250"; seconds take
// any number of decimals, rounded to the nearest millisecond.
std::optional<std::int64_t> ParseOffset(std::string_view text);
// A time of day in the file: as ParseOffset, without a sign.
std::optional<std::int64_t> ParseTimePoint(std::string_view text);

// "N-M" (or "N"): captions N to M, 1-based, within `count`.
std::pair<std::size_t, std::size_t> ParseCaptionRange(std::string_view text, std::size_t count);

struct RetimeResult {
    std::vector<Span> spans;    // the new times, of every caption
    std::vector<bool> removed;  // by --clip: ends at or before zero
    std::size_t removedCount = 0;
    std::size_t cutCount = 0;  // by --clip: start cut to zero
    // Captions (1-based) that overlap after the move and did not before.
    std::vector<std::pair<std::size_t, std::size_t>> overlaps;
};

// Applies `map` to the captions in [first, last] (1-based; all when
// empty), the others left as they are. A time below zero is refused
// (RetimeError naming the captions) unless `clip`, which removes captions
// that end at or before zero and cuts the others at zero. A time past
// kMaxWritableMSec is refused.
RetimeResult Retime(const std::vector<Span>& spans, const LinearMap& map,
                    std::optional<std::pair<std::size_t, std::size_t>> range, bool clip);

}  // namespace convert
