// The module's one entry point: fills the host's ActorInfo with the actor's
// identity and its callbacks.
#include "actor/ActorCallbacks.h"
#include "actor/common/ActorEntry.h"
#include "platform/Export.h"

extern "C" CUEWRIGHT_EXPORT void GetActorInfo(void* /*inParameters*/, ActorInfo* outActorInfo) {
    cuewright::FillActorInfo(
        outActorInfo, FourCharCode("Cuew"), kActorName,
        {GetParameterString, GetHelpString, CreateActor, DisposeActor, ActivateActor, HandlePropertyChangeValue,
         PropertyValueToString, PropertyStringToValue, GetActorDefinedArea, DrawActorDefinedArea});
}
