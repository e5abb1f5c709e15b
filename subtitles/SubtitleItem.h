// One caption: its display interval in milliseconds and its raw text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "subtitles/ItemMemory.h"

class SubtitleItem {
public:
    // Times are not set; set them before reading them.
    SubtitleItem();
    // Builds an item from the two stamps of a timing line and the caption
    // text as cut from the file. No ordering is imposed: an end before the
    // start is kept as it is.
    SubtitleItem(std::string startStamp, std::string endStamp, std::string captionText);
    // An item of times already read and a caption text copied from `captionText`.
    SubtitleItem(platform::MSec startTime, platform::MSec endTime, std::string_view captionText);
    ~SubtitleItem();

    // Items, and their texts, are kept in the slabs of ItemMemory.h: the
    // items of a load lie one after the other, each with its text.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* item, std::size_t bytes) noexcept;

    platform::MSec getStartTime() const;
    platform::MSec getEndTime() const;
    std::string getText() const;
    // The same text, without a copy; valid while the item lives.
    std::string_view textView() const { return std::string_view(text.data(), text.size()); }

    void setStartTime(platform::MSec startTime);
    void setEndTime(platform::MSec endTime);
    void setText(std::string text);

    // Milliseconds of the first stamp hours:mm:ss,mmm found in the string.
    platform::MSec timeMSec(std::string stamp);

private:
    platform::MSec startTime;
    platform::MSec endTime;
    subtitles::Text text;
};

// A piece of caption text.
class SubtitleWord {
public:
    SubtitleWord();
    explicit SubtitleWord(std::string text);
    virtual std::string getText() const;

private:
    std::string text;
};

class SubParser {
public:
    SubParser();
};
