// The WebVTT diagnosis: each family on a small file that shows it, with the
// line it names, and files that must give no finding.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "check/WebVttDiagnostics.h"
#include "subtitles/SubtitleFile.h"

using namespace std::string_literals;

namespace {

// One finding a case must give. Line and cue count from 1, and 0 means none: "no-cues" belongs to
// the whole file and is expected as {"no-cues", 0, 0}.
struct Expected {
    std::string kind;
    std::size_t line;
    std::size_t cue;
};

// The findings stand in the order Diagnose must return them, since the test compares them by
// position. An empty messageHas skips the message check, and an empty findings list demands that
// nothing is reported.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<Expected> findings;
    std::string messageHas;  // in a finding's message
};

// Diagnose wants both forms of the file, the text UniformText makes and the bytes as written. A
// test that also calls DiagnoseTimes needs that text again and makes the pair itself.
check::webvtt::CheckResult DiagnoseBytes(const std::string& bytes) {
    return check::webvtt::Diagnose(subtitles::UniformText(bytes), bytes);
}

const std::string H = "WEBVTT\n\n";
const std::string C = "00:01.000 --> 00:02.000\n";

TEST(WebVttDiagnosis, NamesEachFamilyAtItsLine) {
    const Case cases[] = {
        {"clean", H + "1\n" + C + "Hello &amp; <i>welcome</i>\n\n2\n00:03.000 --> 00:04.000\nR&D\n", {}, ""},
        {"lower-case signature", "webvtt\n\n" + C + "A\n", {{"no-signature", 1, 0}}, "capitals"},
        {"two byte-order marks",
         "\xEF\xBB\xBF\xEF\xBB\xBFWEBVTT\n\n" + C + "A\n",
         {{"no-signature", 1, 0}},
         "two byte-order marks"},
        {"UTF-16", "\xFF\xFEW\0E\0B\0"s, {{"no-signature", 1, 0}}, "UTF-16"},
        {"word after signature", "WEBVTTX\n", {{"no-signature", 1, 0}}, "followed by \"X\""},
        {"no cues", "WEBVTT\n\nNOTE only a note\n", {{"no-cues", 0, 0}}, "no cue"},
        {"comma", H + "00:01,000 --> 00:02.000\nA\n\n" + C + "B\n", {{"timing-rejected", 3, 0}}, "comma"},
        {"two fraction digits",
         H + C + "A\n\n00:03.00 --> 00:04.000\nB\n",
         {{"timing-rejected", 6, 0}},
         "three digits"},
        {"minutes of 60", H + "60:00.000 --> 61:00.000\nA\n\n" + C + "B\n", {{"timing-rejected", 3, 0}}, "60 or more"},
        {"end stamp", H + "00:01.000 --> 00:02,000\nA\n", {{"no-cues", 0, 0}, {"timing-rejected", 3, 0}}, "end time"},
        {"short arrow", H + "00:01.000 -> 00:02.000\nA\n\n" + C + "B\n", {{"no-arrow", 3, 0}}, "no \"-->\""},
        // The times are DiagnoseTimes' (below), not the walk's.
        {"end before start", H + "00:05.000 --> 00:01.000\nA\n", {}, ""},
        {"blank line in text",
         H + C + "A\n\nB continues\n\n00:03.000 --> 00:04.000\nC\n",
         {{"text-after-blank", 6, 1}},
         "blank line"},
        {"arrow in text",
         H + C + "A\nthen x --> y\nlost\n\n00:03.000 --> 00:04.000\nC\n",
         {{"timing-rejected", 5, 0}, {"arrow-in-text", 5, 1}},
         ""},
        {"style after cue", H + C + "A\n\nSTYLE\n::cue { color: red }\n", {{"style-after-cue", 6, 0}}, "STYLE"},
        {"style before cue", H + "STYLE\n::cue { color: red }\n\n" + C + "A\n", {}, ""},
        {"two lines before timing", H + "1\nextra\n" + C + "A\n", {{"lines-before-timing", 3, 0}}, "2 lines"},
        {"brace code", H + C + "{\\an8}Top\n", {{"subrip-markup", 4, 1}}, "{\\an8}"},
        {"font tag",
         H + C + "<font color=red>x</font>\n",
         {{"subrip-markup", 4, 1}, {"subrip-markup", 4, 1}},
         "<font color=red>"},
        {"unknown reference", H + C + "a &foo; c\n", {{"reference-not-decoded", 4, 1}}, "&foo;"},
        {"reference without its semicolon",
         H + C + "wait&hellip R&D\n",
         {{"reference-not-decoded", 4, 1}},
         "lacks its ';'"},
        {"legacy prefix", H + C + "&notit;\n", {{"reference-not-decoded", 4, 1}}, "decodes as"},
        {"one-word identifier", H + "1\n" + C + "A\n\nintro\n00:03.000 --> 00:04.000\nB\n", {}, ""},
        {"word identifier among numbers",
         H + "1\n" + C + "A\n\n2\n00:03.000 --> 00:04.000\nB\n\nand more\n00:05.000 --> 00:06.000\nC\n",
         {{"text-after-blank", 11, 3}},
         "and more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const check::webvtt::CheckResult result = DiagnoseBytes(c.bytes);
        // The loop below indexes result.findings by the expected count, so a different size must
        // stop here. ASSERT leaves the whole test, so the cases after a failing one do not run.
        ASSERT_EQ(result.findings.size(), c.findings.size());
        for (std::size_t i = 0; i < c.findings.size(); ++i) {
            EXPECT_EQ(result.findings[i].kind, c.findings[i].kind);
            EXPECT_EQ(result.findings[i].line, c.findings[i].line);
            EXPECT_EQ(result.findings[i].cue, c.findings[i].cue);
        }
        // The wording may be in any of the findings, not just the first: "end stamp" expects two,
        // and its text about the end time need not be in the "no-cues" one that leads.
        if (!c.messageHas.empty()) {
            bool found = false;
            for (const check::webvtt::CheckFinding& f : result.findings)
                found = found || f.message.find(c.messageHas) != std::string::npos;
            EXPECT_TRUE(found) << "no message holds " << c.messageHas;
        }
    }
}

TEST(WebVttDiagnosis, ListsTheCuesTheLoaderLoads) {
    const check::webvtt::CheckResult result = DiagnoseBytes(
        "WEBVTT\r\n\r\nintro\r\n00:01.000 --> 00:02.500\r\n<v Ann>Hi</v>\r\nthere\r\n\r\n00:03.000 --> "
        "00:04.000\r\nB\r\n");
    ASSERT_TRUE(result.signature);
    // Stops the test before the indexing below when a cue is missing.
    ASSERT_EQ(result.cues.size(), 2u);
    EXPECT_EQ(result.cues[0].identifier, "intro");
    EXPECT_EQ(result.cues[0].start, 1000);
    EXPECT_EQ(result.cues[0].end, 2500);
    EXPECT_EQ(result.cues[0].timingLine, 4u);
    // The shown text drops the voice tag and joins the cue's two lines with " / ".
    EXPECT_EQ(result.cues[0].shown, "Hi / there");
    EXPECT_EQ(result.cues[1].timingLine, 8u);
}

// The repair each finding carries: certain ones as the edit, and the cues
// it makes show; anything else no edit at all.
TEST(WebVttDiagnosis, CarriesOnlyCertainRepairs) {
    // One file and the edit expected of its first repairable finding. The fields after line are
    // read only when line is not 0.
    struct Repair {
        const char* name;
        std::string bytes;
        std::size_t line;  // of the one finding with edits; 0: no finding has any
        // What replaces that one line. It can be several lines: a missing signature before "7"
        // gives the signature, a blank line and the "7" again.
        std::vector<std::string> lines;
        std::size_t promisedCues;
        std::string firstShown;   // of the first cue promised
        std::size_t repairs = 1;  // findings with edits; the first is the one above
    };
    // Two cues with two-digit fractions throughout. After a cue written the same way, all three
    // timing lines (3, 6 and 9) get an edit, ".50" becoming ".500". After one holding a single
    // three-digit stamp, the reading is no longer certain and no edit is expected.
    const std::string two = "00:00:05.50 --> 00:00:06.00\nB\n\n00:00:07.25 --> 00:00:08.75\nC\n";
    // The byte-order mark before "7" is a literal of its own because a hex escape takes every hex
    // digit that follows: written together, "\xBF7" would be read as one escape.
    const Repair cases[] = {
        {"comma",
         H + "00:01,000 --> 00:02,500 line:0\nA\nand more\n",
         3,
         {"00:01.000 --> 00:02.500 line:0"},
         1,
         "A / and more"},
        {"short arrow", H + "1\n00:01.000 -> 00:02.000\nA\n", 4, {"00:01.000 --> 00:02.000"}, 1, "A"},
        {"no arrow", H + "00:01.000  00:02.000\nA\n", 3, {"00:01.000 --> 00:02.000"}, 1, "A"},
        {"dash arrow", H + "00:01.000 \xE2\x80\x94> 00:02.000\nA\n", 3, {"00:01.000 --> 00:02.000"}, 1, "A"},
        {"hundredths, every time",
         H + "00:00:01.50 --> 00:00:02.00\nA\n\n" + two,
         3,
         {"00:00:01.500 --> 00:00:02.000"},
         1,
         "A",
         3},
        {"two digits among three", H + "00:00:01.50 --> 00:00:02.000\nA\n\n" + two, 0, {}, 0, ""},
        {"sixty seconds", H + "00:00:60,000 --> 00:00:61,000\nA\n", 0, {}, 0, ""},
        {"lower case", "webvtt\n\n" + C + "A\n", 1, {"WEBVTT"}, 1, "A"},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBFWEBVTT\n\n" + C + "A\n", 1, {"\xEF\xBB\xBFWEBVTT"}, 1, "A"},
        {"run into the title", "WEBVTT-Kind\n\n" + C + "A\n", 1, {"WEBVTT -Kind"}, 1, "A"},
        {"missing before a cue",
         "\xEF\xBB\xBF"
         "7\r\n" +
             C + "A\n",
         1,
         {"\xEF\xBB\xBFWEBVTT", "", "7"},
         1,
         "A"},
        {"missing before a SubRip block", "1\n00:00:01,000 --> 00:00:02,000\nA\n", 0, {}, 0, ""},
        {"missing before text", "Hello\n\n" + C + "A\n", 0, {}, 0, ""},
        {"something before it", "x WEBVTT\n\n" + C + "A\n", 0, {}, 0, ""},
        {"UTF-16", "\xFF\xFEW\0E\0B\0"s, 0, {}, 0, ""},
        {"blank line, markup, reference", H + C + "{\\an8}A &foo;\n\nlost\n", 0, {}, 0, ""},
    };
    for (const Repair& c : cases) {
        SCOPED_TRACE(c.name);
        const check::webvtt::CheckResult result = DiagnoseBytes(c.bytes);
        std::vector<const check::webvtt::CheckFinding*> repaired;
        // Keeps pointers into result.findings, which stay valid as result is const and lives to
        // the end of the pass. Each finding, repaired or not, must have both edits and promised
        // cues or neither.
        for (const check::webvtt::CheckFinding& f : result.findings) {
            if (!f.edits.empty()) repaired.push_back(&f);
            EXPECT_EQ(f.edits.empty(), f.promised.empty()) << f.kind;
        }
        // With no repair expected there is no repaired[0] to look at, so the case ends here.
        if (c.line == 0) {
            EXPECT_TRUE(repaired.empty());
            continue;
        }
        // The count covers all the repaired findings, but only the first is checked in detail.
        // Both ASSERTs guard the indexing that follows.
        ASSERT_EQ(repaired.size(), c.repairs);
        ASSERT_EQ(repaired[0]->edits.size(), 1u);
        const check::Edit& e = repaired[0]->edits[0];
        // Equal first and last lines mean the edit replaces exactly one line of the file, however
        // many lines it puts there.
        EXPECT_EQ(e.firstLine, c.line);
        EXPECT_EQ(e.lastLine, c.line);
        EXPECT_EQ(e.lines, c.lines);
        ASSERT_EQ(repaired[0]->promised.size(), c.promisedCues);
        EXPECT_EQ(repaired[0]->promised[0].shown, c.firstShown);
    }
}

// The times of the cues are SubRip's times pass run over them: the same
// cues written as SubRip give the same findings, with the same facts; each
// names the cue's own timing line.
TEST(WebVttDiagnosis, FindsTheTimesAsSubRipDoes) {
    // Start and end are in milliseconds, and the text is a single line without a newline, as the
    // builders below add it.
    struct Cue {
        long start, end;
        const char* text;
    };
    struct TimesCase {
        const char* name;
        std::vector<Cue> cues;
        std::vector<check::Kind> kinds;  // in line order
    };
    using K = check::Kind;
    // Edges worth keeping: a cue that starts at 2000, just as the one above ends, is no overlap,
    // but 20 ms (2000 to 2020) is. Three cues that overlap in a chain give one finding, and a
    // first cue at 9000 ahead of 1000 and 3000 gives one finding too, not one for each later cue.
    const TimesCase cases[] = {
        {"in order", {{1000, 2000, "A"}, {2000, 3000, "B"}}, {}},
        {"starts before the one above", {{500, 2500, "A"}, {250, 2300, "B"}}, {K::Overlap, K::StartBeforePrevious}},
        {"one start too late",
         {{9000, 10000, "L"}, {1000, 2000, "A"}, {3000, 4000, "B"}, {11000, 12000, "C"}},
         {K::StartBeforePrevious}},
        {"end before start", {{5000, 1000, "X"}, {6000, 7000, "Y"}}, {K::EndNotAfterStart}},
        {"same cue twice", {{1000, 2000, "Y"}, {1000, 2000, "Y"}}, {K::Overlap}},
        {"same times, other texts", {{1000, 2000, "P"}, {1000, 2000, "Q"}}, {K::Overlap}},
        {"a run of three", {{1000, 3000, "A"}, {2000, 4000, "B"}, {2500, 5000, "C"}}, {K::Overlap}},
        {"shorter than a frame", {{1000, 2020, "A"}, {2000, 3000, "B"}}, {K::Overlap}},
    };
    // Writes hours, minutes, seconds and three fraction digits, so 2020 with '.' becomes
    // "00:00:02.020". The mark is the one difference between the two formats' stamps: '.' for
    // WebVTT, ',' for SubRip.
    const auto stamp = [](long ms, char mark) {
        char out[32];
        std::snprintf(out, sizeof out, "%02ld:%02ld:%02ld%c%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, mark,
                      ms % 1000);
        return std::string(out);
    };
    const auto facts = [](const check::Finding& f) {
        std::string payload;
        // The kind decides which type as<> may be asked for, and the last branch stands for
        // EndNotAfterStart. A further kind compared here needs its own branch.
        if (f.kind == K::Overlap) {
            const check::OverlapRun& r = f.as<check::OverlapRun>();
            // The flags carry what the kind does not: a cue given twice and two cues with the same
            // times but other texts are both just Overlap.
            payload = std::to_string(r.from) + "-" + std::to_string(r.to) + (r.sameTimes ? " same" : "") +
                      (r.sameText ? " text" : "");
        } else if (f.kind == K::StartBeforePrevious) {
            payload = std::to_string(f.as<check::OutOfOrder>().earlierAfter);
        } else {
            payload = std::to_string(f.as<check::CaptionTimes>().end);
        }
        return std::make_tuple(f.kind, f.severity, f.caption, f.other, f.captions, payload);
    };
    for (const TimesCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string vtt = "WEBVTT\n", srt;
        for (std::size_t k = 0; k < c.cues.size(); ++k) {
            const Cue& cue = c.cues[k];
            // The newline in front closes the header or the cue above with a blank line, so each
            // cue takes three lines and the timings fall on 3, 6, 9 and so on.
            vtt += "\n" + stamp(cue.start, '.') + " --> " + stamp(cue.end, '.') + "\n" + cue.text + "\n";
            // The SubRip number is k + 1, so it agrees with the caption numbers of the findings,
            // which count from 1.
            srt += std::to_string(k + 1) + "\n" + stamp(cue.start, ',') + " --> " + stamp(cue.end, ',') + "\n" +
                   cue.text + "\n\n";
        }
        const std::string text = subtitles::UniformText(vtt);
        const check::webvtt::CheckResult result = check::webvtt::Diagnose(text, vtt);
        // DiagnoseTimes works on the cues Diagnose found, so it must get the result made from this
        // same text.
        const check::Diagnosis times = check::webvtt::DiagnoseTimes(text, result);
        std::vector<check::Kind> kinds;
        for (const check::Finding& f : times.findings) {
            kinds.push_back(f.kind);
            // Captions count from 1 and cues from 0. With at(), a caption of 0 or one past the end
            // throws and fails the test instead of reading outside the vector.
            EXPECT_EQ(f.line, result.cues.at(f.caption - 1).timingLine);
        }
        EXPECT_EQ(kinds, c.kinds);

        check::DiagnosisInput input;
        input.text = srt;
        input.bytes = srt;
        const check::Diagnosis subRip = check::Diagnose(input);
        // decltype does not evaluate its operand, so front() is not called and an empty findings
        // list does no harm.
        std::vector<decltype(facts(subRip.findings.front()))> expected, found;
        for (const check::Finding& f : subRip.findings) {
            // SubRip's diagnosis covers more than times. Only these three kinds are compared, and
            // they are the ones facts can read.
            if (f.kind == K::EndNotAfterStart || f.kind == K::StartBeforePrevious || f.kind == K::Overlap)
                expected.push_back(facts(f));
        }
        for (const check::Finding& f : times.findings) found.push_back(facts(f));
        // Compares order as well as content, so both formats must list their findings in the same
        // sequence.
        EXPECT_EQ(found, expected);
        EXPECT_EQ(times.dependsOnDirection, subRip.dependsOnDirection);
        EXPECT_EQ(times.accountedFor, subRip.accountedFor);
    }
}

// The caption records the times are worded from: a cue's identifier, and
// its stamps as written.
TEST(WebVttDiagnosis, TimesCaptionsAreTheCuesAsWritten) {
    // The second cue has no identifier, a one-digit hour and no spaces around its arrow, and the
    // first has a setting after its end time. The stamps must come out exactly as typed, without
    // the setting and without padding.
    const std::string vtt =
        H + "intro\n00:05.000 --> 00:01.000 align:start\n<i>A</i>\n\n1:00:06.000-->1:00:07.000\nB\n";
    const std::string text = subtitles::UniformText(vtt);
    const check::webvtt::CheckResult result = check::webvtt::Diagnose(text, vtt);
    const check::Diagnosis times = check::webvtt::DiagnoseTimes(text, result);
    ASSERT_EQ(times.captions.size(), 2u);
    EXPECT_EQ(times.captions[0].index, "intro");
    EXPECT_EQ(times.captions[0].indexLine, 3u);
    EXPECT_EQ(times.captions[0].startStamp, "00:05.000");
    EXPECT_EQ(times.captions[0].endStamp, "00:01.000");
    EXPECT_EQ(times.captions[1].index, "");
    // 0 stands for no identifier line, as real lines count from 1.
    EXPECT_EQ(times.captions[1].indexLine, 0u);
    EXPECT_EQ(times.captions[1].startStamp, "1:00:06.000");
    EXPECT_EQ(times.captions[1].endStamp, "1:00:07.000");
    EXPECT_EQ(times.captions[1].timingLine, 7u);
}

// Two digits of milliseconds where the file does not write every time so:
// the advice quotes the line's own fraction, the first whose two readings
// differ.
TEST(WebVttDiagnosis, TwoDigitAdviceQuotesTheFile) {
    // In ".50" the readings are 500 ms and 50 ms, in ",05" they are 50 and 5. ".00" is zero both
    // ways, so the last case passes over it and quotes ".25"; where no fraction differs, ".00" is
    // quoted without amounts. The quote keeps the file's own '.' or ','.
    const struct {
        const char* line;
        const char* quoted;
    } cases[] = {
        {"00:00:01.50 --> 00:00:02.000",
         "\".50\" may be hundredths (500 ms) or milliseconds without their leading "
         "zero (50 ms)"},
        {"00:00:03.00 --> 00:00:04.000", "\".00\" may be hundredths or milliseconds without their leading zero,"},
        {"00:00:01.000 --> 00:00:02,05",
         "\",05\" may be hundredths (50 ms) or milliseconds without their leading "
         "zero (5 ms)"},
        {"00:00:01.00 --> 00:00:02.25", "\".25\" may be hundredths (250 ms)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The second cue does two jobs. Its three-digit stamps keep the file from being two-digit
        // throughout, which would earn an edit, and because it loads, no "no-cues" finding comes
        // ahead of the one read with front().
        const std::string vtt = H + c.line + "\nA\n\n00:00:05.000 --> 00:00:06.000\nB\n";
        const check::webvtt::CheckResult result = DiagnoseBytes(vtt);
        ASSERT_FALSE(result.findings.empty());
        const check::webvtt::CheckFinding& f = result.findings.front();
        EXPECT_EQ(f.kind, "timing-rejected");
        EXPECT_TRUE(f.edits.empty());
        // The quoted fraction must follow the lead-in directly, so a message that quotes another
        // fraction first fails even if the right one comes later.
        EXPECT_NE(f.fix.find(std::string("cuewright fix leaves it: ") + c.quoted), std::string::npos) << f.fix;
    }
}

}  // namespace
