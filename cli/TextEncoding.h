// Turning a file's bytes into UTF-8 for `cuewright fix`.
#pragma once

#include <string>
#include <string_view>

#include "check/Encoding.h"

namespace cli {

// Bytes in UTF-16 or UTF-32, or in a named 8-bit or multi-byte encoding, as
// UTF-8: one conversion for the check and the repairs.
using check::EightBitToUtf8;
using check::WideToUtf8;

}  // namespace cli
