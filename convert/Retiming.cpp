/*
 * Parses offsets, time points and caption ranges, builds a LinearMap from an offset, a rate change
 * or sync points, and applies it to caption spans. The three kinds of move share the form (p t +
 * q) / r, so Retime needs to know nothing of where a map came from, and a time is rounded once, in
 * apply. Caption numbers are 1-based in arguments, messages and results, and 0-based as vector
 * indices. Input that cannot be parsed as a time gives an empty optional; other refusals throw
 * RetimeError with text for the user.
 */
#include "convert/Retiming.h"

#include <algorithm>
#include <numeric>

namespace convert {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits as a rational over a power of ten, exact, for up to 18
// digits; false otherwise.
bool Decimal(std::string_view text, __int128& num, __int128& den) {
    num = 0, den = 1;
    bool point = false, digits = false;
    for (char c : text) {
        if ((c == '.' || c == ',') && !point) {
            point = true;
        } else if (Digit(c)) {
            // Tested before the multiplication, so num stays near 10^19 at most, which 128 bits
            // hold with room for the scaling in ParseTimePoint.
            if (digits && num > static_cast<__int128>(1000000000000000000LL)) return false;
            digits = true;
            num = num * 10 + (c - '0');
            if (point) den *= 10;
            if (den > static_cast<__int128>(1000000000000000000LL)) return false;
        } else {
            return false;
        }
    }
    return digits;
}

// Lists at most ten numbers, so an error about a whole file stays readable: for 12 captions it
// names ten and adds "and 2 more".
std::string Numbers(const std::vector<std::size_t>& captions) {
    std::string out;
    const std::size_t shown = std::min<std::size_t>(captions.size(), 10);
    for (std::size_t k = 0; k < shown; ++k) out += (k ? ", " : "") + std::to_string(captions[k]);
    if (captions.size() > shown) out += " and " + std::to_string(captions.size() - shown) + " more";
    return out;
}

}  // namespace

std::int64_t LinearMap::apply(std::int64_t t) const { return RoundDiv(p * t + q, r); }

LinearMap Offset(std::int64_t milliseconds) { return LinearMap{1, milliseconds, 1}; }

// From 25 to 24000/1001, p is 25025 and r is 24000, so 1000 ms becomes 1043. Both rates must be
// above zero, or r would not be positive as RoundDiv needs.
LinearMap RateChange(const Rational& from, const Rational& to) {
    // (from.num / from.den) / (to.num / to.den)
    return LinearMap{static_cast<__int128>(from.num) * to.den, 0, static_cast<__int128>(from.den) * to.num};
}

LinearMap Sync(const std::vector<Span>& spans, const std::vector<SyncPoint>& points) {
    if (points.empty() || points.size() > 2) throw RetimeError("--sync takes one or two points");
    for (const SyncPoint& point : points) {
        if (point.caption == 0 || point.caption > spans.size()) {
            throw RetimeError("--sync names caption " + std::to_string(point.caption) + "; the file has " +
                              std::to_string(spans.size()) + " (numbered from 1 in file order)");
        }
    }
    // The loop above has checked both numbers against the file, so subtracting 1 gives a valid
    // index.
    const SyncPoint& a = points[0];
    const std::int64_t sa = spans[a.caption - 1].start;
    if (points.size() == 1) return Offset(a.time - sa);
    const SyncPoint& b = points[1];
    if (a.caption == b.caption) throw RetimeError("the two --sync points name the same caption");
    if (a.caption > b.caption) {
        throw RetimeError("the --sync points are in the wrong order: caption " + std::to_string(a.caption) +
                          " comes after caption " + std::to_string(b.caption));
    }
    const std::int64_t sb = spans[b.caption - 1].start;
    // Equal starts would make r zero, and the next check keeps it from being negative.
    if (sb == sa) {
        throw RetimeError("captions " + std::to_string(a.caption) + " and " + std::to_string(b.caption) +
                          " start at the same time; no line runs through the two points");
    }
    if (sb < sa) {
        throw RetimeError("caption " + std::to_string(b.caption) + " starts before caption " +
                          std::to_string(a.caption) + " in the file; choose captions in time order");
    }
    // Keeps p above zero, so the line never reverses the order of captions in time.
    if (b.time <= a.time) {
        throw RetimeError("the --sync times are in the wrong order: caption " + std::to_string(b.caption) +
                          " would start at or before caption " + std::to_string(a.caption));
    }
    // t' = a.time + (t - sa) (b.time - a.time) / (sb - sa)
    const __int128 r = sb - sa;
    const __int128 p = b.time - a.time;
    // The line is put over the common denominator r, so nothing is rounded here. With starts 1000
    // and 3000 belonging at 1500 and 5500, p is 4000, r is 2000 and q is -1000000; a caption at
    // 2000 then moves to 3500.
    return LinearMap{p, static_cast<__int128>(a.time) * r - static_cast<__int128>(sa) * p, r};
}

std::optional<std::int64_t> ParseOffset(std::string_view text) {
    int sign = 1;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        if (text[0] == '-') sign = -1;
        text.remove_prefix(1);
    }
    // ParseTimePoint takes no sign, so "+-2" is refused. The size is rounded before the sign is
    // applied: -0.0005 gives -1, as 0.0005 gives 1.
    const auto point = ParseTimePoint(text);
    if (!point) return std::nullopt;
    return sign * *point;
}

std::optional<std::int64_t> ParseTimePoint(std::string_view text) {
    // HH:MM:SS,mmm (or with '.'), MM:SS,mmm, or seconds.
    std::int64_t whole = 0;
    int colons = 0;
    std::size_t fieldStart = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if (text[i] != ':') continue;
        const std::string_view field = text.substr(fieldStart, i - fieldStart);
        // Nine digits at most, all checked, so stoll cannot throw.
        if (field.empty() || field.size() > 9 || !std::all_of(field.begin(), field.end(), Digit)) return std::nullopt;
        const std::int64_t value = std::stoll(std::string(field));
        // The first field may pass 59: "90:00" is ninety minutes.
        if (colons > 0 && value >= 60) return std::nullopt;
        whole = whole * 60 + value;
        ++colons;
        fieldStart = i + 1;
    }
    if (colons > 2) return std::nullopt;
    __int128 num = 0, den = 1;
    const std::string_view seconds = text.substr(fieldStart);
    if (!Decimal(seconds, num, den)) return std::nullopt;
    // After a colon the seconds must be below 60, compared without dividing, and their second
    // character must be a digit: "1:05.5" is read, "1:5.5" is refused.
    if (colons > 0 && (num >= 60 * den || seconds.size() < 2 || !Digit(seconds[1]))) return std::nullopt;
    // Whole minutes and seconds meet over den before rounding. "1:05.5" has whole 1, num 55 and
    // den 10, so ms is 655000 and the result 65500.
    const __int128 ms = static_cast<__int128>(whole) * 60 * 1000 * den + num * 1000;
    const std::int64_t result = RoundDiv(ms, den);
    if (result > kMaxWritableMSec * 1000) return std::nullopt;
    return result;
}

std::pair<std::size_t, std::size_t> ParseCaptionRange(std::string_view text, std::size_t count) {
    const std::size_t dash = text.find('-');
    auto number = [&](std::string_view s) -> std::size_t {
        if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), Digit)) {
            throw RetimeError("cannot read the captions '" + std::string(text) + "' (use N-M, such as 12-40)");
        }
        return static_cast<std::size_t>(std::stoull(std::string(s)));
    };
    // Without a dash, substr takes the whole text and the range is that one caption. In "12-40-3"
    // the second part still holds a dash, so number throws.
    const std::size_t first = number(text.substr(0, dash));
    const std::size_t last = dash == std::string_view::npos ? first : number(text.substr(dash + 1));
    if (first == 0 || last < first) {
        throw RetimeError("--captions " + std::string(text) + " is no range of captions (N-M, 1 <= N <= M)");
    }
    if (last > count) {
        throw RetimeError("--captions " + std::string(text) + " reaches past the last caption, " +
                          std::to_string(count));
    }
    return {first, last};
}

RetimeResult Retime(const std::vector<Span>& spans, const LinearMap& map,
                    std::optional<std::pair<std::size_t, std::size_t>> range, bool clip) {
    RetimeResult result;
    result.spans = spans;
    result.removed.assign(spans.size(), false);
    const std::size_t first = range ? range->first : 1;
    const std::size_t last = range ? range->second : spans.size();
    std::vector<std::size_t> belowZero, tooLate;
    // Captions with bad times are collected rather than thrown at once, so that one error can name
    // them together.
    for (std::size_t n = first; n <= last && n <= spans.size(); ++n) {
        Span& s = result.spans[n - 1];
        s.start = map.apply(spans[n - 1].start);
        s.end = map.apply(spans[n - 1].end);
        if (s.start < 0 || s.end < 0) {
            if (!clip) {
                belowZero.push_back(n);
            } else if (s.end <= 0) {
                result.removed[n - 1] = true;
                ++result.removedCount;
            } else {
                s.start = 0;
                ++result.cutCount;
            }
        }
        if (s.start > kMaxWritableMSec || s.end > kMaxWritableMSec) tooLate.push_back(n);
    }
    if (!belowZero.empty()) {
        throw RetimeError("caption" + std::string(belowZero.size() == 1 ? " " : "s ") + Numbers(belowZero) +
                          " would begin before zero; --clip removes them or cuts them at zero");
    }
    if (!tooLate.empty()) {
        throw RetimeError("caption" + std::string(tooLate.size() == 1 ? " " : "s ") + Numbers(tooLate) +
                          " would end after 99:59:59,999, the latest time a SubRip file holds");
    }
    // Overlaps the move makes: neighbours in time that overlap now and did
    // not before.
    if (range) {
        // Without a range all captions go through the same map, so no moved caption can run into
        // an unmoved one.
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            if (!result.removed[k]) order.push_back(k);
        }
        // Sorts indices, not spans, by new start; ties keep file order.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return result.spans[a].start < result.spans[b].start; });
        auto overlap = [](const Span& x, const Span& y) { return x.start < y.end && y.start < x.end; };
        for (std::size_t k = 1; k < order.size(); ++k) {
            const std::size_t a = order[k - 1], b = order[k];
            // True when exactly one of the two lies in the range.
            const bool moved = (a + 1 >= first && a + 1 <= last) != (b + 1 >= first && b + 1 <= last);
            // Captions that merely touch, such as 1000..2000 and 2000..3000, do not overlap.
            if (moved && overlap(result.spans[a], result.spans[b]) && !overlap(spans[a], spans[b])) {
                result.overlaps.emplace_back(std::min(a, b) + 1, std::max(a, b) + 1);
            }
        }
    }
    return result;
}

}  // namespace convert
