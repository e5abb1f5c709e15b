#include "subtitles/SubtitleFormats.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "subtitles/SubRipParser.h"
#include "subtitles/TextCleanup.h"

namespace subtitles {

namespace {

SubtitleParser* MakeSubRipParser(std::string fileName, platform::OpenedFile& opened, CaptionNumbers* numbers) {
    return new SubRipParser(std::move(fileName), opened, numbers);
}

// One row a format that has a parser.
constexpr FormatRow kFormats[] = {
    {".srt", FormatSrt, MakeSubRipParser, SubRipShownText},
};

// Names whose format has a code but no row yet; a row for one of them
// takes its place, since rows are looked up first.
struct KnownName {
    const char* nameEnding;
    SubtitleFormat code;
};
constexpr KnownName kNamesWithoutRow[] = {
    {".sub", FormatSub},
    {".vtt", FormatVtt},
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
