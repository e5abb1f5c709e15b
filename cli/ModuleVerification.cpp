#include "cli/ModuleVerification.h"

#include <algorithm>
#include <new>
#include <optional>
#include <variant>

#include "actor/Properties.h"
#include "check/LineMap.h"
#include "cli/ExpectedCaptions.h"
#include "cli/Session.h"
#include "platform/Platform.h"
#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleFile.h"

namespace cli {

namespace {

// The middle of a caption, in the float seconds the host hands over; false
// when no such time falls inside it (late in a long file a short caption
// may have none, and then no time shows it).
bool MiddleOf(long start, long end, float& seconds) {
    seconds = static_cast<float>((static_cast<double>(start) + static_cast<double>(end)) / 2000.0);
    const platform::MSec seen = platform::SecondsToMSec(seconds);
    return seen >= start && seen < end;
}

// The module's load of the file a session holds: no error code, and
// `count` captions, at least `promised`.
bool LoadsCaptions(Session& session, std::size_t count, std::size_t promised, std::string& problem) {
    session.message();
    if (session.error() != cuewright::kErrorNone) {
        problem = "the module loads the repaired file with error " + std::to_string(session.error()) + " (" +
                  session.errorName(session.error()) + ")";
        return false;
    }
    const auto loaded = static_cast<std::size_t>(session.count());
    if (loaded < promised || loaded != count) {
        problem = "the module loads " + std::to_string(loaded) +
                  " captions from the repaired file; the repairs "
                  "should give " +
                  std::to_string(std::max(promised, count));
        return false;
    }
    return true;
}

// Whether caption `position`, played at `seconds`, shows `shown`.
bool Shows(Session& session, std::size_t position, float seconds, const std::string& shown, std::string& problem) {
    session.setTime(seconds);
    session.message();
    if (session.text() == shown) return true;
    problem = "caption " + std::to_string(position) + " of the repaired file shows \"" + session.text() +
              "\" through the module, not its text";
    return false;
}

}  // namespace

bool VerifyThroughModule(const CommonOptions& common, const std::string& path, const check::Diagnosis& repaired,
                         std::size_t promised, std::string& problem) {
    Session session(common.modulePath, std::nullopt);
    session.setFile(path);
    if (!LoadsCaptions(session, repaired.captions.size(), promised, problem)) return false;
    // In a file out of time order what shows depends on the way play went
    // (the search steps from the caption found last): there the count must do.
    for (std::size_t k = 1; k < repaired.captions.size(); ++k) {
        if (repaired.captions[k].start < repaired.captions[k - 1].start) return true;
    }
    for (const check::Caption& c : repaired.captions) {
        // Overlapping captions show by the direction of play.
        if (repaired.accountedFor[c.position - 1]) continue;
        float seconds = 0;
        if (MiddleOf(c.start, c.end, seconds) && !Shows(session, c.position, seconds, c.shown(), problem)) return false;
    }
    return true;
}

bool VerifyExpectedThroughModule(const CommonOptions& common, const std::string& path,
                                 const std::vector<ExpectedCaption>& expected, const std::string& sourceName,
                                 std::string& problem) {
    {
        // The module's reading: its text of the file, and its walk of the blocks.
        const std::string text = check::LoaderTextOf(path);
        std::size_t k = 0;
        bool same = true;
        subtitles::ForEachCaption(text, [&](const subtitles::CaptionSpan& span) {
            if (!same) return;
            if (k < expected.size()) {
                const std::string raw(text, span.block.end, span.textEnd - span.block.end);
                same = MatchesCaption(k, span.start, span.end, PublishedText(raw), expected[k], sourceName, problem);
            }
            ++k;
        });
        if (!same) return false;
        if (k != expected.size()) {
            problem = CountProblem(k, expected, sourceName);
            return false;
        }
    }
    ReturnFreedMemory();  // the text, before the module loads its own
    Session session(common.modulePath, std::nullopt);
    session.setFile(path);
    if (!LoadsCaptions(session, expected.size(), expected.size(), problem)) return false;
    // In a file out of time order what shows depends on the way play went
    // (the search steps from the caption found last): there the count must do.
    for (std::size_t k = 1; k < expected.size(); ++k) {
        if (expected[k].start < expected[k - 1].start) return true;
    }
    // Overlapping captions show by the direction of play. In time order, a
    // caption overlaps an earlier one when it starts before the latest end
    // so far, and then the one of that end too (any other it overlaps
    // overlaps that one as well).
    std::vector<bool> overlapped(expected.size(), false);
    std::size_t latest = 0;  // the caption of the latest end so far
    for (std::size_t k = 1; k < expected.size(); ++k) {
        if (expected[k].start < expected[latest].end) overlapped[k] = overlapped[latest] = true;
        if (expected[k].end > expected[latest].end) latest = k;
    }
    for (std::size_t k = 0; k < expected.size(); ++k) {
        if (overlapped[k]) continue;
        float seconds = 0;
        if (!MiddleOf(expected[k].start, expected[k].end, seconds)) continue;
        session.setTime(seconds);
        session.message();
        const std::string shown = session.text();
        if (ShownHash(shown) != expected[k].shown) {
            problem = "caption " + std::to_string(k + 1) + " of the written file shows \"" + shown +
                      "\" through the module, not its text in the input";
            return false;
        }
    }
    return true;
}

std::vector<LoadedCaption> ReadWebVttCaptions(std::string_view text) {
    // The module's load of the text, through the WebVTT row.
    const subtitles::LoadOutcome outcome = subtitles::LoadedSubtitles::fromText(
        *subtitles::FormatWithCode(FormatVtt), text, subtitles::IndexLines::Skip, subtitles::Timeline::WhenAsked);
    std::vector<LoadedCaption> captions;
    if (const auto* failure = std::get_if<subtitles::LoadFailure>(&outcome)) {
        if (*failure == subtitles::LoadFailure::OutOfMemory) throw std::bad_alloc();
        return captions;
    }
    const subtitles::LoadedSubtitles& loaded = std::get<subtitles::LoadedSubtitles>(outcome);
    captions.reserve(loaded.size());
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        captions.push_back(
            {k + 1, static_cast<long>(loaded.startTime(k)), static_cast<long>(loaded.endTime(k)), loaded.shownText(k)});
    }
    return captions;
}

bool VerifyWebVttThroughModule(const CommonOptions& common, const std::string& path,
                               const std::vector<LoadedCaption>& captions, std::size_t promised, std::string& problem) {
    Session session(common.modulePath, std::nullopt);
    session.setFile(path);
    if (!LoadsCaptions(session, captions.size(), promised, problem)) return false;
    // As for SubRip: out of time order the count must do, and a caption
    // that overlaps another shows by the direction of play.
    // In time order a caption overlaps an earlier one when it starts before
    // the latest end so far, and a later one when the next starts before
    // its end.
    long latestEnd = 0;
    std::vector<bool> overlapped(captions.size(), false);
    for (std::size_t k = 0; k < captions.size(); ++k) {
        if (k > 0 && captions[k].start < captions[k - 1].start) return true;
        overlapped[k] = (k > 0 && captions[k].start < latestEnd) ||
                        (k + 1 < captions.size() && captions[k + 1].start < captions[k].end);
        latestEnd = std::max(latestEnd, captions[k].end);
    }
    for (const LoadedCaption& c : captions) {
        if (overlapped[c.position - 1]) continue;
        float seconds = 0;
        if (MiddleOf(c.start, c.end, seconds) && !Shows(session, c.position, seconds, c.shown, problem)) return false;
    }
    return true;
}

}  // namespace cli
