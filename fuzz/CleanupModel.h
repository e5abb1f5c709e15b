// A slow, literal model of the caption clean-up, one byte at a time, for the
// fuzz targets to compare the real functions with.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "testing/LineSeparator.h"

namespace fuzzsupport::cleanupmodel {

// The separator between caption lines, spelled out in testing/ rather than
// taken from the product's own constant, so that a wrong constant fails the
// comparison.
using testsupport::kLineSeparator;
inline const size_t kLineSeparatorLength = kLineSeparator.size();

// The text up to its first NUL.
inline std::string UntilNul(const std::string& text) { return text.substr(0, text.find('\0')); }

// Lines are the non-empty runs between two LFs, joined by the separator.
inline std::string PrepareLineEndings(const std::string& input) {
    const std::string text = UntilNul(input);
    std::string result;
    bool haveStart = false;
    size_t start = 0;
    bool first = true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        if (haveStart && i > start) {
            if (!first) result += kLineSeparator;
            result += text.substr(start, i - start);
            first = false;
        }
        haveStart = true;
        start = i + 1;
    }
    return result;
}

// One tag named `name` at `pos` of `text`, with `remaining` bytes counted
// from `pos`; on true, `*next` is where the tag ends.
inline bool SkipTag(const char* name, const char* text, size_t pos, size_t remaining, size_t* next) {
    if (remaining < 2) return false;
    char closer;
    if (text[pos] == '<') {
        closer = '>';
    } else if (text[pos] == '{') {
        closer = '}';
    } else {
        return false;
    }
    const size_t length = std::strlen(name);
    if (remaining - 1 <= length) return false;
    for (size_t k = 0; k < length; ++k) {
        if (text[pos + 1 + k] != name[k]) return false;
    }
    const size_t end = pos + remaining;
    size_t i = pos + 1 + length;
    while (i < end && text[i] != closer && text[i] != '\0') ++i;
    *next = (i < end && text[i] == closer) ? i + 1 : i;
    return true;
}

inline const char* const kTagNames[8] = {"b", "i", "u", "font", "/b", "/i", "/u", "/font"};

inline std::string RemoveTags(const std::string& input) {
    const std::string text = UntilNul(input);
    std::string result;
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '<' || c == '{') {
            bool skipped = false;
            for (const char* name : kTagNames) {
                size_t next = 0;
                if (SkipTag(name, text.c_str(), pos, text.size() - pos, &next)) {
                    pos = next;
                    skipped = true;
                    break;
                }
            }
            if (skipped) continue;
        }
        result += c;
        ++pos;
    }
    return result;
}

// The model of what the stage shows for a caption (SubRipShownText).
inline std::string ShownTextModel(const std::string& caption) { return RemoveTags(PrepareLineEndings(caption)); }

}  // namespace fuzzsupport::cleanupmodel
