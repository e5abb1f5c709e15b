/*
 * Ties the receiver handle in the caller's record to its registration with the host: non-null
 * means registered, and disposal through the reference resets it.
 */
#include "actor/common/InstanceRecord.h"

namespace cuewright {

void RegisterReceiver(HostCallbacks* host, ActorInfo* actorInfo, MessageReceiverProc receiver, void* record,
                      MessageReceiverHandle& handle, const char* actorName) {
    if (handle != nullptr) {
        host->mAssertFailed("info->mMessageReceiver == nil", actorName, 443);
        DisposeReceiver(host, handle);
    }
    handle = host->mCreateMessageReceiver(receiver, 0, 0x1000, actorInfo, 0, record);
}

void CheckReceiverAtDeactivation(HostCallbacks* host, MessageReceiverHandle handle, const char* actorName) {
    if (handle == nullptr) host->mAssertFailed("info->mMessageReceiver != nil", actorName, 475);
}

void DisposeReceiver(HostCallbacks* host, MessageReceiverHandle& handle) {
    if (handle == nullptr) return;
    host->mDisposeMessageReceiver(handle);
    // Cleared so that a later call, such as disposal after deactivation, returns early instead of
    // disposing twice.
    handle = nullptr;
}

}  // namespace cuewright
