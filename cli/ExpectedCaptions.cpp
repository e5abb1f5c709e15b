#include "cli/ExpectedCaptions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/Session.h"
#include "convert/SubRipWriter.h"

namespace cli {

DiagnosedText DiagnoseSubRip(const std::string& bytes) {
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
    for (const std::string& line : lines) raw += line + "\n";
    return PublishedText(raw);
}

std::uint64_t ShownHash(std::string_view shown) {
    // FNV-1a, 64 bits.
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : shown) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

bool MatchesCaption(std::size_t k, long start, long end, const std::string& shown, const ExpectedCaption& e,
                    const std::string& sourceName, std::string& problem) {
    const std::string which =
        "caption " + std::to_string(k + 1) + " (" + sourceName + " " + std::to_string(e.source) + " of the input)";
    if (start != e.start || end != e.end) {
        problem = which + " would play from " + convert::SubRipStamp(start) + " to " + convert::SubRipStamp(end) +
                  ", not " + convert::SubRipStamp(e.start) + " to " + convert::SubRipStamp(e.end);
        return false;
    }
    if (ShownHash(shown) != e.shown) {
        problem = which + " would show \"" + shown + "\", not its text in the input";
        return false;
    }
    return true;
}

std::string CountProblem(std::size_t loaded, const std::vector<ExpectedCaption>& expected,
                         const std::string& sourceName) {
    std::string problem =
        "the module would load " + std::to_string(loaded) + " captions, not " + std::to_string(expected.size());
    if (loaded < expected.size()) {
        problem += "; the first one missing is " + sourceName + " " + std::to_string(expected[loaded].source) +
                   " of the input";
    }
    return problem;
}

namespace {

// The shown text of a caption of either reading.
std::string ShownOf(const check::Caption& c) { return c.shown(); }
const std::string& ShownOf(const LoadedCaption& c) { return c.shown; }

// MatchesExpected over the captions of either reading: each has a start,
// an end and its shown text.
template <typename Read>
bool Matches(const std::vector<Read>& written, const std::vector<ExpectedCaption>& expected,
             const std::string& sourceName, std::string& problem) {
    const std::size_t n = std::min(written.size(), expected.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (!MatchesCaption(k, written[k].start, written[k].end, ShownOf(written[k]), expected[k], sourceName, problem))
            return false;
    }
    if (written.size() != expected.size()) {
        problem = CountProblem(written.size(), expected, sourceName);
        return false;
    }
    return true;
}

}  // namespace

bool MatchesExpected(const check::Diagnosis& written, const std::vector<ExpectedCaption>& expected,
                     const std::string& sourceName, std::string& problem) {
    return Matches(written.captions, expected, sourceName, problem);
}

bool MatchesExpected(const std::vector<LoadedCaption>& written, const std::vector<ExpectedCaption>& expected,
                     const std::string& sourceName, std::string& problem) {
    return Matches(written, expected, sourceName, problem);
}

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(fs::path(a), fs::path(b), error)) return true;
    return fs::absolute(fs::path(a), error).lexically_normal() == fs::absolute(fs::path(b), error).lexically_normal();
}

std::string Count(std::size_t n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::vector<std::pair<std::size_t, std::size_t>> OverlappingCaptions(const std::vector<ExpectedCaption>& captions) {
    std::vector<std::pair<std::size_t, std::size_t>> overlaps;
    for (std::size_t k = 1; k < captions.size(); ++k) {
        if (captions[k].start < captions[k - 1].end && captions[k - 1].start < captions[k].end) {
            overlaps.emplace_back(k, k + 1);
        }
    }
    return overlaps;
}

}  // namespace cli
