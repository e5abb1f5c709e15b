/*
 * Writes captions as SubRip text in two passes: the first checks the times and adds up the bytes,
 * the second appends to a string reserved at that size. The size sum has to follow the layout of
 * the second pass; a mismatch costs memory or a reallocation, not correct text.
 */
#include "convert/SubRipWriter.h"

#include <cstddef>
#include <cstdint>

#include "convert/Retiming.h"
#include "subtitles/ClockStamp.h"

namespace convert {

void CheckWritableTimes(const Caption& c) {
    for (std::int64_t t : {c.start, c.end}) {
        if (t < 0 || t > kMaxWritableMSec) {
            throw ReadError(c.line,
                            "the time of " + std::to_string(t) + " ms lies outside 00:00:00,000 to 99:59:59,999");
        }
    }
}

namespace {

// Zero counts as one digit, as std::to_string writes it.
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
        // Checked in the sizing pass, so a time out of range throws before any output is built.
        CheckWritableTimes(captions[k]);
        const std::string& number = captions[k].number;
        // The 5 is the length of " --> "; the single bytes are line ends.
        size += (k == 0 ? 0 : 1) + (number.empty() ? Digits(k + 1) : number.size()) + 1 + subtitles::kClockStampBytes +
                5 + subtitles::kClockStampBytes + 1;
        for (const std::string& line : captions[k].lines) size += line.size() + 1;
    }
    std::string out;
    out.reserve(size);
    for (std::size_t k = 0; k < captions.size(); ++k) {
        if (k != 0) out += '\n';
        out += captions[k].number.empty() ? std::to_string(k + 1) : captions[k].number;
        out += '\n';
        subtitles::AppendClockStamp(captions[k].start, ',', out);
        out += " --> ";
        subtitles::AppendClockStamp(captions[k].end, ',', out);
        out += '\n';
        for (const std::string& line : captions[k].lines) {
            out += line;
            out += '\n';
        }
    }
    return out;
}

}  // namespace convert
