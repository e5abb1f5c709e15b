// A subtitle file as the loader reads it: its text with uniform line ends,
// its format row, the parser the factory makes for it, and the loaded value
// every reader shares.
//
// Read from the top, the parts follow one load:
//   - the file's text: the whole file read at once, every line end made one
//     LF (ReadUniformText, TextBuffer);
//   - the format rows: one row a format, chosen by how the file's name ends
//     (FormatRow, kFormats in SubtitleFile.cpp, FindFormat);
//   - the parsers' base, which reads the file's text for the concrete
//     parser (SubtitleParser);
//   - the factory, which picks the row and makes its parser
//     (SubtitleParserFactory);
//   - the loaded value: one open, one read and one caption walk, with every
//     caption's times, text, index line and lines (LoadedSubtitles).
// Adding a format is adding its row to the table, its parser and its
// presentation rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Platform.h"
#include "subtitles/CaptionNumbers.h"
#include "subtitles/CaptionTimeline.h"
#include "subtitles/SubtitleItem.h"

// --- The file's text ---------------------------------------------------------

namespace subtitles {

// The most bytes a subtitle file may hold: 1 GiB. No subtitle file comes
// near it (the largest in real use, captions that drive lighting cues, are
// around 100 MB); anything larger is refused before it is read, and a file
// whose size is unknown or wrong is refused once its reading passes it.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t(1) << 30;

// Why a file was not read: it is larger than kMaxFileBytes, or it is not a
// file (a pipe or a device put at its path).
class FileRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads `file` from its current position to its end, `chunkSize` bytes per
// read (at least 1), and returns its lines, each followed by one LF: every
// LF, CR LF or lone CR becomes one LF, a last line without a line end gets
// an LF too, and one more LF is appended after all, so empty input gives
// "\n". A CR at the end of one read and an LF at the start of the next are
// one line end. Every other byte is kept. A read error ends the text as if
// the file ended there. Throws FileRefused, having read at most one byte
// more, once more than `limit` bytes have come. The file is left open.
std::string ReadUniformText(std::FILE* file, std::size_t chunkSize, std::uint64_t limit = kMaxFileBytes);

// Bytes in memory that are not cleared when they are made: room is taken
// with new char[], and the reading writes every byte before it is used. It
// holds what ReadUniformBuffer reads, for a reader that only looks at it.
class TextBuffer {
public:
    std::size_t size() const { return length; }
    std::size_t capacity() const { return room; }
    char* data() { return bytes.get(); }
    const char* data() const { return bytes.get(); }
    std::string_view view() const { return std::string_view(bytes.get(), length); }
    // At least n bytes of room; the bytes held are kept.
    void reserve(std::size_t n);
    // n bytes held: the first ones kept, any new ones not yet written.
    void resize(std::size_t n);
    void push_back(char c);

private:
    std::unique_ptr<char[]> bytes;
    std::size_t length = 0;
    std::size_t room = 0;
};

// ReadUniformText's text in a TextBuffer: the same bytes, read without
// clearing the room they are read into first.
TextBuffer ReadUniformBuffer(std::FILE* file, std::size_t chunkSize, std::uint64_t limit = kMaxFileBytes);

// The same text made of bytes already in memory, as ReadUniformText makes it
// of a file that holds them.
std::string UniformText(std::string_view bytes);

// Makes the bytes in `text` into that text in place. Only CR bytes change, so
// bytes without a CR stay as they are, with the line ends added after them
// (at most two bytes).
void MakeUniformText(std::string& text);

}  // namespace subtitles

// --- The format rows ---------------------------------------------------------

// The subtitle formats the loader knows: one row a format, chosen by how the
// file's name ends. A row says which parser reads the format and how a
// caption's raw text becomes what the stage shows. The table itself is
// kFormats in SubtitleFile.cpp.

class SubtitleParser;

// Format codes, as SubtitleParserFactory::checkSubtitleFormat gives them.
// FormatSub names a format that has no row yet: its name is
// known, and refused as every name without a row is.
enum SubtitleFormat : int32_t {
    FormatUndefined = -1,
    FormatSrt = 0,
    FormatSub = 1,
    FormatVtt = 2,
};

namespace subtitles {

class LoadedSubtitles;

struct FormatRow {
    // The last characters of the names of this format's files,
    // case-sensitive (".srt").
    const char* nameEnding;
    SubtitleFormat code;
    // A new parser, owned by the caller, that has read and parsed the file:
    // the file in `opened` when it is open (the parser takes it, leaving it
    // empty), else the file `fileName` names. When `numbers` is not null the
    // parser's caption walk also fills it.
    SubtitleParser* (*makeParser)(std::string fileName, platform::OpenedFile& opened, CaptionNumbers* numbers);
    // The same for a file's text already read, its line ends made single
    // LFs (ReadUniformText's text): the parser walks it, and keeps no view
    // of it.
    SubtitleParser* (*parseText)(std::string_view text, CaptionNumbers* numbers);
    // The text the stage shows for a caption's raw text.
    std::string (*shownText)(std::string raw);
};

// The row whose name ending ends `fileName`; null when no row has one.
// Names of fewer than five characters have none: a bare ".srt" is no file
// of the format.
const FormatRow* FindFormat(std::string_view fileName);

// The row of a format code; null for a code without a row.
const FormatRow* FormatWithCode(SubtitleFormat code);

// The code of `fileName`: its row's, or for the names of formats that have
// no row yet (".sub") their own code, or FormatUndefined.
SubtitleFormat FormatCodeOf(std::string_view fileName);

// Tells the user on standard output that a file's name has no row: "Error:
// Undefined subtitle format!", with no line break and no flush.
void ReportUndefinedFormat();

}  // namespace subtitles

// --- The parsers' base -------------------------------------------------------

// The base of the format parsers: the file's name and its parsed items.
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
    friend class subtitles::LoadedSubtitles;
    const subtitles::FormatRow* format = nullptr;
};

// --- The factory -------------------------------------------------------------

// Chooses the parser for a file by how its name ends: the format row whose
// name ending it has.
class SubtitleParserFactory {
public:
    explicit SubtitleParserFactory(std::string fileName);
    // The same for a file the caller has opened from `fileName`, which the
    // factory now owns: the parser takes and reads that file and does not
    // open the name again. The factory closes it if no parser took it.
    SubtitleParserFactory(std::string fileName, platform::OpenedFile opened);
    ~SubtitleParserFactory();
    SubtitleParserFactory(const SubtitleParserFactory&) = delete;
    SubtitleParserFactory& operator=(const SubtitleParserFactory&) = delete;

    // ".srt", ".sub", ".vtt" (case-sensitive) or FormatUndefined; names of
    // fewer than five characters are undefined.
    int32_t checkSubtitleFormat(std::string fileName);

    // A new parser, owned by the caller, that has already read and parsed
    // the file. For a name without a row it prints "Error: Undefined
    // subtitle format!" and throws a bare std::exception, which is what the
    // actor's loading has always been told to expect of it.
    SubtitleParser* getParser();
    // The same, with the parser's caption walk also filling `numbers`.
    SubtitleParser* getParser(subtitles::CaptionNumbers* numbers);

    // The row of the name; null when the name has none (getParser fails).
    const subtitles::FormatRow* formatRow() const { return row; }

private:
    int32_t format;
    std::string fileName;
    platform::OpenedFile opened;  // the caller's file, held until a parser takes it
    const subtitles::FormatRow* row;
};

// --- The loaded value --------------------------------------------------------

// A subtitle file as every reader of its captions sees it: made from one
// open of the path, one read of what was opened and one walk over its
// captions, by the parser of the file's format row.
//
// Per caption it holds the start and end in milliseconds, the raw text, the
// index line as the file writes it and the range of lines the caption
// takes in the file (each when asked for); for the whole file the timeline
// index and the format. shownText(i) is caption i as the stage shows it, by the
// format's presentation rule.
//
// The captions are the parser's items: the value owns the parser, which
// owns its items, and can hand the parser over (takeParser) to a holder that
// must keep it, as Cuewright's record does.

namespace subtitles {

// Why a file gave no captions.
enum class LoadFailure {
    Unopenable,   // the path does not open for reading
    NotAFile,     // it opened as a pipe, a socket, a terminal or another device: never read
    NoFormat,     // the name ends in no row's name ending ("Error: Undefined subtitle format!" printed)
    Refused,      // more than subtitles::kMaxFileBytes bytes
    NoCaptions,   // read, but no caption found (a malformed or wrongly encoded file)
    OutOfMemory,  // memory ran out while reading or parsing
};

// Whether the load keeps each caption's index line (the cue actor shows it;
// Cuewright's actor does not, and its load stays as lean as it was).
enum class IndexLines { Skip, Keep };

// Whether the load builds the timeline index at once (Cuewright's actor
// seeks on every new time, and a message must not wait for it), or when it
// is first asked for (the cue actor goes by position and never asks).
enum class Timeline { Build, WhenAsked };

// Whether the load keeps the lines of the file each caption takes (a
// reader that points into the file asks; neither actor does).
enum class LineRanges { Skip, Keep };

class LoadedSubtitles;
using LoadOutcome = std::variant<LoadedSubtitles, LoadFailure>;

class LoadedSubtitles {
public:
    // Opens `path` once (in the platform's text mode), reads it and walks
    // its captions. Throws nothing but what memory exhaustion outside the
    // read throws (the result's own allocation); every failure of the file
    // is a LoadFailure.
    static LoadOutcome load(std::string path, IndexLines indexLines, Timeline timeline = Timeline::Build,
                            LineRanges lineRanges = LineRanges::Skip);
    // The same captions made of a file's text already read and decoded, its
    // line ends single LFs (what the load reads of a file that holds it), by
    // the parser of `format`: no file is opened, and the value keeps no
    // view of `text`. Fails with NoCaptions or OutOfMemory only.
    static LoadOutcome fromText(const FormatRow& format, std::string_view text, IndexLines indexLines,
                                Timeline timeline = Timeline::Build, LineRanges lineRanges = LineRanges::Skip);

    LoadedSubtitles(LoadedSubtitles&&) noexcept = default;
    LoadedSubtitles& operator=(LoadedSubtitles&&) noexcept = default;
    ~LoadedSubtitles();

    const FormatRow& format() const { return *parser->getFormat(); }
    std::size_t size() const { return parser->subtitleItems().size(); }
    platform::MSec startTime(std::size_t i) const { return parser->subtitleItems()[i]->getStartTime(); }
    platform::MSec endTime(std::size_t i) const { return parser->subtitleItems()[i]->getEndTime(); }
    // The caption's text exactly as cut from the file.
    std::string_view rawText(std::size_t i) const { return parser->subtitleItems()[i]->textView(); }
    // The caption as the stage shows it, by the format's presentation rule.
    std::string shownText(std::size_t i) const { return format().shownText(std::string(rawText(i))); }
    // The index line as written (its digits); empty unless loaded with
    // IndexLines::Keep.
    std::string indexLine(std::size_t i) const { return numbers.indexLine(i); }
    // The lines of the file the caption takes, as the format's caption walk
    // found them (LineRange); {0, 0} unless loaded with LineRanges::Keep.
    LineRange lineRange(std::size_t i) const { return numbers.lineRange(i); }

    // The parser's, or, for a load with Timeline::WhenAsked, one built on
    // the first call.
    const CaptionTimeline& timeline() const;
    const std::vector<SubtitleItem*>& items() const { return parser->subtitleItems(); }

    // The parser, with the items (and its timeline, for a load with
    // Timeline::Build); the value is empty afterwards.
    std::unique_ptr<SubtitleParser> takeParser() && { return std::move(parser); }

private:
    LoadedSubtitles() = default;

    std::unique_ptr<SubtitleParser> parser;
    CaptionNumbers numbers;
    mutable std::unique_ptr<CaptionTimeline> askedTimeline;
};

}  // namespace subtitles
