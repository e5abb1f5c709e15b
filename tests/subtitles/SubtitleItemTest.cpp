/*
 * Checks how SubtitleItem turns a time stamp into milliseconds and how items and words keep what
 * they are given. A table of stamps runs through timeMSec, called on a default item because the
 * result depends on the argument alone. The remaining tests build items from two stamps and a
 * text, or words from a text, and read the fields back, in one case after replacing them through
 * the setters.
 */
#include <gtest/gtest.h>

#include <string>

#include "subtitles/SubtitleItem.h"

using namespace std::string_literals;

namespace {

struct StampCase {
    const char* name;
    std::string stamp;
    long expected;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << testing::PrintToString(c.stamp); }

class TimeMSecTest : public testing::TestWithParam<StampCase> {};

TEST_P(TimeMSecTest, ConvertsTheFirstStamp) {
    SubtitleItem item;
    EXPECT_EQ(item.timeMSec(GetParam().stamp), GetParam().expected);
}

// The first well-formed stamp counts: a digit run for the hours, then fields of two, two and three
// digits. So 01:02:03,004 gives 3600000 + 120000 + 3000 + 4 = 3723004, and text without a stamp
// gives 0. In WrapsNegative, 1193 hours are 4294800000 ms, which less 2^32 is -167296. The most
// negative value is written as a subtraction because 2147483648 does not fit a 32-bit long.
INSTANTIATE_TEST_SUITE_P(
    Stamps, TimeMSecTest,
    testing::Values(StampCase{"Zero", "00:00:00,000", 0}, StampCase{"OneSecond", "00:00:01,000", 1000},
                    StampCase{"EveryField", "01:02:03,004", 3723004},
                    StampCase{"FieldsNotLimitedTo59", "99:99:99,999", 362439999},
                    StampCase{"OneDigitHour", "1:00:00,000", 3600000},
                    StampCase{"ThreeDigitHour", "123:00:00,000", 442800000},
                    StampCase{"TrailingPositionData", "00:00:02,500 X1:10", 2500},
                    StampCase{"OnlyFirstOfTwoStamps", "00:00:03,000 --> 00:00:04,000", 3000},
                    StampCase{"TextBeforeStamp", "at 00:01:00,250 sharp", 60250},
                    StampCase{"MalformedStampSkipped", "00:00:01.000 00:00:02,000", 2000},
                    StampCase{"ColonWithoutHoursSkipped", ":00:00,001 2:00:00,000", 7200000},
                    StampCase{"HoursTakeTheWholeDigitRun", "0000000000000000000001:00:00,000", 3600000},
                    StampCase{"HoursRunAfterText", "x07:00:00,000", 25200000}, StampCase{"EmptyString", "", 0},
                    StampCase{"NoStamp", "no time here", 0}, StampCase{"TooShort", "00:00:00,00", 0},
                    // Past the 32-bit range the sum wraps modulo 2^32 and is read as a
                    // signed 32-bit value.
                    StampCase{"LargestPositive", "596:31:23,647", 2147483647},
                    StampCase{"WrapsToMostNegative", "596:31:23,648", -2147483647L - 1},
                    StampCase{"WrapsNegative", "1193:00:00,000", -167296},
                    StampCase{"HoursModulo2To32", "4294967296:00:01,000", 1000}),
    [](const testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

TEST(TimeMSecTest, HoursOfAMillionDigits) {
    SubtitleItem item;
    EXPECT_EQ(item.timeMSec(std::string(999999, '0') + "1:00:00,001"), 3600001);
    // Only two digits follow the comma, so this is no stamp and gives 0 despite the million digits
    // of hours.
    EXPECT_EQ(item.timeMSec(std::string(1000000, '9') + ":00:00,00"), 0);
}

TEST(SubtitleItemTest, KeepsStampsAndTextAsGiven) {
    // The s suffix keeps the bytes after the NUL; a plain literal turned into a string would end
    // there.
    const std::string text = "\n<i>A</i>\r\n\0\xff\n\n"s;
    const SubtitleItem item("00:00:05,000", "00:00:01,000", text);
    EXPECT_EQ(item.getStartTime(), 5000);  // no ordering, no swap
    EXPECT_EQ(item.getEndTime(), 1000);
    EXPECT_EQ(item.getText(), text);
}

TEST(SubtitleItemTest, SettersReplaceFields) {
    SubtitleItem item("00:00:01,000", "00:00:02,000", "old");
    // The setters take milliseconds, not stamps, and a negative value is kept unclamped.
    item.setStartTime(-7);
    item.setEndTime(362439999);
    item.setText("new\n");
    EXPECT_EQ(item.getStartTime(), -7);
    EXPECT_EQ(item.getEndTime(), 362439999);
    EXPECT_EQ(item.getText(), "new\n");
}

TEST(SubtitleWordTest, HoldsItsText) {
    EXPECT_EQ(SubtitleWord().getText(), "");
    const SubtitleWord word("w\0rd"s);
    const SubtitleWord& asBase = word;
    EXPECT_EQ(asBase.getText(), "w\0rd"s);
}

}  // namespace
