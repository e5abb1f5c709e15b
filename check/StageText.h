// Caption text the actor shows literally on stage though its author meant
// something else by it: codes of the other common subtitle format, HTML
// character references, tags the actor does not remove, and line-break
// codes. Each family has one repair, made on one line of caption text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

enum class StageFault {
    BraceCode,           // {\an8}, {\i1}, {\pos(10,20)}: any {\...}
    CharacterReference,  // &amp; &lt; &gt; &quot; &apos; &nbsp; &#38; &#x26;
    TagShown,            // <s>, </s>, <FONT ...>, <Enter>: tags the actor keeps; only the
                         // formatting tags players know (b, i, u, s, font) are removed
    LineBreakCode,       // <br> (removed, but no line break made), \N and \h; \n is text
};

// False when the text holds none of the bytes a fault of any family begins
// with, so that no family need look at its lines.
bool MayHoldStageFault(std::string_view text);

// The line with the faults of one family repaired: the codes removed, the
// references decoded, the line broken where a line-break code stands (so
// `out` may hold several lines, or none when nothing is left of it). `published` gives the text the actor shows
// for a caption's raw text, to tell the tags it removes. False, with `out`
// untouched, when the line has no fault of the family. A fault with no
// certain repair (a tag no player knows; references that, decoded, the
// actor would not show as they mean) is found, and left in `out` as it
// stands: `out` is then the line itself.
bool RepairStageFault(std::string_view line, StageFault fault,
                      const std::function<std::string(const std::string&)>& published, std::vector<std::string>& out);

}  // namespace check
