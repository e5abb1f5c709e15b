// One actor instance in the stand-in host, driven the way the host would
// drive it, with the tool's view of what changed at the outputs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actor/Properties.h"
#include "simhost/SimHost.h"

namespace cli {

struct OutputChange {
    uint32_t output;   // 1 'text', 2 'count', 3 'error'
    std::string text;  // for 'text'
    int64_t number;    // for 'count' and 'error'
};

class Session {
public:
    // Loads the module (throws simhost::ModuleError), creates and activates
    // one instance. A document folder, when given, is what the host reports
    // as the folder of the open document.
    Session(const std::string& modulePath, const std::optional<std::string>& documentFolder);
    ~Session();

    // Sets the 'srt file' input; returns whatever the module printed.
    std::string setFile(const std::string& path);
    void setTime(double seconds);
    // An integer at input `index` (the cue actor's 'cue').
    void setInteger(uint16_t index, int64_t number);
    // Delivers one message and returns the output writes made since the last
    // one, in order. The host's log is cleared on the way: memory stays flat
    // however many messages a session delivers.
    std::vector<OutputChange> message();

    // The name the actor's own display callback gives an error code shown
    // at `errorOutput` (Cuewright's 'error' unless told otherwise).
    std::string errorName(int64_t code, uint32_t errorOutput = cuewright::kOutputError);

    std::string text() const;
    int64_t count() const;
    int64_t error() const;
    // Output `index` of any actor: its text ("" when it holds none), or its
    // integer (0 when it holds none).
    std::string outputText(uint32_t index) const;
    int64_t outputNumber(uint32_t index) const;

    // The path the host and the actor would open for `path`.
    std::string resolve(const std::string& path) const;

    // For driving the instance directly (the check's playback).
    simhost::Host& host() { return mHost; }
    simhost::Instance& instance() { return mInstance; }

private:
    simhost::Host mHost;
    simhost::Module mModule;
    simhost::Instance mInstance;
    std::optional<std::string> mFolder;
};

// A session on the module, or null after telling the user on standard error
// why the module cannot be loaded.
std::unique_ptr<Session> OpenSession(const std::string& modulePath, const std::optional<std::string>& folder);

// For a command whose process ends once it returns: the session is left to
// the system, which takes back the whole process at once, instead of being
// torn down piece by piece (the instance deactivated, the module's items
// freed one by one, the module unloaded). A build with the sanitizers
// (CUEWRIGHT_FREES_AT_EXIT) tears it down, so that a leak stays visible.
void LeaveForExit(std::unique_ptr<Session> session);

// Prints the file loaded (and where it resolved to) and what the module
// printed while loading it.
void PrintLoad(Session& session, const std::string& file, const std::string& printed);

// The document folder as the host reports it: ending in a separator.
std::string AsDocumentFolder(std::string folder);

// The text the actor publishes for a SubRip caption's raw text: the SubRip
// row's presentation rule (tags removed, line breaks made the platform's).
std::string PublishedText(const std::string& raw);

// Caption lines of a published text (split at the platform's separator).
std::vector<std::string> CaptionLines(const std::string& text);

}  // namespace cli
