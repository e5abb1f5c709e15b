// A subtitle file as every reader of its captions sees it: made from one
// open of the path, one read of what was opened and one walk over its
// captions, by the parser of the file's format row.
//
// Per caption it holds the start and end in milliseconds, the raw text, the
// index line as the file writes it (when asked for) and the range of lines
// the caption takes in the file; for the whole file the timeline index and
// the format. shownText(i) is caption i as the stage shows it, by the
// format's presentation rule.
//
// The captions are the parser's items: the value owns the parser, which
// owns its items, and can hand the parser over (takeParser) to a holder that
// must keep it, as Cuewright's record does.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Platform.h"
#include "subtitles/CaptionNumbers.h"
#include "subtitles/CaptionTimeline.h"
#include "subtitles/SubtitleFormats.h"
#include "subtitles/SubtitleParser.h"

namespace subtitles {

// Why a file gave no captions.
enum class LoadFailure {
    Unopenable,   // the path does not open for reading
    NotAFile,     // it opened as a pipe, a socket, a terminal or another device: never read
    NoFormat,     // the name ends in no row's name ending ("Error: Undefined subtitle format!" printed)
    Refused,      // more than subtitles::kMaxFileBytes bytes
    NoCaptions,   // read, but no caption found (a malformed or wrongly encoded file)
    OutOfMemory,  // memory ran out while reading or parsing
};

// Whether the load keeps each caption's index line (the cue actor shows it;
// Cuewright's actor does not, and its load stays as lean as it was).
enum class IndexLines { Skip, Keep };

// Lines of the file, counted from 1, that a caption takes: from its index
// line to the last line its text reaches (blank lines after it included).
struct LineRange {
    std::size_t first;
    std::size_t last;
};

class LoadedSubtitles;
using LoadOutcome = std::variant<LoadedSubtitles, LoadFailure>;

class LoadedSubtitles {
public:
    // Opens `path` once (in the platform's text mode), reads it and walks
    // its captions. Throws nothing but what memory exhaustion outside the
    // read throws (the result's own allocation); every failure of the file
    // is a LoadFailure.
    static LoadOutcome load(std::string path, IndexLines indexLines);

    LoadedSubtitles(LoadedSubtitles&&) noexcept = default;
    LoadedSubtitles& operator=(LoadedSubtitles&&) noexcept = default;
    ~LoadedSubtitles();

    const FormatRow& format() const { return *parser->getFormat(); }
    std::size_t size() const { return parser->subtitleItems().size(); }
    platform::MSec startTime(std::size_t i) const { return parser->getTimeline().startTime(i); }
    platform::MSec endTime(std::size_t i) const { return parser->getTimeline().endTime(i); }
    // The caption's text exactly as cut from the file.
    std::string_view rawText(std::size_t i) const { return parser->subtitleItems()[i]->textView(); }
    // The caption as the stage shows it, by the format's presentation rule.
    std::string shownText(std::size_t i) const { return format().shownText(std::string(rawText(i))); }
    // The index line as written (its digits); empty unless loaded with
    // IndexLines::Keep.
    std::string indexLine(std::size_t i) const { return numbers.indexLine(i); }
    LineRange lineRange(std::size_t i) const;

    const CaptionTimeline& timeline() const { return parser->getTimeline(); }
    const std::vector<SubtitleItem*>& items() const { return parser->subtitleItems(); }

    // The parser, with the items; the value is empty afterwards.
    std::unique_ptr<SubtitleParser> takeParser() && { return std::move(parser); }

private:
    LoadedSubtitles() = default;

    std::unique_ptr<SubtitleParser> parser;
    CaptionNumbers numbers;
    // The line of each caption's index line and, last, one past the file's
    // lines: counted from the items' texts on the first lineRange call.
    mutable std::vector<std::size_t> lineStarts;
};

}  // namespace subtitles
