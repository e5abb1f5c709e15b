// `cuewright check FILE.vtt`: what the actor makes of a WebVTT file, and
// the findings of the WebVTT diagnosis (check/WebVttDiagnostics.h).
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// What the module published for the file, as `check` found it.
struct WebVttLoad {
    std::string file;      // as given
    std::string resolved;  // the path the actor opens
    int64_t count = 0;
    int64_t error = 0;
    std::string errorName;
};

// Whether `check` and `fix` take `resolved` for a WebVTT file: its name ends
// in ".vtt", as the loader chooses.
bool IsWebVttName(const std::string& resolved);

// Prints the report (text, or one JSON document) and returns the exit
// status: 2 when the actor publishes an error code, 1 with warnings or
// errors, 0 otherwise.
int CheckWebVtt(const WebVttLoad& load, bool json);

}  // namespace cli
