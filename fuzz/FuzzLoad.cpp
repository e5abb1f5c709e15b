// File bytes to items, through the loading path the actor uses: the bytes go
// to a file, then SubtitleParserFactory, getParser and getSubtitles. No
// reference loader, so that the engine gets through thousands of inputs a
// second; what is checked instead needs only a walk over the text:
//
//   - the file text is the input with every LF, CR LF or lone CR made one
//     LF, an LF after a last line without one, and one more LF;
//   - the items cut the text without gaps: each item's text is the slice of
//     the file text between its timing line and the next block (the end of
//     the text for the last one), and the part before the first block holds
//     no block;
//   - a block is index digits, LF and a timing line, and every one the text
//     holds gives an item (none hides in a caption);
//   - an item's times are the milliseconds its timing line spells.
//
// fuzz_load_differential compares the same path with the regular-expression
// reference, on small inputs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "subtitles/SubtitleFile.h"
#include "subtitles/SubtitleItem.h"

namespace {

// "hh:mm:ss,mmm --> hh:mm:ss,mmm"
constexpr char kTimingShape[] = "dd:dd:dd,ddd --> dd:dd:dd,ddd";
constexpr size_t kTimingLength = sizeof(kTimingShape) - 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsTimingLineAt(const std::string& text, size_t at) {
    if (at > text.size() || text.size() - at < kTimingLength) return false;
    for (size_t k = 0; k < kTimingLength; ++k) {
        const char c = text[at + k];
        if (kTimingShape[k] == 'd' ? !IsDigit(c) : c != kTimingShape[k]) return false;
    }
    return true;
}

// A block's timing line starts at `at`: an LF before it and a digit before
// that, at or after `from`.
bool IsBlockTimingAt(const std::string& text, size_t at, size_t from) {
    return at >= from + 2 && text[at - 1] == '\n' && IsDigit(text[at - 2]) && IsTimingLineAt(text, at);
}

long Digits(const std::string& text, size_t at, size_t count) {
    long value = 0;
    for (size_t k = 0; k < count; ++k) value = value * 10 + (text[at + k] - '0');
    return value;
}

long StampMSec(const std::string& text, size_t at) {
    return Digits(text, at, 2) * 3600000 + Digits(text, at + 3, 2) * 60000 + Digits(text, at + 6, 2) * 1000 +
           Digits(text, at + 9, 3);
}

std::string ExpectedFileText(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
#if defined(_WIN32)
    // Text mode ends the file at the first Ctrl-Z and makes each CR LF an LF
    // before the reader sees the bytes.
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::string joined;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) joined += bytes[i];
    }
    bytes.swap(joined);
#endif
    std::string text;
    text.reserve(bytes.size() + 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            text += bytes[i];
        }
    }
    if (!text.empty() && text.back() != '\n') text += '\n';
    // The reader ends every text with one more LF.
    text += '\n';
    return text;
}

// No block starts in text[from, to): no LF there with a digit before it (at
// or after `from`) and a timing line after it.
void CheckNoBlockIn(const std::string& text, size_t from, size_t to, const char* where) {
    for (size_t at = from + 2; at <= to; ++at) {
        FUZZ_CHECK(!IsBlockTimingAt(text, at, from), "a block at byte " + std::to_string(at) + " hides in " + where);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzsupport::InputAsFile(data, size);

    SubtitleParserFactory factory{std::string(path)};
    std::unique_ptr<SubtitleParser> parser(factory.getParser());
    const std::vector<SubtitleItem*> items = parser->getSubtitles();
    const std::string text = parser->getFileData();

    FUZZ_CHECK(text == ExpectedFileText(data, size), "file text is not the input with uniform line ends");
    const std::vector<SubtitleItem*> again = parser->getSubtitles();
    FUZZ_CHECK(again == items, "getSubtitles changed between calls");

    // Walk the blocks from the front. `from` is where the search for the
    // next block starts: the end of the previous timing line, up to which
    // the previous item's text may not reach.
    size_t from = 0;
    size_t previousEnd = 0;
    for (size_t k = 0; k < items.size(); ++k) {
        const auto where = [k] { return "item " + std::to_string(k); };
        FUZZ_CHECK(items[k] != nullptr, where() + " is null");
        // Its timing line: the first one after `from` with an LF and a
        // digit before it.
        size_t timing = from + 2;
        while (timing + kTimingLength <= text.size() && !IsBlockTimingAt(text, timing, from)) ++timing;
        FUZZ_CHECK(timing + kTimingLength <= text.size(), "no block for " + where());
        if (k > 0) {
            // The previous text ends where this block's index digits start:
            // at the first digit of their run, or at the search start.
            bool indexFromThere = previousEnd < timing - 1;
            for (size_t i = previousEnd; i + 1 < timing; ++i) indexFromThere = indexFromThere && IsDigit(text[i]);
            FUZZ_CHECK(indexFromThere && (previousEnd == from || !IsDigit(text[previousEnd - 1])),
                       "item " + std::to_string(k - 1) + "'s text does not end at the next block's index");
        }
        const SubtitleItem& item = *items[k];
        FUZZ_CHECK(item.getStartTime() == StampMSec(text, timing), where() + ": start time");
        FUZZ_CHECK(item.getEndTime() == StampMSec(text, timing + 17), where() + ": end time");
        const size_t captionStart = timing + kTimingLength;
        const std::string caption = item.getText();
        FUZZ_CHECK(
            caption.size() <= text.size() - captionStart && text.compare(captionStart, caption.size(), caption) == 0,
            where() + ": text is not the slice after its timing line");
        previousEnd = captionStart + caption.size();
        CheckNoBlockIn(text, captionStart, previousEnd, "an item's text");
        from = captionStart;
    }
    if (!items.empty()) {
        FUZZ_CHECK(previousEnd == text.size(), "the last item's text stops before the end of the file text");
        FUZZ_CHECK(!items.back()->getText().empty(), "a last block with nothing after it gave an item");
    } else {
        // A block with nothing after it gives no item; a loaded text ends in
        // LF, so a text without items holds no block at all.
        CheckNoBlockIn(text, 0, text.size(), "a text that gave no items");
    }
    return 0;
}
