/*
 * Turns a written frame rate into an exact fraction and frame numbers into milliseconds, in
 * integers throughout. ParseFrameRate reads the text with ParseDecimal, refuses zero, reduces,
 * bounds the terms and last swaps the NTSC decimals for their rates over 1001. FrameToMSec
 * multiplies by the inverse of such a rate and leaves the one rounding to RoundDiv.
 */
#include "convert/Rational.h"

#include <numeric>

namespace convert {
namespace {

// A decimal "12", "12.5" or ".5" as digits over a power of ten; false for
// anything else, or more digits than the terms may hold.
bool ParseDecimal(std::string_view text, std::int64_t& num, std::int64_t& den) {
    num = 0;
    den = 1;
    bool point = false;
    bool digits = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            // Tested before the multiplication, so num stays near 10^10 at most. The room above
            // kMaxRateTerm lets 25.000000 through as 25000000/1000000, which reduces to 25.
            if (num > kMaxRateTerm * 1000 || den > kMaxRateTerm * 1000) return false;
            num = num * 10 + (c - '0');
            if (point) den *= 10;
        } else {
            return false;
        }
    }
    return digits;
}

Rational Reduced(std::int64_t num, std::int64_t den) {
    const std::int64_t g = std::gcd(num, den);
    return Rational{num / g, den / g};
}

}  // namespace

std::optional<Rational> ParseFrameRate(std::string_view text, std::string& problem) {
    const std::string written(text);
    std::int64_t num = 0, den = 1;
    const std::size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        std::int64_t n = 0, nd = 1, d = 0, dd = 1;
        if (!ParseDecimal(text.substr(0, slash), n, nd) || nd != 1 || !ParseDecimal(text.substr(slash + 1), d, dd) ||
            dd != 1) {
            problem = "cannot read the frame rate '" + written + "' (use 25, 23.976 or 24000/1001)";
            return std::nullopt;
        }
        num = n, den = d;
    } else if (!ParseDecimal(text, num, den)) {
        problem = "cannot read the frame rate '" + written + "' (use 25, 23.976 or 24000/1001)";
        return std::nullopt;
    }
    // Has to come before Reduced: for 0/0 the gcd is 0 and the division would fail.
    if (num == 0 || den == 0) {
        problem = "the frame rate '" + written + "' is not above zero";
        return std::nullopt;
    }
    Rational rate = Reduced(num, den);
    if (rate.num > kMaxRateTerm || rate.den > kMaxRateTerm) {
        problem = "the frame rate '" + written + "' has terms above " + std::to_string(kMaxRateTerm);
        return std::nullopt;
    }
    // The rates of NTSC video, written as their usual decimals.
    if (rate == Reduced(23976, 1000)) rate = Rational{24000, 1001};
    // Both sides are reduced, so 29.970 and 2997/100 match as well as 29.97.
    if (rate == Reduced(2997, 100)) rate = Rational{30000, 1001};
    if (rate == Reduced(5994, 100)) rate = Rational{60000, 1001};
    return rate;
}

std::string RateText(const Rational& rate) {
    if (rate.den == 1) return std::to_string(rate.num);
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

std::int64_t RoundDiv(__int128 numerator, __int128 denominator) {
    // floor((2n + d) / 2d): floor(n/d + 1/2).
    const __int128 top = 2 * numerator + denominator;
    const __int128 bottom = 2 * denominator;
    __int128 q = top / bottom;
    // Division truncates toward zero, which is one too high for an inexact negative. For -7/4, top
    // is -10 and bottom 8, so q is -1 and becomes -2.
    if (top % bottom != 0 && top < 0) --q;
    return static_cast<std::int64_t>(q);
}

// Frame 100 at 24000/1001 is 100100000/24000, or 4171 ms. The product is 128-bit because a
// 12-digit frame number can overflow 64 bits.
std::int64_t FrameToMSec(std::int64_t frame, const Rational& rate) {
    return RoundDiv(static_cast<__int128>(frame) * 1000 * rate.den, rate.num);
}

}  // namespace convert
