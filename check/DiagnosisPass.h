// The passes of the diagnosis: one for each family of findings (the
// encoding of the bytes, the blocks, the times, the text on stage), each
// in a file of its own, and what they share while one file is diagnosed.
// Private to check/: the diagnosis is run through Diagnose().
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/LineMap.h"
#include "check/SubRipDiagnostics.h"
#include "check/TextBits.h"
#include "subtitles/SubtitleFile.h"

namespace check::pass {

inline Finding MakeFinding(Kind kind, Severity severity) { return Finding(kind, severity); }

inline void SortUnique(std::vector<std::size_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// What the passes of one diagnosis share: the input, the format its text is
// read by (SubRip's row) and that row's presentation rule, the findings so
// far and the blocks the timing lines that just miss stand in.
struct Shared {
    Shared(const DiagnosisInput& input, Diagnosis& diagnosis)
        : in(input),
          format(*subtitles::FormatWithCode(FormatSrt)),
          published([this](const std::string& raw) { return format.shownText(raw); }),
          text(input.text),
          out(diagnosis),
          lines(LineMap::ofText(input.text)) {}
    const DiagnosisInput& in;
    const subtitles::FormatRow& format;
    // What the stage shows for a caption's raw text, or for a part of one.
    std::function<std::string(const std::string&)> published;
    std::string_view text;
    Diagnosis& out;
    LineMap lines;
    std::vector<std::pair<std::size_t, std::size_t>> nearMissBlocks;  // first line, furthest last line so far
    std::size_t kept[kKindCount] = {};
};

// A pass: the helpers every family uses, over the shared state.
class Pass {
public:
    explicit Pass(Shared& shared)
        : mShared(shared),
          mIn(shared.in),
          mPublished(shared.published),
          mText(shared.text),
          mOut(shared.out),
          mLines(shared.lines),
          mNearMissBlocks(shared.nearMissBlocks) {}

protected:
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
        ++mShared.kept[static_cast<std::size_t>(f.kind)];
        mOut.findings.push_back(std::move(f));
    }

    // Whether a finding of the kind is still kept, not only counted.
    bool keeps(Kind kind) const {
        return mIn.keepPerKind == 0 || mShared.kept[static_cast<std::size_t>(kind)] < mIn.keepPerKind;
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

    Shared& mShared;
    const DiagnosisInput& mIn;
    const std::function<std::string(const std::string&)>& mPublished;
    std::string_view mText;
    Diagnosis& mOut;
    const LineMap& mLines;
    std::vector<std::pair<std::size_t, std::size_t>>& mNearMissBlocks;
};

// The families, in the order Diagnose() runs them.
void RunEncodingPass(Shared& shared);  // byte-order marks, wide and 8-bit encodings, NUL bytes, 0x1A
void RunBlocksPass(Shared& shared);    // timing lines that just miss, index lines, text outside captions
void RunTimesPass(Shared& shared);     // end before start, order, overlaps
void RunStagePass(Shared& shared);     // what the actor publishes and shows literally

}  // namespace check::pass
