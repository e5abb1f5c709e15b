// Loading a subtitle file for an actor's 'srt file' input: keeping the path
// as given, resolving it against the host document's folder, and reading
// and parsing the whole file. Every actor of the plug-ins loads its files
// through these functions; each keeps the result in its own record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "actor/common/Internal.h"
#include "host/TolvaneHost.h"
#include "subtitles/SubtitleParser.h"

namespace cuewright CUEWRIGHT_INTERNAL {

// The 'srt file' path as the record keeps it, with its NUL.
constexpr size_t kFilePathSize = 512;
// The path to open, with its NUL.
constexpr size_t kResolvedPathSize = 1024;

// Copies the characters of a string value into `filePath`, cut to 511
// bytes; a longer path is reported through AssertFailed with `actorName`
// first, and the cut path is kept.
void StoreFilePath(HostCallbacks* host, const char* actorName, const Value* inNewValue,
                   char (&filePath)[kFilePathSize]);

// The path to open: `filePath` itself when it is absolute or the host has no
// document folder, else the folder (which ends in a separator) directly
// followed by `filePath`, cut to 1023 characters.
void ResolvePath(HostCallbacks* host, ActorRef actor, const char (&filePath)[kFilePathSize],
                 char (&resolved)[kResolvedPathSize]);

// What loading one file gave: on success (kErrorNone) the parser, which owns
// the items, and a copy of its item list; otherwise the error code and
// neither.
struct LoadedFile {
    int32_t error;
    std::unique_ptr<SubtitleParser> parser;
    std::unique_ptr<std::vector<SubtitleItem*>> items;
};

// Opens the resolved path once and reads and parses the file it opened. A
// path that does not open is code 1; so is a pipe or a device, which would
// keep the load, and the host, waiting. A folder opens on POSIX systems and
// reads as an empty file. No exception leaves it: every failure becomes an
// error code.
LoadedFile LoadSubtitleFile(const char* path);

}  // namespace cuewright
