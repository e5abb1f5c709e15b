#include "subtitles/SubRipParser.h"

#include <string>
#include <utility>

#include "subtitles/SubRipScanner.h"

SubRipParser::SubRipParser() = default;

SubRipParser::SubRipParser(std::string name) {
    fileName = std::move(name);
    try {
        parse(fileName);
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
void SubRipParser::parse(std::string) {
    {
        const std::string text = getFileData();
        subrip::ParseText(text, subtitles);
    }
    // Built once the text is released, so the load's peak memory stays the
    // text and the items.
    timeline = CaptionTimeline(subtitles);
}
