// The module writes a few messages of its own to standard output (a debug
// line when it names an error code, a message for a file name it has no
// parser for). The tool collects them around a call so they do not break
// into its own lines, and shows them where it chooses.
#pragma once

#include <functional>
#include <string>

namespace cli {

// Runs `call` with standard output sent to a temporary file, and returns
// what was written there. If the redirection cannot be set up, the call runs
// with standard output as it is and the result is empty.
std::string CaptureStandardOutput(const std::function<void()>& call);

}  // namespace cli
