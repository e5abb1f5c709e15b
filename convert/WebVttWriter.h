// Captions as a WebVTT file: the signature line, then each cue's timing
// line in the strict form and its lines, a blank line between cues; LF
// line ends. A caption's number, where it has one, is its cue identifier,
// which the cue actor shows as the SubRip index.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/Caption.h"

namespace convert {

// A caption line as WebVTT cue text: the tags <i>, </i>, <b>, </b>, <u> and
// </u> stay tags; every other '<', '>' and '&' is written as a character
// reference, so that the line shows its characters as they stand and no
// line holds "-->", which would end the cue.
std::string CueTextLine(std::string_view line);

// The file. Throws ReadError for a time the timing line cannot hold, and
// for an empty line or a line holding a line end, which would end the cue
// there. The lines of a caption that are cue text already (Caption::cueText)
// are written as they stand.
std::string WriteWebVtt(const std::vector<Caption>& captions);

}  // namespace convert
