// What the readers share: a file's lines, and the stamps and tags they
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

// The lines of UTF-8 text, without their line ends (LF, CR LF or a lone
// CR) and without a leading byte-order mark. Line k of the file is
// element k - 1.
std::vector<std::string_view> SplitLines(std::string_view text);

// The same lines one at a time, with no list of them: `visit(line)` for
// each, in order.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        visit(text.substr(from, i - from));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        from = i + 1;
    }
    if (from < text.size()) visit(text.substr(from));
}

// White space (spaces and tabs) off both ends.
std::string_view Trim(std::string_view text);

bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EqualsNoCase(std::string_view a, std::string_view b);

// A clock stamp H:MM:SS<sep>F, where H has `hourDigits` digits (0: one or
// more), MM and SS two, and F exactly `fractionDigits` digits (2 for
// hundredths, 3 for milliseconds); minutes and seconds below 60. Its
// milliseconds, or empty for anything else.
std::optional<std::int64_t> ParseClock(std::string_view stamp, std::size_t hourDigits, char separator,
                                       std::size_t fractionDigits);

// The tags <i>, <b> and <u> kept open over a caption, in the order they
// opened: what each reader uses to turn its own style codes into them.
class StyleTags {
public:
    // Opens or closes `tag` ('i', 'b' or 'u'), writing the tag into `out`
    // when the state changes.
    void set(char tag, bool on, std::string& out);
    // Closes every open tag, the last opened first.
    void closeAll(std::string& out);
    bool isOpen(char tag) const;

private:
    std::string open;
};

// Text split at '\n' into lines, empty lines dropped (they show nothing).
std::vector<std::string> NonEmptyLines(const std::string& text);

}  // namespace convert
