// Counts every allocation of the program, so that a test can see whether an
// operation leaves memory behind. Runs as its own program: the counting
// operators (testing/AllocationCounter) replace the global ones for
// everything linked into it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleParserFactory.h"
#include "testing/AllocationCounter.h"
#include "testing/TempDir.h"

namespace {

TEST(ParserMemoryTest, DeletingTheParserFreesItsItems) {
    std::string file;
    for (int i = 1; i <= 50; ++i) {
        file += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nA caption long enough to need its own block\n\n";
    }
    TempDir dir;
    const std::string name = dir.write("many.srt", file);

    const int64_t before = alloccount::liveBlocks();
    SubtitleParserFactory* factory = new SubtitleParserFactory(name);
    SubtitleParser* parser = factory->getParser();
    delete factory;
    const std::size_t count = parser->getSubtitles().size();
    // Each item is one block, and each caption of that length another.
    const int64_t whileLoaded = alloccount::liveBlocks();
    delete parser;
    const int64_t after = alloccount::liveBlocks();

    EXPECT_EQ(count, 50u);
    EXPECT_GE(whileLoaded - before, 100);
    EXPECT_EQ(after, before);
}

TEST(ParserMemoryTest, FailedGetParserLeavesNothingBehind) {
    const int64_t before = alloccount::liveBlocks();
    {
        SubtitleParserFactory factory("movie.vtt");
        testing::internal::CaptureStdout();
        EXPECT_THROW(factory.getParser(), std::exception);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(alloccount::liveBlocks(), before);
}

}  // namespace
