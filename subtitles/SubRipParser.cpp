#include "subtitles/SubRipParser.h"

#include <string>
#include <utility>

#include "subtitles/SubRipScanner.h"

SubRipParser::SubRipParser() = default;

SubRipParser::SubRipParser(std::string name) : SubRipParser(std::move(name), nullptr, nullptr) {}

SubRipParser::SubRipParser(std::string name, platform::OpenedFile& opened, subtitles::CaptionNumbers* numbers)
    : SubRipParser(std::move(name), opened.kind == platform::FileKind::Unopenable ? nullptr : &opened, numbers) {}

SubRipParser::SubRipParser(std::string name, platform::OpenedFile* opened, subtitles::CaptionNumbers* numbers) {
    fileName = std::move(name);
    try {
        if (opened != nullptr) {
            parseText(getFileBuffer(std::exchange(*opened, platform::OpenedFile{})), numbers);
        } else if (numbers != nullptr) {
            parseText(getFileBuffer(), numbers);
        } else {
            parse(fileName);
        }
    } catch (...) {
        // This destructor will not run for a parser that was never built:
        // its items are freed here, and whatever freed them is passed on.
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
void SubRipParser::parse(std::string) { parseText(getFileBuffer(), nullptr); }

void SubRipParser::parseText(subtitles::TextBuffer text, subtitles::CaptionNumbers* numbers) {
    subtitles::ParseText(text.view(), subtitles, numbers);
    // Built once the text is released, so the load's peak memory stays the
    // text and the items.
    text = subtitles::TextBuffer();
    timeline = CaptionTimeline(subtitles);
}
