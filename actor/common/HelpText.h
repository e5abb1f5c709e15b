// Copying an actor's help text into the host's buffer.
#pragma once

#include <cstdint>

#include "host/TolvaneHost.h"

namespace cuewright {

// Asks the host which entry of `table` (of `entries` texts) belongs to the
// property, then copies it into the buffer of `size` bytes, NUL-filled and
// cut to size - 1 characters; a size of 0 leaves the buffer alone. An entry
// outside the table gives an empty text rather than a read of whatever lies
// beyond it.
void CopyHelpText(HostCallbacks* host, ActorInfo* actorInfo, uint8_t kind, uint16_t index, char* buffer,
                  uint32_t size, const char* const* table, int32_t entries);

}  // namespace cuewright
