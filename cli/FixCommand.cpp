// `cuewright fix`: applies the edits of the diagnosis (the same ones `check`
// prints as its fixes), turns the file into UTF-8 first, and proves through
// the module that the result loses nothing before it is written. A WebVTT
// file goes through the same steps with the WebVTT diagnosis (FixWebVtt).
//
// The file is held as lines, each remembering the input line it came from
// (0 for a line that an edit wrote). That origin gives the diff of
// --dry-run in the input's line numbers, and the proof that the caption
// text the repairs did not touch is still caption text, in the same order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "actor/Properties.h"
#include "check/SubRipDiagnostics.h"
#include "check/WebVttDiagnostics.h"
#include "cli/CheckReport.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/EditJson.h"
#include "cli/JsonWriter.h"
#include "cli/RepairSteps.h"
#include "cli/Session.h"
#include "cli/TextEncoding.h"
#include "cli/WebVttCheck.h"
#include "platform/Platform.h"
#include "subtitles/SubtitleFile.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// More passes than a repair needs: a pass's edits may reveal a block whose
// own repair shows in the next diagnosis (a timing line made strict, then
// its missing blank line).
constexpr int kMaxPasses = 4;

// The bytes the lines of a document view: the input it was made of and the
// lines edits wrote, shared by the documents made of one another, so that
// a copy of a document copies no text.
struct LineTexts {
    std::string input;
    std::deque<std::string> written;  // a deque: a text stays where it is as others are added
};

struct Line {
    std::string_view text;  // of the document's LineTexts
    std::string_view end;   // its line end as written ("" for a last line without one)
    std::size_t origin;     // 1-based input line, 0 when an edit wrote it
};

struct Document {
    std::vector<Line> lines;
    std::string_view lineEnd = "\n";  // for lines an edit adds
    std::shared_ptr<LineTexts> texts = std::make_shared<LineTexts>();

    static Document of(std::string bytes, check::ReadingRules rules = check::ReadingRules::native()) {
        Document doc;
        doc.texts->input = std::move(bytes);
        const std::string_view input = doc.texts->input;
        const check::LineMap map = check::LineMap::ofBytes(input, rules);
        doc.lines.reserve(map.lineCount());
        for (std::size_t k = 1; k <= map.lineCount(); ++k) {
            const std::string_view text = map.lineText(k);
            const std::size_t endFrom = map.lineStart(k) + text.size();
            const std::size_t endTo = map.lineStart(k + 1);
            doc.lines.push_back(Line{text, input.substr(endFrom, endTo - endFrom), k});
        }
        for (const Line& line : doc.lines) {
            if (!line.end.empty()) {
                doc.lineEnd = line.end;
                break;
            }
        }
        return doc;
    }

    // The input the document was made of.
    const std::string& input() const { return texts->input; }

    // A line's text that an edit writes, kept with the document's texts.
    std::string_view keep(std::string text) {
        texts->written.push_back(std::move(text));
        return texts->written.back();
    }

    std::string bytes() const {
        std::size_t size = 0;
        for (const Line& line : lines) size += line.text.size() + line.end.size();
        std::string out;
        out.reserve(size);
        for (const Line& line : lines) {
            out += line.text;
            out += line.end;
        }
        return out;
    }
};

struct Applied {
    std::string kind;
    std::size_t line;  // in the file as it was at that pass
    check::Edit edit;
    int pass = 0;  // 1 for the edits of the input's own diagnosis; 0 for no pass of edits
};

// A diagnosis with the loader's text its captions view, kept with it
// however often it is copied.
struct Diagnosed : check::Diagnosis {
    std::shared_ptr<const std::string> text;
};

Diagnosed Diagnose(const std::string& bytes) {
    auto text = std::make_shared<const std::string>(check::LoaderText(bytes, check::ReadingRules::native()));
    check::DiagnosisInput input;
    input.text = *text;
    input.bytes = bytes;
    return Diagnosed{check::Diagnose(input), std::move(text)};
}

// The same, held where the repair's steps share it.
std::shared_ptr<const Diagnosed> DiagnoseShared(const std::string& bytes) {
    return std::make_shared<const Diagnosed>(Diagnose(bytes));
}

// Applies the edits of one diagnosis, from the bottom of the file up so
// that the line numbers above stay valid; an edit that touches lines an
// applied one changed waits for the next pass.
//
// `rewritten` marks the input lines an edit replaced; `promised` counts the
// blocks the repairs make loadable (near misses of the timing line that
// did not load), which the module must then load.
std::size_t ApplyEdits(const check::Diagnosis& diagnosis, int pass, Document& doc, std::vector<Applied>& applied,
                       std::vector<bool>& rewritten, std::size_t& promised) {
    struct Pending {
        const check::Finding* finding;
        const check::Edit* edit;
    };
    std::vector<Pending> pending;
    for (const check::Finding& f : diagnosis.findings) {
        for (const check::Edit& e : f.edits) pending.push_back({&f, &e});
    }
    // Lower down first; at one line, a replacement before an insertion.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        if (a.edit->firstLine != b.edit->firstLine) return a.edit->firstLine > b.edit->firstLine;
        return a.edit->lastLine > b.edit->lastLine;
    });
    // Which edits apply: from the bottom up, each above the lines changed
    // so far (those below it do not move the lines it names).
    const std::size_t lineCount = doc.lines.size();
    std::size_t limit = lineCount + 1;  // the first line changed so far
    std::size_t count = 0;
    std::vector<const check::Edit*> accepted;
    std::map<const check::Finding*, std::size_t> appliedOf;  // edits applied, by finding
    for (const Pending& p : pending) {
        const check::Edit& e = *p.edit;
        const bool insertion = e.lastLine + 1 == e.firstLine;
        if (e.firstLine == 0 || e.firstLine > lineCount + 1) continue;
        if (insertion ? e.firstLine > limit : e.lastLine >= limit || e.lastLine > lineCount) continue;
        accepted.push_back(&e);
        limit = e.firstLine;
        applied.push_back(Applied{KindName(p.finding->kind), p.finding->line, e, pass});
        ++count;
        ++appliedOf[p.finding];
    }
    // Then the document in one pass from the top.
    std::vector<Line> lines;
    lines.reserve(lineCount + accepted.size());
    std::size_t next = 1;  // the next line of the document to keep
    for (auto it = accepted.rbegin(); it != accepted.rend(); ++it) {
        const check::Edit& e = **it;
        for (; next < e.firstLine; ++next) lines.push_back(doc.lines[next - 1]);
        std::string_view lastEnd = doc.lineEnd;
        if (e.lastLine + 1 != e.firstLine) {
            lastEnd = doc.lines[e.lastLine - 1].end;
            for (std::size_t k = e.firstLine; k <= e.lastLine; ++k) {
                if (doc.lines[k - 1].origin != 0) rewritten[doc.lines[k - 1].origin] = true;
            }
            next = e.lastLine + 1;
        }
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            lines.push_back(Line{doc.keep(e.lines[i]), i + 1 == e.lines.size() ? lastEnd : doc.lineEnd, 0});
        }
    }
    for (; next <= lineCount; ++next) lines.push_back(doc.lines[next - 1]);
    doc.lines = std::move(lines);
    for (const auto& [finding, edits] : appliedOf) {
        if (finding->kind == check::Kind::NearMissTiming &&
            finding->as<check::NearMiss>().fate != check::Fate::LoadsAsRead && edits == finding->edits.size()) {
            ++promised;
        }
    }
    return count;
}

// The lines of caption text in the document that come from input lines (by
// origin), in file order: the repairs must keep them all as caption text.
// The texts are views of the document's lines.
std::vector<std::pair<std::size_t, std::string_view>> CaptionLinesKept(const check::Diagnosis& d,
                                                                       const std::vector<Line>& lines) {
    std::vector<std::pair<std::size_t, std::string_view>> kept;
    auto keep = [&](std::size_t from, std::size_t to) {
        for (std::size_t line = from; line <= to && line <= lines.size(); ++line) {
            const Line& l = lines[line - 1];
            if (l.origin != 0 && !l.text.empty()) kept.emplace_back(l.origin, l.text);
        }
    };
    for (const check::Caption& c : d.captions) keep(c.timingLine + 1, c.lastLine);
    // The text of a block the loader does not recognise is caption text as
    // its author meant it, wherever the loader puts it.
    for (const check::Finding& f : d.findings) {
        if (f.kind == check::Kind::NearMissTiming && f.as<check::NearMiss>().fate != check::Fate::LoadsAsRead)
            keep(f.line + 1, f.lastLine);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// The lines of each caption's block, [first, last) as 0-based indexes into
// the document: from its index line to the next block's index line.
std::vector<std::pair<std::size_t, std::size_t>> BlockRanges(const check::Diagnosis& d, const Document& doc) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        const std::size_t first = d.captions[k].indexLine - 1;
        const std::size_t last = k + 1 < d.captions.size() ? d.captions[k + 1].indexLine - 1 : doc.lines.size();
        ranges.emplace_back(first, last);
    }
    return ranges;
}

// A block ends with a blank line before another follows.
void EndWithBlankLine(std::vector<Line>& block, std::string_view lineEnd) {
    if (block.empty()) return;
    if (block.back().end.empty()) block.back().end = lineEnd;
    if (!block.back().text.empty()) block.push_back(Line{"", lineEnd, 0});
}

// Stable, by start time: the blocks reordered, what stands before the
// first block left in place.
bool SortByStart(const check::Diagnosis& d, Document& doc) {
    if (d.captions.empty()) return false;
    const auto ranges = BlockRanges(d, doc);
    std::vector<std::size_t> order(d.captions.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return d.captions[a].start < d.captions[b].start; });
    if (std::is_sorted(order.begin(), order.end())) return false;
    std::vector<Line> lines(doc.lines.begin(), doc.lines.begin() + static_cast<std::ptrdiff_t>(ranges[0].first));
    for (std::size_t n = 0; n < order.size(); ++n) {
        const auto [first, last] = ranges[order[n]];
        std::vector<Line> block(doc.lines.begin() + static_cast<std::ptrdiff_t>(first),
                                doc.lines.begin() + static_cast<std::ptrdiff_t>(last));
        if (n + 1 < order.size()) EndWithBlankLine(block, doc.lineEnd);
        lines.insert(lines.end(), block.begin(), block.end());
    }
    doc.lines = std::move(lines);
    return true;
}

// Index lines 1, 2, 3, ... in file order.
std::size_t Renumber(const check::Diagnosis& d, Document& doc) {
    std::size_t changed = 0;
    for (const check::Caption& c : d.captions) {
        Line& line = doc.lines[c.indexLine - 1];
        const std::string number = std::to_string(c.position);
        if (line.text != number) line = Line{doc.keep(number), line.end, 0}, ++changed;
    }
    return changed;
}

// Captions with the same start and end become the first of them, the
// texts one below the other; a text that is there already (check::SameText)
// is not written again, since the actor showed it once. Returns how many
// captions were merged away.
std::size_t MergeSameTimes(const check::Diagnosis& d, Document& doc, std::vector<bool>& rewritten) {
    const auto ranges = BlockRanges(d, doc);
    // Each caption goes into the first one with its times.
    std::vector<std::size_t> into(d.captions.size());
    std::map<std::pair<long, long>, std::size_t> firstWithTimes;
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        into[k] = firstWithTimes.try_emplace({d.captions[k].start, d.captions[k].end}, k).first->second;
    }
    std::vector<std::vector<Line>> extra(d.captions.size());
    std::vector<std::vector<std::size_t>> texts(d.captions.size());  // the captions whose text each holds
    std::size_t merged = 0;
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        if (into[k] == k) {
            texts[k].push_back(k);
            continue;
        }
        ++merged;
        std::vector<std::size_t>& held = texts[into[k]];
        if (std::any_of(held.begin(), held.end(),
                        [&](std::size_t t) { return check::SameText(d.captions[t], d.captions[k]); })) {
            // Its lines go; the same lines stay in the caption it joins.
            for (std::size_t line = d.captions[k].timingLine; line < ranges[k].second; ++line) {
                if (doc.lines[line].origin != 0) rewritten[doc.lines[line].origin] = true;
            }
            continue;
        }
        held.push_back(k);
        for (std::size_t line = d.captions[k].timingLine; line < ranges[k].second; ++line) {
            if (!doc.lines[line].text.empty()) extra[into[k]].push_back(doc.lines[line]);
        }
    }
    if (merged == 0) return 0;
    std::vector<Line> lines(doc.lines.begin(), doc.lines.begin() + static_cast<std::ptrdiff_t>(ranges[0].first));
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        if (into[k] != k) continue;
        const auto [first, last] = ranges[k];
        std::vector<Line> block(doc.lines.begin() + static_cast<std::ptrdiff_t>(first),
                                doc.lines.begin() + static_cast<std::ptrdiff_t>(d.captions[k].lastLine));
        for (Line& line : extra[k]) {
            if (block.back().end.empty()) block.back().end = doc.lineEnd;
            block.push_back(line);
        }
        // What followed the caption's last line (blank lines) stays.
        block.insert(block.end(), doc.lines.begin() + static_cast<std::ptrdiff_t>(d.captions[k].lastLine),
                     doc.lines.begin() + static_cast<std::ptrdiff_t>(last));
        lines.insert(lines.end(), block.begin(), block.end());
    }
    doc.lines = std::move(lines);
    return merged;
}

// A unified diff (no context lines) of the input's lines and the repaired
// ones, with the input's line numbers. Each line keeps its own line end
// (CR bytes included), so that the diff applies to the file as it is.
std::string Diff(const std::string& name, const Document& input, const Document& output) {
    std::string out = "--- " + name + "\n+++ " + name + " (repaired)\n";
    auto line = [&](char sign, const Line& l) {
        out += sign;
        out += l.text;
        out += l.end.empty() ? std::string_view("\n\\ No newline at end of file\n") : l.end;
    };
    std::size_t in = 1;  // next input line
    std::size_t at = 0;  // index into output lines
    // Lines that --sort moved up show as removed and added again.
    std::vector<Line> lines = output.lines;
    std::size_t anchored = 0;
    for (Line& l : lines) {
        if (l.origin != 0 && l.origin <= anchored) l.origin = 0;
        if (l.origin != 0) anchored = l.origin;
    }
    while (at < lines.size() || in <= input.lines.size()) {
        // A kept line whose line end changed is a change too.
        if (at < lines.size() && lines[at].origin == in && lines[at].end == input.lines[in - 1].end) {
            ++in, ++at;
            continue;
        }
        // A hunk: input lines up to the next kept one, output lines up to it.
        const std::size_t hunkIn = in;
        const std::size_t hunkOut = at + 1;
        std::size_t stop = at;
        if (stop < lines.size() && lines[stop].origin == in) ++stop;  // the line end only
        while (stop < lines.size() && lines[stop].origin == 0) ++stop;
        std::size_t nextKept = stop < lines.size() ? lines[stop].origin : input.lines.size() + 1;
        if (nextKept < hunkIn) nextKept = hunkIn;
        const std::size_t removed = nextKept - hunkIn;
        const std::size_t added = stop - at;
        out += "@@ -" + std::to_string(removed == 0 ? hunkIn - 1 : hunkIn) + "," + std::to_string(removed) + " +" +
               std::to_string(added == 0 ? hunkOut - 1 : hunkOut) + "," + std::to_string(added) + " @@\n";
        for (std::size_t k = hunkIn; k < nextKept; ++k) line('-', input.lines[k - 1]);
        for (std::size_t k = at; k < stop; ++k) line('+', lines[k]);
        in = nextKept;
        at = stop;
    }
    return out;
}

// A refusal: nothing written. With --json, the reason as JSON too.
int Refuse(const FixOptions& options, const std::string& reason) {
    if (options.json) {
        std::string out;
        JsonWriter json(out);
        json.beginObject();
        json.key("file");
        json.value(options.file);
        json.key("refused");
        json.value(reason);
        json.key("written");
        json.null();
        json.key("exitStatus");
        json.value(static_cast<int>(kExitFixRefused));
        json.endObject();
        std::cout << out;
        std::cout.flush();
    }
    // A reason of several lines (the choices of an encoding) ends the message.
    const std::size_t cut = reason.find('\n');
    std::cerr << "cuewright fix: " << reason.substr(0, cut) << "; nothing written\n";
    if (cut != std::string::npos) std::cerr << reason.substr(cut + 1) << '\n';
    return kExitFixRefused;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::equivalent(fs::path(a), fs::path(b), error)) return true;
    return fs::absolute(fs::path(a), error).lexically_normal() == fs::absolute(fs::path(b), error).lexically_normal();
}

// What the diagnose and apply steps make of the decoded text.
struct Repair {
    Document before;  // the decoded input
    // Its diagnosis; `current` is the same one until an edit changes the text.
    std::shared_ptr<const Diagnosed> start;
    Document doc;                              // the repaired text
    std::shared_ptr<const Diagnosed> current;  // its diagnosis
    std::vector<Applied> applied;
    std::vector<bool> rewritten;  // by input line: an edit replaced it
    std::size_t promised = 0;     // captions the module must load
};

// The diagnose and apply steps: the edits of the diagnosis, pass after
// pass, then the repairs asked for (merging, order, numbering).
Repair DiagnoseAndApply(std::string utf8, const FixOptions& options) {
    Repair r;
    // The lines view the text, which the documents keep.
    r.before = Document::of(std::move(utf8));
    r.start = DiagnoseShared(r.before.input());
    r.doc = r.before;
    r.current = r.start;
    r.rewritten.assign(r.before.lines.size() + 1, false);
    r.promised = r.start->captions.size();
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (ApplyEdits(*r.current, pass + 1, r.doc, r.applied, r.rewritten, r.promised) == 0) break;
        r.current = DiagnoseShared(r.doc.bytes());
    }
    if (options.mergeSameTimes) {
        const std::size_t merged = MergeSameTimes(*r.current, r.doc, r.rewritten);
        r.promised -= std::min(r.promised, merged);
        if (merged > 0) r.applied.push_back(Applied{"merge-same-times", 0, {}});
        r.current = DiagnoseShared(r.doc.bytes());
    }
    if (options.sort && SortByStart(*r.current, r.doc)) {
        r.applied.push_back(Applied{"sort", 0, {}});
        r.current = DiagnoseShared(r.doc.bytes());
    }
    if (options.renumber && Renumber(*r.current, r.doc) > 0) {
        r.applied.push_back(Applied{"renumber", 0, {}});
        r.current = DiagnoseShared(r.doc.bytes());
    }
    return r;
}

#if defined(CUEWRIGHT_FIX_TEST_SEAM)
// The test build's seam: spoil the repair before it is verified, as a
// faulty repair would, to show that verification refuses it.
void SpoilForTest(Repair& r) {
    if (const char* spoil = std::getenv("CUEWRIGHT_FIX_TEST_DROP_LINE")) {
        const std::size_t line = static_cast<std::size_t>(std::strtoul(spoil, nullptr, 10));
        if (line >= 1 && line <= r.doc.lines.size()) {
            r.doc.lines.erase(r.doc.lines.begin() + static_cast<std::ptrdiff_t>(line - 1));
            r.current = DiagnoseShared(r.doc.bytes());
        }
    }
}
#endif

// The first part of the verify step: the caption text the repairs did not
// write is still caption text, in order. "" when it is; else the refusal.
std::string CaptionTextKept(const Repair& r) {
    auto keptBefore = CaptionLinesKept(*r.start, r.before.lines);
    const auto keptAfter = CaptionLinesKept(*r.current, r.doc.lines);
    // Lines an edit rewrote are no longer compared, nor those that are now
    // the index or timing line of a block the repairs made whole, where the
    // input's diagnosis saw that line as one (a line of text that became an
    // index line is text lost).
    std::vector<bool> survives(r.before.lines.size() + 1, true);
    for (std::size_t o = 1; o < r.rewritten.size(); ++o) survives[o] = !r.rewritten[o];
    std::vector<bool> blockLine(r.before.lines.size() + 1, false);
    for (const check::Caption& c : r.start->captions) {
        for (std::size_t line : {c.indexLine, c.timingLine}) blockLine[line] = true;
    }
    for (const check::Finding& f : r.start->findings) {
        if (f.kind != check::Kind::NearMissTiming || f.line >= blockLine.size()) continue;
        blockLine[f.line] = true;
        blockLine[f.as<check::NearMiss>().blockLine] = true;
    }
    for (const check::Caption& c : r.current->captions) {
        for (std::size_t line : {c.indexLine, c.timingLine}) {
            if (line < 1 || line > r.doc.lines.size()) continue;
            const std::size_t o = r.doc.lines[line - 1].origin;
            if (o < blockLine.size() && blockLine[o]) survives[o] = false;
        }
    }
    keptBefore.erase(
        std::remove_if(keptBefore.begin(), keptBefore.end(), [&](const auto& l) { return !survives[l.first]; }),
        keptBefore.end());
    // An index line the repairs made is a line of digits alone: digits cut
    // off the end of a line of text ("Call 911") would leave the stage.
    std::vector<bool> indexBefore(r.before.lines.size() + 1, false);
    for (const check::Caption& c : r.start->captions) indexBefore[c.indexLine] = true;
    for (const check::Caption& c : r.current->captions) {
        if (c.indexLine < 1 || c.indexLine > r.doc.lines.size()) continue;
        const std::size_t o = r.doc.lines[c.indexLine - 1].origin;
        std::string_view text = r.doc.lines[c.indexLine - 1].text;
        if (c.indexLine == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        if (o != 0 && !indexBefore[o] && text != c.index) {
            return "the repair would take the digits of line " + std::to_string(o) + " (\"" +
                   std::string(r.doc.lines[c.indexLine - 1].text) + "\") out of the captions, as an index";
        }
    }
    // Lines that were absorbed into another caption may now stand in a
    // caption of their own: compare the text, wherever it stands.
    std::vector<std::pair<std::size_t, std::string_view>> missing;
    std::set_difference(keptBefore.begin(), keptBefore.end(), keptAfter.begin(), keptAfter.end(),
                        std::back_inserter(missing));
    if (missing.empty()) return "";
    return "the repair would take line " + std::to_string(missing.front().first) + " (\"" +
           std::string(missing.front().second) + "\") out of the captions";
}

// A finding the repairs leave, as fix lists it.
struct Remaining {
    std::string kind;
    std::size_t line;
    std::string severity;
};

void PrintJson(std::ostream& to, const FixOptions& options, const std::string& written,
               const std::vector<Applied>& applied, const std::vector<Remaining>& remaining, int status,
               const std::string* diff) {
    std::string out;
    JsonWriter json(out);
    json.beginObject();
    json.key("file");
    json.value(options.file);
    WrittenJson(json, written);
    json.key("applied");
    json.beginArray();
    for (const Applied& a : applied) {
        json.beginObject();
        json.key("kind");
        json.value(a.kind);
        json.key("line");
        json.value(a.line);
        json.key("pass");
        json.value(a.pass);
        EditMembersJson(json, a.edit);
        json.endObject();
    }
    json.endArray();
    json.key("remaining");
    json.beginArray();
    for (const Remaining& f : remaining) {
        json.beginObject();
        json.key("kind");
        json.value(f.kind);
        json.key("line");
        json.value(f.line);
        json.key("severity");
        json.value(f.severity);
        json.endObject();
    }
    json.endArray();
    if (diff != nullptr) {
        json.key("diff");
        json.value(*diff);
    }
    json.key("exitStatus");
    json.value(status);
    json.endObject();
    to << out;
}

// What the steps before the write made, for the report step.
struct Outcome {
    const Document* before = nullptr;
    const Document* after = nullptr;
    std::string repaired;  // the bytes of `after`
    std::vector<Applied> applied;
    std::vector<Remaining> remaining;  // warnings and errors with no repair
    const Decoded* decoded = nullptr;  // the encoding the input was converted from, if any
};

// The report step, once the result is verified and written: the repaired
// text on standard output (no -o), the diff (--dry-run), and what was done
// and what remains, in words or JSON. Returns the exit status.
int Report(const FixOptions& options, const WriteRequest& request, const std::string& written, const Outcome& o) {
    const std::string from = o.decoded != nullptr ? o.decoded->from : std::string();
    // What was re-encoded: the whole file, or the lines that were not UTF-8.
    std::string which = "whole file";
    if (o.decoded != nullptr && !o.decoded->keptUtf8Lines.empty()) {
        which = "file but for its UTF-8 " + std::string(o.decoded->keptUtf8Lines.size() == 1 ? "line" : "lines");
        for (std::size_t k = 0; k < o.decoded->keptUtf8Lines.size(); ++k) {
            which += (k == 0 ? " " : ", ") + std::to_string(o.decoded->keptUtf8Lines[k]);
        }
    }
    const int status = o.remaining.empty() ? kExitOk : kExitFixRemaining;
    std::string diff;
    if (options.dryRun) {
        if (!from.empty()) diff += "# " + which + " re-encoded from " + from + " to UTF-8\n";
        if (o.repaired != o.before->bytes()) diff += Diff(options.file, *o.before, *o.after);
    }
    const bool toStandardOutput = !options.dryRun && request.target.empty();
    if (toStandardOutput) {
#if defined(_WIN32)
        std::cout.flush();
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        std::cout << o.repaired;
    } else if (options.dryRun && !options.json) {
        std::cout << diff;
    }
    std::cout.flush();
    if (options.json) {
        // The JSON goes to standard error where the repaired text takes the output.
        PrintJson(toStandardOutput ? std::cerr : std::cout, options, written, o.applied, o.remaining, status,
                  options.dryRun ? &diff : nullptr);
        std::cout.flush();
        return status;
    }
    std::cerr << "cuewright fix: " << o.applied.size() << (o.applied.size() == 1 ? " repair" : " repairs");
    if (!from.empty()) {
        std::cerr << " (the " << which << " re-encoded from " << from << " to UTF-8";
        if (o.decoded->confidence != 0) {
            std::cerr << "; it ";
            if (o.decoded->runnerUp.empty()) {
                std::cerr << "is the only candidate that reads the file";
            } else {
                std::cerr << "scores " << o.decoded->confidence << "% above " << o.decoded->runnerUp
                          << ", the next candidate";
            }
        }
        std::cerr << ")";
    }
    if (!written.empty()) std::cerr << ", written to " << written;
    if (options.inPlace && written.empty() && !options.dryRun) std::cerr << "; the file needs none, nothing written";
    std::cerr << '\n';
    std::map<std::string, std::size_t> listed;
    for (const Remaining& f : o.remaining) {
        if (++listed[f.kind] > kShownPerKind) continue;
        std::cerr << "  not repaired: line " << f.line << ", " << f.kind << " (see cuewright check)\n";
    }
    for (const auto& [kind, count] : listed) {
        if (count > kShownPerKind) {
            std::cerr << "  not repaired: " << count - kShownPerKind << " more " << kind << '\n';
        }
    }
    return status;
}

// The cues of a WebVTT diagnosis as what they show when: the times and
// the text.
using CueShown = std::tuple<long, long, std::string>;

std::vector<CueShown> Shown(const std::vector<check::webvtt::CheckedCue>& cues) {
    std::vector<CueShown> out;
    out.reserve(cues.size());
    for (const check::webvtt::CheckedCue& c : cues) out.emplace_back(c.start, c.end, c.shown);
    return out;
}

check::webvtt::CheckResult DiagnoseWebVtt(const std::string& bytes) {
    return check::webvtt::Diagnose(subtitles::UniformText(bytes), bytes);
}

// `fix FILE.vtt`: the same steps, with the WebVTT diagnosis. Its edits are
// applied pass after pass (a signature repaired shows the cues, whose own
// repairs the next pass makes); after each pass the file must show every
// cue it showed before and each cue the repairs promise, no other, and the
// module must then show each of them.
int FixWebVtt(const CommonOptions& common, const FixOptions& options, const std::string& bytes) {
    if (options.encoding || options.sort || options.renumber || options.mergeSameTimes) {
        return Refuse(options,
                      "--encoding, --sort, --renumber and --merge-same-times are for SubRip files; a "
                      "WebVTT file is UTF-8 by its rules");
    }
    // Decode: WebVTT is UTF-8 (the module shows a byte that is no UTF-8 as
    // U+FFFD), so no 8-bit text is converted; UTF-16 and UTF-32, which the
    // module cannot read at all, are converted to UTF-8 as for SubRip.
    Decoded decoded;
    std::vector<Applied> applied;
    bool mark = false;
    if (check::WideEncoding(bytes, mark) != check::Encoding::None) {
        std::string problem;
        if (!DecodeInput(bytes, std::nullopt, decoded, problem)) return Refuse(options, problem);
        applied.push_back(Applied{decoded.from.rfind("UTF-32", 0) == 0 ? "utf-32" : "utf-16", 1, {}});
    } else {
        decoded.utf8 = bytes;
    }
    const Document before = Document::of(decoded.utf8, check::ReadingRules{});
    Document doc = before;
    check::webvtt::CheckResult current = DiagnoseWebVtt(decoded.utf8);
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        // Apply: from the bottom up, an edit above the lines changed so far.
        struct Pending {
            const check::webvtt::CheckFinding* finding;
            const check::Edit* edit;
        };
        std::vector<Pending> pending;
        for (const check::webvtt::CheckFinding& f : current.findings) {
            for (const check::Edit& e : f.edits) pending.push_back({&f, &e});
        }
        if (pending.empty()) break;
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
                lines.push_back(Line{doc.keep(e.lines[i]),
                                     i + 1 == e.lines.size() ? doc.lines[e.lastLine - 1].end : doc.lineEnd, 0});
            }
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(e.firstLine - 1),
                            doc.lines.begin() + static_cast<std::ptrdiff_t>(e.lastLine));
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(e.firstLine - 1), lines.begin(),
                             lines.end());
            limit = e.firstLine;
            applied.push_back(Applied{p.finding->kind, p.finding->line, e, pass});
            ++editsApplied[p.finding];
        }
        for (const auto& [finding, count] : editsApplied) {
            if (count != finding->edits.size()) continue;
            const std::vector<CueShown> promised = Shown(finding->promised);
            expected.insert(expected.end(), promised.begin(), promised.end());
        }
        current = DiagnoseWebVtt(doc.bytes());
        // The first part of the verify step: the cues before and the cues
        // promised, each once, and no other.
        std::vector<CueShown> found = Shown(current.cues);
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        if (found != expected) {
            return Refuse(options, "the repairs would show " + std::to_string(found.size()) + " cues, not the " +
                                       std::to_string(expected.size()) + " the file shows and the repairs promise");
        }
    }
    if (current.cues.empty()) {
        // Nothing to verify: say why the file shows nothing.
        for (const check::webvtt::CheckFinding& f : current.findings) {
            if (f.severity == check::webvtt::Severity::Error) return Refuse(options, f.message + "; " + f.fix);
        }
        return Refuse(options, "the file holds no cue");
    }
    // What the module must show: the cues the repairs were just proven to
    // give, as the actor publishes their text.
    const std::vector<LoadedCaption> promised = ReadWebVttCaptions(subtitles::UniformText(doc.bytes()));
#if defined(CUEWRIGHT_FIX_TEST_SEAM)
    // The test build's seam: spoil the repair after its promise is made.
    if (const char* spoil = std::getenv("CUEWRIGHT_FIX_TEST_DROP_LINE")) {
        const std::size_t line = static_cast<std::size_t>(std::strtoul(spoil, nullptr, 10));
        if (line >= 1 && line <= doc.lines.size())
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(line - 1));
    }
#endif
    const std::string repaired = doc.bytes();
    WriteRequest request;
    request.target = options.inPlace ? options.file : options.output.value_or("");
    request.inPlace = options.inPlace;
    request.originalBytes = bytes;
    request.dryRun = options.dryRun;
    request.suffix = ".vtt";
    std::string written, problem;
    const bool ok = WriteVerified(
        request, repaired,
        [&](const std::string& path, std::string& why) {
            if (VerifyWebVttThroughModule(common, path, promised, promised.size(), why)) return true;
            why = "the repaired file fails verification: " + why;
            return false;
        },
        written, problem);
    if (!ok) return Refuse(options, problem);
    Outcome outcome;
    outcome.before = &before;
    outcome.after = &doc;
    outcome.repaired = repaired;
    outcome.applied = std::move(applied);
    outcome.decoded = &decoded;
    for (const check::webvtt::CheckFinding& f : current.findings) {
        if (f.severity != check::webvtt::Severity::Note) {
            outcome.remaining.push_back(Remaining{f.kind, f.line, check::webvtt::SeverityName(f.severity)});
        }
    }
    return Report(options, request, written, outcome);
}

}  // namespace

int Fix(const CommonOptions& common, const FixOptions& given) {
    if (given.output && given.inPlace) return UsageError("fix takes -o or --in-place, not both");
    FixOptions options = given;
    const std::optional<std::string> file = ResolveThroughModule(common, given.file);
    if (!file) return kExitModuleMissing;
    options.file = *file;
    if (options.output && SameFile(*options.output, options.file)) {
        return Refuse(options, "-o names the input file; use --in-place to replace it");
    }
    const std::string original = options.file + ".orig";
    std::error_code error;
    if (options.inPlace && fs::exists(fs::symlink_status(fs::path(original), error))) {
        return Refuse(options, original + " exists already; move it away first");
    }
    std::string problem;

    // Read.
    std::string bytes;
    if (!ReadInput(options.file, bytes, problem)) return Refuse(options, problem);
    if (IsWebVttName(options.file)) return FixWebVtt(common, options, bytes);

    // Decode: everything after works on UTF-8.
    Decoded decoded;
    if (!DecodeInput(bytes, options.encoding, decoded, problem)) return Refuse(options, problem);
    std::vector<Applied> encodingApplied;
    if (!decoded.from.empty()) {
        const bool utf32 = decoded.from.rfind("UTF-32", 0) == 0;
        encodingApplied.push_back(Applied{decoded.wide ? (utf32 ? "utf-32" : "utf-16") : "invalid-utf-8", 1, {}});
    }

    // Diagnose and apply.
    Repair repair = DiagnoseAndApply(std::move(decoded.utf8), options);
    repair.applied.insert(repair.applied.begin(), encodingApplied.begin(), encodingApplied.end());
#if defined(CUEWRIGHT_FIX_TEST_SEAM)
    SpoilForTest(repair);
#endif
    const std::string repaired = repair.doc.bytes();
    // No caption before or after: nothing the module could verify, and no
    // repair that fails.
    if (repair.current->captions.empty()) return Refuse(options, std::string(kNoCaptionBlock));

    // Verify (the caption text kept, then the load through the module) and write.
    problem = CaptionTextKept(repair);
    if (!problem.empty()) return Refuse(options, problem);
    WriteRequest request;
    request.target = options.inPlace ? options.file : options.output.value_or("");
    request.inPlace = options.inPlace;
    request.originalBytes = bytes;
    request.dryRun = options.dryRun;
    std::string written;
    const bool ok = WriteVerified(
        request, repaired,
        [&](const std::string& path, std::string& why) {
            if (VerifyThroughModule(common, path, *repair.current, repair.promised, why)) return true;
            why = "the repaired file fails verification: " + why;
            return false;
        },
        written, problem);
    if (!ok) return Refuse(options, problem);

    // What remains: warnings and errors with no repair.
    Outcome outcome;
    outcome.before = &repair.before;
    outcome.after = &repair.doc;
    outcome.repaired = repaired;
    outcome.applied = std::move(repair.applied);
    outcome.decoded = &decoded;
    for (const check::Finding& f : repair.current->findings) {
        if (f.severity != check::Severity::Note) {
            outcome.remaining.push_back(Remaining{KindName(f.kind), f.line, SeverityName(f.severity)});
        }
    }
    return Report(options, request, written, outcome);
}

int FixCommand(const Invocation& invocation) {
    FixOptions fix;
    // -o takes the next word; the rest is the one file.
    std::vector<std::string> files;
    for (std::size_t i = 0; i < invocation.positional.size(); ++i) {
        if (invocation.positional[i] == "-o") {
            if (i + 1 >= invocation.positional.size()) return UsageError("-o needs a value");
            fix.output = invocation.positional[++i];
        } else {
            files.push_back(invocation.positional[i]);
        }
    }
    if (files.size() != 1) return UsageError("fix needs exactly one FILE");
    fix.file = files[0];
    fix.inPlace = invocation.has("--in-place");
    fix.dryRun = invocation.has("--dry-run");
    fix.json = invocation.has("--json");
    fix.renumber = invocation.has("--renumber");
    fix.sort = invocation.has("--sort");
    fix.mergeSameTimes = invocation.has("--merge-same-times");
    for (const auto& [name, value] : invocation.valued) {
        if (name == "--encoding") fix.encoding = value;
    }
    return Fix(invocation.common, fix);
}

}  // namespace cli
