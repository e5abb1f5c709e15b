#include "subtitles/CaptionTimeline.h"

#include <algorithm>
#include <limits>

namespace {

constexpr long kNoEnd = std::numeric_limits<long>::min();    // never after any t
constexpr long kNoStart = std::numeric_limits<long>::max();  // the neutral minimum

}  // namespace

CaptionTimeline::CaptionTimeline() = default;

CaptionTimeline::CaptionTimeline(const std::vector<SubtitleItem*>& items) {
    const std::size_t count = items.size();
    starts.resize(count);
    ends.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        starts[i] = items[i]->getStartTime();
        ends[i] = items[i]->getEndTime();
    }
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    while (leaves < blocks) leaves *= 2;
    maxEnds.assign(2 * leaves, kNoEnd);
    minStarts.assign(2 * leaves, kNoStart);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t leaf = leaves + i / kBlock;
        maxEnds[leaf] = std::max(maxEnds[leaf], ends[i]);
        minStarts[leaf] = std::min(minStarts[leaf], starts[i]);
    }
    for (std::size_t node = leaves - 1; node >= 1; --node) {
        maxEnds[node] = std::max(maxEnds[2 * node], maxEnds[2 * node + 1]);
        minStarts[node] = std::min(minStarts[2 * node], minStarts[2 * node + 1]);
    }
}

std::size_t CaptionTimeline::firstEndAfter(std::size_t from, long t) const {
    const std::size_t count = ends.size();
    const std::size_t block = from / kBlock;
    for (std::size_t i = from, stop = std::min(count, (block + 1) * kBlock); i < stop; ++i) {
        if (t < ends[i]) return i;
    }
    if (block + 1 >= (count + kBlock - 1) / kBlock) return count - 1;

    // From the next block rightwards: climb while the node is a right child,
    // then try its right neighbour, until a subtree holds an end after t.
    std::size_t node = leaves + block + 1;
    while (!(t < maxEnds[node])) {
        while (node & 1) node >>= 1;
        if (node == 0) return count - 1;  // climbed past the root: no later block
        ++node;
    }
    while (node < leaves) {
        node *= 2;
        if (!(t < maxEnds[node])) ++node;
    }
    std::size_t i = (node - leaves) * kBlock;
    while (!(t < ends[i])) ++i;
    return i;
}

std::size_t CaptionTimeline::lastStartNotAfter(std::size_t from, long t) const {
    const std::size_t block = from / kBlock;
    for (std::size_t i = from + 1; i-- > block * kBlock;) {
        if (starts[i] <= t) return i;
    }
    if (block == 0) return 0;

    // From the block before leftwards: climb while the node is a left child,
    // then try its left neighbour, until a subtree holds a start not after t.
    std::size_t node = leaves + block - 1;
    while (!(minStarts[node] <= t)) {
        while ((node & 1) == 0) node >>= 1;
        if (node == 1) return 0;  // the root: no earlier block
        --node;
    }
    while (node < leaves) {
        node = 2 * node + 1;
        if (!(minStarts[node] <= t)) --node;
    }
    std::size_t i = (node - leaves + 1) * kBlock;
    while (!(starts[--i] <= t)) {
    }
    return i;
}
