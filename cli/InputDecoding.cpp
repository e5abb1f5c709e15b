/*
 * Turns a file's bytes into UTF-8, or into a refusal that tells the user what to do. DecodeInput
 * tries a wide encoding the user named, then a wide encoding detected in the bytes, then UTF-8 and
 * the 8-bit encodings; the first case that applies settles the result. It guesses only when no
 * encoding was named, and a guess that is not sure becomes a refusal built from the wording
 * functions. Before an 8-bit conversion it looks for text that is UTF-8 already, since converting
 * that would garble it. No state is kept between calls.
 */
#include "cli/InputDecoding.h"

#include <algorithm>

#include "cli/TextEncoding.h"

namespace cli {

// Keeps the order of the guess and stops after three candidates, so a long ranking stays readable
// in a terminal.
std::vector<std::string> EncodingChoices(const check::EncodingGuess& guess) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < guess.candidates.size() && k < 3; ++k) {
        const check::EncodingCandidate& c = guess.candidates[k];
        out.push_back(c.name + ": line " + std::to_string(c.sampleLine) + " reads \"" + c.sample + "\"");
    }
    return out;
}

// With one candidate there is nothing to compare, so the score is left out. An empty list would
// get the same words, so call this only for a guess that has a candidate.
std::string EncodingLead(const check::EncodingGuess& guess) {
    if (guess.candidates.size() < 2) return "is the only candidate that reads the file";
    return "scores " + std::to_string(guess.confidence) + "% above " + guess.candidates[1].name +
           ", the next candidate";
}

// The order of the tests matters: mixed lines come first because that explanation holds whatever
// candidates were found, and the empty list must return before front() is used below.
std::string EncodingUncertain(const check::EncodingGuess& guess) {
    if (!guess.utf8Lines.empty()) {
        std::string lines;
        for (std::size_t k = 0; k < guess.utf8Lines.size() && k < 5; ++k) {
            lines += (k == 0 ? "" : ", ") + std::to_string(guess.utf8Lines[k]);
        }
        if (guess.utf8Lines.size() > 5) lines += ", ...";
        return std::string("the file mixes UTF-8 (") + (guess.utf8Lines.size() == 1 ? "line " : "lines ") + lines +
               ") with lines that are not UTF-8, so no one encoding reads it whole, and converting it whole would "
               "spoil its UTF-8";
    }
    if (guess.candidates.empty()) {
        return "the file is not UTF-8, and no encoding reads it; name its encoding with --encoding "
               "(such as WINDOWS-1252, ISO-8859-2 or WINDOWS-1251)";
    }
    std::string text = "the file is not UTF-8, and no encoding is clearly right";
    if (guess.candidates.front().controls != 0) text += " (the likeliest still reads control characters)";
    return text;
}

namespace {

// The wide encodings by the names --encoding takes, in any case.
struct WideName {
    const char* name;
    check::Encoding encoding;
    // The byte-order mark, built with an explicit length because the UTF-32 marks contain NUL
    // bytes, where a plain C string would end.
    std::string_view mark;
};
constexpr WideName kWideNames[] = {
    {"UTF-16LE", check::Encoding::Utf16LE, std::string_view("\xFF\xFE", 2)},
    {"UTF-16BE", check::Encoding::Utf16BE, std::string_view("\xFE\xFF", 2)},
    {"UTF-32LE", check::Encoding::Utf32LE, std::string_view("\xFF\xFE\0\0", 4)},
    {"UTF-32BE", check::Encoding::Utf32BE, std::string_view("\0\0\xFE\xFF", 4)},
};

// Folds only the ASCII letters of `name`, so "utf-16le" matches while "UTF-16", being shorter,
// gives null. The size test must come first: std::equal reads as many characters of `name` as the
// table entry has. The pointer refers to the constant table and stays valid.
const WideName* WideNamed(const std::string& name) {
    for (const WideName& w : kWideNames) {
        const std::string_view n = w.name;
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return a == (b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b);
            })) {
            return &w;
        }
    }
    return nullptr;
}

// The refusal for bytes that begin FF FE 00 00 and read alike well, or
// alike badly, in UTF-32LE and UTF-16LE: the two choices, each with the
// first line of text it reads.
std::string WideChoices(std::string_view bytes) {
    std::string problem =
        "the file starts with FF FE 00 00, which is the byte-order mark of UTF-32LE, or that of UTF-16LE "
        "followed by the character U+0000, and the rest does not tell which; name it with --encoding";
    // Both names are in kWideNames, so WideNamed gives no null here. A reading that fails stays in
    // the list with its reason, which helps the user rule it out.
    for (const char* name : {"UTF-32LE", "UTF-16LE"}) {
        std::string text, why;
        problem += "\n  --encoding " + std::string(name) + ": ";
        if (!check::WideToUtf8(bytes, WideNamed(name)->encoding, true, text, why)) {
            problem += why;
            continue;
        }
        // In the UTF-16LE reading the 00 00 after the mark becomes a leading U+0000, so NULs and
        // line breaks are skipped to reach something worth quoting.
        std::size_t from = 0;
        while (from < text.size() && (text[from] == '\0' || text[from] == '\r' || text[from] == '\n')) ++from;
        std::string line;
        for (std::size_t k = from; k < text.size() && text[k] != '\r' && text[k] != '\n'; ++k) {
            if (text[k] == '\0') {
                line += "\\0";  // as C writes it: the character U+0000
            } else {
                line += text[k];
            }
        }
        // Whether caption blocks appear in a reading is often the plainest hint to which of the
        // two is right.
        problem += "line 1 reads \"" + line.substr(0, 60) + (line.size() > 60 ? "...\"" : "\"") +
                   (check::ReadsAsSubRip(bytes, WideNamed(name)->encoding) ? ", with caption blocks"
                                                                           : ", with no caption block");
    }
    return problem;
}

// For bytes that are UTF-8 throughout and hold letters beyond ASCII, the
// number of the first line that holds one, a line feed and that line;
// otherwise "".
std::string Utf8LineBeyondAscii(std::string_view bytes) {
    // The first pass checks the whole input before any line is quoted: one invalid sequence gives
    // "", which leaves files of mixed lines to the later step of DecodeInput.
    std::size_t bad = 1;
    bool beyond = false;
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = check::Utf8Length(bytes, i, bad);
        if (n == 0) return "";
        beyond = true;
        i += n;
    }
    // Pure ASCII is no reason to refuse the encoding named, so it counts as nothing found.
    if (!beyond) return "";
    std::string found;
    check::ForEachByteLine(bytes, [&](std::size_t line, std::string_view text, std::string_view) {
        // The callback has no way to end the walk, so the lines after the first hit are passed
        // over here.
        if (!found.empty()) return;
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                found = std::to_string(line) + "\n" + std::string(text.substr(0, text.find('\r')));
                return;
            }
        }
    });
    return found;
}

}  // namespace

// On false, `problem` holds the reason and `out` may be partly filled, so use `out` only after
// true.
bool DecodeInput(std::string_view bytes, const std::optional<std::string>& encoding, Decoded& out,
                 std::string& problem) {
    // Clears what an earlier call left, so that an empty `from` reliably means nothing was
    // converted.
    out = Decoded{};
    // A wide encoding named: read as named, without its mark.
    if (const WideName* named = encoding ? WideNamed(*encoding) : nullptr) {
        // The mark counts as present only when the bytes begin with the mark of the encoding
        // named. On input shorter than the mark, substr gives what there is and the comparison
        // fails.
        if (!check::WideToUtf8(bytes, named->encoding, bytes.substr(0, named->mark.size()) == named->mark, out.utf8,
                               problem)) {
            return false;
        }
        out.wide = true;
        out.from = named->name;
        return true;
    }
    // This also runs when an 8-bit encoding or UTF-8 was named: bytes detected as wide are decoded
    // as wide whatever that name was.
    bool mark = false;
    const check::Encoding wide = check::WideEncoding(bytes, mark);
    // Must come before the general wide case, which this value would also enter although it names
    // no single encoding to decode from.
    if (wide == check::Encoding::Utf16OrUtf32LE) {
        problem = WideChoices(bytes);
        return false;
    }
    if (wide != check::Encoding::None) {
        if (!WideToUtf8(bytes, wide, mark, out.utf8, problem)) return false;
        out.wide = true;
        switch (wide) {
            case check::Encoding::Utf16LE: out.from = "UTF-16LE"; break;
            case check::Encoding::Utf16BE: out.from = "UTF-16BE"; break;
            case check::Encoding::Utf32LE: out.from = "UTF-32LE"; break;
            case check::Encoding::Utf32BE: out.from = "UTF-32BE"; break;
            // Neither value gets here, as the tests above have dealt with both; they are listed so
            // that the switch covers them.
            case check::Encoding::None:
            case check::Encoding::Utf16OrUtf32LE: break;
        }
        return true;
    }
    std::optional<std::string> from = encoding;
    if (!from) {
        const check::EncodingGuess guess = check::GuessEncoding(bytes);
        // The bytes are copied unchanged and `from` stays empty, which tells the caller that no
        // conversion took place.
        if (guess.utf8) {
            out.utf8 = std::string(bytes);
            return true;
        }
        if (!guess.sure) {
            problem = EncodingUncertain(guess);
            if (!guess.candidates.empty()) {
                problem += "; name the one whose line reads right with --encoding";
                if (!guess.utf8Lines.empty()) problem += ", and only the lines that are not UTF-8 are converted";
            }
            for (const std::string& choice : EncodingChoices(guess)) problem += "\n  --encoding " + choice;
            return false;
        }
        // Relies on a sure guess having at least one candidate, the best first. From here on a
        // found encoding is treated like a named one; only `confidence` and `runnerUp` tell them
        // apart.
        from = guess.candidates.front().name;
        out.confidence = guess.confidence;
        if (guess.candidates.size() > 1) out.runnerUp = guess.candidates[1].name;
    }
    // UTF-8 by name is verified, not converted. Offsets count from 0, so the bytes 41 42 FF are
    // refused with "byte 2 is not UTF-8".
    if (*from == "UTF-8") {
        std::size_t bad = 1;
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t n = check::Utf8Length(bytes, i, bad);
            if (n == 0) {
                problem = "byte " + std::to_string(i) + " is not UTF-8";
                return false;
            }
            i += n;
        }
        out.utf8 = std::string(bytes);
        return true;
    }
    // A file that is UTF-8 throughout, with letters beyond ASCII, would
    // show each of them as two or three others: refused, with both readings.
    if (const std::string utf8Line = Utf8LineBeyondAscii(bytes); !utf8Line.empty()) {
        std::string misread;
        // Only the quoted line is converted, to show the damage: "é" is C3 A9 in UTF-8, which
        // WINDOWS-1252 reads as "Ã©". If this conversion fails, its own problem is reported
        // instead.
        if (!EightBitToUtf8(utf8Line.substr(utf8Line.find('\n') + 1), *from, misread, problem)) return false;
        problem = "the file is UTF-8 already: line " + utf8Line.substr(0, utf8Line.find('\n')) + " reads \"" +
                  utf8Line.substr(utf8Line.find('\n') + 1) + "\"; read in " + *from + " it would read \"" + misread +
                  "\"; leave out --encoding";
        return false;
    }
    // Lines of UTF-8 among the others stay as they are; the others alone
    // are read in the encoding named.
    const check::MixedLines mixed = check::FindMixedLines(bytes);
    if (!mixed.utf8.empty()) {
        std::size_t next = 0;
        bool ok = true;
        check::ForEachByteLine(bytes, [&](std::size_t line, std::string_view text, std::string_view end) {
            if (!ok) return;
            if (next < mixed.other.size() && mixed.other[next] == line) {
                ++next;
                std::string converted;
                ok = EightBitToUtf8(text, *from, converted, problem);
                out.utf8 += converted;
            } else {
                out.utf8.append(text.data(), text.size());
            }
            // Line ends are copied as they were, so a file with mixed CRLF and LF keeps both.
            out.utf8.append(end.data(), end.size());
        });
        if (!ok) return false;
        out.from = *from;
        out.keptUtf8Lines = mixed.utf8;
        return true;
    }
    if (!EightBitToUtf8(bytes, *from, out.utf8, problem)) return false;
    out.from = *from;
    return true;
}

}  // namespace cli
