// The steps every actor's lifecycle takes with its record and its message
// receiver. A record lives in zero-filled host memory and has no
// constructor or destructor of its own; it starts with the back-pointer
// `mActorInfo` and holds the receiver in `mMessageReceiver`. The reports
// name the actor with `actorName`.
#pragma once

#include <new>

#include "host/TolvaneHost.h"

// The host's services, as every callback reaches them.
inline HostCallbacks* Host(TolvaneParameters* parameters) { return parameters->mCallbacks; }

namespace cuewright {

// Takes a zero-filled block from the host for the instance's record and
// links the two; reports "info != nil" and leaves mActorDataPtr null when
// the host has no memory.
template <typename Record>
Record* CreateRecord(HostCallbacks* host, ActorInfo* actorInfo, const char* actorName) {
    void* block = host->mAllocateMemory(sizeof(Record), 1);
    if (block == nullptr) {
        host->mAssertFailed("info != nil", actorName, 408);
        return nullptr;
    }
    // The block is zero-filled already; starting the record's lifetime in it
    // keeps it so.
    auto* record = new (block) Record();
    record->mActorInfo = actorInfo;
    actorInfo->mActorDataPtr = record;
    return record;
}

// Returns the record to the host after `release(record)` has let go of what
// it still owns: a host may dispose of an instance it never deactivated, or
// one that loaded a file while inactive, and no receiver may be left
// pointing into freed memory. Without a record: the report alone.
template <typename Record, typename Release>
void DisposeRecord(HostCallbacks* host, ActorInfo* actorInfo, const char* actorName, Release release) {
    auto* record = static_cast<Record*>(actorInfo->mActorDataPtr);
    if (record == nullptr) {
        host->mAssertFailed("ioActorInfo->mActorDataPtr != nil", actorName, 425);
        return;
    }
    release(record);
    host->mDisposeMemory(record);
    actorInfo->mActorDataPtr = nullptr;
}

// Registers `receiver` for the instance with the record as its refCon. A
// receiver still registered is reported and disposed of first, so one
// record never has two.
void RegisterReceiver(HostCallbacks* host, ActorInfo* actorInfo, MessageReceiverProc receiver, void* record,
                      MessageReceiverHandle& handle, const char* actorName);

// Reports a deactivation without a receiver ("info->mMessageReceiver !=
// nil"); the teardown goes on all the same.
void CheckReceiverAtDeactivation(HostCallbacks* host, MessageReceiverHandle handle, const char* actorName);

// Disposes of the receiver, if there is one.
void DisposeReceiver(HostCallbacks* host, MessageReceiverHandle& handle);

}  // namespace cuewright
