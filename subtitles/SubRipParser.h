// SubRip (.srt): the caption walk, and the parser that reads the whole file
// when constructed and makes its items by that walk.
//
// The walk finds SubRip blocks and timing stamps in a text by direct
// scanning.
//
// A block is an index line followed by a timing line:
//
//   one or more digits, LF, "dd:dd:dd,ddd --> dd:dd:dd,ddd"   (d: '0'..'9')
//
// and a stamp, as the items read it, is one or more digits followed by
// ":dd:dd,ddd". Matches are found from left to right without overlap: each
// search starts where the previous match ended, and a match starts at the
// leftmost position allowed, i.e. at the first digit of the run of digits
// before the LF (or ':'), but not before the search start. Nothing else is
// required of the surrounding text: digits at the end of a caption line
// ("Call 911") are taken as the index of a block when a timing line follows
// directly.
//
// Every function here looks at each byte a bounded number of times and uses
// constant stack depth, whatever the input (long runs of digits included).
// The loader and the diagnosis tools share these functions so that they can
// never disagree about where a block is.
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

namespace subtitles {

// "hh:mm:ss,mmm"
inline constexpr std::size_t kStampLength = 12;
// "hh:mm:ss,mmm --> hh:mm:ss,mmm"
inline constexpr std::size_t kTimingLength = 29;
// Offset of the end stamp within the timing line (after " --> ").
inline constexpr std::size_t kEndStampOffset = 17;

// Byte offsets of one block in the text that was scanned.
struct Block {
    std::size_t begin;       // first digit of the index: the block starts here
    std::size_t lineFeed;    // the LF after the index; index digits = [begin, lineFeed)
    std::size_t startStamp;  // start stamp = [startStamp, startStamp + kStampLength)
    std::size_t endStamp;    // end stamp = [endStamp, endStamp + kStampLength)
    std::size_t end;         // one past the end stamp's last digit
};

// The first block that starts at or after `from`. Returns false, leaving
// `block` untouched, when there is none.
bool FindBlock(std::string_view text, std::size_t from, Block& block);

// Every block of the text, from left to right, without overlap (each search
// starting at the end of the previous block).
std::vector<Block> FindBlocks(std::string_view text);

// Calls `visit(const Block&)` for every block of the text, in order, without
// collecting them.
template <typename Visitor>
void ForEachBlock(std::string_view text, Visitor&& visit) {
    Block block;
    std::size_t from = 0;
    while (FindBlock(text, from, block)) {
        visit(static_cast<const Block&>(block));
        from = block.end;
    }
}

// One caption as the loader's item holds it, without the item: its block,
// the end of its text (the text is [block.end, textEnd) of the scanned text)
// and its times, the milliseconds of the two stamps of the timing line.
struct CaptionSpan {
    Block block;
    std::size_t textEnd;
    platform::MSec start;
    platform::MSec end;
};

// The milliseconds of a stamp "hh:mm:ss,mmm" of two-digit hours at p, as
// StampMSec reads it: at most 362,439,999, so the sum cannot overflow.
inline platform::MSec TimingStampMSec(const char* p) {
    const auto digit = [p](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i]) - '0'); };
    const std::uint32_t hours = digit(0) * 10u + digit(1);
    const std::uint32_t minutes = digit(3) * 10u + digit(4);
    const std::uint32_t seconds = digit(6) * 10u + digit(7);
    const std::uint32_t millis = digit(9) * 100u + digit(10) * 10u + digit(11);
    return static_cast<platform::MSec>(hours * 3600000u + minutes * 60000u + seconds * 1000u + millis);
}

// Calls `visit(const CaptionSpan&)` for every block that gives an item, in
// file order: the caption text of a block runs from its end to the start of
// the next block, or to the end of the text for the last one, and the last
// block gives an item only when some text follows it. ParseText makes its
// items from these, and the diagnosis its captions, so the two never differ.
template <typename Visitor>
void ForEachCaption(std::string_view text, Visitor&& visit) {
    Block current;
    if (!FindBlock(text, 0, current)) return;
    for (;;) {
        Block next;
        const bool more = FindBlock(text, current.end, next);
        const std::size_t textEnd = more ? next.begin : text.size();
        // Nothing after the last block: it gives no item.
        if (!more && textEnd == current.end) return;
        const CaptionSpan span{current, textEnd, TimingStampMSec(text.data() + current.startStamp),
                               TimingStampMSec(text.data() + current.endStamp)};
        visit(span);
        if (!more) return;
        current = next;
    }
}

// Turns a text whose line ends are already single LFs into items, appended to
// `items` in file order; the caller owns them. The caption text of a block
// runs from its end to the start of the next block, or to the end of the
// text for the last one. The text before the first block is dropped. The
// last block gives an item only when some text follows it, so a text that
// ends exactly with a timing line loses that block (file text always ends
// with an LF, so this never happens to a loaded file). If an allocation
// fails, the items appended so far stay in `items`. With `numbers`, the same
// walk notes, when asked, every caption's index line and its lines in the
// file (the text being the loader's, which ends with one LF more than the
// file has line ends).
void ParseText(std::string_view text, std::vector<SubtitleItem*>& items, subtitles::CaptionNumbers* numbers = nullptr);

// Byte offsets of one stamp "h...h:mm:ss,mmm" in the text that was scanned.
struct Stamp {
    std::size_t begin;  // first digit of the hours
    std::size_t colon;  // the ':' after the hours; hours = [begin, colon);
                        // minutes at colon + 1, seconds at colon + 4,
                        // milliseconds at colon + 7
    std::size_t end;    // colon + 10: one past the last millisecond digit
};

// The first stamp that starts at or after `from`. Returns false, leaving
// `stamp` untouched, when there is none.
bool FindStamp(std::string_view text, std::size_t from, Stamp& stamp);

// Milliseconds of the first stamp in the text, or 0 when it holds none.
// Hours are not limited in length; see the definition for how values past
// the 32-bit range are formed.
platform::MSec StampMSec(std::string_view text);

}  // namespace subtitles

// --- The parser --------------------------------------------------------------

class SubRipParser : public SubtitleParser {
public:
    SubRipParser();
    explicit SubRipParser(std::string fileName);
    // Takes `opened`, the file `fileName` named when it was opened (leaving
    // it empty), reads and parses it, and closes it; a file not opened
    // (FileKind::Unopenable) is read by its name. With `numbers`, the
    // caption walk fills it too.
    SubRipParser(std::string fileName, platform::OpenedFile& opened, subtitles::CaptionNumbers* numbers = nullptr);
    ~SubRipParser() override;

    void parse(std::string fileName) override;
    // Parses a file's text already read, its line ends single LFs, into the
    // items (the parser holds none before); with `numbers`, the caption walk
    // fills it too. No view of the text is kept.
    void parseText(std::string_view text, subtitles::CaptionNumbers* numbers);

private:
    // Reads `*opened`, or the file named `fileName` when it is null.
    SubRipParser(std::string fileName, platform::OpenedFile* opened, subtitles::CaptionNumbers* numbers);
    void parseText(subtitles::TextBuffer text, subtitles::CaptionNumbers* numbers);
};
