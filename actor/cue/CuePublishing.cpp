// The message receiver: shows the caption chosen at 'cue' and writes the
// outputs that changed since the last message.
#include <string>

#include "actor/common/TextCleanup.h"
#include "actor/common/Outputs.h"
#include "actor/cue/CueActorData.h"
#include "actor/cue/CueCallbacks.h"
#include "subtitles/SubtitleItem.h"

namespace cuewright::cue {

namespace {

// The text a caption shows, cleaned as every actor cleans it.
std::string Shown(const SubtitleItem* item) { return RemoveTags(PrepareLineEndings(item->getText())); }

// Writes `text` at `output` unless that is what `*last` says it shows.
void PublishText(HostCallbacks* host, ActorRef actor, uint32_t output, std::string text, std::string*& last) {
    if (last != nullptr && *last == text) return;
    WriteText(host, actor, output, text);
    if (last != nullptr) {
        last->swap(text);
    } else {
        last = new std::string(std::move(text));
    }
}

void PublishNumber(HostCallbacks* host, ActorRef actor, CueActorData* data, int64_t number) {
    if (data->mLastNumber == number) return;
    WriteInteger(host, actor, kOutputNumber, number);
    data->mLastNumber = number;
}

// Cue N, from 1 to the count, shows caption N and previews caption N + 1;
// cue 0 shows nothing and previews caption 1; any other cue shows and
// previews nothing.
void EvaluateCue(HostCallbacks* host, CueActorData* data) {
    const std::vector<SubtitleItem*>& items = *data->mSubtitles;
    const int64_t cue = data->mCue;
    const uint64_t count = data->mSubtitleCount;
    const bool shows = cue >= 1 && static_cast<uint64_t>(cue) <= count;
    const bool previews = cue >= 0 && static_cast<uint64_t>(cue) < count;
    std::string text = shows ? Shown(items[cue - 1]) : std::string();
    std::string nextText = previews ? Shown(items[cue]) : std::string();

    const ActorRef actor = data->mActorInfo->mActorRef;
    PublishText(host, actor, kOutputText, std::move(text), data->mLastText);
    PublishText(host, actor, kOutputNextText, std::move(nextText), data->mLastNextText);
    PublishNumber(host, actor, data, shows ? (*data->mNumbers)[cue - 1] : 0);
    data->mLastCue = cue;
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
    if (now != nullptr && now->mLastText != nullptr) PublishNumber(host, actor, now, 0);
}

int32_t ReceiveMessage(TolvaneParameters* ioParams, uint32_t /*inMessage*/, uint16_t /*inSubMessage*/,
                       uint8_t* /*inData*/, uint32_t /*inDataSize*/, void* inRefCon) {
    auto* data = static_cast<CueActorData*>(inRefCon);
    if (data == nullptr) return 0;
    HostCallbacks* host = Host(ioParams);
    const ActorRef actor = data->mActorInfo->mActorRef;

    if (data->mSubtitleCount != 0 && data->mCue != data->mLastCue) {
        try {
            EvaluateCue(host, data);
        } catch (...) {
            // Memory exhausted while preparing a text: the cue stays
            // unevaluated and is tried again on the next message.
        }
    }
    if (static_cast<uint64_t>(data->mLastCount) != data->mSubtitleCount) {
        WriteInteger(host, actor, kOutputCount, static_cast<int64_t>(data->mSubtitleCount));
        data->mLastCount = static_cast<int64_t>(data->mSubtitleCount);
    }
    if (data->mLastError != data->mError) {
        WriteInteger(host, actor, kOutputError, data->mError);
        data->mLastError = data->mError;
    }
    return data->mError;
}

}  // namespace cuewright::cue
