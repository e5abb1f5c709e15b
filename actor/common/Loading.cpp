#include "actor/common/Loading.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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

LoadedFile LoadSubtitleFile(const char* path) {
    // One open: the file found there is the file read, so a path that
    // changes during the load gives what one of its states gives.
    platform::OpenedFile opened = platform::OpenForReading(path, platform::OpenMode::Text);
    if (opened.kind != platform::FileKind::Regular && opened.kind != platform::FileKind::Folder) {
        return {kErrorFileNotFound, nullptr, nullptr};
    }
    try {
        std::string name(path);
        SubtitleParserFactory factory{std::move(name), std::exchange(opened, platform::OpenedFile{})};
        std::unique_ptr<SubtitleParser> parser(factory.getParser());
        std::vector<SubtitleItem*> items = parser->getSubtitles();
        if (items.empty()) return {kErrorNoCaptions, nullptr, nullptr};
        // The vector is made before the record takes the parser, so the two
        // are always replaced together.
        auto copy = std::make_unique<std::vector<SubtitleItem*>>(std::move(items));
        return {kErrorNone, std::move(parser), std::move(copy)};
    } catch (...) {
        if (opened.file != nullptr) std::fclose(opened.file);  // memory ran out before the factory took it
        return {kErrorReading, nullptr, nullptr};
    }
}

}  // namespace cuewright
