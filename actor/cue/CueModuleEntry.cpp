// The cue module's one entry point: fills the host's ActorInfo with the cue
// actor's identity and its callbacks.
#include "actor/cue/CueCallbacks.h"
#include "platform/Export.h"

using namespace cuewright::cue;

extern "C" CUEWRIGHT_EXPORT void GetActorInfo(void* /*inParameters*/, ActorInfo* outActorInfo) {
    outActorInfo->mClass = FourCharCode("cntl");
    outActorInfo->mID = FourCharCode("Cueq");
    outActorInfo->mVersion = 256;
    outActorInfo->mFlags = 128;
    outActorInfo->mName = kActorName;

    outActorInfo->mGetParameterString = GetParameterString;
    outActorInfo->mGetHelpString = GetHelpString;
    outActorInfo->mCreateActor = CreateActor;
    outActorInfo->mDisposeActor = DisposeActor;
    outActorInfo->mActivateActor = ActivateActor;
    // Slots 664 and 712 are the host's: left as they are.
    outActorInfo->mHandlePropertyChangeValue = HandlePropertyChangeValue;
    outActorInfo->mSlot680 = nullptr;
    outActorInfo->mSlot688 = nullptr;
    outActorInfo->mPropertyValueToString = PropertyValueToString;
    outActorInfo->mPropertyStringToValue = PropertyStringToValue;
    outActorInfo->mGetActorDefinedArea = GetActorDefinedArea;
    outActorInfo->mDrawActorDefinedArea = DrawActorDefinedArea;
    outActorInfo->mSlot736 = nullptr;
    outActorInfo->mSlot744 = nullptr;
    outActorInfo->mSlot752 = nullptr;
    outActorInfo->mSlot760 = nullptr;
}
