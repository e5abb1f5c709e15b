// WebVTT (.vtt): the caption walk, and the parser that reads and parses the
// whole file when constructed, in one pass over its text and without
// regular expressions.
//
// The walk finds the cues of a WebVTT text as the format's own parsers find
// them: the signature, the header, and one block at a time.
//
// The text is the file's bytes with every line end made one LF (the
// loader's uniform text). Every rule of the block walk compares ASCII bytes
// only, and a malformed UTF-8 sequence never takes an ASCII byte with it, so
// the walk runs on the bytes as they are; the cue texts and identifiers it
// hands over are decoded when they are shown (AppendRepairedUtf8).
//
// A block is read line by line. A line holding "-->" is the block's timing
// line when it is line 1, or line 2 after a line 1 without "-->"; any other
// line holding "-->" ends the block before it and opens the next one. A
// blank line ends the block and is consumed. A block whose timing line
// parses gives a cue: its identifier is line 1 when the timing line is
// line 2, and its text the lines after the timing line. Every other block
// (a header, a NOTE, a STYLE, a REGION, a damaged cue) gives nothing.
//
// The loader and the diagnosis share these functions, so they can never
// disagree about which lines make a cue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "subtitles/CaptionNumbers.h"
#include "subtitles/SubtitleFile.h"

// --- The caption walk --------------------------------------------------------

namespace subtitles::webvtt {

// Why a timestamp or a timing line was refused.
enum class TimingFault : std::uint8_t {
    None,
    NoDigits,        // no digit where a field starts (a sign, a letter, nothing)
    CommaFraction,   // ',' in place of the '.' before the milliseconds
    FractionDigits,  // not exactly three digits after the '.'
    FieldDigits,     // minutes or seconds not of exactly two digits
    MissingField,    // a field or its ':' or '.' is missing
    FieldAbove59,    // minutes or seconds of 60 or more
    TooLarge,        // more milliseconds than the platform's MSec holds
    NoArrow,         // after the start stamp, the next three bytes are not "-->"
};

// A timestamp "MM:SS.fff" or "H...H:MM:SS.fff" read at text[at].
struct Timestamp {
    TimingFault fault;  // None when it parsed
    std::size_t end;    // one past the last byte read (where it stopped on a fault)
    platform::MSec value;
};

// Reads one timestamp from text[at] on, taking digits greedily.
Timestamp ReadTimestamp(std::string_view text, std::size_t at);

// Whether `value` as a whole is exactly one timestamp (the value of a
// timestamp tag in cue text).
bool IsTimestamp(std::string_view value);

// A timing line: optional blanks, start, optional blanks, "-->", optional
// blanks, end, then cue settings, which never make it fail.
struct TimingLine {
    TimingFault fault;
    bool inEnd;         // the fault is in the end stamp
    std::size_t where;  // offset in the line where reading stopped
    platform::MSec start;
    platform::MSec end;
};

TimingLine ReadTimingLine(std::string_view line);

// Whether the bytes of `line` hold "-->".
inline bool HasArrow(std::string_view line) { return line.find("-->") != std::string_view::npos; }

enum class Signature : std::uint8_t {
    Valid,    // "WEBVTT" then SPACE, TAB or LF, or nothing at all
    Missing,  // the file is not WebVTT: it shows nothing
};

// The signature of the text, after one leading byte-order mark; `bodyAt` is
// where the header (the rest of the signature line and what follows) begins.
Signature ReadSignature(std::string_view text, std::size_t& bodyAt);

// One block, as offsets in the scanned text. Lines are [begin, end) without
// their LF.
struct Block {
    std::size_t begin;        // start of its first line
    std::size_t end;          // end of its last line read
    bool endedByArrow;        // it ended before a line holding "-->", which opens the next block
    bool hasTimingLine;       // line 1, or line 2, held "-->"
    std::size_t timingBegin;  // the timing line, when hasTimingLine
    std::size_t timingEnd;
    TimingLine timing;    // what that line gave
    bool isCue;           // the timing line parsed
    std::size_t idBegin;  // the identifier; empty when the timing line was line 1
    std::size_t idEnd;
    std::size_t textBegin;  // the cue text, lines joined by LF, as the file holds them
    std::size_t textEnd;
};

// The end of the line that starts at `from`: its LF, or the text's end.
inline std::size_t LineEnd(std::string_view text, std::size_t from) {
    const std::size_t lf = text.find('\n', from);
    return lf == std::string_view::npos ? text.size() : lf;
}

// Where the header that starts at `at` ends and the blocks begin: past the
// rest of the signature line and the header lines up to a blank line, or at
// the first header line holding "-->", which opens the first block.
std::size_t SkipHeader(std::string_view text, std::size_t at, std::size_t* headerLines = nullptr);

// Reads one block from `at`, the start of a line that is not blank, and
// returns the position of the line after it (past the blank line that
// ended it, if one did).
std::size_t ReadBlock(std::string_view text, std::size_t at, Block& block);

// Calls `visit(const Block&)` for every block after the header, cues or
// not, in file order. Nothing is called for a text that is not WebVTT; the
// result says which it is.
template <typename Visitor>
Signature ForEachBlock(std::string_view text, Visitor&& visit) {
    std::size_t at = 0;
    if (ReadSignature(text, at) != Signature::Valid) return Signature::Missing;
    at = SkipHeader(text, at);
    const std::size_t size = text.size();
    Block block;
    for (;;) {
        while (at < size && text[at] == '\n') ++at;
        if (at >= size) break;
        at = ReadBlock(text, at, block);
        visit(static_cast<const Block&>(block));
    }
    return Signature::Valid;
}

// The bytes as valid UTF-8: each NUL, and each maximal malformed piece,
// becomes U+FFFD (EF BF BD), as a UTF-8 decoder of the web makes them.
// Appends to `out`.
void AppendRepairedUtf8(std::string_view bytes, std::string& out);

// Whether AppendRepairedUtf8 would change nothing.
bool IsCleanUtf8(std::string_view bytes);

}  // namespace subtitles::webvtt

// --- The parser --------------------------------------------------------------

class WebVttParser : public SubtitleParser {
public:
    WebVttParser();
    explicit WebVttParser(std::string fileName);
    // Takes `opened`, the file `fileName` named when it was opened (leaving
    // it empty), reads and parses it, and closes it. A file opened in text
    // mode is read as bytes: in WebVTT every CR ends a line and 0x1A is a
    // character.
    WebVttParser(std::string fileName, platform::OpenedFile& opened);
    // The same, keeping the cues' identifiers only when asked: Cuewright
    // shows none, and its load stays as lean as the SubRip load. With
    // `numbers`, the walk notes there, when asked, each cue's identifier as
    // its index line and the lines each cue takes (a file not opened,
    // FileKind::Unopenable, is read by its name).
    WebVttParser(std::string fileName, platform::OpenedFile& opened, bool keepIdentifiers,
                 subtitles::CaptionNumbers* numbers = nullptr);
    ~WebVttParser() override;

    void parse(std::string fileName) override;

    // Turns a text whose line ends are already single LFs into items (the
    // cues, in file order, each with its cue text, lines joined by LF) and
    // their identifiers, replacing what the parser held. Texts and
    // identifiers are the file's bytes: decoding them (NULs and malformed
    // UTF-8 made U+FFFD) changes no line and no cue, so it is left to the
    // display text, which is made for one cue at a time.
    void parseText(std::string_view text);
    // The same, the walk also filling `numbers` when it is not null; the
    // timeline is built unless `numbers` asks for it later.
    void parseText(std::string_view text, subtitles::CaptionNumbers* numbers);

    // Whether the file had the signature; a file without it has no items.
    bool hasSignature() const { return signature == subtitles::webvtt::Signature::Valid; }
    // Whether the identifiers were kept.
    bool hasIdentifiers() const { return keepIdentifiers; }
    // Item i's identifier (empty when it has none, or when they were not
    // kept), as the file has it.
    std::string_view getIdentifier(std::size_t i) const {
        if (!keepIdentifiers) return std::string_view();
        return std::string_view(identifiers).substr(identifierEnds[i], identifierEnds[i + 1] - identifierEnds[i]);
    }

private:
    WebVttParser(std::string fileName, platform::OpenedFile* opened, bool keepIdentifiers,
                 subtitles::CaptionNumbers* numbers);
    void release();
    void load(subtitles::TextBuffer text, subtitles::CaptionNumbers* numbers);
    void readCues(std::string_view text, subtitles::CaptionNumbers* numbers);

    bool keepIdentifiers = true;
    subtitles::webvtt::Signature signature = subtitles::webvtt::Signature::Missing;
    // The identifiers one after another; item i's is
    // [identifierEnds[i], identifierEnds[i + 1]).
    std::string identifiers;
    std::vector<std::uint32_t> identifierEnds{0};  // a file holds at most 1 GiB
};
