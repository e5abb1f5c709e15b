// The readers of the formats `cuewright convert` takes, each from the
// file's UTF-8 text to its captions in the order SubRip will hold them.
// Each throws ReadError, naming the line, for what it cannot read for
// certain.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "convert/Caption.h"
#include "convert/Rational.h"

namespace convert {

// SubStation Alpha, v4 and v4+: the [Events] section, its fields in the
// order of its Format: line; Dialogue: lines only. Override blocks are
// removed, but italic, bold and underline become tags; \N and \n are line
// breaks and \h a space; drawings ({\p1} up to {\p0}) are dropped with
// their text. Ordered by start time, the file's order breaking ties.
std::vector<Caption> ReadSubStation(std::string_view text);

// The text of one Dialogue line's Text field, as caption text: lines
// joined by '\n', tags as above.
std::string SubStationText(std::string_view field);

// MicroDVD: {start}{end}text in frames. `rate` is the frame rate given by
// the user; without it the file's first line must be the rate line
// {1}{1}RATE. `rateUsed` says which rate the times were made with.
std::vector<Caption> ReadMicroDvd(std::string_view text, const std::optional<Rational>& rate, Rational& rateUsed);

// SubViewer 2: a header, then hh:mm:ss.cc,hh:mm:ss.cc lines each followed
// by the caption's text, [br] breaking its lines.
std::vector<Caption> ReadSubViewer(std::string_view text);

// The caption export of the video site (.sbv): h:mm:ss.mmm,h:mm:ss.mmm,
// the text lines, a blank line. A timing line always starts a caption,
// blank line or not.
std::vector<Caption> ReadSbv(std::string_view text);

// WebVTT, as the module loads it (LoadedSubtitles::fromText by the WebVTT
// row, which finds the cues and says what each shows): each cue's italic,
// bold and underline kept as tags, its other tags (voices, classes,
// languages, times) dropped, ruby annotations left out, character
// references decoded. Each caption's `shown` is the cue's display text as
// the actor shows it, by the row's presentation rule.
// `escaped`: the lines are WebVTT cue text (Caption::cueText), for a
// WebVTT file to write.
std::vector<Caption> ReadWebVtt(std::string_view text, bool escaped = false);

// A cue's text as SubRip caption text, lines joined by '\n'; with
// `escaped`, as WebVTT cue text instead: the same tags, and every other
// "<", ">" and "&" of the text (a character reference decoded or not)
// written "&lt;", "&gt;" and "&amp;", so that text spelling a tag stays
// text.
std::string WebVttCueText(std::string_view cueText, bool escaped = false);

}  // namespace convert
