// The reference loader: SubRip text read and cut exactly as the format is
// defined, with the C++ regular-expression engine and a character-by-
// character line reader. Slow, and unsafe on long runs of digits, so it is
// only ever given small inputs; the real loader must agree with it on every
// one of them.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <istream>
#include <regex>
#include <string>
#include <vector>

namespace testsupport::oracle {

// Group 1: index, group 2: start stamp, group 3: end stamp.
inline const char kBlockPattern[] =
    "([0-9]+)\n([0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3}) --> ([0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3})";
static_assert(sizeof(kBlockPattern) - 1 == 88, "block pattern length");

// Groups 1 to 4: hours, minutes, seconds, milliseconds.
inline const char kStampPattern[] = "([0-9]+):([0-9]{2}):([0-9]{2}),([0-9]{3})";

inline std::regex BlockRegex() { return std::regex(kBlockPattern, std::regex::ECMAScript); }

// Token iteration with the submatches {-1, 1, 2, 3}: for each block the text
// before it, then its three groups; after the last block the rest of the
// text when it is not empty; the whole text when nothing matches.
inline std::deque<std::string> BlockTokens(const std::string& text, const std::regex& block) {
    static const int kSubmatches[] = {-1, 1, 2, 3};
    std::deque<std::string> tokens;
    for (std::sregex_token_iterator it(text.begin(), text.end(), block, kSubmatches), end; it != end; ++it) {
        tokens.push_back(it->str());
    }
    return tokens;
}

inline std::regex StampRegex() { return std::regex(kStampPattern, std::regex::ECMAScript); }

// Token iteration with the submatches {1, 2, 3, 4}: the four fields of
// every stamp in the text, in order.
inline std::vector<std::string> StampTokens(const std::string& text, const std::regex& stamp) {
    static const int kSubmatches[] = {1, 2, 3, 4};
    std::vector<std::string> tokens;
    for (std::sregex_token_iterator it(text.begin(), text.end(), stamp, kSubmatches), end; it != end; ++it) {
        tokens.push_back(it->str());
    }
    return tokens;
}

// Milliseconds of the first stamp. No stamp gives 0; hours beyond the
// 32-bit range are taken modulo 2^32 and the sum is read as a two's-
// complement 32-bit value.
inline long TimeMSec(const std::string& text, const std::regex& stamp) {
    const std::vector<std::string> tokens = StampTokens(text, stamp);
    if (tokens.size() < 4) return 0;
    constexpr std::uint64_t kModulus = std::uint64_t(1) << 32;
    std::uint64_t hours = 0;
    for (char c : tokens[0]) hours = (hours * 10 + std::uint64_t(c - '0')) % kModulus;
    const std::uint64_t sum = hours * 3600000 + std::uint64_t(std::stoi(tokens[1])) * 60000 +
                              std::uint64_t(std::stoi(tokens[2])) * 1000 + std::uint64_t(std::stoi(tokens[3]));
    const std::int64_t wrapped = std::int64_t(sum % kModulus);
    return long(wrapped >= (std::int64_t(1) << 31) ? wrapped - std::int64_t(kModulus) : wrapped);
}

// As the items do it: the stamp pattern compiled anew on every call.
inline long TimeMSec(std::string text) { return TimeMSec(text, StampRegex()); }

struct Item {
    long start;
    long end;
    std::string text;
};

// Token list, first token dropped, then groups of four: index (ignored),
// start stamp, end stamp, caption text; `time` turns a stamp into
// milliseconds.
template <typename TimeOf>
std::vector<Item> Load(const std::string& text, const std::regex& block, TimeOf&& time) {
    std::deque<std::string> tokens = BlockTokens(text, block);
    tokens.pop_front();
    std::vector<Item> items;
    const std::size_t n = tokens.size();
    for (std::size_t k = 0; k < n / 4; ++k) {
        items.push_back(Item{time(tokens[4 * k + 1]), time(tokens[4 * k + 2]), tokens[4 * k + 3]});
    }
    return items;
}

// The loader as it reads literally: the block pattern compiled once, the
// stamp pattern for every stamp.
inline std::vector<Item> Load(const std::string& text) {
    return Load(text, BlockRegex(), [](const std::string& stamp) { return TimeMSec(stamp); });
}

// The line reader: LF, CR LF or a lone CR ends a line; at the end of the
// input an empty line sets end-of-file; a stream that is not good on entry
// is failed first and read anyway.
inline std::istream& ReadLine(std::istream& in, std::string& line) {
    line.clear();
    std::istream::sentry guard(in, true);
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        switch (c) {
            case '\n': return in;
            case '\r':
                if (buffer->sgetc() == '\n') buffer->sbumpc();
                return in;
            case std::streambuf::traits_type::eof():
                if (line.empty()) in.setstate(std::ios::eofbit);
                return in;
            default: line += static_cast<char>(c);
        }
    }
}

// The file in text mode, line by line, each line followed by an LF.
inline std::string FileData(const std::string& name) {
    std::ifstream in(name.c_str());
    std::string text;
    std::string line;
    for (;;) {
        ReadLine(in, line);
        if (in.fail()) break;
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace testsupport::oracle
