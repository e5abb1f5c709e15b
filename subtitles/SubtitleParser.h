// The base of the format parsers: the file's name and its parsed items.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "subtitles/CaptionTimeline.h"
#include "subtitles/FileText.h"
#include "subtitles/SubtitleItem.h"

namespace subtitles {
struct FormatRow;
}

class SubtitleParser {
public:
    SubtitleParser();
    SubtitleParser(const SubtitleParser&) = delete;
    SubtitleParser& operator=(const SubtitleParser&) = delete;

    // Fills `subtitles` from the file named by `fileName`.
    virtual void parse(std::string fileName) = 0;
    // A new list holding the same item pointers; the items stay the parser's.
    virtual std::vector<SubtitleItem*> getSubtitles();
    // The base releases the name and the list; the concrete parser's
    // destructor deletes the items.
    virtual ~SubtitleParser();

    // The whole file as text, every line end (LF, CR LF, lone CR) turned
    // into one LF, plus one final LF. An empty file gives "\n"; a file that
    // cannot be opened gives "". Throws subtitles::FileRefused for a pipe or
    // a device, and for more than subtitles::kMaxFileBytes bytes.
    std::string getFileData();
    // The same text read from a file already opened, which it closes: what
    // was opened is what is read, whatever the path names by now.
    static std::string getFileData(platform::OpenedFile opened);
    // The same text in a buffer that is not cleared before the file is read
    // into it: what the parsers read.
    subtitles::TextBuffer getFileBuffer();
    static subtitles::TextBuffer getFileBuffer(platform::OpenedFile opened);

    // The times of the items, in their order, with the search index; built
    // by the concrete parser once its items are complete.
    const CaptionTimeline& getTimeline() const { return timeline; }

    // The items themselves, for reading them without a copy of the list.
    const std::vector<SubtitleItem*>& subtitleItems() const { return subtitles; }

    // The format row the factory made this parser from: its presentation
    // rule turns an item's text into what the stage shows. Null for a
    // parser constructed directly.
    const subtitles::FormatRow* getFormat() const { return format; }

protected:
    std::vector<SubtitleItem*> subtitles;
    std::string fileName;
    CaptionTimeline timeline;

private:
    friend class SubtitleParserFactory;
    const subtitles::FormatRow* format = nullptr;
};
