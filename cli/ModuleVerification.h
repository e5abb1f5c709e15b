// The verify step of every command that writes a file the show then loads:
// the file written is loaded through the module in the stand-in host, and
// what the module publishes must be what the command meant to write, or
// nothing is written. Each refusal names the caption in `problem`.
#pragma once

#include <cstddef>
#include <string>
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

// The verify step of a command that writes captions it knows before it
// writes them, in SubRip or WebVTT as the name of `path` says, in little
// memory: the module's own reading of the file (its text as the parser of
// the format reads it, walked caption by caption with the walk the parser
// makes its items by) must give `expected`, caption for caption, the same
// times and the same published text; then the module, loading the file in
// the stand-in host, must publish as many captions, no error code, and each
// caption's text at its middle (where none overlaps it, and the captions
// stand in time order: elsewhere what shows depends on the direction of
// play). Nothing is kept per caption beyond `expected`; a caption that
// differs is named by its place in the file and by where it comes from:
// `sourceName` ExpectedCaption::source of `origin` ("line 12 of the
// input"), as MatchesCaption words it.
bool VerifyExpectedThroughModule(const CommonOptions& common, const std::string& path,
                                 const std::vector<ExpectedCaption>& expected, const std::string& sourceName,
                                 const std::string& origin, std::string& problem);
// The same for captions that come from the input (kFromTheInput).
bool VerifyExpectedThroughModule(const CommonOptions& common, const std::string& path,
                                 const std::vector<ExpectedCaption>& expected, const std::string& sourceName,
                                 std::string& problem);

}  // namespace cli
