#include "cli/SubRipRepair.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "cli/CheckReport.h"
#include "cli/ExpectedCaptions.h"
#include "cli/InputReading.h"

namespace cli {
namespace {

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
    if (accepted.empty()) return 0;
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

// The lines of caption text in a document of `lineCount` lines, as the
// diagnosis `d` of it reads them, in file order, each once: the repairs
// must keep them all as caption text.
std::vector<std::size_t> CaptionLines(const check::Diagnosis& d, std::size_t lineCount) {
    std::vector<std::size_t> lines;
    auto keep = [&](std::size_t from, std::size_t to) {
        for (std::size_t line = from; line <= to && line <= lineCount; ++line) lines.push_back(line);
    };
    for (const check::Caption& c : d.captions) keep(c.timingLine + 1, c.lastLine);
    // The text of a block the loader does not recognise is caption text as
    // its author meant it, wherever the loader puts it.
    for (const check::Finding& f : d.findings) {
        if (f.kind == check::Kind::NearMissTiming && f.as<check::NearMiss>().fate != check::Fate::LoadsAsRead)
            keep(f.line + 1, f.lastLine);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// The text of an input line that starts at `start`: up to its line end,
// a CR or an LF however the line ends (check::LineMap::ofBytes).
std::string_view InputLineText(std::string_view input, std::size_t start) {
    const std::size_t end = std::min(input.find_first_of("\r\n", start), input.size());
    return start < input.size() ? input.substr(start, end - start) : std::string_view();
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

// Index lines 1, 2, 3, ... in file order; `renumbered` gets the input
// lines rewritten so.
std::size_t Renumber(const check::Diagnosis& d, Document& doc, std::vector<std::size_t>& renumbered) {
    std::size_t changed = 0;
    for (const check::Caption& c : d.captions) {
        Line& line = doc.lines[c.indexLine - 1];
        const std::string number = std::to_string(c.position);
        if (line.text == number) continue;
        if (line.origin != 0) renumbered.push_back(line.origin);
        line = Line{doc.keep(number), line.end, 0}, ++changed;
    }
    return changed;
}

// Captions with the same start and end become the first of them, the
// texts one below the other; a text that is there already (check::SameText)
// is not written again, since the actor showed it once. Returns how many
// captions were merged away.
std::size_t MergeSameTimes(const check::Diagnosis& d, Document& doc, std::vector<bool>& rewritten) {
    const auto ranges = BlockRanges(d, doc);
    // Each caption goes into the first one with its times; but one whose
    // text runs into the line that holds the next block's index (digits at
    // the end of a line taken as an index), or the caption of that block,
    // shares a line with another, and is neither moved nor merged by lines.
    std::vector<bool> sharesLine(d.captions.size(), false);
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        if (d.captions[k].lastLine > ranges[k].second) {
            sharesLine[k] = true;
            if (k + 1 < d.captions.size()) sharesLine[k + 1] = true;
        }
    }
    std::vector<std::size_t> into(d.captions.size());
    std::map<std::pair<long, long>, std::size_t> firstWithTimes;
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        into[k] =
            sharesLine[k] ? k : firstWithTimes.try_emplace({d.captions[k].start, d.captions[k].end}, k).first->second;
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

}  // namespace

Diagnosed Diagnose(const std::string& bytes) {
    DiagnosedText d = DiagnoseSubRip(bytes);
    return Diagnosed{std::move(d.diagnosis), std::move(d.text)};
}

namespace {

// The same, held where the repair's steps share it.
std::shared_ptr<const Diagnosed> DiagnoseShared(const std::string& bytes) {
    return std::make_shared<const Diagnosed>(Diagnose(bytes));
}

}  // namespace

Repair DiagnoseAndApply(std::string utf8, const FixOptions& options) {
    Repair r;
    // The lines view the text, which the document keeps; they are made
    // once the diagnosis is, which needs memory of its own while it runs.
    auto texts = std::make_shared<LineTexts>();
    texts->input = std::move(utf8);
    r.start = DiagnoseShared(texts->input);
    r.doc = Document::over(std::move(texts));
    r.current = r.start;
    r.rewritten.assign(r.doc.lines.size() + 1, false);
    r.promised = r.start->captions.size();
    for (int pass = 0; pass < kMaxRepairPasses; ++pass) {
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
    if (options.renumber && Renumber(*r.current, r.doc, r.renumbered) > 0) {
        r.applied.push_back(Applied{"renumber", 0, {}});
        r.current = DiagnoseShared(r.doc.bytes());
    }
    return r;
}

std::string NoCaptionRefusal(const Repair& r) {
    std::vector<std::size_t> lines;
    for (const check::Finding& f : r.start->findings) {
        if (f.kind == check::Kind::NearMissTiming && f.edits.empty()) lines.push_back(f.line);
    }
    std::string out(kNoCaptionBlock);
    if (lines.empty()) return out;
    constexpr std::size_t kNamed = 8;
    out += "; fix cannot repair for certain the timing line";
    out += lines.size() == 1 ? " on line " : "s on lines ";
    for (std::size_t k = 0; k < lines.size() && k < kNamed; ++k) {
        if (k != 0) out += k + 1 == lines.size() ? " and " : ", ";
        out += std::to_string(lines[k]);
    }
    if (lines.size() > kNamed) out += ", ... (" + std::to_string(lines.size()) + " in all)";
    out += lines.size() == 1 ? "; cuewright check tells what it needs" : "; cuewright check tells what each needs";
    return out;
}

std::string CaptionTextKept(const Repair& r) {
    // The input lines of caption text, before and after, that are not
    // blank, by their input line numbers. A line of the repaired text that
    // comes from an input line holds that line's text (an edit's lines come
    // from none): its origin names its text.
    std::vector<std::size_t> keptAfter;
    for (std::size_t line : CaptionLines(*r.current, r.doc.lines.size())) {
        const Line& l = r.doc.lines[line - 1];
        if (l.origin != 0 && !l.text.empty()) keptAfter.push_back(l.origin);
    }
    std::sort(keptAfter.begin(), keptAfter.end());
    keptAfter.erase(std::unique(keptAfter.begin(), keptAfter.end()), keptAfter.end());
    // The input's lines are walked in file order, not held: they would
    // take more memory than its bytes.
    const std::string_view input = r.doc.input();
    const std::size_t inputLines = r.rewritten.size() - 1;  // by input line, from 1
    std::vector<std::size_t> keptBefore;
    {
        check::ByteLineWalk walk(input, check::ReadingRules::native());
        for (std::size_t line : CaptionLines(*r.start, inputLines)) {
            if (!InputLineText(input, walk.startOf(line)).empty()) keptBefore.push_back(line);
        }
    }
    // Lines an edit rewrote are no longer compared, nor those that are now
    // the index or timing line of a block the repairs made whole, where the
    // input's diagnosis saw that line as one (a line of text that became an
    // index line is text lost).
    std::vector<bool> survives(inputLines + 1, true);
    for (std::size_t o = 1; o < r.rewritten.size(); ++o) survives[o] = !r.rewritten[o];
    std::vector<bool> blockLine(inputLines + 1, false);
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
    // An index line --renumber wrote anew is still the index line it was.
    for (std::size_t o : r.renumbered) {
        if (o < blockLine.size() && blockLine[o]) survives[o] = false;
    }
    keptBefore.erase(std::remove_if(keptBefore.begin(), keptBefore.end(), [&](std::size_t o) { return !survives[o]; }),
                     keptBefore.end());
    // An index line the repairs made is a line of digits alone: digits cut
    // off the end of a line of text ("Call 911") would leave the stage.
    std::vector<bool> indexBefore(inputLines + 1, false);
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
    std::vector<std::size_t> missing;
    std::set_difference(keptBefore.begin(), keptBefore.end(), keptAfter.begin(), keptAfter.end(),
                        std::back_inserter(missing));
    if (missing.empty()) return "";
    check::ByteLineWalk walk(input, check::ReadingRules::native());
    return "the repair would take line " + std::to_string(missing.front()) + " (\"" +
           std::string(InputLineText(input, walk.startOf(missing.front()))) + "\") out of the captions";
}

std::string RepairRefusal(const Repair& r) {
    return r.current->captions.empty() ? NoCaptionRefusal(r) : CaptionTextKept(r);
}

}  // namespace cli
