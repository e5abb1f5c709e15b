// The verify step of every command that writes a file the show then loads:
// the file written is loaded through the module in the stand-in host, and
// what the module publishes must be what the command meant to write, or
// nothing is written. Each refusal names the caption in `problem`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/SubRipDiagnostics.h"
#include "cli/Commands.h"

namespace cli {

// The verify step: loads the file at `path` through the module in the
// stand-in host and checks what it publishes against `repaired` (the
// diagnosis of the bytes at `path`): no error code, the captions the
// diagnosis finds and at least `promised` of them, and the text of each
// caption the search shows unambiguously.
bool VerifyThroughModule(const CommonOptions& common, const std::string& path, const check::Diagnosis& repaired,
                         std::size_t promised, std::string& problem);

struct ExpectedCaption;  // cli/ExpectedCaptions.h

// The verify step of a command that writes SubRip captions it knows before
// it writes them, in little memory: the module's own reading of the file at
// `path` (its text as the parser reads it, walked block by block with the
// parser's own scanner) must give `expected`, caption for caption, the same
// times and the same published text; then the module, loading the file in
// the stand-in host, must publish as many captions, no error code, and each
// caption's text at its middle (where none overlaps it, and the captions
// stand in time order: elsewhere what shows depends on the direction of
// play). Nothing is kept per caption beyond `expected`; `sourceName` says
// what ExpectedCaption::source counts, as for MatchesExpected.
bool VerifyExpectedThroughModule(const CommonOptions& common, const std::string& path,
                                 const std::vector<ExpectedCaption>& expected, const std::string& sourceName,
                                 std::string& problem);

// A caption of a WebVTT file as the module's parser reads it.
struct LoadedCaption {
    std::size_t position = 0;  // 1-based, in file order
    long start = 0;            // milliseconds
    long end = 0;
    std::string shown;  // what the actor publishes for it
};

// The cues of WebVTT text whose line ends are single LFs, as the module's
// parser reads them, each with the text the actor shows for it.
std::vector<LoadedCaption> ReadWebVttCaptions(std::string_view text);

// The verify step for a WebVTT file: loads the file at `path` through the
// module and checks what it publishes against `captions` (ReadWebVttCaptions
// of its bytes): no error code, as many captions and at least `promised`,
// and the text of each caption at its middle, where no other overlaps it.
bool VerifyWebVttThroughModule(const CommonOptions& common, const std::string& path,
                               const std::vector<LoadedCaption>& captions, std::size_t promised, std::string& problem);

}  // namespace cli
