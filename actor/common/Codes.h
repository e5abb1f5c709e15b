// The numbers every actor of the plug-ins shares with the host: the property
// kind of an output and the error codes published at 'error'.
#pragma once

#include <cstdint>

namespace cuewright {

// The property kind the host passes for an output, whatever the host.
constexpr uint8_t kOutputKind = 2;

// The codes published at 'error'; each has a display name (ErrorNames.cpp).
enum ErrorCode : int32_t {
    kErrorNone = 0,          // loaded, or nothing loaded yet
    kErrorFileNotFound = 1,  // the resolved path cannot be opened
    kErrorNotUtf8 = 2,       // never set
    kErrorNoCaptions = 3,    // read, but no captions found
    kErrorReading = 4,       // loading failed (e.g. an extension with no parser)
};
constexpr int32_t kErrorCodeTotal = 5;

}  // namespace cuewright
