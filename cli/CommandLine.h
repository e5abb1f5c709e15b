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
    std::vector<std::string> flags;                           // --name
    bool has(const std::string& flag) const;
};

// An option of one command, for the parser and the help text alike.
struct Option {
    const char* name;   // "--fps"
    const char* value;  // what it takes, as the help names it ("N"), or nullptr for a flag
    const char* text;   // what it does
};

// An exit status of one command beyond those every command shares (64, 69
// and 70, which the help adds).
struct ExitCode {
    int status;
    const char* meaning;
};

// One entry of the tool's command table: all that the parser, the help and
// the README's command reference know of a command.
struct Command {
    const char* name;
    const char* synopsis;     // after "cuewright ": "play FILE.srt [--fps N] ..."
    const char* summary;      // one line for the list of commands
    const char* description;  // what it does, a paragraph (wrapped when printed)
    std::vector<Option> options;
    std::vector<ExitCode> exits;
    const char* example;  // one command line, after "cuewright "
    int (*run)(const Invocation& invocation);
    // The module it loads unless --module names another.
    Module module = Module::Cuewright;
};

// Prints "cuewright: <message>" and the usage of the command being run (of
// every command, before one is known) to standard error; returns kExitUsage.
int UsageError(const std::string& message);

// A TIME argument: seconds (12.5) or HH:MM:SS,mmm. On failure `problem`
// says why, in words for the user.
bool ReadTime(const std::string& text, double& seconds, std::string& problem);

// The commands, one entry each, and the options every command takes
// (main.cpp).
const std::vector<Command>& CommandTable();
const std::vector<Option>& CommonOptionTable();

}  // namespace cli
