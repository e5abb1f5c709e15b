#include "cli/PlayTimes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct Visit {
    long ms;
    bool settled;
    bool operator==(const Visit& other) const { return ms == other.ms && settled == other.settled; }
};

std::ostream& operator<<(std::ostream& out, const Visit& v) { return out << v.ms << (v.settled ? "s" : ""); }

std::vector<Visit> Played(const std::vector<long>& points, bool downward) {
    std::vector<Visit> visits;
    cli::PlayTimes(points, downward, [&](long ms, bool settled) { visits.push_back({ms, settled}); });
    return visits;
}

// Each start or end is a stretch of its own; the stretch after it gets up to
// three milliseconds, as many as fit before the next point, and its last
// visit is the settled one. Downward the same stretches are met from the
// top: their last milliseconds, then the point below.
TEST(PlayTimes, EachStretchGetsUpToThreeMillisecondsAndItsLastVisitStands) {
    // Stretches after the points: 999 ms, 1 ms, none, 3996 ms, and past the last.
    const std::vector<long> points{0, 1000, 1002, 1003, 5000};
    EXPECT_EQ(Played(points, false), (std::vector<Visit>{
                                         {0, true},
                                         {1, false},
                                         {2, false},
                                         {3, true},
                                         {1000, true},
                                         {1001, true},
                                         {1002, true},
                                         {1003, true},
                                         {1004, false},
                                         {1005, false},
                                         {1006, true},
                                         {5000, true},
                                         {5001, false},
                                         {5002, false},
                                         {5003, true},
                                     }));
    EXPECT_EQ(Played(points, true), (std::vector<Visit>{
                                        {5003, false},
                                        {5002, false},
                                        {5001, true},
                                        {5000, true},
                                        {4999, false},
                                        {4998, false},
                                        {4997, true},
                                        {1003, true},
                                        {1002, true},
                                        {1001, true},
                                        {1000, true},
                                        {999, false},
                                        {998, false},
                                        {997, true},
                                        {0, true},
                                    }));
}

}  // namespace
