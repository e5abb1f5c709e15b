// The tool's help, made from the command table: the list of commands, each
// command's usage and its full help, and the version line.
#pragma once

#include <string>

#include "cli/CommandLine.h"

namespace cli {

// "usage: cuewright COMMAND ...", one line a command, the common options.
std::string CommandListText();
// The command's usage line and its options, for a bad command line.
std::string CommandUsageText(const Command& command);
// Usage, what it does, options, exit statuses and an example.
std::string CommandHelpText(const Command& command);
// "cuewright <version>".
std::string VersionText();

}  // namespace cli
