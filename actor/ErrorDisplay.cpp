// The display of the 'error' output: the host turns a code into its name and
// a typed name back into a code (the names and the icon: actor/common).
#include "actor/ActorCallbacks.h"
#include "actor/SubtitleActorData.h"

namespace {

bool IsErrorOutput(uint8_t kind, uint16_t index) {
    return kind == cuewright::kOutputKind && index == cuewright::kOutputError;
}

}  // namespace

bool PropertyValueToString(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                           uint16_t inPropertyIndex, Value* inValue, char* outString) {
    if (ActorData(ioActorInfo) == nullptr || !IsErrorOutput(inPropertyType, inPropertyIndex)) return false;
    return cuewright::ErrorCodeToName(Host(ioParams), kActorName, inValue, outString);
}

bool PropertyStringToValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                           uint16_t inPropertyIndex, const char* inString, Value* outValue) {
    if (ActorData(ioActorInfo) == nullptr || !IsErrorOutput(inPropertyType, inPropertyIndex)) return false;
    return cuewright::ErrorNameToCode(Host(ioParams), inString, outValue);
}
