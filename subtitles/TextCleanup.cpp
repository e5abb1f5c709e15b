#include "subtitles/TextCleanup.h"

#include <cstring>
#include <utility>

#include "platform/Platform.h"

std::string PrepareLineEndings(std::string text) {
    const char* begin = text.c_str();
    const char* end = begin + std::strlen(begin);  // the first NUL ends the text
    // Only bytes that stand between two LFs form a line:
    //   LF "Hello" LF "World" LF LF  ->  "Hello" sep "World"
    //   "Hello" LF "World" LF        ->  "World"
    // A one-byte separator lets the lines be written over the text: each
    // line has an LF before it that it no longer needs, room for the
    // separator before it, so nothing is written past where it is read.
    // A longer separator can make the result outgrow the text.
    constexpr bool kInPlace = platform::kLineSeparatorLength == 1;
    std::string separate;
    if (!kInPlace) separate.reserve(static_cast<size_t>(end - begin));
    char* const out = kInPlace ? text.data() : nullptr;
    size_t written = 0;
    const auto put = [&](const char* bytes, size_t length) {
        if constexpr (kInPlace) {
            std::memmove(out + written, bytes, length);
            written += length;
        } else {
            separate.append(bytes, length);
        }
    };
    bool first = true;
    const char* lineStart = nullptr;
    for (const char* cursor = begin; cursor < end;) {
        const char* lineFeed = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
        if (lineFeed == nullptr) break;
        if (lineStart != nullptr && lineFeed > lineStart) {
            if (!first) put(platform::kLineSeparator, platform::kLineSeparatorLength);
            put(lineStart, static_cast<size_t>(lineFeed - lineStart));
            first = false;
        }
        lineStart = lineFeed + 1;
        cursor = lineStart;
    }
    if constexpr (kInPlace) {
        text.resize(written);
        return text;
    } else {
        return separate;
    }
}

bool SkipTag(const char* tagName, const char** ioCursor, size_t* ioRemaining) {
    const size_t remaining = *ioRemaining;
    if (remaining < 2) return false;
    const char* opener = *ioCursor;
    char closer;
    if (*opener == '<') {
        closer = '>';
    } else if (*opener == '{') {
        closer = '}';
    } else {
        return false;
    }
    // The name only has to begin the tag: "b" matches "<br>" and "<bold>" too.
    const size_t nameLength = std::strlen(tagName);
    const char* name = opener + 1;
    const size_t afterOpener = remaining - 1;
    if (afterOpener <= nameLength) return false;
    if (std::memcmp(name, tagName, nameLength) != 0) return false;

    // The tag ends after its closer; without one it runs to a NUL or to the
    // end of the text. No other byte ends it.
    const char* textEnd = name + afterOpener;
    const char* scan = name + nameLength;
    while (scan < textEnd && *scan != closer && *scan != '\0') ++scan;
    const char* next = (scan < textEnd && *scan == closer) ? scan + 1 : scan;
    *ioRemaining = remaining - static_cast<size_t>(next - opener);
    *ioCursor = next;
    return true;
}

std::string RemoveTags(std::string text) {
    static const char* const kTagNames[] = {"b", "i", "u", "font", "/b", "/i", "/u", "/font"};
    // The result is never longer than the text and is written over it: the
    // bytes kept are moved down to `out`, which never passes the cursor.
    char* const begin = text.data();
    char* out = begin;
    const char* cursor = begin;
    size_t remaining = std::strlen(cursor);
    while (*cursor != '\0') {
        if (*cursor == '<' || *cursor == '{') {
            // Every tag name begins with one of these bytes; an opener
            // followed by anything else is text, with no names to compare.
            if (cursor[1] != '\0' && std::strchr("biuf/", cursor[1]) != nullptr) {
                bool skipped = false;
                for (const char* name : kTagNames) {
                    if (SkipTag(name, &cursor, &remaining)) {
                        skipped = true;
                        break;
                    }
                }
                if (skipped) continue;
            }
            *out++ = *cursor++;
            --remaining;
            continue;
        }
        // Move the run of ordinary bytes up to the next opener in one go.
        const size_t run = std::strcspn(cursor, "<{");
        if (out != cursor) std::memmove(out, cursor, run);
        out += run;
        cursor += run;
        remaining -= run;
    }
    text.resize(static_cast<size_t>(out - begin));
    return text;
}

std::string SubRipShownText(std::string raw) { return RemoveTags(PrepareLineEndings(std::move(raw))); }
