#include "actor/cue/CueWatch.h"

#include <cstring>
#include <limits>
#include <utility>

#include "actor/common/Codes.h"
#include "actor/common/Outputs.h"
#include "actor/cue/CueProperties.h"
#include "platform/MonotonicClock.h"

namespace cuewright::cue {

namespace {

// The count of messages while nothing is watched: the longest there is.
// Should it ever run out, the next reading finds nothing watched and starts
// it again.
constexpr uint32_t kNotWatching = std::numeric_limits<uint32_t>::max();

// Readings of the clock closer than this make the count between them grow.
constexpr int64_t kReadingSpacing = 8;  // ms
// The most messages between two readings: a host that goes from thousands
// of messages a second to a few waits at most this many for the next look.
constexpr uint32_t kLongestStride = 64;

void ReadClockEveryMessage(CueActorData* data, int64_t now) {
    data->mClockStride = 1;
    data->mClockCountdown = 1;
    data->mLastClockReading = now;
}

// The file has held `stamp` for two looks: read it.
void Reload(CueActorData* data, const platform::FileStamp& stamp) {
    data->mChangePending = false;
    CueFile file = ReadCueFile(data->mWatchedPath);
    // Changed while it was read: what was read may be half of a save. It is
    // dropped, and the new state has to hold like any other change.
    const platform::FileStamp after = platform::StampOf(data->mWatchedPath);
    if (after != stamp) {
        data->mPendingStamp = after;
        data->mChangePending = true;
        return;
    }
    // A file that did not open counts as missing, so that it is tried again
    // once it holds still.
    data->mLoadedStamp = file.error == kErrorFileNotFound ? platform::FileStamp{} : stamp;
    if (file.error != kErrorNone) {
        // The old captions stay on stage; the code says why nothing changed.
        data->mError = file.error;
        return;
    }
    TakeCueFile(data, std::move(file));
    ++data->mReloads;
}

void LookAtFile(CueActorData* data, int64_t now) {
    data->mLastCheck = now;
    const platform::FileStamp stamp = platform::StampOf(data->mWatchedPath);
    if (stamp == data->mLoadedStamp) {
        // Back to what is loaded (or never changed): nothing to read.
        data->mChangePending = false;
    } else if (data->mChangePending && stamp == data->mPendingStamp) {
        Reload(data, stamp);
    } else {
        data->mPendingStamp = stamp;
        data->mChangePending = true;
    }
}

// Reads the clock, sets how many messages pass until the next reading, and
// looks at the file when it is due.
void ReadClock(CueActorData* data) {
    const int64_t now = platform::MonotonicMilliseconds();
    const int64_t since = now - data->mLastClockReading;
    data->mLastClockReading = now;
    if (since < kReadingSpacing) {
        if (data->mClockStride < kLongestStride) data->mClockStride *= 2;
    } else if (since >= kCheckInterval) {
        data->mClockStride = 1;
    } else if (since > 4 * kReadingSpacing && data->mClockStride > 1) {
        data->mClockStride /= 2;
    }
    data->mClockCountdown = data->mClockStride;
    if (now - data->mLastCheck >= kCheckInterval) LookAtFile(data, now);
}

}  // namespace

void StartWatching(CueActorData* data, const char* path, const platform::FileStamp& stamp) {
    std::strncpy(data->mWatchedPath, path, sizeof(data->mWatchedPath));
    data->mWatchedPath[sizeof(data->mWatchedPath) - 1] = '\0';
    data->mLoadedStamp = stamp;
    data->mChangePending = false;
    data->mReloads = 0;
    const int64_t now = platform::MonotonicMilliseconds();
    data->mLastCheck = now;
    ReadClockEveryMessage(data, now);
}

void StopWatching(CueActorData* data) {
    data->mWatchedPath[0] = '\0';
    data->mClockCountdown = kNotWatching;
    data->mClockStride = 0;
    data->mChangePending = false;
}

void PublishReloadsOnNextMessage(CueActorData* data) { data->mClockCountdown = 1; }

bool ReadClockAndLook(HostCallbacks* host, CueActorData* data, int32_t& error) {
    if (data->mWatchedPath[0] != '\0') {
        ReadClock(data);
    } else {
        data->mClockCountdown = kNotWatching;  // only 'reloads' to publish
    }
    // A reload happens only in ReadClock: 'reloads' changes nowhere else.
    error = data->mError;
    ActorInfo* const info = data->mActorInfo;
    return PublishInteger(
        host, info->mActorRef, kOutputReloads, data->mReloads, data, [info] { return CueData(info); },
        &CueActorData::mLastReloads);
}

}  // namespace cuewright::cue
