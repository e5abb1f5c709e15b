// Turning a file's bytes into UTF-8 for `cuewright fix`.
#pragma once

#include <string>
#include <string_view>

#include "check/Encoding.h"

namespace cli {

// UTF-16 or UTF-32 (without its byte-order mark, when `mark`) as UTF-8.
// False, with `problem` said, for a unit that is no character (a lone
// surrogate, a value above U+10FFFF) or a cut-off last unit.
bool WideToUtf8(std::string_view bytes, subrip::Encoding encoding, bool mark, std::string& out,
                std::string& problem);

// Bytes in the named 8-bit encoding (a name the C library's conversion
// knows, such as WINDOWS-1252 or ISO-8859-2; on Windows, the system's code
// pages by such names) as UTF-8. False, with
// `problem` said, when the name is unknown, a byte has no character in it,
// or this build has no conversion.
bool EightBitToUtf8(std::string_view bytes, const std::string& encoding, std::string& out, std::string& problem);

}  // namespace cli
