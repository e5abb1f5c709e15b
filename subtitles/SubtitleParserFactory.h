// Chooses the parser for a file by how its name ends: the row of the format
// table (subtitles/SubtitleFormats.h) whose name ending it has.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "subtitles/SubtitleFormats.h"
#include "subtitles/SubtitleParser.h"

class SubtitleParserFactory {
public:
    explicit SubtitleParserFactory(std::string fileName);
    // The same for a file the caller has opened from `fileName`, which the
    // factory now owns: the parser takes and reads that file and does not
    // open the name again. The factory closes it if no parser took it.
    SubtitleParserFactory(std::string fileName, platform::OpenedFile opened);
    ~SubtitleParserFactory();
    SubtitleParserFactory(const SubtitleParserFactory&) = delete;
    SubtitleParserFactory& operator=(const SubtitleParserFactory&) = delete;

    // ".srt", ".sub", ".vtt" (case-sensitive) or FormatUndefined; names of
    // fewer than five characters are undefined.
    int32_t checkSubtitleFormat(std::string fileName);

    // A new parser, owned by the caller, that has already read and parsed
    // the file. For a name without a row it prints "Error: Undefined
    // subtitle format!" and throws a bare std::exception, which is what the
    // actor's loading has always been told to expect of it.
    SubtitleParser* getParser();
    // The same, with the parser's caption walk also filling `numbers`.
    SubtitleParser* getParser(subtitles::CaptionNumbers* numbers);

    // The row of the name; null when the name has none (getParser fails).
    const subtitles::FormatRow* formatRow() const { return row; }

private:
    int32_t format;
    std::string fileName;
    platform::OpenedFile opened;  // the caller's file, held until a parser takes it
    const subtitles::FormatRow* row;
};
