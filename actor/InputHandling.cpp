// The two inputs: 'time' records the time; 'srt file' resolves the path
// against the document folder and loads the whole file, synchronously.
#include <memory>
#include <utility>
#include <vector>

#include "actor/ActorCallbacks.h"
#include "actor/SubtitleActorData.h"
#include "actor/common/Loading.h"
#include "actor/common/Outputs.h"

namespace {

using cuewright::kInputSrtFile;
using cuewright::kInputTime;

void LoadFile(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, SubtitleActorData* data, const char* path) {
    const int32_t error =
        cuewright::LoadSubtitleFile(path, subtitles::IndexLines::Skip, [data](subtitles::LoadedSubtitles&& loaded) {
            std::unique_ptr<SubtitleParser> parser = std::move(loaded).takeParser();
            // The vector is made before the record takes the parser, so the
            // two are always replaced together.
            auto items = std::make_unique<std::vector<SubtitleItem*>>(parser->getSubtitles());
            data->mParser = parser.release();
            data->mSubtitles = items.release();
        });
    if (error != cuewright::kErrorNone) {
        data->mError = error;
        InvalidateOutput(ioParams, ioActorInfo);
        return;
    }
    data->mSubtitleCount = data->mSubtitles->size();
    data->mCurrentIndex = 0;
    data->mCurrentItem = data->mSubtitles->front();
    data->mLastTime = -1.0f;
    data->mError = cuewright::kErrorNone;
}

void SetFile(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, SubtitleActorData* data, const Value* inNewValue) {
    if (inNewValue->type != kStringType || inNewValue->u.str == nullptr) return;
    HostCallbacks* host = Host(ioParams);
    cuewright::StoreFilePath(host, kActorName, inNewValue, data->mFilePath);

    char resolved[cuewright::kResolvedPathSize];
    cuewright::ResolvePath(host, data->mActorInfo->mActorRef, data->mFilePath, resolved);
    ReleaseLoadedFile(data);
    LoadFile(ioParams, ioActorInfo, data, resolved);
}

}  // namespace

void HandlePropertyChangeValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint16_t inPropertyIndex,
                               Value* /*inOldValue*/, Value* inNewValue, uint8_t /*inFirstTime*/) {
    SubtitleActorData* data = ActorData(ioActorInfo);
    if (data == nullptr || inNewValue == nullptr) return;
    switch (inPropertyIndex) {
        case kInputTime: {
            int32_t ignored = 0;
            float seconds = data->mTime;
            Host(ioParams)->mTimecodeToSeconds(ioActorInfo, 0, inNewValue->u.timecode, &ignored, 0, 0, &seconds);
            data->mTime = seconds;
            break;
        }
        case kInputSrtFile:
            SetFile(ioParams, ioActorInfo, data, inNewValue);
            break;
        default:
            break;
    }
}

void InvalidateOutput(TolvaneParameters* ioParams, ActorInfo* ioActorInfo) {
    SubtitleActorData* data = ActorData(ioActorInfo);
    if (data == nullptr) return;
    // The host may deactivate the instance, which frees the remembered text,
    // or dispose of it, from inside the services that write the output.
    cuewright::ClearText(Host(ioParams), ioActorInfo->mActorRef, cuewright::kOutputText, [ioActorInfo] {
        SubtitleActorData* now = ActorData(ioActorInfo);
        return now != nullptr ? now->mLastText : nullptr;
    });
}
