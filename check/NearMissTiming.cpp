#include "check/NearMissTiming.h"

#include "check/TextBits.h"
#include "subtitles/ClockStamp.h"

namespace check {
namespace {

bool ParseLooseStamp(std::string_view s, std::size_t pos, LooseStamp& stamp) {
    std::string_view groups[3];
    std::size_t count = 0;
    std::size_t p = pos;
    // A minus sign, as tools that shift times write before zero.
    const bool negative = p + 1 < s.size() && s[p] == '-' && IsDigit(s[p + 1]);
    if (negative) ++p;
    bool spaced = false;
    for (;;) {
        const std::size_t n = DigitRun(s, p);
        if (n == 0) break;
        groups[count++] = s.substr(p, n);
        p += n;
        if (count == 3) break;
        if (p + 1 < s.size() && s[p] == ':' && IsDigit(s[p + 1])) {
            ++p;
        } else if (p + 1 < s.size() && s[p] == ':' && IsBlank(s[p + 1])) {
            // Spaces after the colon, as machine translation writes them.
            std::size_t q = p + 1;
            while (q < s.size() && IsBlank(s[q])) ++q;
            if (q == s.size() || !IsDigit(s[q])) break;
            spaced = true;
            p = q;
        } else {
            break;
        }
    }
    if (count < 2) return false;
    stamp = LooseStamp{};
    stamp.begin = pos;
    stamp.negative = negative;
    stamp.spacedColons = spaced;
    stamp.hasHours = count == 3;
    stamp.hours = count == 3 ? groups[0] : std::string_view();
    stamp.minutes = groups[count - 2];
    stamp.seconds = groups[count - 1];
    if (p + 1 < s.size() && (s[p] == ',' || s[p] == '.' || s[p] == ';' || s[p] == ':') && IsDigit(s[p + 1])) {
        stamp.separator = s[p];
        const std::size_t n = DigitRun(s, p + 1);
        stamp.fraction = s.substr(p + 1, n);
        p += 1 + n;
    }
    stamp.end = p;
    return true;
}

// Length of an arrow at `pos`: a run of '-', '=', en or em dashes, with an
// optional '>' after it (or a lone '>'); 0 when there is none.
std::size_t ArrowLength(std::string_view s, std::size_t pos) {
    std::size_t p = pos;
    for (;;) {
        if (p < s.size() && (s[p] == '-' || s[p] == '=')) {
            ++p;
        } else if (s.substr(p, 3) == "\xE2\x80\x93" || s.substr(p, 3) == "\xE2\x80\x94") {
            p += 3;
        } else {
            break;
        }
    }
    if (p < s.size() && s[p] == '>') ++p;
    return p - pos;
}

// Two digits for a field of at most 99; false for a larger value.
bool TwoDigits(std::string_view digits, std::string& out) {
    const uint64_t value = DecimalValue(digits);
    if (value > 99) return false;
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
    return true;
}

// The fraction as milliseconds: its first three digits, padded with zeros.
std::string MillisecondDigits(std::string_view fraction) {
    std::string ms(fraction.substr(0, 3));
    while (ms.size() < 3) ms += '0';
    return ms;
}

}  // namespace

bool ParseLooseTiming(std::string_view line, LooseTiming& timing) {
    std::size_t p = 0;
    while (p < line.size() && IsBlank(line[p])) ++p;
    // Most lines begin with neither a stamp nor an arrow, and are told
    // apart before anything is filled in.
    LooseStamp start;
    const bool hasStart = ParseLooseStamp(line, p, start);
    if (!hasStart && ArrowLength(line, p) == 0) return false;
    timing = LooseTiming{};
    timing.indent = line.substr(0, p);
    timing.start = start;
    if (!hasStart) {
        // No start stamp: only an arrow with a '>' and an end stamp count,
        // and the white space before stands where the start belongs.
        const std::size_t arrow = ArrowLength(line, p);
        std::size_t r = p + arrow;
        while (r < line.size() && IsBlank(line[r])) ++r;
        if (line.substr(p, arrow).find('>') == std::string_view::npos || !ParseLooseStamp(line, r, timing.end)) {
            return false;
        }
        timing.indent = std::string_view();
        timing.hasStart = false;
        timing.start = LooseStamp{};
        timing.arrow = line.substr(p, arrow);
        timing.hasEnd = true;
        timing.between = line.substr(0, timing.end.begin);
        timing.rest = line.substr(timing.end.end);
        return true;
    }
    p = timing.start.end;
    std::size_t q = p;
    while (q < line.size() && IsBlank(line[q])) ++q;
    const std::size_t arrow = ArrowLength(line, q);
    timing.arrow = line.substr(q, arrow);
    std::size_t r = q + arrow;
    if (arrow > 0) {
        while (r < line.size() && IsBlank(line[r])) ++r;
    }
    timing.hasEnd = (arrow > 0 || q > p) && ParseLooseStamp(line, r, timing.end);
    const bool pointed = timing.arrow.find('>') != std::string_view::npos;
    if (!pointed) {
        // Without a pointed arrow only two full stamps count.
        if (!timing.hasEnd || !timing.start.hasHours || !timing.end.hasHours) return false;
        if (timing.start.separator == 0 || timing.end.separator == 0) return false;
    }
    const std::size_t betweenEnd = timing.hasEnd ? timing.end.begin : line.size();
    timing.between = line.substr(p, betweenEnd - p);
    timing.rest = timing.hasEnd ? line.substr(timing.end.end) : std::string_view();
    return true;
}

// Where a stamp differs from "dd:dd:dd,ddd". The end stamp may carry more
// millisecond digits: the block rule reads three and leaves the rest to the
// caption text.
void StampDeviations(const LooseStamp& stamp, int which, std::vector<DeviationFound>& out) {
    if (stamp.negative) {
        // The stamp without its sign, when its fraction says which time it is.
        LooseStamp magnitude = stamp;
        magnitude.negative = false;
        const long ms = stamp.separator == 0 || stamp.fraction.size() >= 3 ? LooseMSec(magnitude) : -1;
        out.push_back({Deviation::Negative, which, "", ms < 0 ? "" : FormatStamp(ms)});
    }
    if (stamp.spacedColons) out.push_back({Deviation::ColonSpacing, which, ""});
    if (!stamp.negative) {
        for (const std::string_view field : {stamp.minutes, stamp.seconds}) {
            if (DecimalValue(field) >= 60) {
                const long ms = LooseMSec(stamp);
                out.push_back({Deviation::FieldAbove59, which, std::string(field), ms < 0 ? "" : FormatStamp(ms)});
            }
        }
    }
    if (!stamp.hasHours) {
        out.push_back({Deviation::HoursMissing, which, ""});
    } else if (stamp.hours.size() != 2) {
        out.push_back({Deviation::HoursDigits, which, std::string(stamp.hours)});
    }
    if (stamp.minutes.size() != 2) out.push_back({Deviation::MinutesDigits, which, std::string(stamp.minutes)});
    if (stamp.seconds.size() != 2) out.push_back({Deviation::SecondsDigits, which, std::string(stamp.seconds)});
    if (stamp.separator == 0) {
        out.push_back({Deviation::MillisDigits, which, ""});
        return;
    }
    if (stamp.separator != ',') out.push_back({Deviation::MillisSeparator, which, std::string(1, stamp.separator)});
    const bool digitsOk = stamp.fraction.size() == 3 || (which == 2 && stamp.fraction.size() > 3);
    if (!digitsOk) out.push_back({Deviation::MillisDigits, which, std::string(stamp.fraction)});
}

bool ExactStamp(const LooseStamp& stamp, std::string& out) {
    // Before zero: the actor shows no such block, and whether it was meant
    // to start with the show, at the time without the sign, or never, is
    // not known.
    if (stamp.negative) return false;
    // One or two fraction digits: ",50" may be hundredths (500 ms) or
    // milliseconds without their leading zero (50 ms); which is not known.
    if (stamp.separator != 0 && stamp.fraction.size() < 3) return false;
    std::string s;
    if (DecimalValue(stamp.minutes) >= 60 || DecimalValue(stamp.seconds) >= 60) {
        const long ms = LooseMSec(stamp);
        if (ms < 0 || ms >= 100L * 3600000) return false;
        out = FormatStamp(ms);
        return true;
    }
    if (stamp.hasHours) {
        if (!TwoDigits(stamp.hours, s)) return false;
    } else {
        s += "00";
    }
    s += ':';
    if (!TwoDigits(stamp.minutes, s)) return false;
    s += ':';
    if (!TwoDigits(stamp.seconds, s)) return false;
    s += ',';
    s += MillisecondDigits(stamp.fraction);
    out = s;
    return true;
}

long LooseMSec(const LooseStamp& stamp) {
    if (stamp.negative) return 0;
    const uint64_t hours = stamp.hasHours ? DecimalValue(stamp.hours) : 0;
    const uint64_t minutes = DecimalValue(stamp.minutes);
    const uint64_t seconds = DecimalValue(stamp.seconds);
    if (hours > 99999 || minutes > 99999 || seconds > 99999) return -1;
    const uint64_t ms = DecimalValue(MillisecondDigits(stamp.fraction));
    const uint64_t total = hours * 3600000u + minutes * 60000u + seconds * 1000u + ms;
    if (total > 0x7FFFFFFFu) return -1;
    return static_cast<long>(total);
}

std::string FormatStamp(long ms) { return subtitles::ClockStamp(ms, ','); }

}  // namespace check
