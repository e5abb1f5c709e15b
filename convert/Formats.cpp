#include "convert/Formats.h"

#include <algorithm>

#include "convert/TextLines.h"

namespace convert {
namespace {

constexpr Format kAll[] = {Format::SubRip,    Format::SubStation, Format::MicroDvd,
                           Format::SubViewer, Format::Sbv,        Format::WebVtt};

// The lines looked at for the signatures: a file shows its format well
// before this.
constexpr std::size_t kLinesLooked = 200;

bool Digit(char c) { return c >= '0' && c <= '9'; }

bool IsMicroDvdLine(std::string_view line) {
    std::size_t i = 0;
    for (int field = 0; field < 2; ++field) {
        if (i >= line.size() || line[i] != '{') return false;
        const std::size_t first = ++i;
        while (i < line.size() && Digit(line[i])) ++i;
        if (i == first || i >= line.size() || line[i] != '}') return false;
        ++i;
    }
    return true;
}

// Two stamps around "-->": the SubRip timing line, with the near misses
// `fix` repairs (a '.' before the milliseconds, other spacing).
bool IsSubRipTiming(std::string_view line) {
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos || arrow == 0) return false;
    const std::string_view left = Trim(line.substr(0, arrow));
    return left.size() >= 8 && Digit(left.back()) && left.find(':') != std::string_view::npos;
}

// A timing line of SubRip's own: both its stamps have SubRip's ','
// before the milliseconds, which a WebVTT stamp never has.
bool HasSubRipCommas(std::string_view line) {
    const std::size_t arrow = line.find("-->");
    const std::string_view left = Trim(line.substr(0, arrow));
    std::string_view right = Trim(line.substr(arrow + 3));
    right = right.substr(0, right.find_first_of(" \t"));
    for (const std::string_view stamp : {left, right}) {
        const std::size_t last = stamp.find_last_not_of("0123456789");
        if (last == std::string_view::npos || last + 1 == stamp.size() || stamp[last] != ',') return false;
    }
    return true;
}

bool IsClockPair(std::string_view line, std::size_t hourDigits, std::size_t fractionDigits) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    return ParseClock(line.substr(0, comma), hourDigits, '.', fractionDigits) &&
           ParseClock(line.substr(comma + 1), hourDigits, '.', fractionDigits);
}

// The formats a file's name says, by the end of it: one, two for ".sub"
// (MicroDVD and SubViewer), none for any other end.
std::vector<Format> FormatsOfName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ext = name.substr(dot + 1);
    if (EqualsNoCase(ext, "srt")) return {Format::SubRip};
    if (EqualsNoCase(ext, "ass") || EqualsNoCase(ext, "ssa")) return {Format::SubStation};
    if (EqualsNoCase(ext, "sub")) return {Format::MicroDvd, Format::SubViewer};
    if (EqualsNoCase(ext, "sbv")) return {Format::Sbv};
    if (EqualsNoCase(ext, "vtt")) return {Format::WebVtt};
    return {};
}

}  // namespace

const char* FormatName(Format format) {
    switch (format) {
        case Format::SubRip: return "srt";
        case Format::SubStation: return "ass";
        case Format::MicroDvd: return "microdvd";
        case Format::SubViewer: return "subviewer";
        case Format::Sbv: return "sbv";
        case Format::WebVtt: return "vtt";
    }
    return "";
}

std::optional<Format> FormatNamed(std::string_view name) {
    for (Format f : kAll) {
        if (EqualsNoCase(name, FormatName(f))) return f;
    }
    if (EqualsNoCase(name, "ssa")) return Format::SubStation;
    if (EqualsNoCase(name, "subrip")) return Format::SubRip;
    if (EqualsNoCase(name, "webvtt")) return Format::WebVtt;
    return std::nullopt;
}

std::string FormatNames() {
    std::string names;
    for (Format f : kAll) names += std::string(names.empty() ? "" : ", ") + FormatName(f);
    return names;
}

Detection DetectFormat(std::string_view text, std::string_view fileName) {
    const std::vector<std::string_view> lines = SplitLines(text);
    bool seen[6] = {};
    auto mark = [&](Format f) { seen[static_cast<int>(f)] = true; };
    bool subRipCommas = true;    // in every SubRip timing line looked at
    bool signatureLike = false;  // a first line "WebVTT ...": WebVTT's, misspelt
    std::size_t looked = 0;
    for (std::size_t k = 0; k < lines.size() && looked < kLinesLooked; ++k) {
        const std::string_view line = Trim(lines[k]);
        if (line.empty()) continue;
        if (looked++ == 0) {
            if (line.substr(0, 6) == "WEBVTT") {
                mark(Format::WebVtt);
            } else {
                signatureLike = StartsWithNoCase(line, "WEBVTT");
            }
        }
        if (EqualsNoCase(line, "[Script Info]") || EqualsNoCase(line, "[Events]") ||
            StartsWithNoCase(line, "Dialogue:")) {
            mark(Format::SubStation);
        }
        if (EqualsNoCase(line, "[INFORMATION]") || IsClockPair(line, 2, 2)) mark(Format::SubViewer);
        if (IsClockPair(line, 0, 3)) mark(Format::Sbv);
        if (IsMicroDvdLine(line)) mark(Format::MicroDvd);
        if (IsSubRipTiming(line)) {
            mark(Format::SubRip);
            subRipCommas = subRipCommas && HasSubRipCommas(line);
        }
    }
    Detection detection;
    detection.named = FormatsOfName(fileName);
    for (Format f : kAll) {
        if (seen[static_cast<int>(f)]) detection.candidates.push_back(f);
    }
    // A WebVTT file's cues use SubRip's arrow: its header settles it.
    if (seen[static_cast<int>(Format::WebVtt)]) detection.candidates = {Format::WebVtt};
    if (detection.candidates.size() == 1) {
        detection.format = detection.candidates.front();
    } else if (detection.candidates.size() > 1) {
        std::vector<Format> both;
        for (Format f : detection.named) {
            if (std::find(detection.candidates.begin(), detection.candidates.end(), f) != detection.candidates.end()) {
                both.push_back(f);
            }
        }
        if (both.size() == 1) detection.format = both.front();
    }
    // SubRip's timing lines in a file named .vtt: a WebVTT file that lost
    // or misspelt its first line reads so too, unless its stamps are
    // SubRip's throughout.
    if (detection.format == Format::SubRip && detection.named == std::vector<Format>{Format::WebVtt}) {
        if (signatureLike) {
            detection.nameDoubt = NameDoubt::FirstLine;
        } else if (!subRipCommas) {
            detection.nameDoubt = NameDoubt::Stamps;
        }
        if (detection.nameDoubt != NameDoubt::None) detection.format.reset();
    }
    return detection;
}

}  // namespace convert
