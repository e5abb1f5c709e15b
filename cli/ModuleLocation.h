// Where the tool finds the module when --module is not given: next to its
// own executable, under the name the build gives it.
#pragma once

#include <string>

namespace cli {

std::string DefaultModulePath(const char* argv0);

}  // namespace cli
