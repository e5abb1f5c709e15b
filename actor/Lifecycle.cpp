// Creating, activating, deactivating and disposing of an instance.
#include "actor/ActorCallbacks.h"
#include "actor/SubtitleActorData.h"
#include "actor/common/InstanceRecord.h"
#include "actor/common/Outputs.h"
#include "subtitles/SubtitleFile.h"

void ReleaseLoadedFile(SubtitleActorData* data) {
    delete data->mParser;  // deletes its items
    data->mParser = nullptr;
    delete data->mSubtitles;  // the vector only; the items were the parser's
    data->mSubtitles = nullptr;
    data->mSubtitleCount = 0;
}

namespace {

// What deactivation releases: the receiver, the loaded file and the
// remembered text.
void ReleaseInstance(HostCallbacks* host, SubtitleActorData* data) {
    cuewright::DisposeReceiver(host, data->mMessageReceiver);
    ReleaseLoadedFile(data);
    delete data->mLastText;
    data->mLastText = nullptr;
    data->mCurrentItem = nullptr;
    data->mCurrentIndex = 0;
}

}  // namespace

void CreateActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo) {
    cuewright::CreateRecord<SubtitleActorData>(Host(ioParams), ioActorInfo, kActorName);
}

void DisposeActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo) {
    HostCallbacks* host = Host(ioParams);
    cuewright::DisposeRecord<SubtitleActorData>(host, ioActorInfo, kActorName,
                                                [host](SubtitleActorData* data) { ReleaseInstance(host, data); });
}

void ActivateActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inActivate) {
    HostCallbacks* host = Host(ioParams);
    SubtitleActorData* data = ActorData(ioActorInfo);
    if (data == nullptr) return;

    if (inActivate) {
        cuewright::RegisterReceiver(host, ioActorInfo, ReceiveMessage, data, data->mMessageReceiver, kActorName);
        data->mFilePath[0] = '\0';
        data->mError = cuewright::kErrorNone;
        data->mLastError = -1;
        data->mCurrentItem = nullptr;
        // A file set while inactive is forgotten here, and freed with it.
        ReleaseLoadedFile(data);
        data->mLastCount = -1;
        data->mCurrentIndex = 0;
        delete data->mLastText;
        data->mLastText = cuewright::CopyOutputText(host, ioActorInfo->mActorRef, cuewright::kOutputText);
        data->mTime = -1.0f;
        data->mLastTime = -1.0f;
    } else {
        cuewright::CheckReceiverAtDeactivation(host, data->mMessageReceiver, kActorName);
        ReleaseInstance(host, data);
    }
}
