// Counts every allocation of the program, so that a test can see whether an
// operation leaves memory behind. Runs as its own program: the counting
// operators replace the global ones for everything linked into it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleParserFactory.h"
#include "tests/subtitles/TempDir.h"

namespace {
std::atomic<long> gLiveBlocks{0};
}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    ++gLiveBlocks;
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    --gLiveBlocks;
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

TEST(ParserMemoryTest, DeletingTheParserFreesItsItems) {
    std::string file;
    for (int i = 1; i <= 50; ++i) {
        file += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nA caption long enough to need its own block\n\n";
    }
    TempDir dir;
    const std::string name = dir.write("many.srt", file);

    const long before = gLiveBlocks.load();
    SubtitleParserFactory* factory = new SubtitleParserFactory(name);
    SubtitleParser* parser = factory->getParser();
    delete factory;
    const std::size_t count = parser->getSubtitles().size();
    // Each item is one block, and each caption of that length another.
    const long whileLoaded = gLiveBlocks.load();
    delete parser;
    const long after = gLiveBlocks.load();

    EXPECT_EQ(count, 50u);
    EXPECT_GE(whileLoaded - before, 100);
    EXPECT_EQ(after, before);
}

TEST(ParserMemoryTest, FailedGetParserLeavesNothingBehind) {
    const long before = gLiveBlocks.load();
    {
        SubtitleParserFactory factory("movie.vtt");
        testing::internal::CaptureStdout();
        EXPECT_THROW(factory.getParser(), std::exception);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(gLiveBlocks.load(), before);
}

}  // namespace
