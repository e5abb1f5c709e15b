// The wording of the findings of the times (check/TimesPass.cpp).
#include "cli/CheckWording.h"

#include <algorithm>
#include <string>

namespace cli::wording {
namespace {

class TimesWording : public Words {
public:
    explicit TimesWording(const Words& words) : Words(words) {}

    bool word(const Finding& f, ReportItem& item) const {
        switch (f.kind) {
            case Kind::EndNotAfterStart: {
                const check::CaptionTimes& times = f.as<check::CaptionTimes>();
                item.message = name(f.caption) + (times.end == times.start ? " ends at its start, " : " ends at ") +
                               std::string(caption(f.caption).endStamp) +
                               (times.end == times.start ? std::string() : ", before its start");
                item.effect = "never shown: a caption shows from its start up to, not including, its end";
                item.fix = "correct the end stamp; it must be later than " + std::string(caption(f.caption).startStamp);
                break;
            }
            case Kind::StartBeforePrevious: {
                item.effect =
                    "the actor searches the captions in file order from the one it showed last, so "
                    "what shows depends on the direction of play";
                const size_t earlierAfter = f.as<check::OutOfOrder>().earlierAfter;
                if (earlierAfter == 0) {
                    item.message = name(f.caption) + " starts before the caption above it" +
                                   (f.other != 0 ? ", " + name(f.other) : std::string());
                    if (mPlayback)
                        item.effect += ": " + visibility(f.caption) + (f.other ? "; " + visibility(f.other) : "");
                    item.fix =
                        "put the blocks in order of their start times (the index numbers play no part; "
                        "cuewright fix --sort does this)";
                    break;
                }
                // One start too late: the captions after it that start earlier.
                const size_t first = f.caption + 1;
                const size_t last = f.caption + earlierAfter;
                item.message = "the start stamp of " + name(f.caption) + " breaks the time order: the " +
                               Plural(earlierAfter, "caption", "captions") + " after it (" +
                               (first == last ? shortName(first)
                                              : "captions " + std::to_string(first) + " to " + std::to_string(last)) +
                               ") start earlier";
                if (mPlayback) {
                    size_t forward = 0, backward = 0;
                    for (size_t position = first; position <= last; ++position) {
                        forward += mPlayback->forward.shown[position - 1] ? 0 : 1;
                        backward += mPlayback->backward.shown[position - 1] ? 0 : 1;
                    }
                    // "30 are never shown playing forward and all are shown playing backward"
                    const auto told = [](size_t never, const char* direction) {
                        return (never == 0   ? std::string("all are shown ")
                                : never == 1 ? std::string("1 is never shown ")
                                             : std::to_string(never) + " are never shown ") +
                               direction;
                    };
                    item.effect += ": " + visibility(f.caption) + "; of the captions after it, " +
                                   told(forward, "playing forward") + " and " + told(backward, "playing backward");
                }
                item.fix = "correct the start stamp on line " + std::to_string(f.line) + " (" +
                           std::string(caption(f.caption).startStamp) +
                           "), or move the block to its place in time order (cuewright fix --sort moves it)";
                break;
            }
            case Kind::Overlap: {
                const check::OverlapRun& run = f.as<check::OverlapRun>();
                if (f.captions.size() == 2) {
                    item.message = name(f.caption) + " and " + name(f.other) + " overlap from " + Stamp(run.from) +
                                   " to " + Stamp(run.to);
                } else {
                    item.message = Plural(f.captions.size(), "caption", "captions") + " overlap between " +
                                   Stamp(run.from) + " and " + Stamp(run.to) + ": captions " + NumberList(f.captions);
                }
                if (run.sameTimes) item.message += ", all with the same times";
                item.effect = "only one caption shows at a time";
                if (mPlayback) {
                    item.effect += ": " + overlapPass(mPlayback->forward, "playing forward", f) + "; " +
                                   overlapPass(mPlayback->backward, "playing backward", f);
                }
                if (run.sameText) {
                    item.fix =
                        "keep one of them and delete the others: they are the same caption written again "
                        "(cuewright fix --merge-same-times keeps one)";
                } else if (run.sameTimes) {
                    item.fix =
                        "merge the captions into one, their texts one below the other (cuewright fix "
                        "--merge-same-times does this)";
                } else {
                    item.fix =
                        "let each caption end at or before the start of the next one, or merge the captions "
                        "that share their times";
                }
                break;
            }
            default: return false;
        }
        return true;
    }
};

}  // namespace

const char* TimesKindName(Kind kind) {
    switch (kind) {
        case Kind::EndNotAfterStart: return "end-not-after-start";
        case Kind::StartBeforePrevious: return "start-before-previous";
        case Kind::Overlap: return "overlap";
        default: return nullptr;
    }
}

bool WordTimes(const Words& words, const Finding& f, ReportItem& item) { return TimesWording(words).word(f, item); }

}  // namespace cli::wording
