// The wording of the findings of the text on stage (check/StagePass.cpp).
#include "cli/CheckWording.h"

#include <string>

namespace cli::wording {
namespace {

// Holds the wording for the seven kinds of finding about shown text. WordStage is the way in, and
// StageKindName below names the same seven, so a kind added to one switch belongs in the other
// too.
class StageWording : public Words {
public:
    // The base part is copied from the caller's Words, so an object of this class has its own
    // copy.
    explicit StageWording(const Words& words) : Words(words) {}

    // Returns true once message, effect and fix are all set, and false with the item untouched
    // when the kind is not one of these.
    bool word(const Finding& f, ReportItem& item) const {
        switch (f.kind) {
            case Kind::EmptyCaption: {
                item.message = name(f.caption) + " shows nothing";
                const Caption& c = caption(f.caption);
                // True when something other than blanks stands before the first line break. "Hi\n"
                // gives 0 < 2, so true; " \t\n" gives 2 < 2, so false, because the search stops at
                // the break itself; "\nHi" has its break at 0. Without the npos test, a text with
                // no break at all would pass.
                const size_t lineBreak = c.text.find('\n');
                const bool onTimingLine =
                    lineBreak != std::string::npos && lineBreak > 0 && c.text.find_first_not_of(" \t\r", 0) < lineBreak;
                item.effect =
                    "its text is empty once tags and line breaks are cleaned up: while it is current, "
                    "from " +
                    std::string(c.startStamp) + " to " + std::string(c.endStamp) + ", the text output is empty";
                if (onTimingLine) item.effect += " (its only text stands on the timing line)";
                item.fix = "put the caption's text on the lines below its timing line, or delete the block";
                break;
            }
            case Kind::NulInCaption:
                item.message = "a NUL byte in " + name(f.caption) + ", on line " + std::to_string(f.line);
                // The lambda is called on the spot, and its result is appended. An empty text
                // reads as "nothing" instead of a pair of quotes around nothing.
                item.effect = "the caption shows only the text before it: " + [&] {
                    const std::string& shown = f.as<check::ShownText>().shown;
                    return shown.empty() ? std::string("nothing") : Quote(shown);
                }();
                item.fix = "remove the NUL byte";
                break;
            case Kind::BraceCode:
            case Kind::CharacterReference:
            case Kind::TagShown:
            case Kind::LineBreakCode: {
                // Indexed by distance from BraceCode, so the order here must match four
                // consecutive enumerators of Kind: TagShown has to be BraceCode + 2 to get the
                // third entry. An enumerator put between them would shift the wording or run past
                // the end.
                static const char* const kWhat[] = {"a code of another subtitle format (\"{\\...}\")",
                                                    "an HTML character reference", "a tag the actor does not remove",
                                                    "a line-break code the actor does not turn into a line break"};
                const size_t which = static_cast<size_t>(f.kind) - static_cast<size_t>(Kind::BraceCode);
                item.message = std::string(kWhat[which]) + " in " + name(f.caption) + ", on " + LineList(f.lines);
                item.effect = "shown literally on stage: " + Quote(f.as<check::ShownText>().shown);
                item.fix = "edit the caption's text";
                // With no edits, ApplyEdits has nothing to apply for the finding, so the advice
                // has to say that the text stays as it is.
                if (f.kind == Kind::CharacterReference && f.edits.empty()) {
                    item.fix =
                        "write the text meant: decoded, the reference would not show what it means (the actor "
                        "removes what would read as a tag, or it reads as a reference again, and whether that is "
                        "meant is not known), so cuewright fix leaves it";
                }
                if (f.kind == Kind::TagShown && f.edits.empty()) {
                    item.fix =
                        "nothing to do if it is meant as text; cuewright fix removes only the formatting "
                        "tags players know (b, i, u, s, font) and leaves it as it stands";
                }
                break;
            }
            case Kind::WhitespaceLine:
                item.message = "a line of only spaces or tabs in " + name(f.caption) + ", on " + LineList(f.lines);
                item.effect =
                    "the actor shows it as a line of the caption (it drops only empty lines), so the "
                    "caption has a blank line on stage";
                // The effect is the same either way; only the advice depends on whether the
                // finding carries an edit.
                item.fix = f.edits.empty() ? "empty the line if the gap it makes is not meant (cuewright fix leaves "
                                             "it: a gap above or between lines of text may be meant)"
                                           : "empty the line";
                break;
            default: return false;
        }
        return true;
    }
};

}  // namespace

// Gives null for a kind that is not worded here, so the result needs a test before it is used as a
// string.
const char* StageKindName(Kind kind) {
    switch (kind) {
        case Kind::EmptyCaption: return "empty-caption";
        case Kind::NulInCaption: return "nul-in-caption";
        case Kind::BraceCode: return "brace-code";
        case Kind::CharacterReference: return "character-reference";
        case Kind::TagShown: return "tag-shown";
        case Kind::LineBreakCode: return "line-break-code";
        case Kind::WhitespaceLine: return "whitespace-line";
        default: return nullptr;
    }
}

bool WordStage(const Words& words, const Finding& f, ReportItem& item) { return StageWording(words).word(f, item); }

}  // namespace cli::wording
