// Exact arithmetic on times: frame rates as rationals, and the rounding of
// a quotient to the nearest millisecond.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace convert {

// A positive rational, num/den in lowest terms.
struct Rational {
    std::int64_t num = 1;
    std::int64_t den = 1;
    bool operator==(const Rational& other) const { return num == other.num && den == other.den; }
};

// The largest numerator or denominator a rate may have.
inline constexpr std::int64_t kMaxRateTerm = 1000000;

// A frame rate as written: "25", "12.5", "24000/1001". The video rates
// 23.976, 29.97 and 59.94 (however many zeros follow) are the rationals
// 24000/1001, 30000/1001 and 60000/1001 that video tools mean by them.
// Empty, with `problem` said, for a rate that is not a positive number.
std::optional<Rational> ParseFrameRate(std::string_view text, std::string& problem);

// "24000/1001", or "25" for a whole rate.
std::string RateText(const Rational& rate);

// numerator / denominator rounded to the nearest integer, halves upward
// (toward plus infinity); the denominator is positive.
std::int64_t RoundDiv(__int128 numerator, __int128 denominator);

// The start of frame `frame` at `rate` frames a second, in milliseconds.
std::int64_t FrameToMSec(std::int64_t frame, const Rational& rate);

}  // namespace convert
