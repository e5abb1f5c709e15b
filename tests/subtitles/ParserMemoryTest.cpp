// Counts every allocation of the program, so that a test can see whether an
// operation leaves memory behind. Runs as its own program: the counting
// operators (testing/AllocationCounter) replace the global ones for
// everything linked into it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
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

    const int64_t before = alloccount::LiveBlocks();
    SubtitleParserFactory* factory = new SubtitleParserFactory(name);
    SubtitleParser* parser = factory->getParser();
    delete factory;
    const std::size_t count = parser->getSubtitles().size();
    // Each item is one block, and each caption of that length another.
    const int64_t whileLoaded = alloccount::LiveBlocks();
    delete parser;
    const int64_t after = alloccount::LiveBlocks();

    EXPECT_EQ(count, 50u);
    EXPECT_GE(whileLoaded - before, 100);
    EXPECT_EQ(after, before);
}

// Every allocation of a load in turn fails: the first, the second, and so
// on, until a load gets through. Items parsed before the failure are freed
// with the half-built parser; nothing the load made stays.
TEST(ParserMemoryTest, LoadFailingAtAnyAllocationLeavesNothingBehind) {
    std::string file;
    for (int i = 1; i <= 4; ++i) {
        file += std::to_string(i) + "\n00:00:0" + std::to_string(i) +
                ",000 --> 00:00:09,000\nA caption long enough to need its own block\n\n";
    }
    TempDir dir;
    const std::string name = dir.write("four.srt", file);

    std::vector<int64_t> leftBehind;  // live blocks gained, for each N that failed
    leftBehind.reserve(1000);
    std::size_t loaded = 0;
    for (uint64_t n = 1; n < 1000 && loaded == 0; ++n) {
        const int64_t before = alloccount::LiveBlocks();
        alloccount::FailAllocation(n);
        try {
            SubtitleParserFactory factory(name);
            std::unique_ptr<SubtitleParser> parser(factory.getParser());
            loaded = parser->getSubtitles().size();
        } catch (const std::bad_alloc&) {
        }
        alloccount::FailAllocation(0);
        if (loaded == 0) leftBehind.push_back(alloccount::LiveBlocks() - before);
    }

    EXPECT_EQ(loaded, 4u) << "no load got through";
    // The items alone take eight allocations, so failures hit some after
    // items were made.
    EXPECT_GE(leftBehind.size(), 8u);
    for (std::size_t k = 0; k < leftBehind.size(); ++k) {
        EXPECT_EQ(leftBehind[k], 0) << "allocation " << k + 1 << " failed";
    }
}

TEST(ParserMemoryTest, FailedGetParserLeavesNothingBehind) {
    const int64_t before = alloccount::LiveBlocks();
    {
        SubtitleParserFactory factory("movie.vtt");
        testing::internal::CaptureStdout();
        EXPECT_THROW(factory.getParser(), std::exception);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(alloccount::LiveBlocks(), before);
}

}  // namespace
