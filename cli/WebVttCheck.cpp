/*
 * Builds the report of `check` for a WebVTT file and carries out the repair passes that `fix`
 * relies on. CheckWebVtt reads the bytes, turns UTF-16 or UTF-32 into UTF-8, diagnoses the text
 * and lets CompleteWebVttFindings word the edits and add findings about times and invalid bytes.
 * If there are edits or the text was converted, RepairWebVtt applies the edits in memory and
 * NameFixRepairs rewrites the findings to match what it did. The steps share one CheckResult,
 * whose findings are kept in line order and whose cue numbers count from 1, with 0 for no cue. The
 * exit status and the tallies come last, once the findings are settled.
 */
#include "cli/WebVttCheck.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "actor/common/Codes.h"
#include "check/Encoding.h"
#include "check/LineMap.h"
#include "check/WebVttDiagnostics.h"
#include "cli/CheckReport.h"
#include "cli/CheckWording.h"
#include "cli/Commands.h"
#include "cli/EditJson.h"
#include "cli/InputDecoding.h"
#include "cli/InputReading.h"
#include "cli/JsonWriter.h"
#include "cli/PathText.h"
#include "cli/PlayThrough.h"
#include "cli/TextEncoding.h"
#include "subtitles/ClockStamp.h"
#include "subtitles/SubtitleFile.h"

namespace cli {
namespace {

// The bytes of a UTF-8 file that are not UTF-8, which the loader shows as
// U+FFFD: false when there are none. `cues`: the diagnosis' cues of the
// file, with the lines each takes.
bool InvalidUtf8(const std::string& path, std::string_view bytes, const std::vector<check::webvtt::CheckedCue>& cues,
                 check::webvtt::CheckFinding& f) {
    // Counts invalid sequences, not bytes: each failed decode adds one and moves on by the `skip`
    // that Utf8Length sets.
    std::size_t occurrences = 0;
    std::vector<std::size_t> lines;
    check::ForEachByteLine(bytes, [&](std::size_t line, std::string_view text, std::string_view) {
        const std::size_t before = occurrences;
        // Runs of plain ASCII are jumped over both at the start and after each step, so only the
        // remaining bytes are decoded one by one.
        for (std::size_t i = check::PastPlainAscii(text, 0); i < text.size(); i = check::PastPlainAscii(text, i)) {
            std::size_t skip = 1;
            // A NUL byte is taken as a valid character of length 1 without asking Utf8Length, so
            // it is not counted as invalid.
            const std::size_t n = text[i] == '\0' ? 1 : check::Utf8Length(text, i, skip);
            if (n != 0) {
                i += n;
                continue;
            }
            ++occurrences;
            i += skip;
        }
        // A line is listed once however many bad sequences it holds. The list therefore rises
        // strictly, which the binary search below and the first and last line of the finding
        // depend on.
        if (occurrences == before) return;
        // The excerpt is the first line with a bad sequence, as raw bytes.
        if (lines.empty()) f.excerpt = std::string(text);
        lines.push_back(line);
    });
    if (occurrences == 0) return false;
    f.kind = "invalid-utf-8";
    f.severity = check::webvtt::Severity::Warning;
    f.line = lines.front();
    f.lastLine = lines.back();
    f.message = wording::InvalidUtf8Text(occurrences, lines);
    // The cues whose lines hold them, and what the first of them shows.
    std::vector<std::size_t> holding;
    for (const check::webvtt::CheckedCue& c : cues) {
        const auto first = std::lower_bound(lines.begin(), lines.end(), c.firstLine);
        if (first != lines.end() && *first <= c.lastLine) holding.push_back(c.position);
    }
    f.effect =
        "WebVTT is UTF-8 only: the actor shows the replacement character U+FFFD (\"\xEF\xBF\xBD\") in their place";
    if (!holding.empty()) {
        // The finding points at the first such cue. The index below subtracts 1 because positions
        // count from 1 in the order of `cues`.
        f.cue = holding.front();
        f.effect += std::string(holding.size() == 1 ? " in cue " : " in cues ") + wording::NumberList(holding) +
                    ": cue " + std::to_string(holding.front()) + " shows " +
                    wording::Quote(wording::Clip(cues[holding.front() - 1].shown));
    } else if (!cues.empty()) {
        // With no cue at all, neither branch runs and the effect stays the general sentence.
        f.effect += ", in no cue's lines: nothing shown changes";
    }
    // The encoding is the user's to name: fix does not convert a WebVTT
    // file from one, and the candidates are choices, not a verdict.
    const check::EncodingGuess guess = check::GuessEncoding(bytes);
    std::string choices;
    for (const std::string& choice : EncodingChoices(guess)) choices += (choices.empty() ? "" : "; ") + choice;
    // A sure guess names its first candidate, so it must come with at least one; an unsure one
    // leads with the uncertainty instead. The list of choices is added only if there is one.
    f.fix = (guess.sure ? "the file reads best as " + guess.candidates.front().name + ", which " + EncodingLead(guess)
                        : EncodingUncertain(guess)) +
            "; cuewright fix does not convert a WebVTT file from another encoding: convert it with cuewright "
            "convert " +
            ShellWord(path) + " -o OUT.vtt --encoding NAME, of the one whose line reads right" +
            (choices.empty() ? "" : " (" + choices + ")");
    return true;
}

// The cues of a WebVTT diagnosis as what they show when: the times and
// the text.
using CueShown = std::tuple<long, long, std::string>;

// Leaves out positions and line numbers on purpose of comparison: an edit that adds or removes
// lines moves the later cues, yet they still compare equal if they show the same text at the same
// times.
std::vector<CueShown> Shown(const std::vector<check::webvtt::CheckedCue>& cues) {
    std::vector<CueShown> out;
    out.reserve(cues.size());
    for (const check::webvtt::CheckedCue& c : cues) out.emplace_back(c.start, c.end, c.shown);
    return out;
}

// The diagnosis takes both the text with uniform line ends and the original bytes, so the two must
// come from the same input.
check::webvtt::CheckResult DiagnoseWebVtt(const std::string& bytes) {
    return check::webvtt::Diagnose(subtitles::UniformText(bytes), bytes);
}

// The fixes of the findings as the repairs fix makes for them, as the
// SubRip check names them: a finding's own edits, and the repairs a later
// pass makes in its lines (a signature repaired shows cues whose timing
// lines need repairs too); where fix refuses the file, none.
void NameFixRepairs(check::webvtt::CheckResult& result, const WebVttRepair& repair) {
    using check::webvtt::CheckFinding;
    // A refusal means nothing is written, so no finding may keep edits that `fix` would seem to
    // make; MarkRefused puts the reason into the wording instead.
    if (!repair.refusal.empty()) {
        for (CheckFinding& f : result.findings) {
            f.edits.clear();
            MarkRefused(f.fix, repair.refusal);
        }
        return;
    }
    // `own` holds the edits of the finding itself, `then` those that later passes or other
    // findings made in its lines. `exact` turns false as soon as one of them could not be placed
    // exactly.
    struct Repairs {
        std::vector<check::Edit> own, then;
        bool exact = true;
    };
    // Keyed by the address of each finding, so the vector of findings must not grow or be
    // reordered until the last loop is done.
    std::map<const CheckFinding*, Repairs> repairs;
    auto ownerOf = [&](const std::string& kind, std::size_t place) -> const CheckFinding* {
        const CheckFinding* above = nullptr;
        for (const CheckFinding& f : result.findings) {
            if (f.line == place && f.kind == kind) return &f;
        }
        for (const CheckFinding& f : result.findings) {
            // `lastLine` may be smaller than `line`, so the larger of the two ends the range;
            // findings without a line cannot match here.
            if (f.line != 0 && f.line <= place && place <= std::max(f.line, f.lastLine)) return &f;
        }
        for (const CheckFinding& f : result.findings) {
            if (f.line != 0 && f.line <= place && (above == nullptr || f.line >= above->line)) above = &f;
        }
        return above;
    };
    // Places are lines of the input, not of the repaired text, because the findings in `result`
    // carry input lines.
    for (const PlacedRepair& p : PlaceRepairs(repair.applied, repair.inputLines)) {
        const CheckFinding* owner = ownerOf(p.applied->kind, p.place);
        if (owner == nullptr) continue;
        Repairs& r = repairs[owner];
        // Only a first-pass repair can be a finding's own: later passes number their lines in text
        // that is already edited, so an equal line there may be a different one.
        const bool own = p.applied->pass == 1 && owner->kind == p.applied->kind && owner->line == p.applied->line;
        (own ? r.own : r.then).push_back(p.edit);
        r.exact = r.exact && p.exact;
    }
    for (CheckFinding& f : result.findings) {
        const auto found = repairs.find(&f);
        if (found != repairs.end()) {
            const Repairs& r = found->second;
            f.edits = r.own;
            f.edits.insert(f.edits.end(), r.then.begin(), r.then.end());
            // The stable sort keeps the finding's own edits ahead of later ones that start on the
            // same line.
            std::stable_sort(f.edits.begin(), f.edits.end(),
                             [](const check::Edit& a, const check::Edit& b) { return a.firstLine < b.firstLine; });
            f.fix = FixRepairsText(r.own, r.then, r.exact);
        } else if (!f.edits.empty()) {
            // These edits were proposed but the repair step did not apply them. Their wording
            // stays as advice, and the list is emptied so that it holds only what `fix` does.
            std::string text;
            for (const check::Edit& e : f.edits) text += (text.empty() ? "" : "; ") + wording::EditText(e);
            f.fix = text + "; cuewright fix does not make this repair with the others";
            f.edits.clear();
        }
        // No cue loads; the repairs of the findings below make them load.
        if (f.kind == "no-cues" && !repair.current.cues.empty()) {
            // Replaces any wording set by the branches above, since the count of cues after the
            // repairs tells the user more.
            f.fix =
                "repair the timing lines the findings below name: with those repairs (cuewright fix makes "
                "them) the file shows " +
                wording::Plural(repair.current.cues.size(), "cue", "cues");
        }
    }
}

check::webvtt::Severity WebVttSeverity(check::Severity severity) {
    switch (severity) {
        case check::Severity::Error: return check::webvtt::Severity::Error;
        case check::Severity::Warning: return check::webvtt::Severity::Warning;
        case check::Severity::Note: break;
    }
    // Note leaves the switch to end here, which also gives a value outside the enumeration a
    // result.
    return check::webvtt::Severity::Note;
}

// The findings of the cues' times, worded as SubRip's are, in line order
// among the others.
void TimesFindings(std::string_view bytes, check::webvtt::CheckResult& result, Session* session) {
    // Without cues there are no times to judge, and the findings stay as they are.
    if (result.cues.empty()) return;
    const std::string text = subtitles::UniformText(bytes);
    const check::Diagnosis times = check::webvtt::DiagnoseTimes(text, result);
    if (times.findings.empty()) return;
    std::optional<Playback> playback;
    // Playing the file through is done only if a session was passed and the findings depend on
    // direction; otherwise the wording gets a null playback.
    if (session != nullptr && times.dependsOnDirection) {
        // The actor's texts are the cues' published texts, by WebVTT's rule.
        std::vector<std::string> shown;
        shown.reserve(result.cues.size());
        for (const check::webvtt::CheckedCue& cue : result.cues) shown.push_back(cue.published);
        playback = PlayThrough(*session, times.captions, std::move(shown));
    }
    const LoadFacts load;  // the times' wording does not name the load
    const wording::Words words(load, &times, playback ? &*playback : nullptr, true);
    for (const check::Finding& finding : times.findings) {
        ReportItem item;
        wording::WordTimes(words, finding, item);
        check::webvtt::CheckFinding f;
        f.kind = wording::TimesKindName(finding.kind);
        f.severity = WebVttSeverity(finding.severity);
        f.line = finding.line;
        f.lastLine = std::max(finding.line, finding.lastLine);
        f.cue = finding.caption;
        // Lists each related cue apart from the finding's own. For caption 3, other 5 and captions
        // 3, 5, 7 the result is 5, 7.
        if (finding.other != 0 && finding.other != finding.caption) f.otherCues.push_back(finding.other);
        for (std::size_t position : finding.captions) {
            if (position != finding.caption && position != finding.other) f.otherCues.push_back(position);
        }
        f.excerpt = finding.excerpt;
        f.message = std::move(item.message);
        f.effect = std::move(item.effect);
        f.fix = std::move(item.fix);
        auto after =
            std::upper_bound(result.findings.begin(), result.findings.end(), f.line,
                             [](std::size_t line, const check::webvtt::CheckFinding& g) { return line < g.line; });
        result.findings.insert(after, std::move(f));
    }
}

}  // namespace

WebVttRepair RepairWebVtt(const std::string& utf8) {
    WebVttRepair r;
    r.doc = Document::of(utf8, check::ReadingRules{});
    // Taken before any edit changes the number of lines; PlaceRepairs needs it to lead repairs
    // back to the input.
    r.inputLines = r.doc.lines.size();
    Document& doc = r.doc;
    r.current = DiagnoseWebVtt(utf8);
    // A reference into the returned value, so each new diagnosis assigned below is also what the
    // caller gets.
    check::webvtt::CheckResult& current = r.current;
    for (int pass = 1; pass <= kMaxRepairPasses; ++pass) {
        // Apply: from the bottom up, an edit above the lines changed so far.
        struct Pending {
            const check::webvtt::CheckFinding* finding;
            const check::Edit* edit;
        };
        // Holds pointers into `current.findings`, which stay valid only until `current` is
        // assigned again after the edits.
        std::vector<Pending> pending;
        for (const check::webvtt::CheckFinding& f : current.findings) {
            for (const check::Edit& e : f.edits) pending.push_back({&f, &e});
        }
        if (pending.empty()) break;
        // Working upward keeps the line numbers of the edits still to come correct, as a change
        // only moves the lines below it.
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Pending& a, const Pending& b) { return a.edit->firstLine > b.edit->firstLine; });
        std::vector<CueShown> expected = Shown(current.cues);
        std::size_t limit = doc.lines.size() + 1;
        std::map<const check::webvtt::CheckFinding*, std::size_t> editsApplied;
        for (const Pending& p : pending) {
            const check::Edit& e = *p.edit;
            if (e.firstLine == 0 || e.lastLine < e.firstLine || e.lastLine >= limit) continue;
            std::vector<Line> lines;
            for (std::size_t i = 0; i < e.lines.size(); ++i) {
                // The last new line takes over the line end of the last replaced one, so a file
                // without a final line break stays that way; the lines before it get the
                // document's usual end. An edit with no lines simply deletes its range.
                lines.push_back(Line{doc.keep(e.lines[i]),
                                     i + 1 == e.lines.size() ? doc.lines[e.lastLine - 1].end : doc.lineEnd, 0});
            }
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(e.firstLine - 1),
                            doc.lines.begin() + static_cast<std::ptrdiff_t>(e.lastLine));
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(e.firstLine - 1), lines.begin(),
                             lines.end());
            limit = e.firstLine;
            r.applied.push_back(Applied{p.finding->kind, p.finding->line, e, pass});
            ++editsApplied[p.finding];
        }
        // Cues are promised by a finding as a whole, so they count only if all its edits went in.
        // This must run before the new diagnosis replaces the findings.
        for (const auto& [finding, count] : editsApplied) {
            if (count != finding->edits.size()) continue;
            const std::vector<CueShown> promised = Shown(finding->promised);
            expected.insert(expected.end(), promised.begin(), promised.end());
        }
        current = DiagnoseWebVtt(doc.bytes());
        // The first part of the verify step: the cues before and the cues
        // promised, each once, and no other.
        std::vector<CueShown> found = Shown(current.cues);
        // Promised cues were added at the end, so both lists are sorted to compare content without
        // regard to order. Duplicates still have to match in number.
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        // With 10 cues shown before and 2 promised, finding 11 stops the repair. The document and
        // the applied list keep the state of the failed pass, so callers must look at `refusal`
        // first.
        if (found != expected) {
            r.refusal = "the repairs would show " + std::to_string(found.size()) + " cues, not the " +
                        std::to_string(expected.size()) + " the file shows and the repairs promise";
            return r;
        }
    }
    if (current.cues.empty()) {
        // Nothing to verify: say why the file shows nothing.
        r.refusal = "the file holds no cue";
        // The first finding of severity Error gives the reason; if there is none, the general
        // sentence stays.
        for (const check::webvtt::CheckFinding& f : current.findings) {
            if (f.severity == check::webvtt::Severity::Error) {
                r.refusal = f.message + "; " + f.fix;
                break;
            }
        }
    }
    return r;
}

void CompleteWebVttFindings(const std::string& path, std::string_view bytes, check::webvtt::CheckResult& result,
                            Session* session) {
    // Words the edits before the other findings are added, since those carry no edits and bring
    // their own text.
    for (check::webvtt::CheckFinding& f : result.findings) {
        if (f.edits.empty()) continue;
        std::string fix;
        for (const check::Edit& e : f.edits) fix += (fix.empty() ? "" : "; ") + wording::EditText(e);
        f.fix = fix + " (cuewright fix does this)";
    }
    TimesFindings(bytes, result, session);
    if (check::webvtt::CheckFinding f; InvalidUtf8(path, bytes, result.cues, f)) {
        // Goes before the first finding on a later line, hence after those on the same line, which
        // keeps the line order.
        auto after = std::find_if(result.findings.begin(), result.findings.end(),
                                  [&](const check::webvtt::CheckFinding& g) { return g.line > f.line; });
        result.findings.insert(after, std::move(f));
    }
}

bool IsWebVttName(const std::string& resolved) {
    const subtitles::FormatRow* format = subtitles::FindFormat(resolved);
    // A name that matches no known format gives null and counts as not WebVTT.
    return format != nullptr && format->code == FormatVtt;
}

int CheckWebVtt(const WebVttLoad& load, bool json, Session* session) {
    std::string bytes;
    const check::ReadOutcome read = check::ReadFileBytes(load.resolved, bytes);
    check::webvtt::CheckResult result;
    bool diagnosed = false;
    if (read == check::ReadOutcome::Read) {
        // A file in UTF-16 or UTF-32 is diagnosed as the UTF-8 that fix
        // makes of it, as a SubRip file is.
        bool mark = false;
        const check::Encoding wide = check::WideEncoding(bytes, mark);
        std::string utf8, problem;
        // If the conversion fails, the original bytes are diagnosed as they are and no finding
        // about the encoding is added.
        const bool decoded = wide != check::Encoding::None && WideToUtf8(bytes, wide, mark, utf8, problem);
        // From here on, line numbers, excerpts and edits refer to the converted text.
        if (decoded) bytes = std::move(utf8);
        const std::string text = subtitles::UniformText(bytes);
        result = check::webvtt::Diagnose(text, bytes);
        diagnosed = true;
        CompleteWebVttFindings(load.resolved, bytes, result, session);
        // What fix does with the file, where it has something to do: fix's
        // own repair step, so that check names as fix's exactly its repairs.
        const bool repairs = std::any_of(result.findings.begin(), result.findings.end(),
                                         [](const check::webvtt::CheckFinding& f) { return !f.edits.empty(); });
        std::string refusal;
        // Converted text goes through the repair step even without edits, because the conversion
        // is itself work for `fix` and may be refused.
        if (repairs || decoded) {
            WebVttRepair repair = RepairWebVtt(bytes);
            // fix's read step refuses what holds no text.
            if (const std::string problem = ContentProblem(bytes); !problem.empty()) repair.refusal = problem;
            NameFixRepairs(result, repair);
            refusal = repair.refusal;
        }
        if (decoded) {
            check::webvtt::CheckFinding f;
            f.kind = wide == check::Encoding::Utf16LE || wide == check::Encoding::Utf16BE ? "utf-16" : "utf-32";
            f.severity = check::webvtt::Severity::Error;
            f.line = 1;
            f.message = wording::WideEncodingText(wide, mark) + "; WebVTT is UTF-8 only" +
                        (result.findings.empty() ? "" : "; the findings below are of the text converted to UTF-8");
            f.effect =
                "the actor reads the bytes as UTF-8: it finds no signature, shows nothing and publishes "
                "error " +
                std::to_string(load.error);
            f.fix = "convert it to UTF-8 (cuewright fix does this)";
            if (!refusal.empty()) MarkRefused(f.fix, refusal);
            result.findings.insert(result.findings.begin(), std::move(f));
        }
    } else {
        // The only finding of a file that could not be read. Its line stays 0, so the text report
        // prints no line number.
        check::webvtt::CheckFinding f;
        f.kind = read == check::ReadOutcome::TooLarge ? "file-too-large" : "unreadable";
        f.severity = check::webvtt::Severity::Error;
        f.message = read == check::ReadOutcome::TooLarge ? "the file is larger than the actor loads (1 GiB)"
                                                         : "the file cannot be read";
        f.effect = "the actor publishes error " + std::to_string(load.error);
        f.fix = read == check::ReadOutcome::TooLarge ? "split the file" : "check the path and its permissions";
        result.findings.push_back(f);
    }
    std::size_t errors = 0, warnings = 0, notes = 0;
    for (const check::webvtt::CheckFinding& f : result.findings) {
        (f.severity == check::webvtt::Severity::Error     ? errors
         : f.severity == check::webvtt::Severity::Warning ? warnings
                                                          : notes)++;
    }
    // Counts are compared only if the file was read and the actor reported no error; otherwise a
    // difference would say nothing about the check.
    if (diagnosed && load.error == cuewright::kErrorNone &&
        static_cast<std::size_t>(load.count) != result.cues.size()) {
        check::webvtt::CheckFinding f;
        f.kind = "count-mismatch";
        f.severity = check::webvtt::Severity::Error;
        f.message = "the actor loads " + std::to_string(load.count) + " cues, the check finds " +
                    std::to_string(result.cues.size());
        f.effect = "the check's findings may not match what the actor shows";
        f.fix = "report this file: the two should never differ";
        // Added after the tally, so it raises `errors` itself, and in time to affect the status
        // below.
        result.findings.push_back(f);
        ++errors;
    }
    // An error from the actor decides first, whatever the tallies are. After that one warning is
    // enough for kExitCheckWarnings, while notes alone still give kExitOk.
    const int status = load.error != cuewright::kErrorNone ? kExitCheckActorError
                       : errors + warnings > 0             ? kExitCheckWarnings
                                                           : kExitOk;
    if (json) {
        std::string out;
        JsonWriter w(out);
        CheckDocumentStartJson(w, load.file, load.resolved);
        w.key("format");
        w.value("webvtt");
        w.key("actor");
        w.beginObject();
        ActorLoadJson(w, load.count, load.error, load.errorName);
        w.endObject();
        w.key("signature");
        w.value(result.signature);
        // The captions as SubRip's check lists them, with the text the
        // actor publishes for each: the load's, by the format's rule.
        w.key("captions");
        // Null means the file was not diagnosed; an empty array means it was, and no cue was
        // found.
        if (diagnosed) {
            w.beginArray();
            for (const check::webvtt::CheckedCue& c : result.cues) {
                w.beginObject();
                CaptionIdentityJson(w, c.position, c.identifier, subtitles::ClockStamp(c.start, '.'), c.start,
                                    subtitles::ClockStamp(c.end, '.'), c.end);
                w.key("timingLine");
                w.value(c.timingLine);
                w.key("text");
                w.value(c.published);
                w.endObject();
            }
            w.endArray();
        } else {
            w.null();
        }
        w.key("findings");
        w.beginArray();
        for (const check::webvtt::CheckFinding& f : result.findings) {
            FindingStartJson(w, f.kind, check::webvtt::SeverityName(f.severity), f.line, f.lastLine);
            w.key("cue");
            if (f.cue != 0)
                w.value(f.cue);
            else
                w.null();
            w.key("message");
            w.value(f.message);
            FindingRepairJson(w, f.effect, f.fix, f.excerpt, f.edits);
            w.key("captions");
            w.beginArray();
            // Cue numbers count from 1, so 0 or a number past the list gives no reference instead
            // of a bad index.
            if (f.cue != 0 && f.cue <= result.cues.size()) {
                const check::webvtt::CheckedCue& c = result.cues[f.cue - 1];
                CaptionRefJson(w, c.position, c.identifier, subtitles::ClockStamp(c.start, '.'), c.start,
                               subtitles::ClockStamp(c.end, '.'), c.end, c.timingLine);
            }
            for (std::size_t position : f.otherCues) {
                // The same range rule applies to the related cues; one that fails it is passed
                // over and the rest are still listed.
                if (position == 0 || position > result.cues.size()) continue;
                const check::webvtt::CheckedCue& c = result.cues[position - 1];
                CaptionRefJson(w, c.position, c.identifier, subtitles::ClockStamp(c.start, '.'), c.start,
                               subtitles::ClockStamp(c.end, '.'), c.end, c.timingLine);
            }
            w.endArray();
            w.endObject();
        }
        w.endArray();
        CheckDocumentEndJson(w, errors, warnings, notes, status);
        std::cout << out;
    } else {
        std::cout << "check " << ForTerminal(load.file) << '\n';
        if (load.resolved != load.file) std::cout << "  opens  " << ForTerminal(load.resolved) << '\n';
        std::cout << "  actor  count " << load.count << ", error " << load.error << " (" << load.errorName << ")\n";
        // The summary is left out if the file has no signature, as its cue count would then
        // describe nothing the actor shows.
        if (diagnosed && result.signature) {
            std::cout << "  " << result.cues.size() << (result.cues.size() == 1 ? " cue" : " cues") << " in the file";
            if (!result.cues.empty()) {
                // Prints the start of the first listed cue and the end of the last listed one,
                // which need not be the earliest and latest times if cues are out of order.
                std::cout << ", " << subtitles::ClockStamp(result.cues.front().start, '.') << " to "
                          << subtitles::ClockStamp(result.cues.back().end, '.');
            }
            std::cout << '\n';
        }
        for (const check::webvtt::CheckFinding& f : result.findings) {
            std::cout << '\n' << ForTerminal(load.file) << ':';
            if (f.line != 0) std::cout << f.line << ':';
            std::cout << ' ' << check::webvtt::SeverityName(f.severity) << ": " << ForTerminal(f.message) << " ["
                      << f.kind << "]\n";
            if (!f.excerpt.empty()) std::cout << "    line:   " << ForTerminal(f.excerpt) << '\n';
            std::cout << "    effect: " << ForTerminal(f.effect) << '\n';
            std::cout << "    fix:    " << ForTerminal(f.fix) << '\n';
        }
        std::cout << '\n' << CheckTally(errors, warnings, notes, status) << '\n';
    }
    std::cout.flush();
    return status;
}

}  // namespace cli
