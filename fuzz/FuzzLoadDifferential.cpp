// File bytes to items, through the loading path the actor uses (the bytes go
// to a file, then SubtitleParserFactory, getParser and getSubtitles),
// compared with the regular-expression reference: the same text from
// getFileData as from the reference line reader, and the same items, byte
// for byte. The reference is slow and recurses once per digit of a run, so
// the target takes only small inputs (under 2 KB, no run of more than 200
// digits) and turns the others away; fuzz_load covers any size without it.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/Reference.h"
#include "subtitles/SubtitleFile.h"
#include "subtitles/SubtitleItem.h"

namespace {

constexpr size_t kOracleMaxSize = 2048;
constexpr size_t kOracleMaxDigitRun = 200;

bool OracleCanTake(const uint8_t* data, size_t size) {
    if (size >= kOracleMaxSize) return false;
    size_t run = 0;
    for (size_t i = 0; i < size; ++i) {
        run = (data[i] >= '0' && data[i] <= '9') ? run + 1 : 0;
        if (run > kOracleMaxDigitRun) return false;
    }
    return true;
}

std::string Describe(long start, long end, const std::string& text) {
    return std::to_string(start) + " --> " + std::to_string(end) + " [" + std::to_string(text.size()) + " bytes]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Not kept in the corpus.
    if (!OracleCanTake(data, size)) return -1;
    const std::string& path = fuzzsupport::InputAsFile(data, size);

    SubtitleParserFactory factory{std::string(path)};
    std::unique_ptr<SubtitleParser> parser(factory.getParser());
    const std::vector<SubtitleItem*> items = parser->getSubtitles();
    const std::string text = parser->getFileData();

    const std::string expectedText = fuzzsupport::reference::FileData(path);
    FUZZ_CHECK(text == expectedText, "getFileData differs from the line reader");
    const std::vector<testsupport::oracle::Item> expected = fuzzsupport::reference::Load(expectedText);
    FUZZ_CHECK(items.size() == expected.size(),
               std::to_string(items.size()) + " items, the reference finds " + std::to_string(expected.size()));
    for (size_t k = 0; k < items.size(); ++k) {
        const SubtitleItem& got = *items[k];
        const testsupport::oracle::Item& want = expected[k];
        const std::string gotText = got.getText();
        FUZZ_CHECK(got.getStartTime() == want.start && got.getEndTime() == want.end && gotText == want.text,
                   "item " + std::to_string(k) + ": " + Describe(got.getStartTime(), got.getEndTime(), gotText) +
                       ", the reference has " + Describe(want.start, want.end, want.text));
    }
    return 0;
}
