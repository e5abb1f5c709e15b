// Where the tool finds a module when --module is not given: next to its own
// executable, under the name the build gives it, or in the plugins/ folder
// of an installation.
#pragma once

#include <string>

namespace cli {

// The tool's two modules.
enum class Module { Cuewright, Cue };

std::string DefaultModulePath(const char* argv0, Module module);

}  // namespace cli
