// The subtitle formats the loader knows: one row a format, chosen by how the
// file's name ends. A row says which parser reads the format and how a
// caption's raw text becomes what the stage shows. Adding a format is
// adding a row (SubtitleFormats.cpp), its parser and its presentation rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

class SubtitleParser;

// Format codes, as SubtitleParserFactory::checkSubtitleFormat gives them.
// FormatSub and FormatVtt name formats that have no row yet: their names are
// known, and refused as every name without a row is.
enum SubtitleFormat : int32_t {
    FormatUndefined = -1,
    FormatSrt = 0,
    FormatSub = 1,
    FormatVtt = 2,
};

namespace subtitles {

class CaptionNumbers;

struct FormatRow {
    // The last characters of the names of this format's files,
    // case-sensitive (".srt").
    const char* nameEnding;
    SubtitleFormat code;
    // A new parser, owned by the caller, that has read and parsed the file:
    // the file in `opened` when it is open (the parser takes it, leaving it
    // empty), else the file `fileName` names. When `numbers` is not null the
    // parser's caption walk also fills it.
    SubtitleParser* (*makeParser)(std::string fileName, platform::OpenedFile& opened, CaptionNumbers* numbers);
    // The text the stage shows for a caption's raw text.
    std::string (*shownText)(std::string raw);
};

// The row whose name ending ends `fileName`; null when no row has one.
// Names of fewer than five characters have none: a bare ".srt" is no file
// of the format.
const FormatRow* FindFormat(std::string_view fileName);

// The code of `fileName`: its row's, or for the names of formats that have
// no row yet (".sub", ".vtt") their own code, or FormatUndefined.
SubtitleFormat FormatCodeOf(std::string_view fileName);

// Tells the user on standard output that a file's name has no row: "Error:
// Undefined subtitle format!", with no line break and no flush.
void ReportUndefinedFormat();

}  // namespace subtitles
