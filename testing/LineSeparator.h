// The separator the actors put between a caption's lines, spelled out here
// and nowhere else in the tests, rather than taken from the product's own
// constant, so that a wrong constant fails the tests.
#pragma once

#include <string>

namespace testsupport {

#if defined(_WIN32)
inline const std::string kLineSeparator = "\r\n";
#else
inline const std::string kLineSeparator = "\r";
#endif

}  // namespace testsupport
