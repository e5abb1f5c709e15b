/*
 * Tells UTF-8, UTF-16 and UTF-32 bytes apart and turns the wide ones into UTF-8. WideEncoding goes
 * by a byte-order mark first and by the share of NUL bytes after that. The one mark that fits two
 * encodings is settled by decoding the bytes both ways and looking for a caption block.
 * FindMixedLines works line by line instead, judging each by the UTF-8 validator. Nothing is kept
 * between calls.
 */
#include "check/Encoding.h"

#include <cstring>

#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleFile.h"

namespace check {

// The lead byte sets how many continuation bytes must follow and the range of the first of them;
// later ones may be anything from 80 to BF. The caller must keep `i` below s.size(), as s[i] is
// read unchecked.
std::size_t Utf8Length(std::string_view s, std::size_t i, std::size_t& bad) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    bad = 1;
    if (c < 0x80) return 1;
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c == 0xE0) {
        // E0 80 to E0 9F would spell in three bytes what fits in two.
        need = 2, low = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        need = 2;
    } else if (c == 0xED) {
        // ED A0 and up would encode the surrogates, from U+D800.
        need = 2, high = 0x9F;
    } else if (c == 0xF0) {
        need = 3, low = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        need = 3;
    } else if (c == 0xF4) {
        // F4 90 would already be U+110000, past the last code point.
        need = 3, high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        const unsigned char n = static_cast<unsigned char>(s[i + k]);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (n < lo || n > hi) {
            // For E2 82 41 this gives 2, so the caller steps over E2 82 and reads 41 afresh.
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

std::size_t PastPlainAscii(std::string_view s, std::size_t i) {
    // Eight bytes at a time while none has its high bit set or is NUL.
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    // A word that fails the test is left to the byte loop below, which finds the exact offset.
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, sizeof word);
        // Without high bits, a byte borrows when subtracting 1 only if it is 0.
        if ((word & kHighs) != 0 || ((word - kOnes) & kHighs) != 0) break;
        i += 8;
    }
    while (i < s.size() && s[i] != '\0' && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

Encoding NulPattern(std::string_view bytes) {
    const std::string_view sample = bytes.substr(0, 4096);
    // With fewer bytes a position could have a total of 0, and `mostly` would hold for it.
    if (sample.size() < 4) return Encoding::None;
    std::size_t zeros[4] = {}, totals[4] = {}, nuls = 0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        ++totals[i % 4];
        if (sample[i] == '\0') {
            ++zeros[i % 4];
            ++nuls;
        }
    }
    // ASCII text is half NULs in UTF-16 and three quarters in UTF-32, so under a quarter is
    // neither.
    if (nuls * 4 < sample.size()) return Encoding::None;
    auto mostly = [&](int k) { return zeros[k] * 10 >= totals[k] * 9; };
    auto rarely = [&](int k) { return zeros[k] * 2 < totals[k]; };
    if (mostly(1) && mostly(2) && mostly(3) && rarely(0)) return Encoding::Utf32LE;
    if (mostly(0) && mostly(1) && mostly(2) && rarely(3)) return Encoding::Utf32BE;
    if (mostly(1) && mostly(3) && rarely(0) && rarely(2)) return Encoding::Utf16LE;
    if (mostly(0) && mostly(2) && rarely(1) && rarely(3)) return Encoding::Utf16BE;
    return Encoding::None;
}

MixedLines FindMixedLines(std::string_view bytes) {
    MixedLines mixed;
    ForEachByteLine(bytes, [&](std::size_t line, std::string_view text, std::string_view) {
        bool beyondAscii = false;
        for (std::size_t i = PastPlainAscii(text, 0); i < text.size(); i = PastPlainAscii(text, i)) {
            if (text[i] == '\0') {
                // PastPlainAscii stops at a NUL without passing it, so the loop would hang here
                // without this step.
                ++i;
                continue;
            }
            std::size_t bad = 1;
            const std::size_t n = Utf8Length(text, i, bad);
            if (n == 0) {
                // One bad sequence decides the whole line; the return leaves only this line's
                // visit.
                mixed.other.push_back(line);
                return;
            }
            beyondAscii = true;
            i += n;
        }
        if (beyondAscii) mixed.utf8.push_back(line);
    });
    if (mixed.utf8.empty() || mixed.other.empty()) return MixedLines{};
    return mixed;
}

bool ReadsAsSubRip(std::string_view bytes, Encoding encoding) {
    std::string text, problem;
    if (!WideToUtf8(bytes, encoding, true, text, problem)) return false;
    subtitles::MakeUniformText(text);
    subtitles::Block block;
    return subtitles::FindBlock(text, 0, block);
}

Encoding WideEncoding(std::string_view bytes, bool& mark) {
    mark = true;
    // Must come before the FF FE test, which these bytes also pass. The length is given because
    // the literal holds NULs.
    if (bytes.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) {
        const bool utf32 = ReadsAsSubRip(bytes, Encoding::Utf32LE);
        if (utf32 != ReadsAsSubRip(bytes, Encoding::Utf16LE)) return utf32 ? Encoding::Utf32LE : Encoding::Utf16LE;
        return Encoding::Utf16OrUtf32LE;
    }
    if (bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) return Encoding::Utf32BE;
    if (bytes.substr(0, 2) == "\xFF\xFE") return Encoding::Utf16LE;
    if (bytes.substr(0, 2) == "\xFE\xFF") return Encoding::Utf16BE;
    mark = false;
    return NulPattern(bytes);
}

bool WideToUtf8(std::string_view bytes, Encoding encoding, bool mark, std::string& out, std::string& problem) {
    if (encoding == Encoding::None || encoding == Encoding::Utf16OrUtf32LE) {
        problem = "which wide encoding the file is in is not known";
        return false;
    }
    const bool wide32 = encoding == Encoding::Utf32LE || encoding == Encoding::Utf32BE;
    const bool little = encoding == Encoding::Utf16LE || encoding == Encoding::Utf32LE;
    const std::size_t unit = wide32 ? 4 : 2;
    std::size_t i = mark ? unit : 0;
    out.clear();
    out.reserve(bytes.size() / unit + 16);
    auto read = [&](std::size_t at) {
        uint32_t value = 0;
        for (std::size_t k = 0; k < unit; ++k) {
            // Takes the most significant byte first: 41 00 in little-endian order reads 00, then
            // 41, giving 0x0041.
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
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += unit;
            }
        }
        // A surrogate that found no partner above still has its own value and is refused here.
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

}  // namespace check
