// The times of the loaded captions in flat arrays, in file order, with an
// index that moves the search position in one call as far as the caption by
// caption walk would.
//
// The walk from position i for a time t, as the actor has always done it:
//   - t before the start of i: down while t is before the start of the
//     caption reached, stopping at the first caption;
//   - otherwise: up while t is at or after the end of the caption reached,
//     stopping at the last caption.
// The captions need not be in any order: they may overlap, repeat, last no
// time, or end before they start. Both directions are "the nearest index on
// one side whose key passes a threshold", which a tree of range minima of
// the starts and range maxima of the ends answers in O(log n).
//
// The tree has a fan-out of 16 and its levels are flat arrays: every 16
// captions' extreme, every 16 of those, and so on. A search scans, in memory
// order, the rest of one group a level on the way up and one group a level
// on the way down. With 64-bit times the index adds about 1 byte a caption
// to the 16 of the two time arrays; with 32-bit times, half a byte to 8.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/Platform.h"

#include "subtitles/SubtitleItem.h"

class CaptionTimeline {
public:
    // No captions.
    CaptionTimeline();
    // Copies the items' times and builds the index, in time linear in the
    // number of items.
    explicit CaptionTimeline(const std::vector<SubtitleItem*>& items);

    std::size_t size() const { return starts.size(); }
    platform::MSec startTime(std::size_t i) const { return starts[i]; }
    platform::MSec endTime(std::size_t i) const { return ends[i]; }

    // Where the walk from `position` (below size()) stops for `t`. Playing
    // forward the walk takes one or two steps: those are tried first.
    std::size_t seek(std::size_t position, platform::MSec t) const {
        if (t < starts[position]) {
            if (position <= 1 || starts[position - 1] <= t) return position == 0 ? 0 : position - 1;
            return lastStartNotAfter(position - 2, t);
        }
        const std::size_t last = starts.size() - 1;
        if (position == last || t < ends[position]) return position;
        if (t < ends[position + 1]) return position + 1;
        return firstEndAfter(position + 2, t);
    }

private:
    static constexpr std::size_t kFan = 16;

    // The first caption from `from` (at most size()) up whose end is after
    // `t`; the last caption when no earlier one has.
    std::size_t firstEndAfter(std::size_t from, platform::MSec t) const;
    // The first caption from `from` down whose start is not after `t`; the
    // first caption when no later one has.
    std::size_t lastStartNotAfter(std::size_t from, platform::MSec t) const;

    std::vector<platform::MSec> starts;
    std::vector<platform::MSec> ends;
    // Level k + 1 of the tree: entry e holds the extreme of entries
    // 16e .. 16e + 15 of level k, level 0 being the captions. The top level
    // has at most 16 entries.
    std::vector<std::vector<platform::MSec>> maxEnds;
    std::vector<std::vector<platform::MSec>> minStarts;
};
