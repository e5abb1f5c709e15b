// Turning a file's bytes into UTF-8 for `cuewright fix`.
#pragma once

#include <string>
#include <string_view>

#include "check/Encoding.h"

namespace cli {

// UTF-16 or UTF-32 (without its byte-order mark, when `mark`) as UTF-8.
// False, with `problem` said, for a unit that is no character (a lone
// surrogate, a value above U+10FFFF) or a cut-off last unit.
bool WideToUtf8(std::string_view bytes, check::Encoding encoding, bool mark, std::string& out, std::string& problem);

// Bytes in a named 8-bit or multi-byte encoding as UTF-8: one conversion
// for the check and the repairs.
using check::EightBitToUtf8;

}  // namespace cli
