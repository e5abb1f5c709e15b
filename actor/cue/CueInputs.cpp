// The two inputs: 'cue' records the caption to show; 'srt file' resolves the
// path and loads the whole file as every actor does (actor/common/Loading.h),
// and also keeps each caption's index line for 'number'.
#include <string>

#include "actor/cue/CueActorData.h"
#include "actor/cue/CueCallbacks.h"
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

void LoadFile(HostCallbacks* host, CueActorData* data, const char* path) {
    LoadedFile loaded = LoadSubtitleFile(path);
    if (loaded.error == kErrorNone) {
        try {
            data->mNumbers = ReadNumbers(*loaded.parser, loaded.items->size());
        } catch (...) {
            loaded.error = kErrorReading;
        }
    }
    if (loaded.error != kErrorNone) {
        data->mError = loaded.error;
        EmptyOutputs(host, data->mActorInfo);
        return;
    }
    data->mParser = loaded.parser.release();
    data->mSubtitles = loaded.items.release();
    data->mSubtitleCount = data->mSubtitles->size();
    // The cue stays; the next message shows it from the new file.
    data->mLastCue = kNoCue;
    data->mError = kErrorNone;
}

void SetFile(HostCallbacks* host, CueActorData* data, const Value* inNewValue) {
    if (inNewValue->type != kStringType || inNewValue->u.str == nullptr) return;
    StoreFilePath(host, kActorName, inNewValue, data->mFilePath);
    char resolved[kResolvedPathSize];
    ResolvePath(host, data->mActorInfo->mActorRef, data->mFilePath, resolved);
    ReleaseLoadedFile(data);
    LoadFile(host, data, resolved);
}

}  // namespace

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
