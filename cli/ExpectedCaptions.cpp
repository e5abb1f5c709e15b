/*
 * Records what each caption of a subtitle file should be and words the first way a later load
 * differs from it. ExpectedOfWebVtt loads cue text into a list of times and text hashes;
 * MatchesCaption then holds one loaded caption against one entry, and CountProblem explains a
 * difference in number. Entries keep no text, so both sides must be hashed by ShownHash from text
 * shown by the same rule.
 */
#include "cli/ExpectedCaptions.h"

#include <filesystem>
#include <new>
#include <system_error>
#include <utility>
#include <variant>

#include "cli/PathText.h"
#include "cli/Session.h"
#include "subtitles/ClockStamp.h"
#include "subtitles/SubtitleFile.h"

namespace cli {

DiagnosedText DiagnoseSubRip(const std::string& bytes) {
    // Held by a shared pointer because the diagnosis views these characters: the result can be
    // moved or copied without the text changing its address.
    auto text = std::make_shared<const std::string>(check::LoaderText(bytes, check::ReadingRules::native()));
    check::DiagnosisInput input;
    input.text = *text;
    input.bytes = bytes;
    return DiagnosedText{text, check::Diagnose(input)};
}

std::string ShownText(const std::vector<std::string>& lines) {
    // As the module holds a SubRip caption: the lines after its timing line,
    // shown by the presentation rule of the SubRip row.
    std::string raw = "\n";
    // The lines "a" and "b" give "\na\nb\n"; the first line feed stands for the end of the timing
    // line.
    for (const std::string& line : lines) raw += line + "\n";
    return PublishedText(raw);
}

std::uint64_t ShownHash(std::string_view shown) {
    // FNV-1a, 64 bits.
    std::uint64_t hash = 1469598103934665603ull;
    // The unsigned char matters: a negative char would be sign-extended and change the upper bits
    // too. The product wraps modulo 2^64.
    for (unsigned char c : shown) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::vector<ExpectedCaption> ExpectedOfWebVtt(std::string_view text) {
    const subtitles::LoadOutcome outcome = subtitles::LoadedSubtitles::fromText(
        *subtitles::FormatWithCode(FormatVtt), text, subtitles::IndexLines::Skip, subtitles::Timeline::WhenAsked);
    std::vector<ExpectedCaption> captions;
    if (const auto* failure = std::get_if<subtitles::LoadFailure>(&outcome)) {
        // Running out of memory must not pass for a text without cues, so it is thrown on. Other
        // failures give an empty list.
        if (*failure == subtitles::LoadFailure::OutOfMemory) throw std::bad_alloc();
        return captions;
    }
    const subtitles::LoadedSubtitles& loaded = std::get<subtitles::LoadedSubtitles>(outcome);
    captions.reserve(loaded.size());
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        captions.push_back({loaded.startTime(k), loaded.endTime(k), ShownHash(loaded.shownText(k)), k + 1});
    }
    return captions;
}

bool MatchesCaption(std::size_t k, long start, long end, const std::string& shown, const ExpectedCaption& e,
                    const std::string& sourceName, const std::string& origin, std::string& problem) {
    const std::string which =
        "caption " + std::to_string(k + 1) + " (" + sourceName + " " + std::to_string(e.source) + " of " + origin + ")";
    // Times are compared before the text, so a caption wrong in both is reported by its times.
    if (start != e.start || end != e.end) {
        problem = which + " would play from " + subtitles::ClockStamp(start, ',') + " to " +
                  subtitles::ClockStamp(end, ',') + ", not " + subtitles::ClockStamp(e.start, ',') + " to " +
                  subtitles::ClockStamp(e.end, ',');
        return false;
    }
    if (ShownHash(shown) != e.shown) {
        problem = which + " would show \"" + shown + "\", not its text in " + origin;
        return false;
    }
    return true;
}

std::string CountProblem(std::size_t loaded, const std::vector<ExpectedCaption>& expected,
                         const std::string& sourceName, const std::string& origin) {
    std::string problem =
        "the module would load " + std::to_string(loaded) + " captions, not " + std::to_string(expected.size());
    // Guards the index: with 2 loaded of 5 expected, expected[2] is the third caption, the first
    // one missing.
    if (loaded < expected.size()) {
        problem += "; the first one missing is " + sourceName + " " + std::to_string(expected[loaded].source) + " of " +
                   origin;
    }
    return problem;
}

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Finds one file under two names, such as a link, but fails when a path does not exist yet.
    // The normalised absolute paths then decide, so "sub/../a.srt" still equals "a.srt".
    if (fs::equivalent(PathOfArgument(a), PathOfArgument(b), error)) return true;
    return fs::absolute(PathOfArgument(a), error).lexically_normal() ==
           fs::absolute(PathOfArgument(b), error).lexically_normal();
}

std::string Count(std::size_t n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::vector<std::pair<std::size_t, std::size_t>> OverlappingCaptions(const std::vector<ExpectedCaption>& captions) {
    std::vector<std::pair<std::size_t, std::size_t>> overlaps;
    for (std::size_t k = 1; k < captions.size(); ++k) {
        // Captions that only touch do not overlap: 0 to 1000 and 900 to 2000 give the pair (1, 2),
        // but a second start of 1000 gives none. The second test leaves out a caption that plays
        // wholly before its predecessor, in a file out of time order.
        if (captions[k].start < captions[k - 1].end && captions[k - 1].start < captions[k].end) {
            overlaps.emplace_back(k, k + 1);
        }
    }
    return overlaps;
}

}  // namespace cli
