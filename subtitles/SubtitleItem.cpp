/*
 * Keeps one caption's interval and raw text. Textual stamps become milliseconds once, during
 * construction, so the getters return stored values without parsing again. Start and end are
 * stored independently, with no check of one against the other.
 */
#include "subtitles/SubtitleItem.h"

#include <utility>

#include "subtitles/SubRipParser.h"

SubtitleItem::SubtitleItem() = default;

// timeMSec runs here before the members are all initialised, which works only because it reads
// none of them. "00:01:02,500" is stored as 62500.
SubtitleItem::SubtitleItem(std::string startStamp, std::string endStamp, std::string captionText)
    : startTime(timeMSec(std::move(startStamp))),
      endTime(timeMSec(std::move(endStamp))),
      text(captionText.data(), captionText.size()) {}

SubtitleItem::SubtitleItem(platform::MSec start, platform::MSec end, std::string_view captionText)
    : startTime(start), endTime(end), text(captionText.data(), captionText.size()) {}

void* SubtitleItem::operator new(std::size_t bytes) { return subtitles::Allocate(bytes, alignof(SubtitleItem)); }

// The size goes back with the pointer because Release takes both; it must match what operator new
// asked Allocate for.
void SubtitleItem::operator delete(void* item, std::size_t bytes) noexcept { subtitles::Release(item, bytes); }

SubtitleItem::~SubtitleItem() = default;

platform::MSec SubtitleItem::getStartTime() const { return startTime; }

platform::MSec SubtitleItem::getEndTime() const { return endTime; }

std::string SubtitleItem::getText() const { return std::string(text.data(), text.size()); }

void SubtitleItem::setStartTime(platform::MSec value) { startTime = value; }

void SubtitleItem::setEndTime(platform::MSec value) { endTime = value; }

// Replaces the text only; the times stay as they were.
void SubtitleItem::setText(std::string value) { text.assign(value.data(), value.size()); }

// Reads only its argument: the first "h...h:mm:ss,mmm" in it, hours of any
// length, minutes and seconds up to 99 at face value; 0 when there is none.
platform::MSec SubtitleItem::timeMSec(std::string stamp) { return subtitles::StampMSec(stamp); }

SubtitleWord::SubtitleWord() = default;

SubtitleWord::SubtitleWord(std::string value) : text(std::move(value)) {}

std::string SubtitleWord::getText() const { return text; }

SubParser::SubParser() = default;
