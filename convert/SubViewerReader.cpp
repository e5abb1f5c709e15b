/*
 * Turns SubViewer text into captions in one pass over its trimmed lines. A timing line starts a
 * caption, the lines below it become its text, and a blank line closes it. Lines before the first
 * timing line are passed over as the header, while a stray line after a closed caption raises
 * ReadError with its 1-based number.
 */
#include "convert/Readers.h"
#include "convert/TextLines.h"

namespace convert {
namespace {

// hh:mm:ss.cc,hh:mm:ss.cc
bool SubViewerTiming(std::string_view line, std::int64_t& start, std::int64_t& end) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    const auto a = ParseClock(line.substr(0, comma), 2, '.', 2);
    const auto b = ParseClock(line.substr(comma + 1), 2, '.', 2);
    if (!a || !b) return false;
    start = *a, end = *b;
    return true;
}

// [br], in any case, as a line break.
std::string Breaks(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[' && StartsWithNoCase(text.substr(i), "[br]")) {
            out += '\n';
            // The loop's own ++i steps over the tag's fourth byte.
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::vector<Caption> ReadSubViewer(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    std::vector<Caption> captions;
    Caption* open = nullptr;  // the caption whose text lines follow
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = Trim(lines[k]);
        std::int64_t start = 0, end = 0;
        if (SubViewerTiming(line, start, end)) {
            captions.push_back(Caption{start, end, {}, k + 1});
            // Taken again after each push_back, because growth of the vector moves the captions
            // and leaves an older pointer dangling.
            open = &captions.back();
        } else if (line.empty()) {
            open = nullptr;
        } else if (open != nullptr) {
            for (std::string& part : NonEmptyLines(Breaks(line))) open->lines.push_back(std::move(part));
        } else if (!captions.empty()) {
            throw ReadError(k + 1, "the line is neither a timing line (hh:mm:ss.cc,hh:mm:ss.cc) nor a caption's text");
        }
        // Before the first timing line: the header.
    }
    return captions;
}

}  // namespace convert
