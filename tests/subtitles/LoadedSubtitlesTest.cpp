// LoadedSubtitles: one load of a file gives every caption's times, raw text,
// index line, lines and shown text, or says why there is none.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "subtitles/CaptionNumbers.h"
#include "subtitles/SubtitleFile.h"
#include "testing/LineSeparator.h"
#include "testing/TempDir.h"

namespace {

using subtitles::IndexLines;
using subtitles::LineRanges;
using subtitles::LoadedSubtitles;
using subtitles::LoadFailure;
using subtitles::LoadOutcome;
using testsupport::kLineSeparator;

struct ExpectedCaption {
    long start;
    long end;
    std::string raw;
    std::string indexLine;
    std::size_t firstLine;
    std::size_t lastLine;
    std::string shown;
};

// Lines 1-2: text before the first block. Caption 1 on lines 3-7, with
// leading zeros in its index and a blank line after it; caption 2 on lines
// 8-10, whose last line ends in digits that a timing line follows, so that
// caption 3 starts inside line 10 and runs to the file's last line, which
// has no line end. CR LF line ends throughout.
const std::string kFile =
    "garbage\r\n\r\n"
    "007\r\n00:00:01,000 --> 00:00:02,500\r\n<i>Hello</i>\r\nthere\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,000 X1:10\r\nCall 911\r\n"
    "00:00:05,000 --> 00:00:06,000\r\n<b>World</b>";

const std::vector<ExpectedCaption> kExpected = {
    {1000, 2500, "\n<i>Hello</i>\nthere\n\n", "007", 3, 7, "Hello" + kLineSeparator + "there"},
    {3000, 4000, " X1:10\nCall ", "2", 8, 10, ""},
    {5000, 6000, "\n<b>World</b>\n\n", "911", 10, 12, "World"},
};

TEST(LoadedSubtitlesTest, HoldsEveryCaptionOfOneRead) {
    testsupport::TempDir dir;
    const LoadOutcome outcome = LoadedSubtitles::load(dir.write("show.srt", kFile), IndexLines::Keep,
                                                      subtitles::Timeline::Build, LineRanges::Keep);
    ASSERT_TRUE(std::holds_alternative<LoadedSubtitles>(outcome));
    const LoadedSubtitles& captions = std::get<LoadedSubtitles>(outcome);
    EXPECT_EQ(captions.format().code, FormatSrt);
    ASSERT_EQ(captions.size(), kExpected.size());
    ASSERT_EQ(captions.timeline().size(), kExpected.size());
    for (std::size_t i = 0; i < kExpected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "caption " << i);
        const ExpectedCaption& expected = kExpected[i];
        EXPECT_EQ(captions.startTime(i), expected.start);
        EXPECT_EQ(captions.endTime(i), expected.end);
        EXPECT_EQ(captions.rawText(i), expected.raw);
        EXPECT_EQ(captions.indexLine(i), expected.indexLine);
        EXPECT_EQ(captions.lineRange(i).first, expected.firstLine);
        EXPECT_EQ(captions.lineRange(i).last, expected.lastLine);
        EXPECT_EQ(captions.shownText(i), expected.shown);
    }
}

// SubRip captions' lines, counted by hand: a caption's text runs to the
// next index line, blank lines included; an empty text leaves the caption
// its index and timing lines; the last caption ends on the file's last line.
TEST(LoadedSubtitlesTest, SubRipCaptionsTakeTheLinesAReaderCounts) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<std::size_t, std::size_t>> lines;
    };
    const Case cases[] = {
        {"starting with its first caption",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{1, 4}, {5, 7}}},
        // Line 2 ends with the next caption's index.
        {"an empty text", "1\n00:00:01,000 --> 00:00:02,0002\n00:00:03,000 --> 00:00:04,000\nB\n", {{1, 2}, {2, 4}}},
        {"ending with a timing line",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000",
         {{1, 3}, {4, 5}}},
        {"ending with blank lines", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n", {{1, 5}}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadOutcome outcome = LoadedSubtitles::load(dir.write("a.srt", c.file), IndexLines::Skip,
                                                          subtitles::Timeline::Build, LineRanges::Keep);
        ASSERT_TRUE(std::holds_alternative<LoadedSubtitles>(outcome));
        const LoadedSubtitles& captions = std::get<LoadedSubtitles>(outcome);
        ASSERT_EQ(captions.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(captions.lineRange(i).first, c.lines[i].first) << "caption " << i;
            EXPECT_EQ(captions.lineRange(i).last, c.lines[i].second) << "caption " << i;
        }
    }
}

TEST(LoadedSubtitlesTest, WithoutIndexLinesAndLinesTheRestIsTheSame) {
    testsupport::TempDir dir;
    const LoadOutcome outcome = LoadedSubtitles::load(dir.write("show.srt", kFile), IndexLines::Skip);
    ASSERT_TRUE(std::holds_alternative<LoadedSubtitles>(outcome));
    const LoadedSubtitles& captions = std::get<LoadedSubtitles>(outcome);
    ASSERT_EQ(captions.size(), kExpected.size());
    for (std::size_t i = 0; i < kExpected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "caption " << i);
        EXPECT_EQ(captions.indexLine(i), "");
        EXPECT_EQ(captions.lineRange(i).first, 0u);
        EXPECT_EQ(captions.lineRange(i).last, 0u);
        EXPECT_EQ(captions.rawText(i), kExpected[i].raw);
        EXPECT_EQ(captions.shownText(i), kExpected[i].shown);
    }
}

// A WebVTT file's lines as a reader counts them (CR LF line ends, each one
// line end): the header, a note and a style block give no cue; a cue's
// lines run from its identifier, or its timing line when it has none, to
// its last line of text, or its timing line when it has no text; the blank
// lines after it are not its own, and a line holding "-->" ends a cue and
// starts the next.
const char kWebVttFile[] =
    "WEBVTT - a show\r\n"                            // 1
    "Kind: captions\r\n"                             // 2
    "\r\n"                                           // 3
    "NOTE checked by hand\r\n"                       // 4
    "on two lines\r\n"                               // 5
    "\r\n"                                           // 6
    "STYLE\r\n"                                      // 7
    "::cue { color: yellow }\r\n"                    // 8
    "\r\n"                                           // 9
    "intro\r\n"                                      // 10
    "00:00:01.000 --> 00:00:02.000\r\n"              // 11
    "<i>Hello</i>\r\n"                               // 12
    "there\r\n"                                      // 13
    "\r\n"                                           // 14
    "\r\n"                                           // 15
    "00:00:03.000 --> 00:00:04.000 align:start\r\n"  // 16
    "No identifier\r\n"                              // 17
    "\r\n"                                           // 18
    "3\r\n"                                          // 19
    "00:00:05.000 --> 00:00:06.000\r\n"              // 20
    "\r\n"                                           // 21
    "NOTE between cues\r\n"                          // 22
    "\r\n"                                           // 23
    "00:00:07.000 --> 00:00:08.000\r\n"              // 24
    "Cut short\r\n"                                  // 25
    "00:00:09.000 --> 00:00:10.000\r\n"              // 26
    "Last line, no line end";                        // 27

struct ExpectedCue {
    long start;
    std::size_t firstLine;
    std::size_t lastLine;
    std::string raw;
};

TEST(LoadedSubtitlesTest, WebVttCuesTakeTheLinesAReaderCounts) {
    const ExpectedCue expected[] = {
        {1000, 10, 13, "<i>Hello</i>\nthere"}, {3000, 16, 17, "No identifier"},          {5000, 19, 20, ""},
        {7000, 24, 25, "Cut short"},           {9000, 26, 27, "Last line, no line end"},
    };
    testsupport::TempDir dir;
    const LoadOutcome outcome = LoadedSubtitles::load(dir.write("show.vtt", kWebVttFile), IndexLines::Keep,
                                                      subtitles::Timeline::Build, LineRanges::Keep);
    ASSERT_TRUE(std::holds_alternative<LoadedSubtitles>(outcome));
    const LoadedSubtitles& captions = std::get<LoadedSubtitles>(outcome);
    EXPECT_EQ(captions.format().code, FormatVtt);
    ASSERT_EQ(captions.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "cue " << i);
        EXPECT_EQ(captions.startTime(i), expected[i].start);
        EXPECT_EQ(captions.rawText(i), expected[i].raw);
        EXPECT_EQ(captions.lineRange(i).first, expected[i].firstLine);
        EXPECT_EQ(captions.lineRange(i).last, expected[i].lastLine);
    }
}

// For either format: a load that builds its timeline when asked leaves the
// parser without one (the load does no more than it must) and builds one
// that finds what the timeline built at once finds.
TEST(LoadedSubtitlesTest, ATimelineAskedForLaterIsTheSame) {
    testsupport::TempDir dir;
    const std::string files[] = {dir.write("show.srt", kFile), dir.write("show.vtt", kWebVttFile)};
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const LoadOutcome atOnce = LoadedSubtitles::load(path, IndexLines::Skip, subtitles::Timeline::Build);
        LoadOutcome later = LoadedSubtitles::load(path, IndexLines::Skip, subtitles::Timeline::WhenAsked);
        ASSERT_TRUE(std::holds_alternative<LoadedSubtitles>(atOnce));
        ASSERT_TRUE(std::holds_alternative<LoadedSubtitles>(later));
        const LoadedSubtitles& built = std::get<LoadedSubtitles>(atOnce);
        const CaptionTimeline& expected = built.timeline();
        const CaptionTimeline& asked = std::get<LoadedSubtitles>(later).timeline();
        ASSERT_EQ(expected.size(), built.size());
        ASSERT_EQ(asked.size(), built.size());
        for (std::size_t i = 0; i < built.size(); ++i) {
            EXPECT_EQ(asked.startTime(i), built.startTime(i));
            EXPECT_EQ(asked.endTime(i), built.endTime(i));
        }
        for (long t : {0L, 1000L, 2600L, 3500L, 5500L, 7500L, 9500L, 12000L}) {
            EXPECT_EQ(asked.seek(2, t), expected.seek(2, t)) << "at " << t;
        }
        EXPECT_EQ(std::get<LoadedSubtitles>(std::move(later)).takeParser()->getTimeline().size(), 0u);
    }
}

TEST(LoadedSubtitlesTest, TakingTheParserKeepsItsItems) {
    testsupport::TempDir dir;
    LoadOutcome outcome = LoadedSubtitles::load(dir.write("show.srt", kFile), IndexLines::Skip);
    ASSERT_TRUE(std::holds_alternative<LoadedSubtitles>(outcome));
    std::unique_ptr<SubtitleParser> parser = std::get<LoadedSubtitles>(std::move(outcome)).takeParser();
    ASSERT_NE(parser, nullptr);
    ASSERT_EQ(parser->getSubtitles().size(), kExpected.size());
    EXPECT_EQ(parser->getSubtitles()[2]->getText(), kExpected[2].raw);
    ASSERT_NE(parser->getFormat(), nullptr);
    EXPECT_EQ(parser->getFormat()->shownText(parser->getSubtitles()[0]->getText()), kExpected[0].shown);
}

// The value made of a file's text already read is the one the load of the
// file gives, caption for caption, for every row; and it keeps no view of
// the text it was made of.
TEST(LoadedSubtitlesTest, MadeOfTextReadIsTheLoadOfTheFile) {
    const struct {
        const char* name;
        std::string bytes;
    } kFiles[] = {
        {"show.srt", kFile},
        {"show.vtt",
         "WEBVTT\r\n\r\nintro\r\n00:01.000 --> 00:02.500\r\n<i>Hello</i> &amp; there\r\n\r\n"
         "00:03.000 --> 00:04.000 line:0\r\nA\r\n\r\nB"},
    };
    testsupport::TempDir dir;
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.name);
        const LoadOutcome fromFile = LoadedSubtitles::load(dir.write(file.name, file.bytes), IndexLines::Keep,
                                                           subtitles::Timeline::Build, LineRanges::Keep);
        std::string text = subtitles::UniformText(file.bytes);
        const subtitles::FormatRow* format = subtitles::FindFormat(file.name);
        ASSERT_NE(format, nullptr);
        const LoadOutcome fromText =
            LoadedSubtitles::fromText(*format, text, IndexLines::Keep, subtitles::Timeline::Build, LineRanges::Keep);
        text.assign(text.size(), '#');
        ASSERT_TRUE(std::holds_alternative<LoadedSubtitles>(fromFile));
        ASSERT_TRUE(std::holds_alternative<LoadedSubtitles>(fromText));
        const LoadedSubtitles& expected = std::get<LoadedSubtitles>(fromFile);
        const LoadedSubtitles& captions = std::get<LoadedSubtitles>(fromText);
        EXPECT_EQ(&captions.format(), format);
        ASSERT_EQ(captions.size(), expected.size());
        ASSERT_EQ(captions.timeline().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "caption " << i);
            EXPECT_EQ(captions.startTime(i), expected.startTime(i));
            EXPECT_EQ(captions.endTime(i), expected.endTime(i));
            EXPECT_EQ(captions.rawText(i), expected.rawText(i));
            EXPECT_EQ(captions.indexLine(i), expected.indexLine(i));
            EXPECT_EQ(captions.lineRange(i).first, expected.lineRange(i).first);
            EXPECT_EQ(captions.lineRange(i).last, expected.lineRange(i).last);
            EXPECT_EQ(captions.shownText(i), expected.shownText(i));
        }
    }
    // Text of no caption: no value, whatever the row.
    const LoadOutcome none = LoadedSubtitles::fromText(*subtitles::FindFormat("a.srt"),
                                                       "1\n00:00:01.000 --> 00:00:02,000\nA\n\n", IndexLines::Skip);
    ASSERT_TRUE(std::holds_alternative<LoadFailure>(none));
    EXPECT_EQ(std::get<LoadFailure>(none), LoadFailure::NoCaptions);
}

// Index lines as the walk hands them over: those that follow from the one
// before are not stored, yet every one reads back as written.
TEST(CaptionNumbersTest, EveryIndexLineReadsBackAsWritten) {
    const std::vector<std::string> lines = {
        "1",
        "2",
        "3",  // the usual numbering
        "04",
        "5",  // a leading zero is kept, and the next follows from its number
        "007",
        "6",
        "6",  // repeated
        "4",  // backwards
        "0",
        "1",  // zero, then one
        "99999999999999999999999",
        "5",                     // too long for 64 bits: nothing follows from it
        "18446744073709551614",  // the largest but one,
        "18446744073709551615",  // the largest,
        "18446744073709551616",
        "",   // nothing follows from it, not even an empty line (a cue without identifier)
        "7",  // and one past it
        "8",
        "9",
        "10",
        "11",
        "12",
        "117",  // kept; then 118 expected:
        "119",  // its last digit differs,
        "130",  // its middle one,
        "131",
        "123456",
        "124457",  // a middle digit of six,
        "124458",
        "123456789012",
        "123456789112",  // of twelve,
        "123456789113",
        "12345678901234567",
        "12345678901234569",  // the last of seventeen,
        "12345678901234570",
        "",  // an identifier left out,
        "1",
        "2",
    };
    subtitles::CaptionNumbers numbers;
    numbers.keepIndexLines = true;
    for (const std::string& line : lines) numbers.addIndexLine(line);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(numbers.indexLine(i), lines[i]) << "caption " << i;
    EXPECT_EQ(numbers.indexLine(lines.size()), "");
}

struct FailureCase {
    const char* name;
    const char* fileName;  // written with `bytes` unless null
    const char* bytes;
    LoadFailure failure;
    const char* printed;  // on standard output
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class LoadFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailureTest, SaysWhy) {
    const FailureCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = c.bytes != nullptr ? dir.write(c.fileName, c.bytes) : dir.missing(c.fileName);
    testing::internal::CaptureStdout();
    const LoadOutcome outcome = LoadedSubtitles::load(path, IndexLines::Keep);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    ASSERT_TRUE(std::holds_alternative<LoadFailure>(outcome));
    EXPECT_EQ(std::get<LoadFailure>(outcome), c.failure);
}

const char kBlock[] = "1\n00:00:01,000 --> 00:00:02,000\nA\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailureTest,
    testing::Values(
        FailureCase{"Missing", "none.srt", nullptr, LoadFailure::Unopenable, ""},
        // SubRip text under a WebVTT name lacks the signature.
        FailureCase{"SubRipTextInWebVttName", "a.vtt", kBlock, LoadFailure::NoCaptions, ""},
        FailureCase{"MicroDvd", "a.sub", kBlock, LoadFailure::NoFormat, "Error: Undefined subtitle format!"},
        FailureCase{"CapitalExtension", "a.SRT", kBlock, LoadFailure::NoFormat, "Error: Undefined subtitle format!"},
        FailureCase{"Empty", "a.srt", "", LoadFailure::NoCaptions, ""},
        FailureCase{"NoBlock", "a.srt", "1\n00:00:01.000 --> 00:00:02,000\nA\n", LoadFailure::NoCaptions, ""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

#if !defined(_WIN32)
TEST(LoadedSubtitlesTest, APipeIsNotRead) {
    testsupport::TempDir dir;
    const std::string path = dir.missing("pipe.srt");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const LoadOutcome outcome = LoadedSubtitles::load(path, IndexLines::Keep);
    ASSERT_TRUE(std::holds_alternative<LoadFailure>(outcome));
    EXPECT_EQ(std::get<LoadFailure>(outcome), LoadFailure::NotAFile);
}
#endif

}  // namespace
