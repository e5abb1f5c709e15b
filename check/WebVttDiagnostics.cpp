/*
 * Turns WebVTT text into findings with line, effect and fix, and into the list of cues the loader
 * makes of it. Diagnoser::run loads the text, makes two counting scans that settle how identifiers
 * and two-digit fractions are judged, and only then walks the blocks to raise findings. The repair
 * methods work on the finding raised last and attach line edits plus the cues expected from them.
 * DiagnoseTimes needs the result of Diagnose for the same text: it pairs those cues in order with
 * the cue blocks and hands them to the times pass.
 */
#include "check/WebVttDiagnostics.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>
#include <variant>

#include "check/DiagnosisPass.h"
#include "check/LineMap.h"
#include "platform/Platform.h"
#include "subtitles/ClockStamp.h"
#include "subtitles/SubtitleFile.h"
#include "subtitles/WebVttParser.h"
#include "subtitles/WebVttText.h"

namespace check::webvtt {

// The caption walk's names, which the diagnosis reads as the loader does.
using subtitles::webvtt::AppendRepairedUtf8;
using subtitles::webvtt::Block;
using subtitles::webvtt::DecodeReference;
using subtitles::webvtt::DisplayText;
using subtitles::webvtt::ForEachBlock;
using subtitles::webvtt::HasArrow;
using subtitles::webvtt::IsTimestamp;
using subtitles::webvtt::LineEnd;
using subtitles::webvtt::ReadTimingLine;
using subtitles::webvtt::Signature;
using subtitles::webvtt::TimingFault;
using subtitles::webvtt::TimingLine;
namespace {

// What the stage shows, its lines joined by " / " for one line of a report.
std::string OneLine(std::string_view cueText) {
    // A '\n' in the display text becomes " / ", so "Hello\nthere" gives "Hello / there"; two
    // newlines in a row give two separators.
    std::string display = DisplayText(cueText);
    std::string out;
    for (char c : display) {
        if (c == '\n') {
            out += " / ";
        } else {
            out += c;
        }
    }
    return out;
}

// A cue's shown text (lines apart by the platform's separator) on one line,
// joined by " / ".
std::string ShownOnOneLine(const std::string& shown) {
    // The separator is compared and skipped as a whole, since it may be longer than one byte. It
    // must not be empty: an empty one would match at every position and i would never move on.
    const std::string_view separator(platform::kLineSeparator, platform::kLineSeparatorLength);
    std::string out;
    for (std::size_t i = 0; i < shown.size();) {
        if (shown.compare(i, separator.size(), separator) == 0) {
            out += " / ";
            i += separator.size();
        } else {
            out += shown[i++];
        }
    }
    return out;
}

// Meant for a file whose signature has already failed: the tests run from the most specific cause
// to the most general, and the last return is what remains when none of them fits.
std::string SignatureProblem(std::string_view bytes) {
    if (bytes.empty()) return "the file is empty";
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        return "the file is UTF-16; WebVTT is UTF-8 only";
    }
    // One byte-order mark is allowed, so it is taken off before the first line is judged; a second
    // one right behind it is a fault of its own.
    std::string_view rest = bytes;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        rest.remove_prefix(3);
        if (rest.substr(0, 3) == "\xEF\xBB\xBF") return "the file starts with two byte-order marks";
    }
    // Looks at no more than 40 bytes, cut at the first CR or LF, so that a word further down the
    // file is not mistaken for part of the first line.
    std::string first(rest.substr(0, std::min<std::size_t>(rest.size(), 40)));
    const std::size_t cut = first.find_first_of("\r\n");
    if (cut != std::string::npos) first.resize(cut);
    // With the right six letters in place, the fault lies in what follows them: "WEBVTT-Title"
    // quotes "-".
    if (first.size() >= 6 && first.compare(0, 6, "WEBVTT") == 0) {
        return "\"WEBVTT\" is followed by \"" + first.substr(6, 1) +
               "\", where only a space, a tab or the line end may follow";
    }
    // Only a to z are folded, by arithmetic on the byte, so the locale has no say and the bytes of
    // longer UTF-8 characters stay as they are.
    std::string upper = first;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (upper.compare(0, 6, "WEBVTT") == 0)
        return "the signature must be \"WEBVTT\" in capitals, not \"" + first.substr(0, 6) + "\"";
    // A match at the very start has returned above, so a match here stands further along the line.
    if (upper.find("WEBVTT") != std::string::npos) return "something stands before \"WEBVTT\" on the first line";
    return "the first line does not start with \"WEBVTT\"";
}

// The fault names what is wrong and inEnd names which time it is wrong in. NoArrow does not use
// that half, because it concerns the space between the times.
std::string FaultReason(const TimingLine& timing) {
    const std::string which = timing.inEnd ? "the end time" : "the start time";
    switch (timing.fault) {
        case TimingFault::NoDigits: return which + " does not start with a digit";
        case TimingFault::CommaFraction:
            return which + " has a comma before the milliseconds (WebVTT needs a full stop)";
        case TimingFault::FractionDigits: return which + " does not have exactly three digits of milliseconds";
        case TimingFault::FieldDigits: return which + " has minutes or seconds not of two digits";
        case TimingFault::MissingField: return which + " lacks a field (minutes, seconds or milliseconds)";
        case TimingFault::FieldAbove59: return which + " has minutes or seconds of 60 or more";
        case TimingFault::TooLarge: return which + " is later than the actor can hold";
        case TimingFault::NoArrow: return "\"-->\" does not follow the start time";
        case TimingFault::None: break;
    }
    return "the line is not a timing line";
}

// After the word only spaces, tabs and form feeds may follow: "STYLE  " passes, "STYLES" and
// "STYLE x" do not. A line shorter than the word fails the first test, which keeps the second
// substr within range.
bool IsBlockKeyword(std::string_view line, std::string_view word) {
    if (line.substr(0, word.size()) != word) return false;
    for (char c : line.substr(word.size())) {
        if (c != ' ' && c != '\t' && c != '\f') return false;
    }
    return true;
}

// The test for empty text is needed because all_of is true for an empty range: a cue without an
// identifier would otherwise count as numbered.
bool IsWholeNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "12:30 text" passes and "12 apples" does not, as a colon with a digit behind it must follow the
// first digits. Nothing after that is checked, so a damaged time still counts as one.
bool StartsWithTime(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size() || line[at] < '0' || line[at] > '9') return false;
    // Digits, then ':' and digits: a time however it goes on.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    return at + 1 < line.size() && line[at] == ':' && line[at + 1] >= '0' && line[at + 1] <= '9';
}

// A timestamp read as its author plainly meant it: the strict shape, but
// for a ',' before the milliseconds and a fraction of two digits.
struct LooseStamp {
    bool ok = false;
    // Index in the scanned string just past the last digit of the fraction; it stays 0 when ok is
    // false.
    std::size_t end = 0;
    std::string strict;  // as the rules want it (a two-digit fraction as hundredths)
    bool twoDigits = false;
    // A view into the string given to ReadLooseStamp, so it must not outlive that string.
    std::string_view fraction;  // the separator and the digits of the fraction, as written
};

// Reads fields split by ':' and then the fraction, and returns with ok false at the first thing
// that does not fit. "00:01,50" has the fields "00" and "01" and two fraction digits, so strict
// becomes "00:01.500", fraction is ",50" and end is 8.
LooseStamp ReadLooseStamp(std::string_view s, std::size_t at) {
    LooseStamp r;
    auto digitsEnd = [&](std::size_t from) {
        while (from < s.size() && s[from] >= '0' && s[from] <= '9') ++from;
        return from;
    };
    std::vector<std::string_view> fields;
    std::size_t e = digitsEnd(at);
    if (e == at) return r;
    fields.push_back(s.substr(at, e - at));
    at = e;
    // Takes at most three fields. A fourth ':' is left standing, and the test for the fraction's
    // separator then rejects the stamp.
    while (fields.size() < 3 && at < s.size() && s[at] == ':') {
        e = digitsEnd(at + 1);
        // Fields after the first need exactly two digits. The first may have more, because with
        // three fields it holds the hours.
        if (e - (at + 1) != 2) return r;
        fields.push_back(s.substr(at + 1, 2));
        at = e;
    }
    // mm:ss with two digits of minutes, or hours:mm:ss.
    if (fields.size() < 2 || (fields.size() == 2 && fields[0].size() != 2)) return r;
    if (at >= s.size() || (s[at] != '.' && s[at] != ',')) return r;
    e = digitsEnd(at + 1);
    const std::size_t digits = e - (at + 1);
    // One digit, or more than three, stops here: "00:01.5" is not repaired.
    if (digits != 2 && digits != 3) return r;
    std::string strict;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k != 0) strict += ':';
        strict += fields[k];
    }
    strict += '.';
    strict += s.substr(at + 1, digits);
    // The added zero makes the two digits hundredths, ".50" to ".500". Whether that reading may be
    // used is not decided here: twoDigits tells the caller to check.
    if (digits == 2) strict += '0';
    if (!IsTimestamp(strict)) return r;  // minutes or seconds of 60 or more, too large
    r.ok = true;
    r.end = e;
    r.strict = std::move(strict);
    r.twoDigits = digits == 2;
    r.fraction = s.substr(at, digits + 1);
    return r;
}

inline bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// A timing line whose only faults are ones with a certain repair: a ',' before
// the milliseconds, two digits of milliseconds, and an arrow missing ("00:01.000
// 00:02.000") or misshapen ("->", "--->", "- ->", "-- >", a dash and '>').
struct MendedTiming {
    // Set last of the tests in MendTiming; the other members mean nothing until it is true, and
    // line may be filled in although the repair failed.
    bool ok = false;
    std::string line;  // the line as the rules want it
    // 0, 1 or 2; equal to the size of twoDigitFractions when ok is true.
    int twoDigitStamps = 0;
    std::vector<std::string_view> twoDigitFractions;  // as written (".50", ",25"), in line order
};

// Rebuilds the line from its parts: blanks in front, first time, arrow, second time, and whatever
// follows. "00:01,500 -> 00:02,500 line:0" becomes "00:01.500 --> 00:02.500 line:0". A line
// without a fault also comes back with ok set, which the count of two-digit stamps in
// Diagnoser::run relies on.
MendedTiming MendTiming(std::string_view s) {
    MendedTiming m;
    std::size_t at = 0;
    while (at < s.size() && IsLineBlank(s[at])) ++at;
    const std::size_t firstAt = at;
    const LooseStamp first = ReadLooseStamp(s, at);
    if (!first.ok) return m;
    at = first.end;
    const std::size_t middleAt = at;
    while (at < s.size() && IsLineBlank(s[at])) ++at;
    // No entry is the beginning of another, so at most one can match at a given place and their
    // order does not change the outcome.
    static const std::string_view kArrows[] = {"--->", "- ->", "-- >", "-->", "->", "\xE2\x80\x94>", "\xE2\x80\x93>"};
    std::string_view arrow;
    for (std::string_view a : kArrows) {
        if (s.substr(at, a.size()) == a) {
            arrow = a;
            break;
        }
    }
    if (arrow.empty() && at == middleAt) return m;  // nothing between the two times
    at += arrow.size();
    while (at < s.size() && IsLineBlank(s[at])) ++at;
    const LooseStamp second = ReadLooseStamp(s, at);
    if (!second.ok) return m;
    // Everything between the two times, blanks included. It is kept as written when the arrow is
    // already right, so a line with only a comma to mend keeps its spacing; otherwise " --> "
    // takes its place.
    const std::string_view middle = s.substr(middleAt, at - middleAt);
    m.line = std::string(s.substr(0, firstAt)) + first.strict + (arrow == "-->" ? std::string(middle) : " --> ") +
             second.strict + std::string(s.substr(second.end));
    // The loader's own reader has the last word: two good times can still stand in a line it
    // rejects, and such a line must not be offered as a repair.
    if (ReadTimingLine(m.line).fault != TimingFault::None) return m;
    m.ok = true;
    m.twoDigitStamps = (first.twoDigits ? 1 : 0) + (second.twoDigits ? 1 : 0);
    for (const LooseStamp* stamp : {&first, &second}) {
        if (stamp->twoDigits) m.twoDigitFractions.push_back(stamp->fraction);
    }
    return m;
}

// Why two digits of milliseconds are not read as hundredths, with the
// line's own fraction: the first whose two readings differ (".50": 500 ms
// or 50 ms), else the first (".00" reads 0 ms either way).
std::string TwoDigitsUnsure(const MendedTiming& m) {
    // Needs at least one two-digit fraction, as front() on an empty list is undefined; mendTiming
    // calls this only when twoDigitStamps is not 0.
    std::string_view quoted = m.twoDigitFractions.front();
    for (std::string_view fraction : m.twoDigitFractions) {
        if (fraction.substr(1) != "00") {
            quoted = fraction;
            break;
        }
    }
    // quoted[0] is the separator, so the digits are at 1 and 2. ",05" gives 5, which is then
    // reported as 50 ms read as hundredths or 5 ms read as milliseconds.
    const int value = (quoted[1] - '0') * 10 + (quoted[2] - '0');
    const bool differ = value != 0;
    return "\"" + std::string(quoted) + "\" may be hundredths" +
           (differ ? " (" + std::to_string(value * 10) + " ms)" : std::string()) +
           " or milliseconds without their leading zero" +
           (differ ? " (" + std::to_string(value) + " ms)" : std::string()) +
           ", and only a file that writes every time with two digits (four or more) tells which";
}

// Holds the state of one diagnosis: the text, its line map, the growing result and the reading of
// two-digit fractions. Use an object for one run only, because run moves the result out at its
// end.
class Diagnoser {
public:
    Diagnoser(std::string_view text) : text(text), lines(check::LineMap::ofText(text)) {}

    // Takes byte offsets and stores lines; cue 0 stands for a finding tied to no cue. The excerpt
    // is a copy of the finding's first line, so a caller that changes the line afterwards must see
    // to the excerpt too.
    void add(std::string kind, Severity severity, std::size_t offset, std::size_t lastOffset, std::size_t cue,
             std::string message, std::string effect, std::string fix) {
        CheckFinding f;
        f.kind = std::move(kind);
        f.severity = severity;
        f.line = lines.line(offset);
        // Keeps the range from running backward: the last line is never above the first.
        f.lastLine = std::max(f.line, lines.line(lastOffset));
        f.cue = cue;
        f.excerpt = std::string(lines.lineText(f.line));
        f.message = std::move(message);
        f.effect = std::move(effect);
        f.fix = std::move(fix);
        result.findings.push_back(std::move(f));
    }

    // The repair of the timing line at `lineAt` to the last finding, when it
    // is certain: the cue it then gives shows [textFrom, textTo) of the text.
    void mendTiming(std::size_t lineAt, std::size_t textFrom, std::size_t textTo, std::size_t identifierLine) {
        // Works on whatever finding is last, so the add it belongs to must come directly before
        // the call, with no other add between them.
        CheckFinding& f = result.findings.back();
        const std::size_t line = lines.line(lineAt);
        const MendedTiming m = MendTiming(lines.lineText(line));
        if (!m.ok) return;
        // With two-digit fractions the repair is certain only if the whole file writes them so.
        // Otherwise the finding gets the reason added to its fix text, and no edit.
        if (m.twoDigitStamps != 0 && !hundredths) {
            f.fix += "; cuewright fix leaves it: " + TwoDigitsUnsure(m);
            return;
        }
        f.edits.push_back(check::Edit{line, line, {m.line}});
        // The times promised are read from the mended line, so they are those of the repaired file
        // and not of the damaged one.
        const TimingLine timing = ReadTimingLine(m.line);
        CheckedCue cue;
        if (identifierLine != 0) AppendRepairedUtf8(lines.lineText(identifierLine), cue.identifier);
        cue.start = timing.start;
        cue.end = timing.end;
        cue.timingLine = line;
        // textFrom lies one past the end of the timing line, so for a block that ends with that
        // line it can exceed textTo. Without the comparison the unsigned length would wrap to a
        // huge number and pull in the rest of the file.
        cue.shown = textTo > textFrom ? OneLine(text.substr(textFrom, textTo - textFrom)) : std::string();
        f.promised.push_back(std::move(cue));
    }

    // The repair of a damaged signature, when its intent is clear: "WEBVTT"
    // in another case, after a second byte-order mark, or run into the
    // title; or missing before a first block that is a cue as it stands.
    // What the repaired file shows is the cues of its own diagnosis.
    void mendSignature(CheckFinding& f) {
        const std::string_view first = lines.lineText(1);
        // A byte-order mark at the start is set aside and put back in front of the replacement, so
        // the repair does not remove it.
        const std::string_view mark = first.substr(0, 3) == "\xEF\xBB\xBF" ? first.substr(0, 3) : std::string_view();
        std::string_view rest = first.substr(mark.size());
        if (rest.substr(0, 2) == "\xFF\xFE" || rest.substr(0, 2) == "\xFE\xFF")
            return;  // UTF-16: not a repair of lines
        std::vector<std::string> replacement;
        std::string upper(rest.substr(0, 6));
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        const bool blankAfter = rest.size() == 6 || rest[6] == ' ' || rest[6] == '\t';
        if (!mark.empty() && rest.substr(0, 3) == "\xEF\xBB\xBF") {
            // Drops the second mark only; the rest of the line stays as written, and the diagnosis
            // of the repaired text below decides whether that was enough.
            replacement.push_back(std::string(mark) + std::string(rest.substr(3)));
        } else if (upper == "WEBVTT" && blankAfter) {
            // Rewrites only the six letters: "webvtt Title" becomes "WEBVTT Title".
            replacement.push_back(std::string(mark) + "WEBVTT" + std::string(rest.substr(6)));
        } else if (rest.substr(0, 6) == "WEBVTT" && !HasArrow(rest)) {
            // Puts in the missing space, "WEBVTTTitle" to "WEBVTT Title". A line that also holds
            // an arrow is not taken for a title and ends in the last branch, without an edit.
            replacement.push_back(std::string(mark) + "WEBVTT " + std::string(rest.substr(6)));
        } else if (upper.find("WEBVTT") == std::string::npos) {
            // upper covers only the first six bytes, so the word is looked for again in the whole
            // line before a signature is put above it.
            std::string lower(rest);
            for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            if (lower.find("webvtt") != std::string::npos) return;  // something stands before it: a guess
            // The old first line moves down below an empty line, which keeps it out of the header
            // and lets it open the first block.
            replacement = {std::string(mark) + "WEBVTT", "", std::string(rest)};
        } else {
            // Reached, for example, by "webvttTitle", which is wrong in case and also runs into
            // the title: two faults at once get no edit.
            return;
        }
        // The text as the repair makes it; it must show, and, where the
        // signature was missing, its first block must be a cue as it stands.
        std::string repaired;
        for (const std::string& l : replacement) repaired += l + "\n";
        const std::size_t afterFirst = LineEnd(text, 0);
        // Adds the text after the first line's break, which the loop above has already written. A
        // file of one line has nothing to add.
        if (afterFirst < text.size()) repaired += text.substr(afterFirst + 1);
        // Only the branch for a missing signature gives more than one line, so the size tells that
        // case from the others.
        const bool inserted = replacement.size() > 1;
        if (inserted) {
            bool firstIsCue = false, seen = false;
            // The walk goes over the whole text, but seen lets only the first block decide.
            ForEachBlock(repaired, [&](const Block& block) {
                if (!seen) firstIsCue = block.isCue;
                seen = true;
            });
            if (!firstIsCue) {
                f.fix +=
                    "; cuewright fix leaves it: the first block is no WebVTT cue as it stands, so the file may "
                    "be another format (a SubRip file is named .srt)";
                return;
            }
        }
        // Diagnoses the repaired text with an object of its own, so this result is not touched. If
        // the signature is still bad, that run comes back to this method: with three byte-order
        // marks the inner text still has two, its signature is invalid, and no edit is made here.
        CheckResult after = Diagnoser(repaired).run(repaired);
        if (!after.signature || after.cues.empty()) return;
        f.edits.push_back(check::Edit{1, 1, std::move(replacement)});
        // The cues are moved out of the inner result, which is not used afterwards.
        f.promised = std::move(after.cues);
    }

    // SubRip markup and character references in one cue's text.
    void cueText(const Block& block, std::size_t cue) {
        // Positions in t count from the start of the cue's text; adding block.textBegin gives the
        // offset in the file that add needs for the line.
        const std::string_view t = text.substr(block.textBegin, block.textEnd - block.textBegin);
        for (std::size_t at = 0; at < t.size(); ++at) {
            const std::size_t offset = block.textBegin + at;
            if (t[at] == '{' && at + 1 < t.size() && t[at + 1] == '\\') {
                const std::size_t close = t.find('}', at);
                // Quotes the whole code up to its '}', as in "{\an8}", or just the two characters
                // "{\" when no brace closes it.
                const std::string code(t.substr(at, close == std::string_view::npos ? 2 : close - at + 1));
                add("subrip-markup", Severity::Warning, offset, offset, cue,
                    "SubRip position code \"" + code + "\" in cue " + std::to_string(cue),
                    "shown on stage as written: in WebVTT a brace is text",
                    "remove it; WebVTT places a cue with settings after its end time, such as \"line:0\"");
            } else if (t[at] == '<') {
                const std::size_t close = t.find('>', at);
                const std::string_view tag =
                    t.substr(at, close == std::string_view::npos ? t.size() - at : close - at + 1);
                std::string name;
                // The name ends at a space, '>' or '.', in lower case: "<FONT color=red>" gives
                // "font", "<br/>" gives "br/" and "<c.yellow>" gives "c".
                for (std::size_t k = 1; k < tag.size() && tag[k] != ' ' && tag[k] != '>' && tag[k] != '.'; ++k) {
                    name += static_cast<char>(tag[k] >= 'A' && tag[k] <= 'Z' ? tag[k] + 32 : tag[k]);
                }
                // Of these four names only "br" and "br/" begin with 'b', which is how the effect
                // and the fix are chosen below.
                if (name == "font" || name == "/font" || name == "br" || name == "br/") {
                    add("subrip-markup", Severity::Warning, offset, offset, cue,
                        "SubRip tag \"" + std::string(tag) + "\" in cue " + std::to_string(cue),
                        name[0] == 'b' ? "dropped: WebVTT has no <br>, so no line break is made there"
                                       : "dropped: WebVTT has no <font>, so its text shows plain",
                        name[0] == 'b' ? "break the line in the file instead"
                                       : "remove the tag; a class (<c.yellow>) styles text in WebVTT");
                }
                // A '<' that is never closed takes the rest of the text as its tag, so there is
                // nothing left to scan.
                if (close == std::string_view::npos) break;
                // Jumps to the '>' so that an '&' or '{' inside a tag is not reported as cue text.
                at = close;
            } else if (t[at] == '&') {
                reference(t, at, offset, cue);
            }
        }
    }

    // Compares what the decoder takes after the '&' with the name as written, and reports three
    // cases: a name that lacks its ';', one that does not decode, and one of which only the
    // beginning decodes. A reference that decodes up to its ';' passes without a finding.
    void reference(std::string_view t, std::size_t at, std::size_t offset, std::size_t cue) {
        const std::size_t next = at + 1;
        if (next >= t.size()) return;
        const char c = t[next];
        // An '&' before a space, a digit or punctuation is plain text and is left alone.
        const bool looksLikeOne = c == '#' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!looksLikeOne) return;
        std::string decoded;
        const std::size_t taken = DecodeReference(t, next, false, decoded);
        // The run of letters and digits (and one ';') the author wrote.
        std::size_t end = next;
        // Steps over the '#', which isalnum would refuse, so that the run of "&#39;" covers its
        // digits.
        if (c == '#') ++end;
        while (end < t.size() && std::isalnum(static_cast<unsigned char>(t[end]))) ++end;
        const bool semicolon = end < t.size() && t[end] == ';';
        const std::string written(t.substr(at, end - at + (semicolon ? 1 : 0)));
        if (taken == 0 && !semicolon && c != '#') {
            // "&" before a word, as in "R&D", is meant as it shows, unless the
            // word is a name that needs its ';' ("&hellip" for "&hellip;").
            std::string withSemicolon(t.substr(next, end - next));
            withSemicolon += ';';
            std::string meant;
            // The decoder must use up the name together with the added ';'. "hellip;" does, so
            // "&hellip" is reported; "D;" does not, so "R&D" passes in silence.
            if (DecodeReference(withSemicolon, 0, false, meant) != withSemicolon.size()) return;
            add("reference-not-decoded", Severity::Warning, offset, offset, cue,
                "character reference \"" + written + "\" in cue " + std::to_string(cue) + " lacks its ';'",
                "shown on stage as written, not as \"" + meant + "\"", "write \"" + written + ";\"");
        } else if (taken == 0) {
            add("reference-not-decoded", Severity::Warning, offset, offset, cue,
                "character reference \"" + written + "\" in cue " + std::to_string(cue) + " does not decode",
                "shown on stage as written", "use a reference that exists, such as \"&amp;\", or the character itself");
        } else if (c != '#' && t[next + taken - 1] != ';' && semicolon && next + taken < end) {
            // The name was cut short. If "not" is what decodes in "&notit;", taken is 3 and the
            // part quoted as left over is "it;", with the semicolon included.
            add("reference-not-decoded", Severity::Warning, offset, offset, cue,
                "\"" + written + "\" in cue " + std::to_string(cue) + " decodes as \"" + decoded + "\" followed by \"" +
                    std::string(t.substr(next + taken, end + 1 - next - taken)) + "\"",
                "the longest known name is taken: the rest shows as written",
                "use the character itself, or a reference that exists");
        }
    }

    // The load comes first, then the two counts over the file, then the main walk, then the
    // findings about the file as a whole, and the sorting last. The counts must be complete before
    // the walk, since findings for the first block already depend on them.
    CheckResult run(std::string_view bytes) {
        // The cues as the module's load makes them of this text, through the
        // WebVTT row: their identifiers, times and shown texts are the
        // diagnosis' cues; its own walk over the blocks finds the faults.
        const subtitles::LoadOutcome outcome = subtitles::LoadedSubtitles::fromText(
            *subtitles::FormatWithCode(FormatVtt), text, subtitles::IndexLines::Keep, subtitles::Timeline::WhenAsked,
            subtitles::LineRanges::Keep);
        const auto* loaded = std::get_if<subtitles::LoadedSubtitles>(&outcome);
        // Only running out of memory ends the diagnosis. After another failure loaded stays null
        // and the walk goes on, because its findings tell why the file did not load.
        if (loaded == nullptr && std::get<subtitles::LoadFailure>(outcome) == subtitles::LoadFailure::OutOfMemory) {
            throw std::bad_alloc();
        }
        std::size_t position = 0;
        // These describe the block just before the current one and let a lost line be tied to the
        // cue above it. previousCue keeps its number past blocks that are no cues, so it is read
        // only together with previousWasCue.
        bool previousWasCue = false;
        std::size_t previousCue = 0;
        bool previousEndedByArrow = false;
        bool anyCue = false;
        // Whether most cues have whole numbers for identifiers, as exported
        // files do: then a cue identified by words is likely a line of text.
        std::size_t cues = 0, numbered = 0;
        ForEachBlock(text, [&](const Block& block) {
            if (!block.isCue) return;
            ++cues;
            numbered += IsWholeNumber(text.substr(block.idBegin, block.idEnd - block.idBegin)) ? 1 : 0;
        });
        // More than half is needed: 3 of 5 cues is enough, 2 of 4 is not. With no cue at all it is
        // false.
        const bool mostNumbered = numbered * 2 > cues;
        // Two digits of milliseconds read as hundredths only where every
        // time of the file is written with two: a writer that leaves out
        // the leading zeros of milliseconds also writes one and three.
        std::size_t two = 0, other = 0;
        // Stops at the first time with three digits, since one is enough to rule out hundredths
        // for the whole file.
        for (std::size_t line = 1; line <= lines.lineCount() && other == 0; ++line) {
            const std::string_view written = lines.lineText(line);
            if (written.empty() || (!HasArrow(written) && !StartsWithTime(written))) continue;
            const MendedTiming m = MendTiming(written);
            // Lines that cannot be mended count for neither side.
            if (!m.ok) continue;
            two += static_cast<std::size_t>(m.twoDigitStamps);
            // A line holds two times, so those not written with two digits are the remainder; a
            // correct line adds 2 here.
            other += static_cast<std::size_t>(2 - m.twoDigitStamps);
        }
        // Four times make two full timing lines. Two lines written like "00:01.50 --> 00:02.50"
        // give two = 4 and other = 0, so hundredths holds; a single such line gives 2 and stays
        // unsure.
        hundredths = other == 0 && two >= 4;
        const Signature signature = ForEachBlock(text, [&](const Block& block) {
            const std::size_t blockLines =
                1 + static_cast<std::size_t>(std::count(text.begin() + block.begin, text.begin() + block.end, '\n'));
            const std::string_view first = text.substr(block.begin, LineEnd(text, block.begin) - block.begin);
            if (block.isCue) {
                ++position;
                anyCue = true;
                CheckedCue cue;
                cue.position = position;
                const std::size_t k = position - 1;
                // The walk and the load must find the same cues in the same order, as k is used to
                // index the loaded ones. A mismatch throws, because otherwise cues would get the
                // times and texts of others.
                if (loaded == nullptr || k >= loaded->size()) throw std::logic_error("a cue the load does not make");
                AppendRepairedUtf8(loaded->indexLine(k), cue.identifier);
                cue.start = static_cast<long>(loaded->startTime(k));
                cue.end = static_cast<long>(loaded->endTime(k));
                cue.timingLine = lines.line(block.timingBegin);
                // published keeps the text with the platform's line separator; shown is the same
                // text on one line for reports.
                cue.published = loaded->shownText(k);
                cue.shown = ShownOnOneLine(cue.published);
                const subtitles::LineRange range = loaded->lineRange(k);
                cue.firstLine = range.first;
                cue.lastLine = range.last;
                // Words with a space between them, where the other cues have numbers,
                // read as a line of text rather than as an identifier.
                if (previousWasCue && mostNumbered && !IsWholeNumber(cue.identifier) &&
                    cue.identifier.find(' ') != std::string::npos &&
                    cue.identifier.find_first_not_of(' ') != std::string::npos) {
                    // A note only, since the identifier is legal and the cue itself is shown; that
                    // it is a stray line of text is a guess from the other cues.
                    add("text-after-blank", Severity::Note, block.idBegin, block.idBegin, position,
                        "cue " + std::to_string(position) + " is identified by \"" + cue.identifier +
                            "\", where the other cues have numbers: likely a line of cue " +
                            std::to_string(previousCue) + " after a blank line",
                        "that line is taken as the identifier of cue " + std::to_string(position) +
                            " and shown nowhere",
                        "remove the blank line before it, or give the cue a number");
                }
                cueText(block, position);
                result.cues.push_back(std::move(cue));
            } else if (block.hasTimingLine) {
                add("timing-rejected", Severity::Error, block.timingBegin, block.end, 0,
                    "timing line rejected: " + FaultReason(block.timing),
                    "the cue is lost, with its lines up to the next blank line",
                    "write both times as hh:mm:ss.ttt (or mm:ss.ttt), minutes and seconds 00 to 59, with \" --> \" "
                    "between them");
                // Must stay directly after the add above and before the arrow-in-text finding, as
                // it changes the last finding. The cue's text starts one past the timing line's
                // end, and there is an identifier only if the timing line is not the block's
                // first.
                mendTiming(block.timingBegin, block.timingEnd + 1, block.end,
                           block.timingBegin == block.begin ? 0 : lines.line(block.begin));
                // The cue above ended because of this very line and not at a blank one, so the
                // line may be cue text with an arrow in it. Both findings are kept, one for each
                // reading.
                if (previousWasCue && previousEndedByArrow) {
                    add("arrow-in-text", Severity::Error, block.timingBegin, block.timingBegin, previousCue,
                        "a line holding \"-->\" inside the text of cue " + std::to_string(previousCue),
                        "it ends the cue there; it and the lines after it up to the next blank line are lost",
                        "write the arrow in cue text as \"--&gt;\"");
                }
            } else {
                // No timing line at line 1 or 2.
                std::size_t lineAt = block.begin;
                bool timeLike = false;
                // Looks at two lines at most, because a timing line stands first in its block or
                // second, below an identifier. The limit by blockLines keeps lineAt inside the
                // block.
                for (std::size_t k = 0; k < std::min<std::size_t>(blockLines, 2); ++k) {
                    const std::size_t end = LineEnd(text, lineAt);
                    if (StartsWithTime(text.substr(lineAt, end - lineAt))) {
                        timeLike = true;
                        add("no-arrow", Severity::Error, lineAt, block.end, 0,
                            "a line starts with a time but holds no \"-->\"",
                            "not a timing line: the cue is lost, with its lines up to the next blank line",
                            "separate the two times with \" --> \"");
                        // For k = 1 the line above the time is the block's first and becomes the
                        // identifier of the promised cue.
                        mendTiming(lineAt, end + 1, block.end, k == 0 ? 0 : lines.line(block.begin));
                        break;
                    }
                    lineAt = end + 1;
                }
                const bool keyword = IsBlockKeyword(first, "STYLE") || IsBlockKeyword(first, "REGION");
                // "NOTE" must stand alone or be followed by a space or a tab, so "NOTES" is
                // treated as lost text and not as a comment.
                const bool note =
                    first.substr(0, 4) == "NOTE" && (first.size() == 4 || first[4] == ' ' || first[4] == '\t');
                // A block with the keyword alone, or one before the first cue, gets no finding;
                // the branches below leave keyword blocks out as well.
                if (keyword && anyCue && blockLines >= 2) {
                    add("style-after-cue", Severity::Warning, block.begin, block.end, 0,
                        "a " + std::string(first.substr(0, first[0] == 'S' ? 5 : 6)) + " block after the first cue",
                        "ignored: STYLE and REGION blocks count only before the first cue",
                        "move it above the first cue");
                } else if (!timeLike && !keyword && !note && previousWasCue) {
                    // Tells two causes apart: a block cut off by a timing line has too many lines
                    // above that timing line, while one that ended otherwise is text split from
                    // its cue by a blank line.
                    if (block.endedByArrow) {
                        add("lines-before-timing", Severity::Warning, block.begin, block.end, 0,
                            std::to_string(blockLines) + " lines stand before a timing line",
                            "lost: only one line (the cue's identifier) may stand before the timing line",
                            "remove the extra line, or put a blank line after the text it belongs to");
                    } else {
                        add("text-after-blank", Severity::Warning, block.begin, block.end, previousCue,
                            "text after a blank line inside cue " + std::to_string(previousCue),
                            "lost: a blank line ends a cue's text, and these lines form no cue",
                            "remove the blank line");
                    }
                } else if (!timeLike && !keyword && !note && block.endedByArrow && blockLines >= 2) {
                    // With no cue directly above there is no text these lines could belong to, so
                    // the advice concerns only the identifier of the timing line below.
                    add("lines-before-timing", Severity::Warning, block.begin, block.end, 0,
                        std::to_string(blockLines) + " lines stand before a timing line",
                        "lost: only one line (the cue's identifier) may stand before the timing line",
                        "remove the extra line, or put a blank line before the timing line's identifier");
                }
            }
            // Updated last, after the branches above have read the values of the block before.
            previousWasCue = block.isCue;
            if (block.isCue) previousCue = position;
            previousEndedByArrow = block.endedByArrow;
        });
        result.signature = signature == Signature::Valid;
        if (!result.signature) {
            // The reason is looked for in bytes and not in text; this is the one place where run
            // uses that argument.
            add("no-signature", Severity::Error, 0, 0, 0, "no WebVTT signature: " + SignatureProblem(bytes),
                "the file shows nothing: the actor publishes error 3",
                "make the file UTF-8 and its first line \"WEBVTT\" (a space or a tab and a title may follow)");
            result.findings.back().line = result.findings.back().lastLine = 1;
            // The reference into findings stays valid during the call, because mendSignature adds
            // no finding to this result.
            mendSignature(result.findings.back());
        } else if (result.cues.empty()) {
            add("no-cues", Severity::Error, 0, 0, 0, "the file holds no cue",
                "the file shows nothing: the actor publishes error 3",
                "give each cue a timing line such as \"00:00:01.000 --> 00:00:02.000\"");
            result.findings.back().line = result.findings.back().lastLine = 0;
            result.findings.back().excerpt.clear();
        }
        std::stable_sort(result.findings.begin(), result.findings.end(),
                         [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
        return std::move(result);
    }

private:
    // A view, not a copy: the text must outlive the object, as repaired does in mendSignature.
    std::string_view text;
    check::LineMap lines;
    CheckResult result;
    // False until run has counted the fractions of the whole file; mendTiming reads it.
    bool hundredths = false;
};

}  // namespace

CheckResult Diagnose(std::string_view text, std::string_view bytes) { return Diagnoser(text).run(bytes); }

namespace {

// A stamp as the timing line writes it, from `at`: digits, ':' and '.'.
std::string_view WrittenStamp(std::string_view line, std::size_t at) {
    while (at < line.size() && IsLineBlank(line[at])) ++at;
    // Stops at the first character that is no digit, ':' or '.', so a setting behind the time is
    // left out. The view is empty if no such character stands there. A start past the end of the
    // line would make substr throw.
    std::size_t end = at;
    while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == ':' || line[end] == '.')) ++end;
    return line.substr(at, end - at);
}

}  // namespace

// Walks the blocks again to get the written stamps and texts, which it joins to the cues of result
// by their order. Both arguments must come from the same text.
check::Diagnosis DiagnoseTimes(std::string_view text, const CheckResult& result) {
    check::Diagnosis times;
    times.fileBytes = text.size();
    times.captions.reserve(result.cues.size());
    const check::LineMap lines = check::LineMap::ofText(text);
    ForEachBlock(text, [&](const Block& block) {
        if (!block.isCue) return;
        const std::size_t k = times.captions.size();
        if (k >= result.cues.size()) throw std::logic_error("a cue the diagnosis does not hold");
        const CheckedCue& cue = result.cues[k];
        check::Caption c;
        // Counts from 1 without gaps, which the times pass relies on when it finds a caption again
        // at position - 1.
        c.position = k + 1;
        // The block's first line; block() and textEnd() are SubRip's shape,
        // which the times pass reads nothing of.
        c.begin = block.begin;
        c.index = text.substr(block.idBegin, block.idEnd - block.idBegin);
        const std::string_view timing = text.substr(block.timingBegin, block.timingEnd - block.timingBegin);
        c.startStamp = WrittenStamp(timing, 0);
        const std::size_t arrow = timing.find("-->");
        // Adding 3 steps over "-->". Without an arrow the start is the end of the line, and the
        // stamp comes out empty.
        c.endStamp = WrittenStamp(timing, arrow == std::string_view::npos ? timing.size() : arrow + 3);
        c.start = cue.start;
        c.end = cue.end;
        c.text = text.substr(block.textBegin, block.textEnd - block.textBegin);
        // 0 when the timing line opens the block, which means that the cue has no identifier.
        c.indexLine = block.timingBegin != block.begin ? lines.line(block.begin) : 0;
        c.timingLine = cue.timingLine;
        c.lastLine = cue.lastLine;
        times.captions.push_back(c);
    });
    // The other half of the check inside the walk: that one catches a block too many, this one a
    // cue too many.
    if (times.captions.size() != result.cues.size()) throw std::logic_error("a cue the walk does not find");
    // Sized before the pass runs, because the pass sets entries by caption index and does not grow
    // the list.
    times.accountedFor.assign(times.captions.size(), false);
    check::DiagnosisInput input;
    input.text = text;
    input.bytes = text;
    check::pass::Shared shared(input, times);
    check::pass::RunTimesPass(shared);
    // The pass raises its findings by kind: ends not after starts, then order, then overlaps.
    // Sorting by line mixes the kinds, and on the same line the order of kinds is kept.
    std::stable_sort(times.findings.begin(), times.findings.end(),
                     [](const check::Finding& a, const check::Finding& b) { return a.line < b.line; });
    return times;
}

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Note: return "note";
        case Severity::Warning: return "warning";
        case Severity::Error: return "error";
    }
    // Reached only by a value outside the three enumerators, which is then named as the mildest
    // severity.
    return "note";
}

}  // namespace check::webvtt
