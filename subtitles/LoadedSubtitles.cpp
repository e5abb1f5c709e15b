#include "subtitles/LoadedSubtitles.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "subtitles/FileText.h"
#include "subtitles/SubtitleParserFactory.h"

namespace subtitles {

LoadedSubtitles::~LoadedSubtitles() = default;

LoadOutcome LoadedSubtitles::load(std::string path, IndexLines indexLines) {
    // One open: the file found there is the file read, so a path that
    // changes during the load gives what one of its states gives.
    platform::OpenedFile opened = platform::OpenForReading(path.c_str(), platform::OpenMode::Text);
    if (opened.kind == platform::FileKind::Unopenable) return LoadFailure::Unopenable;
    if (opened.kind == platform::FileKind::StreamOrDevice) return LoadFailure::NotAFile;
    try {
        SubtitleParserFactory factory{std::move(path), std::exchange(opened, platform::OpenedFile{})};
        if (factory.formatRow() == nullptr) {
            ReportUndefinedFormat();
            return LoadFailure::NoFormat;
        }
        LoadedSubtitles loaded;
        loaded.numbers.keepIndexLines = indexLines == IndexLines::Keep;
        loaded.parser.reset(factory.getParser(&loaded.numbers));
        if (loaded.size() == 0) return LoadFailure::NoCaptions;
        return LoadOutcome(std::move(loaded));
    } catch (const subtitles::FileRefused&) {
        return LoadFailure::Refused;
    } catch (const std::bad_alloc&) {
        if (opened.file != nullptr) std::fclose(opened.file);  // memory ran out before the factory took it
        return LoadFailure::OutOfMemory;
    }
}

LineRange LoadedSubtitles::lineRange(std::size_t i) const {
    const std::vector<SubtitleItem*>& all = items();
    if (lineStarts.empty()) {
        // A caption is its index line, its timing line and its text; the
        // next caption's index line starts where its text ends. So each
        // caption starts one line and the text's line feeds after the one
        // before it.
        lineStarts.reserve(all.size() + 1);
        std::size_t line = numbers.firstLine;
        for (const SubtitleItem* item : all) {
            lineStarts.push_back(line);
            const std::string_view text = item->textView();
            line += 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        }
        lineStarts.push_back(line);
    }
    const std::size_t first = lineStarts[i];
    const std::string_view text = all[i]->textView();
    // The line of the text's last byte; the timing line for an empty text.
    std::size_t last = first + 1;
    if (!text.empty()) last += static_cast<std::size_t>(std::count(text.begin(), text.end() - 1, '\n'));
    // The loader's text ends with one line feed more than the file has
    // lines: the last caption's reaches no further than the file.
    const std::size_t fileLines = lineStarts.back() - 2;
    return LineRange{first, std::min(last, std::max(fileLines, first + 1))};
}

}  // namespace subtitles
