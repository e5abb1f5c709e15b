// The decode step of every command that reads a subtitle file's text, and
// the wording of its encoding that `check` shares: the bytes as UTF-8,
// converted from the encoding named or found, or refused with the choices
// when no encoding is clearly right.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/Encoding.h"

namespace cli {

struct Decoded {
    std::string utf8;
    // The encoding the bytes were converted from ("UTF-16LE", "WINDOWS-1252",
    // ...); "" when they were UTF-8 already.
    std::string from;
    bool wide = false;  // UTF-16 or UTF-32
    // When `from` was found rather than named: how far it scores above the
    // next candidate (percent, check::EncodingGuess::confidence), and that
    // candidate ("" when there was none).
    int confidence = 0;
    std::string runnerUp;
    // A file that mixes lines of UTF-8 with others: the UTF-8 lines, kept
    // as they are while the others were converted from `from`.
    std::vector<std::size_t> keptUtf8Lines;
};

// The candidates of a guess the user may choose from, one line each, as
// `check` and `fix` both print them: "WINDOWS-1252: line 3 reads \"...\"".
std::vector<std::string> EncodingChoices(const check::EncodingGuess& guess);

// How the encoding found compares, as `check` and `fix` both say it:
// "scores 13% above MAC-CYRILLIC, the next candidate".
std::string EncodingLead(const check::EncodingGuess& guess);

// Why the encoding of bytes that are not UTF-8 is not certain, with what to
// do: the refusal of `fix`, and the fix `check` gives.
std::string EncodingUncertain(const check::EncodingGuess& guess);

// The decode step: UTF-16 and UTF-32 by their mark or NUL pattern; bytes
// that are not UTF-8 from `encoding` when given, else only when one 8-bit
// candidate is clearly right (check::RankEightBit). Refuses, naming the
// candidates each with a line decoded, when none is.
bool DecodeInput(std::string_view bytes, const std::optional<std::string>& encoding, Decoded& out,
                 std::string& problem);

}  // namespace cli
