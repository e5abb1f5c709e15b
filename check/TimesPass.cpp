// The times: captions that end before they start, stand out of order, or
// overlap.
#include "check/DiagnosisPass.h"

#include <cstdint>
#include <string>

#include "check/NearMissTiming.h"

namespace check::pass {
namespace {

class TimesPass : public Pass {
public:
    using Pass::Pass;

    void run() { times(); }

private:
    void times() {
        const std::vector<Caption>& cs = captions();
        for (const Caption& c : cs) {
            if (c.end > c.start) continue;
            Finding f = MakeFinding(Kind::EndNotAfterStart, Severity::Error);
            f.line = c.timingLine;
            f.caption = c.position;
            f.as<CaptionTimes>() = CaptionTimes{c.start, c.end};
            f.excerpt = std::string(mLines.lineText(c.timingLine));
            add(std::move(f));
        }
        outOfOrder();
        overlapRuns();
    }

    // The captions whose start breaks the time order: those outside a
    // longest run of captions (in file order) whose starts never go down,
    // the run chosen to keep the earlier captions. One wrong stamp is then
    // one finding, whatever it hides: a start too late names the captions
    // after it that start earlier (occurrences, up to `other`, the first
    // that does not); a start too early names the caption above it.
    void outOfOrder() {
        const std::vector<Caption>& cs = captions();
        const std::size_t n = cs.size();
        // Starts that never go down leave every caption in order.
        const auto byStart = [](const Caption& a, const Caption& b) { return a.start < b.start; };
        if (std::is_sorted(cs.begin(), cs.end(), byStart)) return;
        // Longest non-increasing run of the starts read backward.
        std::vector<long> tails;  // by length - 1: the largest last start
        std::vector<std::size_t> tailIndex, previous(n, SIZE_MAX);
        for (std::size_t i = n; i-- > 0;) {
            const long s = cs[i].start;
            // Read backward the run must not rise: find the first tail below s.
            const auto at = std::upper_bound(tails.begin(), tails.end(), s, std::greater<long>());
            const std::size_t length = static_cast<std::size_t>(at - tails.begin());
            if (length > 0) previous[i] = tailIndex[length - 1];
            if (at == tails.end()) {
                tails.push_back(s);
                tailIndex.push_back(i);
            } else {
                *at = s;
                tailIndex[length] = i;
            }
        }
        std::vector<bool> inOrder(n, false);
        for (std::size_t i = tailIndex.back(); i != SIZE_MAX; i = previous[i]) inOrder[i] = true;
        // The first caption after each that starts at or after it.
        std::vector<std::size_t> nextNotEarlier(n, n);
        std::vector<std::size_t> stack;
        for (std::size_t i = n; i-- > 0;) {
            while (!stack.empty() && cs[stack.back()].start < cs[i].start) stack.pop_back();
            nextNotEarlier[i] = stack.empty() ? n : stack.back();
            stack.push_back(i);
        }
        std::vector<long> explained(n + 1, 0);  // a difference array of the ranges named
        for (std::size_t k = 0; k < n; ++k) {
            if (inOrder[k]) continue;
            Finding f = MakeFinding(Kind::StartBeforePrevious, Severity::Warning);
            f.line = cs[k].timingLine;
            f.caption = cs[k].position;
            const std::size_t earlierAfter = nextNotEarlier[k] - k - 1;
            f.as<OutOfOrder>().earlierAfter = earlierAfter;
            if (earlierAfter > 0) {
                f.other = nextNotEarlier[k] < n ? cs[nextNotEarlier[k]].position : 0;
                ++explained[k + 1];
                --explained[nextNotEarlier[k]];
            } else if (k > 0) {
                f.other = cs[k - 1].position;
            }
            f.excerpt = std::string(mLines.lineText(cs[k].timingLine));
            add(std::move(f));
        }
        long depth = 0;
        for (std::size_t k = 0; k < n; ++k) {
            depth += explained[k];
            if (depth > 0) mOut.accountedFor[k] = true;
        }
    }

    // Runs of captions that overlap: in order of start, a caption that starts
    // before every caption so far has ended joins the run. A caption that
    // joins shares time with the one of the run that ends last, from its
    // start to the earlier of the two ends, so the run's shared time is
    // found without looking at pairs.
    void overlapRuns() {
        const std::vector<Caption>& cs = captions();
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < cs.size(); ++k) {
            if (cs[k].end > cs[k].start) order.push_back(k);
        }
        const auto byStart = [&](std::size_t a, std::size_t b) { return cs[a].start < cs[b].start; };
        // Mostly in order already.
        if (!std::is_sorted(order.begin(), order.end(), byStart)) std::stable_sort(order.begin(), order.end(), byStart);
        std::size_t first = 0;
        while (first < order.size()) {
            const Caption& head = cs[order[first]];
            long runEnd = head.end;
            long sharedFrom = 0, sharedTo = 0;
            long longest = 0;  // the longest time one caption shares with the run before it
            bool same = true, sameText = true;
            std::size_t next = first + 1;
            for (; next < order.size() && cs[order[next]].start < runEnd; ++next) {
                const Caption& c = cs[order[next]];
                if (next == first + 1) sharedFrom = c.start;
                sharedTo = std::max(sharedTo, std::min(c.end, runEnd));
                longest = std::max(longest, std::min(c.end, runEnd) - c.start);
                runEnd = std::max(runEnd, c.end);
                same = same && c.start == head.start && c.end == head.end;
                sameText = sameText && same && SameText(c, head);
            }
            if (next - first > 1) {
                // Shorter than a frame at 25 fps: no frame shows both.
                Finding f = MakeFinding(Kind::Overlap, longest < kFrameMs ? Severity::Note : Severity::Warning);
                for (std::size_t i = first; i < next; ++i) f.captions.push_back(cs[order[i]].position);
                if (!std::is_sorted(f.captions.begin(), f.captions.end())) {
                    std::sort(f.captions.begin(), f.captions.end());
                }
                f.caption = f.captions.front();
                f.other = f.captions.back();
                f.line = cs[f.caption - 1].timingLine;
                f.lastLine = cs[f.other - 1].timingLine;
                f.as<OverlapRun>() = OverlapRun{sharedFrom, sharedTo, head.start, runEnd, same, sameText};
                f.excerpt = std::string(mLines.lineText(f.line));
                add(std::move(f));
            }
            first = next;
        }
    }
};

}  // namespace

void RunTimesPass(Shared& shared) { TimesPass(shared).run(); }

}  // namespace check::pass
