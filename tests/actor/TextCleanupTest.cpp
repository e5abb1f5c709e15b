// Caption clean-up: line joining and tag removal, on the core library.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "actor/TextCleanup.h"
#include "platform/Platform.h"

namespace {

using namespace std::string_literals;

// Expected texts are built from the platform's own separator, so the cases hold wherever that
// constant differs.
const std::string kSep = platform::kLineSeparator;

struct CleanupCase {
    const char* name;
    // A std::string carries its length, so a case can hold a NUL in the middle; a plain char
    // pointer would end there and hide the bytes after it.
    std::string input;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CleanupCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "two lines"
// becomes "two_lines". Names within one suite must still differ after this replacement.
std::string CaseName(const testing::TestParamInfo<CleanupCase>& info) {
    std::string name;
    // The cast keeps a negative char away from isalnum, where it would be undefined behaviour.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class PrepareLineEndingsTest : public testing::TestWithParam<CleanupCase> {};

TEST_P(PrepareLineEndingsTest, KeepsOnlyLinesBetweenLineFeeds) {
    EXPECT_EQ(PrepareLineEndings(GetParam().input), GetParam().expected);
}

// The separator goes between kept lines and never after the last one: the empty line in
// "\nA\n\nB\n" adds no second separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareLineEndingsTest,
    testing::Values(CleanupCase{"two lines", "\nHello\nWorld\n\n", "Hello" + kSep + "World"},
                    CleanupCase{"text before first LF dropped", "Hello\nWorld\n", "World"},
                    CleanupCase{"text after last LF dropped", "\nHello", ""},
                    CleanupCase{"empty lines vanish", "\nA\n\nB\n", "A" + kSep + "B"},
                    CleanupCase{"empty text", "", ""},
                    CleanupCase{"only line feeds", "\n\n\n", ""},
                    CleanupCase{"CR inside a line stays", "\nA\r\n", "A\r"},
                    CleanupCase{"NUL ends the text", "\nA\n"s + '\0' + "B\n", "A"},
                    CleanupCase{"three lines, UTF-8 untouched", "\n\xC3\xA9t\xC3\xA9\nx\ny\n",
                                "\xC3\xA9t\xC3\xA9" + kSep + "x" + kSep + "y"}),
    CaseName);

class RemoveTagsTest : public testing::TestWithParam<CleanupCase> {};

TEST_P(RemoveTagsTest, RemovesFormattingTagsOnly) { EXPECT_EQ(RemoveTags(GetParam().input), GetParam().expected); }

// A tag is known by its opener, an optional slash and a lower-case name matched as a prefix, so
// <br> and </body> both go as "b". Something must follow the name: "x<b" stays whole, while "x<b
// y" loses everything from the opener on.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveTagsTest,
    testing::Values(CleanupCase{"angle bold", "<b>Hi</b>", "Hi"}, CleanupCase{"brace bold", "{b}Hi{/b}", "Hi"},
                    CleanupCase{"italic underline", "<i>a</i><u>b</u>", "ab"},
                    CleanupCase{"font with attributes", "<font color=red>Hi</font>", "Hi"},
                    CleanupCase{"names match by prefix", "a<br>b</body>c", "abc"},
                    CleanupCase{"upper case is not a tag", "<B>Hi</B>", "<B>Hi</B>"},
                    CleanupCase{"unknown names stay", "<span>Hi</span>", "<span>Hi</span>"},
                    CleanupCase{"brace codes of other names stay", "{\\an8}Hi", "{\\an8}Hi"},
                    CleanupCase{"comparison stays", "a < b", "a < b"},
                    CleanupCase{"lone opener at the end", "x<", "x<"},
                    CleanupCase{"lone brace at the end", "x{", "x{"},
                    CleanupCase{"name ends the text", "x<b", "x<b"},
                    CleanupCase{"unclosed tag runs to the end", "x<b y", "x"},
                    CleanupCase{"angle tag ends only at >", "<b}x>y", "y"},
                    CleanupCase{"tag spanning a separator", "A<font" + kSep + "color=red>B", "AB"},
                    CleanupCase{"NUL ends the text", "a"s + '\0' + "<b>b", "a"},
                    CleanupCase{"empty", "", ""}),
    CaseName);

TEST(SkipTagTest, MovesCursorAndCountTogetherOrNotAtAll) {
    const std::string text = "<i>x";
    const char* cursor = text.c_str();
    size_t remaining = text.size();
    EXPECT_FALSE(SkipTag("b", &cursor, &remaining));
    EXPECT_EQ(cursor, text.c_str());
    EXPECT_EQ(remaining, text.size());

    // The refused call left both values alone, so another name can be tried at the same place. The
    // three bytes of "<i>" are then skipped, leaving one of four.
    EXPECT_TRUE(SkipTag("i", &cursor, &remaining));
    EXPECT_EQ(cursor, text.c_str() + 3);
    EXPECT_EQ(remaining, 1u);
}

TEST(SkipTagTest, StopsAtTheCountEvenWithoutNul) {
    // Only the first five bytes belong to the text; the closer beyond them
    // must not be found.
    const char buffer[] = "<b xy>z";
    const char* cursor = buffer;
    // The count stops just before the closer at index 5, so the unclosed tag uses up all five
    // bytes and still counts as skipped.
    size_t remaining = 5;
    EXPECT_TRUE(SkipTag("b", &cursor, &remaining));
    EXPECT_EQ(cursor, buffer + 5);
    EXPECT_EQ(remaining, 0u);
}

TEST(SkipTagTest, RefusesTooShortRemainders) {
    const char* text = "<b>";
    const char* cursor = text;
    // The buffer holds a complete tag; only the count makes it too short.
    size_t remaining = 1;
    EXPECT_FALSE(SkipTag("b", &cursor, &remaining));
    remaining = 2;  // "<b" with nothing after the name
    EXPECT_FALSE(SkipTag("b", &cursor, &remaining));
    EXPECT_EQ(cursor, text);
}

// Lines are joined first, then tags removed, so a tag split over two lines is still found whole.
TEST(CleanupTest, PublishedFormOfATypicalCaption) {
    const std::string raw = "\n<i>Where are you going,</i>\n<font color=\"#ffff00\">Anna?</font>\n\n";
    EXPECT_EQ(RemoveTags(PrepareLineEndings(raw)), "Where are you going," + kSep + "Anna?");
}

}  // namespace
