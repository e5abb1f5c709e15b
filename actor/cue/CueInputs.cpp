// The two inputs: 'cue' records the caption to show; 'srt file' resolves the
// path, loads the whole file as every actor does (actor/common/Loading.h),
// keeping each caption's index line for 'number', and starts watching the
// file (CueWatch.h).
#include <memory>
#include <utility>

#include "actor/cue/CueActorData.h"
#include "actor/cue/CueCallbacks.h"
#include "actor/cue/CueWatch.h"
#include "subtitles/SubtitleFile.h"

namespace cuewright::cue {

namespace {

void SetFile(HostCallbacks* host, CueActorData* data, const Value* inNewValue) {
    if (inNewValue->type != kStringType || inNewValue->u.str == nullptr) return;
    StoreFilePath(host, kActorName, inNewValue, data->mFilePath);
    char resolved[kResolvedPathSize];
    ResolvePath(host, data->mActorInfo->mActorRef, data->mFilePath, resolved);
    ReleaseLoadedFile(data);
    // The stamp is taken before the read: a save that lands during it is
    // seen as a change afterwards.
    const platform::FileStamp stamp = platform::StampOf(resolved);
    CueFile file = ReadCueFile(resolved);
    StartWatching(data, resolved, file.error == kErrorFileNotFound ? platform::FileStamp{} : stamp);
    if (file.error != kErrorNone) {
        data->mError = file.error;
        EmptyOutputs(host, data->mActorInfo);
        return;
    }
    TakeCueFile(data, std::move(file));
}

}  // namespace

CueFile ReadCueFile(const char* path) {
    CueFile file{kErrorNone, nullptr};
    file.error = LoadSubtitleFile(path, subtitles::IndexLines::Keep, subtitles::Timeline::WhenAsked,
                                  [&file](subtitles::LoadedSubtitles&& loaded) {
                                      file.loaded = std::make_unique<subtitles::LoadedSubtitles>(std::move(loaded));
                                  });
    return file;
}

void TakeCueFile(CueActorData* data, CueFile&& file) {
    ReleaseLoadedFile(data);
    data->mLoaded = file.loaded.release();
    data->mSubtitleCount = data->mLoaded->size();
    // The cue stays; the next evaluation shows it from the new file.
    data->mLastCue = kNoCue;
    data->mError = kErrorNone;
}

void HandlePropertyChangeValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint16_t inPropertyIndex,
                               Value* /*inOldValue*/, Value* inNewValue, uint8_t /*inFirstTime*/) {
    CueActorData* data = CueData(ioActorInfo);
    if (data == nullptr || inNewValue == nullptr) return;
    switch (inPropertyIndex) {
        case kInputCue:
            // Only an integer is a cue; every negative one shows nothing.
            if (inNewValue->type == kIntegerType) data->mCue = inNewValue->u.ivalue < 0 ? -1 : inNewValue->u.ivalue;
            break;
        case kInputSrtFile: SetFile(Host(ioParams), data, inNewValue); break;
        default: break;
    }
}

}  // namespace cuewright::cue
