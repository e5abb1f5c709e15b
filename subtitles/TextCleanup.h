// Turns the raw text of a SubRip caption into the text the stage shows:
// PrepareLineEndings first, then RemoveTags on its result. SubRipShownText
// is that rule, the presentation rule of the SubRip row of the format table
// (subtitles/SubtitleFile.h); whoever shows a caption calls it through
// the row, or LoadedSubtitles::shownText.
#pragma once

#include <cstddef>
#include <string>

// Keeps the lines that stand between two LFs, drops empty ones, and joins
// them with the platform's line separator. Text before the first LF and
// after the last one is dropped; the first NUL ends the text.
std::string PrepareLineEndings(std::string text);

// Steps over one tag named `tagName` ("<name...>" or "{name...}") at
// `*ioCursor`, with `*ioRemaining` bytes left in the text. On true both have
// moved past the tag (an unclosed tag runs to the end of the text); on
// false both are unchanged.
bool SkipTag(const char* tagName, const char** ioCursor, size_t* ioRemaining);

// Deletes bold, italic, underline and font tags in both bracket forms.
std::string RemoveTags(std::string text);

// The text the stage shows for a SubRip caption's raw text:
// RemoveTags(PrepareLineEndings(raw)).
std::string SubRipShownText(std::string raw);
