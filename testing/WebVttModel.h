// A plain model of how the web reads a WebVTT file and the display text of
// its cues, for checking the loader against: written step by step after the
// format's own algorithms, on decoded characters (UTF-32), with no concern
// for speed. It shares nothing with the loader but the table of named
// character references (data, not logic).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport::webvttmodel {

struct Cue {
    std::string identifier;  // UTF-8
    std::int64_t start;      // milliseconds
    std::int64_t end;
    std::string text;  // the raw cue text, UTF-8, lines joined by LF
};

struct File {
    bool webVtt;  // the signature passed
    std::vector<Cue> cues;
};

// Reads the file's bytes. A timestamp above `maxMilliseconds` fails its
// timing line, as the loader's millisecond type requires.
File Parse(const std::string& bytes, std::int64_t maxMilliseconds);

// The display text of a cue text (UTF-8): the text of the cue's node tree,
// leaving out rt nodes and all under them, lines still joined by LF.
std::string DisplayText(const std::string& cueText);

}  // namespace testsupport::webvttmodel
