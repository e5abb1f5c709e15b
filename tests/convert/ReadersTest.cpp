// The readers of convert/ on small files of each format, format detection,
// and the SubRip and WebVTT writers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/Formats.h"
#include "convert/Readers.h"
#include "convert/SubRipWriter.h"
#include "convert/WebVttWriter.h"
#include "subtitles/WebVttParser.h"
#include "subtitles/WebVttText.h"

namespace {

using convert::Caption;
using convert::Format;
using Lines = std::vector<std::string>;

// The caption's source line isn't compared here; a test that cares about it checks `line` itself.
// The checks are EXPECTs, so one wrong caption shows its times and its text in the same run.
void ExpectCaption(const Caption& c, std::int64_t start, std::int64_t end, const Lines& lines) {
    EXPECT_EQ(c.start, start);
    EXPECT_EQ(c.end, end);
    EXPECT_EQ(c.lines, lines);
}

// Reads `text` expecting a ReadError; returns its line.
template <typename Read>
std::size_t ErrorLine(Read read) {
    // Only a ReadError is caught. Any other exception leaves this function and fails the test
    // through gtest, so a reader that throws the wrong type can't pass.
    try {
        read();
    } catch (const convert::ReadError& e) {
        EXPECT_STRNE(e.what(), "");
        return e.line;
    }
    // ADD_FAILURE rather than FAIL(), because FAIL() returns without a value and wouldn't compile
    // in a function that returns one.
    ADD_FAILURE() << "no ReadError";
    return 999;
}

// The detection test uses this text too. It opens with a byte order mark, ends its lines in CRLF,
// and holds events out of time order with a Comment between them, so a change here touches several
// expectations at once.
const char kSubStation[] =
    "\xEF\xBB\xBF[Script Info]\r\n"
    "ScriptType: v4.00+\r\n"
    "\r\n"
    "[V4+ Styles]\r\n"
    "Format: Name, Fontname, Fontsize\r\n"
    "Style: Default,Arial,20\r\n"
    "\r\n"
    "[Events]\r\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
    "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,Later, but first in the file\r\n"
    "Dialogue: 0,0:00:01.00,0:00:02.50,Default,Ann,0,0,0,,Well, well, well: commas, {\\i1}all{\\i0} kept\r\n"
    "Comment: 0,0:00:01.50,0:00:02.00,Default,,0,0,0,,a note for the translator\r\n"
    "Dialogue: 0,0:00:05.00,0:00:07.25,Default,,0,0,0,,Same start,\\Nsecond in the file\r\n";

// Four events give three captions, since the Comment event is left out. The Text field is the last
// one named by the Format line, so commas after the ninth belong to the text.
TEST(SubStationReader, FieldsByTheFormatLineCommasInTheTextOrderedByStart) {
    const std::vector<Caption> captions = convert::ReadSubStation(kSubStation);
    // ASSERT stops the test here when the count is wrong; the lines below would otherwise index
    // past the end.
    ASSERT_EQ(captions.size(), 3u);
    ExpectCaption(captions[0], 1000, 2500, {"Well, well, well: commas, <i>all</i> kept"});
    // This caption and the next both start at 5000 ms and keep their order in the file, so the
    // ordering by start must be stable.
    ExpectCaption(captions[1], 5000, 6000, {"Later, but first in the file"});
    ExpectCaption(captions[2], 5000, 7250, {"Same start,", "second in the file"});
    EXPECT_EQ(captions[0].line, 11u);
}

// Times must be looked up by field name. Read by position, 4100 would become the start and 3050
// the end. With five fields named, only the first four commas split, which keeps "One, two" whole.
TEST(SubStationReader, FieldsInAnotherOrder) {
    // v4, with End named before Start.
    const char text[] =
        "[Script Info]\nScriptType: v4.00\n\n[Events]\n"
        "Format: Marked, End, Start, Style, Text\n"
        "Dialogue: Marked=0,0:00:04.10,0:00:03.05,Default,One, two\n";
    const std::vector<Caption> captions = convert::ReadSubStation(text);
    ASSERT_EQ(captions.size(), 1u);
    ExpectCaption(captions[0], 3050, 4100, {"One, two"});
}

// Codes for italic, bold and underline become tags, and a tag still open at the end is closed
// there. Closing follows the codes and not the nesting, so `<i><b>X</i>Y</b>` is expected as it
// stands. `\i` with no number and `\r` both end the italics. Codes that merely begin with the same
// letters, such as `\blur3`, `\iclip` or `\pbo5`, must not be taken for `\b`, `\i` or `\p`.
TEST(SubStationReader, OverrideCodes) {
    struct Case {
        const char* field;
        // A break, `\N` or `\n`, is a newline in this one string. Text between `\p1` and `\p0` is
        // drawing commands and is dropped, up to the end of the field if no `\p0` follows, while a
        // brace that is never closed stays as text.
        const char* text;
    } cases[] = {
        {"{\\i1}Hi{\\i0} there", "<i>Hi</i> there"},
        {"{\\b1}Bold{\\b0} {\\u1}under{\\u0}", "<b>Bold</b> <u>under</u>"},
        {"{\\i1}left open", "<i>left open</i>"},
        {"{\\i1\\b1}X{\\i0}Y", "<i><b>X</i>Y</b>"},
        {"{\\i1}A{\\i}B", "<i>A</i>B"},
        {"{\\i1}A{\\r}B", "<i>A</i>B"},
        {"{\\an8\\pos(10,20)\\c&H00FF00&}Top", "Top"},
        {"{\\blur3\\bord2\\be1\\iclip(1,2,3,4)\\pbo5}plain", "plain"},
        {"{\\b700}weight, not the tag", "weight, not the tag"},
        {"{\\fnArial Bold\\fs20}font", "font"},
        {"{\\t(0,500,\\i1)}animated", "animated"},
        {"{a comment}Visible", "Visible"},
        {"One\\Ntwo\\nthree", "One\ntwo\nthree"},
        {"non\\hbreaking", "non breaking"},
        {"{\\p1}m 0 0 l 100 0 100 100{\\p0}after", "after"},
        {"before{\\p2}m 0 0 l 1 1\\Nstill drawing", "before"},
        {"a \\ backslash, {unclosed", "a \\ backslash, {unclosed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(convert::SubStationText(c.field), c.text);
    }
}

// The first field splits at its breaks into five pieces, three of them empty, and just the two
// with text are kept. A blank line inside a caption would end it early in SubRip or WebVTT output.
TEST(SubStationReader, EmptyLinesAndDrawingsLeaveNoLine) {
    const char text[] =
        "[Events]\nFormat: Layer, Start, End, Style, Text\n"
        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,\\NTwo lines\\N\\Nwith a blank\\N\n"
        "Dialogue: 0,0:00:03.00,0:00:04.00,Default,{\\p1}m 0 0 l 5 5{\\p0}\n";
    const std::vector<Caption> captions = convert::ReadSubStation(text);
    // The caption that was all drawing is still returned, with no lines, so code that uses the
    // reader has to expect captions without text.
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0].lines, (Lines{"Two lines", "with a blank"}));
    EXPECT_TRUE(captions[1].lines.empty());
}

// The cases are, in order: no [Events] section, a Dialogue before any Format line, Text not named
// last, no End field, a start with one digit after the point, and a Dialogue with too few fields.
TEST(SubStationReader, RefusesWhatItCannotRead) {
    struct Case {
        const char* text;
        // 0 stands for an error of the whole file, where no single line is to blame.
        std::size_t line;
    } cases[] = {
        {"[Script Info]\nTitle: x\n", 0},
        {"[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,Hi\n", 2},
        {"[Events]\nFormat: Layer, Start, End, Text, Style\n", 2},
        {"[Events]\nFormat: Layer, Start, Text\n", 2},
        {"[Events]\nFormat: Layer, Start, End, Text\nDialogue: 0,0:00:01.0,0:00:02.00,Hi\n", 3},
        {"[Events]\nFormat: Layer, Start, End, Text\nDialogue: 0,0:00:01.00\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrorLine([&] { convert::ReadSubStation(c.text); }), c.line);
    }
}

// The rate comes from the file's `{1}{1}` line or from the argument, and the one taken is handed
// back in `used`.
TEST(MicroDvdReader, RateLineOrFpsGiven) {
    convert::Rational used;
    // 24 frames at 24000/1001 are 1001 ms; 12 frames are 500.5 ms, so 501.
    const std::vector<Caption> withLine =
        convert::ReadMicroDvd("{1}{1}23.976\r\n{12}{24}Hello|world\r\n{48}{72}Again\r\n", std::nullopt, used);
    // The decimal 23.976 is taken as the exact video rate 24000/1001, not as 2997/125.
    EXPECT_EQ(used, (convert::Rational{24000, 1001}));
    // The rate line itself makes no caption, although it has the shape of one.
    ASSERT_EQ(withLine.size(), 2u);
    ExpectCaption(withLine[0], 501, 1001, {"Hello", "world"});
    ExpectCaption(withLine[1], 2002, 3003, {"Again"});

    const std::vector<Caption> without =
        convert::ReadMicroDvd("{25}{50}One\n\n{75}{100}Two\n", convert::Rational{25, 1}, used);
    ASSERT_EQ(without.size(), 2u);
    // Frame 25 at 25 frames a second is 1000 ms, and frame 50 is 2000 ms.
    ExpectCaption(without[0], 1000, 2000, {"One"});
    ExpectCaption(without[1], 3000, 4000, {"Two"});

    // A rate given on the command line that is the file's own is no conflict.
    const std::vector<Caption> same =
        convert::ReadMicroDvd("{1}{1}23.976\n{24}{48}One\n", convert::Rational{24000, 1001}, used);
    EXPECT_EQ(used, (convert::Rational{24000, 1001}));
    ASSERT_EQ(same.size(), 1u);
    ExpectCaption(same[0], 1001, 2002, {"One"});
}

TEST(MicroDvdReader, RefusesARateLineAndFpsThatDisagree) {
    convert::Rational used;
    try {
        convert::ReadMicroDvd("\n{1}{1}23.976\n{25}{50}One\n", convert::Rational{25, 1}, used);
        FAIL() << "two rates read as one";
    } catch (const convert::ReadError& e) {
        EXPECT_EQ(e.line, 2u);
        // The whole message is compared, so rewording it means changing this test. A whole rate is
        // printed as "25" and not as "25/1".
        EXPECT_STREQ(e.what(),
                     "the file's rate line {1}{1}23.976 says 24000/1001 frames a second and --fps says 25; to use "
                     "24000/1001, leave out --fps; to use 25, change that line to {1}{1}25 or delete it");
    }
}

// A small `y` styles only the line it stands on, while a capital `Y` opens on the caption's first
// line and closes on its last. Two styles close in the reverse of the order they opened, colour,
// font and size codes are dropped, and empty pieces between bars leave no line.
TEST(MicroDvdReader, StyleAndOtherCodes) {
    struct Case {
        const char* line;
        Lines lines;
    } cases[] = {
        {"{0}{25}{y:i}Italic line|plain", {"<i>Italic line</i>", "plain"}},
        {"{0}{25}{Y:b}Whole|caption", {"<b>Whole", "caption</b>"}},
        {"{0}{25}{y:u}under", {"<u>under</u>"}},
        {"{0}{25}{y:i,b}both", {"<i><b>both</b></i>"}},
        {"{0}{25}{c:$0000ff}{f:Arial}{s:20}Red", {"Red"}},
        {"{0}{25}|Lead break||gone|", {"Lead break", "gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        convert::Rational used;
        // Each case is a file of one line with no line end and no rate line, so a rate has to be
        // passed in.
        const std::vector<Caption> captions = convert::ReadMicroDvd(c.line, convert::Rational{25, 1}, used);
        ASSERT_EQ(captions.size(), 1u);
        EXPECT_EQ(captions[0].lines, c.lines);
    }
}

TEST(MicroDvdReader, RefusesWithoutRateOrOnABadLine) {
    convert::Rational used;
    EXPECT_EQ(ErrorLine([&] { convert::ReadMicroDvd("{25}{50}One\n", std::nullopt, used); }), 0u);
    EXPECT_EQ(ErrorLine([&] { convert::ReadMicroDvd("{25}{50}One\n{75}Two\n", convert::Rational{25, 1}, used); }), 2u);
    // An empty end frame is refused just as a missing one is; it isn't read as a caption with an
    // open end.
    EXPECT_EQ(ErrorLine([&] {
                  convert::ReadMicroDvd("{25}{50}One\n{75}{}Two\n", convert::Rational{25, 1}, used);
              }),
              2u);
}

// Bracketed header lines and the style line make no caption, and `[br]` breaks a line in either
// case of its letters.
TEST(SubViewerReader, HeaderSkippedBrBreaksLines) {
    const char text[] =
        "[INFORMATION]\n[TITLE]The show\n[AUTHOR]\n[END INFORMATION]\n[SUBTITLE]\n"
        "[COLF]&HFFFFFF,[STYLE]bd,[SIZE]18,[FONT]Arial\n"
        "00:00:01.00,00:00:02.50\nFirst[br]second[BR]third\n\n"
        "00:01:03.40,00:01:04.05\nFourth, with a comma\n";
    const std::vector<Caption> captions = convert::ReadSubViewer(text);
    ASSERT_EQ(captions.size(), 2u);
    ExpectCaption(captions[0], 1000, 2500, {"First", "second", "third"});
    // The fraction is in hundredths: 00:01:03.40 is 63.4 s, or 63400 ms, and 04.05 ends at 64050
    // ms.
    ExpectCaption(captions[1], 63400, 64050, {"Fourth, with a comma"});
    // The blank line ended the caption, so "stray" stands where a timing line is due and is
    // refused instead of being joined to "One".
    EXPECT_EQ(ErrorLine([] { convert::ReadSubViewer("00:00:01.00,00:00:02.00\nOne\n\nstray\n"); }), 4u);
}

TEST(SbvReader, TimingLineStartsACaptionWithOrWithoutBlankLine) {
    // The second timing line follows "One" directly, so the reader has to know a timing line by
    // its form and can't wait for a blank line.
    const char text[] =
        "0:00:01.000,0:00:02.000\nOne\n"
        "0:00:03.000,0:00:04.500\nTwo\ntwo, second line\n\n"
        "1:02:05.250,1:02:06.000\nThree\n";
    const std::vector<Caption> captions = convert::ReadSbv(text);
    ASSERT_EQ(captions.size(), 3u);
    ExpectCaption(captions[0], 1000, 2000, {"One"});
    ExpectCaption(captions[1], 3000, 4500, {"Two", "two, second line"});
    // 1:02:05.250 is 3600 + 120 + 5.25 seconds, or 3725250 ms.
    ExpectCaption(captions[2], 3725250, 3726000, {"Three"});
    // Text ahead of the first timing line belongs to no caption and is refused.
    EXPECT_EQ(ErrorLine([] { convert::ReadSbv("stray\n0:00:01.000,0:00:02.000\nOne\n"); }), 1u);
}

// Only `i`, `b` and `u` survive, without their classes, and one left open is closed at the end.
// Voice, class, language and time tags go but their text stays; ruby text inside `<rt>` goes along
// with its tag.
TEST(WebVttReader, StyleTagsKeptOtherTagsDroppedReferencesDecoded) {
    struct Case {
        const char* cue;
        const char* text;     // as SubRip text
        const char* escaped;  // as WebVTT cue text
    } cases[] = {
        {"<i>It</i>, <b>bold</b>, <u>under</u>", "<i>It</i>, <b>bold</b>, <u>under</u>",
         "<i>It</i>, <b>bold</b>, <u>under</u>"},
        {"<i.loud>classed</i> still italic", "<i>classed</i> still italic", "<i>classed</i> still italic"},
        {"<v Mara>Who<c.yellow> left</c>?", "Who left?", "Who left?"},
        {"<i>open to the end", "<i>open to the end</i>", "<i>open to the end</i>"},
        {"Tom &amp; Mara &lt;3", "Tom & Mara <3", "Tom &amp; Mara &lt;3"},
        // Escaped markup is text: kept escaped, never a tag.
        {"&lt;i&gt;not a tag&lt;/i&gt; &#60;b>", "<i>not a tag</i> <b>", "&lt;i&gt;not a tag&lt;/i&gt; &lt;b&gt;"},
        {"a & b --> c", "a & b --> c", "a &amp; b --&gt; c"},
        {"<ruby>kan<rt>ka<i>n</i></rt></ruby>ji", "kanji", "kanji"},
        {"<00:00:01.500>timed <lang en>words</lang>", "timed words", "timed words"},
        {"two\nlines", "two\nlines", "two\nlines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cue);
        // The SubRip form decodes references, so an escaped `&lt;i&gt;` ends up looking just like
        // a real tag.
        EXPECT_EQ(convert::WebVttCueText(c.cue), c.text);
        // With `true` the text stays escaped, which keeps literal angle brackets apart from tags
        // when the result is written as WebVTT again.
        EXPECT_EQ(convert::WebVttCueText(c.cue, true), c.escaped);
    }
    // The cue has an identifier, stamps without hours, a setting after the timing and a voice tag;
    // none of these may reach the caption's lines.
    const std::vector<Caption> captions = convert::ReadWebVtt(
        "WEBVTT\r\n\r\nintro\r\n00:01.000 --> 00:02.500 align:start\r\n<v Ann>One\r\n<i>two</i>\r\n");
    ASSERT_EQ(captions.size(), 1u);
    ExpectCaption(captions[0], 1000, 2500, {"One", "<i>two</i>"});
    EXPECT_EQ(ErrorLine([] { convert::ReadWebVtt("00:01.000 --> 00:02.500\nNo header\n"); }), 1u);
}

// One candidate decides even against the extension: SubRip text named .ass is still SubRip. With
// two, the extension picks if it belongs to just one of them, and with none the name alone decides
// nothing.
TEST(FormatDetection, ContentFirstExtensionBreaksTies) {
    using convert::NameDoubt;
    struct Case {
        const char* text;
        const char* name;
        std::optional<Format> format;
        // How many formats the content fits. It can be 1 with no format chosen, when the name
        // raises a doubt.
        std::size_t candidates;
        // The default lets the cases without a doubt about the name leave this field out.
        convert::NameDoubt nameDoubt = convert::NameDoubt::None;
    } cases[] = {
        {kSubStation, "show.txt", Format::SubStation, 1},
        {"{1}{1}25\n{0}{25}Hi\n", "show.sub", Format::MicroDvd, 1},
        {"{0}{25}Hi\n", "show.txt", Format::MicroDvd, 1},
        {"[INFORMATION]\n00:00:01.00,00:00:02.00\nHi\n", "show.sub", Format::SubViewer, 1},
        {"0:00:01.000,0:00:02.000\nHi\n", "show.sbv", Format::Sbv, 1},
        {"1\n00:00:01,000 --> 00:00:02,000\nHi\n", "show.ass", Format::SubRip, 1},
        {"WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n", "show.srt", Format::WebVtt, 1},
        // Caption text that looks like another format's timing line.
        {"1\n00:00:01,000 --> 00:00:02,000\n0:00:01.000,0:00:02.000\n", "show.srt", Format::SubRip, 2},
        {"1\n00:00:01,000 --> 00:00:02,000\n0:00:01.000,0:00:02.000\n", "show.txt", std::nullopt, 2},
        // Both .sub formats at once: the extension cannot settle it.
        {"{0}{25}Hi\n00:00:01.00,00:00:02.00\nHi\n", "show.sub", std::nullopt, 2},
        {"Just some text\nand more\n", "show.srt", std::nullopt, 0},
        // A name of the other format. A file named .vtt without its
        // "WEBVTT" line is SubRip where every stamp has SubRip's ','; a
        // '.' in one, or a first line like WebVTT's, leaves both.
        {"1\n00:00:01,000 --> 00:00:02,000\nHi\n\n2\n00:00:03,000 --> 00:00:04,000\nHo\n", "show.vtt", Format::SubRip,
         1},
        {"1\n00:00:01,000 --> 00:00:02,000\nHi\n\n2\n00:00:03,000 --> 00:00:04.000\nHo\n", "show.vtt", std::nullopt, 1,
         NameDoubt::Stamps},
        {"00:00:01.000 --> 00:00:02.000 align:start\nHi\n", "show.vtt", std::nullopt, 1, NameDoubt::Stamps},
        {"WebVTT Kind: captions\n\n00:00:01,000 --> 00:00:02,000\nHi\n", "show.vtt", std::nullopt, 1,
         NameDoubt::FirstLine},
        // Named otherwise, the name settles it.
        {"00:00:01.000 --> 00:00:02.000\nHi\n", "show.srt", Format::SubRip, 1},
        {"WebVTT Kind: captions\n\n00:00:01,000 --> 00:00:02,000\nHi\n", "show.srt", Format::SubRip, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        const convert::Detection d = convert::DetectFormat(c.text, c.name);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.candidates.size(), c.candidates);
        EXPECT_EQ(d.nameDoubt, c.nameDoubt);
    }
    // Names are matched without regard to case, and "txt" names no format.
    EXPECT_EQ(convert::FormatNamed("SSA"), Format::SubStation);
    EXPECT_EQ(convert::FormatNamed("microdvd"), Format::MicroDvd);
    EXPECT_EQ(convert::FormatNamed("txt"), std::nullopt);
}

TEST(SubRipWriter, StrictTimingLinesNumberedInOrder) {
    // The last field of a caption is its line in the source file. 359999999 ms is 99:59:59,999,
    // the last time that fits two digits of hours.
    const std::vector<Caption> captions = {{1000, 2500, {"<i>One</i>", "two"}, 5}, {359999998, 359999999, {"Last"}, 9}};
    EXPECT_EQ(convert::WriteSubRip(captions),
              "1\n00:00:01,000 --> 00:00:02,500\n<i>One</i>\ntwo\n\n"
              "2\n99:59:59,998 --> 99:59:59,999\nLast\n");
    // 360000000 ms is 100 hours. The error carries 7, the caption's source line, and not its place
    // in the list.
    EXPECT_EQ(ErrorLine([] { convert::WriteSubRip({{0, 360000000, {"Too late"}, 7}}); }), 7u);
    EXPECT_EQ(ErrorLine([] { convert::WriteSubRip({{-1, 10, {"Too early"}, 3}}); }), 3u);
}

// The same captions as in the SubRip test; here the stamps take a '.' and no number stands above a
// cue.
TEST(WebVttWriter, SignatureStrictTimingLinesNoIdentifiers) {
    const std::vector<Caption> captions = {{1000, 2500, {"<i>One</i>", "two"}, 5}, {359999998, 359999999, {"Last"}, 9}};
    EXPECT_EQ(convert::WriteWebVtt(captions),
              "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\n<i>One</i>\ntwo\n\n"
              "99:59:59.998 --> 99:59:59.999\nLast\n");
    EXPECT_EQ(ErrorLine([] { convert::WriteWebVtt({{0, 360000000, {"Too late"}, 7}}); }), 7u);
    EXPECT_EQ(ErrorLine([] { convert::WriteWebVtt({{-1, 10, {"Too early"}, 3}}); }), 3u);
    // A line that would end the cue early: refused, not written.
    EXPECT_EQ(ErrorLine([] { convert::WriteWebVtt({{0, 10, {"One", ""}, 4}}); }), 4u);
    // A lone carriage return ends a line in WebVTT too, so it is refused along with the newline
    // below.
    EXPECT_EQ(ErrorLine([] { convert::WriteWebVtt({{0, 10, {"One\rTwo"}, 6}}); }), 6u);
    EXPECT_EQ(ErrorLine([] { convert::WriteWebVtt({{0, 10, {"One\nTwo"}, 8}}); }), 8u);
}

TEST(WebVttWriter, TextShowsAsWrittenThroughTheParser) {
    struct Case {
        const char* line;
        const char* cueText;  // as written
        const char* shown;    // what the WebVTT display rule makes of it
    };
    // Just the plain lowercase tags `<i>`, `<b>` and `<u>` pass as markup; `<I>` and `<i class>`
    // are escaped as text. An `&` is escaped even where it begins a reference, so a literal
    // "&amp;" is shown as typed.
    const Case cases[] = {
        {"Tom & Jerry", "Tom &amp; Jerry", "Tom & Jerry"},
        {"&amp; stays", "&amp;amp; stays", "&amp; stays"},
        {"a < b > c", "a &lt; b &gt; c", "a < b > c"},
        {"<i>it</i> <b>bo</b> <u>un</u>", "<i>it</i> <b>bo</b> <u>un</u>", "it bo un"},
        {"<I>upper</I> <font color=red>x</font>", "&lt;I&gt;upper&lt;/I&gt; &lt;font color=red&gt;x&lt;/font&gt;",
         "<I>upper</I> <font color=red>x</font>"},
        {"<i class>no", "&lt;i class&gt;no", "<i class>no"},
        {"a --> b", "a --&gt; b", "a --> b"},
        {"{\\an8}<", "{\\an8}&lt;", "{\\an8}<"},
        {"<", "&lt;", "<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(convert::CueTextLine(c.line), c.cueText);
        // Through the module's parser: one cue, with the line as its text.
        WebVttParser parser;
        parser.parseText(convert::WriteWebVtt({{1000, 2000, {c.line}, 1}}));
        // Checked before the lines below take the first cue.
        ASSERT_EQ(parser.getSubtitles().size(), 1u);
        // The parser hands back cue text still escaped; references are decoded and tags removed
        // only by DisplayText.
        EXPECT_EQ(parser.getSubtitles()[0]->getText(), c.cueText);
        EXPECT_EQ(subtitles::webvtt::DisplayText(parser.getSubtitles()[0]->getText()), c.shown);
    }
}

}  // namespace
