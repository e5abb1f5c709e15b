// The per-instance record of the cue actor.
//
// Like every actor's record it lives in zero-filled host memory
// (AllocateMemory) and has no constructor or destructor: every owning field
// is released by hand, at deactivation or when a new file replaces the old
// one.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "actor/common/InstanceRecord.h"
#include "actor/common/Loading.h"
#include "host/TolvaneHost.h"

namespace subtitles {
class LoadedSubtitles;
}

namespace cuewright::cue {

// 'cue' before any value arrived. Values from the host are kept as they are,
// except that every negative one, which shows nothing, is kept as -1, so
// none of them is taken for this.
constexpr int64_t kNoCue = std::numeric_limits<int64_t>::min();

struct CueActorData {
    ActorInfo* mActorInfo;                   // back-pointer, not owned
    MessageReceiverHandle mMessageReceiver;  // null while inactive
    char mFilePath[kFilePathSize];           // the 'srt file' input as given, NUL-terminated
    int32_t mError;                          // current error code, index into sErrorFlag
    int32_t mLastError;                      // code last written to 'error'; -1: none yet
    subtitles::LoadedSubtitles* mLoaded;     // owned: the loaded file's captions; null when nothing is loaded
    uint64_t mSubtitleCount;                 // captions in mLoaded; 0 when nothing is loaded
    int64_t mLastCount;                      // count last written to 'count'; -1: none yet
    int64_t mCue;                            // last value at 'cue'; kNoCue: none yet
    int64_t mLastCue;                        // cue the outputs were last evaluated for; kNoCue: none
    std::string* mLastText;                  // owned: what 'text' shows; exists while active
    std::string* mLastNextText;              // owned: what 'next text' shows; exists while active
    int64_t mLastNumber;                     // what 'number' shows
};

// The record of an instance, or null when its allocation failed.
inline CueActorData* CueData(ActorInfo* actorInfo) { return static_cast<CueActorData*>(actorInfo->mActorDataPtr); }

// Frees the loaded captions; the count becomes 0.
void ReleaseLoadedFile(CueActorData* data);

// Loads the file that 'srt file' names now (mFilePath, resolved against the
// document folder) in place of the one loaded: the captions and the error
// code change, a failed load empties 'text' and 'next text' and makes
// 'number' 0 at once, and the next message shows the cue from the new
// file. Called for each new 'srt file' value; calling it again reloads.
void LoadFile(HostCallbacks* host, CueActorData* data);

}  // namespace cuewright::cue

namespace cuewright::cue {

// After a failed load: 'text' and 'next text' become empty and 'number' 0 at
// once, whatever showed; nothing is written to what is empty already, nor
// for an instance that is not active.
void EmptyOutputs(HostCallbacks* host, ActorInfo* actorInfo);

}  // namespace cuewright::cue
