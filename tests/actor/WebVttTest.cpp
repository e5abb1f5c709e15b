// WebVTT files through the built module: the cues and display texts the
// format's rules give, the same lookup as SubRip, and what makes a file
// show nothing.
#include <string>
#include <vector>

#include "SessionFixture.h"

namespace actortest {
namespace {

using namespace std::string_literals;
using simhost::Instance;

using WebVttTest = SessionTest;

struct Shown {
    double seconds;
    std::string text;
};

// Plays the times in order and checks what 'text' shows after each.
void ExpectShown(Instance& a, const std::vector<Shown>& steps) {
    for (const Shown& step : steps) {
        SCOPED_TRACE(std::to_string(step.seconds) + " s");
        a.setTime(step.seconds);
        a.message();
        EXPECT_EQ(a.text().value_or(""), step.text);
    }
}

const std::string kSep = kLineSeparator;

// The worked example of the format: a title, a header line, a NOTE, cue
// settings, a voice, an identifier, a reference, a cue without the blank
// line before it, and a block dropped for its comma.
const char kWorkedExample[] =
    "WEBVTT - demo\nKind: captions\n\nNOTE written by hand\nthe next cue has no identifier\n\n"
    "00:00:01.000 --> 00:00:03.500 align:start\n<v Mia>Where were you?</v>\n\nintro-2\n"
    "00:03.500 --> 00:05.000\nI was <i>right here</i> &amp; waiting.\n00:05.000 --> 00:06.000\n"
    "(no blank line before me)\n\n00:07,000 --> 00:08.000\nthis line is dropped too\n";

TEST_F(WebVttTest, PlaysTheCuesAndDisplayTextsTheRulesGive) {
    Instance& a = actor();
    a.setFile(writeFile("demo.vtt", kWorkedExample));
    a.message();
    EXPECT_EQ(a.error(), 0);
    EXPECT_EQ(a.count(), 3);
    ExpectShown(a, {{0.5, ""},
                    {1.0, "Where were you?"},
                    {4.0, "I was right here & waiting."},
                    {5.5, "(no blank line before me)"},
                    {7.5, ""}});
}

TEST_F(WebVttTest, DisplayTextKeepsWhatSubRipCleansAndJoinsLinesWithTheSeparator) {
    Instance& a = actor();
    a.setFile(writeFile("text.vtt",
                        "WEBVTT\n\n00:01.000 --> 00:02.000\n{\\an8}<b>Top</b>\n&lt;i&gt; &#x41; --&gt;\n\n"
                        "00:02.000 --> 00:03.000\n<ruby>\xE6\xBC\xA2<rt>kan</rt></ruby> <c.yellow>x</c>  y\n"));
    a.message();
    ExpectShown(a, {{1.5, "{\\an8}Top" + kSep + "<i> A -->"}, {2.5, "\xE6\xBC\xA2 x  y"}});
}

// Overlapping cues show one at a time, chosen by the SubRip lookup: going
// forward the earlier stays, coming back the later does.
TEST_F(WebVttTest, OverlapsShowOneCueByTheSameLookup) {
    Instance& a = actor();
    a.setFile(writeFile("overlap.vtt", "WEBVTT\n\n00:01.000 --> 00:03.000\nP\n\n00:02.000 --> 00:04.000\nQ\n"));
    a.message();
    ExpectShown(a, {{1.5, "P"}, {2.5, "P"}, {3.5, "Q"}, {2.5, "Q"}, {1.5, "P"}});
}

// Line ends are the format's on every platform: CR CR LF is two line ends
// (a blank line, which ends the cue), and 0x1A is a character, though the
// Windows runtime's text mode would join the first and stop at the second.
TEST_F(WebVttTest, ReadsTheBytesAsTheFormatDoesOnEveryPlatform) {
    Instance& a = actor();
    a.setFile(writeFile("ends.vtt",
                        "WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nA\r\r\nlost\r\n\r\n"
                        "00:03.000 --> 00:04.000\rB\x1A"
                        "C\rD\r\n"));
    a.message();
    EXPECT_EQ(a.count(), 2);
    ExpectShown(a, {{1.5, "A"},
                    {3.5,
                     "B\x1A"
                     "C" +
                         kSep + "D"}});
}

struct NoCaptions {
    const char* name;
    std::string file;
    std::string bytes;
    int64_t error;
};

TEST_F(WebVttTest, FilesThatShowNothingGiveTheirCodes) {
    const NoCaptions cases[] = {
        {"not WebVTT", "a.vtt", "webvtt\n\n00:01.000 --> 00:02.000\nA\n", 3},
        {"no cues", "b.vtt", "WEBVTT\n\nNOTE nothing here\n", 3},
        {"signature only", "c.vtt", "WEBVTT", 3},
        {"only rejected timing", "d.vtt", "WEBVTT\n\n00:01,000 --> 00:02,000\nA\n", 3},
        {"name in capitals", "e.VTT", "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n", 4},
    };
    Instance& a = actor();
    for (const NoCaptions& c : cases) {
        SCOPED_TRACE(c.name);
        a.setFile(writeFile(c.file, c.bytes));
        a.message();
        EXPECT_EQ(a.error(), c.error);
        EXPECT_EQ(a.count(), 0);
    }
}

}  // namespace
}  // namespace actortest
