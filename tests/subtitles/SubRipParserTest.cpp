/*
 * Checks how SubRip text is cut into captions: first on strings given straight to ParseText, then
 * on files read by SubRipParser, and last through the byte offsets that FindBlocks and FindBlock
 * report. A test builds the text, the parser yields a list of items, and ExpectItems compares
 * start, end and text in order. Items from ParseText belong to the test and sit in Parsed, while
 * those from getSubtitles are not deleted here. The string tests bypass the file reader, so they
 * must supply the line feeds it would add.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleFile.h"
#include "subtitles/SubtitleItem.h"
#include "testing/TempDir.h"

using namespace std::string_literals;

namespace {

struct Expected {
    long start;
    long end;
    std::string text;
};

// Owns the items that ParseText hands out.
struct Parsed {
    // The destructor frees these even when a failed ASSERT ends the test early. A copy of Parsed
    // would free them a second time, so keep one object per list.
    std::vector<SubtitleItem*> items;
    ~Parsed() {
        for (SubtitleItem* item : items) delete item;
    }
};

void ExpectItems(const std::vector<SubtitleItem*>& items, const std::vector<Expected>& expected) {
    // Sizes must match before the loop indexes expected with the same i. A failure here returns
    // from ExpectItems only, and the calling test carries on.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "item " << i);
        EXPECT_EQ(items[i]->getStartTime(), expected[i].start);
        EXPECT_EQ(items[i]->getEndTime(), expected[i].end);
        EXPECT_EQ(items[i]->getText(), expected[i].text);
    }
}

const std::string kTiming1 = "00:00:01,000 --> 00:00:02,000";
const std::string kTiming3 = "00:00:05,000 --> 00:00:06,000";

struct BlockCase {
    // Becomes the suffix of the test name as it stands, so it needs letters and digits only and
    // must be unique within its instantiation.
    const char* name;
    std::string text;  // as the file reader delivers it
    std::vector<Expected> expected;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class ParseTextTest : public testing::TestWithParam<BlockCase> {};

TEST_P(ParseTextTest, CutsBlocks) {
    Parsed parsed;
    subtitles::ParseText(GetParam().text, parsed.items);
    ExpectItems(parsed.items, GetParam().expected);
}

// The good block before a malformed one swallows it whole.
std::vector<BlockCase> MalformedCases() {
    // Each block strays in one spot from the accepted shape: digits, a line feed, a stamp with a
    // two-digit hour, one space, the arrow, one space, a second stamp.
    const struct {
        const char* name;
        std::string block;
    } malformed[] = {
        {"NoIndexLine", "00:00:03,000 --> 00:00:04,000\nB\n\n"},
        {"OneDigitHour", "2\n0:00:03,000 --> 00:00:04,000\nB\n\n"},
        {"ThreeDigitHour", "2\n000:00:03,000 --> 00:00:04,000\nB\n\n"},
        {"DotBeforeMilliseconds", "2\n00:00:03.000 --> 00:00:04,000\nB\n\n"},
        {"ShortArrow", "2\n00:00:03,000 -> 00:00:04,000\nB\n\n"},
        {"TwoSpacesBeforeArrow", "2\n00:00:03,000  --> 00:00:04,000\nB\n\n"},
        {"TabAfterArrow", "2\n00:00:03,000 -->\t00:00:04,000\nB\n\n"},
        {"MissingEndStamp", "2\n00:00:03,000 --> \nB\n\n"},
        {"IndexWithSpace", "2 \n00:00:03,000 --> 00:00:04,000\nB\n\n"},
        {"TwoDigitMilliseconds", "2\n00:00:03,000 --> 00:00:04,00\nB\n\n"},
    };
    std::vector<BlockCase> cases;
    for (const auto& m : malformed) {
        // The block numbered 3 is well formed, so the search must get past the malformed one and
        // stop at that 3. The first item's text runs from the end of its own timing line up to
        // that digit.
        cases.push_back({m.name,
                         "1\n" + kTiming1 + "\nA\n\n" + m.block + "3\n" + kTiming3 + "\nC\n\n",
                         {{1000, 2000, "\nA\n\n" + m.block}, {5000, 6000, "\nC\n\n"}}});
    }
    return cases;
}

// An item's text starts right after the second stamp and ends before the next block's index or
// with the input. An index is the digit run directly before a line feed and a timing line, so
// "Call 911" loses its number. In TimingLineRightAfterTimingLineIsText the 000 closing the first
// timing line also stands before such a line, but those digits are already used, so no second
// block starts. A block whose timing line ends the input gives no item, yet still ends the text
// before it.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ParseTextTest,
    testing::Values(
        BlockCase{"TwoBlocks",
                  "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n",
                  {{1000, 2000, "\nHello\n\n"}, {3000, 4000, "\nWorld\n\n"}}},
        BlockCase{
            "PositionData", "1\n" + kTiming1 + " X1:100 X2:200\nHi\n\n", {{1000, 2000, " X1:100 X2:200\nHi\n\n"}}},
        BlockCase{"ByteOrderMarkDropped",
                  "\xef\xbb\xbf"
                  "1\n" +
                      kTiming1 + "\nA\n\n",
                  {{1000, 2000, "\nA\n\n"}}},
        BlockCase{"TextBeforeFirstBlockDropped",
                  "Title 2\nby someone\n\n1\n" + kTiming1 + "\nA\n\n",
                  {{1000, 2000, "\nA\n\n"}}},
        BlockCase{"DigitsLineBecomesIndex",
                  "1\n" + kTiming1 + "\nThe year\n2024\n00:00:03,000 --> 00:00:04,000\nB\n\n",
                  {{1000, 2000, "\nThe year\n"}, {3000, 4000, "\nB\n\n"}}},
        BlockCase{"DigitsAtLineEndBecomeIndex",
                  "1\n" + kTiming1 + "\nCall 911\n00:00:03,000 --> 00:00:04,000\nB\n\n",
                  {{1000, 2000, "\nCall "}, {3000, 4000, "\nB\n\n"}}},
        BlockCase{"FileOrderKept",
                  "5\n00:00:09,000 --> 00:00:10,000\nA\n\n5\n00:00:01,000 --> 00:00:02,000\nB\n\n"
                  "1\n00:00:05,000 --> 00:00:03,000\nC\n\n",
                  {{9000, 10000, "\nA\n\n"}, {1000, 2000, "\nB\n\n"}, {5000, 3000, "\nC\n\n"}}},
        BlockCase{"EmptyCaptionBetweenBlocks",
                  "1\n" + kTiming1 + "\nA\n\n2\n00:00:03,000 --> 00:00:04,000\n\n3\n" + kTiming3 + "\nC\n\n",
                  {{1000, 2000, "\nA\n\n"}, {3000, 4000, "\n\n"}, {5000, 6000, "\nC\n\n"}}},
        BlockCase{"TimingLineRightAfterTimingLineIsText",
                  "1\n" + kTiming1 + "\n00:00:03,000 --> 00:00:04,000\nA\n\n",
                  {{1000, 2000, "\n00:00:03,000 --> 00:00:04,000\nA\n\n"}}},
        BlockCase{"CarriageReturnIsNoLineEnd", "1\r\n" + kTiming1 + "\nA\n\n", {}},
        BlockCase{"LastBlockNeedsTextAfterIt", "1\n" + kTiming1 + "\nA\n\n2\n" + kTiming3, {{1000, 2000, "\nA\n\n"}}},
        BlockCase{"OnlyATimingLine", "1\n" + kTiming1, {}}, BlockCase{"NoBlock", "Hello\nWorld\n\n", {}},
        BlockCase{"OnlyLineFeed", "\n", {}}, BlockCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Malformed, ParseTextTest, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// --- through files --------------------------------------------------------

TEST(SubRipParserTest, LineEndsOfTheFileDoNotMatter) {
    // The last text ends in two line feeds although the files hold at most one line end there: the
    // reader ends an unfinished line and then adds one more line feed.
    const std::vector<Expected> expected = {{1000, 2000, "\nHello\n\n"}, {3000, 4000, "\nWorld\n\n"}};
    const std::string lf = "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? "\r\n"s : std::string(1, c);
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"lf", lf},
        {"crlf", crlf},
        {"no-final-line-end", lf.substr(0, lf.size() - 1)},
        {"lone-cr", "1\r00:00:01,000 --> 00:00:02,000\rHello\r\r2\r00:00:03,000 --> 00:00:04,000\rWorld"},
    };
    testsupport::TempDir dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        SubRipParser parser(dir.write(std::string(f.name) + ".srt", f.bytes));
        ExpectItems(parser.getSubtitles(), expected);
    }
}

TEST(SubRipParserTest, FileEndingAfterTimingLineGivesLastItemOfTwoLineFeeds) {
    const std::string body = "1\n" + kTiming1 + "\nA\n\n2\n00:00:03,000 --> 00:00:04,000";
    testsupport::TempDir dir;
    // With or without a final line end, the reader delivers the last stamp followed by two line
    // feeds, so the second block survives. Given straight to ParseText, body would lose it, as
    // LastBlockNeedsTextAfterIt shows.
    for (const std::string& bytes : {body, body + "\n", body + "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        SubRipParser parser(dir.write("end.srt", bytes));
        ExpectItems(parser.getSubtitles(), {{1000, 2000, "\nA\n\n"}, {3000, 4000, "\n\n"}});
    }
}

// Through the factory, as the actor loads: a SubRip name always gives a
// parser, empty for these, and nothing is printed or thrown.
TEST(SubRipParserTest, FileWithoutBlocksGivesNoItemsSilently) {
    testsupport::TempDir dir;
    const std::string files[] = {
        dir.write("empty.srt", ""),
        dir.write("text.srt", "no captions\r\nhere\r\n"),
        dir.missing("absent.srt"),
    };
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        SubtitleParserFactory factory(name);
        testing::internal::CaptureStdout();
        std::unique_ptr<SubtitleParser> parser(factory.getParser());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(parser, nullptr);
        EXPECT_TRUE(parser->getSubtitles().empty());
    }
}

// A parser made without a name, named afterwards: only parse reads, and it
// reads the file the parser is named after, whatever its argument names.
class NamedLater : public SubRipParser {
public:
    void name(std::string fileName) { this->fileName = std::move(fileName); }
};

TEST(SubRipParserTest, DefaultParserReadsOnlyWhenParsedByItsOwnName) {
    testsupport::TempDir dir;
    const std::string file = dir.write("a.srt", "1\n" + kTiming1 + "\nA\n");
    NamedLater parser;
    parser.parse(file);
    EXPECT_TRUE(parser.getSubtitles().empty()) << "parse read the file named by its argument";

    parser.name(file);
    EXPECT_TRUE(parser.getSubtitles().empty()) << "getSubtitles read the file";
    parser.parse("");
    ExpectItems(parser.getSubtitles(), {{1000, 2000, "\nA\n\n"}});
}

// --- long runs of digits (far beyond what a backtracking engine survives) ---

TEST(LongDigitRunTest, MillionDigitsInACaptionStayText) {
    const std::string digits(1000000, '7');
    Parsed parsed;
    subtitles::ParseText("1\n" + kTiming1 + "\nA\n" + digits + "\n\n", parsed.items);
    ExpectItems(parsed.items, {{1000, 2000, "\nA\n" + digits + "\n\n"}});
}

TEST(LongDigitRunTest, MillionDigitsBeforeATimingLineAreAnIndex) {
    const std::string digits(1000000, '7');
    const std::string text = "1\n" + kTiming1 + "\nA\n" + digits + "\n" + kTiming3 + "\nB\n\n";
    Parsed parsed;
    subtitles::ParseText(text, parsed.items);
    ExpectItems(parsed.items, {{1000, 2000, "\nA\n"}, {5000, 6000, "\nB\n\n"}});

    const std::vector<subtitles::Block> blocks = subtitles::FindBlocks(text);
    ASSERT_EQ(blocks.size(), 2u);
    // Skips the index and its line feed (2 bytes), the 29-byte timing line, and the line feed, A
    // and line feed after it (3 bytes): 2 + 29 + 3 = 34. The run's line feed is then at 1000034,
    // and the block ends at 1000064, one past its last digit.
    const std::size_t digitsAt = 2 + kTiming1.size() + 3;
    EXPECT_EQ(blocks[1].begin, digitsAt);
    EXPECT_EQ(blocks[1].lineFeed, digitsAt + digits.size());
    EXPECT_EQ(blocks[1].end, digitsAt + digits.size() + 1 + kTiming3.size());
}

TEST(LongDigitRunTest, MillionDigitsWithoutLineFeedsOrAfterLineFeeds) {
    Parsed parsed;
    // A search that rescanned the run from each of its digits would need about 5 * 10^11 steps
    // here, so this also guards against quadratic time.
    subtitles::ParseText(std::string(1000000, '1'), parsed.items);
    std::string lines;
    for (int i = 0; i < 500000; ++i) lines += "1\n";
    subtitles::ParseText(lines, parsed.items);
    EXPECT_TRUE(parsed.items.empty());
}

// --- block positions ------------------------------------------------------

TEST(FindBlockTest, ReportsOffsetsAndSearchesFromTheGivenPosition) {
    // Offsets in this text: x at 0, 12 at 1 and 2, its line feed at 3, the first timing line from
    // 4 to 32, 345 from 39 to 41, its line feed at 42. The whole is 73 bytes long.
    const std::string text = "x12\n" + kTiming1 + " tail\n345\n" + kTiming3 + "\n";
    subtitles::Block block{};
    ASSERT_TRUE(subtitles::FindBlock(text, 0, block));
    EXPECT_EQ(block.begin, 1u);
    EXPECT_EQ(block.lineFeed, 3u);
    EXPECT_EQ(block.startStamp, 4u);
    // The end stamp lies past a 12-byte stamp and the 5 bytes of arrow and spaces, so at 4 + 17 =
    // 21.
    EXPECT_EQ(block.endStamp, 4u + subtitles::kEndStampOffset);
    EXPECT_EQ(block.end, 4u + subtitles::kTimingLength);
    EXPECT_EQ(text.substr(block.endStamp, subtitles::kStampLength), "00:00:02,000");

    // Starting inside the index run: the block starts at the search start.
    ASSERT_TRUE(subtitles::FindBlock(text, 2, block));
    EXPECT_EQ(block.begin, 2u);
    // Starting at the LF: no digit left before it, so the next block.
    ASSERT_TRUE(subtitles::FindBlock(text, 3, block));
    EXPECT_EQ(text.substr(block.begin, block.lineFeed - block.begin), "345");
    const std::size_t second = block.begin;
    // 39 + 3 = 42 is the line feed after 345, so no digit of the last index is left and the search
    // fails.
    ASSERT_FALSE(subtitles::FindBlock(text, second + 3, block));
    EXPECT_EQ(block.begin, second);  // untouched
    // A start past the end of the text is a plain miss, not an error.
    EXPECT_FALSE(subtitles::FindBlock(text, text.size() + 5, block));
}

}  // namespace
