/*
 * Looks up the format row once, at construction, then has that row's function build a parser that
 * has already read its file.
 */
#include "subtitles/SubtitleParserFactory.h"

#include <cstdio>
#include <exception>
#include <utility>

SubtitleParserFactory::SubtitleParserFactory(std::string name) : fileName(std::move(name)) {
    // Set in the body because format is declared before fileName: an initialiser for it would run
    // before the name is stored.
    format = checkSubtitleFormat(fileName);
    row = subtitles::FindFormat(fileName);
}

SubtitleParserFactory::SubtitleParserFactory(std::string name, platform::OpenedFile file)
    : fileName(std::move(name)), opened(file) {
    format = checkSubtitleFormat(fileName);
    row = subtitles::FindFormat(fileName);
}

SubtitleParserFactory::~SubtitleParserFactory() {
    if (opened.file != nullptr) std::fclose(opened.file);
}

int32_t SubtitleParserFactory::checkSubtitleFormat(std::string name) { return subtitles::FormatCodeOf(name); }

SubtitleParser* SubtitleParserFactory::getParser() { return getParser(nullptr); }

SubtitleParser* SubtitleParserFactory::getParser(subtitles::CaptionNumbers* numbers) {
    // Tests the row, not the code: "film.vtt" has code 2 but no row, so it fails here.
    if (row == nullptr) {
        subtitles::ReportUndefinedFormat();
        // The one failure the factory throws for; the caller catches it.
        throw std::exception();
    }
    SubtitleParser* parser = row->makeParser(fileName, opened, numbers);
    // Set after makeParser returns, so the parser's constructor still sees a null format.
    parser->format = row;
    return parser;
}
