// The names the host shows for an actor's 'error' output, and the actor's
// icon: one table of names and one picture record for every actor of a
// module.
#pragma once

#include <cstdint>

#include "actor/common/Codes.h"
#include "host/TolvaneHost.h"

// Indexed by error code.
extern const char* sErrorFlag[cuewright::kErrorCodeTotal];

// The icon, loaded by the host on the first request of any instance and
// shared by all of them.
extern PictureInfo gPictInfo;

// The icon's callbacks, handed to the host as they are.
bool GetActorDefinedArea(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, int16_t* outFirst,
                         int16_t* outSecond, int16_t* outThird, int16_t* outFourth);
void DrawActorDefinedArea(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, void* inContext,
                          int16_t inSelector, int16_t inSecondSelector, Rect* inArea, Rect* inSecondArea,
                          uint8_t inFlag);

namespace cuewright {

// The display of an error code: prints the host's debug line, then copies
// the code's name into `outString` (28 bytes hold the longest with its NUL)
// and returns true; a code without a name (2, or outside 0..4) is reported
// through AssertFailed with `actorName` and gives false.
bool ErrorCodeToName(HostCallbacks* host, const char* actorName, const Value* inValue, char* outString);

// A typed text back into a code: the digits 0 to 2 and the first three
// names convert; anything else gives false and leaves `outValue` alone.
bool ErrorNameToCode(HostCallbacks* host, const char* inString, Value* outValue);

}  // namespace cuewright
