// The read step of every command that writes a file the show then loads
// (`fix`, `convert`, `shift`), and of `check`: the module must load, the
// file is found as the host finds it and opened as the module opens it,
// and bytes that hold no text are refused. Each refusal is worded for the
// user in `problem`, the same way for every command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/LineMap.h"
#include "cli/Commands.h"

namespace cli {

// Why a file was not read, in words: "x.srt is a folder, not a file", ...
// `error` is the system's error number of an Unreadable outcome.
std::string ReadProblem(const std::string& path, check::ReadOutcome outcome, int error);

// What the bytes hold when they hold no caption text at all: "the file is
// empty (0 bytes)", "the file holds only a byte-order mark", "the file
// holds only blank lines", "the file is not a subtitle file: it holds
// binary data"; "" for a file of text.
std::string ContentProblem(std::string_view bytes);

// A file in which the block rule finds no caption, as `check` and `fix` say it.
inline constexpr std::string_view kNoCaptionBlock =
    "no caption block found: no line of digits followed by a timing line \"hh:mm:ss,mmm --> hh:mm:ss,mmm\"";

// "" when the module accepts the name; otherwise why it refuses it.
std::string NameProblem(const std::string& path);

// The first step of every command that writes a file: the module must load
// before anything else is done, and a relative `file` is found as the host
// finds it, against --folder. Gives the resolved path, or nothing after
// saying on standard error why the module does not load (the caller exits
// with kExitModuleMissing).
std::optional<std::string> ResolveThroughModule(const CommonOptions& common, const std::string& file);

// The read step: the file's bytes, opened as the module opens it (no wait on
// a pipe or a device, the kind told from the open descriptor), refused with
// `problem` set for a name the module refuses, anything but a readable file,
// and bytes that hold no text.
bool ReadInput(const std::string& path, std::string& bytes, std::string& problem);

}  // namespace cli
