/*
 * Turns UTF-16 or UTF-32 bytes of either byte order into UTF-8, one code point at a time, and
 * stops with a worded problem at the first unit that is no character or at a cut-off end.
 */
#include "cli/TextEncoding.h"

#include <cstdint>

#include "check/Encoding.h"

namespace cli {

bool WideToUtf8(std::string_view bytes, check::Encoding encoding, bool mark, std::string& out, std::string& problem) {
    using check::Encoding;
    const bool wide32 = encoding == Encoding::Utf32LE || encoding == Encoding::Utf32BE;
    const bool little = encoding == Encoding::Utf16LE || encoding == Encoding::Utf32LE;
    const std::size_t unit = wide32 ? 4 : 2;
    std::size_t i = mark ? unit : 0;
    out.clear();
    out.reserve(bytes.size() / unit + 16);
    auto read = [&](std::size_t at) {
        uint32_t value = 0;
        for (std::size_t k = 0; k < unit; ++k) {
            // The most significant byte is taken first, so a little-endian unit is read from its
            // last byte back: 41 00 gives 0x0041.
            const uint32_t b = static_cast<unsigned char>(bytes[at + (little ? unit - 1 - k : k)]);
            value = value << 8 | b;
        }
        return value;
    };
    for (; i + unit <= bytes.size(); i += unit) {
        uint32_t c = read(i);
        if (!wide32 && c >= 0xD800 && c <= 0xDBFF && i + 2 * unit <= bytes.size()) {
            const uint32_t low = read(i + unit);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of `i` passes
                // over the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += unit;
            }
        }
        // A surrogate that reaches this test had no partner, or stood in UTF-32, where pairs are
        // not joined.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            problem = "the file has a unit at byte " + std::to_string(i) + " that is no character";
            return false;
        }
        subtitles::AppendUtf8(c, out);
    }
    if (i != bytes.size()) {
        problem = "the file ends in the middle of a character";
        return false;
    }
    return true;
}

}  // namespace cli
