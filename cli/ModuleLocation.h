// Where the tool finds a module when --module is not given: next to its own
// executable, under the name the build gives it, or in the plugins/ folder
// of an installation.
#pragma once

#include <string>

namespace cli {

std::string DefaultModulePath(const char* argv0);

// The cue commands load the cue module: the one beside the tool unless
// --module named another. main() fills in Cuewright's module before any
// command runs, so that default is taken for "not named".
std::string CueModulePath(const std::string& modulePath);

}  // namespace cli
