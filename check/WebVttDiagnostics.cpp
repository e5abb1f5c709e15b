#include "check/WebVttDiagnostics.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "check/LineMap.h"
#include "subtitles/WebVttScanner.h"
#include "subtitles/WebVttText.h"

namespace webvtt {
namespace {

std::string Stamp(long ms) {
    char out[32];
    const long h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
    std::snprintf(out, sizeof out, "%02ld:%02ld:%02ld.%03ld", h, m, s, f);
    return out;
}

// What the stage shows, its lines joined by " / " for one line of a report.
std::string OneLine(std::string_view cueText) {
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

std::string SignatureProblem(std::string_view bytes) {
    if (bytes.empty()) return "the file is empty";
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        return "the file is UTF-16; WebVTT is UTF-8 only";
    }
    std::string_view rest = bytes;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        rest.remove_prefix(3);
        if (rest.substr(0, 3) == "\xEF\xBB\xBF") return "the file starts with two byte-order marks";
    }
    std::string first(rest.substr(0, std::min<std::size_t>(rest.size(), 40)));
    const std::size_t cut = first.find_first_of("\r\n");
    if (cut != std::string::npos) first.resize(cut);
    if (first.size() >= 6 && first.compare(0, 6, "WEBVTT") == 0) {
        return "\"WEBVTT\" is followed by \"" + first.substr(6, 1) + "\", where only a space, a tab or the line end may follow";
    }
    std::string upper = first;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (upper.compare(0, 6, "WEBVTT") == 0) return "the signature must be \"WEBVTT\" in capitals, not \"" + first.substr(0, 6) + "\"";
    if (upper.find("WEBVTT") != std::string::npos) return "something stands before \"WEBVTT\" on the first line";
    return "the first line does not start with \"WEBVTT\"";
}

std::string FaultReason(const TimingLine& timing) {
    const std::string which = timing.inEnd ? "the end time" : "the start time";
    switch (timing.fault) {
        case TimingFault::NoDigits: return which + " does not start with a digit";
        case TimingFault::CommaFraction: return which + " has a comma before the milliseconds (WebVTT needs a full stop)";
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

bool IsBlockKeyword(std::string_view line, std::string_view word) {
    if (line.substr(0, word.size()) != word) return false;
    for (char c : line.substr(word.size())) {
        if (c != ' ' && c != '\t' && c != '\f') return false;
    }
    return true;
}

bool IsWholeNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool StartsWithTime(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size() || line[at] < '0' || line[at] > '9') return false;
    // Digits, then ':' and digits: a time however it goes on.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    return at + 1 < line.size() && line[at] == ':' && line[at + 1] >= '0' && line[at + 1] <= '9';
}

class Diagnoser {
public:
    Diagnoser(std::string_view text) : text(text), lines(subrip::LineMap::ofText(text)) {}

    void add(std::string kind, Severity severity, std::size_t offset, std::size_t lastOffset, std::size_t cue,
             std::string message, std::string effect, std::string fix) {
        CheckFinding f;
        f.kind = std::move(kind);
        f.severity = severity;
        f.line = lines.line(offset);
        f.lastLine = std::max(f.line, lines.line(lastOffset));
        f.cue = cue;
        f.excerpt = std::string(lines.lineText(f.line));
        f.message = std::move(message);
        f.effect = std::move(effect);
        f.fix = std::move(fix);
        result.findings.push_back(std::move(f));
    }

    // SubRip markup and character references in one cue's text.
    void cueText(const Block& block, std::size_t cue) {
        const std::string_view t = text.substr(block.textBegin, block.textEnd - block.textBegin);
        for (std::size_t at = 0; at < t.size(); ++at) {
            const std::size_t offset = block.textBegin + at;
            if (t[at] == '{' && at + 1 < t.size() && t[at + 1] == '\\') {
                const std::size_t close = t.find('}', at);
                const std::string code(t.substr(at, close == std::string_view::npos ? 2 : close - at + 1));
                add("subrip-markup", Severity::Warning, offset, offset, cue,
                    "SubRip position code \"" + code + "\" in cue " + std::to_string(cue),
                    "shown on stage as written: in WebVTT a brace is text",
                    "remove it; WebVTT places a cue with settings after its end time, such as \"line:0\"");
            } else if (t[at] == '<') {
                const std::size_t close = t.find('>', at);
                const std::string_view tag = t.substr(at, close == std::string_view::npos ? t.size() - at : close - at + 1);
                std::string name;
                for (std::size_t k = 1; k < tag.size() && tag[k] != ' ' && tag[k] != '>' && tag[k] != '.'; ++k) {
                    name += static_cast<char>(tag[k] >= 'A' && tag[k] <= 'Z' ? tag[k] + 32 : tag[k]);
                }
                if (name == "font" || name == "/font" || name == "br" || name == "br/") {
                    add("subrip-markup", Severity::Warning, offset, offset, cue,
                        "SubRip tag \"" + std::string(tag) + "\" in cue " + std::to_string(cue),
                        name[0] == 'b' ? "dropped: WebVTT has no <br>, so no line break is made there"
                                       : "dropped: WebVTT has no <font>, so its text shows plain",
                        name[0] == 'b' ? "break the line in the file instead" : "remove the tag; a class (<c.yellow>) styles text in WebVTT");
                }
                if (close == std::string_view::npos) break;
                at = close;
            } else if (t[at] == '&') {
                reference(t, at, offset, cue);
            }
        }
    }

    void reference(std::string_view t, std::size_t at, std::size_t offset, std::size_t cue) {
        const std::size_t next = at + 1;
        if (next >= t.size()) return;
        const char c = t[next];
        const bool looksLikeOne = c == '#' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!looksLikeOne) return;
        std::string decoded;
        const std::size_t taken = DecodeReference(t, next, false, decoded);
        // The run of letters and digits (and one ';') the author wrote.
        std::size_t end = next;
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
            if (DecodeReference(withSemicolon, 0, false, meant) != withSemicolon.size()) return;
            add("reference-not-decoded", Severity::Warning, offset, offset, cue,
                "character reference \"" + written + "\" in cue " + std::to_string(cue) + " lacks its ';'",
                "shown on stage as written, not as \"" + meant + "\"", "write \"" + written + ";\"");
        } else if (taken == 0) {
            add("reference-not-decoded", Severity::Warning, offset, offset, cue,
                "character reference \"" + written + "\" in cue " + std::to_string(cue) + " does not decode",
                "shown on stage as written", "use a reference that exists, such as \"&amp;\", or the character itself");
        } else if (c != '#' && t[next + taken - 1] != ';' && semicolon && next + taken < end) {
            add("reference-not-decoded", Severity::Warning, offset, offset, cue,
                "\"" + written + "\" in cue " + std::to_string(cue) + " decodes as \"" + decoded + "\" followed by \"" +
                    std::string(t.substr(next + taken, end + 1 - next - taken)) + "\"",
                "the longest known name is taken: the rest shows as written",
                "use the character itself, or a reference that exists");
        }
    }

    CheckResult run(std::string_view bytes) {
        std::size_t position = 0;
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
        const bool mostNumbered = numbered * 2 > cues;
        const Signature signature = ForEachBlock(text, [&](const Block& block) {
            const std::size_t blockLines =
                1 + static_cast<std::size_t>(std::count(text.begin() + block.begin, text.begin() + block.end, '\n'));
            const std::string_view first = text.substr(block.begin, LineEnd(text, block.begin) - block.begin);
            if (block.isCue) {
                ++position;
                anyCue = true;
                CheckedCue cue;
                cue.position = position;
                AppendRepairedUtf8(text.substr(block.idBegin, block.idEnd - block.idBegin), cue.identifier);
                cue.start = block.timing.start;
                cue.end = block.timing.end;
                cue.timingLine = lines.line(block.timingBegin);
                cue.shown = OneLine(text.substr(block.textBegin, block.textEnd - block.textBegin));
                if (cue.end <= cue.start) {
                    add("end-not-after-start", Severity::Warning, block.timingBegin, block.timingBegin, position,
                        "cue " + std::to_string(position) + " ends at " + Stamp(cue.end) + ", not after its start " +
                            Stamp(cue.start),
                        "never shown: a cue shows from its start up to its end", "correct one of the two times");
                }
                // Words with a space between them, where the other cues have numbers,
                // read as a line of text rather than as an identifier.
                if (previousWasCue && mostNumbered && !IsWholeNumber(cue.identifier) &&
                    cue.identifier.find(' ') != std::string::npos &&
                    cue.identifier.find_first_not_of(' ') != std::string::npos) {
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
                for (std::size_t k = 0; k < std::min<std::size_t>(blockLines, 2); ++k) {
                    const std::size_t end = LineEnd(text, lineAt);
                    if (StartsWithTime(text.substr(lineAt, end - lineAt))) {
                        timeLike = true;
                        add("no-arrow", Severity::Error, lineAt, block.end, 0,
                            "a line starts with a time but holds no \"-->\"",
                            "not a timing line: the cue is lost, with its lines up to the next blank line",
                            "separate the two times with \" --> \"");
                        break;
                    }
                    lineAt = end + 1;
                }
                const bool keyword = IsBlockKeyword(first, "STYLE") || IsBlockKeyword(first, "REGION");
                const bool note = first.substr(0, 4) == "NOTE" &&
                                  (first.size() == 4 || first[4] == ' ' || first[4] == '\t');
                if (keyword && anyCue && blockLines >= 2) {
                    add("style-after-cue", Severity::Warning, block.begin, block.end, 0,
                        "a " + std::string(first.substr(0, first[0] == 'S' ? 5 : 6)) + " block after the first cue",
                        "ignored: STYLE and REGION blocks count only before the first cue",
                        "move it above the first cue");
                } else if (!timeLike && !keyword && !note && previousWasCue) {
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
                    add("lines-before-timing", Severity::Warning, block.begin, block.end, 0,
                        std::to_string(blockLines) + " lines stand before a timing line",
                        "lost: only one line (the cue's identifier) may stand before the timing line",
                        "remove the extra line, or put a blank line before the timing line's identifier");
                }
            }
            previousWasCue = block.isCue;
            if (block.isCue) previousCue = position;
            previousEndedByArrow = block.endedByArrow;
        });
        result.signature = signature == Signature::Valid;
        if (!result.signature) {
            add("no-signature", Severity::Error, 0, 0, 0, "no WebVTT signature: " + SignatureProblem(bytes),
                "the file shows nothing: the actor publishes error 3",
                "make the file UTF-8 and its first line \"WEBVTT\" (a space or a tab and a title may follow)");
            result.findings.back().line = result.findings.back().lastLine = 1;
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
    std::string_view text;
    subrip::LineMap lines;
    CheckResult result;
};

}  // namespace

CheckResult Diagnose(std::string_view text, std::string_view bytes) { return Diagnoser(text).run(bytes); }

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Note: return "note";
        case Severity::Warning: return "warning";
        case Severity::Error: return "error";
    }
    return "note";
}

}  // namespace webvtt
