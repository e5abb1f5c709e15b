// The two inputs: 'cue' records the caption to show; 'srt file' resolves the
// path, loads the whole file as every actor does (actor/common/Loading.h),
// also keeps each caption's index line for 'number', and starts watching
// the file (CueWatch.h).
#include <string>

#include "actor/cue/CueActorData.h"
#include "actor/cue/CueCallbacks.h"
#include "actor/cue/CueWatch.h"
#include "subtitles/SubRipScanner.h"

namespace cuewright::cue {

namespace {

// The digits of an index line as a number; a run too long for 64 bits gives
// the largest one.
int64_t IndexNumber(std::string_view digits) {
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    int64_t number = 0;
    for (char digit : digits) {
        const int value = digit - '0';
        if (number > (kLargest - value) / 10) return kLargest;
        number = number * 10 + value;
    }
    return number;
}

// The index line of each caption, in file order: the loader makes one
// caption of every block it finds, and so does this scan of the same text.
std::vector<int64_t>* ReadNumbers(SubtitleParser& parser, size_t count) {
    const std::string text = parser.getFileData();
    auto numbers = std::make_unique<std::vector<int64_t>>();
    numbers->reserve(count);
    subrip::ForEachBlock(text, [&](const subrip::Block& block) {
        if (numbers->size() < count) {
            numbers->push_back(IndexNumber(std::string_view(text).substr(block.begin, block.lineFeed - block.begin)));
        }
    });
    // A file changed between the two readings: its missing numbers show 0.
    numbers->resize(count, 0);
    return numbers.release();
}

void SetFile(HostCallbacks* host, CueActorData* data, const Value* inNewValue) {
    if (inNewValue->type != kStringType || inNewValue->u.str == nullptr) return;
    StoreFilePath(host, kActorName, inNewValue, data->mFilePath);
    char resolved[kResolvedPathSize];
    ResolvePath(host, data->mActorInfo->mActorRef, data->mFilePath, resolved);
    ReleaseLoadedFile(data);
    // The stamp is taken before the read: a save that lands during it is
    // seen as a change afterwards.
    const platform::FileStamp stamp = platform::StampOf(resolved);
    CueFile file = ReadCueFile(resolved);
    StartWatching(data, resolved, file.error == kErrorFileNotFound ? platform::FileStamp{} : stamp);
    if (file.error != kErrorNone) {
        data->mError = file.error;
        EmptyOutputs(host, data->mActorInfo);
        return;
    }
    TakeCueFile(data, std::move(file));
}

}  // namespace

CueFile ReadCueFile(const char* path) {
    CueFile file{kErrorNone, LoadSubtitleFile(path), nullptr};
    if (file.loaded.error == kErrorNone) {
        try {
            file.numbers.reset(ReadNumbers(*file.loaded.parser, file.loaded.items->size()));
        } catch (...) {
            file.loaded.error = kErrorReading;
        }
    }
    file.error = file.loaded.error;
    return file;
}

void TakeCueFile(CueActorData* data, CueFile&& file) {
    ReleaseLoadedFile(data);
    data->mParser = file.loaded.parser.release();
    data->mSubtitles = file.loaded.items.release();
    data->mNumbers = file.numbers.release();
    data->mSubtitleCount = data->mSubtitles->size();
    // The cue stays; the next evaluation shows it from the new file.
    data->mLastCue = kNoCue;
    data->mError = kErrorNone;
}

void HandlePropertyChangeValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint16_t inPropertyIndex,
                               Value* /*inOldValue*/, Value* inNewValue, uint8_t /*inFirstTime*/) {
    CueActorData* data = CueData(ioActorInfo);
    if (data == nullptr || inNewValue == nullptr) return;
    switch (inPropertyIndex) {
        case kInputCue:
            // Only an integer is a cue; every negative one shows nothing.
            if (inNewValue->type == kIntegerType) data->mCue = inNewValue->u.ivalue < 0 ? -1 : inNewValue->u.ivalue;
            break;
        case kInputSrtFile:
            SetFile(Host(ioParams), data, inNewValue);
            break;
        default:
            break;
    }
}

}  // namespace cuewright::cue
