// The two inputs: 'time' records the time; 'srt file' resolves the path
// against the document folder and loads the whole file, synchronously.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor/ActorCallbacks.h"
#include "actor/SubtitleActorData.h"
#include "platform/Platform.h"
#include "subtitles/SubtitleParserFactory.h"

namespace {

using cuewright::kInputSrtFile;
using cuewright::kInputTime;

constexpr size_t kResolvedPathSize = 1024;

// The path to open: mFilePath itself when it is absolute or the host has no
// document folder, else the folder (which ends in a separator) directly
// followed by mFilePath, cut to 1023 characters.
void ResolvePath(HostCallbacks* host, const SubtitleActorData* data, char (&resolved)[kResolvedPathSize]) {
    char folder[kResolvedPathSize] = {};
    bool haveFolder = host->mGetDocumentFolderPath(data->mActorInfo->mActorRef, kResolvedPathSize, folder);
    folder[kResolvedPathSize - 1] = '\0';
    if (!haveFolder || platform::IsAbsolutePath(data->mFilePath)) {
        std::memcpy(resolved, data->mFilePath, sizeof(data->mFilePath));
        return;
    }
    size_t folderLength = std::strlen(folder);
    size_t pathLength = std::strlen(data->mFilePath);
    size_t room = kResolvedPathSize - 1 - folderLength;
    if (pathLength > room) pathLength = room;
    std::memcpy(resolved, folder, folderLength);
    std::memcpy(resolved + folderLength, data->mFilePath, pathLength);
    resolved[folderLength + pathLength] = '\0';
}

// A pipe or a device named as the file would keep the load, and the host,
// waiting: it counts as a file that cannot be opened. A folder passes here
// (on POSIX systems it opens) and reads as an empty file. The path is looked
// at once; should it change before the parser opens it, the parser refuses
// what it then finds (code 4).
bool CanOpenForReading(const char* path) {
    const platform::OpenedFile opened = platform::OpenForReading(path, platform::OpenMode::Binary);
    if (opened.file != nullptr) std::fclose(opened.file);
    return opened.kind == platform::FileKind::Regular || opened.kind == platform::FileKind::Folder;
}

void LoadFile(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, SubtitleActorData* data, const char* path) {
    if (!CanOpenForReading(path)) {
        data->mError = cuewright::kErrorFileNotFound;
        InvalidateOutput(ioParams, ioActorInfo);
        return;
    }
    try {
        SubtitleParserFactory factory{std::string(path)};
        std::unique_ptr<SubtitleParser> parser(factory.getParser());
        std::vector<SubtitleItem*> items = parser->getSubtitles();
        if (items.empty()) {
            data->mError = cuewright::kErrorNoCaptions;
            InvalidateOutput(ioParams, ioActorInfo);
            return;
        }
        // The vector is made before the record takes the parser, so the two
        // are always replaced together.
        auto* copy = new std::vector<SubtitleItem*>(items);
        data->mParser = parser.release();
        data->mSubtitles = copy;
        data->mSubtitleCount = copy->size();
        data->mCurrentIndex = 0;
        data->mCurrentItem = copy->front();
        data->mLastTime = -1.0f;
        data->mError = cuewright::kErrorNone;
    } catch (...) {
        data->mError = cuewright::kErrorReading;
        InvalidateOutput(ioParams, ioActorInfo);
    }
}

void SetFile(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, SubtitleActorData* data, const Value* inNewValue) {
    if (inNewValue->type != kStringType || inNewValue->u.str == nullptr) return;
    HostCallbacks* host = Host(ioParams);
    const char* chars = inNewValue->u.str->strData;
    if (std::strlen(chars) + 1 > sizeof(data->mFilePath)) {
        host->mAssertFailed("strlen(inNewValue->u.str->strData)+1 <= sizeof(info->mFilePath)", kActorName, 552);
    }
    std::strncpy(data->mFilePath, chars, sizeof(data->mFilePath));
    data->mFilePath[sizeof(data->mFilePath) - 1] = '\0';

    char resolved[kResolvedPathSize];
    ResolvePath(host, data, resolved);
    ReleaseLoadedFile(data);
    LoadFile(ioParams, ioActorInfo, data, resolved);
}

}  // namespace

void HandlePropertyChangeValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint16_t inPropertyIndex,
                               Value* /*inOldValue*/, Value* inNewValue, uint8_t /*inFirstTime*/) {
    SubtitleActorData* data = ActorData(ioActorInfo);
    if (data == nullptr || inNewValue == nullptr) return;
    switch (inPropertyIndex) {
        case kInputTime: {
            int32_t ignored = 0;
            float seconds = data->mTime;
            Host(ioParams)->mTimecodeToSeconds(ioActorInfo, 0, inNewValue->u.timecode, &ignored, 0, 0, &seconds);
            data->mTime = seconds;
            break;
        }
        case kInputSrtFile:
            SetFile(ioParams, ioActorInfo, data, inNewValue);
            break;
        default:
            break;
    }
}

void InvalidateOutput(TolvaneParameters* ioParams, ActorInfo* ioActorInfo) {
    SubtitleActorData* data = ActorData(ioActorInfo);
    if (data == nullptr || data->mLastText == nullptr || data->mLastText->empty()) return;
    HostCallbacks* host = Host(ioParams);
    Value value{};
    value.type = kStringType;
    host->mMakeStringValue("", &value);
    host->mSetOutputPropertyValue(ioActorInfo->mActorRef, cuewright::kOutputText, &value);
    host->mReleaseValue(&value);
    // The host may have deactivated the instance, which frees the remembered
    // text, or disposed of it, from inside one of those calls.
    data = ActorData(ioActorInfo);
    if (data != nullptr && data->mLastText != nullptr) data->mLastText->clear();
}
