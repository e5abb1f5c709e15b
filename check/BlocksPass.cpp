// The blocks: timing lines that just miss the block rule, index lines,
// text before the first caption or after a blank line, text on a timing line.
#include "check/DiagnosisPass.h"

#include <cstdint>
#include <optional>
#include <string>

#include "check/NearMissTiming.h"

namespace check::pass {
namespace {

class BlocksPass : public Pass {
public:
    using Pass::Pass;

    void run() {
        nearMisses();
        numberNewIndexLines();
        textBeforeFirst();
        textAfterBlankLine();
        indexProblems();
        timingLineText();
        fieldsAbove59();
    }

    // The lines that just miss, without the numbering of their blocks.
    void scanTimingLines() { nearMisses(); }

private:
    void nearMisses() {
        // The lines come in order, and so do the captions' timing lines: a
        // cursor meets each of them once.
        std::size_t nextTiming = 0;  // the first caption whose timing line is not before this line
        LooseTiming t;               // each line's, filled in whole where one is found
        for (std::size_t line = 1; line <= mLines.lineCount(); ++line) {
            const std::size_t begin = mLines.lineStart(line);
            while (nextTiming < mPlaces.size() && mPlaces.startStamp(nextTiming) < begin) ++nextTiming;
            if (nextTiming < mPlaces.size() && mPlaces.startStamp(nextTiming) == begin) continue;
            std::string_view view = mLines.lineText(line);
            if (begin == 0 && view.substr(0, 3) == kUtf8Bom) view.remove_prefix(3);
            if (!ParseLooseTiming(view, t)) continue;

            // The index line the block rule needs right before.
            std::string_view before = line > 1 ? mLines.lineText(line - 1) : std::string_view();
            const bool markBefore = line == 2 && before.substr(0, 3) == kUtf8Bom;
            if (markBefore) before.remove_prefix(3);
            const bool afterTimingLine = line > 1 && isTimingLineOfCaption(mLines.lineStart(line - 1));
            const bool beforeEndsInDigit = !before.empty() && IsDigit(before.back());
            // A line of text that ends in digits ("Call 911") is no index
            // line: the block has none, and the line stays text.
            const bool hasIndexLine = line > 1 && !afterTimingLine && indexLike(before);
            // The block: from its index line to the last line before a blank
            // line or the next block. Near misses come in line order, so the
            // blocks' first lines rise; each entry keeps the furthest last
            // line so far.
            const std::size_t blockLine = hasIndexLine ? line - 1 : line;
            const std::size_t lastLine = blockStop(line) - 1;
            const std::size_t reach = mNearMissBlocks.empty() ? 0 : mNearMissBlocks.back().second;
            mNearMissBlocks.emplace_back(blockLine, std::max(reach, lastLine));
            // A caption's timing line right before or after: which of the two
            // lines holds the times meant is not known, so nothing is repaired.
            const bool beforeTimingLine =
                line < mLines.lineCount() && isTimingLineOfCaption(mLines.lineStart(line + 1));
            const bool twoTimingLines = afterTimingLine || beforeTimingLine;
            // The block's number, as its index line writes it, for the
            // numbering of the blocks that have none.
            if (!twoTimingLines) {
                NumberedBlock numbered{blockLine, hasIndexLine, 0, kNoFinding};
                if (hasIndexLine) {
                    std::string_view digits = Trimmed(before);
                    if (!digits.empty() && !IsDigit(digits.back())) digits.remove_suffix(1);
                    std::size_t from = digits.size();
                    while (from > 0 && IsDigit(digits[from - 1])) --from;
                    numbered.number = DecimalValue(digits.substr(from));
                }
                mNumbered.push_back(numbered);
            }
            if (!keeps(Kind::NearMissTiming)) {
                // Only counted: nothing more is worked out for it.
                countBeyond(Kind::NearMissTiming, Severity::Error);
                continue;
            }

            Finding f = MakeFinding(Kind::NearMissTiming, Severity::Error);
            NearMiss& miss = f.as<NearMiss>();
            f.line = line;
            f.excerpt = std::string(view);
            if (!t.indent.empty()) miss.deviations.push_back({Deviation::Indented, 0, std::string(t.indent)});
            if (t.hasStart) {
                StampDeviations(t.start, 1, miss.deviations);
            } else {
                miss.deviations.push_back({Deviation::StartStampMissing, 1, ""});
            }
            if (!t.hasStart) {
                // The arrow's shape and spacing matter once there is a start.
            } else if (t.arrow.empty()) {
                miss.deviations.push_back({Deviation::ArrowMissing, 0, std::string(t.between)});
            } else {
                if (t.arrow != "-->") miss.deviations.push_back({Deviation::ArrowShape, 0, std::string(t.arrow)});
                // One space on each side of the arrow, whatever its shape.
                if (t.hasEnd && t.between != " " + std::string(t.arrow) + " ") {
                    miss.deviations.push_back({Deviation::ArrowSpacing, 0, std::string(t.between)});
                }
            }
            if (t.hasEnd) {
                StampDeviations(t.end, 2, miss.deviations);
            } else {
                miss.deviations.push_back({Deviation::EndStampMissing, 2, ""});
            }
            const bool timingOk = miss.deviations.empty();
            if (twoTimingLines) miss.deviations.push_back({Deviation::TwoTimingLines, afterTimingLine ? 1 : 2, ""});

            if (twoTimingLines) {
                // The index is not what is wrong.
            } else if (!hasIndexLine) {
                // Nothing before it (a byte-order mark at most on line 1), or
                // nothing like an index.
                miss.deviations.push_back({Deviation::IndexMissing, 0, ""});
            } else if (!beforeEndsInDigit) {
                miss.deviations.push_back({Deviation::IndexNotDigitsOnly, 0, std::string(before)});
            }
            if (miss.deviations.empty()) miss.deviations.push_back({Deviation::Unrecognised, 0, std::string(view)});

            if (!timingOk && t.hasEnd && t.hasStart) {
                std::string a, b;
                if (ExactStamp(t.start, a) && ExactStamp(t.end, b)) {
                    // Millisecond digits beyond three are dropped, as the
                    // block rule reads the stamp.
                    miss.suggestion = a + " --> " + b + std::string(t.rest);
                }
            }
            // On line 1 after a byte-order mark, a new index line goes
            // between the mark and the timing line: one edit of the line.
            const bool markFirst = begin == 0 && view.size() < mLines.lineText(line).size();
            if (twoTimingLines) miss.suggestion.clear();
            if (!miss.suggestion.empty() && !(markFirst && !hasIndexLine))
                f.edits.push_back(Edit{line, line, {miss.suggestion}});
            if (twoTimingLines) {
                // Named, not repaired.
            } else if (markFirst && !hasIndexLine && (!miss.suggestion.empty() || timingOk)) {
                // Its number is written once all blocks are seen.
                f.edits.push_back(
                    Edit{line,
                         line,
                         {std::string(kUtf8Bom), miss.suggestion.empty() ? std::string(view) : miss.suggestion}});
                mNumbered.back().finding = mOut.findings.size();
            } else if (!miss.suggestion.empty() || timingOk) {
                // The index line: its digits alone, or a new one.
                if (hasIndexLine && !beforeEndsInDigit) {
                    std::string_view digits = Trimmed(before);
                    if (!digits.empty() && !IsDigit(digits.back())) digits.remove_suffix(1);
                    f.edits.push_back(
                        Edit{line - 1, line - 1, {std::string(markBefore ? kUtf8Bom : "") + std::string(digits)}});
                } else if (!hasIndexLine) {
                    // Its number is written once all blocks are seen.
                    Edit insert{line, line - 1, {}};
                    if (line > 1 && !IsBlankText(before)) insert.lines.push_back("");
                    f.edits.push_back(std::move(insert));
                    mNumbered.back().finding = mOut.findings.size();
                }
            }
            // A start of one or two fraction digits may mean hundredths or
            // milliseconds: not known.
            // Nor is the time of a stamp before zero.
            const bool fractionKnown = t.start.separator == 0 || t.start.fraction.size() >= 3;
            miss.meantStart = t.hasStart && fractionKnown && !t.start.negative ? LooseMSec(t.start) : -1;
            miss.blockLine = blockLine;
            f.lastLine = lastLine;
            if (mPlaces.empty()) {
                miss.fate = Fate::NothingLoads;
            } else if (beforeTimingLine && !afterTimingLine) {
                // Its last digits are the index of the caption below, which
                // loads with the times of the line below.
                miss.fate = Fate::LoadsAsRead;
                f.caption = mPlaces.timingLineAt(mLines.lineStart(line + 1));
            } else if (const std::size_t holder = mPlaces.holding(begin)) {
                miss.fate = Fate::ShownInCaption;
                f.caption = holder;
            } else {
                miss.fate = Fate::DroppedBeforeFirst;
            }
            add(std::move(f));
        }
    }

    // The index line a block without one gets, in the last edit of its
    // finding: only a number that leaves the numbering unambiguous, since
    // the cue actor shows it as the caption's number. The blocks without
    // an index line between two numbered ones (or the file's ends) take the
    // numbers that follow the one before, when those lead exactly to the one
    // after (from the start: from 1) and no index line of the file writes
    // any of them. Otherwise the finding keeps no edit, and says why.
    void numberNewIndexLines() {
        if (mNumbered.empty()) return;
        // Every block in file order: the captions and the near misses.
        std::vector<NumberedBlock> blocks = mNumbered;
        for (const Caption& c : captions()) blocks.push_back({c.indexLine, true, DecimalValue(c.index), kNoFinding});
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](const NumberedBlock& a, const NumberedBlock& b) { return a.line < b.line; });
        std::vector<uint64_t> written;
        for (const NumberedBlock& b : blocks) {
            if (b.numbered) written.push_back(b.number);
        }
        std::sort(written.begin(), written.end());
        for (std::size_t k = 0; k < blocks.size();) {
            if (blocks[k].numbered) {
                ++k;
                continue;
            }
            std::size_t end = k;
            while (end < blocks.size() && !blocks[end].numbered) ++end;
            const bool hasPrevious = k > 0, hasNext = end < blocks.size();
            const uint64_t previous = hasPrevious ? blocks[k - 1].number : 0;
            const uint64_t count = end - k;
            bool certain = previous <= UINT64_MAX - count - 1;
            if (certain && hasNext) certain = blocks[end].number == previous + count + 1;
            std::size_t takenAt = 0;
            for (uint64_t n = previous + 1; certain && n <= previous + count; ++n) {
                if (std::binary_search(written.begin(), written.end(), n)) {
                    certain = false;
                    for (const NumberedBlock& b : blocks) {
                        if (b.numbered && b.number == n) takenAt = b.line;
                    }
                }
            }
            for (std::size_t j = k; j < end; ++j) {
                if (blocks[j].finding == kNoFinding) continue;
                Finding& f = mOut.findings[blocks[j].finding];
                NearMiss& miss = f.as<NearMiss>();
                if (!certain) {
                    f.edits.clear();
                    miss.numbering =
                        NumberingUnknown{hasPrevious ? std::to_string(previous) : std::string(),
                                         hasNext ? std::to_string(blocks[end].number) : std::string(), takenAt};
                    continue;
                }
                const std::string number = std::to_string(previous + 1 + (j - k));
                Edit& e = f.edits.back();
                if (!e.lines.empty() && e.lines.front() == kUtf8Bom && e.firstLine == e.lastLine) {
                    e.lines.front() += number;
                } else {
                    e.lines.push_back(number);
                }
            }
            k = end;
        }
    }

    // The first line after `line` that is blank or holds a caption's index
    // (past the last line when there is none). Asked with rising lines, the
    // scan only moves forward.
    std::size_t blockStop(std::size_t line) {
        if (mStopScan <= line) {
            mStopScan = line + 1;
            while (mStopScan <= mLines.lineCount() && !IsBlankText(mLines.lineText(mStopScan)) &&
                   !holdsIndex(mStopScan)) {
                ++mStopScan;
            }
        }
        return mStopScan;
    }

    void textBeforeFirst() {
        if (captions().empty()) return;
        const std::size_t stop = captions().front().begin;
        Finding f = MakeFinding(Kind::TextBeforeFirstCaption, Severity::Warning);
        NearMissWalk inNearMissBlock = nearMissWalk();
        for (std::size_t line = 1; line <= mLines.lineCount() && mLines.lineStart(line) < stop; ++line) {
            std::string_view view = mLines.lineText(line);
            const std::size_t begin = mLines.lineStart(line);
            if (begin + view.size() > stop) view = view.substr(0, stop - begin);
            if (begin == 0 && view.substr(0, 3) == kUtf8Bom) view.remove_prefix(3);
            if (IsBlankText(view) || inNearMissBlock.holds(line)) continue;
            if (f.lines.empty()) f.excerpt = std::string(view);
            f.lines.push_back(line);
        }
        if (f.lines.empty()) return;
        f.line = f.lines.front();
        f.lastLine = f.lines.back();
        f.caption = 1;
        add(std::move(f));
    }

    // Lines after a blank line within a caption's text that no near miss
    // explains: stray notes, or a block without its index and timing line.
    void textAfterBlankLine() {
        NearMissWalk inNearMissBlock = nearMissWalk();
        for (const Caption& c : captions()) {
            // The actor drops empty lines, so the caption shows as if the
            // blank line were not there: as its author most likely meant,
            // unless what follows starts like a block of its own (an index
            // line with no timing line after it).
            // Made only once a line is found: most captions have none.
            std::optional<Finding> found;
            bool blankSeen = false, afterBlank = false;
            for (std::size_t line = c.timingLine + 1; line <= c.lastLine; ++line) {
                const std::string_view view = mLines.lineText(line);
                if (IsBlankText(view)) {
                    blankSeen = afterBlank = true;
                } else if (blankSeen && !inNearMissBlock.holds(line)) {
                    if (!found) {
                        found = MakeFinding(Kind::TextAfterBlankLine, Severity::Note);
                        found->excerpt = std::string(view);
                    }
                    found->lines.push_back(line);
                    // A line like an index after the blank line: a block
                    // without its timing line, shown at the wrong time.
                    if (afterBlank && indexLike(view)) found->severity = Severity::Error;
                    afterBlank = false;
                } else {
                    afterBlank = false;
                }
            }
            if (!found) continue;
            Finding f = std::move(*found);
            f.line = f.lines.front();
            f.lastLine = f.lines.back();
            f.caption = c.position;
            f.as<ShownText>().shown = c.shown();
            add(std::move(f));
        }
    }

    void indexProblems() {
        for (std::size_t k = 1; k < captions().size(); ++k) {
            const Caption& c = captions()[k];
            const Caption& previous = captions()[k - 1];
            const std::size_t line = c.indexLine;
            // The index line of caption c, found in caption `previous`.
            auto report = [&](Kind kind, Severity severity, std::vector<Edit> edits) {
                Finding f = MakeFinding(kind, severity);
                f.edits = std::move(edits);
                f.line = line;
                f.caption = previous.position;
                f.other = c.position;
                f.excerpt = std::string(mLines.lineText(line));
                f.as<IndexDigits>().digits = std::string(c.index);
                add(std::move(f));
            };
            if (mText[c.block().begin - 1] != '\n') {
                // Digits at the end of a line: the line's other bytes stand
                // after the previous caption's last line end and are not
                // shown either.
                report(Kind::DigitsTakenAsIndex, Severity::Warning, {});
                continue;
            }
            if (line < 2 || mLines.lineText(line - 1).empty()) continue;
            // A whole line of digits right after a caption line (or the
            // previous timing line), with no blank line between.
            const uint64_t expected = DecimalValue(previous.index) + 1;
            const bool sequential = expected != 0 && DecimalValue(c.index) == expected;
            if (sequential) {
                report(Kind::MissingBlankLine, Severity::Note, {Edit{line, line - 1, {""}}});
            } else {
                report(Kind::DigitsTakenAsIndex, Severity::Warning, {});
            }
        }
    }

    static bool isPositionData(std::string_view s) {
        std::size_t p = 0;
        bool any = false;
        while (p < s.size()) {
            while (p < s.size() && IsBlank(s[p])) ++p;
            if (p == s.size()) break;
            // X1:640 Y2:-20 and the like.
            if (p + 3 > s.size()) return false;
            const char axis = s[p];
            if (!(axis == 'X' || axis == 'Y' || axis == 'x' || axis == 'y')) return false;
            if (!(s[p + 1] == '1' || s[p + 1] == '2') || s[p + 2] != ':') return false;
            p += 3;
            if (p < s.size() && s[p] == '-') ++p;
            const std::size_t n = DigitRun(s, p);
            if (n == 0) return false;
            p += n;
            if (p < s.size() && !IsBlank(s[p])) return false;
            any = true;
        }
        return any;
    }

    // Minutes or seconds of 60 or more on a timing line the block rule
    // takes: the actor adds them up. Named with the time it reads; what the
    // author meant is not known, so nothing is repaired.
    void fieldsAbove59() {
        for (const Caption& c : captions()) {
            std::vector<DeviationFound> found;
            for (int which : {1, 2}) {
                const std::string_view stamp = which == 1 ? c.startStamp : c.endStamp;
                for (std::size_t at : {std::size_t(3), std::size_t(6)}) {
                    const std::string_view field = stamp.substr(at, 2);
                    if (field[0] < '6') continue;
                    found.push_back({Deviation::FieldAbove59, which, std::string(field),
                                     FormatStamp(which == 1 ? c.start : c.end)});
                }
            }
            if (found.empty()) continue;
            Finding f = MakeFinding(Kind::NearMissTiming, Severity::Warning);
            NearMiss& miss = f.as<NearMiss>();
            f.line = miss.blockLine = f.lastLine = c.timingLine;
            f.caption = c.position;
            f.excerpt = std::string(mLines.lineText(c.timingLine));
            miss.deviations = std::move(found);
            miss.meantStart = c.start;
            miss.fate = Fate::LoadsAsRead;
            add(std::move(f));
        }
    }

    void timingLineText() {
        for (const Caption& c : captions()) {
            std::size_t lineEnd = mText.find('\n', c.block().end);
            if (lineEnd == std::string_view::npos) lineEnd = mText.size();
            const std::size_t stop = std::min(lineEnd, c.textEnd());
            const std::string_view trailing = mText.substr(c.block().end, stop - c.block().end);
            if (IsBlankText(trailing) || isPositionData(trailing)) continue;
            if (IsDigit(trailing.front())) {
                // More millisecond digits than three: the block rule reads
                // three and the rest stands after the stamp.
                const std::size_t extra = DigitRun(trailing, 0);
                Finding f = MakeFinding(Kind::NearMissTiming, Severity::Warning);
                NearMiss& miss = f.as<NearMiss>();
                f.line = miss.blockLine = c.timingLine;
                f.caption = c.position;
                f.excerpt = std::string(mLines.lineText(c.timingLine));
                miss.deviations.push_back({Deviation::ExtraMillisDigits, 2,
                                           std::string(c.endStamp.substr(9)) + std::string(trailing.substr(0, extra))});
                miss.suggestion = std::string(c.startStamp) + " --> " + std::string(c.endStamp) +
                                  std::string(Trimmed(trailing.substr(extra)));
                while (!miss.suggestion.empty() && IsBlank(miss.suggestion.back())) miss.suggestion.pop_back();
                miss.meantStart = c.start;
                miss.fate = Fate::LoadsAsRead;
                f.edits.push_back(Edit{c.timingLine, c.timingLine, {miss.suggestion}});
                add(std::move(f));
                continue;
            }
            Finding f = MakeFinding(Kind::TextOnTimingLine, Severity::Warning);
            f.line = c.timingLine;
            f.caption = c.position;
            f.excerpt = std::string(mLines.lineText(c.timingLine));
            f.as<ShownText>().shown = std::string(Trimmed(trailing));
            add(std::move(f));
        }
    }

    std::size_t mStopScan = 0;
    // A block as its index line numbers it, for numberNewIndexLines().
    static constexpr std::size_t kNoFinding = SIZE_MAX;
    struct NumberedBlock {
        std::size_t line;     // its first line
        bool numbered;        // it has an index line
        uint64_t number;      // the digits of that line
        std::size_t finding;  // in mOut.findings: the near miss whose edits insert its index line
    };
    std::vector<NumberedBlock> mNumbered;  // the near misses' blocks, in file order
};

}  // namespace

void RunBlocksPass(Shared& shared) { BlocksPass(shared).run(); }

void RunTimingLineScan(Shared& shared) { BlocksPass(shared).scanTimingLines(); }

}  // namespace check::pass
