// Creating, activating, deactivating and disposing of a cue instance: the
// same steps and reports as every actor's (actor/common/InstanceRecord.h).
#include "actor/common/Outputs.h"
#include "actor/cue/CueActorData.h"
#include "actor/cue/CueCallbacks.h"
#include "actor/cue/CueWatch.h"
#include "subtitles/SubtitleFile.h"

namespace cuewright::cue {

void ReleaseLoadedFile(CueActorData* data) {
    delete data->mLoaded;
    data->mLoaded = nullptr;
    data->mSubtitleCount = 0;
}

namespace {

// What deactivation releases: the receiver, the watch, the loaded file and
// the remembered texts.
void ReleaseInstance(HostCallbacks* host, CueActorData* data) {
    DisposeReceiver(host, data->mMessageReceiver);
    StopWatching(data);
    ReleaseLoadedFile(data);
    delete data->mLastText;
    data->mLastText = nullptr;
    delete data->mLastNextText;
    data->mLastNextText = nullptr;
}

// The number 'number' shows now, as the host reports it; 0, the output's
// default, when it holds no integer.
int64_t CurrentNumber(HostCallbacks* host, ActorRef actor) {
    const Value* current = host->mGetPropertyValue(actor, kOutputNumber);
    return (current != nullptr && current->type == kIntegerType) ? current->u.ivalue : 0;
}

}  // namespace

void CreateActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo) {
    CreateRecord<CueActorData>(Host(ioParams), ioActorInfo, kActorName);
}

void DisposeActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo) {
    HostCallbacks* host = Host(ioParams);
    DisposeRecord<CueActorData>(host, ioActorInfo, kActorName,
                                [host](CueActorData* data) { ReleaseInstance(host, data); });
}

void ActivateActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inActivate) {
    HostCallbacks* host = Host(ioParams);
    CueActorData* data = CueData(ioActorInfo);
    if (data == nullptr) return;

    if (inActivate) {
        RegisterReceiver(host, ioActorInfo, ReceiveMessage, data, data->mMessageReceiver, kActorName);
        data->mFilePath[0] = '\0';
        data->mError = kErrorNone;
        data->mLastError = -1;
        // A file set while inactive is forgotten here, and freed with it.
        StopWatching(data);
        ReleaseLoadedFile(data);
        data->mReloads = 0;
        data->mLastReloads = -1;
        PublishReloadsOnNextMessage(data);
        data->mLastCount = -1;
        data->mCue = kNoCue;
        data->mLastCue = kNoCue;
        const ActorRef actor = ioActorInfo->mActorRef;
        delete data->mLastText;
        data->mLastText = CopyOutputText(host, actor, kOutputText);
        delete data->mLastNextText;
        data->mLastNextText = CopyOutputText(host, actor, kOutputNextText);
        data->mLastNumber = CurrentNumber(host, actor);
    } else {
        CheckReceiverAtDeactivation(host, data->mMessageReceiver, kActorName);
        ReleaseInstance(host, data);
    }
}

}  // namespace cuewright::cue
