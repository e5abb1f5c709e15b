// The callbacks the actor hands to the host in ActorInfo, and its message
// receiver. All take the host's fixed signatures (host/TolvaneHost.h).
#pragma once

#include <cstdint>

#include "actor/Properties.h"
#include "actor/common/ErrorNames.h"
#include "host/TolvaneHost.h"

// The actor's name, also the second argument of every AssertFailed report.
extern const char kActorName[];

// Declaration (ActorDeclaration.cpp)
char* GetParameterString(TolvaneParameters* ioParams, ActorInfo* ioActorInfo);
void GetHelpString(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                   uint16_t inPropertyIndex, char* outHelpString, uint32_t inMaxCharacters);
extern const char* sHelpStrings[cuewright::kHelpEntryTotal];

// Lifecycle (Lifecycle.cpp)
void CreateActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo);
void DisposeActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo);
void ActivateActor(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inActivate);

// Inputs and loading (InputHandling.cpp)
void HandlePropertyChangeValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint16_t inPropertyIndex,
                               Value* inOldValue, Value* inNewValue, uint8_t inFirstTime);
void InvalidateOutput(TolvaneParameters* ioParams, ActorInfo* ioActorInfo);

// Lookup and publishing (Publishing.cpp)
int32_t ReceiveMessage(TolvaneParameters* ioParams, uint32_t inMessage, uint16_t inSubMessage, uint8_t* inData,
                       uint32_t inDataSize, void* inRefCon);

// Error display (ErrorDisplay.cpp); the icon's callbacks and the error
// names are every actor's (actor/common/ErrorNames.h).
bool PropertyValueToString(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                           uint16_t inPropertyIndex, Value* inValue, char* outString);
bool PropertyStringToValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                           uint16_t inPropertyIndex, const char* inString, Value* outValue);
