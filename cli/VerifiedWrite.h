// The write step of every command that writes a file the show then loads:
// never over the input unless asked, atomically, with the replaced file's
// permissions, and only once the verify step has proven the bytes as they
// stand in the file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cli/JsonWriter.h"

namespace cli {

struct WriteRequest {
    // The file to write; "" to write none (the result goes elsewhere, or
    // nowhere): the result is then verified in the system's temporary folder.
    std::string target;
    // The target is the input: keep its bytes as `target`.orig, and write
    // nothing at all when `bytes` equal `originalBytes`.
    bool inPlace = false;
    std::string_view originalBytes;
    bool dryRun = false;  // verify, but write nothing
    // The ending of the format written (.srt, .vtt): without a target, or
    // with one whose name the module reads as no format, the result is
    // verified under a name with it, as the module chooses the format by
    // the name.
    std::string_view suffix = ".srt";
};

// Why a target the result is written to, in the format of name ending
// `written` (.srt, .vtt), would load as the other format, by its name; ""
// when it loads as written, or its name is of no format.
std::string TargetFormatProblem(std::string_view target, std::string_view written);

// The write step: writes `bytes` to a temporary file beside the target
// (beside the file a symbolic link names, which is the one replaced: the
// link stays), has `verify` prove that file, then renames it into place
// with the replaced file's permissions. Nothing is left behind on failure.
// `written` is the path written ("" for none).
bool WriteVerified(const WriteRequest& request, const std::string& bytes,
                   const std::function<bool(const std::string& path, std::string& problem)>& verify,
                   std::string& written, std::string& problem);
// The same for bytes the caller needs no more once they are written: they
// are freed before `verify` runs (but for an in-place write, which compares
// them with the original), so that the proof does not hold them too.
bool WriteVerified(const WriteRequest& request, std::string&& bytes,
                   const std::function<bool(const std::string& path, std::string& problem)>& verify,
                   std::string& written, std::string& problem);

// The "written" member of the JSON document of every command that writes a
// file: the path WriteVerified gave, or null when nothing was written.
void WrittenJson(JsonWriter& json, const std::string& written);

}  // namespace cli
