// What `convert` and `shift` prove of the file they write, beyond what the
// module's load of it shows: every caption at the times it was moved or
// converted to, with the text its source gave it; and `fix` of a WebVTT
// file, each cue its repair gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/SubRipDiagnostics.h"

namespace cli {

// One caption of the file to write, as its source means it.
struct ExpectedCaption {
    std::int64_t start = 0;
    std::int64_t end = 0;
    // The text the actor must publish for it, as a hash: a file of a
    // million captions keeps no second copy of its text for the proof.
    std::uint64_t shown = 0;
    std::size_t source = 0;  // where it came from, for a message: the source's caption number or line
};

// A diagnosis together with the loader's text its captions view.
struct DiagnosedText {
    std::shared_ptr<const std::string> text;
    check::Diagnosis diagnosis;
};

// The diagnosis of SubRip bytes as the module reads them, with the
// actor's clean-up for the captions' shown text.
DiagnosedText DiagnoseSubRip(const std::string& bytes);

// The text the actor publishes for the lines of a SubRip caption, by the
// SubRip row's presentation rule (tags removed, lines joined by the
// platform's separator).
std::string ShownText(const std::vector<std::string>& lines);

// What ExpectedCaption::shown holds for a published text.
std::uint64_t ShownHash(std::string_view shown);

// The cues of WebVTT text whose line ends are single LFs, as the module
// loads them (through the WebVTT row): each one's times, what the actor
// shows for it, and its number in the text as its source.
std::vector<ExpectedCaption> ExpectedOfWebVtt(std::string_view text);

// What the expected captions of `convert` and `shift` come from, as their
// messages name it: "caption 3 (line 12 of the input)".
inline const std::string kFromTheInput = "the input";

// One caption of the module's reading of the written file, the k-th
// (0-based): true when it plays from `start` to `end` and shows `shown` as
// `e` says; otherwise `problem` names the first way it differs, and where
// it comes from: `sourceName` `e.source` of `origin` (`sourceName` says
// what ExpectedCaption::source counts: "caption", "line").
bool MatchesCaption(std::size_t k, long start, long end, const std::string& shown, const ExpectedCaption& e,
                    const std::string& sourceName, const std::string& origin, std::string& problem);

// Why `loaded` captions in the module's reading are not the `expected`
// ones (as MatchesCaption words it).
std::string CountProblem(std::size_t loaded, const std::vector<ExpectedCaption>& expected,
                         const std::string& sourceName, const std::string& origin);

// Whether two paths name one file (an existing one, or the same path).
bool SameFile(const std::string& a, const std::string& b);

// "1 caption", "2 captions".
std::string Count(std::size_t n, const std::string& noun);

// Captions (1-based, in file order) that overlap the one after them in
// time, where the actor shows only one at a time.
std::vector<std::pair<std::size_t, std::size_t>> OverlappingCaptions(const std::vector<ExpectedCaption>& captions);

}  // namespace cli
