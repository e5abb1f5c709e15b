// The cue module's one entry point: fills the host's ActorInfo with the cue
// actor's identity and its callbacks.
#include "actor/common/ActorEntry.h"
#include "actor/cue/CueCallbacks.h"
#include "platform/Export.h"

using namespace cuewright::cue;

extern "C" CUEWRIGHT_EXPORT void GetActorInfo(void* /*inParameters*/, ActorInfo* outActorInfo) {
    cuewright::FillActorInfo(
        outActorInfo, FourCharCode("Cueq"), kActorName,
        {GetParameterString, GetHelpString, CreateActor, DisposeActor, ActivateActor, HandlePropertyChangeValue,
         PropertyValueToString, PropertyStringToValue, GetActorDefinedArea, DrawActorDefinedArea});
}
