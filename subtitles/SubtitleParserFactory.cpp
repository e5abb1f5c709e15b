#include "subtitles/SubtitleParserFactory.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "subtitles/SubRipParser.h"
#include "subtitles/TextCleanup.h"
#include "subtitles/WebVttParser.h"
#include "subtitles/WebVttText.h"

namespace subtitles {

namespace {

SubtitleParser* MakeSubRipParser(std::string fileName, platform::OpenedFile& opened, CaptionNumbers* numbers) {
    return new SubRipParser(std::move(fileName), opened, numbers);
}

// Cuewright shows no identifier; the cue actor's 'number' takes them from
// `numbers`, as the SubRip row gives it the index lines.
SubtitleParser* MakeWebVttParser(std::string fileName, platform::OpenedFile& opened, CaptionNumbers* numbers) {
    return new WebVttParser(std::move(fileName), opened, false, numbers);
}

// The table of formats: one row a format that has a parser, with its name
// ending, its code, its parser and its presentation rule.
constexpr FormatRow kFormats[] = {
    {".srt", FormatSrt, MakeSubRipParser, SubRipShownText},
    {".vtt", FormatVtt, MakeWebVttParser, WebVttShownText},
};

// Names whose format has a code but no row yet; a row for one of them
// takes its place, since rows are looked up first.
struct KnownName {
    const char* nameEnding;
    SubtitleFormat code;
};
constexpr KnownName kNamesWithoutRow[] = {
    {".sub", FormatSub},
};

// Whether `name` is long enough to be a file of a format and ends with
// `ending`: a name that is the ending alone, or one character more, is none.
bool EndsWith(std::string_view name, const char* ending) {
    const std::size_t length = std::strlen(ending);
    return name.size() > length && name.size() >= 5 && name.compare(name.size() - length, length, ending) == 0;
}

}  // namespace

const FormatRow* FindFormat(std::string_view fileName) {
    for (const FormatRow& row : kFormats) {
        if (EndsWith(fileName, row.nameEnding)) return &row;
    }
    return nullptr;
}

SubtitleFormat FormatCodeOf(std::string_view fileName) {
    if (const FormatRow* row = FindFormat(fileName)) return row->code;
    for (const KnownName& known : kNamesWithoutRow) {
        if (EndsWith(fileName, known.nameEnding)) return known.code;
    }
    return FormatUndefined;
}

void ReportUndefinedFormat() {
    // Left in the stdout buffer: no line break, no flush.
    std::fputs("Error: Undefined subtitle format!", stdout);
}

}  // namespace subtitles

SubtitleParserFactory::SubtitleParserFactory(std::string name) : fileName(std::move(name)) {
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
    if (row == nullptr) {
        subtitles::ReportUndefinedFormat();
        // The one failure the factory throws for; the caller catches it.
        throw std::exception();
    }
    SubtitleParser* parser = row->makeParser(fileName, opened, numbers);
    parser->format = row;
    return parser;
}
