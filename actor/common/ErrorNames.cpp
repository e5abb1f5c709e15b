#include "actor/common/ErrorNames.h"

#include <cstdio>
#include <cstring>

// Indexed by error code. The longest name, with its NUL, takes 28 bytes.
const char* sErrorFlag[cuewright::kErrorCodeTotal] = {
    "ok",                           // 0: loaded, or nothing loaded yet
    "file not found",               // 1: the resolved path cannot be opened
    "not utf-8",                    // 2: never set
    "empty (incorrect encoding?)",  // 3: read, but no captions found
    "error reading srt",            // 4: loading threw (e.g. an extension with no parser)
};

PictureInfo gPictInfo;

bool GetActorDefinedArea(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, int16_t* outFirst,
                         int16_t* outSecond, int16_t* outThird, int16_t* outFourth) {
    if (ioActorInfo->mActorDataPtr == nullptr) return false;
    // A load that failed leaves byte 0 at 0 and is tried again next time.
    if (gPictInfo.mLoaded == 0) ioParams->mCallbacks->mLoadActorPicture(ioActorInfo, 0, &gPictInfo);
    *outFirst = gPictInfo.mDimension1;
    *outSecond = gPictInfo.mDimension2;
    *outThird = 0;
    *outFourth = 0;
    return true;
}

void DrawActorDefinedArea(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, void* /*inContext*/,
                          int16_t inSelector, int16_t /*inSecondSelector*/, Rect* inArea, Rect* /*inSecondArea*/,
                          uint8_t inFlag) {
    if (ioActorInfo->mActorDataPtr == nullptr) return;
    if (inSelector == 1 && gPictInfo.mLoaded != 0) {
        ioParams->mCallbacks->mDrawActorPicture(ioActorInfo, inFlag, inArea, &gPictInfo);
    }
}

namespace cuewright {

bool ErrorCodeToName(HostCallbacks* host, const char* actorName, const Value* inValue, char* outString) {
    std::printf("inValue = %p, type = %d, value = %d\n", static_cast<const void*>(inValue), inValue->type,
                static_cast<int32_t>(static_cast<uint32_t>(inValue->u.ivalue)));
    // The payload is read as a code whatever the tag says; code 2 has no name.
    uint64_t code = static_cast<uint64_t>(inValue->u.ivalue);
    if (code < kErrorCodeTotal && code != kErrorNotUtf8) {
        std::strcpy(outString, sErrorFlag[code]);
        return true;
    }
    host->mAssertFailed("false", actorName, 597);
    return false;
}

bool ErrorNameToCode(HostCallbacks* host, const char* inString, Value* outValue) {
    int64_t code;
    if (inString[0] >= '0' && inString[0] <= '2' && inString[1] == '\0') {
        code = inString[0] - '0';
    } else {
        // Only the first three names convert back.
        int32_t position = host->mFindStringInList(3, sErrorFlag, inString);
        if (position < 0 || position > 2) return false;
        code = position;
    }
    outValue->type = kIntegerType;
    outValue->u.ivalue = code;
    return true;
}

}  // namespace cuewright
