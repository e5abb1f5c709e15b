#include "subtitles/WebVttParser.h"

#include <memory>
#include <utility>

#include "subtitles/SubtitleItem.h"

WebVttParser::WebVttParser() = default;

WebVttParser::WebVttParser(std::string name) : WebVttParser(std::move(name), nullptr) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile& opened) : WebVttParser(std::move(name), &opened) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile* opened) {
    fileName = std::move(name);
    try {
        if (opened == nullptr) {
            parse(fileName);
        } else {
            platform::OpenedFile file = std::exchange(*opened, platform::OpenedFile{});
            if (file.file != nullptr) platform::ReadAsBinary(file.file);
            parseText(getFileData(file));
        }
    } catch (...) {
        // This destructor will not run for a parser that was never built.
        release();
        throw;
    }
}

WebVttParser::~WebVttParser() { release(); }

void WebVttParser::release() {
    for (SubtitleItem* item : subtitles) delete item;
    subtitles.clear();
}

// The text always comes from the file named by fileName; the argument is
// not used.
void WebVttParser::parse(std::string) {
    parseText(getFileData(platform::OpenForReading(fileName.c_str(), platform::OpenMode::Binary)));
}

void WebVttParser::parseText(std::string_view text) {
    release();
    identifiers.clear();
    identifierEnds.assign(1, 0);
    signature = webvtt::ForEachBlock(text, [&](const webvtt::Block& block) {
        if (!block.isCue) return;
        const std::string_view cueText = text.substr(block.textBegin, block.textEnd - block.textBegin);
        const std::string_view identifier = text.substr(block.idBegin, block.idEnd - block.idBegin);
        auto item = std::make_unique<SubtitleItem>();
        item->setStartTime(block.timing.start);
        item->setEndTime(block.timing.end);
        if (webvtt::IsCleanUtf8(cueText)) {
            item->setText(std::string(cueText));
        } else {
            std::string repaired;
            webvtt::AppendRepairedUtf8(cueText, repaired);
            item->setText(std::move(repaired));
        }
        if (webvtt::IsCleanUtf8(identifier)) {
            identifiers.append(identifier.data(), identifier.size());
        } else {
            webvtt::AppendRepairedUtf8(identifier, identifiers);
        }
        identifierEnds.push_back(identifiers.size());
        subtitles.push_back(item.get());
        static_cast<void>(item.release());  // `subtitles` owns it now
    });
    timeline = CaptionTimeline(subtitles);
}
