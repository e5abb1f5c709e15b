#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "convert/Readers.h"
#include "convert/TextLines.h"

namespace convert {
namespace {

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The state of a caption's text as its codes change it.
struct TextState {
    StyleTags tags;
    bool drawing = false;
};

// One tag of an override block, its backslash and any parenthesised
// arguments taken off: only italic, bold, underline, drawing mode and the
// reset change what the caption shows as text; every other tag is removed.
void ApplyTag(std::string_view tag, TextState& state, std::string& out) {
    tag = Trim(tag);
    if (tag.empty()) return;
    const char name = tag[0];
    const std::string_view value = tag.substr(1);
    if ((name == 'i' || name == 'b' || name == 'u') && AllDigits(value)) {
        // \i1 on, \i0 or \i (the style's own) off; bold weights other than
        // 1 name a typeface weight, not the tag.
        if (value == "1")
            state.tags.set(name, true, out);
        else if (value.empty() || value == "0")
            state.tags.set(name, false, out);
    } else if (name == 'p' && !value.empty() && AllDigits(value)) {
        state.drawing = std::strtol(std::string(value).c_str(), nullptr, 10) != 0;
    } else if (name == 'r') {
        // A reset to a style: its italic, bold and underline are not known
        // here, so the override ones end.
        state.tags.closeAll(out);
    }
}

void ApplyOverrides(std::string_view block, TextState& state, std::string& out) {
    std::size_t i = block.find('\\');
    while (i != std::string_view::npos && i < block.size()) {
        std::size_t j = i + 1;
        int depth = 0;
        while (j < block.size() && (depth > 0 || block[j] != '\\')) {
            if (block[j] == '(') ++depth;
            if (block[j] == ')' && depth > 0) --depth;
            ++j;
        }
        std::string_view tag = block.substr(i + 1, j - i - 1);
        const std::size_t paren = tag.find('(');
        if (paren != std::string_view::npos) tag = tag.substr(0, paren);
        ApplyTag(tag, state, out);
        i = j;
    }
}

// The fields of a Dialogue line in the order of the Format: line; the last
// takes the rest of the line, commas and all.
std::vector<std::string_view> SplitFields(std::string_view value, std::size_t count) {
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const std::size_t comma = value.find(',');
        if (comma == std::string_view::npos) break;
        fields.push_back(Trim(value.substr(0, comma)));
        value.remove_prefix(comma + 1);
    }
    fields.push_back(value);
    return fields;
}

}  // namespace

std::string SubStationText(std::string_view field) {
    TextState state;
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '{') {
            const std::size_t close = field.find('}', i);
            if (close != std::string_view::npos) {
                ApplyOverrides(field.substr(i + 1, close - i - 1), state, out);
                i = close;
                continue;
            }
        }
        if (state.drawing) continue;
        if (c == '\\' && i + 1 < field.size()) {
            const char next = field[i + 1];
            if (next == 'N' || next == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == 'h') {
                out += ' ';
                ++i;
                continue;
            }
        }
        out += c;
    }
    state.tags.closeAll(out);
    return out;
}

std::vector<Caption> ReadSubStation(std::string_view text) {
    std::vector<Caption> captions;
    // At most one caption a Dialogue: line: made in place, the vector never
    // grows. The lines are walked, not listed: a list of a large file's
    // lines would be held beside all its captions.
    std::size_t dialogues = 0;
    ForEachLine(text, [&](std::string_view line) { dialogues += StartsWithNoCase(Trim(line), "Dialogue") ? 1 : 0; });
    captions.reserve(dialogues);
    bool inEvents = false;
    bool sawEvents = false;
    std::vector<std::string> format;  // the field names, lower case
    std::size_t startField = 0, endField = 0;
    std::size_t lineNumber = 0;
    ForEachLine(text, [&](std::string_view written) {
        ++lineNumber;
        const std::string_view line = Trim(written);
        if (!line.empty() && line.front() == '[') {
            inEvents = EqualsNoCase(line, "[Events]");
            sawEvents = sawEvents || inEvents;
            return;
        }
        if (!inEvents) return;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view key = Trim(line.substr(0, colon));
        const std::string_view value = line.substr(colon + 1);
        if (EqualsNoCase(key, "Format")) {
            format.clear();
            for (std::string_view name : SplitFields(value, static_cast<std::size_t>(-1))) {
                std::string lower(Trim(name));
                for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                format.push_back(lower);
            }
            const auto find = [&](const char* name) {
                return static_cast<std::size_t>(std::find(format.begin(), format.end(), name) - format.begin());
            };
            startField = find("start");
            endField = find("end");
            if (startField == format.size() || endField == format.size() || format.back() != "text") {
                throw ReadError(lineNumber, "the Format: line of [Events] needs Start, End and, last, Text");
            }
            return;
        }
        if (!EqualsNoCase(key, "Dialogue")) return;  // Comment:, Picture:, Sound:, Movie:, Command:
        if (format.empty()) {
            throw ReadError(lineNumber, "a Dialogue: line comes before the Format: line that names its fields");
        }
        // The leading space after the colon belongs to the line's shape.
        std::string_view rest = value;
        if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const std::vector<std::string_view> fields = SplitFields(rest, format.size());
        if (fields.size() != format.size()) {
            throw ReadError(lineNumber, "the Dialogue: line has " + std::to_string(fields.size()) +
                                            " fields; the Format: line names " + std::to_string(format.size()));
        }
        const auto start = ParseClock(fields[startField], 0, '.', 2);
        const auto end = ParseClock(fields[endField], 0, '.', 2);
        if (!start || !end) {
            throw ReadError(lineNumber, "cannot read the time '" +
                                            std::string(start ? fields[endField] : fields[startField]) +
                                            "' (h:mm:ss.cc)");
        }
        captions.push_back(Caption{*start, *end, NonEmptyLines(SubStationText(fields.back())), lineNumber});
    });
    if (!sawEvents) throw ReadError(0, "the file has no [Events] section");
    const auto earlier = [](const Caption& a, const Caption& b) { return a.start < b.start; };
    // Most files are in order already, and then sorting would only take memory.
    if (!std::is_sorted(captions.begin(), captions.end(), earlier)) {
        std::stable_sort(captions.begin(), captions.end(), earlier);
    }
    return captions;
}

}  // namespace convert
