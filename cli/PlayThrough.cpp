#include "cli/PlayThrough.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <optional>
#include <string_view>

#include "cli/CapturedOutput.h"
#include "cli/Session.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace cli {
namespace {

struct Visit {
    long ms;
    bool settled;  // the last visit of its stretch
};

std::vector<long> EventPoints(const std::vector<subrip::Caption>& captions) {
    std::vector<long> points{0};
    for (const subrip::Caption& c : captions) {
        if (c.start >= 0) points.push_back(c.start);
        if (c.end >= 0) points.push_back(c.end);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// The times to visit. Between two neighbouring starts or ends every
// comparison the actor's search makes comes out the same, so one time in
// each such stretch would do, except that the search may need up to three
// messages there to settle (forward, back, forward again), and a steady play
// delivers many. So each stretch gets its first three milliseconds, and each
// start and end is a stretch of its own.
std::vector<Visit> ForwardTimes(const std::vector<long>& points) {
    std::vector<Visit> times;
    for (size_t i = 0; i < points.size(); ++i) {
        const long p = points[i];
        times.push_back({p, true});
        for (long k = 1; k <= 3; ++k) {
            if (i + 1 < points.size() && p + k >= points[i + 1]) break;
            times.push_back({p + k, false});
        }
        if (times.back().ms != p) times.back().settled = true;
    }
    return times;
}

// The same stretches from the top down: the last three milliseconds of each
// stretch, then the point below it.
std::vector<Visit> BackwardTimes(const std::vector<long>& points) {
    std::vector<Visit> times;
    for (size_t i = points.size(); i-- > 0;) {
        const long top = i + 1 < points.size() ? points[i + 1] : points[i] + 4;
        for (long k = 1; k <= 3; ++k) {
            const long t = top - k;
            if (t <= points[i]) break;
            times.push_back({t, false});
        }
        if (!times.empty() && times.back().ms > points[i]) times.back().settled = true;
        times.push_back({points[i], true});
    }
    return times;
}

class Player {
public:
    Player(simhost::Host& host, simhost::Instance& actor, const std::vector<subrip::Caption>& captions)
        : mHost(host), mActor(actor), mCaptions(captions) {
        for (size_t k = 0; k < captions.size(); ++k) {
            if (!captions[k].shown.empty()) mByText[captions[k].shown].push_back(k);
        }
        for (auto& [text, group] : mByText) {
            std::stable_sort(group.begin(), group.end(),
                             [&](size_t a, size_t b) { return mCaptions[a].start < mCaptions[b].start; });
        }
    }

    void play(const std::vector<Visit>& times, PlaybackPass& pass) {
        pass.shown.assign(mCaptions.size(), false);
        pass.firstSeen.assign(mCaptions.size(), -1);
        pass.lastSeen.assign(mCaptions.size(), -1);
        for (const Visit& visit : times) {
            const long ms = visit.ms;
            // The host turns the seconds into a float, the actor multiplies
            // by 1000 and truncates: aim at the middle of the millisecond and
            // note the one it sees.
            const double seconds = (static_cast<double>(ms) + 0.5) / 1000.0;
            const float asFloat = static_cast<float>(seconds);
            if (mHaveLast && asFloat == mLastFloat) continue;  // the actor would not look again
            mHaveLast = true;
            mLastFloat = asFloat;
            mActor.setTime(seconds);
            mActor.message();
            if (++mMessages % 4096 == 0) mHost.clearLog();
            const long seen = platform::SecondsToMSec(asFloat);
            std::vector<size_t>& shown = mShown;
            shown.clear();
            std::optional<std::string> published = mActor.text();
            const std::string& text = published ? *published : mEmpty;
            if (!text.empty()) {
                // The output mostly stays the same from one visit to the
                // next: look the text up only when it changed.
                if (!mHaveText || text != mLastText) {
                    mLastText = text;
                    mHaveText = true;
                    mLastGroup = mByText.find(text);
                }
                auto it = mLastGroup;
                if (it != mByText.end()) {
                    // The captions with this text that cover the time, among
                    // the last ones to start at or before it (many captions
                    // may share a text, such as a music sign).
                    const std::vector<size_t>& group = it->second;
                    auto past = std::upper_bound(group.begin(), group.end(), seen,
                                                 [&](long ms, size_t k) { return ms < mCaptions[k].start; });
                    for (size_t looked = 0; past != group.begin() && looked < kLookBack; ++looked) {
                        const size_t k = *--past;
                        if (seen < mCaptions[k].end) shown.push_back(k + 1);
                    }
                    std::sort(shown.begin(), shown.end());
                    // The text of a caption that does not cover the time: the
                    // first captions with that text, for want of a better answer.
                    for (size_t i = 0; shown.empty() && i < group.size() && i < kLookBack; ++i) {
                        shown.push_back(group[i] + 1);
                    }
                }
            }
            PlaybackPass::Sample sample{seen, static_cast<uint32_t>(pass.shownPool.size()),
                                        static_cast<uint32_t>(shown.size()), visit.settled};
            pass.shownPool.insert(pass.shownPool.end(), shown.begin(), shown.end());
            for (size_t position : shown) {
                if (!pass.shown[position - 1]) {
                    pass.shown[position - 1] = true;
                    pass.firstSeen[position - 1] = sample.ms;
                }
                pass.lastSeen[position - 1] = sample.ms;
            }
            pass.samples.push_back(sample);
        }
    }

private:
    static constexpr size_t kLookBack = 64;
    simhost::Host& mHost;
    simhost::Instance& mActor;
    const std::vector<subrip::Caption>& mCaptions;
    // Keyed by the captions' own texts, which outlive the player.
    std::unordered_map<std::string_view, std::vector<size_t>> mByText;
    std::vector<size_t> mShown;
    const std::string mEmpty;
    std::string mLastText;
    bool mHaveText = false;
    std::unordered_map<std::string_view, std::vector<size_t>>::const_iterator mLastGroup;
    bool mHaveLast = false;
    float mLastFloat = 0;
    size_t mMessages = 0;
};

}  // namespace

Playback PlayThrough(Session& session, const std::vector<subrip::Caption>& captions) {
    Playback playback;
    simhost::Host& host = session.host();
    simhost::Instance& actor = session.instance();
    playback.count = actor.count().value_or(0);
    if (playback.count <= 0 || static_cast<size_t>(playback.count) != captions.size()) {
        return playback;
    }
    Player player(host, actor, captions);
    const std::vector<long> points = EventPoints(captions);
    player.play(ForwardTimes(points), playback.forward);
    playback.backward.downward = true;
    player.play(BackwardTimes(points), playback.backward);
    playback.ran = true;
    return playback;
}

ShownDuring Shown(const PlaybackPass& pass, long from, long to) {
    ShownDuring during;
    using Sample = PlaybackPass::Sample;
    const auto& samples = pass.samples;
    // The samples of [from, to) stand together: find where they begin.
    auto begin = pass.downward
                     ? std::partition_point(samples.begin(), samples.end(), [&](const Sample& s) { return s.ms >= to; })
                     : std::partition_point(samples.begin(), samples.end(), [&](const Sample& s) { return s.ms < from; });
    std::unordered_set<size_t> seen;
    for (auto it = begin; it != samples.end() && it->ms >= from && it->ms < to; ++it) {
        if (!it->settled) continue;
        if (it->count == 0) during.nothing = true;
        for (uint32_t i = 0; i < it->count; ++i) {
            const size_t position = pass.shownPool[it->first + i];
            if (seen.insert(position).second) during.captions.push_back(position);
        }
    }
    return during;
}

}  // namespace cli
