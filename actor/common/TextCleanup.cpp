#include "actor/common/TextCleanup.h"

#include <cstring>

#include "platform/Platform.h"

std::string PrepareLineEndings(std::string text) {
    const char* begin = text.c_str();
    const char* end = begin + std::strlen(begin);  // the first NUL ends the text
    std::string result;
    result.reserve(static_cast<size_t>(end - begin));
    // Only bytes that stand between two LFs form a line:
    //   LF "Hello" LF "World" LF LF  ->  "Hello" sep "World"
    //   "Hello" LF "World" LF        ->  "World"
    const char* lineStart = nullptr;
    for (const char* cursor = begin; cursor < end;) {
        const char* lineFeed = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
        if (lineFeed == nullptr) break;
        if (lineStart != nullptr && lineFeed > lineStart) {
            if (!result.empty()) result.append(platform::kLineSeparator, platform::kLineSeparatorLength);
            result.append(lineStart, static_cast<size_t>(lineFeed - lineStart));
        }
        lineStart = lineFeed + 1;
        cursor = lineStart;
    }
    return result;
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
    const char* cursor = text.c_str();
    size_t remaining = std::strlen(cursor);
    std::string result;
    result.reserve(remaining);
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
            result.push_back(*cursor);
            ++cursor;
            --remaining;
            continue;
        }
        // Copy the run of ordinary bytes up to the next opener in one go.
        size_t run = std::strcspn(cursor, "<{");
        result.append(cursor, run);
        cursor += run;
        remaining -= run;
    }
    return result;
}
