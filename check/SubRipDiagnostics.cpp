#include "check/SubRipDiagnostics.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "check/Encoding.h"
#include "check/NearMissTiming.h"
#include "check/StageText.h"
#include "check/TextBits.h"

namespace subrip {
namespace {

// --- Captions -----------------------------------------------------------------

std::vector<Caption> CollectCaptions(std::string_view text, const LineMap& lines) {
    // The loader's captions, with their times and texts exactly as its
    // items hold them; counted first, so that the captions are made in place.
    std::vector<CaptionSpan> spans;
    ForEachCaption(text, [&spans](const CaptionSpan& span) { spans.push_back(span); });
    std::vector<Caption> captions(spans.size());
    // The blocks come in file order, and so do the lines asked for.
    std::size_t lineSoFar = 0;
    const auto lineOf = [&](std::size_t offset) { return lineSoFar = lines.lineOnward(offset, lineSoFar); };
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const Block& b = spans[k].block;
        Caption& c = captions[k];
        c.position = k + 1;
        c.block = b;
        c.textEnd = spans[k].textEnd;
        c.index = text.substr(b.begin, b.lineFeed - b.begin);
        c.startStamp = text.substr(b.startStamp, kStampLength);
        c.endStamp = text.substr(b.endStamp, kStampLength);
        c.start = spans[k].start;
        c.end = spans[k].end;
        c.text = text.substr(b.end, c.textEnd - b.end);
        c.indexLine = lineOf(b.begin);
        c.timingLine = lineOf(b.startStamp);
        c.lastLine = c.timingLine;
        for (std::size_t i = c.textEnd; i > b.end; --i) {
            const char ch = text[i - 1];
            if (ch != '\n' && !IsBlankText(std::string_view(&ch, 1))) {
                c.lastLine = lineOf(i - 1);
                break;
            }
        }
    }
    return captions;
}

Finding MakeFinding(Kind kind, Severity severity) {
    Finding f;
    f.kind = kind;
    f.severity = severity;
    return f;
}

void SortUnique(std::vector<std::size_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

class Diagnoser {
public:
    Diagnoser(const DiagnosisInput& input, Diagnosis& out)
        : mIn(input), mText(input.text), mOut(out), mLines(LineMap::ofText(input.text)) {}

    void run() {
        mOut.captions = CollectCaptions(mText, mLines);
        if (mIn.published) {
            for (Caption& c : mOut.captions) c.shown = mIn.published(std::string(c.text));
        }
        mOut.accountedFor.assign(mOut.captions.size(), false);
        encoding();
        nearMisses();
        textBeforeFirst();
        textAfterBlankLine();
        indexProblems();
        timingLineText();
        fieldsAbove59();
        times();
        publishedTexts();
        shownOnStage();
        if (mOut.captions.empty()) {
            Finding f = MakeFinding(Kind::NoCaptions, Severity::Error);
            mOut.findings.push_back(std::move(f));
        }
        std::stable_sort(mOut.findings.begin(), mOut.findings.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
    }

private:
    const std::vector<Caption>& captions() const { return mOut.captions; }

    void add(Finding f) {
        if (f.lastLine < f.line) f.lastLine = f.line;
        if (f.caption != 0 && namesTimesOrText(f.kind)) {
            mOut.accountedFor[f.caption - 1] = true;
            if (f.other != 0) mOut.accountedFor[f.other - 1] = true;
            for (std::size_t position : f.captions) mOut.accountedFor[position - 1] = true;
        }
        if (f.kind == Kind::Overlap || f.kind == Kind::StartBeforePrevious) mOut.dependsOnDirection = true;
        if (!keeps(f.kind)) {
            countBeyond(f.kind, f.severity);
            return;
        }
        ++mKept[static_cast<std::size_t>(f.kind)];
        mOut.findings.push_back(std::move(f));
    }

    // Whether a finding of the kind is still kept, not only counted.
    bool keeps(Kind kind) const {
        return mIn.keepPerKind == 0 || mKept[static_cast<std::size_t>(kind)] < mIn.keepPerKind;
    }

    static bool namesTimesOrText(Kind kind) {
        return kind == Kind::EndNotAfterStart || kind == Kind::StartBeforePrevious || kind == Kind::Overlap ||
               kind == Kind::EmptyCaption || kind == Kind::NulInCaption;
    }

    void countBeyond(Kind kind, Severity severity) {
        for (Beyond& b : mOut.beyond) {
            if (b.kind == kind && b.severity == severity) {
                ++b.count;
                return;
            }
        }
        mOut.beyond.push_back(Beyond{kind, severity, 1});
    }

    // The captions that the given file lines fall in.
    std::vector<std::size_t> captionsOfLines(const std::vector<std::size_t>& lines) const {
        std::vector<std::size_t> found;
        for (std::size_t line : lines) {
            if (line > mLines.lineCount()) continue;
            const std::size_t holder = CaptionHolding(captions(), mLines.lineStart(line));
            if (holder != 0) found.push_back(holder);
        }
        SortUnique(found);
        return found;
    }

    void encoding() {
        const std::string_view all = mIn.bytes;
        // The file's lines are mapped only for a finding that names them.
        std::optional<LineMap> mappedLines;
        const auto byteLines = [&]() -> const LineMap& {
            if (!mappedLines) mappedLines = LineMap::ofBytes(all, mIn.rules);
            return *mappedLines;
        };
        const std::size_t ctrlZ = all.find('\x1A');
        const std::string_view bytes = mIn.rules.endsAtCtrlZ && ctrlZ != std::string_view::npos ? all.substr(0, ctrlZ) : all;

        bool mark = false;
        const Encoding wide = WideEncoding(bytes, mark);
        if (wide != Encoding::None) {
            const bool utf32 = wide == Encoding::Utf32LE || wide == Encoding::Utf32BE;
            Finding f = MakeFinding(utf32 ? Kind::Utf32 : Kind::Utf16, captions().empty() ? Severity::Error : Severity::Warning);
            f.line = 1;
            f.encoding = wide;
            f.byteOrderMark = mark;
            add(std::move(f));
        } else {
            std::size_t from = 0;
            if (bytes.substr(0, 3) == kUtf8Bom) {
                Finding f = MakeFinding(Kind::Utf8ByteOrderMark, Severity::Note);
                f.line = 1;
                add(std::move(f));
                from = 3;
            }
            Finding nul = MakeFinding(Kind::NulBytes, Severity::Warning);
            Finding bad = MakeFinding(Kind::InvalidUtf8, Severity::Warning);
            // Each line once, in order, however many bytes of it are found:
            // the line of the last byte found is kept until a byte past it.
            std::size_t line = 0, nextLineStart = 0;
            auto note = [&](Finding& f, std::size_t offset) {
                ++f.occurrences;
                if (line == 0 || offset >= nextLineStart) {
                    line = byteLines().line(offset);
                    nextLineStart = byteLines().lineStart(line + 1);
                }
                if (f.lines.empty() || f.lines.back() != line) f.lines.push_back(line);
            };
            for (std::size_t i = from; i < bytes.size();) {
                i = PastPlainAscii(bytes, i);
                if (i == bytes.size()) break;
                if (bytes[i] == '\0') {
                    note(nul, i);
                    ++i;
                    continue;
                }
                std::size_t skip = 1;
                const std::size_t n = Utf8Length(bytes, i, skip);
                if (n != 0) {
                    i += n;
                    continue;
                }
                note(bad, i);
                i += skip;
            }
            if (bad.occurrences != 0) bad.guess = GuessEncoding(bytes);
            if (bad.occurrences == 0 && nul.occurrences == 0) {
                // Escape sequences of a 7-bit encoding pass for UTF-8.
                EncodingGuess stateful = GuessEncoding(bytes);
                if (stateful.stateful) {
                    Finding f = MakeFinding(Kind::StatefulEncoding, Severity::Error);
                    for (std::size_t at = bytes.find('\x1B'); at != std::string_view::npos;
                         at = bytes.find('\x1B', at + 1)) {
                        note(f, at);
                    }
                    f.guess = std::move(stateful);
                    f.line = f.lines.front();
                    f.lastLine = f.lines.back();
                    f.excerpt = std::string(byteLines().lineText(f.line));
                    f.captions = captionsOfLines(f.lines);
                    add(std::move(f));
                }
            }
            for (Finding* f : {&nul, &bad}) {
                if (f->occurrences == 0) continue;
                f->line = f->lines.front();
                f->lastLine = f->lines.back();
                f->excerpt = std::string(byteLines().lineText(f->line));
                f->captions = captionsOfLines(f->lines);
                add(std::move(*f));
            }
        }

        if (ctrlZ != std::string_view::npos) {
            const bool stops = mIn.rules.endsAtCtrlZ;
            const bool more = all.find_first_not_of(" \t\r\n\v\f\x1A", ctrlZ + 1) != std::string_view::npos;
            Finding f = MakeFinding(Kind::CtrlZ, stops && more ? Severity::Warning : Severity::Note);
            f.line = byteLines().line(ctrlZ);
            f.lastLine = byteLines().line(all.size() > 0 ? all.size() - 1 : 0);
            f.excerpt = std::string(byteLines().lineText(f.line));
            f.occurrences = more ? 1 : 0;  // 1: text follows the byte
            if (!stops) {
                // What a reader that stops there would lose.
                for (const Caption& c : captions()) {
                    if (c.indexLine >= f.line) f.captions.push_back(c.position);
                }
            }
            add(std::move(f));
        }
    }

    bool isTimingLineOfCaption(std::size_t offset) const {
        auto it = std::lower_bound(captions().begin(), captions().end(), offset,
                                   [](const Caption& c, std::size_t o) { return c.block.startStamp < o; });
        return it != captions().end() && it->block.startStamp == offset;
    }

    // True when a caption's index begins within the line.
    bool holdsIndex(std::size_t line) const {
        const std::size_t begin = mLines.lineStart(line);
        const std::size_t end = begin + mLines.lineText(line).size();
        auto it = std::lower_bound(captions().begin(), captions().end(), begin,
                                   [](const Caption& c, std::size_t o) { return c.block.begin < o; });
        return it != captions().end() && it->block.begin <= end;
    }

    // Digits with white space around them, or with one mark after them
    // ("12.", "12:", "12)"): an index line that is not quite one.
    static bool indexLike(std::string_view line) {
        std::string_view t = Trimmed(line);
        if (!t.empty() && (t.back() == '.' || t.back() == ':' || t.back() == ')')) t.remove_suffix(1);
        return AllDigits(t);
    }

    void nearMisses() {
        // The lines come in order, and so do the captions' timing lines: a
        // cursor meets each of them once.
        std::size_t nextTiming = 0;  // the first caption whose timing line is not before this line
        LooseTiming t;               // each line's, filled in whole where one is found
        for (std::size_t line = 1; line <= mLines.lineCount(); ++line) {
            const std::size_t begin = mLines.lineStart(line);
            while (nextTiming < captions().size() && captions()[nextTiming].block.startStamp < begin) ++nextTiming;
            if (nextTiming < captions().size() && captions()[nextTiming].block.startStamp == begin) continue;
            std::string_view view = mLines.lineText(line);
            if (begin == 0 && view.substr(0, 3) == kUtf8Bom) view.remove_prefix(3);
            if (!ParseLooseTiming(view, t)) continue;

            // The index line the block rule needs right before.
            const std::string_view before = line > 1 ? mLines.lineText(line - 1) : std::string_view();
            const bool afterTimingLine = line > 1 && isTimingLineOfCaption(mLines.lineStart(line - 1));
            const bool beforeEndsInDigit = !before.empty() && IsDigit(before.back());
            const bool hasIndexLine = line > 1 && !afterTimingLine && (beforeEndsInDigit || indexLike(before));
            // The block: from its index line to the last line before a blank
            // line or the next block. Near misses come in line order, so the
            // blocks' first lines rise; each entry keeps the furthest last
            // line so far.
            const std::size_t blockLine = hasIndexLine ? line - 1 : line;
            const std::size_t lastLine = blockStop(line) - 1;
            const std::size_t nearMissBlocksBefore = mNearMissBlocks.size();
            const std::size_t reach = mNearMissBlocks.empty() ? 0 : mNearMissBlocks.back().second;
            mNearMissBlocks.emplace_back(blockLine, std::max(reach, lastLine));
            if (!keeps(Kind::NearMissTiming)) {
                // Only counted: nothing more is worked out for it.
                countBeyond(Kind::NearMissTiming, Severity::Error);
                continue;
            }

            Finding f = MakeFinding(Kind::NearMissTiming, Severity::Error);
            f.line = line;
            f.excerpt = std::string(view);
            if (!t.indent.empty()) f.deviations.push_back({Deviation::Indented, 0, std::string(t.indent)});
            if (t.hasStart) {
                StampDeviations(t.start, 1, f.deviations);
            } else {
                f.deviations.push_back({Deviation::StartStampMissing, 1, ""});
            }
            if (!t.hasStart) {
                // The arrow's shape and spacing matter once there is a start.
            } else if (t.arrow.empty()) {
                f.deviations.push_back({Deviation::ArrowMissing, 0, std::string(t.between)});
            } else {
                if (t.arrow != "-->") f.deviations.push_back({Deviation::ArrowShape, 0, std::string(t.arrow)});
                // One space on each side of the arrow, whatever its shape.
                if (t.hasEnd && t.between != " " + std::string(t.arrow) + " ") {
                    f.deviations.push_back({Deviation::ArrowSpacing, 0, std::string(t.between)});
                }
            }
            if (t.hasEnd) {
                StampDeviations(t.end, 2, f.deviations);
            } else {
                f.deviations.push_back({Deviation::EndStampMissing, 2, ""});
            }
            const bool timingOk = f.deviations.empty();
            // A caption's timing line right before or after: which of the two
            // lines holds the times meant is not known, so nothing is repaired.
            const bool beforeTimingLine =
                line < mLines.lineCount() && isTimingLineOfCaption(mLines.lineStart(line + 1));
            const bool twoTimingLines = afterTimingLine || beforeTimingLine;
            if (twoTimingLines) f.deviations.push_back({Deviation::TwoTimingLines, afterTimingLine ? 1 : 2, ""});

            if (twoTimingLines) {
                // The index is not what is wrong.
            } else if (!hasIndexLine) {
                // Nothing before it (a byte-order mark at most on line 1), or
                // nothing like an index.
                f.deviations.push_back({Deviation::IndexMissing, 0, ""});
            } else if (!beforeEndsInDigit) {
                f.deviations.push_back({Deviation::IndexNotDigitsOnly, 0, std::string(before)});
            }
            if (f.deviations.empty()) f.deviations.push_back({Deviation::Unrecognised, 0, std::string(view)});

            if (!timingOk && t.hasEnd && t.hasStart) {
                std::string a, b;
                if (ExactStamp(t.start, a) && ExactStamp(t.end, b)) {
                    // Millisecond digits beyond three are dropped, as the
                    // block rule reads the stamp.
                    f.suggestion = a + " --> " + b + std::string(t.rest);
                }
            }
            // On line 1 after a byte-order mark, a new index line goes
            // between the mark and the timing line: one edit of the line.
            const bool markFirst = begin == 0 && view.size() < mLines.lineText(line).size();
            if (twoTimingLines) f.suggestion.clear();
            if (!f.suggestion.empty() && !(markFirst && !hasIndexLine)) f.edits.push_back(Edit{line, line, {f.suggestion}});
            if (twoTimingLines) {
                // Named, not repaired.
            } else if (markFirst && !hasIndexLine && (!f.suggestion.empty() || timingOk)) {
                f.edits.push_back(Edit{line, line, {std::string(kUtf8Bom) + "1",
                                                    f.suggestion.empty() ? std::string(view) : f.suggestion}});
            } else if (!f.suggestion.empty() || timingOk) {
                // The index line: its digits alone, or a new one.
                if (hasIndexLine && !beforeEndsInDigit) {
                    std::string_view digits = Trimmed(before);
                    if (!digits.empty() && !IsDigit(digits.back())) digits.remove_suffix(1);
                    f.edits.push_back(Edit{line - 1, line - 1, {std::string(digits)}});
                } else if (!hasIndexLine) {
                    // The blocks before it, loaded or not, and this one.
                    const auto loadedBefore = std::lower_bound(
                        captions().begin(), captions().end(), line,
                        [](const Caption& c, std::size_t l) { return c.indexLine < l; });
                    const std::size_t index =
                        static_cast<std::size_t>(loadedBefore - captions().begin()) + nearMissBlocksBefore + 1;
                    Edit insert{line, line - 1, {}};
                    if (line > 1 && !IsBlankText(before)) insert.lines.push_back("");
                    insert.lines.push_back(std::to_string(index));
                    f.edits.push_back(std::move(insert));
                }
            }
            f.meantStart = t.hasStart ? LooseMSec(t.start) : -1;
            f.blockLine = blockLine;
            f.lastLine = lastLine;
            if (captions().empty()) {
                f.fate = Fate::NothingLoads;
            } else if (beforeTimingLine && !afterTimingLine) {
                // Its last digits are the index of the caption below, which
                // loads with the times of the line below.
                f.fate = Fate::LoadsAsRead;
                for (const Caption& c : captions()) {
                    if (c.timingLine == line + 1) f.caption = c.position;
                }
            } else if (const std::size_t holder = CaptionHolding(captions(), begin)) {
                f.fate = Fate::ShownInCaption;
                f.caption = holder;
            } else {
                f.fate = Fate::DroppedBeforeFirst;
            }
            add(std::move(f));
        }
    }

    // The first line after `line` that is blank or holds a caption's index
    // (past the last line when there is none). Asked with rising lines, the
    // scan only moves forward.
    std::size_t blockStop(std::size_t line) {
        if (mStopScan <= line) {
            mStopScan = line + 1;
            while (mStopScan <= mLines.lineCount() && !IsBlankText(mLines.lineText(mStopScan)) && !holdsIndex(mStopScan)) {
                ++mStopScan;
            }
        }
        return mStopScan;
    }

    // Whether lines, asked in rising order, lie in the block of a near miss.
    // The blocks' first lines rise, so a cursor meets each block once.
    class NearMissWalk {
    public:
        explicit NearMissWalk(const std::vector<std::pair<std::size_t, std::size_t>>& blocks) : mBlocks(blocks) {}
        bool holds(std::size_t line) {
            // Past the last block that starts at or before the line.
            while (mNext < mBlocks.size() && mBlocks[mNext].first <= line) ++mNext;
            return mNext > 0 && line <= mBlocks[mNext - 1].second;
        }

    private:
        const std::vector<std::pair<std::size_t, std::size_t>>& mBlocks;
        std::size_t mNext = 0;
    };
    NearMissWalk nearMissWalk() const { return NearMissWalk(mNearMissBlocks); }

    void textBeforeFirst() {
        if (captions().empty()) return;
        const std::size_t stop = captions().front().block.begin;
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
            f.shown = c.shown;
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
                f.digits = std::string(c.index);
                add(std::move(f));
            };
            if (mText[c.block.begin - 1] != '\n') {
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
            f.line = f.blockLine = f.lastLine = c.timingLine;
            f.caption = c.position;
            f.excerpt = std::string(mLines.lineText(c.timingLine));
            f.deviations = std::move(found);
            f.meantStart = c.start;
            f.fate = Fate::LoadsAsRead;
            add(std::move(f));
        }
    }

    void timingLineText() {
        for (const Caption& c : captions()) {
            std::size_t lineEnd = mText.find('\n', c.block.end);
            if (lineEnd == std::string_view::npos) lineEnd = mText.size();
            const std::size_t stop = std::min(lineEnd, c.textEnd);
            const std::string_view trailing = mText.substr(c.block.end, stop - c.block.end);
            if (IsBlankText(trailing) || isPositionData(trailing)) continue;
            if (IsDigit(trailing.front())) {
                // More millisecond digits than three: the block rule reads
                // three and the rest stands after the stamp.
                const std::size_t extra = DigitRun(trailing, 0);
                Finding f = MakeFinding(Kind::NearMissTiming, Severity::Warning);
                f.line = f.blockLine = c.timingLine;
                f.caption = c.position;
                f.excerpt = std::string(mLines.lineText(c.timingLine));
                f.deviations.push_back({Deviation::ExtraMillisDigits, 2,
                                        std::string(c.endStamp.substr(9)) + std::string(trailing.substr(0, extra))});
                f.suggestion = std::string(c.startStamp) + " --> " + std::string(c.endStamp) +
                               std::string(Trimmed(trailing.substr(extra)));
                while (!f.suggestion.empty() && IsBlank(f.suggestion.back())) f.suggestion.pop_back();
                f.meantStart = c.start;
                f.fate = Fate::LoadsAsRead;
                f.edits.push_back(Edit{c.timingLine, c.timingLine, {f.suggestion}});
                add(std::move(f));
                continue;
            }
            Finding f = MakeFinding(Kind::TextOnTimingLine, Severity::Warning);
            f.line = c.timingLine;
            f.caption = c.position;
            f.excerpt = std::string(mLines.lineText(c.timingLine));
            f.shown = std::string(Trimmed(trailing));
            add(std::move(f));
        }
    }

    void times() {
        const std::vector<Caption>& cs = captions();
        for (const Caption& c : cs) {
            if (c.end > c.start) continue;
            Finding f = MakeFinding(Kind::EndNotAfterStart, Severity::Error);
            f.line = c.timingLine;
            f.caption = c.position;
            f.from = c.start;
            f.to = c.end;
            f.excerpt = std::string(mLines.lineText(c.timingLine));
            add(std::move(f));
        }
        outOfOrder();
        overlapRuns();
    }

    // The captions whose start breaks the time order: those outside a
    // longest run of captions (in file order) whose starts never go down,
    // the run chosen to keep the earlier captions. One wrong stamp is then
    // one finding, whatever it hides: a start too late names the captions
    // after it that start earlier (occurrences, up to `other`, the first
    // that does not); a start too early names the caption above it.
    void outOfOrder() {
        const std::vector<Caption>& cs = captions();
        const std::size_t n = cs.size();
        // Starts that never go down leave every caption in order.
        const auto byStart = [](const Caption& a, const Caption& b) { return a.start < b.start; };
        if (std::is_sorted(cs.begin(), cs.end(), byStart)) return;
        // Longest non-increasing run of the starts read backward.
        std::vector<long> tails;               // by length - 1: the largest last start
        std::vector<std::size_t> tailIndex, previous(n, SIZE_MAX);
        for (std::size_t i = n; i-- > 0;) {
            const long s = cs[i].start;
            // Read backward the run must not rise: find the first tail below s.
            const auto at = std::upper_bound(tails.begin(), tails.end(), s, std::greater<long>());
            const std::size_t length = static_cast<std::size_t>(at - tails.begin());
            if (length > 0) previous[i] = tailIndex[length - 1];
            if (at == tails.end()) {
                tails.push_back(s);
                tailIndex.push_back(i);
            } else {
                *at = s;
                tailIndex[length] = i;
            }
        }
        std::vector<bool> inOrder(n, false);
        for (std::size_t i = tailIndex.back(); i != SIZE_MAX; i = previous[i]) inOrder[i] = true;
        // The first caption after each that starts at or after it.
        std::vector<std::size_t> nextNotEarlier(n, n);
        std::vector<std::size_t> stack;
        for (std::size_t i = n; i-- > 0;) {
            while (!stack.empty() && cs[stack.back()].start < cs[i].start) stack.pop_back();
            nextNotEarlier[i] = stack.empty() ? n : stack.back();
            stack.push_back(i);
        }
        std::vector<long> explained(n + 1, 0);  // a difference array of the ranges named
        for (std::size_t k = 0; k < n; ++k) {
            if (inOrder[k]) continue;
            Finding f = MakeFinding(Kind::StartBeforePrevious, Severity::Warning);
            f.line = cs[k].timingLine;
            f.caption = cs[k].position;
            f.occurrences = nextNotEarlier[k] - k - 1;
            if (f.occurrences > 0) {
                f.other = nextNotEarlier[k] < n ? cs[nextNotEarlier[k]].position : 0;
                ++explained[k + 1];
                --explained[nextNotEarlier[k]];
            } else if (k > 0) {
                f.other = cs[k - 1].position;
            }
            f.excerpt = std::string(mLines.lineText(cs[k].timingLine));
            add(std::move(f));
        }
        long depth = 0;
        for (std::size_t k = 0; k < n; ++k) {
            depth += explained[k];
            if (depth > 0) mOut.accountedFor[k] = true;
        }
    }

    // Runs of captions that overlap: in order of start, a caption that starts
    // before every caption so far has ended joins the run. A caption that
    // joins shares time with the one of the run that ends last, from its
    // start to the earlier of the two ends, so the run's shared time is
    // found without looking at pairs.
    void overlapRuns() {
        const std::vector<Caption>& cs = captions();
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < cs.size(); ++k) {
            if (cs[k].end > cs[k].start) order.push_back(k);
        }
        const auto byStart = [&](std::size_t a, std::size_t b) { return cs[a].start < cs[b].start; };
        // Mostly in order already.
        if (!std::is_sorted(order.begin(), order.end(), byStart)) std::stable_sort(order.begin(), order.end(), byStart);
        std::size_t first = 0;
        while (first < order.size()) {
            const Caption& head = cs[order[first]];
            long runEnd = head.end;
            long sharedFrom = 0, sharedTo = 0;
            long longest = 0;  // the longest time one caption shares with the run before it
            bool same = true;
            std::size_t next = first + 1;
            for (; next < order.size() && cs[order[next]].start < runEnd; ++next) {
                const Caption& c = cs[order[next]];
                if (next == first + 1) sharedFrom = c.start;
                sharedTo = std::max(sharedTo, std::min(c.end, runEnd));
                longest = std::max(longest, std::min(c.end, runEnd) - c.start);
                runEnd = std::max(runEnd, c.end);
                same = same && c.start == head.start && c.end == head.end;
            }
            if (next - first > 1) {
                // Shorter than a frame at 25 fps: no frame shows both.
                Finding f = MakeFinding(Kind::Overlap, longest < kFrameMs ? Severity::Note : Severity::Warning);
                for (std::size_t i = first; i < next; ++i) f.captions.push_back(cs[order[i]].position);
                if (!std::is_sorted(f.captions.begin(), f.captions.end())) {
                    std::sort(f.captions.begin(), f.captions.end());
                }
                f.caption = f.captions.front();
                f.other = f.captions.back();
                f.line = cs[f.caption - 1].timingLine;
                f.lastLine = cs[f.other - 1].timingLine;
                f.from = sharedFrom;
                f.to = sharedTo;
                f.spanFrom = head.start;
                f.spanTo = runEnd;
                f.sameTimes = same;
                f.excerpt = std::string(mLines.lineText(f.line));
                add(std::move(f));
            }
            first = next;
        }
    }

    // Caption lines that show literally what their author meant as a code,
    // a reference, a tag or a line break, and lines of only white space:
    // one finding per caption and kind, with the repair of each line.
    void shownOnStage() {
        static const std::pair<Kind, StageFault> kFamilies[] = {
            {Kind::BraceCode, StageFault::BraceCode},
            {Kind::CharacterReference, StageFault::CharacterReference},
            {Kind::TagShown, StageFault::TagShown},
            {Kind::LineBreakCode, StageFault::LineBreakCode},
        };
        // The same few tags stand in most captions: what the actor makes of
        // each is asked once (short texts only, a bounded number of them).
        std::unordered_map<std::string, std::string> seen;
        const std::function<std::string(const std::string&)> tagPublished =
            !mIn.published ? mIn.published : [this, &seen](const std::string& tag) -> std::string {
                constexpr std::size_t kLongestKept = 64, kMostKept = 4096;
                if (tag.size() > kLongestKept) return mIn.published(tag);
                const auto known = seen.find(tag);
                if (known != seen.end()) return known->second;
                std::string shown = mIn.published(tag);
                if (seen.size() < kMostKept) seen.emplace(tag, shown);
                return shown;
            };
        NearMissWalk inNearMissBlock = nearMissWalk();
        for (const Caption& c : captions()) {
            if (c.textEnd <= c.block.end) continue;
            const std::size_t last = mLines.lineOnward(c.textEnd - 1, c.timingLine);
            // Most captions hold no byte a code, a reference or a tag begins
            // with: their lines are looked at only for white space.
            const bool mayHoldCodes = MayHoldStageFault(mText.substr(c.block.end, c.textEnd - c.block.end));
            // Made only for a kind found: most captions have none.
            std::optional<Finding> found[5];
            const auto note = [&found](std::size_t k, std::size_t line, std::string_view view, Edit edit) {
                if (!found[k]) {
                    found[k].emplace();
                    found[k]->excerpt = std::string(view);
                }
                found[k]->lines.push_back(line);
                // A line the repair leaves as it is (a tag no player knows)
                // is named, with no edit.
                if (edit.lines.size() == 1 && edit.lines.front() == view) return;
                found[k]->edits.push_back(std::move(edit));
            };
            for (std::size_t line = c.timingLine + 1; line <= last; ++line) {
                if (inNearMissBlock.holds(line)) continue;
                const std::string_view view = mLines.lineText(line);
                if (view.empty()) continue;
                if (IsBlankText(view)) {
                    note(4, line, view, Edit{line, line, {""}});
                    continue;
                }
                if (!mayHoldCodes) continue;
                for (std::size_t k = 0; k < 4; ++k) {
                    std::vector<std::string> repaired;
                    if (!RepairStageFault(view, kFamilies[k].second, tagPublished, repaired)) continue;
                    note(k, line, view, Edit{line, line, std::move(repaired)});
                }
            }
            for (std::size_t k = 0; k < 5; ++k) {
                if (!found[k]) continue;
                Finding f = std::move(*found[k]);
                f.kind = k < 4 ? kFamilies[k].first : Kind::WhitespaceLine;
                // Tags no player knows may be text meant to show: a note.
                f.severity = f.edits.empty() ? Severity::Note : Severity::Warning;
                f.line = f.lines.front();
                f.lastLine = f.lines.back();
                f.caption = c.position;
                if (mIn.published) f.shown = mIn.published("\n" + f.excerpt + "\n");
                add(std::move(f));
            }
        }
    }

    void publishedTexts() {
        if (!mIn.published) return;
        for (const Caption& c : captions()) {
            const std::size_t nul = c.text.find('\0');
            const std::string& shown = c.shown;
            if (nul != std::string::npos) {
                Finding f = MakeFinding(Kind::NulInCaption, Severity::Warning);
                f.line = mLines.line(c.block.end + nul);
                f.caption = c.position;
                f.shown = shown;
                f.excerpt = std::string(mLines.lineText(f.line));
                add(std::move(f));
            } else if (shown.empty()) {
                Finding f = MakeFinding(Kind::EmptyCaption, Severity::Warning);
                f.line = c.timingLine;
                f.lastLine = c.lastLine;
                f.caption = c.position;
                f.excerpt = std::string(mLines.lineText(c.timingLine));
                add(std::move(f));
            }
        }
    }

    const DiagnosisInput& mIn;
    std::string_view mText;
    Diagnosis& mOut;
    LineMap mLines;
    std::vector<std::pair<std::size_t, std::size_t>> mNearMissBlocks;  // first line, furthest last line so far
    std::size_t mStopScan = 0;
    std::size_t mKept[kKindCount] = {};
};

}  // namespace

std::size_t CaptionHolding(const std::vector<Caption>& captions, std::size_t offset) {
    // The last caption that ends its timing line at or before the offset.
    auto it = std::upper_bound(captions.begin(), captions.end(), offset,
                               [](std::size_t o, const Caption& c) { return o < c.block.end; });
    if (it == captions.begin()) return 0;
    const Caption& c = *(it - 1);
    return offset < c.textEnd ? c.position : 0;
}

Diagnosis Diagnose(const DiagnosisInput& input) {
    Diagnosis diagnosis;
    diagnosis.fileBytes = input.bytes.size();
    Diagnoser(input, diagnosis).run();
    return diagnosis;
}

}  // namespace subrip
