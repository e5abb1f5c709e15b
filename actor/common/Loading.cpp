#include "actor/common/Loading.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "actor/common/Codes.h"
#include "platform/Platform.h"
#include "subtitles/SubtitleParserFactory.h"

namespace cuewright CUEWRIGHT_INTERNAL {

void StoreFilePath(HostCallbacks* host, const char* actorName, const Value* inNewValue,
                   char (&filePath)[kFilePathSize]) {
    const char* chars = inNewValue->u.str->strData;
    if (std::strlen(chars) + 1 > sizeof(filePath)) {
        host->mAssertFailed("strlen(inNewValue->u.str->strData)+1 <= sizeof(info->mFilePath)", actorName, 552);
    }
    std::strncpy(filePath, chars, sizeof(filePath));
    filePath[sizeof(filePath) - 1] = '\0';
}

void ResolvePath(HostCallbacks* host, ActorRef actor, const char (&filePath)[kFilePathSize],
                 char (&resolved)[kResolvedPathSize]) {
    char folder[kResolvedPathSize] = {};
    bool haveFolder = host->mGetDocumentFolderPath(actor, kResolvedPathSize, folder);
    folder[kResolvedPathSize - 1] = '\0';
    if (!haveFolder || platform::IsAbsolutePath(filePath)) {
        std::memcpy(resolved, filePath, sizeof(filePath));
        return;
    }
    size_t folderLength = std::strlen(folder);
    size_t pathLength = std::strlen(filePath);
    size_t room = kResolvedPathSize - 1 - folderLength;
    if (pathLength > room) pathLength = room;
    std::memcpy(resolved, folder, folderLength);
    std::memcpy(resolved + folderLength, filePath, pathLength);
    resolved[folderLength + pathLength] = '\0';
}

bool CanOpenForReading(const char* path) {
    const platform::OpenedFile opened = platform::OpenForReading(path, platform::OpenMode::Binary);
    if (opened.file != nullptr) std::fclose(opened.file);
    return opened.kind == platform::FileKind::Regular || opened.kind == platform::FileKind::Folder;
}

LoadedFile LoadSubtitleFile(const char* path) {
    if (!CanOpenForReading(path)) return {kErrorFileNotFound, nullptr, nullptr};
    try {
        SubtitleParserFactory factory{std::string(path)};
        std::unique_ptr<SubtitleParser> parser(factory.getParser());
        std::vector<SubtitleItem*> items = parser->getSubtitles();
        if (items.empty()) return {kErrorNoCaptions, nullptr, nullptr};
        // The vector is made before the record takes the parser, so the two
        // are always replaced together.
        auto copy = std::make_unique<std::vector<SubtitleItem*>>(std::move(items));
        return {kErrorNone, std::move(parser), std::move(copy)};
    } catch (...) {
        return {kErrorReading, nullptr, nullptr};
    }
}

}  // namespace cuewright
