// The message receiver: finds the caption for the current time and writes
// the outputs that changed since the last message.
#include <limits>
#include <string>

#include "actor/ActorCallbacks.h"
#include "actor/Properties.h"
#include "actor/SubtitleActorData.h"
#include "actor/common/TextCleanup.h"
#include "actor/common/Outputs.h"
#include "platform/Platform.h"
#include "subtitles/SubtitleItem.h"
#include "subtitles/SubtitleParser.h"

namespace {

using cuewright::kOutputCount;
using cuewright::kOutputError;
using cuewright::kOutputText;

// Seconds to whole milliseconds of the platform's width: the product in
// double precision, truncated toward zero. NaN, and products whose truncated
// value does not fit, give the smallest value.
platform::MSec SecondsToMSec(float seconds) {
    double product = static_cast<double>(seconds) * 1000.0;
    if (!platform::TruncatesToMSec(product)) return std::numeric_limits<platform::MSec>::min();
    return static_cast<platform::MSec>(product);
}

// Moves the search position from the caption found last time, in one
// direction only, and returns the text to show for `t`. An item's end is not
// its own: at t == end the search moves on, so a caption that starts where
// this one ends shows at once.
std::string LookUpCaption(SubtitleActorData* data, platform::MSec t) {
    // The parser's timeline holds the times of the items of mSubtitles, in
    // the same order.
    const CaptionTimeline& timeline = data->mParser->getTimeline();
    const std::size_t index = timeline.seek(data->mCurrentIndex, t);
    data->mCurrentIndex = index;
    data->mCurrentItem = (*data->mSubtitles)[index];

    if (timeline.startTime(index) <= t && t < timeline.endTime(index)) {
        return RemoveTags(PrepareLineEndings(data->mCurrentItem->getText()));
    }
    return std::string();
}

void EvaluateTime(HostCallbacks* host, SubtitleActorData* data) {
    if (data->mCurrentItem == nullptr) {
        data->mLastTime = data->mTime;
        return;
    }
    std::string text = LookUpCaption(data, SecondsToMSec(data->mTime));
    if (data->mLastText == nullptr || *data->mLastText != text) {
        cuewright::WriteText(host, data->mActorInfo->mActorRef, kOutputText, text);
        if (data->mLastText != nullptr) {
            data->mLastText->swap(text);
        } else {
            data->mLastText = new std::string(std::move(text));
        }
    }
    data->mLastTime = data->mTime;
}

}  // namespace

int32_t ReceiveMessage(TolvaneParameters* ioParams, uint32_t /*inMessage*/, uint16_t /*inSubMessage*/,
                       uint8_t* /*inData*/, uint32_t /*inDataSize*/, void* inRefCon) {
    auto* data = static_cast<SubtitleActorData*>(inRefCon);
    if (data == nullptr) return 0;
    HostCallbacks* host = Host(ioParams);
    ActorRef actor = data->mActorInfo->mActorRef;

    // NaN never equals itself, so a NaN time is evaluated on every message.
    if (data->mSubtitleCount != 0 && data->mTime != data->mLastTime) {
        try {
            EvaluateTime(host, data);
        } catch (...) {
            // Memory exhausted while preparing the text: the time stays
            // unevaluated and is tried again on the next message.
        }
    }
    if (static_cast<uint64_t>(data->mLastCount) != data->mSubtitleCount) {
        cuewright::WriteInteger(host, actor, kOutputCount, static_cast<int64_t>(data->mSubtitleCount));
        data->mLastCount = static_cast<int64_t>(data->mSubtitleCount);
    }
    if (data->mLastError != data->mError) {
        cuewright::WriteInteger(host, actor, kOutputError, data->mError);
        data->mLastError = data->mError;
    }
    return data->mError;
}
