// The times at which the playback of `cuewright check` asks the module what
// shows, around each start and end of a caption, in each direction of play.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace cli {
namespace detail {

// Upward: each point, then the first three milliseconds after it (fewer
// where the next point comes sooner; three after the last point).
template <class Visit>
void ForwardTimes(const std::vector<long>& points, Visit&& visit) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const long p = points[i];
        visit(p, true);
        const long room = i + 1 < points.size() ? points[i + 1] - p - 1 : 3;
        const long extra = std::min<long>(3, room);
        for (long k = 1; k <= extra; ++k) visit(p + k, k == extra);
    }
}

// Downward: the last three milliseconds of each stretch (above the last
// point, the three after it), then the point below it.
template <class Visit>
void BackwardTimes(const std::vector<long>& points, Visit&& visit) {
    for (std::size_t i = points.size(); i-- > 0;) {
        const long top = i + 1 < points.size() ? points[i + 1] : points[i] + 4;
        const long extra = std::min<long>(3, top - points[i] - 1);
        for (long k = 1; k <= extra; ++k) visit(top - k, k == extra);
        visit(points[i], true);
    }
}

}  // namespace detail

// Hands `visit(ms, settled)` the times to visit through the sorted, distinct
// `points` (the starts and ends), in the order played: rising, or falling
// when `downward`. Between two neighbouring points every comparison the
// actor's search makes comes out the same, so one time in each such stretch
// would do, except that the search may need up to three messages there to
// settle (forward, back, forward again), and a steady play delivers many.
// So each stretch gets three milliseconds (fewer when it is shorter), each
// point is a stretch of its own, and `settled` marks the last visit of each
// stretch: the one whose output stands for it.
template <class Visit>
void PlayTimes(const std::vector<long>& points, bool downward, Visit&& visit) {
    if (downward) {
        detail::BackwardTimes(points, visit);
    } else {
        detail::ForwardTimes(points, visit);
    }
}

}  // namespace cli
