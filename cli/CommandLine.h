// The command line of one command: what main() hands to it, and the helpers
// every command reads its own options with.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ModuleLocation.h"

namespace cli {

// The words after the command's name, split by the command's own option
// names. --folder and --module, common to every command, are already taken
// out into `common`.
struct Invocation {
    CommonOptions common;
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> valued;  // --name value, in order
    std::vector<std::string> flags;                            // --name
    bool has(const std::string& flag) const;
};

// One entry of the tool's command table.
struct Command {
    const char* name;
    const char* usage;                    // the synopsis and what it does, for the help text
    std::vector<std::string> valued;      // its options that take a value
    std::vector<std::string> flags;       // its options that take none
    int (*run)(const Invocation& invocation);
    // The module it loads unless --module names another.
    Module module = Module::Cuewright;
};

// Prints "cuewright: <message>" and the usage to standard error; returns
// kExitUsage.
int UsageError(const std::string& message);

// A TIME argument: seconds (12.5) or HH:MM:SS,mmm. On failure `problem`
// says why, in words for the user.
bool ReadTime(const std::string& text, double& seconds, std::string& problem);

// The commands, one entry each (main.cpp).
const std::vector<Command>& CommandTable();

}  // namespace cli
