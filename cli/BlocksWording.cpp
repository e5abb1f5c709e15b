// The wording of the findings of the blocks (check/BlocksPass.cpp).
#include "cli/CheckWording.h"

#include <algorithm>
#include <string>

#include "check/NearMissTiming.h"
#include "cli/InputReading.h"

namespace cli::wording {
namespace {

// Turns one finding about a SubRip file's blocks into the message, effect, fix and details of a
// ReportItem. WordBlocks wraps the caller's Words in a BlocksWording for a single call, and its
// word method switches on the finding's kind. For a timing line that nearly fits, the text is
// built from the list of deviations: DeviationText describes each one as a detail, and the fixes
// are gathered, stripped of repeats and joined. A kind outside this family leaves the item
// untouched and yields false, or nullptr from BlocksKindName, so a caller can tell that the
// finding belongs elsewhere.
const char* StampName(int stamp) { return stamp == 1 ? "start stamp" : stamp == 2 ? "end stamp" : "timing line"; }

// The article is part of the result, so callers append just the noun: a field of "1" gives "a
// one-digit", and one of four digits gives "a 4-digit". Two digits, the accepted width, has no
// wording of its own.
std::string DigitCount(const std::string& digits) {
    switch (digits.size()) {
        case 1: return "a one-digit";
        case 3: return "a three-digit";
        default: return "a " + std::to_string(digits.size()) + "-digit";
    }
}

// Gives a clause without a final stop, to be listed under the finding's message. `stamp` is 1 for
// the start and 2 for the end; any other value makes the clause speak of the timing line as a
// whole. `found` holds the characters at fault as written.
std::string DeviationText(const check::DeviationFound& d) {
    const std::string which = StampName(d.stamp);
    switch (d.what) {
        case Deviation::Indented: return "white space before the start stamp (the timing line must begin with it)";
        case Deviation::Negative:
            return "the " + which + " is negative (a minus sign before it), a time before the show starts";
        case Deviation::StartStampMissing: return "there is no start stamp before the arrow";
        // For "1234" the clause says 4 digits and quotes "123" as what is read. Unlike a stamp
        // with too few digits, this one still gives the actor a time, hence the warning about the
        // meaning.
        case Deviation::ExtraMillisDigits:
            return "the " + which + " has " + std::to_string(d.found.size()) + " millisecond digits (" +
                   Quote(d.found) + "); the actor reads the first three, " + Quote(d.found.substr(0, 3)) +
                   ", and ignores the rest, though the author may have meant another value";
        case Deviation::HoursDigits:
            return "the " + which + " has " + DigitCount(d.found) + " hour (" + Quote(d.found) +
                   "); it needs two digits";
        case Deviation::HoursMissing: return "the " + which + " has no hours; it needs hh:mm:ss,mmm";
        case Deviation::MinutesDigits:
            return "the " + which + " has " + DigitCount(d.found) + " minute field (" + Quote(d.found) +
                   "); it needs two digits";
        case Deviation::SecondsDigits:
            return "the " + which + " has " + DigitCount(d.found) + " seconds field (" + Quote(d.found) +
                   "); it needs two digits";
        case Deviation::MillisSeparator:
            return Quote(d.found) + " instead of \",\" before the milliseconds of the " + which;
        case Deviation::MillisDigits:
            // An empty `found` means the part is absent altogether, so there are no digits to
            // count or quote. word makes the same distinction, and gives the advice about three
            // digits just when some digits were written.
            if (d.found.empty()) return "the " + which + " has no milliseconds (\",mmm\")";
            return "the " + which + " has " + Plural(d.found.size(), "millisecond digit", "millisecond digits") + " (" +
                   Quote(d.found) + "); it needs three";
        case Deviation::ArrowSpacing:
            return "the stamps are separated by " + Quote(d.found) + ", not \" --> \" (one space on each side)";
        case Deviation::ArrowShape: return "the arrow is " + Quote(d.found) + ", not \"-->\"";
        case Deviation::ArrowMissing: return "there is no \"-->\" between the stamps";
        case Deviation::EndStampMissing: return "there is no end stamp after the arrow";
        case Deviation::ColonSpacing:
            return "the " + which + " has spaces after its colons; it needs \"hh:mm:ss,mmm\" with none";
        // `reads` is the time that results when the large field is carried over. It may be empty,
        // and then the clause leaves that part out rather than quote nothing.
        case Deviation::FieldAbove59:
            return "the " + which + " has a field of " + Quote(d.found) + ", 60 or more: the actor adds it up" +
                   (d.reads.empty() ? std::string() : " and reads the stamp as " + d.reads) +
                   ", which may not be the time meant";
        // Here `stamp` tells which of the two lines the finding is about, not which time: 1 is the
        // second line, the one below the caption's timing line, and any other value is the first
        // line, whose last digits become an index.
        case Deviation::TwoTimingLines:
            return d.stamp == 1 ? std::string(
                                      "it follows the caption's timing line directly: two timing lines in "
                                      "a row, and which holds the times meant is not known")
                                : std::string(
                                      "the next line is a timing line too: the actor takes this line's last "
                                      "digits as that block's index and uses the next line's times; which "
                                      "line holds the times meant is not known");
        case Deviation::IndexMissing: return "there is no index line (a line of digits) right before it";
        case Deviation::IndexNotDigitsOnly:
            return "the index line before it, " + Quote(d.found) + ", holds more than digits";
        case Deviation::Unrecognised: return "it does not have the shape \"hh:mm:ss,mmm --> hh:mm:ss,mmm\"";
    }
    // Reached when no case matches. The switch has no default, so a compiler that warns about
    // unhandled enumerators can point out a Deviation added without its wording.
    return "";
}

// Derives from Words to use its load result, its diagnosis and its naming helpers directly. The
// base is copied from the caller's object, so nothing done here alters that one.
class BlocksWording : public Words {
public:
    explicit BlocksWording(const Words& words) : Words(words) {}

    // Whether the line right before the first line of a text-after-blank-line
    // finding, blank to its author, holds spaces or tabs, which the actor
    // shows (it drops only empty lines). The caption's text begins on its
    // timing line: its n-th line feed starts line timingLine + n.
    bool spacesBefore(const Finding& f) const {
        const Caption& c = caption(f.caption);
        // With no line between the timing line and the first line listed there is nothing to look
        // at. The test also protects the subtraction below: the values are unsigned, and a smaller
        // front line would wrap round to a huge count.
        if (f.lines.empty() || f.lines.front() <= c.timingLine + 1) return false;
        const size_t wanted = f.lines.front() - 1 - c.timingLine;
        size_t at = 0;
        for (size_t n = 0; n < wanted; ++n) {
            at = c.text.find('\n', at);
            if (at == std::string_view::npos) return false;
            // Steps past the line feed just found; otherwise the next search would find the same
            // one again. After the loop `at` is the first character of the wanted line.
            ++at;
        }
        // A line feed at its very start means the line is empty, and the end of the text means it
        // holds nothing. Any other character counts as white space without a look at which it is,
        // since the finding already treats the line as blank.
        return at < c.text.size() && c.text[at] != '\n';
    }

    // Why the repair writes no number for a block without an index line.
    static std::string numbering(const check::NearMiss& miss) {
        if (!miss.numbering) return "";
        const check::NumberingUnknown& n = *miss.numbering;
        std::string why;
        // A `takenLine` of 0 means that the following number is free, as lines count from 1. A
        // taken number is given as the reason first, before the neighbours' numbers are
        // considered.
        if (n.takenLine != 0) {
            why = "the number that follows the block before is the index on line " + std::to_string(n.takenLine);
        } else if (!n.previous.empty() && !n.next.empty()) {
            why = "the blocks around it are numbered " + n.previous + " and " + n.next;
        } else {
            why = "the block after it is numbered " + n.next;
        }
        // Begins with a semicolon because the caller appends it to the advice about the missing
        // index line; without a numbering problem the empty string leaves that advice as it is.
        return "; " + why +
               ", so which number it takes is not known, and cuewright fix leaves it (the cue actor "
               "shows the number)";
    }

    // Fills `item` and returns true for the kinds of this family. Each kind has its own payload,
    // read through f.as, so the type asked for in a case must be the one that kind carries:
    // IndexDigits for both index kinds, ShownText for the two that quote caption text.
    bool word(const Finding& f, ReportItem& item) const {
        const bool loaded = mLoad.count > 0;
        (void)loaded;
        switch (f.kind) {
            case Kind::NoCaptions:
                item.message = !mLoad.contentProblem.empty() ? mLoad.contentProblem : std::string(kNoCaptionBlock);
                item.effect = loaded ? std::string("the actor loaded captions nonetheless") : nothingLoads();
                // The count includes this finding, so more than one means that others may explain
                // why no caption was found.
                item.fix =
                    mDiagnosis->findings.size() > 1 ? "see the other findings" : "check that the file is a SubRip file";
                break;
            case Kind::NearMissTiming: {
                const check::NearMiss& miss = f.as<check::NearMiss>();
                // Such a block does load, but with the times of the next line, this line giving no
                // more than an index. It is therefore worded as not recognised, although its fate
                // is the same as that of a line read otherwise than written.
                const bool takenAsIndex =
                    miss.fate == check::Fate::LoadsAsRead &&
                    std::any_of(miss.deviations.begin(), miss.deviations.end(),
                                [](const auto& d) { return d.what == Deviation::TwoTimingLines; });
                item.message = miss.fate == check::Fate::LoadsAsRead && !takenAsIndex
                                   ? "timing line read otherwise than written: " + Quote(f.excerpt)
                                   : "timing line not recognised: " + Quote(f.excerpt);
                for (const check::DeviationFound& d : miss.deviations) item.details.push_back(DeviationText(d));
                item.effect = fate(f);
                // A repair the diagnosis can make is worded from its edits,
                // below; otherwise the advice for each deviation.
                if (!f.edits.empty()) break;
                std::vector<std::string> fixes;
                // Deviations without a branch here add no advice. They stay visible in the
                // details, and the general advice further down steps in when the list ends up
                // empty.
                for (const check::DeviationFound& d : miss.deviations) {
                    if (d.what == Deviation::IndexMissing) {
                        fixes.push_back("put a line with the caption's index number right before line " +
                                        std::to_string(f.line) + ", after a blank line" + numbering(miss));
                    } else if (d.what == Deviation::IndexNotDigitsOnly) {
                        fixes.push_back("leave only the digits on line " + std::to_string(f.line - 1));
                    } else if (d.what == Deviation::EndStampMissing) {
                        fixes.push_back("add the end stamp after \"-->\"");
                    } else if (d.what == Deviation::StartStampMissing) {
                        fixes.push_back("add the start stamp before \"-->\"");
                    } else if (d.what == Deviation::Negative) {
                        // Offers two readings of the minus sign, a start at zero or a stray
                        // character; the third choice is added after the loop. The stamp's name is
                        // in the text, so advice for two negative stamps is not merged as a
                        // repeat.
                        fixes.push_back("write the " + std::string(StampName(d.stamp)) +
                                        " as 00:00:00,000 (shown from the start) or as " +
                                        (d.reads.empty() ? std::string("the time without the minus sign")
                                                         : d.reads + " (the minus sign stray)"));
                    } else if (d.what == Deviation::MillisDigits && !d.found.empty() && d.found.size() < 3) {
                        // "50" could mean 500 ms as hundredths or 50 ms as "050", so both readings
                        // are named and neither is chosen.
                        fixes.push_back("write the milliseconds with three digits: \"" + d.found +
                                        "\" may be hundredths or milliseconds without their leading zeros");
                    } else if (d.what == Deviation::TwoTimingLines) {
                        fixes.push_back("keep the one timing line that holds the times meant and delete the other");
                    } else if (d.what == Deviation::FieldAbove59) {
                        fixes.push_back("write the time meant with minutes and seconds below 60");
                    } else if (d.what == Deviation::HoursDigits && d.found.size() > 2) {
                        fixes.push_back("hours above 99 cannot be written; the block rule takes exactly two digits");
                    }
                }
                // A time before zero: the choices end with the third one.
                if (std::any_of(miss.deviations.begin(), miss.deviations.end(),
                                [](const auto& d) { return d.what == Deviation::Negative; })) {
                    // Added after the loop so that it comes once, behind the choices for both
                    // stamps. It starts with "or" because the entries are joined by semicolons
                    // into one sentence.
                    fixes.push_back(
                        "or delete the block if it was never meant to show; which is meant is not known, so "
                        "cuewright fix leaves it");
                }
                // Both stamps may give the same advice: say it once.
                for (size_t i = 1; i < fixes.size(); ++i) {
                    // Searches the entries before i; a hit means that this text was already given,
                    // so the first occurrence and the order are kept.
                    if (std::find(fixes.begin(), fixes.begin() + static_cast<std::ptrdiff_t>(i), fixes[i]) !=
                        fixes.begin() + static_cast<std::ptrdiff_t>(i)) {
                        // The entry after the erased one moves into its place, so i steps back to
                        // have the loop's increment land on it. In A, B, A, C the second A goes at
                        // i = 2, and C is looked at next, again with i = 2. As i is at least 1
                        // here, the step back cannot wrap.
                        fixes.erase(fixes.begin() + static_cast<std::ptrdiff_t>(i--));
                    }
                }
                if (fixes.empty()) fixes.push_back("write the timing line as \"hh:mm:ss,mmm --> hh:mm:ss,mmm\"");
                // Appends to the fix instead of assigning it, so item.fix has to be empty on
                // entry.
                for (size_t i = 0; i < fixes.size(); ++i) item.fix += (i ? "; " : "") + fixes[i];
                break;
            }
            case Kind::TextBeforeFirstCaption:
                item.message = "text before the first caption, on " + LineList(f.lines);
                item.effect = "never shown: the actor drops everything before the first block";
                item.fix = "delete it, or make it a caption with an index line and a timing line";
                break;
            case Kind::DigitsTakenAsIndex: {
                const std::string& digits = f.as<check::IndexDigits>().digits;
                // The digits may be just the tail of a line of text, such as "1984" in "Born in
                // 1984". The next block then begins at the digits, and "Born in" is left after the
                // caption's last line break, where it is not shown. When excerpt and digits are
                // equal, the line is nothing but the number.
                if (f.excerpt != digits) {
                    item.message = "the digits " + Quote(digits) + " at the end of line " + std::to_string(f.line) +
                                   " (" + Quote(f.excerpt) + ") are taken as the index of " + shortName(f.other) +
                                   ", since its timing line follows directly";
                    item.effect = "the whole line " + Quote(f.excerpt) + " disappears from " + name(f.caption) +
                                  ": text after a caption's last line break is not shown";
                    item.fix = "put a blank line and the index line of the next caption between line " +
                               std::to_string(f.line) + " and line " + std::to_string(f.line + 1);
                } else {
                    item.message = "caption line " + Quote(f.excerpt) +
                                   " stands right before a timing line and is "
                                   "taken as the index of " +
                                   shortName(f.other);
                    item.effect = "it disappears from " + name(f.caption) + ", which shows only the lines before it";
                    item.fix = "put a blank line and the index line of the next caption between line " +
                               std::to_string(f.line) + " and the timing line";
                }
                break;
            }
            case Kind::MissingBlankLine:
                item.message =
                    "no blank line between " + shortName(f.caption) + " and the index line of " + shortName(f.other);
                item.effect = "harmless to the actor: " + Quote(f.as<check::IndexDigits>().digits) +
                              " is read as the index of " + name(f.other);
                item.fix = "insert a blank line before line " + std::to_string(f.line);
                break;
            case Kind::TextOnTimingLine:
                item.message = "text after the end stamp on line " + std::to_string(f.line) + ": " +
                               Quote(f.as<check::ShownText>().shown);
                item.effect = "never shown: " + name(f.caption) + " shows only the lines below its timing line";
                item.fix = "move the text to a line of its own below the timing line";
                break;
            case Kind::TextAfterBlankLine:
                item.message = name(f.caption) + " goes on after a blank line, on " + LineList(f.lines);
                // A line of spaces or tabs looks blank, but the actor drops
                // only empty lines: it shows that one (a whitespace-line
                // finding names it).
                item.effect =
                    (spacesBefore(f) ? "the line of only spaces or tabs before it is a line of the caption "
                                       "to the actor, which shows the lines as one caption: "
                                     : "the actor drops the blank line and shows the lines as one caption: ") +
                    Quote(f.as<check::ShownText>().shown);
                // The severity tells two cases apart: a Note is text that merely goes on, while
                // anything higher has digits after the blank line that look like the index of a
                // block without its times. The second case extends the effect set above.
                if (f.severity == Severity::Note) {
                    item.fix =
                        "nothing to do, unless the lines after the blank line were meant as a caption of "
                        "their own: then give them a timing line";
                } else {
                    item.effect +=
                        "; the digits after the blank line look like the index of a block with no "
                        "timing line";
                    item.fix = "give that block its timing line, or delete the digits";
                }
                break;
            default: return false;
        }
        return true;
    }
};

}  // namespace

// The kinds named here are the same ones that word handles, and the two switches have to be kept
// in step. The result is nullptr for any other kind, so test it before making a string of it.
const char* BlocksKindName(Kind kind) {
    switch (kind) {
        case Kind::NoCaptions: return "no-captions";
        case Kind::NearMissTiming: return "near-miss-timing";
        case Kind::TextBeforeFirstCaption: return "text-before-first-caption";
        case Kind::DigitsTakenAsIndex: return "digits-taken-as-index";
        case Kind::MissingBlankLine: return "missing-blank-line";
        case Kind::TextOnTimingLine: return "text-on-timing-line";
        case Kind::TextAfterBlankLine: return "text-after-blank-line";
        default: return nullptr;
    }
}

bool WordBlocks(const Words& words, const Finding& f, ReportItem& item) { return BlocksWording(words).word(f, item); }

}  // namespace cli::wording
