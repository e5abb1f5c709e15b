// The scanner against the regular-expression engine, on generated texts made
// of the pieces that decide where blocks and stamps are.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleItem.h"
#include "testing/Random.h"
#include "testing/RegexOracle.h"

using namespace std::string_literals;

namespace {

// Digits are drawn one by one as characters, so leading zeros occur and a run may be longer than
// any integer type holds.
std::string RandomDigits(testsupport::Random& random, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += static_cast<char>('0' + random.below(10));
    return s;
}

// Only the shape is right: fields are not kept below 60, so 99:99:99,999 can come out.
std::string Stamp(testsupport::Random& random) {
    return RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + "," +
           RandomDigits(random, 3);
}

// A stamp with one thing wrong.
std::string MalformedStamp(testsupport::Random& random) {
    // A wrong field does not rule out a match for a search that may start anywhere. Three hour
    // digits (case 1) still end in a well-formed stamp, and four millisecond digits (case 5) still
    // begin with one. The oracle, not this function, decides what counts.
    switch (random.below(7)) {
        case 0:
            return RandomDigits(random, 1) + ":" + RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + "," +
                   RandomDigits(random, 3);
        case 1:
            return RandomDigits(random, 3) + ":" + RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + "," +
                   RandomDigits(random, 3);
        case 2:
            return RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + "." +
                   RandomDigits(random, 3);
        case 3:
            return RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + "," +
                   RandomDigits(random, 2);
        case 4:
            return RandomDigits(random, 2) + ":" + RandomDigits(random, 1) + ":" + RandomDigits(random, 2) + "," +
                   RandomDigits(random, 3);
        case 5:
            return RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + "," +
                   RandomDigits(random, 4);
        default:
            return RandomDigits(random, 2) + ";" + RandomDigits(random, 2) + ":" + RandomDigits(random, 2) + "," +
                   RandomDigits(random, 3);
    }
}

std::string Arrow(testsupport::Random& random) {
    // The correct arrow is listed three times in nine to be drawn more often. The entry with two
    // leading spaces also contains it, one character in.
    static const char* const kArrows[] = {" --> ",  " --> ", " --> ",  "-->",   " -> ",
                                          "  --> ", " --->", " -- > ", "\t--> "};
    return kArrows[random.below(sizeof(kArrows) / sizeof(kArrows[0]))];
}

std::string Timing(testsupport::Random& random) {
    // This only steers the mix and is no expectation: a line that is not good can still come out
    // well-formed, when both stamps come from Stamp and Arrow draws the correct entry.
    const bool good = random.chance(70);
    std::string line = good ? Stamp(random) : (random.chance(50) ? MalformedStamp(random) : Stamp(random));
    line += good ? " --> " : Arrow(random);
    line += good ? Stamp(random) : (random.chance(50) ? MalformedStamp(random) : Stamp(random));
    return line;
}

std::string Piece(testsupport::Random& random) {
    static const char* const kWords[] = {
        "Hello",    "Call ", "<i>",  "</i>", "<b>", "</font>",       "<font color=\"#fff\">",
        " ",        ":",     ",",    "-",    ">",   "X1:100 X2:200", "\xef\xbb\xbf",
        "\xc3\xa9", "\x80",  "\xff", "\x1a"};
    // Repeated labels are weights: short digit runs and line feeds get three draws in twenty each,
    // timing lines two, and the default takes the remaining two, 18 and 19.
    switch (random.below(20)) {
        case 0:
        case 1:
        case 2: return RandomDigits(random, 1 + random.below(4));
        // 5 to 44 digits, so some runs exceed what 64 bits can hold.
        case 3: return RandomDigits(random, 5 + random.below(40));
        case 4:
        case 5:
        case 6: return "\n";
        case 7: return "\r";
        case 8: return "\r\n";
        case 9: return Stamp(random);
        case 10: return MalformedStamp(random);
        case 11: return Arrow(random);
        case 12:
        case 13: return Timing(random);
        case 14:
        case 15:
            // The one piece that writes index, line feed and timing together; without it, blocks
            // would arise only when separate pieces happened to line up. When the last line feed
            // is left out, the next piece touches the end stamp.
            return RandomDigits(random, 1 + random.below(3)) + "\n" + Timing(random) + (random.chance(80) ? "\n" : "");
        // The s suffix keeps the length of one; a plain literal would convert to an empty string
        // and no zero byte would be tested.
        case 16: return "\0"s;
        case 17:
            return RandomDigits(random, 1 + random.below(12)) + ":" + RandomDigits(random, 2) + ":" +
                   RandomDigits(random, 2) + "," + RandomDigits(random, 3);
        default: return kWords[random.below(sizeof(kWords) / sizeof(kWords[0]))];
    }
}

// Joins 0 to 29 pieces with nothing between them, so the empty text occurs and the digits of one
// piece can run into those of the next.
std::string Generate(testsupport::Random& random) {
    std::string text;
    const std::size_t count = random.below(30);
    for (std::size_t i = 0; i < count; ++i) text += Piece(random);
    return text;
}

// The token list that the block positions describe, built the way the token
// iteration builds it.
std::deque<std::string> ScannerBlockTokens(const std::string& text) {
    std::deque<std::string> tokens;
    std::size_t previousEnd = 0;
    bool any = false;
    subtitles::ForEachBlock(text, [&](const subtitles::Block& block) {
        any = true;
        // Relies on blocks arriving in order and apart. If one began before previousEnd, the
        // unsigned count would wrap and the token would run to the end of the text, which shows up
        // as a mismatch.
        tokens.push_back(text.substr(previousEnd, block.begin - previousEnd));
        tokens.push_back(text.substr(block.begin, block.lineFeed - block.begin));
        // A block's stamps have a fixed length, unlike those of ScannerStampTokens, whose hours
        // vary.
        tokens.push_back(text.substr(block.startStamp, subtitles::kStampLength));
        tokens.push_back(text.substr(block.endStamp, subtitles::kStampLength));
        previousEnd = block.end;
    });
    // Without a block the whole text is the single token, even when it is empty; the code below
    // would give an empty list for that.
    if (!any) return {text};
    // A text that stops where its last block ends gets no empty token at the end.
    if (previousEnd < text.size()) tokens.push_back(text.substr(previousEnd));
    return tokens;
}

// Four tokens for each stamp, and an empty list when there is none. The offsets count from the
// first colon because the hour's length varies: in 123:45:06,789 the colon is at 3, so minutes
// start at 4, seconds at 7, milliseconds at 10, and the stamp ends at 13.
std::vector<std::string> ScannerStampTokens(const std::string& text) {
    std::vector<std::string> tokens;
    subtitles::Stamp stamp;
    std::size_t from = 0;
    while (subtitles::FindStamp(text, from, stamp)) {
        tokens.push_back(text.substr(stamp.begin, stamp.colon - stamp.begin));
        tokens.push_back(text.substr(stamp.colon + 1, 2));
        tokens.push_back(text.substr(stamp.colon + 4, 2));
        tokens.push_back(text.substr(stamp.colon + 7, 3));
        // Not an ASSERT, which needs a function returning void.
        EXPECT_EQ(stamp.end, stamp.colon + 10);
        // Going on from the end keeps the stamps found from overlapping and moves the search
        // forward.
        from = stamp.end;
    }
    return tokens;
}

// The patterns, compiled once for all the texts.
struct Patterns {
    std::regex block = testsupport::oracle::BlockRegex();
    std::regex stamp = testsupport::oracle::StampRegex();
};

// ParseText on the text gives the reference loader's items.
void ExpectItemsOf(const std::string& text, const std::vector<testsupport::oracle::Item>& expected) {
    std::vector<SubtitleItem*> items;
    subtitles::ParseText(text, items);
    // Not an ASSERT, as returning here would skip the deletes below; the loop is therefore bounded
    // by both sizes.
    EXPECT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size() && i < expected.size(); ++i) {
        EXPECT_EQ(items[i]->getStartTime(), expected[i].start) << "item " << i;
        EXPECT_EQ(items[i]->getEndTime(), expected[i].end) << "item " << i;
        EXPECT_EQ(items[i]->getText(), expected[i].text) << "item " << i;
    }
    // ParseText fills the list with plain pointers that the caller must delete.
    for (SubtitleItem* item : items) delete item;
}

// Compares from the parts to the whole: block positions, stamp positions, the time read from the
// text, then the finished items. An ASSERT that fails ends only this function, so a caller that
// wants to stop must check for it.
void ExpectSameAsOracle(const std::string& text, const Patterns& patterns) {
    // Prints control and non-ASCII bytes as escapes, so the failing text can be copied into
    // DocumentedExamples.
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(ScannerBlockTokens(text), testsupport::oracle::BlockTokens(text, patterns.block));
    ASSERT_EQ(ScannerStampTokens(text), testsupport::oracle::StampTokens(text, patterns.stamp));
    SubtitleItem probe;
    // Passes the whole text, not a lone stamp, so both sides must also agree when there is no
    // stamp or more than one.
    ASSERT_EQ(probe.timeMSec(text), testsupport::oracle::TimeMSec(text, patterns.stamp));
    // Load gets its time conversion as a function, which lets it reuse the compiled stamp pattern.
    ExpectItemsOf(text, testsupport::oracle::Load(text, patterns.block, [&patterns](const std::string& stamp) {
                      return testsupport::oracle::TimeMSec(stamp, patterns.stamp);
                  }));
}

TEST(ScannerDifferentialTest, GeneratedTexts) {
    const Patterns patterns;
    // With a fixed seed, a failing round can be run again.
    testsupport::Random random(20240611);
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectSameAsOracle(Generate(random), patterns);
        // Stops at the first fatal mismatch instead of repeating it for up to 4000 rounds. Item
        // differences are not fatal, so the rounds go on after those.
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Generated stamps of every hour length, alone and among other text.
TEST(ScannerDifferentialTest, GeneratedStamps) {
    const std::regex pattern = testsupport::oracle::StampRegex();
    testsupport::Random random(7);
    SubtitleItem probe;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t count = 1 + random.below(4);
        for (std::size_t i = 0; i < count; ++i) {
            // Nothing separates the parts, so the milliseconds of one stamp can touch the hour of
            // the next, and the scanner must split them where the pattern does.
            switch (random.below(4)) {
                case 0: text += Stamp(random); break;
                case 1: text += MalformedStamp(random); break;
                case 2:
                    // Hours of 1 to 15 digits. The longest come to more milliseconds than 64 bits
                    // hold, and timeMSec must match the oracle there too.
                    text += RandomDigits(random, 1 + random.below(15)) + ":" + RandomDigits(random, 2) + ":" +
                            RandomDigits(random, 2) + "," + RandomDigits(random, 3);
                    break;
                default: text += Piece(random); break;
            }
        }
        SCOPED_TRACE(testing::PrintToString(text));
        ASSERT_EQ(ScannerStampTokens(text), testsupport::oracle::StampTokens(text, pattern));
        ASSERT_EQ(probe.timeMSec(text), testsupport::oracle::TimeMSec(text, pattern));
    }
}

TEST(ScannerDifferentialTest, DocumentedExamples) {
    const std::string t1 = "00:00:01,000 --> 00:00:02,000";
    const std::string t2 = "00:00:03,000 --> 00:00:04,000";
    // No results are written down, since the oracle supplies them. The byte order mark is a
    // literal of its own because a hex escape would otherwise take in the digit 1 after it. In the
    // "Call 911" text, the digits ending a caption line stand right before a timing line and so
    // can serve as an index.
    const std::string examples[] = {
        "1\n" + t1 + "\nHello\n\n2\n" + t2 + "\nWorld\n\n",
        "1\n" + t1 + " X1:100 X2:200\nHello\n\n",
        "\xef\xbb\xbf"
        "1\n" +
            t1 + "\nA\n\n",
        "1\n" + t1 + "\nA\n\n2\n00:00:03.000 --> 00:00:04,000\nB\n\n3\n" + t2 + "\nC\n\n",
        "1\n" + t1 + "\nA\n\n2\n0:00:03,000 --> 00:00:04,000\nB\n\n3\n" + t2 + "\nC\n\n",
        "1\n" + t1 + "\nA\n\n2\n00:00:03,000 -> 00:00:04,000\nB\n\n3\n" + t2 + "\nC\n\n",
        "1\n" + t1 + "\nA\n2024\n" + t2 + "\nB\n\n",
        "1\n" + t1 + "\nCall 911\n" + t2 + "\nB\n\n",
        "3\n" + t2 + "\nA\n\n3\n" + t1 + "\nB\n\n",
        "1\n" + t1 + "\nA\n\n2\n" + t2 + "\n\n3\n" + t1 + "\nC\n\n",
        "1\n" + t1 + "\nA\n\n2\n" + t2 + "\n\n",
        "1\n" + t1 + "\nA\n\n2\n" + t2,
        "1\n" + t1,
        "1\n" + t1 + "\n" + t2 + "\n",
        "no blocks at all\n\n",
        "\n",
        "",
        "00:00:00,000",
        "01:02:03,004",
        "99:99:99,999",
        "1:00:00,000",
        "00:00:02,500 X1:10",
        "00:00:01,000 00:00:02,000",
    };
    const Patterns patterns;
    // No check for fatal failure here, so one mismatch does not keep the later examples from
    // running.
    for (const std::string& text : examples) ExpectSameAsOracle(text, patterns);
}

}  // namespace
