/*
 * Reads the captions in one pass over the lines, with a flag for whether text may follow. A timing
 * line adds a caption and opens it, a blank line closes it, and other text joins the last caption
 * while open or else throws ReadError with its 1-based line number.
 */
#include "convert/Readers.h"
#include "convert/TextLines.h"

namespace convert {
namespace {

// h:mm:ss.mmm,h:mm:ss.mmm
bool SbvTiming(std::string_view line, std::int64_t& start, std::int64_t& end) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    const auto a = ParseClock(line.substr(0, comma), 0, '.', 3);
    const auto b = ParseClock(line.substr(comma + 1), 0, '.', 3);
    if (!a || !b) return false;
    // Written once both clocks have parsed, so a failed line leaves the outputs alone.
    start = *a, end = *b;
    return true;
}

}  // namespace

std::vector<Caption> ReadSbv(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    std::vector<Caption> captions;
    bool open = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        std::int64_t start = 0, end = 0;
        if (SbvTiming(Trim(line), start, end)) {
            captions.push_back(Caption{start, end, {}, k + 1});
            open = true;
        } else if (Trim(line).empty()) {
            open = false;
        } else if (open) {
            // The flag is set just after a push, so back() exists here.
            captions.back().lines.emplace_back(line);
        } else {
            throw ReadError(k + 1, "the line is neither a timing line (h:mm:ss.mmm,h:mm:ss.mmm) nor a caption's text");
        }
    }
    return captions;
}

}  // namespace convert
