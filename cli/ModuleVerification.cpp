#include "cli/ModuleVerification.h"

#include <algorithm>
#include <optional>

#include "actor/Properties.h"
#include "check/LineMap.h"
#include "cli/ExpectedCaptions.h"
#include "cli/InputReading.h"
#include "cli/Session.h"
#include "platform/Platform.h"
#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleFile.h"
#include "subtitles/WebVttParser.h"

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

// The module's reading of the file at `path` by the parser of its name's
// row: the parser's text of the file, walked caption by caption with the
// walk the parser makes its items by; `visit(start, end, raw)` for each
// caption, `raw` its text as the parser cuts it (a view of the text, which
// goes once the walk ends). Nothing is kept per caption.
template <typename Visit>
void ForEachCaptionRead(const std::string& path, const subtitles::FormatRow& row, Visit&& visit) {
    if (row.code == FormatVtt) {
        // As the WebVTT parser reads a file: its bytes, each line end one LF.
        std::string text;
        if (check::ReadFileBytes(path, text) != check::ReadOutcome::Read) return;
        subtitles::MakeUniformText(text);
        const std::string_view view = text;
        subtitles::webvtt::ForEachBlock(view, [&](const subtitles::webvtt::Block& block) {
            if (block.isCue)
                visit(block.timing.start, block.timing.end,
                      view.substr(block.textBegin, block.textEnd - block.textBegin));
        });
        return;
    }
    const std::string text = check::LoaderTextOf(path);
    const std::string_view view = text;
    subtitles::ForEachCaption(view, [&](const subtitles::CaptionSpan& span) {
        visit(span.start, span.end, view.substr(span.block.end, span.textEnd - span.block.end));
    });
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
    return VerifyExpectedThroughModule(common, path, expected, sourceName, kFromTheInput, problem);
}

bool VerifyExpectedThroughModule(const CommonOptions& common, const std::string& path,
                                 const std::vector<ExpectedCaption>& expected, const std::string& sourceName,
                                 const std::string& origin, std::string& problem) {
    const subtitles::FormatRow* row = subtitles::FindFormat(path);
    if (row == nullptr) {
        problem = NameProblem(path);
        return false;
    }
    {
        std::size_t k = 0;
        bool same = true;
        ForEachCaptionRead(path, *row, [&](platform::MSec start, platform::MSec end, std::string_view raw) {
            if (!same) return;
            if (k < expected.size()) {
                same = MatchesCaption(k, start, end, row->shownText(std::string(raw)), expected[k], sourceName, origin,
                                      problem);
            }
            ++k;
        });
        if (!same) return false;
        if (k != expected.size()) {
            problem = CountProblem(k, expected, sourceName, origin);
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
                      "\" through the module, not its text in " + origin;
            return false;
        }
    }
    return true;
}

}  // namespace cli
