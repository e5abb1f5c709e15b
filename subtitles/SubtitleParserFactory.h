// Chooses the parser for a file by the last four characters of its name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "subtitles/SubtitleParser.h"

enum SubtitleFormat : int32_t {
    FormatUndefined = -1,
    FormatSrt = 0,
    FormatSub = 1,
    FormatVtt = 2,
};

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
    // the file. Throws std::exception for any format but SubRip, after
    // printing "Error: Undefined subtitle format!".
    SubtitleParser* getParser();

private:
    int32_t format;
    std::string fileName;
    platform::OpenedFile opened;  // the caller's file, held until a parser takes it
};
