// The timeline's seek against the caption-by-caption walk, on generated
// caption lists of every shape and on sequences of times that step, jump,
// land on boundaries and leave the range of any caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "subtitles/CaptionTimeline.h"
#include "subtitles/SubtitleItem.h"
#include "testing/Random.h"

namespace {

using Limits = std::numeric_limits<long>;

// The search the actor did before the timeline: one caption at a time, in
// the direction the current caption's start decides.
std::size_t Walk(const std::vector<SubtitleItem*>& items, std::size_t index, long t) {
    if (t < items[index]->getStartTime()) {
        while (index > 0 && t < items[index]->getStartTime()) --index;
    } else {
        while (index < items.size() - 1 && t >= items[index]->getEndTime()) ++index;
    }
    return index;
}

struct Captions {
    std::vector<std::unique_ptr<SubtitleItem>> owned;
    std::vector<SubtitleItem*> items;
    void add(long start, long end) {
        owned.push_back(std::make_unique<SubtitleItem>());
        owned.back()->setStartTime(start);
        owned.back()->setEndTime(end);
        items.push_back(owned.back().get());
    }
};

// Builds `count` captions, the i-th from the previous start.
using Shape = std::function<void(Captions&, std::size_t count, testsupport::Random&)>;

struct ShapeCase {
    const char* name;
    Shape build;
};

const ShapeCase kShapes[] = {
    {"sorted with gaps",
     [](Captions& c, std::size_t n, testsupport::Random& r) {
         long t = 0;
         for (std::size_t i = 0; i < n; ++i, t += r.between(1, 4000)) c.add(t, t + r.between(1, 3000));
     }},
    {"touching: each ends where the next starts",
     [](Captions& c, std::size_t n, testsupport::Random& r) {
         long t = 0;
         for (std::size_t i = 0; i < n; ++i) {
             const long end = t + r.between(1, 3000);
             c.add(t, end);
             t = end;
         }
     }},
    {"overlapping, now and then one spanning many",
     [](Captions& c, std::size_t n, testsupport::Random& r) {
         long t = 0;
         for (std::size_t i = 0; i < n; ++i, t += r.between(0, 1000)) {
             c.add(t, t + (r.chance(5) ? r.between(10000, 2000000) : r.between(1, 3000)));
         }
     }},
    {"unsorted",
     [](Captions& c, std::size_t n, testsupport::Random& r) {
         const long span = static_cast<long>(n) * 2000;
         for (std::size_t i = 0; i < n; ++i) {
             const long start = r.between(0, span);
             c.add(start, start + r.between(1, 5000));
         }
     }},
    {"inverted, ending before they start, among ordinary ones",
     [](Captions& c, std::size_t n, testsupport::Random& r) {
         long t = 0;
         for (std::size_t i = 0; i < n; ++i, t += r.between(1, 3000)) {
             c.add(t, r.chance(40) ? t - r.between(1, 50000) : t + r.between(1, 3000));
         }
     }},
    {"zero-length",
     [](Captions& c, std::size_t n, testsupport::Random& r) {
         long t = 0;
         for (std::size_t i = 0; i < n; ++i, t += r.between(0, 2000)) c.add(t, r.chance(50) ? t : t + 1000);
     }},
    {"duplicates: runs of the same caption",
     [](Captions& c, std::size_t n, testsupport::Random& r) {
         long t = 0;
         while (c.items.size() < n) {
             const long end = t + r.between(0, 2000);
             for (std::size_t k = r.between(1, 40); k > 0 && c.items.size() < n; --k) c.add(t, end);
             t += r.between(0, 3000) - (r.chance(10) ? 6000 : 0);
         }
     }},
    {"extreme times",
     [](Captions& c, std::size_t n, testsupport::Random& r) {
         const long pick[] = {Limits::min(), Limits::min() + 1, -1, 0, 1, Limits::max() - 1, Limits::max()};
         for (std::size_t i = 0; i < n; ++i) c.add(pick[r.below(7)], pick[r.below(7)]);
     }},
};

// `value` moved by `delta`, held within the range of long.
long Nudge(long value, long delta) {
    if (delta > 0 && value > Limits::max() - delta) return Limits::max();
    if (delta < 0 && value < Limits::min() - delta) return Limits::min();
    return value + delta;
}

// A time near the captions: mostly on or beside a start or an end, where a
// wrong comparison shows, else anywhere in their span or far outside it.
long PickTime(const Captions& c, long lo, long hi, testsupport::Random& r) {
    const SubtitleItem* item = c.items[r.below(c.items.size())];
    switch (r.below(10)) {
        case 0: return Limits::min();  // what a NaN time becomes
        case 1: return r.chance(50) ? Limits::max() : Limits::min() + 1;
        case 2: return r.between(lo, hi);
        case 3:
        case 4:
        case 5: return Nudge(item->getStartTime(), r.chance(50) ? 0 : r.between(-1, 1));
        default: return Nudge(item->getEndTime(), r.chance(50) ? 0 : r.between(-1, 1));
    }
}

// The list sizes: one caption, the index's block edges, and large files.
const std::size_t kSizes[] = {1, 2, 3, 4, 15, 16, 17, 31, 33, 64, 257, 1000, 5000, 200000};

TEST(CaptionTimeline, SeekStopsWhereTheWalkStopsAfterEveryMessage) {
    uint64_t seed = 1;
    for (const ShapeCase& shape : kShapes) {
        for (const std::size_t count : kSizes) {
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(count) + " captions");
            testsupport::Random random(seed++);
            Captions captions;
            shape.build(captions, count, random);
            const CaptionTimeline timeline(captions.items);
            ASSERT_EQ(timeline.size(), count);

            long lo = Limits::max(), hi = Limits::min();
            for (const SubtitleItem* item : captions.items) {
                lo = std::min({lo, item->getStartTime(), item->getEndTime()});
                hi = std::max({hi, item->getStartTime(), item->getEndTime()});
            }
            // Fewer messages on large lists: a jump costs the walk a third of
            // the list.
            const int messages = count > 10000 ? 150 : count > 1000 ? 1000 : 3000;
            std::size_t position = 0;
            long t = lo;
            for (int m = 0; m < messages; ++m) {
                if (random.chance(60)) {
                    // Playback: forward by a frame or a few, now and then back.
                    const long step = random.chance(90) ? random.between(0, 100) : -random.between(0, 100);
                    t = Nudge(t, step);
                } else {
                    t = PickTime(captions, lo, hi, random);
                }
                const std::size_t expected = Walk(captions.items, position, t);
                const std::size_t found = timeline.seek(position, t);
                ASSERT_EQ(found, expected) << "message " << m << ": from " << position << " for t = " << t;
                // What the actor then reads to decide whether the caption shows.
                ASSERT_EQ(timeline.startTime(found), captions.items[found]->getStartTime());
                ASSERT_EQ(timeline.endTime(found), captions.items[found]->getEndTime());
                position = found;
            }
        }
    }
}

}  // namespace
