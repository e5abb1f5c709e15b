/*
 * Turns line numbers, counts, file text and edits into the short phrases that findings are worded
 * with. The functions keep no shared state, so they can be called in any order. EditText builds on
 * Quote and Lines, and Quote relies on Clip to bound its text.
 */
#include "cli/CheckWording.h"

#include <algorithm>

namespace cli::wording {

// At most `limit` bytes, cut before a UTF-8 continuation byte, with "..."
// after a cut.
std::string Clip(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[cut] is the first byte dropped. With limit 100 and a two-byte character at offsets 99
    // and 100, the cut moves back to 99, so the character goes whole. The dots come on top of the
    // limit.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

std::string Quote(const std::string& text) { return "\"" + Clip(text) + "\""; }

// A long path keeps its end, where the file's name is.
std::string QuotePath(const std::string& path) {
    if (path.size() <= kExcerptBytes) return "\"" + path + "\"";
    // Steps forward, not back, so the kept tail never exceeds kExcerptBytes.
    size_t cut = path.size() - kExcerptBytes;
    while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) ++cut;
    return "\"..." + path.substr(cut) + "\"";
}

std::string Lines(size_t first, size_t last) {
    if (last <= first) return "line " + std::to_string(first);
    return "lines " + std::to_string(first) + "-" + std::to_string(last);
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "5, 9 and 12", or "5, 9, 12, ... (40 in all)" for long lists.
std::string NumberList(const std::vector<size_t>& numbers, size_t shown) {
    std::string out;
    const size_t n = std::min(numbers.size(), shown);
    for (size_t i = 0; i < n; ++i) {
        // Compares with the full size, not n, so a shortened list gets no "and" before its ", ..."
        // tail.
        if (i > 0) out += (i + 1 == numbers.size() ? " and " : ", ");
        out += std::to_string(numbers[i]);
    }
    if (numbers.size() > shown) out += ", ... (" + std::to_string(numbers.size()) + " in all)";
    return out;
}

// "line 5" or "lines 5, 9 and 12".
std::string LineList(const std::vector<size_t>& lines) {
    return (lines.size() == 1 ? "line " : "lines ") + NumberList(lines);
}

// An edit of the diagnosis in words: what `cuewright fix` does.
std::string EditText(const check::Edit& e) {
    auto quoted = [](const std::vector<std::string>& lines) {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) {
            out += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ");
            out += lines[i].empty() ? "a blank line" : "the line " + Quote(lines[i]);
        }
        return out;
    };
    if (e.lastLine + 1 == e.firstLine)
        return "insert " + quoted(e.lines) + " before line " + std::to_string(e.firstLine);
    if (e.lines.empty()) return "delete " + Lines(e.firstLine, e.lastLine);
    if (e.lines.size() == 1 && e.firstLine == e.lastLine) {
        // One empty string blanks the line and keeps the numbering; an empty vector, handled
        // above, deletes it.
        if (e.lines[0].empty()) return "empty line " + std::to_string(e.firstLine);
        return "write line " + std::to_string(e.firstLine) + " as " + Quote(e.lines[0]);
    }
    return "replace " + Lines(e.firstLine, e.lastLine) + " by " + quoted(e.lines);
}

}  // namespace cli::wording
