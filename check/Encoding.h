// Encodings of a file's bytes: UTF-8 sequences, and the NUL patterns of the
// wide encodings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace subrip {

enum class Encoding { None, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are
// not one; `bad` is then how many bytes to step over (the lead byte and the
// continuation bytes that still fitted). The one UTF-8 validator of the tool.
std::size_t Utf8Length(std::string_view s, std::size_t i, std::size_t& bad);

// The first offset from `i` on whose byte is a NUL or above 127: where a
// run of ASCII without NULs ends (s.size() if it runs to the end).
std::size_t PastPlainAscii(std::string_view s, std::size_t i);

// Appends the UTF-8 bytes of code point `c` (at most 0x10FFFF).
void AppendUtf8(uint32_t c, std::string& out);

// UTF-16 or UTF-32 by the share of NUL bytes at each position modulo 4 of
// a sample, for text that is mostly ASCII; None otherwise.
Encoding NulPattern(std::string_view bytes);

// The wide encoding the bytes start with a byte-order mark of, or show the
// NUL pattern of; `mark` tells which.
Encoding WideEncoding(std::string_view bytes, bool& mark);

}  // namespace subrip

namespace subrip {

// The most likely 8-bit encoding of bytes that are not UTF-8, by a name
// the C library's conversion knows (WINDOWS-1252, WINDOWS-1251, ...).
struct EncodingGuess {
    std::string name;     // "" when nothing can be said
    int confidence = 0;   // percent
    bool byDetector = false;  // from the system's character-set detector, not byte statistics alone
};

// With `detector` false, or where the build has no detector, byte
// statistics alone: the share of letters written with high bytes tells
// Cyrillic code pages from Latin ones. A detector's answer that the
// statistics agree with is given high confidence (80 or more).
EncodingGuess GuessEightBit(std::string_view bytes, bool detector = true);

// Whether a guess is sure enough for `cuewright fix` to convert by itself.
constexpr int kSureConfidence = 80;

}  // namespace subrip
