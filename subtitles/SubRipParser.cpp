#include "subtitles/SubRipParser.h"

#include <string>
#include <utility>

#include "subtitles/SubRipScanner.h"

SubRipParser::SubRipParser() = default;

SubRipParser::SubRipParser(std::string name) : SubRipParser(std::move(name), nullptr) {}

SubRipParser::SubRipParser(std::string name, platform::OpenedFile& opened) : SubRipParser(std::move(name), &opened) {}

SubRipParser::SubRipParser(std::string name, platform::OpenedFile* opened) {
    fileName = std::move(name);
    try {
        if (opened == nullptr) {
            parse(fileName);
        } else {
            parseText(getFileBuffer(std::exchange(*opened, platform::OpenedFile{})));
        }
    } catch (...) {
        // This destructor will not run for a parser that was never built.
        for (SubtitleItem* item : subtitles) delete item;
        subtitles.clear();
        throw;
    }
}

SubRipParser::~SubRipParser() {
    for (SubtitleItem* item : subtitles) {
        if (item != nullptr) delete item;
    }
}

// The text always comes from the file named by fileName; the argument is
// not used.
void SubRipParser::parse(std::string) { parseText(getFileBuffer()); }

void SubRipParser::parseText(filetext::TextBuffer text) {
    subrip::ParseText(text.view(), subtitles);
    // Built once the text is released, so the load's peak memory stays the
    // text and the items.
    text = filetext::TextBuffer();
    timeline = CaptionTimeline(subtitles);
}
