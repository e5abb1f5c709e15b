// What a WebVTT cue shows: its cue text reduced to display text.
//
// The cue text is read as the format's cue text parser reads it: a '<'
// always opens a tag, which runs to the next '>' (or the end) and is never
// text; start tags of the known kinds (c, i, b, u, ruby, rt inside a ruby,
// v, lang) open a node, an end tag closes the open node only when it names
// that node's kind, and everything else is dropped. The display text is the
// text of the tree in order, with character references decoded, leaving
// out the ruby annotations (<rt> and everything under it): a host's text
// output cannot draw an annotation above its base, and run together the two
// read as nonsense. Voice names, languages, classes and timestamp tags are
// never text. White space stays as the cue text has it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace subtitles::webvtt {

// The display text, as UTF-8, its lines still joined by LF. The cue text is
// decoded first (AppendRepairedUtf8 in WebVttParser.h): a NUL or a
// malformed piece shows as U+FFFD.
std::string DisplayText(std::string_view cueText);

// What the actors publish for a cue: the display text with its lines joined
// by the platform's line separator. Nothing of the SubRip clean-up applies:
// in WebVTT a '{' is text and "&amp;" is '&'.
std::string ShownText(std::string_view cueText);

// Makes `cueText` its display text in place, its lines joined by
// `lineBreak`: what DisplayText and ShownText make of a copy.
void MakeDisplayText(std::string& cueText, std::string_view lineBreak);

// Reads a character reference at text[at], just after its '&'. On a match,
// appends its characters as UTF-8 to `out` and returns the bytes it took
// (at least 1); returns 0 when there is no reference there, and the '&' is
// a character of its own. `inAnnotation`: a '>' right after the '&' also
// means no reference.
std::size_t DecodeReference(std::string_view text, std::size_t at, bool inAnnotation, std::string& out);

}  // namespace subtitles::webvtt

// The presentation rule of the WebVTT row: subtitles::webvtt::ShownText.
std::string WebVttShownText(std::string raw);
