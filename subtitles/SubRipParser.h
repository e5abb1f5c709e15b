// The SubRip (.srt) parser: reads and parses the whole file when constructed.
#pragma once

#include <string>

#include "subtitles/SubtitleFile.h"

namespace subtitles {
class CaptionNumbers;
}

class SubRipParser : public SubtitleParser {
public:
    SubRipParser();
    explicit SubRipParser(std::string fileName);
    // Takes `opened`, the file `fileName` named when it was opened (leaving
    // it empty), reads and parses it, and closes it; a file not opened
    // (FileKind::Unopenable) is read by its name. With `numbers`, the
    // caption walk fills it too.
    SubRipParser(std::string fileName, platform::OpenedFile& opened, subtitles::CaptionNumbers* numbers = nullptr);
    ~SubRipParser() override;

    void parse(std::string fileName) override;

private:
    // Reads `*opened`, or the file named `fileName` when it is null.
    SubRipParser(std::string fileName, platform::OpenedFile* opened, subtitles::CaptionNumbers* numbers);
    void parseText(subtitles::TextBuffer text, subtitles::CaptionNumbers* numbers);
};
