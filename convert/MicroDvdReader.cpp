#include <string>

#include "convert/Readers.h"
#include "convert/TextLines.h"

namespace convert {
namespace {

// "{123}" at `at`: the number, and `at` moved past it.
std::optional<std::int64_t> FrameNumber(std::string_view line, std::size_t& at) {
    if (at >= line.size() || line[at] != '{') return std::nullopt;
    std::size_t i = at + 1;
    std::int64_t value = 0;
    const std::size_t first = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - first < 12)
        value = value * 10 + (line[i++] - '0');
    if (i == first || i >= line.size() || line[i] != '}') return std::nullopt;
    at = i + 1;
    return value;
}

// The caption text: '|' breaks lines; {y:i}, {y:b} and {y:u} (several
// letters by commas) make the line italic, bold or underlined, {Y:...} the
// rest of the caption; every other {...} code is removed.
std::string MicroDvdText(std::string_view text) {
    StyleTags tags;
    std::string caption;   // tags from {Y:...}
    std::string lineTags;  // tags from {y:...} open on this line
    std::string out;
    auto endLine = [&] {
        // Line styles end with the line, unless the caption's style holds them.
        for (auto it = lineTags.rbegin(); it != lineTags.rend(); ++it) {
            if (caption.find(*it) == std::string::npos) tags.set(*it, false, out);
        }
        lineTags.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|') {
            endLine();
            out += '\n';
            continue;
        }
        if (c == '{') {
            const std::size_t close = text.find('}', i);
            if (close != std::string_view::npos) {
                const std::string_view code = text.substr(i + 1, close - i - 1);
                if (code.size() >= 2 && (code[0] == 'y' || code[0] == 'Y') && code[1] == ':') {
                    for (char letter : code.substr(2)) {
                        const char tag = static_cast<char>(letter | 0x20);
                        if (tag != 'i' && tag != 'b' && tag != 'u') continue;
                        if (code[0] == 'Y')
                            caption += tag;
                        else
                            lineTags += tag;
                        tags.set(tag, true, out);
                    }
                }
                i = close;
                continue;
            }
        }
        out += c;
    }
    tags.closeAll(out);
    return out;
}

}  // namespace

std::vector<Caption> ReadMicroDvd(std::string_view text, const std::optional<Rational>& rate, Rational& rateUsed) {
    const std::vector<std::string_view> lines = SplitLines(text);
    std::vector<Caption> captions;
    std::optional<Rational> fileRate;
    std::string_view rateLine;
    std::size_t first = 0;
    // The rate line: {1}{1}23.976 (or {0}{0}) as the first caption.
    while (first < lines.size() && Trim(lines[first]).empty()) ++first;
    if (first < lines.size()) {
        const std::string_view line = Trim(lines[first]);
        std::size_t at = 0;
        const auto a = FrameNumber(line, at);
        const auto b = FrameNumber(line, at);
        if (a && b && *a == *b && *a <= 1) {
            std::string problem;
            fileRate = ParseFrameRate(Trim(line.substr(at)), problem);
            if (fileRate) rateLine = line;
            if (fileRate) ++first;
        }
    }
    // Two rates that disagree: either could be the one the frames were
    // counted at, and a wrong one drifts every caption.
    if (rate && fileRate && !(*rate == *fileRate)) {
        throw ReadError(first, "the file's rate line " + std::string(rateLine) + " says " + RateText(*fileRate) +
                                   " frames a second and --fps says " + RateText(*rate) + "; to use " +
                                   RateText(*fileRate) + ", leave out --fps; to use " + RateText(*rate) +
                                   ", change that line to {1}{1}" + RateText(*rate) + " or delete it");
    }
    if (!rate && !fileRate) {
        throw ReadError(0,
                        "the file's times are frame numbers and it names no frame rate; give one with --fps "
                        "(such as 25, 23.976 or 24000/1001)");
    }
    rateUsed = rate ? *rate : *fileRate;
    for (std::size_t k = first; k < lines.size(); ++k) {
        const std::string_view line = Trim(lines[k]);
        if (line.empty()) continue;
        std::size_t at = 0;
        const auto start = FrameNumber(line, at);
        const auto end = FrameNumber(line, at);
        if (!start || !end) {
            throw ReadError(k + 1, "the line does not begin {start frame}{end frame}");
        }
        captions.push_back(Caption{FrameToMSec(*start, rateUsed), FrameToMSec(*end, rateUsed),
                                   NonEmptyLines(MicroDvdText(line.substr(at))), k + 1});
    }
    return captions;
}

}  // namespace convert
