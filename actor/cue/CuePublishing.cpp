// The message receiver: follows the file (CueWatch.h), shows the caption
// chosen at 'cue' and writes the outputs that changed since the last
// message.
#include <limits>
#include <string>
#include <string_view>

#include "actor/common/Outputs.h"
#include "actor/common/Receiver.h"
#include "actor/cue/CueActorData.h"
#include "actor/cue/CueCallbacks.h"
#include "actor/cue/CueWatch.h"
#include "subtitles/SubtitleFile.h"

namespace cuewright::cue {

namespace {

// The digits of an index line as a number; a run too long for 64 bits gives
// the largest one.
int64_t IndexNumber(std::string_view digits) {
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    int64_t number = 0;
    for (char digit : digits) {
        const int value = digit - '0';
        if (number > (kLargest - value) / 10) return kLargest;
        number = number * 10 + value;
    }
    return number;
}

// What 'number' shows for caption `cue`: its index line as a number when
// that is a whole number (every SubRip index line is one), else the cue
// itself, its position in the file (a WebVTT cue identified by words, or by
// nothing).
int64_t CaptionNumber(std::string_view indexLine, int64_t cue) {
    if (indexLine.empty()) return cue;
    for (char c : indexLine) {
        if (c < '0' || c > '9') return cue;
    }
    return IndexNumber(indexLine);
}

// Cue N, from 1 to the count, shows caption N and previews caption N + 1;
// cue 0 shows nothing and previews caption 1; any other cue shows and
// previews nothing. Returns whether the instance is still active: the host
// may deactivate or dispose of it inside the services that publish.
bool EvaluateCue(HostCallbacks* host, ActorInfo* info, CueActorData* data) {
    const subtitles::LoadedSubtitles& captions = *data->mLoaded;
    const int64_t cue = data->mCue;
    const uint64_t count = data->mSubtitleCount;
    const bool shows = cue >= 1 && static_cast<uint64_t>(cue) <= count;
    const bool previews = cue >= 0 && static_cast<uint64_t>(cue) < count;
    std::string text = shows ? captions.shownText(cue - 1) : std::string();
    std::string nextText = previews ? captions.shownText(cue) : std::string();

    const int64_t number = shows ? CaptionNumber(captions.indexLine(cue - 1), cue) : 0;
    const ActorRef actor = info->mActorRef;
    const auto record = [info] { return CueData(info); };
    if (!PublishText(host, actor, kOutputText, std::move(text), data, record, &CueActorData::mLastText) ||
        !PublishText(host, actor, kOutputNextText, std::move(nextText), record(), record,
                     &CueActorData::mLastNextText) ||
        !PublishInteger(host, actor, kOutputNumber, number, record(), record, &CueActorData::mLastNumber)) {
        return false;
    }
    CueData(info)->mLastCue = cue;
    return true;
}

// What every message publishes, once the file has been followed.
int32_t Receive(TolvaneParameters* ioParams, CueActorData* data) {
    return ReceiveMessageFor<CueActorData>(
        ioParams, data, kOutputCount, kOutputError,
        [](const CueActorData& record) { return record.mCue != record.mLastCue; }, EvaluateCue);
}

// A message on which the clock is read (and the file looked at when it is
// due) before the rest, apart from the messages that only count down.
[[gnu::noinline]] int32_t ReceiveWithWatch(TolvaneParameters* ioParams, CueActorData* data) {
    int32_t error = 0;
    if (!ReadClockAndLook(Host(ioParams), data, error)) return error;
    return Receive(ioParams, data);
}

}  // namespace

void EmptyOutputs(HostCallbacks* host, ActorInfo* actorInfo) {
    // Each host call may deactivate or dispose of the instance: the record is
    // looked up again after every one.
    const CueActorData* data = CueData(actorInfo);
    if (data == nullptr || data->mLastText == nullptr) return;
    const ActorRef actor = actorInfo->mActorRef;
    ClearText(host, actor, kOutputText, [actorInfo] {
        CueActorData* now = CueData(actorInfo);
        return now != nullptr ? now->mLastText : nullptr;
    });
    ClearText(host, actor, kOutputNextText, [actorInfo] {
        CueActorData* now = CueData(actorInfo);
        return now != nullptr ? now->mLastNextText : nullptr;
    });
    // A record without its remembered text belongs to an inactive instance.
    CueActorData* now = CueData(actorInfo);
    if (now != nullptr && now->mLastText != nullptr) {
        PublishInteger(
            host, actor, kOutputNumber, 0, now, [actorInfo] { return CueData(actorInfo); }, &CueActorData::mLastNumber);
    }
}

int32_t ReceiveMessage(TolvaneParameters* ioParams, uint32_t /*inMessage*/, uint16_t /*inSubMessage*/,
                       uint8_t* /*inData*/, uint32_t /*inDataSize*/, void* inRefCon) {
    auto* data = static_cast<CueActorData*>(inRefCon);
    // The file is followed first, so that a reload shows on this message.
    if (data != nullptr && ClockIsDue(data)) [[unlikely]]
        return ReceiveWithWatch(ioParams, data);
    return Receive(ioParams, data);
}

}  // namespace cuewright::cue
