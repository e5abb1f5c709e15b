// Encodings of a file's bytes: UTF-8 sequences, and the NUL patterns of the
// wide encodings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/Utf8.h"

namespace check {

// Utf16OrUtf32LE: the bytes FF FE 00 00 begin both a UTF-32LE file (its
// byte-order mark) and a UTF-16LE file whose first character is U+0000 (its
// mark, then that character), and the rest of the file does not tell which.
enum class Encoding { None, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Utf16OrUtf32LE };

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are
// not one; `bad` is then how many bytes to step over (the lead byte and the
// continuation bytes that still fitted). The one UTF-8 validator of the tool.
std::size_t Utf8Length(std::string_view s, std::size_t i, std::size_t& bad);

// The first offset from `i` on whose byte is a NUL or above 127: where a
// run of ASCII without NULs ends (s.size() if it runs to the end).
std::size_t PastPlainAscii(std::string_view s, std::size_t i);

// UTF-16 or UTF-32 by the share of NUL bytes at each position modulo 4 of
// a sample, for text that is mostly ASCII; None otherwise.
Encoding NulPattern(std::string_view bytes);

// The wide encoding the bytes start with a byte-order mark of, or show the
// NUL pattern of; `mark` tells which. Bytes that start with FF FE 00 00 are
// read both as UTF-32LE and as UTF-16LE: the one reading that decodes and
// holds a caption block is the encoding; when both or neither do, it is
// Utf16OrUtf32LE, which only the user can tell.
Encoding WideEncoding(std::string_view bytes, bool& mark);

// Whether the bytes, read in the wide encoding without its byte-order mark,
// decode and hold a caption block as the loader takes them.
bool ReadsAsSubRip(std::string_view bytes, Encoding encoding);

// UTF-16 or UTF-32 (without its byte-order mark, when `mark`) as UTF-8.
// False, with `problem` said, for a unit that is no character (a lone
// surrogate, a value above U+10FFFF) or a cut-off last unit.
bool WideToUtf8(std::string_view bytes, Encoding encoding, bool mark, std::string& out, std::string& problem);

// A file two encodings wrote: lines (1-based, ended by LF, CR LF or CR)
// that are UTF-8 with letters beyond ASCII, among lines that are not UTF-8.
// Both empty unless the file has lines of each.
struct MixedLines {
    std::vector<std::size_t> utf8;
    std::vector<std::size_t> other;
};
MixedLines FindMixedLines(std::string_view bytes);

// Calls visit(line, text, end) for each line of the bytes: its number
// (from 1), its text and its line end ("" for a last line without one).
template <typename Visit>
void ForEachByteLine(std::string_view bytes, Visit&& visit) {
    std::size_t line = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        std::size_t next = end;
        if (next < bytes.size())
            next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
        visit(++line, bytes.substr(at, end - at), bytes.substr(end, next - end));
        at = next;
    }
}

// The one UTF-8 encoder of a code point, the parsers' own.
using subtitles::AppendUtf8;

}  // namespace check

namespace check {

// Bytes in the named 8-bit or multi-byte encoding (a name the C library's
// conversion knows, such as WINDOWS-1252, ISO-8859-2 or SHIFT_JIS; on
// Windows, the system's code pages by such names) as UTF-8. False, with
// `problem` said, when the name is unknown, a byte has no character in it,
// or this build has no conversion.
bool EightBitToUtf8(std::string_view bytes, const std::string& encoding, std::string& out, std::string& problem);

// One encoding a file that is not UTF-8 may be in, with what its decoded
// text says for and against it.
struct EncodingCandidate {
    std::string name;            // as EightBitToUtf8 knows it
    long score = 0;              // for minus against: higher is likelier
    std::size_t controls = 0;    // C1 control characters (U+0080 to U+009F) in the decoded text
    bool detector = false;       // the system's character-set detector names it
    std::size_t sampleLine = 0;  // a line (1-based) that reads differently in each candidate
    std::string sample;          // that line, decoded (UTF-8)
};

// The encoding of a file's bytes, for `check` and `fix` alike.
//
// The rule: the bytes are decoded with every plausible candidate (the
// pages of the script the detector names, and the detector's own pick;
// every page where there is no detector or it names none), candidates that
// decode to the same text are one, and each decoded text is scored. C1
// controls, letters of another script within a word, a capital after a
// small letter within a word, letters that no one language's alphabet
// holds together, and rare symbols count against a candidate; typographic
// punctuation (’ “ ” … –) and the letters of the language that fits best
// count for it; the detector's pick gets a small bonus, which only breaks
// a tie. A candidate is sure only when it has no C1 controls, scores above
// zero, and beats the second by a clear margin.
struct EncodingGuess {
    bool utf8 = false;      // the bytes are UTF-8 (or plain ASCII) and need no decoding
    bool stateful = false;  // 7-bit escape sequences of ISO-2022-JP in bytes that are otherwise UTF-8
    bool sure = false;      // candidates.front() is clearly right
    int confidence = 0;     // percent: how far the best is ahead of the second
    std::vector<EncodingCandidate> candidates;  // best first
    // A file with lines of UTF-8 among the others (FindMixedLines): the
    // candidates read the other lines alone, and none is sure, since the
    // file is no one encoding. Its lines of UTF-8; empty for any other file.
    std::vector<std::size_t> utf8Lines;
};

EncodingGuess GuessEncoding(std::string_view bytes, bool detector = true);

}  // namespace check
