#include "subtitles/WebVttParser.h"

#include <memory>
#include <utility>

#include "subtitles/ItemMemory.h"
#include "subtitles/SubtitleItem.h"

WebVttParser::WebVttParser() = default;

WebVttParser::WebVttParser(std::string name) : WebVttParser(std::move(name), nullptr, true) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile& opened)
    : WebVttParser(std::move(name), &opened, true) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile& opened, bool keep)
    : WebVttParser(std::move(name), &opened, keep) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile* opened, bool keep) : keepIdentifiers(keep) {
    fileName = std::move(name);
    try {
        if (opened == nullptr || opened->kind == platform::FileKind::Unopenable) {
            parse(fileName);
        } else {
            platform::OpenedFile file = std::exchange(*opened, platform::OpenedFile{});
            if (file.file != nullptr) platform::ReadAsBinary(file.file);
            load(getFileBuffer(file));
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
    load(getFileBuffer(platform::OpenForReading(fileName.c_str(), platform::OpenMode::Binary)));
}

void WebVttParser::load(filetext::TextBuffer text) {
    readCues(text.view());
    // Built once the text is released, so the load's peak memory stays the
    // text and the items.
    text = filetext::TextBuffer();
    timeline = CaptionTimeline(subtitles);
}

void WebVttParser::parseText(std::string_view text) {
    readCues(text);
    timeline = CaptionTimeline(subtitles);
}

void WebVttParser::readCues(std::string_view text) {
    release();
    identifiers.clear();
    identifierEnds.assign(1, 0);
    // The items and their texts side by side, in file order.
    subtitles::Filling filling;
    signature = webvtt::ForEachBlock(text, [&](const webvtt::Block& block) {
        if (!block.isCue) return;
        auto item = std::make_unique<SubtitleItem>(block.timing.start, block.timing.end,
                                                   text.substr(block.textBegin, block.textEnd - block.textBegin));
        if (keepIdentifiers) {
            identifiers.append(text.data() + block.idBegin, block.idEnd - block.idBegin);
            identifierEnds.push_back(static_cast<std::uint32_t>(identifiers.size()));
        }
        subtitles.push_back(item.get());
        static_cast<void>(item.release());  // `subtitles` owns it now
    });
}
