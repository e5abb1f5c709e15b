// The SubRip (.srt) parser: reads and parses the whole file when constructed.
#pragma once

#include <string>

#include "subtitles/SubtitleParser.h"

class SubRipParser : public SubtitleParser {
public:
    SubRipParser();
    explicit SubRipParser(std::string fileName);
    ~SubRipParser() override;

    void parse(std::string fileName) override;
};
