#include "subtitles/CaptionTimeline.h"

#include <algorithm>

namespace {

constexpr std::size_t kPrefetchAhead = 64;

}  // namespace

CaptionTimeline::CaptionTimeline() = default;

CaptionTimeline::CaptionTimeline(const std::vector<SubtitleItem*>& items) {
    const std::size_t count = items.size();
    starts.resize(count);
    ends.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
#if defined(__GNUC__)
        // On a large file every item is a cache miss of its own: asked for
        // a few dozen items ahead, the misses overlap.
        if (i + kPrefetchAhead < count) __builtin_prefetch(items[i + kPrefetchAhead]);
#endif
        starts[i] = items[i]->getStartTime();
        ends[i] = items[i]->getEndTime();
    }
    // Each level a sixteenth of the one below: linear in all.
    const std::vector<platform::MSec>* lowerEnds = &ends;
    const std::vector<platform::MSec>* lowerStarts = &starts;
    while (lowerEnds->size() > kFan) {
        const std::size_t lowerSize = lowerEnds->size();
        std::vector<platform::MSec> levelEnds((lowerSize + kFan - 1) / kFan);
        std::vector<platform::MSec> levelStarts(levelEnds.size());
        for (std::size_t e = 0; e < levelEnds.size(); ++e) {
            const std::size_t first = e * kFan, stop = std::min(lowerSize, first + kFan);
            levelEnds[e] = *std::max_element(lowerEnds->begin() + first, lowerEnds->begin() + stop);
            levelStarts[e] = *std::min_element(lowerStarts->begin() + first, lowerStarts->begin() + stop);
        }
        maxEnds.push_back(std::move(levelEnds));
        minStarts.push_back(std::move(levelStarts));
        lowerEnds = &maxEnds.back();
        lowerStarts = &minStarts.back();
    }
}

std::size_t CaptionTimeline::firstEndAfter(std::size_t from, platform::MSec t) const {
    // Up: the rest of the group that holds p, then the groups after it one
    // level higher, until an entry has an end after t.
    std::size_t p = from;
    std::size_t level = 0;
    for (;;) {
        const std::vector<platform::MSec>& keys = level == 0 ? ends : maxEnds[level - 1];
        const std::size_t stop = std::min(keys.size(), (p / kFan + 1) * kFan);
        while (p < stop && !(t < keys[p])) ++p;
        if (p < stop) break;
        if (p == keys.size()) return ends.size() - 1;  // no entry after this group, at any level
        p = p / kFan;                                  // p starts the next group: that group's entry one level up
        ++level;
    }
    // Down: in each group below, its first entry with an end after t.
    while (level > 0) {
        --level;
        const std::vector<platform::MSec>& keys = level == 0 ? ends : maxEnds[level - 1];
        p *= kFan;
        while (!(t < keys[p])) ++p;
    }
    return p;
}

std::size_t CaptionTimeline::lastStartNotAfter(std::size_t from, platform::MSec t) const {
    // Up: the rest of the group that holds p, downwards, then the groups
    // before it one level higher, until an entry has a start not after t.
    std::size_t p = from + 1;  // one past the next entry to read
    std::size_t level = 0;
    for (;;) {
        const std::vector<platform::MSec>& keys = level == 0 ? starts : minStarts[level - 1];
        const std::size_t first = (p - 1) / kFan * kFan;
        while (p > first && !(keys[p - 1] <= t)) --p;
        if (p > first) break;
        if (first == 0) return 0;  // no group before this one, at any level
        p = first / kFan;          // one past the group before, one level up
        ++level;
    }
    // Down: in each group below, its last entry with a start not after t.
    while (level > 0) {
        --level;
        const std::vector<platform::MSec>& keys = level == 0 ? starts : minStarts[level - 1];
        p *= kFan;
        while (!(keys[p - 1] <= t)) --p;
    }
    return p - 1;
}
