// What a caption walk notes beside the items it makes, when asked: the index
// line of every caption as the file writes it, and the lines of the file
// each caption takes.
//
// Most files number their captions 1, 2, 3 and so on. An index line that is
// the decimal of the one before plus one (the first caption's: "1"), with
// no leading zero, is not stored: it follows from its place. Every other
// one is kept with its caption's position, so an ordinary file costs a
// comparison a caption and no memory, and any file is told as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace subtitles {

// Lines of the file, counted from 1, that a caption takes: from its first
// line (SubRip: the index line; WebVTT: the identifier, or the timing line
// of a cue without one) to the last line its text reaches (in SubRip, whose
// caption text runs to the next index line, the blank lines after it
// included; in WebVTT the last line of the cue text, or the timing line of
// a cue without text).
struct LineRange {
    std::size_t first;
    std::size_t last;
};

class CaptionNumbers {
public:
    // Set before the walk: whether it keeps the index lines and the line
    // ranges, and whether the parser builds the timeline index at once (a
    // reader that never looks up a time has it built when it first asks).
    bool keepIndexLines = false;
    bool keepLineRanges = false;
    bool buildTimeline = true;

    // The index line (its digits) of the next caption, in file order. The
    // usual case, the number expected, is decided here without a call. An
    // empty line never follows (nor does anything when no number can).
    void addIndexLine(std::string_view digits) {
        ++count;
        if (digits.size() == nextLength && nextLength != 0 && SameBytes(digits.data(), nextText, nextLength)) {
            expectNext();
            return;
        }
        keep(digits);
    }
    // Caption i's index line as written; empty when the lines were not kept.
    std::string indexLine(std::size_t i) const;

    // The lines of the next caption, in file order, in the walk's `text`
    // (the loader's, whose line ends are single LFs): it starts at
    // text[firstByte], and its last line holds text[lastByte]. Each call's
    // bytes come after the last call's, so the walk's text is counted once.
    void addLineRange(std::string_view text, std::size_t firstByte, std::size_t lastByte);
    // Caption i's lines; {0, 0} when the ranges were not kept.
    LineRange lineRange(std::size_t i) const;

private:
    // An index line that does not follow from the one before.
    struct Written {
        std::size_t caption;
        std::size_t digitsEnd;  // its digits end here in `digits`
    };
    std::vector<Written> written;
    std::string digits;
    std::size_t count = 0;
    // The number the next index line is expected to be, and its decimal;
    // 0 and no digits when none can be (the last one's number, or its
    // successor, does not fit 64 bits).
    std::uint64_t next = 1;
    char nextText[20] = {'1'};
    std::size_t nextLength = 1;
    // Whether the n bytes at a and at b are the same, n from 1 to 20. Up to
    // 16 bytes, each side is read in two loads of a width that overlap
    // where n is not that width, and never past its n bytes: a few
    // instructions for any length, where a loop takes some for each digit.
    static bool SameBytes(const char* a, const char* b, std::size_t n) {
        if (n >= 8) {
            if (n > 16) return std::memcmp(a, b, n) == 0;
            return Load<std::uint64_t>(a) == Load<std::uint64_t>(b) &&
                   Load<std::uint64_t>(a + n - 8) == Load<std::uint64_t>(b + n - 8);
        }
        if (n >= 4) {
            return Load<std::uint32_t>(a) == Load<std::uint32_t>(b) &&
                   Load<std::uint32_t>(a + n - 4) == Load<std::uint32_t>(b + n - 4);
        }
        if (n >= 2) {
            return Load<std::uint16_t>(a) == Load<std::uint16_t>(b) &&
                   Load<std::uint16_t>(a + n - 2) == Load<std::uint16_t>(b + n - 2);
        }
        return a[0] == b[0];
    }
    template <typename Word>
    static Word Load(const char* p) {
        Word word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    void expect(std::uint64_t number);
    // The number expected came: expect the one after it.
    void expectNext();
    // An index line that does not follow: kept as written.
    void keep(std::string_view digits);

    // Each caption's first and last line, one after the other (a file holds
    // at most 1 GiB, so its lines fit 32 bits).
    std::vector<std::uint32_t> lineRanges;
    // The line of text[countedTo]: the text before it is counted.
    std::size_t countedTo = 0;
    std::size_t countedLine = 1;
    std::size_t lineOf(std::string_view text, std::size_t at);
};

}  // namespace subtitles
