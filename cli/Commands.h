// The tool's commands. Each returns the process's exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Exit statuses shared by the commands.
enum ExitStatus : int {
    kExitOk = 0,
    kExitUsage = 64,           // a bad option, a missing argument, a time it cannot read
    kExitModuleMissing = 69,   // the module cannot be loaded
    // `check` only:
    kExitCheckWarnings = 1,    // the file loads, with warnings or errors found
    kExitCheckActorError = 2,  // the actor publishes an error code for the file
};

// What every command accepts besides its own options.
struct CommonOptions {
    std::string modulePath;
    std::optional<std::string> folder;  // the document folder
};

// The highest frame rate `play` accepts.
inline constexpr double kMaxFps = 1000.0;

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

// The commands as the command table runs them: each reads its own options
// from the command line and calls the function below it.
int PlayCommand(const Invocation& invocation);
int AtCommand(const Invocation& invocation);
int CheckCommand(const Invocation& invocation);
int DescribeCommand(const Invocation& invocation);
int CueCommand(const Invocation& invocation);
int CuesCommand(const Invocation& invocation);

int PrintDeclaration(const CommonOptions& common);
// Diagnoses a SubRip file: what the actor publishes for it and every
// problem that changes what the show displays.
int Check(const CommonOptions& common, const CheckOptions& options);
int Play(const CommonOptions& common, const PlayOptions& options);
int At(const CommonOptions& common, const std::string& file, const std::vector<double>& times);
// The cue actor: the outputs for each cue number in turn, and the cue sheet.
int Cue(const CommonOptions& common, const std::string& file, const std::vector<int64_t>& cues);
int Cues(const CommonOptions& common, const std::string& file, bool json);

}  // namespace cli
