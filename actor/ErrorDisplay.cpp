// The names the host shows for the 'error' output, and the actor's icon.
#include <cstdio>
#include <cstring>

#include "actor/ActorCallbacks.h"
#include "actor/SubtitleActorData.h"

// Indexed by error code. The longest name, with its NUL, takes 28 bytes.
const char* sErrorFlag[cuewright::kErrorCodeTotal] = {
    "ok",                           // 0: loaded, or nothing loaded yet
    "file not found",               // 1: the resolved path cannot be opened
    "not utf-8",                    // 2: never set
    "empty (incorrect encoding?)",  // 3: read, but no captions found
    "error reading srt",            // 4: loading threw (e.g. an extension with no parser)
};

// The icon, loaded by the host on the first request of any instance and
// shared by all of them.
PictureInfo gPictInfo;

namespace {

bool IsErrorOutput(uint8_t kind, uint16_t index) {
    return kind == cuewright::kOutputKind && index == cuewright::kOutputError;
}

}  // namespace

bool PropertyValueToString(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                           uint16_t inPropertyIndex, Value* inValue, char* outString) {
    if (ActorData(ioActorInfo) == nullptr || !IsErrorOutput(inPropertyType, inPropertyIndex)) return false;
    std::printf("inValue = %p, type = %d, value = %d\n", static_cast<void*>(inValue), inValue->type,
                static_cast<int32_t>(static_cast<uint32_t>(inValue->u.ivalue)));
    // The payload is read as a code whatever the tag says; code 2 has no name.
    uint64_t code = static_cast<uint64_t>(inValue->u.ivalue);
    if (code < cuewright::kErrorCodeTotal && code != cuewright::kErrorNotUtf8) {
        std::strcpy(outString, sErrorFlag[code]);
        return true;
    }
    Host(ioParams)->mAssertFailed("false", kActorName, 597);
    return false;
}

bool PropertyStringToValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                           uint16_t inPropertyIndex, const char* inString, Value* outValue) {
    if (ActorData(ioActorInfo) == nullptr || !IsErrorOutput(inPropertyType, inPropertyIndex)) return false;
    int64_t code;
    if (inString[0] >= '0' && inString[0] <= '2' && inString[1] == '\0') {
        code = inString[0] - '0';
    } else {
        // Only the first three names convert back.
        int32_t position = Host(ioParams)->mFindStringInList(3, sErrorFlag, inString);
        if (position < 0 || position > 2) return false;
        code = position;
    }
    outValue->type = kIntegerType;
    outValue->u.ivalue = code;
    return true;
}

bool GetActorDefinedArea(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, int16_t* outFirst,
                         int16_t* outSecond, int16_t* outThird, int16_t* outFourth) {
    if (ActorData(ioActorInfo) == nullptr) return false;
    // A load that failed leaves byte 0 at 0 and is tried again next time.
    if (gPictInfo.mLoaded == 0) Host(ioParams)->mLoadActorPicture(ioActorInfo, 0, &gPictInfo);
    *outFirst = gPictInfo.mDimension1;
    *outSecond = gPictInfo.mDimension2;
    *outThird = 0;
    *outFourth = 0;
    return true;
}

void DrawActorDefinedArea(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, void* /*inContext*/,
                          int16_t inSelector, int16_t /*inSecondSelector*/, Rect* inArea, Rect* /*inSecondArea*/,
                          uint8_t inFlag) {
    if (ActorData(ioActorInfo) == nullptr) return;
    if (inSelector == 1 && gPictInfo.mLoaded != 0) {
        Host(ioParams)->mDrawActorPicture(ioActorInfo, inFlag, inArea, &gPictInfo);
    }
}
