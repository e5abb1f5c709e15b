// Caption clean-up: line joining and tag removal, on the core library.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>

#include "subtitles/TextCleanup.h"
#include "testing/LineSeparator.h"

namespace {

using namespace std::string_literals;

// The separator between caption lines, spelled out in testing/.
const std::string& kSep = testsupport::kLineSeparator;

struct CleanupCase {
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const CleanupCase& c, std::ostream* os) { *os << c.name; }

// Turns each character other than a letter or digit into an underscore, since GoogleTest rejects
// spaces in test names. Case names that differ only in such characters would collide.
std::string CaseName(const testing::TestParamInfo<CleanupCase>& info) {
    std::string name;
    // isalnum is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class PrepareLineEndingsTest : public testing::TestWithParam<CleanupCase> {};

TEST_P(PrepareLineEndingsTest, KeepsOnlyLinesBetweenLineFeeds) {
    EXPECT_EQ(PrepareLineEndings(GetParam().input), GetParam().expected);
}

// A line counts only with a line feed on both sides, so text before the first or after the last
// one is lost. kSep goes between kept lines and not at the ends: in the "empty lines vanish" row
// the lines are A, an empty one that is dropped, and B, so one separator remains.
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

// A tag is an opening angle or brace, an optional slash and a name that begins with b, i, u or
// font, which is why br and body go too. An angle tag runs to the next closing angle, past any
// brace, and without one it takes the rest of the text. Something must follow the name: a bare b
// that ends the text stays, but with a space and y after it the tag is removed.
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

// SkipTag on its own: RemoveTags cuts its text at the first NUL before it
// calls it, so only these rows see what SkipTag does with a NUL or with a
// count that ends before the bytes do.
struct SkipTagCase {
    const char* name;
    const char* tagName;
    std::string bytes;
    size_t remaining;  // the count SkipTag is given
    bool skipped;
    // Counts the whole tag from its opener through its closer, and is 0 when nothing is skipped.
    size_t moved;  // how far cursor and count move
};

void PrintTo(const SkipTagCase& c, std::ostream* os) { *os << c.name; }

class SkipTagTest : public testing::TestWithParam<SkipTagCase> {};

TEST_P(SkipTagTest, MovesCursorAndCountTogetherOrNotAtAll) {
    const SkipTagCase& c = GetParam();
    const char* cursor = c.bytes.c_str();
    size_t remaining = c.remaining;
    EXPECT_EQ(SkipTag(c.tagName, &cursor, &remaining), c.skipped);
    EXPECT_EQ(cursor - c.bytes.c_str(), static_cast<std::ptrdiff_t>(c.moved));
    EXPECT_EQ(remaining, c.remaining - c.moved);
}

// Skipping ends after the closer, at the end of the count or at a NUL, whichever comes first. With
// a count of 5 the cursor passes the opener, b, the space, x and y, and never reaches the closer.
// With a count of 8 and a NUL at offset 4 it stops on the NUL and leaves 4. A count of 2 ends with
// the name itself, so nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkipTagTest,
    testing::Values(SkipTagCase{"other name", "b", "<i>x", 4, false, 0},
                    SkipTagCase{"angle tag", "i", "<i>x", 4, true, 3},
                    SkipTagCase{"brace tag", "b", "{b}x", 4, true, 3},
                    SkipTagCase{"stops at the count without a NUL", "b", "<b xy>z", 5, true, 5},
                    SkipTagCase{"stops at a NUL inside the count", "b", "<b x"s + '\0' + "y>z", 8, true, 4},
                    SkipTagCase{"opener alone", "b", "<b>", 1, false, 0},
                    SkipTagCase{"name with nothing after it", "b", "<b>", 2, false, 0}),
    [](const testing::TestParamInfo<SkipTagCase>& info) {
        // Same mapping as CaseName, which accepts only CleanupCase parameters and so cannot serve
        // here.
        std::string name;
        for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(CleanupTest, PublishedFormOfATypicalCaption) {
    // Shaped as ParseText delivers a caption, with one line feed in front and two at the end.
    // Those outer ones vanish, and the one between the lines becomes a separator.
    const std::string raw = "\n<i>Where are you going,</i>\n<font color=\"#ffff00\">Anna?</font>\n\n";
    EXPECT_EQ(SubRipShownText(raw), "Where are you going," + kSep + "Anna?");
}

}  // namespace
