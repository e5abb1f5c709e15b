// One caption: its display interval in milliseconds and its raw text.
#pragma once

#include <string>

#include "platform/Platform.h"

class SubtitleItem {
public:
    // Times are not set; set them before reading them.
    SubtitleItem();
    // Builds an item from the two stamps of a timing line and the caption
    // text as cut from the file. No ordering is imposed: an end before the
    // start is kept as it is.
    SubtitleItem(std::string startStamp, std::string endStamp, std::string captionText);
    ~SubtitleItem();

    platform::MSec getStartTime() const;
    platform::MSec getEndTime() const;
    std::string getText() const;
    // The same text, without a copy.
    const std::string& textRef() const { return text; }

    void setStartTime(platform::MSec startTime);
    void setEndTime(platform::MSec endTime);
    void setText(std::string text);

    // Milliseconds of the first stamp hours:mm:ss,mmm found in the string.
    platform::MSec timeMSec(std::string stamp);

private:
    platform::MSec startTime;
    platform::MSec endTime;
    std::string text;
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
