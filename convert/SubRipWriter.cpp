#include "convert/SubRipWriter.h"

#include <cstdio>

#include "convert/Retiming.h"

namespace convert {

std::string ClockStamp(std::int64_t ms, char separator) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d%c%03d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), separator,
                  static_cast<int>(ms % 1000));
    return stamp;
}

std::string SubRipStamp(std::int64_t ms) { return ClockStamp(ms, ','); }

void CheckWritableTimes(const Caption& c) {
    for (std::int64_t t : {c.start, c.end}) {
        if (t < 0 || t > kMaxWritableMSec) {
            throw ReadError(c.line,
                            "the time of " + std::to_string(t) + " ms lies outside 00:00:00,000 to 99:59:59,999");
        }
    }
}

void AppendClockStamp(std::int64_t ms, char separator, std::string& out) {
    const auto two = [&out](std::int64_t v) {
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
    };
    two(ms / 3600000);
    out += ':';
    two(ms / 60000 % 60);
    out += ':';
    two(ms / 1000 % 60);
    out += separator;
    out += static_cast<char>('0' + ms % 1000 / 100);
    two(ms % 100);
}

namespace {

std::size_t Digits(std::size_t n) {
    std::size_t digits = 1;
    while (n >= 10) n /= 10, ++digits;
    return digits;
}

}  // namespace

std::string WriteSubRip(const std::vector<Caption>& captions) {
    // The size first, so that the text is made in one piece of memory.
    std::size_t size = 0;
    for (std::size_t k = 0; k < captions.size(); ++k) {
        CheckWritableTimes(captions[k]);
        size += (k == 0 ? 0 : 1) + Digits(k + 1) + 1 + kClockStampBytes + 5 + kClockStampBytes + 1;
        for (const std::string& line : captions[k].lines) size += line.size() + 1;
    }
    std::string out;
    out.reserve(size);
    for (std::size_t k = 0; k < captions.size(); ++k) {
        if (k != 0) out += '\n';
        out += std::to_string(k + 1);
        out += '\n';
        AppendClockStamp(captions[k].start, ',', out);
        out += " --> ";
        AppendClockStamp(captions[k].end, ',', out);
        out += '\n';
        for (const std::string& line : captions[k].lines) {
            out += line;
            out += '\n';
        }
    }
    return out;
}

}  // namespace convert
