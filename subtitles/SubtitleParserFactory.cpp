#include "subtitles/SubtitleParserFactory.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "subtitles/SubRipParser.h"

SubtitleParserFactory::SubtitleParserFactory(std::string name) : fileName(std::move(name)) {
    format = checkSubtitleFormat(fileName);
}

SubtitleParserFactory::SubtitleParserFactory(std::string name, platform::OpenedFile file)
    : fileName(std::move(name)), opened(file) {
    format = checkSubtitleFormat(fileName);
}

SubtitleParserFactory::~SubtitleParserFactory() {
    if (opened.file != nullptr) std::fclose(opened.file);
}

int32_t SubtitleParserFactory::checkSubtitleFormat(std::string name) {
    if (name.size() < 5) return FormatUndefined;
    const std::size_t at = name.size() - 4;
    if (name.compare(at, 4, ".srt") == 0) return FormatSrt;
    if (name.compare(at, 4, ".sub") == 0) return FormatSub;
    if (name.compare(at, 4, ".vtt") == 0) return FormatVtt;
    return FormatUndefined;
}

SubtitleParser* SubtitleParserFactory::getParser() {
    if (format != FormatSrt) {
        // Left in the stdout buffer: no line break, no flush.
        std::fputs("Error: Undefined subtitle format!", stdout);
        throw std::exception();
    }
    // Without a file of the caller's (or once a parser has taken it), the
    // parser opens the name.
    if (opened.kind == platform::FileKind::Unopenable) return new SubRipParser(fileName);
    return new SubRipParser(fileName, opened);
}
