// The message receiver: finds the caption for the current time and writes
// the outputs that changed since the last message.

#include <string>

#include "actor/ActorCallbacks.h"
#include "actor/Properties.h"
#include "actor/SubtitleActorData.h"
#include "actor/common/Outputs.h"
#include "actor/common/Receiver.h"
#include "platform/Platform.h"
#include "subtitles/SubtitleFile.h"
#include "subtitles/SubtitleItem.h"

namespace {

using cuewright::kOutputCount;
using cuewright::kOutputError;
using cuewright::kOutputText;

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
        // By the presentation rule of the format the parser read.
        return data->mParser->getFormat()->shownText(data->mCurrentItem->getText());
    }
    return std::string();
}

// Returns whether the instance is still active: the host may deactivate or
// dispose of it inside the services that publish the text.
bool EvaluateTime(HostCallbacks* host, ActorInfo* info, SubtitleActorData* data) {
    if (data->mCurrentItem == nullptr) {
        data->mLastTime = data->mTime;
        return true;
    }
    const float time = data->mTime;
    std::string text = LookUpCaption(data, platform::SecondsToMSec(time));
    if (!cuewright::PublishText(
            host, info->mActorRef, kOutputText, std::move(text), data, [info] { return ActorData(info); },
            &SubtitleActorData::mLastText)) {
        return false;
    }
    ActorData(info)->mLastTime = time;
    return true;
}

}  // namespace

int32_t ReceiveMessage(TolvaneParameters* ioParams, uint32_t /*inMessage*/, uint16_t /*inSubMessage*/,
                       uint8_t* /*inData*/, uint32_t /*inDataSize*/, void* inRefCon) {
    return cuewright::ReceiveMessageFor<SubtitleActorData>(
        ioParams, inRefCon, kOutputCount, kOutputError,
        // NaN never equals itself, so a NaN time is evaluated on every message.
        [](const SubtitleActorData& data) { return data.mTime != data.mLastTime; }, EvaluateTime);
}
