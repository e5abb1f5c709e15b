// The actor's numbers as the host sees them: its inputs and outputs and its
// help entries; the output kind and the error codes, which every actor of
// the plug-ins shares, come from actor/common/Codes.h. The declaration, the
// callbacks, the stand-in host and the tool all take them from here; the
// order is the order of the definition string.
#pragma once

#include <cstdint>

#include "actor/common/Codes.h"

namespace cuewright {

// Inputs and outputs are numbered separately, each from 1.
enum Input : uint16_t { kInputSrtFile = 1, kInputTime = 2 };
enum Output : uint16_t { kOutputText = 1, kOutputCount = 2, kOutputError = 3 };
constexpr uint16_t kInputTotal = 2;
constexpr uint16_t kOutputTotal = 3;

// Entry 0 describes the actor, then one entry a property: the inputs, then
// the outputs.
constexpr int32_t kHelpEntryTotal = 1 + kInputTotal + kOutputTotal;

}  // namespace cuewright
