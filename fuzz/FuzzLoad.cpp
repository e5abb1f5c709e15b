// File bytes to items, through the loading path the actor uses: the bytes go
// to a file, then SubtitleParserFactory, getParser and getSubtitles. Inputs
// small enough for the regular-expression reference (under 2 KB, no run of
// more than 200 digits: it recurses once per digit) are compared with it:
// the same text from getFileData as from the reference line reader, and the
// same items, byte for byte.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/Reference.h"
#include "subtitles/SubtitleItem.h"
#include "subtitles/SubtitleParserFactory.h"

namespace {

constexpr size_t kOracleMaxSize = 2048;
constexpr size_t kOracleMaxDigitRun = 200;
// The shortest block start: one index digit, its LF and the timing line.
constexpr size_t kShortestBlockHead = 1 + 1 + 29;

bool oracleCanTake(const uint8_t* data, size_t size) {
    if (size >= kOracleMaxSize) return false;
    size_t run = 0;
    for (size_t i = 0; i < size; ++i) {
        run = (data[i] >= '0' && data[i] <= '9') ? run + 1 : 0;
        if (run > kOracleMaxDigitRun) return false;
    }
    return true;
}

std::string describe(long start, long end, const std::string& text) {
    return std::to_string(start) + " --> " + std::to_string(end) + " [" + std::to_string(text.size()) + " bytes]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceStandardOutput();
    static const std::string path = (fuzzsupport::scratchFolder() / "input.srt").string();
    WriteFile(path, data, size);

    SubtitleParserFactory factory{std::string(path)};
    std::unique_ptr<SubtitleParser> parser(factory.getParser());
    const std::vector<SubtitleItem*> items = parser->getSubtitles();
    const std::string text = parser->getFileData();

    FUZZ_CHECK(!text.empty() && text.back() == '\n', "file text must end in LF");
    FUZZ_CHECK(text.size() <= size + 2, "file text longer than the file and its final LFs");
    size_t captionBytes = 0;
    for (const SubtitleItem* item : items) {
        FUZZ_CHECK(item != nullptr, "null item");
        captionBytes += item->getText().size();
    }
    FUZZ_CHECK(captionBytes + items.size() * kShortestBlockHead <= text.size(),
               "items hold more than the text");
    const std::vector<SubtitleItem*> again = parser->getSubtitles();
    FUZZ_CHECK(again == items, "getSubtitles changed between calls");

    if (!oracleCanTake(data, size)) return 0;

    const std::string expectedText = reference::fileData(path);
    FUZZ_CHECK(text == expectedText, "getFileData differs from the line reader");
    const std::vector<oracle::Item> expected = reference::load(expectedText);
    FUZZ_CHECK(items.size() == expected.size(),
               std::to_string(items.size()) + " items, the reference finds " + std::to_string(expected.size()));
    for (size_t k = 0; k < items.size(); ++k) {
        const SubtitleItem& got = *items[k];
        const oracle::Item& want = expected[k];
        const std::string gotText = got.getText();
        FUZZ_CHECK(got.getStartTime() == want.start && got.getEndTime() == want.end && gotText == want.text,
                   "item " + std::to_string(k) + ": " + describe(got.getStartTime(), got.getEndTime(), gotText) +
                       ", the reference has " + describe(want.start, want.end, want.text));
    }
    return 0;
}
