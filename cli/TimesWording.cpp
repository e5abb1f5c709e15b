// The wording of the findings of the times (check/TimesPass.cpp).
#include "cli/CheckWording.h"

#include <algorithm>
#include <string>

namespace cli::wording {
namespace {

// Words the three kinds of timing finding as a message, an effect and a fix. The names, units and
// stamps in the sentences come from the Words base, so the same code speaks of WebVTT cues or
// SubRip captions. Where playback results are present, the general effect is extended with what
// they show for the captions concerned.
class TimesWording : public Words {
public:
    explicit TimesWording(const Words& words) : Words(words) {}

    // Returns false, with `item` untouched, for a kind that is not worded here. The type asked of
    // f.as must be the one that belongs to the kind, so each case reads its own.
    bool word(const Finding& f, ReportItem& item) const {
        switch (f.kind) {
            case Kind::EndNotAfterStart: {
                const check::CaptionTimes& times = f.as<check::CaptionTimes>();
                // Equal times get " ends at its start, " and the stamp; otherwise the stamp is
                // followed by ", before its start". The two conditions must stay the same test, or
                // the halves of the sentence no longer match.
                item.message = name(f.caption) + (times.end == times.start ? " ends at its start, " : " ends at ") +
                               std::string(caption(f.caption).endStamp) +
                               (times.end == times.start ? std::string() : ", before its start");
                item.effect =
                    std::string("never shown: a ") + unit() + " shows from its start up to, not including, its end";
                item.fix = "correct the end stamp; it must be later than " + std::string(caption(f.caption).startStamp);
                break;
            }
            case Kind::StartBeforePrevious: {
                item.effect = std::string("the actor searches the ") + units() +
                              " in file order from the one it showed last, so what shows depends on the direction "
                              "of play";
                // Zero means that this caption is the one out of place, before the one above it.
                // Any other value counts the captions right after it that start earlier, and the
                // blame then falls on this caption's own late start.
                const size_t earlierAfter = f.as<check::OutOfOrder>().earlierAfter;
                if (earlierAfter == 0) {
                    item.message = name(f.caption) + " starts before the " + unit() + " above it" +
                                   (f.other != 0 ? ", " + name(f.other) : std::string());
                    // The effect set above is already a whole sentence without playback results;
                    // they only add to it. A zero in f.other means there is no other caption to
                    // name.
                    if (mPlayback)
                        item.effect += ": " + visibility(f.caption) + (f.other ? "; " + visibility(f.other) : "");
                    // fix sorts SubRip blocks only.
                    item.fix = webVtt() ? "put the cues in order of their start times"
                                        : "put the blocks in order of their start times (the index numbers play no "
                                          "part; cuewright fix --sort does this)";
                    break;
                }
                // One start too late: the captions after it that start earlier.
                const size_t first = f.caption + 1;
                // Both ends are included: caption 4 with earlierAfter 3 gives captions 5 to 7.
                // With a count of 1, first equals last and the message names that one caption
                // instead of a range.
                const size_t last = f.caption + earlierAfter;
                item.message =
                    "the start stamp of " + name(f.caption) + " breaks the time order: the " +
                    Plural(earlierAfter, unit(), units()) + " after it (" +
                    (first == last ? shortName(first)
                                   : units() + (" " + std::to_string(first)) + " to " + std::to_string(last)) +
                    ") start earlier";
                if (mPlayback) {
                    size_t forward = 0, backward = 0;
                    for (size_t position = first; position <= last; ++position) {
                        // Positions count from 1 and `shown` from 0, hence the - 1. The counters
                        // hold the captions that are not shown in each direction, so zero is the
                        // good result.
                        forward += mPlayback->forward.shown[position - 1] ? 0 : 1;
                        backward += mPlayback->backward.shown[position - 1] ? 0 : 1;
                    }
                    // "30 are never shown playing forward and all are shown playing backward"
                    const auto told = [](size_t never, const char* direction) {
                        // The argument counts captions never shown, which is why 0 reads "all are
                        // shown"; 1 needs its own singular wording.
                        return (never == 0   ? std::string("all are shown ")
                                : never == 1 ? std::string("1 is never shown ")
                                             : std::to_string(never) + " are never shown ") +
                               direction;
                    };
                    item.effect += ": " + visibility(f.caption) + "; of the " + units() + " after it, " +
                                   told(forward, "playing forward") + " and " + told(backward, "playing backward");
                }
                // The fix points at the late stamp itself and not at the captions after it, since
                // correcting that one stamp can put the whole run back in order.
                item.fix = "correct the start stamp on line " + std::to_string(f.line) + " (" +
                           std::string(caption(f.caption).startStamp) +
                           (webVtt() ? "), or move the cue to its place in time order"
                                     : "), or move the block to its place in time order (cuewright fix --sort moves "
                                       "it)");
                break;
            }
            case Kind::Overlap: {
                const check::OverlapRun& run = f.as<check::OverlapRun>();
                // A pair is named caption by caption with "from ... to"; a larger run gives its
                // size, the span and the list of its numbers.
                if (f.captions.size() == 2) {
                    item.message = name(f.caption) + " and " + name(f.other) + " overlap from " + stamp(run.from) +
                                   " to " + stamp(run.to);
                } else {
                    item.message = Plural(f.captions.size(), unit(), units()) + " overlap between " + stamp(run.from) +
                                   " and " + stamp(run.to) + ": " + units() + " " + NumberList(f.captions);
                }
                if (run.sameTimes) item.message += ", all with the same times";
                item.effect = std::string("only one ") + unit() + " shows at a time";
                if (mPlayback) {
                    // The two directions are worded apart because the caption that shows can
                    // differ between them.
                    item.effect += ": " + overlapPass(mPlayback->forward, "playing forward", f) + "; " +
                                   overlapPass(mPlayback->backward, "playing backward", f);
                }
                // fix merges SubRip captions only.
                if (run.sameText) {
                    item.fix = webVtt() ? "keep one of them and delete the others: they are the same cue written again"
                                        : "keep one of them and delete the others: they are the same caption written "
                                          "again (cuewright fix --merge-same-times keeps one)";
                } else if (run.sameTimes) {
                    item.fix = webVtt() ? "merge the cues into one, their texts one below the other"
                                        : "merge the captions into one, their texts one below the other (cuewright "
                                          "fix --merge-same-times does this)";
                } else {
                    item.fix = "let each " + std::string(unit()) + " end at or before the start of the next one, or " +
                               "merge the " + units() + " that share their times";
                }
                break;
            }
            default: return false;
        }
        return true;
    }
};

}  // namespace

// Gives nullptr for a kind outside the times, so the result must be tested before it is used as a
// string. The kinds named here are the ones TimesWording::word handles; a new one needs a case in
// both.
const char* TimesKindName(Kind kind) {
    switch (kind) {
        case Kind::EndNotAfterStart: return "end-not-after-start";
        case Kind::StartBeforePrevious: return "start-before-previous";
        case Kind::Overlap: return "overlap";
        default: return nullptr;
    }
}

// The wording object lives for this one call and starts from a copy of `words`, so nothing carries
// over from one finding to the next. The result is false when the finding is of another kind.
bool WordTimes(const Words& words, const Finding& f, ReportItem& item) { return TimesWording(words).word(f, item); }

}  // namespace cli::wording
