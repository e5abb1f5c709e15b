// The cue actor's numbers as the host sees them: its inputs and outputs and
// its help entries, in the order of its definition string. The output kind
// and the error codes are every actor's (actor/common/Codes.h).
#pragma once

#include <cstdint>

#include "actor/common/Codes.h"

namespace cuewright::cue {

// Inputs and outputs are numbered separately, each from 1.
enum Input : uint16_t { kInputSrtFile = 1, kInputCue = 2 };
enum Output : uint16_t {
    kOutputText = 1,
    kOutputNextText = 2,
    kOutputNumber = 3,
    kOutputCount = 4,
    kOutputError = 5,
    kOutputReloads = 6,  // after the others, so that theirs stay as they were
};
constexpr uint16_t kInputTotal = 2;
constexpr uint16_t kOutputTotal = 6;

// Entry 0 describes the actor, then one entry a property: the inputs, then
// the outputs.
constexpr int32_t kHelpEntryTotal = 1 + kInputTotal + kOutputTotal;

}  // namespace cuewright::cue
