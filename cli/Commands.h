// The tool's commands. Each returns the process's exit status.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Exit statuses shared by the commands.
enum ExitStatus : int {
    kExitOk = 0,
    kExitUsage = 64,           // a bad option, a missing argument, a time it cannot read
    kExitModuleMissing = 69,   // the module cannot be loaded
    kExitNoMemory = 70,        // memory ran out
    // `check` only:
    kExitCheckWarnings = 1,    // the file loads, with warnings or errors found
    kExitCheckActorError = 2,  // the actor publishes an error code for the file
};

// What every command accepts besides its own options.
struct CommonOptions {
    std::string modulePath;
    std::optional<std::string> folder;  // the document folder
};

struct PlayOptions {
    std::string file;
    double fps = 25.0;
    std::optional<double> from;
    std::optional<double> to;
    bool realtime = false;
};

struct CheckOptions {
    std::string file;
    bool json = false;
};

struct Invocation;

// Runs a command; when memory runs out, says so and gives kExitNoMemory
// instead of aborting.
int WithinMemory(const std::function<int()>& run);

// The commands as the command table runs them: each reads its own options
// from the command line and calls the function below it.
int PlayCommand(const Invocation& invocation);
int AtCommand(const Invocation& invocation);
int CheckCommand(const Invocation& invocation);
int DescribeCommand(const Invocation& invocation);

int Describe(const CommonOptions& common);
// Diagnoses a SubRip file: what the actor publishes for it and every
// problem that changes what the show displays.
int Check(const CommonOptions& common, const CheckOptions& options);
int Play(const CommonOptions& common, const PlayOptions& options);
int At(const CommonOptions& common, const std::string& file, const std::vector<double>& times);

}  // namespace cli
