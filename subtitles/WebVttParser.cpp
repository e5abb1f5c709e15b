#include "subtitles/WebVttParser.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "subtitles/ItemMemory.h"
#include "subtitles/SubtitleItem.h"

WebVttParser::WebVttParser() = default;

WebVttParser::WebVttParser(std::string name) : WebVttParser(std::move(name), nullptr, true, nullptr) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile& opened)
    : WebVttParser(std::move(name), &opened, true, nullptr) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile& opened, bool keep,
                           subtitles::CaptionNumbers* numbers)
    : WebVttParser(std::move(name), &opened, keep, numbers) {}

WebVttParser::WebVttParser(std::string name, platform::OpenedFile* opened, bool keep,
                           subtitles::CaptionNumbers* numbers)
    : keepIdentifiers(keep) {
    fileName = std::move(name);
    try {
        if (opened == nullptr || opened->kind == platform::FileKind::Unopenable) {
            load(getFileBuffer(platform::OpenForReading(fileName.c_str(), platform::OpenMode::Binary)), numbers);
        } else {
            platform::OpenedFile file = std::exchange(*opened, platform::OpenedFile{});
            if (file.file != nullptr) platform::ReadAsBinary(file.file);
            load(getFileBuffer(file), numbers);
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
    load(getFileBuffer(platform::OpenForReading(fileName.c_str(), platform::OpenMode::Binary)), nullptr);
}

void WebVttParser::load(subtitles::TextBuffer text, subtitles::CaptionNumbers* numbers) {
    readCues(text.view(), numbers);
    // Built once the text is released, so the load's peak memory stays the
    // text and the items.
    text = subtitles::TextBuffer();
    timeline = CaptionTimeline(subtitles);
}

void WebVttParser::parseText(std::string_view text) {
    readCues(text, nullptr);
    timeline = CaptionTimeline(subtitles);
}

void WebVttParser::readCues(std::string_view text, subtitles::CaptionNumbers* numbers) {
    release();
    identifiers.clear();
    identifierEnds.assign(1, 0);
    // The items and their texts side by side, in file order.
    subtitles::Filling filling;
    signature = subtitles::webvtt::ForEachBlock(text, [&](const subtitles::webvtt::Block& block) {
        if (!block.isCue) return;
        auto item = std::make_unique<SubtitleItem>(block.timing.start, block.timing.end,
                                                   text.substr(block.textBegin, block.textEnd - block.textBegin));
        const std::string_view identifier = text.substr(block.idBegin, block.idEnd - block.idBegin);
        if (keepIdentifiers) {
            identifiers.append(identifier.data(), identifier.size());
            identifierEnds.push_back(static_cast<std::uint32_t>(identifiers.size()));
        }
        if (numbers != nullptr) {
            if (numbers->firstLine == 0) {
                numbers->firstLine =
                    1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + block.begin, '\n'));
            }
            if (numbers->keepIndexLines) numbers->addIndexLine(identifier);
        }
        subtitles.push_back(item.get());
        static_cast<void>(item.release());  // `subtitles` owns it now
    });
}
