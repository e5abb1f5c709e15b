// Counts every allocation of the program, so that a test can see whether an
// operation leaves memory behind. Runs as its own program: the counting
// operators (testing/AllocationCounter) replace the global ones for
// everything linked into it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "subtitles/ItemMemory.h"
#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleFile.h"
#include "testing/AllocationCounter.h"
#include "testing/TempDir.h"

namespace {

TEST(ParserMemoryTest, DeletingTheParserFreesItsItems) {
    std::string file;
    for (int i = 1; i <= 50; ++i) {
        file += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nA caption long enough to need its own block\n\n";
    }
    testsupport::TempDir dir;
    const std::string name = dir.write("many.srt", file);

    const int64_t before = testsupport::alloccount::LiveBlocks();
    SubtitleParserFactory* factory = new SubtitleParserFactory(name);
    SubtitleParser* parser = factory->getParser();
    delete factory;
    const std::size_t count = parser->getSubtitles().size();
    // The items and their texts lie side by side in slabs: a few blocks
    // for the fifty of them, not a block for each item and each text.
    const int64_t whileLoaded = testsupport::alloccount::LiveBlocks();
    delete parser;
    const int64_t after = testsupport::alloccount::LiveBlocks();

    EXPECT_EQ(count, 50u);
    EXPECT_GT(whileLoaded - before, 0);
    EXPECT_LE(whileLoaded - before, 10);
    EXPECT_EQ(after, before);
}

// Items freed in any order, on any thread, free their slabs once the last
// object of each is freed, and only then; a text too long for a slab is a
// heap block of its own.
TEST(ItemMemoryTest, SlabsAreFreedWithTheirLastObjectWhateverTheOrderAndThread) {
    const int64_t before = testsupport::alloccount::LiveBlocks();
    std::vector<SubtitleItem*> items;
    items.reserve(5000);
    const int64_t withList = testsupport::alloccount::LiveBlocks();
    {
        subtitles::Filling filling;
        for (int i = 0; i < 5000; ++i) {
            items.push_back(
                new SubtitleItem(i, i + 1, "a caption text longer than a string holds itself " + std::to_string(i)));
        }
        items.push_back(new SubtitleItem(0, 1, std::string(subtitles::kLargestInSlab + 1, 'x')));
    }
    const int64_t slabs = testsupport::alloccount::LiveBlocks() - withList - 1;
    // About 100 bytes an item and its text: several slabs, each holding many.
    EXPECT_GE(slabs, 4);
    EXPECT_LE(slabs, 20);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->getStartTime(), static_cast<long>(i % 5000));
    }
    EXPECT_EQ(items.back()->getText(), std::string(subtitles::kLargestInSlab + 1, 'x'));
    EXPECT_EQ(items[4321]->getText(), "a caption text longer than a string holds itself 4321");

    // Every other item (the long text's among them): each slab still holds
    // the rest.
    for (std::size_t i = 0; i < items.size(); i += 2) delete items[i];
    EXPECT_EQ(testsupport::alloccount::LiveBlocks() - withList, slabs) << "a slab was freed while it held items";
    // The rest on another thread.
    std::thread other([&] {
        for (std::size_t i = 1; i < items.size(); i += 2) delete items[i];
    });
    other.join();
    items.clear();
    items.shrink_to_fit();
    EXPECT_EQ(testsupport::alloccount::LiveBlocks(), before);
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
    testsupport::TempDir dir;
    const std::string name = dir.write("four.srt", file);

    std::vector<int64_t> leftBehind;  // live blocks gained, for each N that failed
    leftBehind.reserve(1000);
    std::size_t loaded = 0;
    for (uint64_t n = 1; n < 1000 && loaded == 0; ++n) {
        const int64_t before = testsupport::alloccount::LiveBlocks();
        testsupport::alloccount::FailAllocation(n);
        try {
            SubtitleParserFactory factory(name);
            std::unique_ptr<SubtitleParser> parser(factory.getParser());
            loaded = parser->getSubtitles().size();
        } catch (const std::bad_alloc&) {
        }
        testsupport::alloccount::FailAllocation(0);
        if (loaded == 0) leftBehind.push_back(testsupport::alloccount::LiveBlocks() - before);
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
    const int64_t before = testsupport::alloccount::LiveBlocks();
    {
        SubtitleParserFactory factory("movie.sub");
        testing::internal::CaptureStdout();
        EXPECT_THROW(factory.getParser(), std::exception);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(testsupport::alloccount::LiveBlocks(), before);
}

}  // namespace
