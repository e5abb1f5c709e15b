// How the tool's steps name a file and the system's reason for a failure
// inside a sentence: the reading of a file and the writing of one say them
// alike.
#pragma once

#include <string>

namespace cli {

// A path between quotes: "x.srt".
std::string Quoted(const std::string& path);

// The system's reason for an error number, in lower case as it reads
// inside a sentence ("permission denied").
std::string Reason(int error);

}  // namespace cli
