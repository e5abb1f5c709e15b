// The two inputs: 'cue' records the caption to show; 'srt file' resolves the
// path and loads the whole file as every actor does (actor/common/Loading.h),
// keeping each caption's index line for 'number'.
#include <utility>

#include "actor/cue/CueActorData.h"
#include "actor/cue/CueCallbacks.h"
#include "subtitles/LoadedSubtitles.h"

namespace cuewright::cue {

void LoadFile(HostCallbacks* host, CueActorData* data) {
    char resolved[kResolvedPathSize];
    ResolvePath(host, data->mActorInfo->mActorRef, data->mFilePath, resolved);
    ReleaseLoadedFile(data);
    const int32_t error =
        LoadSubtitleFile(resolved, subtitles::IndexLines::Keep, [data](subtitles::LoadedSubtitles&& loaded) {
            data->mLoaded = new subtitles::LoadedSubtitles(std::move(loaded));
        });
    if (error != kErrorNone) {
        data->mError = error;
        EmptyOutputs(host, data->mActorInfo);
        return;
    }
    data->mSubtitleCount = data->mLoaded->size();
    // The cue stays; the next message shows it from the new file.
    data->mLastCue = kNoCue;
    data->mError = kErrorNone;
}

namespace {

void SetFile(HostCallbacks* host, CueActorData* data, const Value* inNewValue) {
    if (inNewValue->type != kStringType || inNewValue->u.str == nullptr) return;
    StoreFilePath(host, kActorName, inNewValue, data->mFilePath);
    LoadFile(host, data);
}

}  // namespace

void HandlePropertyChangeValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint16_t inPropertyIndex,
                               Value* /*inOldValue*/, Value* inNewValue, uint8_t /*inFirstTime*/) {
    CueActorData* data = CueData(ioActorInfo);
    if (data == nullptr || inNewValue == nullptr) return;
    switch (inPropertyIndex) {
        case kInputCue:
            // Only an integer is a cue; every negative one shows nothing.
            if (inNewValue->type == kIntegerType) data->mCue = inNewValue->u.ivalue < 0 ? -1 : inNewValue->u.ivalue;
            break;
        case kInputSrtFile:
            SetFile(Host(ioParams), data, inNewValue);
            break;
        default:
            break;
    }
}

}  // namespace cuewright::cue
