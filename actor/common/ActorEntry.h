// What GetActorInfo writes for every actor of the plug-ins: the identity
// they share (class 'cntl', version 256, flags 128), the actor's own code
// and name, its callbacks, and the slots the actors leave empty.
#pragma once

#include <cstdint>

#include "host/TolvaneHost.h"

namespace cuewright {

// An actor's callbacks, in the order of ActorInfo.
struct ActorCallbacks {
    decltype(ActorInfo::mGetParameterString) getParameterString;
    decltype(ActorInfo::mGetHelpString) getHelpString;
    decltype(ActorInfo::mCreateActor) createActor;
    decltype(ActorInfo::mDisposeActor) disposeActor;
    decltype(ActorInfo::mActivateActor) activateActor;
    decltype(ActorInfo::mHandlePropertyChangeValue) handlePropertyChangeValue;
    decltype(ActorInfo::mPropertyValueToString) propertyValueToString;
    decltype(ActorInfo::mPropertyStringToValue) propertyStringToValue;
    decltype(ActorInfo::mGetActorDefinedArea) getActorDefinedArea;
    decltype(ActorInfo::mDrawActorDefinedArea) drawActorDefinedArea;
};

inline void FillActorInfo(ActorInfo* outActorInfo, uint32_t id, const char* name, const ActorCallbacks& callbacks) {
    outActorInfo->mClass = FourCharCode("cntl");
    outActorInfo->mID = id;
    outActorInfo->mVersion = 256;
    outActorInfo->mFlags = 128;
    outActorInfo->mName = name;

    outActorInfo->mGetParameterString = callbacks.getParameterString;
    outActorInfo->mGetHelpString = callbacks.getHelpString;
    outActorInfo->mCreateActor = callbacks.createActor;
    outActorInfo->mDisposeActor = callbacks.disposeActor;
    outActorInfo->mActivateActor = callbacks.activateActor;
    // Slots 664 and 712 are the host's: left as they are.
    outActorInfo->mHandlePropertyChangeValue = callbacks.handlePropertyChangeValue;
    outActorInfo->mSlot680 = nullptr;
    outActorInfo->mSlot688 = nullptr;
    outActorInfo->mPropertyValueToString = callbacks.propertyValueToString;
    outActorInfo->mPropertyStringToValue = callbacks.propertyStringToValue;
    outActorInfo->mGetActorDefinedArea = callbacks.getActorDefinedArea;
    outActorInfo->mDrawActorDefinedArea = callbacks.drawActorDefinedArea;
    outActorInfo->mSlot736 = nullptr;
    outActorInfo->mSlot744 = nullptr;
    outActorInfo->mSlot752 = nullptr;
    outActorInfo->mSlot760 = nullptr;
}

}  // namespace cuewright
