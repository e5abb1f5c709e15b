// Loading a subtitle file for an actor's 'srt file' input: keeping the path
// as given, resolving it against the host document's folder, and reading
// and parsing the whole file. Every actor of the plug-ins loads its files
// through these functions; each keeps the result in its own record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>

#include "actor/common/Codes.h"
#include "host/TolvaneHost.h"
#include "subtitles/SubtitleFile.h"

namespace cuewright {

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

// The error code published for a load that failed: the one place where the
// subtitle classes' failure becomes a code (1, 3 or 4).
int32_t ErrorCodeFor(subtitles::LoadFailure failure);

// Loads the resolved path (subtitles::LoadedSubtitles::load) and hands the
// value to `keep(LoadedSubtitles&&)`, which puts it into the actor's record.
// Returns the error code: kErrorNone once `keep` has returned. No exception
// leaves it.
template <class Keep>
int32_t LoadSubtitleFile(const char* path, subtitles::IndexLines indexLines, subtitles::Timeline timeline, Keep keep) {
    try {
        subtitles::LoadOutcome outcome = subtitles::LoadedSubtitles::load(path, indexLines, timeline);
        if (const auto* failure = std::get_if<subtitles::LoadFailure>(&outcome)) return ErrorCodeFor(*failure);
        keep(std::get<subtitles::LoadedSubtitles>(std::move(outcome)));
        return kErrorNone;
    } catch (...) {
        // The host must never see an exception, and a load fails with code
        // 4 whatever was thrown (memory exhausted while the record takes the
        // value, above all): every kind is caught here, at the host's border.
        return kErrorReading;
    }
}

}  // namespace cuewright
