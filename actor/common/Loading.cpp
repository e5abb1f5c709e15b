/*
 * Turns the file input's text into a path to open, and a load failure into an error code. The
 * input callback stores the text first and resolves the stored copy, so a path cut while storing
 * is also the one opened.
 */
#include "actor/common/Loading.h"

#include <cstring>

#include "platform/Platform.h"

namespace cuewright {

void StoreFilePath(HostCallbacks* host, const char* actorName, const Value* inNewValue,
                   char (&filePath)[kFilePathSize]) {
    const char* chars = inNewValue->u.str->strData;
    if (std::strlen(chars) + 1 > sizeof(filePath)) {
        host->mAssertFailed("strlen(inNewValue->u.str->strData)+1 <= sizeof(info->mFilePath)", actorName, 552);
    }
    // The report does not stop the copy: 600 characters are reported, then cut to 511. When
    // strncpy fills the array it adds no NUL, hence the next line.
    std::strncpy(filePath, chars, sizeof(filePath));
    filePath[sizeof(filePath) - 1] = '\0';
}

void ResolvePath(HostCallbacks* host, ActorRef actor, const char (&filePath)[kFilePathSize],
                 char (&resolved)[kResolvedPathSize]) {
    char folder[kResolvedPathSize] = {};
    bool haveFolder = host->mGetDocumentFolderPath(actor, kResolvedPathSize, folder);
    // Bounds the strlen below, so folderLength stays under kResolvedPathSize and room cannot wrap
    // around.
    folder[kResolvedPathSize - 1] = '\0';
    if (!haveFolder || platform::IsAbsolutePath(filePath)) {
        std::memcpy(resolved, filePath, sizeof(filePath));
        return;
    }
    size_t folderLength = std::strlen(folder);
    size_t pathLength = std::strlen(filePath);
    size_t room = kResolvedPathSize - 1 - folderLength;
    if (pathLength > room) pathLength = room;
    // No separator is inserted: "/a/" and "b.srt" give "/a/b.srt", so the folder must end with its
    // own.
    std::memcpy(resolved, folder, folderLength);
    std::memcpy(resolved + folderLength, filePath, pathLength);
    resolved[folderLength + pathLength] = '\0';
}

int32_t ErrorCodeFor(subtitles::LoadFailure failure) {
    switch (failure) {
        // A pipe or a device would keep the load, and the host, waiting: it
        // counts as a file that cannot be opened.
        case subtitles::LoadFailure::Unopenable:
        case subtitles::LoadFailure::NotAFile:
            return kErrorFileNotFound;
        case subtitles::LoadFailure::NoCaptions:
            return kErrorNoCaptions;
        case subtitles::LoadFailure::NoFormat:
        case subtitles::LoadFailure::Refused:
        case subtitles::LoadFailure::OutOfMemory:
            break;
    }
    return kErrorReading;
}

}  // namespace cuewright
