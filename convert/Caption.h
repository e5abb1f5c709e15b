// One caption read from a file of any format, as SubRip will hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace convert {

struct Caption {
    Caption() = default;
    Caption(std::int64_t start, std::int64_t end, std::vector<std::string> lines, std::size_t line)
        : start(start), end(end), lines(std::move(lines)), line(line) {}

    std::int64_t start = 0;  // milliseconds
    std::int64_t end = 0;
    // Its lines, none empty, with <i>, <b> and <u> tags where the source
    // format marks italic, bold and underline.
    std::vector<std::string> lines;
    std::size_t line = 0;  // 1-based line of the source file it was read from (WebVTT: the cue's number)
    // The number the cue actor shows for it, where the source writes one
    // (a SubRip index line, a WebVTT identifier of digits): its digits as
    // written, kept as the SubRip index or the WebVTT identifier. Null: the
    // source numbers it by its place. Shared, as `shown` is: most formats
    // write no number, and an empty text would cost each caption 32 bytes.
    std::shared_ptr<const std::string> number;
    // What the source format's own rules show for it, where they differ
    // from SubRip's clean-up of `lines` (WebVTT's display text); null: that
    // clean-up. Shared, not an optional text: most formats have none, and
    // a file of a million captions would hold 24 bytes more for each.
    std::shared_ptr<const std::string> shown;
    // The lines are WebVTT cue text already, "<", ">" and "&" of the text
    // escaped (a WebVTT source kept for a WebVTT file): the WebVTT writer
    // writes them as they stand.
    bool cueText = false;
};

// Input the reader cannot read for certain: the line concerned and why.
class ReadError : public std::runtime_error {
public:
    ReadError(std::size_t line, const std::string& what) : std::runtime_error(what), line(line) {}
    std::size_t line;  // 1-based; 0 for the file as a whole
};

}  // namespace convert
