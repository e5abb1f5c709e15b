// The actor's numbers as the host sees them: its inputs and outputs, the
// property kind of an output, its error codes and its help entries. The
// declaration, the callbacks, the stand-in host and the tool all take them
// from here; the order is the order of the definition string.
#pragma once

#include <cstdint>

namespace cuewright {

// Inputs and outputs are numbered separately, each from 1.
enum Input : uint16_t { kInputSrtFile = 1, kInputTime = 2 };
enum Output : uint16_t { kOutputText = 1, kOutputCount = 2, kOutputError = 3 };
constexpr uint16_t kInputTotal = 2;
constexpr uint16_t kOutputTotal = 3;

// The property kind the host passes for an output, whatever the host.
constexpr uint8_t kOutputKind = 2;

// The codes published at 'error'; each has a display name (ErrorDisplay.cpp).
enum ErrorCode : int32_t {
    kErrorNone = 0,          // loaded, or nothing loaded yet
    kErrorFileNotFound = 1,  // the resolved path cannot be opened
    kErrorNotUtf8 = 2,       // never set
    kErrorNoCaptions = 3,    // read, but no captions found
    kErrorReading = 4,       // loading failed (e.g. an extension with no parser)
};
constexpr int32_t kErrorCodeTotal = 5;

// Entry 0 describes the actor, then one entry a property: the inputs, then
// the outputs.
constexpr int32_t kHelpEntryTotal = 1 + kInputTotal + kOutputTotal;

}  // namespace cuewright
