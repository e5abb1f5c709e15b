// Creating, activating, deactivating and disposing of an instance.
#include <new>

#include "actor/ActorCallbacks.h"
#include "actor/SubtitleActorData.h"
#include "subtitles/SubtitleParser.h"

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
    if (data->mMessageReceiver != nullptr) {
        host->mDisposeMessageReceiver(data->mMessageReceiver);
        data->mMessageReceiver = nullptr;
    }
    ReleaseLoadedFile(data);
    delete data->mLastText;
    data->mLastText = nullptr;
    data->mCurrentItem = nullptr;
    data->mCurrentIndex = 0;
}

// The text the 'text' output holds now, as the host reports it. Null only
// when memory is exhausted; publishing then treats the text as unknown.
std::string* CopyCurrentText(HostCallbacks* host, ActorInfo* actorInfo) {
    const Value* current = host->mGetPropertyValue(actorInfo->mActorRef, 1);
    try {
        if (current != nullptr && current->type == kStringType && current->u.str != nullptr) {
            return new std::string(current->u.str->strData);
        }
        return new std::string();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void CreateActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo) {
    HostCallbacks* host = Host(ioParams);
    void* block = host->mAllocateMemory(sizeof(SubtitleActorData), 1);
    if (block == nullptr) {
        host->mAssertFailed("info != nil", kActorName, 408);
        return;
    }
    // The block is zero-filled already; starting the record's lifetime in it
    // keeps it so.
    auto* data = new (block) SubtitleActorData();
    data->mActorInfo = ioActorInfo;
    ioActorInfo->mActorDataPtr = data;
}

void DisposeActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo) {
    HostCallbacks* host = Host(ioParams);
    SubtitleActorData* data = ActorData(ioActorInfo);
    if (data == nullptr) {
        host->mAssertFailed("ioActorInfo->mActorDataPtr != nil", kActorName, 425);
        return;
    }
    // A host may dispose of an instance it never deactivated, or one that
    // loaded a file while inactive: release what the record still owns, so
    // no receiver is left pointing into freed memory and nothing leaks.
    ReleaseInstance(host, data);
    host->mDisposeMemory(data);
    ioActorInfo->mActorDataPtr = nullptr;
}

void ActivateActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inActivate) {
    HostCallbacks* host = Host(ioParams);
    SubtitleActorData* data = ActorData(ioActorInfo);
    if (data == nullptr) return;

    if (inActivate) {
        if (data->mMessageReceiver != nullptr) {
            host->mAssertFailed("info->mMessageReceiver == nil", kActorName, 443);
            // Never leave two receivers registered for one record.
            host->mDisposeMessageReceiver(data->mMessageReceiver);
            data->mMessageReceiver = nullptr;
        }
        data->mMessageReceiver =
            host->mCreateMessageReceiver(ReceiveMessage, 0, 0x1000, ioActorInfo, 0, data);
        data->mFilePath[0] = '\0';
        data->mError = cuewright::kErrorNone;
        data->mLastError = -1;
        data->mCurrentItem = nullptr;
        // A file set while inactive is forgotten here, and freed with it.
        ReleaseLoadedFile(data);
        data->mLastCount = -1;
        data->mCurrentIndex = 0;
        delete data->mLastText;
        data->mLastText = CopyCurrentText(host, ioActorInfo);
        data->mTime = -1.0f;
        data->mLastTime = -1.0f;
    } else {
        if (data->mMessageReceiver == nullptr) {
            host->mAssertFailed("info->mMessageReceiver != nil", kActorName, 475);
        }
        ReleaseInstance(host, data);
    }
}
