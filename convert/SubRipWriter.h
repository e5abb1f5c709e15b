// Captions as a SubRip file: the index, the timing line in the strict
// form, the lines, a blank line; LF line ends.
#pragma once

#include <string>
#include <vector>

#include "convert/Caption.h"

namespace convert {

// Throws ReadError when the caption's start or end lies outside what a
// two-digit hour can write, 0 to kMaxWritableMSec.
void CheckWritableTimes(const Caption& caption);

// The file, each caption under its number, or numbered by its place (1, 2,
// 3 in the order given) where it has none. Throws
// ReadError for a time the timing line cannot hold.
std::string WriteSubRip(const std::vector<Caption>& captions);

}  // namespace convert
