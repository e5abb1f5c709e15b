// The WebVTT parser on the cases that decide which cues a file has, their
// times, identifiers and texts; and the display text of cue texts.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "subtitles/SubtitleFile.h"
#include "subtitles/WebVttParser.h"
#include "subtitles/WebVttText.h"
#include "testing/TempDir.h"
#include "testing/WebVttModel.h"

using namespace std::string_literals;

namespace {

// What one cue must give. Times are in milliseconds, so 00:01.000 is 1000; text and identifier are
// written as they stand after UTF-8 repair.
struct Cue {
    long start;
    long end;
    std::string text;
    std::string identifier;
};

// One file and the cues it must give, in file order. The same case feeds all three parameterised
// tests below. Each case whose signature is false expects no cues.
struct FileCase {
    const char* name;
    std::string bytes;  // the file as stored
    bool signature;
    std::vector<Cue> cues;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileCase. Without it a failing case would not be shown by its name.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The signature line and the blank line that ends the header, so whatever a case appends starts a
// fresh block.
const std::string H = "WEBVTT\n\n";
const std::string C = "00:01.000 --> 00:02.000";

// The bytes as the rules decode them: the parser keeps the file's bytes and
// the display text decodes them.
std::string Decoded(std::string_view bytes) {
    std::string out;
    subtitles::webvtt::AppendRepairedUtf8(bytes, out);
    return out;
}

// Position i stands for the item, the expected cue and parser.getIdentifier(i) alike, so the items
// must come in the order getSubtitles gave them.
void ExpectCues(const WebVttParser& parser, std::vector<SubtitleItem*> items, const FileCase& c) {
    EXPECT_EQ(parser.hasSignature(), c.signature);
    // The loop indexes both lists by i, so a differing count has to stop here. ASSERT leaves only
    // this helper: ReadsTheSameFromAFile still goes on to its second parser.
    ASSERT_EQ(items.size(), c.cues.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "cue " << i);
        EXPECT_EQ(items[i]->getStartTime(), c.cues[i].start);
        EXPECT_EQ(items[i]->getEndTime(), c.cues[i].end);
        EXPECT_EQ(Decoded(items[i]->getText()), c.cues[i].text);
        EXPECT_EQ(Decoded(parser.getIdentifier(i)), c.cues[i].identifier);
    }
}

class WebVttFileTest : public testing::TestWithParam<FileCase> {};

// The bytes as the loader hands them to the parser.
TEST_P(WebVttFileTest, GivesTheCuesTheRulesGive) {
    WebVttParser parser;
    parser.parseText(subtitles::UniformText(GetParam().bytes));
    ExpectCues(parser, parser.getSubtitles(), GetParam());
}

// The model the fuzz target compares the loader with gives the same: a
// model that read the rules otherwise would make that comparison worthless.
TEST_P(WebVttFileTest, TheModelAgrees) {
    // The model takes the stored bytes itself, with no UniformText before it and no Decoded after
    // it, so its texts and identifiers have to come out already repaired.
    const testsupport::webvttmodel::File model =
        testsupport::webvttmodel::Parse(GetParam().bytes, std::numeric_limits<platform::MSec>::max());
    EXPECT_EQ(model.webVtt, GetParam().signature);
    ASSERT_EQ(model.cues.size(), GetParam().cues.size());
    for (std::size_t i = 0; i < model.cues.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "cue " << i);
        EXPECT_EQ(model.cues[i].start, GetParam().cues[i].start);
        EXPECT_EQ(model.cues[i].end, GetParam().cues[i].end);
        EXPECT_EQ(model.cues[i].text, GetParam().cues[i].text);
        EXPECT_EQ(model.cues[i].identifier, GetParam().cues[i].identifier);
    }
}

// The same bytes in a file opened as the actors open it (in text mode):
// one read, byte for byte, whatever the platform's text mode would make of
// CRs and 0x1A.
TEST_P(WebVttFileTest, ReadsTheSameFromAFile) {
    testsupport::TempDir dir;
    const std::string path = dir.write("cues.vtt", GetParam().bytes);
    platform::OpenedFile opened = platform::OpenForReading(path.c_str(), platform::OpenMode::Text);
    WebVttParser parser(path, opened);
    ExpectCues(parser, parser.getSubtitles(), GetParam());
    // This constructor gets only the path, so the opening is left to the parser; both ways must
    // give the same cues.
    WebVttParser byName(path);
    ExpectCues(byName, byName.getSubtitles(), GetParam());
}

const std::string kBom = "\xEF\xBB\xBF";

// The signature is "WEBVTT" in upper case at the very start, after at most one byte order mark.
// The end of the file, a line end, a space or a tab may follow it; a letter, a dash, a form feed,
// a no-break space or a NUL turns the whole file away, cues included. The s suffix keeps the bytes
// behind a NUL, which a plain literal would cut off. The lambda turns case names into test names,
// so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Signature, WebVttFileTest,
    testing::Values(FileCase{"BareSignature", "WEBVTT", true, {}},
                    FileCase{"SignatureAndLineEnd", "WEBVTT\n", true, {}}, FileCase{"Empty", "", false, {}},
                    FileCase{"TooShort", "WEBVT", false, {}},
                    FileCase{"ByteOrderMark", kBom + H + C + "\nHi", true, {{1000, 2000, "Hi", ""}}},
                    FileCase{"TwoByteOrderMarks", kBom + kBom + H + C + "\nHi", false, {}},
                    FileCase{"LowerCase", "webvtt\n\n" + C + "\nHi", false, {}},
                    FileCase{"WordGoesOn", "WEBVTTX\n\n" + C + "\nHi", false, {}},
                    FileCase{"Dash", "WEBVTT-1\n\n" + C + "\nHi", false, {}},
                    FileCase{"SpaceBefore", " WEBVTT\n\n" + C + "\nHi", false, {}},
                    FileCase{"FormFeedAfter", "WEBVTT\f\n\n" + C + "\nHi", false, {}},
                    FileCase{"NoBreakSpaceAfter", "WEBVTT\xC2\xA0\n\n" + C + "\nHi", false, {}},
                    FileCase{"NulAfter", "WEBVTT\0\n\n"s + C + "\nHi", false, {}},
                    FileCase{"TabAndTitle", "WEBVTT\tfor TV\n\n" + C + "\nHi", true, {{1000, 2000, "Hi", ""}}},
                    FileCase{"Utf16", "\xFF\xFEW\0E\0B\0V\0T\0T\0\n\0"s, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each malformed piece becomes one U+FFFD, written EF BF BD. In MalformedPieces, C3 before "("
// gives one, ED A0 80 gives three because A0 cannot follow ED, and C0 and AF give one each: six in
// all. E2 82 at the end is the valid start of a character and gives a single one. Some literals
// are split because a hex escape takes every hex digit after it, so a "B" behind \xBD would join
// the escape.
INSTANTIATE_TEST_SUITE_P(
    Decoding, WebVttFileTest,
    testing::Values(
        FileCase{"NulInText",
                 H + C + "\nA\0B"s,
                 true,
                 {{1000, 2000,
                   "A\xEF\xBF\xBD"
                   "B",
                   ""}}},
        FileCase{"UnfinishedAtEnd", H + C + "\nA\xE2\x82", true, {{1000, 2000, "A\xEF\xBF\xBD", ""}}},
        FileCase{"MalformedPieces",
                 H + C + "\n\xC3(\xED\xA0\x80\xC0\xAF",
                 true,
                 {{1000, 2000, "\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", ""}}},
        FileCase{"ValidUtf8Kept",
                 H + C + "\n\xE6\xBC\xA2\xF0\x9F\x8E\xAD",
                 true,
                 {{1000, 2000, "\xE6\xBC\xA2\xF0\x9F\x8E\xAD", ""}}},
        FileCase{"IdentifierRepaired", H + "a\xFF\n" + C + "\nA", true, {{1000, 2000, "A", "a\xEF\xBF\xBD"}}},
        FileCase{"CtrlZIsACharacter",
                 H + C +
                     "\nA\x1A"
                     "B\n\n00:03.000 --> 00:04.000\nC",
                 true,
                 {{1000, 2000,
                   "A\x1A"
                   "B",
                   ""},
                  {3000, 4000, "C", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// CR, LF and CRLF each end a line, so "A\r\r\nB" is A, an empty line and B. Cue text runs to an
// empty line or to the next line holding "-->"; a line of one space is still text. A single line
// before a block's timing line is its identifier, but with two lines the cue gets none. When an
// arrow line fails to parse, what follows is dropped up to an empty line or another arrow line:
// ArrowLineStopsDropping loses "lost" but keeps the cue at 3000.
INSTANTIATE_TEST_SUITE_P(
    LinesAndBlocks, WebVttFileTest,
    testing::Values(
        FileCase{"LoneCarriageReturns", "WEBVTT\r" + C + "\rHi", true, {{1000, 2000, "Hi", ""}}},
        FileCase{"CrLf", "WEBVTT\r\n\r\n" + C + "\r\nA\r\nB\r\n", true, {{1000, 2000, "A\nB", ""}}},
        FileCase{"HeaderIgnored", "WEBVTT\nKind: captions\n\n" + C + "\nHi", true, {{1000, 2000, "Hi", ""}}},
        FileCase{"NoBlankLineBetweenCues",
                 H + C + "\nA\n00:03.000 --> 00:04.000\nB",
                 true,
                 {{1000, 2000, "A", ""}, {3000, 4000, "B", ""}}},
        FileCase{"TextLineBeforeTimingStaysText",
                 H + C + "\nA\nid2\n00:03.000 --> 00:04.000\nB",
                 true,
                 {{1000, 2000, "A\nid2", ""}, {3000, 4000, "B", ""}}},
        FileCase{"LineOfSpacesIsText", H + C + "\nA\n \nB", true, {{1000, 2000, "A\n \nB", ""}}},
        FileCase{"CrCrLfIsABlankLine", H + C + "\nA\r\r\nB", true, {{1000, 2000, "A", ""}}},
        FileCase{"TwoLinesBeforeTiming", H + "id1\nid2\n" + C + "\nA", true, {{1000, 2000, "A", ""}}},
        FileCase{"NoteAsIdentifier", H + "NOTE\n" + C + "\nA", true, {{1000, 2000, "A", "NOTE"}}},
        FileCase{"NoteWithArrow", H + "NOTE a --> b\nmore\n\n" + C + "\nA", true, {{1000, 2000, "A", ""}}},
        FileCase{"EmptyCueBeforeCue",
                 H + C + "\n00:03.000 --> 00:04.000\nB",
                 true,
                 {{1000, 2000, "", ""}, {3000, 4000, "B", ""}}},
        FileCase{"EndsAfterTiming", H + C, true, {{1000, 2000, "", ""}}},
        FileCase{"ArrowLineInText",
                 H + C + "\nA\nx --> y\nmore\n\n00:05.000 --> 00:06.000\nE",
                 true,
                 {{1000, 2000, "A", ""}, {5000, 6000, "E", ""}}},
        FileCase{"CommaDropsBlock",
                 H + "00:01,000 --> 00:02,000\nA\nB\n\n00:03.000 --> 00:04.000\nC",
                 true,
                 {{3000, 4000, "C", ""}}},
        FileCase{"ShortArrowIsNoTimingLine",
                 H + "00:01.000 -> 00:02.000\nA\n\n00:03.000 --> 00:04.000\nB",
                 true,
                 {{3000, 4000, "B", ""}}},
        FileCase{"StyleBlock", H + "STYLE\n::cue { color: red }\n\n" + C + "\nA", true, {{1000, 2000, "A", ""}}},
        FileCase{"ArrowLineStopsDropping",
                 H + "00:01,000 --> 00:02.000\nlost\n00:03.000 --> 00:04.000\nB",
                 true,
                 {{3000, 4000, "B", ""}}},
        FileCase{"IdentifierKeptBeforeBadTimingIsLost",
                 H + "7\n00:01.5 --> 00:02.000\nlost\n\n8\n" + C + "\nB",
                 true,
                 {{1000, 2000, "B", "8"}}},
        FileCase{"CueStraightAfterSignature", "WEBVTT\n" + C + "\nA", true, {{1000, 2000, "A", ""}}},
        FileCase{"WorkedExample",
                 "WEBVTT - demo\nKind: captions\n\nNOTE written by hand\nthe next cue has no identifier\n\n"
                 "00:00:01.000 --> 00:00:03.500 align:start\n<v Mia>Where were you?</v>\n\nintro-2\n"
                 "00:03.500 --> 00:05.000\nI was <i>right here</i> &amp; waiting.\n00:05.000 --> 00:06.000\n"
                 "(no blank line before me)\n\n00:07,000 --> 00:08.000\nthis line is dropped too\n",
                 true,
                 {{1000, 3500, "<v Mia>Where were you?</v>", ""},
                  {3500, 5000, "I was <i>right here</i> &amp; waiting.", "intro-2"},
                  {5000, 6000, "(no blank line before me)", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each line as the first line of a block.
struct TimingCase {
    const char* line;
    bool valid;
    // Both times are compared only when valid is true; the zeros in the other rows are never read.
    long start;
    long end;
    subtitles::webvtt::TimingFault fault;
};

// Hours are optional and may have one digit or several; minutes and seconds have two digits up to
// 59, the fraction exactly three: 01:02:03.004 is 3600000 + 120000 + 3000 + 4 = 3723004. A first
// field of one digit can only be hours, so "1:02.000" lacks a field. The arrow must come directly
// after the first stamp and its white space, so "--->" fails. Text after the second stamp is
// ignored, and an end before the start is accepted.
TEST(WebVttTimingLine, ParsesAsTheRulesSay) {
    using F = subtitles::webvtt::TimingFault;
    const TimingCase cases[] = {
        {"00:01.000-->00:02.000", true, 1000, 2000, F::None},
        {"\t00:01.000 \t--> 00:02.000", true, 1000, 2000, F::None},
        {"\f00:01.000\f-->\f00:02.000", true, 1000, 2000, F::None},
        {"00:01.000 --> 00:02.000align:start", true, 1000, 2000, F::None},
        {"00:01.000 --> 00:02.000 -->", true, 1000, 2000, F::None},
        {"1:00:00.000 --> 1:00:01.000", true, 3600000, 3601000, F::None},
        {"01:02:03.004 --> 123:00:00.000", true, 3723004, 442800000, F::None},
        {"00:05.000 --> 00:01.000", true, 5000, 1000, F::None},
        {"00:01.000 ---> 00:02.000", false, 0, 0, F::NoArrow},
        {"-00:01.000 --> 00:02.000", false, 0, 0, F::NoDigits},
        {"60:00.000 --> 61:00.000", false, 0, 0, F::FieldAbove59},
        {"00:00:60.000 --> 00:01:00.000", false, 0, 0, F::FieldAbove59},
        {"00:60:00.000 --> 01:00:00.000", false, 0, 0, F::FieldAbove59},
        {"00:60.000 --> 01:00.000", false, 0, 0, F::FieldAbove59},
        {"00:01,000 --> 00:02.000", false, 0, 0, F::CommaFraction},
        {"00:01 --> 00:02.000", false, 0, 0, F::MissingField},
        {"00:01.5 --> 00:02.000", false, 0, 0, F::FractionDigits},
        {"00:01.0000 --> 00:02.000", false, 0, 0, F::FractionDigits},
        {"0:01.000 --> 00:02.000", false, 0, 0, F::MissingField},
        {"1:02.000 --> 00:02.000", false, 0, 0, F::MissingField},
        {"00:1:02.000 --> 00:02.000", false, 0, 0, F::FieldDigits},
        {"00:01.000 --> 00:02,000", false, 0, 0, F::CommaFraction},
        {"00:01.000 --> ", false, 0, 0, F::NoDigits},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.line);
        WebVttParser parser;
        // Each line, the bad ones too, holds "-->", so a line that fails takes "Text" down with it
        // and the parser gives no item at all.
        parser.parseText("WEBVTT\n\n"s + c.line + "\nText\n");
        const auto items = parser.getSubtitles();
        ASSERT_EQ(items.size(), c.valid ? 1u : 0u);
        if (c.valid) {
            EXPECT_EQ(items[0]->getStartTime(), c.start);
            EXPECT_EQ(items[0]->getEndTime(), c.end);
            EXPECT_EQ(items[0]->getText(), "Text");
        }
        EXPECT_EQ(subtitles::webvtt::ReadTimingLine(c.line).fault, c.fault);
    }
}

// Hours have no limit in the rules; a stamp whose milliseconds the platform
// cannot hold fails its timing line, and digits beyond any length cannot
// overflow.
TEST(WebVttTimingLine, HoursBeyondTheMillisecondTypeFail) {
    // Integer division gives the last whole hour that fits. With a 32-bit MSec of at most
    // 2147483647 that would be 596 hours, or 2145600000 ms, while 597 hours, or 2149200000 ms,
    // would be too large.
    const std::string largestHours = std::to_string(std::numeric_limits<platform::MSec>::max() / 3600000);
    const subtitles::webvtt::Timestamp fits = subtitles::webvtt::ReadTimestamp(largestHours + ":00:00.000", 0);
    EXPECT_EQ(fits.fault, subtitles::webvtt::TimingFault::None);
    EXPECT_EQ(fits.value, std::numeric_limits<platform::MSec>::max() / 3600000 * 3600000);
    const std::string above = std::to_string(std::numeric_limits<platform::MSec>::max() / 3600000 + 1);
    EXPECT_EQ(subtitles::webvtt::ReadTimestamp(above + ":00:00.000", 0).fault,
              subtitles::webvtt::TimingFault::TooLarge);
    // 400 digits fit no built-in integer, so hours multiplied up without a check could wrap round
    // to a value that looks valid.
    EXPECT_EQ(subtitles::webvtt::ReadTimestamp(std::string(400, '9') + ":00:00.000", 0).fault,
              subtitles::webvtt::TimingFault::TooLarge);
    // The whole string has to be a stamp here, so a trailing "x" fails; in a timing line text may
    // follow directly, as in "00:02.000align:start".
    EXPECT_TRUE(subtitles::webvtt::IsTimestamp("00:00:01.500"));
    EXPECT_FALSE(subtitles::webvtt::IsTimestamp("00:00:01.500x"));
}

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct TextCase {
    std::string cueText;
    std::string display;
};

// A "<" opens a tag that runs to the next ">", whatever is inside, so "1 < 2 and 3 > 2" leaves "1
// 2"; without a ">" the rest of the text is gone. The content of rt is dropped only inside an open
// ruby, and the end of the ruby also closes an rt left open. Spaces and line ends of the text are
// kept.
TEST(WebVttDisplayText, ReducesCueTextAsTheRulesSay) {
    // Some names work without a semicolon, such as "&amp" and "&copy", while "&apos" and "&hellip"
    // then stay as typed. The longest name wins: "&notin;" is one sign, but "&notit;" is the not
    // sign followed by "it;". Zero, surrogates and numbers above 10FFFF give U+FFFD, 128 gives the
    // euro sign as in windows-1252, and 0x81 stays itself.
    const TextCase cases[] = {
        {"<v.loud Ann>Hi</v> <i>there</i>", "Hi there"},
        {"<ruby>\xE6\xBC\xA2<rt>kan</rt>\xE5\xAD\x97<rt>ji</rt></ruby>", "\xE6\xBC\xA2\xE5\xAD\x97"},
        {"<ruby>a<rt>x<i>y</i>&amp;z</ruby>b", "ab"},
        {"<ruby>a<rt>x</ruby>b<rt>c</rt>d", "abcd"},
        {"a<rt>b</rt>c", "abc"},
        {"<I>a</I><span>b</span>c", "abc"},
        {"1 < 2 and 3 > 2", "1  2"},
        {"<b>x</b >y<00:00:01.500>z", "xyz"},
        {"a <2 apples> b", "a  b"},
        {"<b><i>x</b>y</i>z", "xyz"},
        {"<v Ann>Hi", "Hi"},
        {"&amp &lt;&copy2024 &ampere &notit;",
         "& <\xC2\xA9"
         "2024 &ere \xC2\xACit;"},
        {"&notin;", "\xE2\x88\x89"},
        {"&apos &hellip &Amp; &foo; & x", "&apos &hellip &Amp; &foo; & x"},
        {"&#65;&#x42;&#X43;&#68 &#; &#x;", "ABCD &#; &#x;"},
        {"&#0;&#128;&#x81;&#xD800;&#x110000;", "\xEF\xBF\xBD\xE2\x82\xAC\xC2\x81\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&#99999999999999999999;", "\xEF\xBF\xBD"},
        {"&NotNestedGreaterGreater;", "\xE2\xAA\xA2\xCC\xB8"},
        {"&lt;i&gt; --&gt;", "<i> -->"},
        {"{\\an8}Top", "{\\an8}Top"},
        {"<font color=red>x</font>", "x"},
        {"A\nB", "A\nB"},
        {"  two  spaces ", "  two  spaces "},
        {"x<i", "x"},
        {"<>a<.c>b< c>d", "abd"},
        {"<i/>a</i/>", "a"},
        {"<v  Bob\nSmith >Hello", "Hello"},
        {"&#10;", "\n"},
        // Deeper than the nodes kept inline: end tags still close what they name.
        {Repeat("<b>", 20) + "<ruby>a<rt>x</rt></ruby>" + Repeat("</b>", 20) + "<ruby>d<rt>y</rt></ruby>e", "ade"},
        {"&", "&"},
        {"<v &amp>a", "a"},
        {"<v.loud Ana>Stop!</v> <i>He said &quot;no&quot;</i><00:00:02.000> "
         "<ruby>\xE6\x9D\xB1<rt>\xE3\x81\xA8\xE3\x81\x86</rt></ruby>&lt;3",
         "Stop! He said \"no\" \xE6\x9D\xB1<3"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.cueText);
        EXPECT_EQ(subtitles::webvtt::DisplayText(c.cueText), c.display);
        EXPECT_EQ(testsupport::webvttmodel::DisplayText(c.cueText), c.display) << "the model";
    }
}

TEST(WebVttDisplayText, DecodesTheBytesFirst) {
    // The s suffix keeps the NUL and what follows it. NUL, C3 before "(" and the unfinished E2 82
    // each give one U+FFFD.
    EXPECT_EQ(subtitles::webvtt::DisplayText("A\0<i>B\xC3(</i>\xE2\x82"s),
              "A\xEF\xBF\xBD"
              "B\xEF\xBF\xBD(\xEF\xBF\xBD");
}

TEST(WebVttDisplayText, JoinsLinesWithThePlatformSeparator) {
    const std::string sep = platform::kLineSeparator;
    // Each "\n" turns into the separator, the one made by "&#10;" too, so references are resolved
    // before the lines are joined. The empty line stays as two separators in a row.
    EXPECT_EQ(subtitles::webvtt::ShownText("<i>A</i>\nB\n\nC&#10;D"), "A" + sep + "B" + sep + sep + "C" + sep + "D");
    EXPECT_EQ(subtitles::webvtt::ShownText(""), "");
}

}  // namespace
