/*
 * Builds SubRip text in memory for benchmarks: ordinary captions of a chosen size, and extreme
 * inputs such as one huge digit line, one huge block or random bytes. Callers get a string and
 * write it out themselves. The generators that use random numbers seed their own generator on each
 * call and share no changing state, so the bytes depend on the arguments alone. That also makes
 * the order of the draws part of the result: adding, removing or moving one changes what follows
 * it for the same seed.
 */
#include "bench/SubRipGenerator.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// Plain and accented words (UTF-8), so that captions hold multi-byte
// sequences as real subtitle files do.
const char* const kWords[] = {
    "the",    "night",   "was",         "cold",     "and",         "we",      "had",     "nowhere",   "to",
    "go",     "café",    "déjà",        "vu",       "naïve",       "señor",   "über",    "façade",    "garçon",
    "crème",  "brûlée",  "jalapeño",    "Ångström", "smörgåsbord", "Zürich",  "São",     "Paulo",     "résumé",
    "où",     "est",     "la",          "gare",     "très",        "bien",    "merci",   "ça",        "va",
    "listen", "quickly", "before",      "they",     "come",        "back",    "I",       "told",      "you",
    "should", "have",    "left",        "storm",    "train",       "leaves",  "at",      "nine",      "años",
    "mañana", "niño",    "Kühlschrank", "Grüße",    "fjørd",       "Øresund", "naïveté", "coöperate", "–",
    "…",      "don't",   "it's",        "really",   "only",        "wind",    "hear",    "that",      "now",
};
// Taken from the array, so words can be added freely, though that changes the output for a given
// seed.
constexpr uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

void AppendLineEnd(std::string& out, LineEnd lineEnd) {
    if (lineEnd == LineEnd::CRLF) out += '\r';
    out += '\n';
}

// A caption line of 20 to 80 bytes, tags included.
void AppendCaptionLine(std::string& out, testsupport::Random& rng) {
    std::size_t target = rng.between(20, 80);
    const char* open = "";
    const char* close = "";
    // Of 100 rolls, 0 to 7 give italics, 8 to 10 bold, 11 and 12 a font tag, 13 brace tags, and
    // the other 86 no tag.
    const uint32_t roll = rng.below(100);
    if (roll < 8) {
        open = "<i>";
        close = "</i>";
    } else if (roll < 11) {
        open = "<b>";
        close = "</b>";
    } else if (roll < 13) {
        open = "<font color=\"#ffff00\">";
        close = "</font>";
    } else if (roll < 14) {
        open = "{i}";
        close = "{/i}";
    }
    // Drawn before the body is filled because the mark takes one byte of the line; half of the six
    // values add one.
    const uint32_t punctuation = rng.below(6);
    const std::size_t framing =
        std::char_traits<char>::length(open) + std::char_traits<char>::length(close) + (punctuation < 3 ? 1 : 0);
    // A font tag alone takes 30 bytes: its line gets room for a few words.
    target = std::max(target, framing + 8);
    const std::size_t want = target - framing;
    std::string body = rng.below(10) == 0 ? "- " : "";
    for (;;) {
        const char* word = kWords[rng.below(kWordCount)];
        const std::size_t length = std::char_traits<char>::length(word);
        const std::size_t space = body.empty() || body.back() == ' ' ? 0 : 1;
        // Lengths are in bytes, so "café" counts as 5. The first word that does not fit ends the
        // line, even if a shorter one would, so lines often stop short of the target.
        if (body.size() + space + length > want) break;
        if (space != 0) body += ' ';
        // Pads short lines to 20 bytes. With no framing and a target of 20, a 12-byte body refuses
        // an 8-byte word (12 + 1 + 8 = 21) and then gains " a" four times. No second space follows
        // the opening "- ".
        body += word;
    }
    while (body.size() + framing < 20) body += body.empty() || body.back() == ' ' ? "a" : " a";
    std::string line = open;
    line += body;
    if (punctuation == 0) line += '?';
    if (punctuation == 1) line += '!';
    if (punctuation == 2) line += '.';
    line += close;
    out += line;
}

}  // namespace

// The largest time that keeps two hour digits is 359999999, which gives "99:59:59,999";
// OrdinaryFile chooses its period with that limit in mind.
std::string Stamp(long ms) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buffer;
}

// Adds whole blocks until the size is reached, so the result can exceed bytes by part of a block.
// Either out pointer may be null; for zero bytes the text is empty and both values are 0.
std::string OrdinaryFile(std::size_t bytes, LineEnd lineEnd, uint64_t seed, std::size_t* captions, long* lastEndMs) {
    testsupport::Random rng(seed);
    // About 110 bytes per block on average; every block gets a slot of
    // `period` milliseconds, shortened for big files so that all stamps stay
    // below 99:59:59,999.
    const double estimatedBlocks = static_cast<double>(bytes) / 100.0 + 1.0;
    const long budget = 99L * 3600000L;
    // For 100,000,000 bytes this is 356400000 / 1000001, so 356 ms; for 1,000,000 bytes the
    // quotient is 35636 and the cap of 3500 applies.
    const long period = std::max(40L, std::min(3500L, static_cast<long>(budget / estimatedBlocks)));

    std::string out;
    out.reserve(bytes + 512);
    long slotStart = 1000;
    std::size_t index = 0;
    long lastEnd = 0;
    while (out.size() < bytes) {
        ++index;
        // The start moves by at most a tenth of the period and the caption lasts at most three
        // quarters, so it ends within its slot and captions stay in order without overlap. With
        // 3500 the latest end is 350 + 1750 + 875 = 2975 ms into the slot.
        const long start = slotStart + static_cast<long>(rng.below(static_cast<uint32_t>(period / 10 + 1)));
        const long end = start + period / 2 + static_cast<long>(rng.below(static_cast<uint32_t>(period / 4 + 1)));
        slotStart += period;
        lastEnd = end;
        out += std::to_string(index);
        AppendLineEnd(out, lineEnd);
        out += Stamp(start);
        out += " --> ";
        out += Stamp(end);
        AppendLineEnd(out, lineEnd);
        const uint32_t lines = rng.between(1, 3);
        for (uint32_t l = 0; l < lines; ++l) {
            AppendCaptionLine(out, rng);
            AppendLineEnd(out, lineEnd);
        }
        AppendLineEnd(out, lineEnd);
    }
    if (captions != nullptr) *captions = index;
    if (lastEndMs != nullptr) *lastEndMs = lastEnd;
    return out;
}

// Caption lines alone, with no index or timing, after a leading line feed.
std::string OrdinaryCaptionText(std::size_t bytes, uint64_t seed) {
    testsupport::Random rng(seed);
    std::string out;
    out.reserve(bytes + 128);
    out += '\n';
    while (out.size() < bytes) {
        AppendCaptionLine(out, rng);
        out += '\n';
    }
    return out;
}

// The digits run 3, 0, 7, 4, 1, 8, 5, 2, 9, 6 and repeat. The line feed is extra, so 999,999
// digits make 1,000,000 bytes.
std::string DigitLine(std::size_t digits) {
    std::string out;
    out.reserve(digits + 1);
    for (std::size_t i = 0; i < digits; ++i) out += static_cast<char>('0' + (i * 7 + 3) % 10);
    out += '\n';
    return out;
}

// The long digit line stands where the index belongs, directly above a well-formed timing line.
std::string DigitLineThenTiming(std::size_t digits) {
    return DigitLine(digits) + "00:00:01,000 --> 00:00:04,000\nThe number above is this block's index.\n";
}

// The payload goes in unchanged, and the text ends with one line feed and no blank line.
std::string SingleBlock(const std::string& payload) { return "1\n00:00:01,000 --> 00:59:00,000\n" + payload + "\n"; }

std::string RandomBytes(std::size_t bytes, uint64_t seed) {
    testsupport::Random rng(seed);
    std::string out(bytes, '\0');
    std::size_t i = 0;
    // Shifting takes each word's low byte first, so the result does not depend on the machine's
    // byte order. For 10 bytes, eight come from the first word and two from the tail.
    for (; i + 8 <= bytes; i += 8) {
        const uint64_t word = rng.next();
        for (int b = 0; b < 8; ++b) out[i + b] = static_cast<char>(word >> (8 * b));
    }
    const uint64_t tail = rng.next();
    for (int b = 0; i < bytes; ++i, ++b) out[i] = static_cast<char>(tail >> (8 * b));
    return out;
}

// With "same", every caption runs from 60 to 62 s. With "chain", caption k runs from k to k + 2 s
// and overlaps the next by one second. Any other kind gives back-to-back captions of one second.
std::string CheckBoundsFile(const std::string& kind, std::size_t n) {
    std::string out;
    char line[128];
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t s = kind == "same" ? 60 : k;
        const std::size_t e = kind == "same" ? 62 : kind == "chain" ? k + 2 : k + 1;
        // Only the start stamp gets the dot; the end stamp keeps its comma.
        const char sep = kind == "nearmiss" ? '.' : ',';
        std::snprintf(line, sizeof line, "%zu\n%02zu:%02zu:%02zu%c000 --> %02zu:%02zu:%02zu,000\nCaption %zu.\n\n",
                      k + 1, s / 3600, s / 60 % 60, s % 60, sep, e / 3600, e / 60 % 60, e % 60, k + 1);
        out += line;
    }
    // Puts one block with a well-formed timing line ahead of the dotted ones, so the text holds n
    // + 1 blocks and the index 1 appears twice.
    if (kind == "nearmiss") out = "1\n00:00:00,000 --> 00:00:00,500\nFirst.\n\n" + out;
    return out;
}

}  // namespace bench
