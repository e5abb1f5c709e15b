// The per-instance record of the actor.
//
// The record lives in zero-filled host memory (AllocateMemory) and has no
// constructor or destructor: every owning field is released by hand, at
// deactivation or when a new file replaces the old one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actor/common/InstanceRecord.h"
#include "host/TolvaneHost.h"

class SubtitleParser;
class SubtitleItem;

struct SubtitleActorData {
    ActorInfo* mActorInfo;                   // back-pointer, not owned
    MessageReceiverHandle mMessageReceiver;  // null while inactive
    char mFilePath[512];                     // the 'srt file' input as given, NUL-terminated
    int32_t mError;                          // current error code, index into sErrorFlag
    int32_t mLastError;                      // code last written to 'error'; -1: none yet
    SubtitleParser* mParser;                 // owned; owns every item of the loaded file
    std::vector<SubtitleItem*>* mSubtitles;  // owned vector of borrowed item pointers
    uint64_t mSubtitleCount;                 // items in mSubtitles; 0 when nothing is loaded
    int64_t mLastCount;                      // count last written to 'count'; -1: none yet
    uint64_t mCurrentIndex;                  // position of mCurrentItem in mSubtitles
    SubtitleItem* mCurrentItem;              // where the last lookup settled; not owned
    std::string* mLastText;                  // owned: what 'text' shows; exists while active
    float mTime;                             // seconds last received at 'time'; -1.0: none yet
    float mLastTime;                         // seconds last evaluated; -1.0 forces evaluation
};

// The record of an instance, or null when its allocation failed.
inline SubtitleActorData* ActorData(ActorInfo* actorInfo) {
    return static_cast<SubtitleActorData*>(actorInfo->mActorDataPtr);
}

// Frees the parser with its items and the item vector; the count becomes 0.
void ReleaseLoadedFile(SubtitleActorData* data);
