#include "actor/common/HelpText.h"

#include <cstring>

namespace cuewright {

void CopyHelpText(HostCallbacks* host, ActorInfo* actorInfo, uint8_t kind, uint16_t index, char* buffer,
                  uint32_t size, const char* const* table, int32_t entries) {
    // The host knows which table entry belongs to which property.
    int32_t entry = host->mGetPropertyHelpIndex(actorInfo->mActorRef, kind, index);
    if (size == 0) return;
    const char* text = (entry >= 0 && entry < entries) ? table[entry] : "";
    std::strncpy(buffer, text, size);
    buffer[size - 1] = '\0';
}

}  // namespace cuewright
