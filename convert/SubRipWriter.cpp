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

std::string WriteSubRip(const std::vector<Caption>& captions) {
    std::string out;
    std::size_t number = 0;
    for (const Caption& c : captions) {
        CheckWritableTimes(c);
        if (!out.empty()) out += '\n';
        out += std::to_string(++number) + '\n' + SubRipStamp(c.start) + " --> " + SubRipStamp(c.end) + '\n';
        for (const std::string& line : c.lines) out += line + '\n';
    }
    return out;
}

}  // namespace convert
