// What a caption walk notes beside the items it makes: where the first
// caption stands in the file, and, when asked, the index line of every
// caption as the file writes it.
//
// Most files number their captions 1, 2, 3 and so on. An index line that is
// the decimal of the one before plus one (the first caption's: "1"), with
// no leading zero, is not stored: it follows from its place. Every other
// one is kept with its caption's position, so an ordinary file costs a
// comparison a caption and no memory, and any file is told as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace subtitles {

class CaptionNumbers {
public:
    // Whether the walk keeps the index lines; set before the walk.
    bool keepIndexLines = false;
    // The line, counted from 1 in the loader's text, of the first caption's
    // index line; 0 when there is no caption.
    std::size_t firstLine = 0;

    // The index line (its digits) of the next caption, in file order.
    void addIndexLine(std::string_view digits);
    // Caption i's index line as written; empty when the lines were not kept.
    std::string indexLine(std::size_t i) const;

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
    void expect(std::uint64_t number);
};

}  // namespace subtitles
