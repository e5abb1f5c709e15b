// Following the loaded file while it is edited. There is no thread and no
// timer: the host's messages drive the looks at the file.
//
// A look is one status call on the path (platform/FileStamp.h), never a
// read, and comes at most every kCheckInterval. A file whose size, times or
// identity differ from what was loaded is read only once two looks, at
// least kCheckInterval apart, agree on it: a save still being written is
// never read half-way. A new version that loads with captions replaces the
// old ones and counts as a reload; one that does not load leaves the old
// captions on stage and shows its error code, which the next good version
// clears. A file that is deleted keeps the old captions with code 1, and is
// loaded when it comes back.
//
// Reading the clock costs more than a message that has nothing to do, so a
// message only counts down to the next reading; the count between readings
// grows while messages come fast (so that readings come a few milliseconds
// apart) and falls back to every message as soon as they slow down.
#pragma once

#include <cstdint>

#include "actor/cue/CueActorData.h"
#include "platform/FileStamp.h"

namespace cuewright::cue {

// The least time between two looks at the file, and so the least time a
// change has to hold before it is read.
constexpr int64_t kCheckInterval = 250;  // ms

// Starts watching the resolved `path` as loaded with `stamp` (the stamp of a
// missing file when it did not open): the reloads count from 0 again and
// the first look comes kCheckInterval from now.
void StartWatching(CueActorData* data, const char* path, const platform::FileStamp& stamp);

// Forgets the watch: no more looks until the next path.
void StopWatching(CueActorData* data);

// Reads the clock and, when it is time, looks at the file and reloads it;
// then publishes 'reloads' if it changed. Returns whether the instance is
// still active: the host may deactivate or dispose of it inside the
// services that publish. `error` receives the error code as it stands
// after the look.
bool ReadClockAndLook(HostCallbacks* host, CueActorData* data, int32_t& error);

// What each message does first: counts down to the next reading of the
// clock. Returns true when the count has run out, and ReadClockAndLook is
// due. While nothing is watched the count is as long as it can be.
inline bool ClockIsDue(CueActorData* data) { return --data->mClockCountdown == 0; }

// Makes the next message publish 'reloads' (and look at the file, if one is
// watched).
void PublishReloadsOnNextMessage(CueActorData* data);

}  // namespace cuewright::cue
