// The passes of the diagnosis: one for each family of findings (the
// encoding of the bytes, the blocks, the times, the text on stage), each
// in a file of its own, and what they share while one file is diagnosed.
// Private to check/: the diagnosis is run through Diagnose().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// Where one caption's block lies in the loader's text: all that the scan of
// the timing lines needs of it. The module loads no file above
// kMaxFileBytes, so 32 bits hold every offset.
struct CaptionPlace {
    std::uint32_t begin;       // its index's first digit (Block::begin)
    std::uint32_t startStamp;  // its timing line's first byte (Block::startStamp)
    std::uint32_t textEnd;     // the end of its text (Caption::textEnd())
};

// The places of the captions, in load order, read from the diagnosis's
// captions or, where only the timing lines are scanned, from their places
// alone. Captions are told by position (from 1); 0 is none.
class CaptionPlaces {
public:
    explicit CaptionPlaces(const std::vector<Caption>& captions) : mCaptions(&captions) {}
    explicit CaptionPlaces(const std::vector<CaptionPlace>& places) : mPlaces(&places) {}

    std::size_t size() const { return mCaptions != nullptr ? mCaptions->size() : mPlaces->size(); }
    bool empty() const { return size() == 0; }
    // Of the caption at index k (position k + 1).
    std::size_t begin(std::size_t k) const {
        return mCaptions != nullptr ? (*mCaptions)[k].begin : (*mPlaces)[k].begin;
    }
    std::size_t startStamp(std::size_t k) const {
        return mCaptions != nullptr ? (*mCaptions)[k].block().startStamp : (*mPlaces)[k].startStamp;
    }
    std::size_t end(std::size_t k) const { return startStamp(k) + subtitles::kTimingLength; }  // Block::end
    std::size_t textEnd(std::size_t k) const {
        return mCaptions != nullptr ? (*mCaptions)[k].textEnd() : (*mPlaces)[k].textEnd;
    }

    // The caption whose timing line starts at the offset.
    std::size_t timingLineAt(std::size_t offset) const {
        const std::size_t k = firstNotBefore(offset, &CaptionPlaces::startStamp);
        return k < size() && startStamp(k) == offset ? k + 1 : 0;
    }
    // Whether a caption's index begins in [from, to].
    bool indexWithin(std::size_t from, std::size_t to) const {
        const std::size_t k = firstNotBefore(from, &CaptionPlaces::begin);
        return k < size() && begin(k) <= to;
    }
    // The caption whose text holds the offset (CaptionHolding).
    std::size_t holding(std::size_t offset) const {
        // The last caption that ends its timing line at or before the offset.
        const std::size_t after = firstNotBefore(offset + 1, &CaptionPlaces::end);
        if (after == 0) return 0;
        return offset < textEnd(after - 1) ? after : 0;
    }

private:
    // The first index whose offset `of` is not below `offset` (the offsets
    // rise with the index).
    std::size_t firstNotBefore(std::size_t offset, std::size_t (CaptionPlaces::*of)(std::size_t) const) const {
        std::size_t low = 0, high = size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if ((this->*of)(middle) < offset) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    }

    const std::vector<Caption>* mCaptions = nullptr;
    const std::vector<CaptionPlace>* mPlaces = nullptr;
};

// What the passes of one diagnosis share: the input, the format its text is
// read by (SubRip's row) and that row's presentation rule, the findings so
// far, the captions' places and the blocks the timing lines that just miss
// stand in.
struct Shared {
    Shared(const DiagnosisInput& input, Diagnosis& diagnosis)
        : Shared(input, diagnosis, CaptionPlaces(diagnosis.captions)) {}
    // For the scan of the timing lines alone: `diagnosis` holds no caption,
    // `captionPlaces` where they are.
    Shared(const DiagnosisInput& input, Diagnosis& diagnosis, CaptionPlaces captionPlaces)
        : in(input),
          format(*subtitles::FormatWithCode(FormatSrt)),
          published([this](const std::string& raw) { return format.shownText(raw); }),
          text(input.text),
          out(diagnosis),
          places(captionPlaces),
          lines(LineMap::ofText(input.text)) {}
    const DiagnosisInput& in;
    const subtitles::FormatRow& format;
    // What the stage shows for a caption's raw text, or for a part of one.
    std::function<std::string(const std::string&)> published;
    std::string_view text;
    Diagnosis& out;
    CaptionPlaces places;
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
          mPlaces(shared.places),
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
            const std::size_t holder = mPlaces.holding(mLines.lineStart(line));
            if (holder != 0) found.push_back(holder);
        }
        SortUnique(found);
        return found;
    }

    bool isTimingLineOfCaption(std::size_t offset) const { return mPlaces.timingLineAt(offset) != 0; }

    // True when a caption's index begins within the line.
    bool holdsIndex(std::size_t line) const {
        const std::size_t begin = mLines.lineStart(line);
        return mPlaces.indexWithin(begin, begin + mLines.lineText(line).size());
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
    const CaptionPlaces& mPlaces;
    const LineMap& mLines;
    std::vector<std::pair<std::size_t, std::size_t>>& mNearMissBlocks;
};

// The families, in the order Diagnose() runs them.
void RunEncodingPass(Shared& shared);  // byte-order marks, wide and 8-bit encodings, NUL bytes, 0x1A
void RunBlocksPass(Shared& shared);    // timing lines that just miss, index lines, text outside captions
// The blocks pass's first step alone: the lines that just miss the block
// rule, none of them a caption's own timing line (MissedTimingLines).
void RunTimingLineScan(Shared& shared);
void RunTimesPass(Shared& shared);  // end before start, order, overlaps
void RunStagePass(Shared& shared);  // what the actor publishes and shows literally

}  // namespace check::pass
