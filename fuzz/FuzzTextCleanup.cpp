// Caption clean-up on arbitrary bytes: PrepareLineEndings, RemoveTags and
// SkipTag against the byte-by-byte model, and the properties every result
// must have whatever the model says: no NUL, nothing from past the input's
// first NUL, never longer than the input (RemoveTags; PrepareLineEndings
// only grows by the wider separator on Windows).
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz/CleanupModel.h"
#include "fuzz/FuzzSupport.h"
#include "subtitles/TextCleanup.h"

namespace {

// Every byte of `part`, in order, is a byte of `whole`.
bool IsSubsequence(const std::string& part, const std::string& whole) {
    size_t at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string::npos) return false;
        ++at;
    }
    return true;
}

void CheckSkipTagEverywhere(const std::string& input) {
    const char* begin = input.data();
    const size_t size = input.size();
    for (size_t pos = 0; pos < size; ++pos) {
        if (input[pos] != '<' && input[pos] != '{') continue;
        // The remaining count may reach past a NUL here: SkipTag must stop
        // its scan there.
        for (const char* name : fuzzsupport::cleanupmodel::kTagNames) {
            const char* cursor = begin + pos;
            size_t remaining = size - pos;
            size_t expectedNext = 0;
            const bool expected = fuzzsupport::cleanupmodel::SkipTag(name, begin, pos, size - pos, &expectedNext);
            const bool got = SkipTag(name, &cursor, &remaining);
            FUZZ_CHECK(got == expected, std::string("SkipTag result for ") + name);
            const size_t moved = static_cast<size_t>(cursor - (begin + pos));
            FUZZ_CHECK(moved == (size - pos) - remaining, "cursor and count moved apart");
            if (got) {
                FUZZ_CHECK(pos + moved == expectedNext, std::string("SkipTag end for ") + name);
                FUZZ_CHECK(moved >= 2 && pos + moved <= size, "SkipTag moved outside the text");
            } else {
                FUZZ_CHECK(moved == 0, "SkipTag moved although it returned false");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string prefix = fuzzsupport::cleanupmodel::UntilNul(input);
    const size_t lineFeeds = static_cast<size_t>(std::count(prefix.begin(), prefix.end(), '\n'));

    const std::string lines = PrepareLineEndings(input);
    FUZZ_CHECK(lines == fuzzsupport::cleanupmodel::PrepareLineEndings(input),
               "PrepareLineEndings differs from the model");
    FUZZ_CHECK(lines.find('\0') == std::string::npos, "NUL in the PrepareLineEndings result");
    // Each separator stands for at least one LF of the input.
    FUZZ_CHECK(lines.size() <= prefix.size() + lineFeeds * (fuzzsupport::cleanupmodel::kLineSeparatorLength - 1),
               "PrepareLineEndings result too long");

    const std::string stripped = RemoveTags(input);
    FUZZ_CHECK(stripped == fuzzsupport::cleanupmodel::RemoveTags(input), "RemoveTags differs from the model");
    FUZZ_CHECK(stripped.size() <= prefix.size(), "RemoveTags result longer than the input");
    FUZZ_CHECK(IsSubsequence(stripped, prefix), "RemoveTags made up bytes");

    const std::string published = SubRipShownText(input);
    FUZZ_CHECK(published == fuzzsupport::cleanupmodel::ShownTextModel(input), "the shown text differs from the model");
    FUZZ_CHECK(published.size() <= lines.size(), "RemoveTags result longer than its input");

    if (size <= 4096) CheckSkipTagEverywhere(input);
    return 0;
}
