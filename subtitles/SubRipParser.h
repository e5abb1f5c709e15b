// The SubRip (.srt) parser: reads and parses the whole file when constructed.
#pragma once

#include <string>

#include "subtitles/SubtitleParser.h"

class SubRipParser : public SubtitleParser {
public:
    SubRipParser();
    explicit SubRipParser(std::string fileName);
    // Takes `opened`, the file `fileName` named when it was opened (leaving
    // it empty), reads and parses it, and closes it.
    SubRipParser(std::string fileName, platform::OpenedFile& opened);
    ~SubRipParser() override;

    void parse(std::string fileName) override;

private:
    // Reads `*opened`, or the file named `fileName` when it is null.
    SubRipParser(std::string fileName, platform::OpenedFile* opened);
    void parseText(filetext::TextBuffer text);
};
