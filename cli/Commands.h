// The tool's commands. Each returns the process's exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Exit statuses shared by the commands.
enum ExitStatus : int {
    kExitOk = 0,
    kExitUsage = 64,          // a bad option, a missing argument, a time it cannot read
    kExitModuleMissing = 69,  // the module cannot be loaded
    kExitNoMemory = 70,       // memory ran out
    // `check` only:
    kExitCheckWarnings = 1,    // the file loads, with warnings or errors found
    kExitCheckActorError = 2,  // the actor publishes an error code for the file
    // `fix` only:
    kExitFixRemaining = 1,  // written, but findings remain that fix cannot repair
    kExitFixRefused = 2,    // nothing written: refused, or the repair failed its verification
    // `convert` and `shift`:
    kExitConvertRefused = 2,  // nothing written: what it cannot read or do for certain, or failed verification
    kExitShiftRefused = 2,
    // `report` only:
    kExitCannotWrite = 73,  // a page could not be written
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

struct FixOptions {
    std::string file;
    std::optional<std::string> output;  // -o OUT
    bool inPlace = false;               // keep the original as FILE.orig
    bool dryRun = false;                // print a diff, write nothing
    bool json = false;
    std::optional<std::string> encoding;  // of an 8-bit file
    bool renumber = false;                // index lines 1, 2, 3, ...
    bool sort = false;                    // blocks by start time (stable)
    bool mergeSameTimes = false;          // captions with the same times become one
    bool subRip = false;                  // read as SubRip whatever the name says (convert has read the content)
};

struct ConvertOptions {
    std::string input;
    std::string output;                   // -o OUT, a .srt or .vtt name
    std::optional<std::string> from;      // --from NAME: the format, when its content does not settle it
    std::optional<std::string> fps;       // of a frame-numbered file
    std::optional<std::string> encoding;  // of an 8-bit file
    bool dryRun = false;                  // verify, write nothing
    bool json = false;
};

struct ShiftOptions {
    std::string file;
    std::optional<std::string> by;        // --by TIME
    std::optional<std::string> fps;       // --fps FROM:TO
    std::vector<std::string> sync;        // --sync A=TIME [B=TIME]
    std::optional<std::string> captions;  // --captions N-M
    bool clip = false;
    std::optional<std::string> output;
    bool inPlace = false;
    bool dryRun = false;
    bool json = false;
    std::optional<std::string> encoding;
};

struct Invocation;

// Runs a command; when memory runs out, says so and gives kExitNoMemory
// instead of aborting.
int WithinMemory(const std::function<int()>& run);

// Hands the memory freed so far back to the system, where the C library
// would keep it for the process (the GNU C library keeps freed small
// blocks): a command that holds a model of a large file calls it once the
// model is freed, so that the next step's peak does not stand on it.
void ReturnFreedMemory();

// The commands as the command table runs them: each reads its own options
// from the command line and calls the function below it.
int PlayCommand(const Invocation& invocation);
int AtCommand(const Invocation& invocation);
int CheckCommand(const Invocation& invocation);
int DescribeCommand(const Invocation& invocation);
int CueCommand(const Invocation& invocation);
int CuesCommand(const Invocation& invocation);
int FixCommand(const Invocation& invocation);
int ConvertCommand(const Invocation& invocation);
int ShiftCommand(const Invocation& invocation);
int ReportCommand(const Invocation& invocation);

int PrintDeclaration(const CommonOptions& common);
// Diagnoses a SubRip file: what the actor publishes for it and every
// problem that changes what the show displays.
int Check(const CommonOptions& common, const CheckOptions& options);
int Play(const CommonOptions& common, const PlayOptions& options);
// Repairs a SubRip file with the edits of its diagnosis, verified through
// the module before anything is written.
int Fix(const CommonOptions& common, const FixOptions& options);
// A file of another format as SubRip, verified through the module before
// it is written.
int Convert(const CommonOptions& common, const ConvertOptions& options);
// A SubRip file's captions moved in time, verified likewise.
int Shift(const CommonOptions& common, const ShiftOptions& options);
int At(const CommonOptions& common, const std::string& file, const std::vector<double>& times);
// The cue actor: the outputs for each cue number in turn, and the cue sheet.
int Cue(const CommonOptions& common, const std::string& file, const std::vector<int64_t>& cues);
int Cues(const CommonOptions& common, const std::string& file, bool json);

}  // namespace cli
