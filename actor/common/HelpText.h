// Copying an actor's help text into the host's buffer.
#pragma once

#include <cstdint>

#include "host/TolvaneHost.h"

// The legal-notices block that ends each actor's description: the licence
// of the LICENSE file beside the plug-ins, shortened to its notice. A macro,
// so that the help tables can join it to their literals.
#define CUEWRIGHT_LEGAL_NOTICES                                                                                  \
    "LEGAL NOTICES\n"                                                                                            \
    "Copyright (c) 2026 Cuewright. MIT License.\n"                                                               \
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "         \
    "associated documentation files, to deal in the Software without restriction, subject to the conditions of " \
    "the LICENSE file that comes with it; the above copyright notice and this permission notice shall be "       \
    "included in all copies or substantial portions of the Software.\n"                                          \
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND."

namespace cuewright {

// Asks the host which entry of `table` (of `entries` texts) belongs to the
// property, then copies it into the buffer of `size` bytes, NUL-filled and
// cut to size - 1 characters; a size of 0 leaves the buffer alone. An entry
// outside the table gives an empty text rather than a read of whatever lies
// beyond it.
void CopyHelpText(HostCallbacks* host, ActorInfo* actorInfo, uint8_t kind, uint16_t index, char* buffer, uint32_t size,
                  const char* const* table, int32_t entries);

}  // namespace cuewright
