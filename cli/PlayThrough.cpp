#include "cli/PlayThrough.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "cli/CapturedOutput.h"
#include "cli/PlayTimes.h"
#include "cli/Session.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace cli {
namespace {

std::vector<long> EventPoints(const std::vector<check::Caption>& captions) {
    std::vector<long> points;
    points.reserve(2 * captions.size() + 1);
    points.push_back(0);
    for (const check::Caption& c : captions) {
        if (c.start >= 0) points.push_back(c.start);
        if (c.end >= 0) points.push_back(c.end);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// The captions grouped by the text they publish, which is how a caption is
// known from the output; many may share a text (a music sign, say). Each
// group holds its captions by rising start, in file order where starts are
// equal. The groups keep the captions' texts: `shown`, or where it is
// empty each caption's own (Caption::shown).
class TextGroups {
public:
    TextGroups(const std::vector<check::Caption>& captions, std::vector<std::string> shown) : mTexts(std::move(shown)) {
        if (mTexts.empty()) {
            mTexts.reserve(captions.size());
            for (const check::Caption& c : captions) mTexts.push_back(c.shown());
        }
        mGroupByText.reserve(captions.size());
        std::vector<size_t>& groupOf = mGroupOf;
        groupOf.assign(captions.size(), kNone);
        size_t groups = 0;
        for (size_t k = 0; k < captions.size(); ++k) {
            const std::string& text = mTexts[k];
            if (text.empty()) continue;
            const auto known = mGroupByText.try_emplace(text, groups);
            if (known.second) ++groups;
            groupOf[k] = known.first->second;
        }
        // The members of group g are mMembers[mBegin[g], mBegin[g + 1]).
        mBegin.assign(groups + 1, 0);
        for (size_t g : groupOf) {
            if (g != kNone) ++mBegin[g + 1];
        }
        for (size_t g = 0; g < groups; ++g) mBegin[g + 1] += mBegin[g];
        mMembers.resize(mBegin.back());
        std::vector<size_t> next(mBegin.begin(), mBegin.end() - 1);
        for (size_t k = 0; k < captions.size(); ++k) {
            if (groupOf[k] != kNone) mMembers[next[groupOf[k]]++] = k;
        }
        for (size_t g = 0; g < groups; ++g) {
            if (mBegin[g + 1] - mBegin[g] < 2) continue;
            std::stable_sort(mMembers.begin() + static_cast<std::ptrdiff_t>(mBegin[g]),
                             mMembers.begin() + static_cast<std::ptrdiff_t>(mBegin[g + 1]),
                             [&](size_t a, size_t b) { return captions[a].start < captions[b].start; });
        }
    }

    struct Group {
        const size_t* begin = nullptr;  // caption indices
        const size_t* end = nullptr;
        bool empty() const { return begin == end; }
        size_t size() const { return static_cast<size_t>(end - begin); }
    };

    // The captions that publish `text`; none for a text no caption publishes.
    Group find(std::string_view text) const {
        const auto known = mGroupByText.find(text);
        return known == mGroupByText.end() ? Group{} : members(known->second);
    }
    // The captions that publish the text of caption k.
    Group of(size_t k) const { return members(mGroupOf[k]); }
    // The text caption k publishes.
    const std::string& text(size_t k) const { return mTexts[k]; }

private:
    static constexpr size_t kNone = SIZE_MAX;

    Group members(size_t g) const {
        if (g == kNone) return {};
        return {mMembers.data() + mBegin[g], mMembers.data() + mBegin[g + 1]};
    }

    std::vector<std::string> mTexts;  // by caption
    // Keyed by the texts of mTexts.
    std::unordered_map<std::string_view, size_t> mGroupByText;
    std::vector<size_t> mGroupOf;  // by caption
    std::vector<size_t> mBegin;
    std::vector<size_t> mMembers;
};

class Player {
public:
    Player(simhost::Host& host, simhost::Instance& actor, const std::vector<check::Caption>& captions,
           std::vector<std::string> shown)
        : mHost(host), mActor(actor), mCaptions(captions), mGroups(captions, std::move(shown)) {}

    // Plays the stretches between `points` upward, or downward when the
    // pass is `downward`.
    void play(const std::vector<long>& points, PlaybackPass& pass) {
        pass.shown.assign(mCaptions.size(), false);
        pass.firstSeen.assign(mCaptions.size(), -1);
        pass.lastSeen.assign(mCaptions.size(), -1);
        // A sample a visit, and mostly a caption a sample.
        size_t visits = 0;
        PlayTimes(points, pass.downward, [&](long, bool) { ++visits; });
        pass.samples.reserve(visits);
        pass.shownPool.reserve(visits);
        PlayTimes(points, pass.downward, [&](long ms, bool settled) { visit(ms, settled, pass); });
    }

private:
    static constexpr size_t kLookBack = 64;

    void visit(long ms, bool settled, PlaybackPass& pass) {
        // The host turns the seconds into a float, the actor multiplies
        // by 1000 and truncates: aim at the middle of the millisecond and
        // note the one it sees.
        const double seconds = (static_cast<double>(ms) + 0.5) / 1000.0;
        const float asFloat = static_cast<float>(seconds);
        if (mHaveLast && asFloat == mLastFloat) return;  // the actor would not look again
        mHaveLast = true;
        mLastFloat = asFloat;
        mActor.setTime(seconds);
        mActor.message();
        if (++mMessages % 4096 == 0) mHost.clearLog();
        const long seen = platform::SecondsToMSec(asFloat);
        std::vector<size_t>& shown = mShown;
        shown.clear();
        const std::string_view text = mActor.textView().value_or(std::string_view());
        if (!text.empty()) {
            // The output mostly stays the same from one visit to the
            // next: look the text up only when it changed.
            if (!mHaveText || text != mLastText) {
                mLastText.assign(text);
                mHaveText = true;
                mLastGroup = guess(text);
                if (mLastGroup.empty()) mLastGroup = mGroups.find(text);
            }
            const TextGroups::Group group = mLastGroup;
            if (!group.empty()) {
                // The captions with this text that cover the time, among
                // the last ones to start at or before it (many captions
                // may share a text, such as a music sign).
                const size_t* past = std::upper_bound(group.begin, group.end, seen,
                                                      [&](long ms, size_t k) { return ms < mCaptions[k].start; });
                for (size_t looked = 0; past != group.begin && looked < kLookBack; ++looked) {
                    const size_t k = *--past;
                    if (seen < mCaptions[k].end) shown.push_back(k + 1);
                }
                std::sort(shown.begin(), shown.end());
                // The text of a caption that does not cover the time: the
                // first captions with that text, for want of a better answer.
                for (size_t i = 0; shown.empty() && i < group.size() && i < kLookBack; ++i) {
                    shown.push_back(group.begin[i] + 1);
                }
            }
        }
        if (!shown.empty()) mNear = shown.front() - 1;
        PlaybackPass::Sample sample{seen, static_cast<uint32_t>(pass.shownPool.size()),
                                    static_cast<uint32_t>(shown.size()), settled};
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

    // The group of a caption next to the one shown last, when it has the
    // text: in order of time the one shown next is mostly a neighbour in
    // the file, and a look at it costs less than one in the table.
    TextGroups::Group guess(std::string_view text) const {
        if (mNear + 1 < mCaptions.size() && mGroups.text(mNear + 1) == text) return mGroups.of(mNear + 1);
        if (mNear > 0 && mNear - 1 < mCaptions.size() && mGroups.text(mNear - 1) == text) {
            return mGroups.of(mNear - 1);
        }
        return {};
    }

    simhost::Host& mHost;
    simhost::Instance& mActor;
    const std::vector<check::Caption>& mCaptions;
    const TextGroups mGroups;
    std::vector<size_t> mShown;
    std::string mLastText;
    bool mHaveText = false;
    TextGroups::Group mLastGroup;
    size_t mNear = 0;  // the first caption shown last
    bool mHaveLast = false;
    float mLastFloat = 0;
    size_t mMessages = 0;
};

}  // namespace

Playback PlayThrough(Session& session, const std::vector<check::Caption>& captions, std::vector<std::string> shown) {
    Playback playback;
    simhost::Host& host = session.host();
    simhost::Instance& actor = session.instance();
    playback.count = actor.count().value_or(0);
    if (playback.count <= 0 || static_cast<size_t>(playback.count) != captions.size()) {
        return playback;
    }
    Player player(host, actor, captions, std::move(shown));
    const std::vector<long> points = EventPoints(captions);
    player.play(points, playback.forward);
    playback.backward.downward = true;
    player.play(points, playback.backward);
    playback.ran = true;
    return playback;
}

ShownDuring Shown(const PlaybackPass& pass, long from, long to) {
    ShownDuring during;
    using Sample = PlaybackPass::Sample;
    const auto& samples = pass.samples;
    // The samples of [from, to) stand together: find where they begin.
    auto begin =
        pass.downward
            ? std::partition_point(samples.begin(), samples.end(), [&](const Sample& s) { return s.ms >= to; })
            : std::partition_point(samples.begin(), samples.end(), [&](const Sample& s) { return s.ms < from; });
    // The captions the settled samples name, repeats included, in order.
    std::vector<size_t> named;
    auto end = begin;
    for (; end != samples.end() && end->ms >= from && end->ms < to; ++end) {
        if (!end->settled) continue;
        if (end->count == 0) during.nothing = true;
        const auto first = pass.shownPool.begin() + end->first;
        named.insert(named.end(), first, first + end->count);
    }
    // Each caption once, where it first showed. A few are compared with
    // those kept; more are marked by their rank among the captions named,
    // so the time stays n log n in the samples whatever positions they name.
    constexpr size_t kFew = 16;
    std::vector<size_t> ranks;
    if (named.size() > kFew) {
        ranks = named;
        std::sort(ranks.begin(), ranks.end());
        ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    }
    std::vector<bool> taken(ranks.size());
    for (const size_t position : named) {
        if (named.size() <= kFew) {
            if (std::find(during.captions.begin(), during.captions.end(), position) != during.captions.end()) continue;
        } else {
            const auto at = std::lower_bound(ranks.begin(), ranks.end(), position);
            const size_t rank = static_cast<size_t>(at - ranks.begin());
            if (taken[rank]) continue;
            taken[rank] = true;
        }
        during.captions.push_back(position);
    }
    return during;
}

}  // namespace cli
