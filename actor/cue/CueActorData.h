// The per-instance record of the cue actor.
//
// Like every actor's record it lives in zero-filled host memory
// (AllocateMemory) and has no constructor or destructor: every owning field
// is released by hand, at deactivation or when a new file replaces the old
// one.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "actor/common/InstanceRecord.h"
#include "actor/common/Loading.h"
#include "host/TolvaneHost.h"
#include "platform/FileStamp.h"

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
    // Watching the file (CueWatch.cpp), from the moment a path is set while
    // active until the next path or the deactivation. Nothing in it is owned.
    char mWatchedPath[kResolvedPathSize];    // the resolved path; empty: not watching
    platform::FileStamp mLoadedStamp;        // the file as last loaded (or found missing or broken)
    platform::FileStamp mPendingStamp;       // a change seen at the last check, waiting to be confirmed
    bool mChangePending;                     // mPendingStamp holds a change
    uint32_t mClockCountdown;                // messages until the clock is read again; the most while not watching
    uint32_t mClockStride;                   // messages between two readings of the clock
    int64_t mLastClockReading;               // monotonic ms of the last reading
    int64_t mLastCheck;                      // monotonic ms of the last look at the file
    int64_t mReloads;                        // successful reloads since the path was set
    int64_t mLastReloads;                    // what 'reloads' shows; -1: none yet
};

// The record of an instance, or null when its allocation failed.
inline CueActorData* CueData(ActorInfo* actorInfo) { return static_cast<CueActorData*>(actorInfo->mActorDataPtr); }

// Frees the loaded captions; the count becomes 0.
void ReleaseLoadedFile(CueActorData* data);

// One file read for the cue actor, in one open, one read and one walk over
// its captions: the error code, and on success the captions with their
// index lines.
struct CueFile {
    int32_t error;
    std::unique_ptr<subtitles::LoadedSubtitles> loaded;
};

// Reads and parses the file at the resolved `path`; every failure is a code.
CueFile ReadCueFile(const char* path);

// Puts a file read without error in place of what the record held: the
// error becomes 0, and the cue, which stays, is shown from the new captions
// on the next evaluation.
void TakeCueFile(CueActorData* data, CueFile&& file);

}  // namespace cuewright::cue

namespace cuewright::cue {

// After a failed load: 'text' and 'next text' become empty and 'number' 0 at
// once, whatever showed; nothing is written to what is empty already, nor
// for an instance that is not active.
void EmptyOutputs(HostCallbacks* host, ActorInfo* actorInfo);

}  // namespace cuewright::cue
