// The diagnosis of SubRip files: near misses of the block rule, the captions
// that absorb them, encodings, index and timing problems, line numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "check/StageText.h"
#include "check/SubRipDiagnostics.h"
#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleFile.h"
#include "subtitles/SubtitleItem.h"
#include "testing/TempDir.h"

using namespace std::string_literals;
using check::Deviation;
using check::Diagnosis;
using check::Fate;
using check::Finding;
using check::Kind;
using check::PastPlainAscii;
using check::Severity;

namespace {

// A file in a folder of its own, removed at the end.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) : mPath(mFolder.write("check.srt", bytes)) {}
    const std::string& path() const { return mPath; }

private:
    testsupport::TempDir mFolder;
    std::string mPath;
};

// What the stage shows for a caption's raw text: the SubRip row's rule.
std::string Published(const std::string& raw) { return subtitles::FormatWithCode(FormatSrt)->shownText(raw); }

// The file written to disk and diagnosed from what the loader reads, as the
// check does it.
struct Checked {
    std::string bytes;
    std::string text;
    Diagnosis diagnosis;
};

Checked Check(const std::string& bytes, check::ReadingRules rules = check::ReadingRules::native()) {
    TempFile file(bytes);
    Checked checked;
    EXPECT_EQ(check::ReadFileBytes(file.path(), checked.bytes), check::ReadOutcome::Read);
    checked.text = check::LoaderTextOf(file.path());
    check::DiagnosisInput input;
    input.text = checked.text;
    input.bytes = checked.bytes;
    input.rules = rules;
    checked.diagnosis = check::Diagnose(input);
    return checked;
}

std::vector<const Finding*> Of(const Diagnosis& d, Kind kind) {
    std::vector<const Finding*> found;
    for (const Finding& f : d.findings) {
        if (f.kind == kind) found.push_back(&f);
    }
    return found;
}

std::vector<Deviation> Deviations(const Finding& f) {
    std::vector<Deviation> kinds;
    for (const auto& d : f.as<check::NearMiss>().deviations) kinds.push_back(d.what);
    return kinds;
}

// Owns the items of the loader's own parse.
struct Loaded {
    std::vector<SubtitleItem*> items;
    explicit Loaded(const std::string& text) { subtitles::ParseText(text, items); }
    ~Loaded() {
        for (SubtitleItem* item : items) delete item;
    }
};

const std::string kGood1 = "1\n00:00:01,000 --> 00:00:02,000\nFirst.\n\n";
const std::string kGood3 = "3\n00:00:05,000 --> 00:00:06,000\nThird.\n";

// --- Near misses ----------------------------------------------------------------

struct NearMissCase {
    const char* name;
    std::string timing;                 // the timing line of block 2
    std::vector<Deviation> deviations;  // what the check must name
    std::string suggestion;             // "" when none can be given
    long meantStart = 3000;             // the start the line was meant to have
};

void PrintTo(const NearMissCase& c, std::ostream* os) { *os << c.name; }

class NearMissTest : public testing::TestWithParam<NearMissCase> {};

// Block 2, between two good blocks, is swallowed by caption 1: the check
// names its timing line (line 6), what is wrong with it, and caption 1.
TEST_P(NearMissTest, NamesTheDeviationAndTheCaptionThatAbsorbsTheBlock) {
    const NearMissCase& c = GetParam();
    const std::string file = kGood1 + "2\n" + c.timing + "\nSecond.\n\n" + kGood3;
    const Checked checked = Check(file);
    ASSERT_EQ(checked.diagnosis.captions.size(), 2u);
    const auto misses = Of(checked.diagnosis, Kind::NearMissTiming);
    ASSERT_EQ(misses.size(), 1u);
    const Finding& f = *misses[0];
    EXPECT_EQ(f.severity, Severity::Error);
    EXPECT_EQ(f.line, 6u);
    EXPECT_EQ(f.as<check::NearMiss>().blockLine, 5u);
    EXPECT_EQ(f.lastLine, 7u);
    EXPECT_EQ(f.excerpt, c.timing);
    EXPECT_EQ(Deviations(f), c.deviations);
    EXPECT_EQ(f.as<check::NearMiss>().suggestion, c.suggestion);
    EXPECT_EQ(f.as<check::NearMiss>().fate, Fate::ShownInCaption);
    EXPECT_EQ(f.caption, 1u);
    EXPECT_EQ(f.as<check::NearMiss>().meantStart, c.meantStart);
    // The loader agrees: caption 1 holds the whole block.
    const std::string_view absorbed = checked.diagnosis.captions[0].text;
    EXPECT_NE(absorbed.find("\n2\n" + c.timing + "\nSecond.\n"), std::string::npos) << absorbed;
    // A suggested line passes the block rule in place of the bad one.
    if (!c.suggestion.empty()) {
        const Checked fixed = Check(kGood1 + "2\n" + c.suggestion + "\nSecond.\n\n" + kGood3);
        EXPECT_EQ(fixed.diagnosis.captions.size(), 3u);
        EXPECT_TRUE(Of(fixed.diagnosis, Kind::NearMissTiming).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, NearMissTest,
    testing::Values(
        NearMissCase{"DotBeforeMillis",
                     "00:00:03.000 --> 00:00:04,000",
                     {Deviation::MillisSeparator},
                     "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{"DotsInBothStamps",
                     "00:00:03.000 --> 00:00:04.000",
                     {Deviation::MillisSeparator, Deviation::MillisSeparator},
                     "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{
            "OneDigitHour", "0:00:03,000 --> 00:00:04,000", {Deviation::HoursDigits}, "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{"ThreeDigitHour",
                     "000:00:03,000 --> 000:00:04,000",
                     {Deviation::HoursDigits, Deviation::HoursDigits},
                     "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{
            "NoSpaces", "00:00:03,000-->00:00:04,000", {Deviation::ArrowSpacing}, "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{
            "TwoSpaces", "00:00:03,000  -->  00:00:04,000", {Deviation::ArrowSpacing}, "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{
            "Tab", "00:00:03,000\t--> 00:00:04,000", {Deviation::ArrowSpacing}, "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{
            "ShortArrow", "00:00:03,000 -> 00:00:04,000", {Deviation::ArrowShape}, "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{"MissingEndStamp", "00:00:03,000 -->", {Deviation::EndStampMissing}, ""},
        // ",50" may be 500 ms or 50 ms: no repair is offered.
        NearMissCase{"TwoMillisDigits", "00:00:03,50 --> 00:00:04,000", {Deviation::MillisDigits}, "", -1},
        NearMissCase{"NoMillis",
                     "00:00:03 --> 00:00:04",
                     {Deviation::MillisDigits, Deviation::MillisDigits},
                     "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{
            "Indented", " 00:00:03,000 --> 00:00:04,000", {Deviation::Indented}, "00:00:03,000 --> 00:00:04,000"},
        NearMissCase{"PositionDataKept",
                     "00:00:03.000 --> 00:00:04,000 X1:10",
                     {Deviation::MillisSeparator},
                     "00:00:03,000 --> 00:00:04,000 X1:10"},
        NearMissCase{"HourAbove99",
                     "100:00:03,000 --> 100:00:04,000",
                     {Deviation::HoursDigits, Deviation::HoursDigits},
                     "",
                     360003000},
        // Before zero: from the start, without the sign, or never? Not known.
        NearMissCase{"NegativeStart", "-00:00:03,000 --> 00:00:04,000", {Deviation::Negative}, "", -1},
        NearMissCase{"NegativeEnd", "00:00:03,000 --> -00:00:04,000", {Deviation::Negative}, ""},
        NearMissCase{"NoStartStamp", "             --> 00:00:04,000", {Deviation::StartStampMissing}, "", -1}));

// An end stamp with four millisecond digits loads with the first three; the
// line is named as a near miss, not as text after the stamp.
TEST(NearMiss, ExtraMillisecondDigitsAreANearMissThatLoads) {
    const Checked checked = Check(kGood1 + "2\n00:00:03,000 --> 00:00:04,4560\nSecond.\n\n" + kGood3);
    ASSERT_EQ(checked.diagnosis.captions.size(), 3u);
    EXPECT_TRUE(Of(checked.diagnosis, Kind::TextOnTimingLine).empty());
    const auto misses = Of(checked.diagnosis, Kind::NearMissTiming);
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0]->line, 6u);
    EXPECT_EQ(misses[0]->severity, Severity::Warning);
    EXPECT_EQ(misses[0]->as<check::NearMiss>().fate, Fate::LoadsAsRead);
    EXPECT_EQ(misses[0]->caption, 2u);
    ASSERT_EQ(misses[0]->as<check::NearMiss>().deviations.size(), 1u);
    EXPECT_EQ(misses[0]->as<check::NearMiss>().deviations[0].what, Deviation::ExtraMillisDigits);
    EXPECT_EQ(misses[0]->as<check::NearMiss>().deviations[0].found, "4560");
    EXPECT_EQ(misses[0]->as<check::NearMiss>().suggestion, "00:00:03,000 --> 00:00:04,456");
}

// The index line the block rule needs: missing, or with more than digits.
TEST(NearMiss, IndexLineProblems) {
    struct Case {
        const char* name;
        std::string block2;
        Deviation expected;
        size_t timingLine, blockLine;
    } cases[] = {
        {"missing", "00:00:03,000 --> 00:00:04,000\nSecond.\n\n", Deviation::IndexMissing, 5, 5},
        {"trailing space", "2 \n00:00:03,000 --> 00:00:04,000\nSecond.\n\n", Deviation::IndexNotDigitsOnly, 6, 5},
        {"trailing dot", "2.\n00:00:03,000 --> 00:00:04,000\nSecond.\n\n", Deviation::IndexNotDigitsOnly, 6, 5},
        {"text before", "Second:\n00:00:03,000 --> 00:00:04,000\nSecond.\n\n", Deviation::IndexMissing, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked checked = Check(kGood1 + c.block2 + kGood3);
        const auto misses = Of(checked.diagnosis, Kind::NearMissTiming);
        ASSERT_EQ(misses.size(), 1u);
        EXPECT_EQ(Deviations(*misses[0]), std::vector<Deviation>{c.expected});
        EXPECT_EQ(misses[0]->line, c.timingLine);
        EXPECT_EQ(misses[0]->as<check::NearMiss>().blockLine, c.blockLine);
        EXPECT_EQ(misses[0]->caption, 1u);
        EXPECT_TRUE(misses[0]->as<check::NearMiss>().suggestion.empty());
    }
}

TEST(NearMiss, BeforeTheFirstCaptionIsDroppedAndWithoutAnyCaptionNothingLoads) {
    {
        const Checked checked =
            Check("1\n00:00:00.500 --> 00:00:00,900\nEarly.\n\n2\n00:00:01,000 --> 00:00:02,000\nOn time.\n");
        const auto misses = Of(checked.diagnosis, Kind::NearMissTiming);
        ASSERT_EQ(misses.size(), 1u);
        EXPECT_EQ(misses[0]->as<check::NearMiss>().fate, Fate::DroppedBeforeFirst);
        EXPECT_EQ(misses[0]->caption, 0u);
        EXPECT_EQ(misses[0]->line, 2u);
        // Reported as the near miss it is, not again as stray text.
        EXPECT_TRUE(Of(checked.diagnosis, Kind::TextBeforeFirstCaption).empty());
    }
    {
        const Checked checked = Check("1\n00:00:01.000 --> 00:00:02.000\nA.\n\n2\n00:00:03.000 --> 00:00:04.000\nB.\n");
        EXPECT_TRUE(checked.diagnosis.captions.empty());
        const auto misses = Of(checked.diagnosis, Kind::NearMissTiming);
        ASSERT_EQ(misses.size(), 2u);
        for (const Finding* f : misses) EXPECT_EQ(f->as<check::NearMiss>().fate, Fate::NothingLoads);
        EXPECT_EQ(Of(checked.diagnosis, Kind::NoCaptions).size(), 1u);
    }
}

TEST(NearMiss, AfterTheLastCaptionItJoinsTheLastCaption) {
    const Checked checked = Check(kGood1 + "2\n00:00:03,000 -> 00:00:04,000\nSecond.\n");
    const auto misses = Of(checked.diagnosis, Kind::NearMissTiming);
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0]->caption, 1u);
    EXPECT_EQ(misses[0]->lastLine, 7u);
}

// What the block rule accepts is no near miss, and caption text that merely
// mentions times is none either.
TEST(NearMiss, NoFalseAlarms) {
    const std::string files[] = {
        "1\n00:00:01,000 --> 00:00:02,000\nThe show starts at 10:30.\nDoors 19:00:00 - late\n",
        "1\n00:00:01,000 --> 00:00:02,000\nFrom 10:00 -> 11:00 we rest.\n",
        "1\n00:00:01,000 --> 00:00:02,000\nMeet at 12:00:00,000 --> sharp\n",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const Checked checked = Check(file);
        EXPECT_EQ(checked.diagnosis.captions.size(), 1u);
        EXPECT_TRUE(Of(checked.diagnosis, Kind::NearMissTiming).empty());
    }
}

TEST(NearMiss, ByteOrderMarkBeforeATimingLineOnLineOne) {
    const Checked checked = Check(
        "\xEF\xBB\xBF"
        "00:00:01,000 --> 00:00:02,000\nA.\n\n" +
        kGood3);
    const auto misses = Of(checked.diagnosis, Kind::NearMissTiming);
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0]->line, 1u);
    EXPECT_EQ(misses[0]->excerpt, "00:00:01,000 --> 00:00:02,000");
    EXPECT_EQ(Deviations(*misses[0]), std::vector<Deviation>{Deviation::IndexMissing});
    EXPECT_EQ(misses[0]->as<check::NearMiss>().fate, Fate::DroppedBeforeFirst);
}

// The timing lines the loader does not read, as MissedTimingLines finds
// them without the captions: each fate, with the line scan's near misses of
// Diagnose, in line order, and none of a caption's own timing line (minutes
// above 59, extra millisecond digits), which move with their caption.
std::vector<std::pair<size_t, Fate>> Missed(const Checked& checked, size_t keepPerKind = 0) {
    check::DiagnosisInput input;
    input.text = checked.text;
    input.bytes = checked.bytes;
    input.keepPerKind = keepPerKind;
    std::vector<std::pair<size_t, Fate>> missed;
    for (const check::MissedTimingLine& m : check::MissedTimingLines(input)) missed.emplace_back(m.line, m.fate);
    return missed;
}

// Diagnose's near misses of lines that are no caption's timing line.
std::vector<std::pair<size_t, Fate>> LineScanMisses(const Diagnosis& d) {
    std::vector<std::pair<size_t, Fate>> found;
    for (const Finding* f : Of(d, Kind::NearMissTiming)) {
        const bool ownTimingLine = std::any_of(d.captions.begin(), d.captions.end(),
                                               [&](const check::Caption& c) { return c.timingLine == f->line; });
        if (!ownTimingLine) found.emplace_back(f->line, f->as<check::NearMiss>().fate);
    }
    return found;
}

TEST(NearMiss, TimingLinesMissedAreTheDiagnosisOnesWithoutTheCaptions) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<size_t, Fate>> missed;
    } cases[] = {
        {"inside a caption",
         kGood1 + "2\n00:00:03.000 --> 00:00:04,000\nSecond.\n\n" + kGood3,
         {{6, Fate::ShownInCaption}}},
        {"after the last", kGood1 + "2\n00:00:03,000 -> 00:00:04,000\nSecond.\n", {{6, Fate::ShownInCaption}}},
        {"before the first", "1\n00:00:00.500 --> 00:00:00,900\nEarly.\n\n" + kGood3, {{2, Fate::DroppedBeforeFirst}}},
        {"no caption at all",
         "1\n00:00:01.000 --> 00:00:02.000\nA.\n\n2\n00:00:03.000 --> 00:00:04.000\nB.\n",
         {{2, Fate::NothingLoads}, {6, Fate::NothingLoads}}},
        // The line's last digits are the index of the caption below.
        {"right above a timing line",
         "00:00:01,000 --> 00:00:02,00\n00:00:03,000 --> 00:00:04,000\nText.\n",
         {{1, Fate::LoadsAsRead}}},
        {"a caption's own timing line", kGood1 + "2\n00:61:03,000 --> 00:00:04,4560\nSecond.\n\n" + kGood3, {}},
        {"clean", kGood1 + kGood3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked checked = Check(c.file);
        EXPECT_EQ(Missed(checked), c.missed);
        EXPECT_EQ(LineScanMisses(checked.diagnosis), c.missed);
    }
    // Every line is named, however few findings of a kind a diagnosis keeps.
    const Checked two = Check(cases[3].file);
    EXPECT_EQ(Missed(two, 1), cases[3].missed);
}

// Files built from random blocks, some of them spoilt in ways the rule
// rejects: every spoilt timing line is reported, nothing else is, and each
// report names the caption whose text (as the loader cut it) really holds it.
TEST(NearMiss, RandomFilesAgreeWithTheLoader) {
    std::mt19937 random(20261222);
    const char* const spoil[] = {".", "hour", "spacing", "arrow", "end", "index"};
    for (int round = 0; round < 150; ++round) {
        std::string file;
        std::vector<size_t> spoiltLines;
        size_t line = 1;
        const int blocks = 1 + static_cast<int>(random() % 8);
        for (int b = 0; b < blocks; ++b) {
            const int s = b * 3;
            char start[32], end[32];
            std::snprintf(start, sizeof start, "00:%02d:%02d,%03d", s / 60, s % 60, static_cast<int>(random() % 1000));
            std::snprintf(end, sizeof end, "00:%02d:%02d,%03d", (s + 2) / 60, (s + 2) % 60, 0);
            std::string index = std::to_string(b + 1) + "\n";
            std::string timing = std::string(start) + " --> " + end;
            const int kind = random() % 3 == 0 ? static_cast<int>(random() % 6) : -1;
            if (kind >= 0) {
                const std::string how = spoil[kind];
                if (how == ".") timing[8] = '.';
                if (how == "hour") timing.erase(0, 1);
                if (how == "spacing") timing.replace(12, 5, "-->");
                if (how == "arrow") timing.replace(13, 3, "=>");
                if (how == "end") timing.resize(16);
                if (how == "index") index.clear();
            }
            file += index;
            line += index.empty() ? 0 : 1;
            if (kind >= 0) spoiltLines.push_back(line);
            file += timing + "\n";
            ++line;
            const int captionLines = 1 + static_cast<int>(random() % 2);
            for (int k = 0; k < captionLines; ++k) {
                file += "Line " + std::to_string(k) + " of block " + std::to_string(b + 1) + "\n";
                ++line;
            }
            file += "\n";
            ++line;
        }
        SCOPED_TRACE(file);
        const Checked checked = Check(file);
        const Diagnosis& d = checked.diagnosis;

        // The captions are the loader's.
        Loaded loaded(checked.text);
        ASSERT_EQ(d.captions.size(), loaded.items.size());
        for (size_t k = 0; k < d.captions.size(); ++k) {
            EXPECT_EQ(d.captions[k].start, loaded.items[k]->getStartTime());
            EXPECT_EQ(d.captions[k].end, loaded.items[k]->getEndTime());
            EXPECT_EQ(d.captions[k].text, loaded.items[k]->getText());
        }

        std::vector<size_t> reported;
        for (const Finding* f : Of(d, Kind::NearMissTiming)) {
            reported.push_back(f->line);
            switch (f->as<check::NearMiss>().fate) {
                case Fate::ShownInCaption:
                    ASSERT_GE(f->caption, 1u);
                    EXPECT_NE(d.captions[f->caption - 1].text.find("\n" + f->excerpt + "\n"), std::string::npos);
                    break;
                case Fate::DroppedBeforeFirst:
                    ASSERT_FALSE(d.captions.empty());
                    EXPECT_LT(checked.text.find(f->excerpt + "\n"), d.captions[0].begin);
                    break;
                case Fate::NothingLoads: EXPECT_TRUE(d.captions.empty()); break;
                case Fate::LoadsAsRead:
                    ASSERT_GE(f->caption, 1u);
                    EXPECT_EQ(d.captions[f->caption - 1].timingLine, f->line);
                    break;
            }
        }
        EXPECT_EQ(reported, spoiltLines);
        EXPECT_EQ(Missed(checked), LineScanMisses(d));
    }
}

// --- Lines ------------------------------------------------------------------------

TEST(Lines, LineEndsCountAsTheReaderCountsThem) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;   // plain rules
        std::vector<std::string> joined;  // with text mode's CR LF join
    } cases[] = {
        {"A\nB", {"A", "B"}, {"A", "B"}},
        {"A\r\nB\r\n", {"A", "B"}, {"A", "B"}},
        {"A\rB\r\nC", {"A", "B", "C"}, {"A", "B", "C"}},
        {"A\r\r\nB", {"A", "", "B"}, {"A", "B"}},
        {"A\r\r\r\nB", {"A", "", "", "B"}, {"A", "", "B"}},
        {"\n\nX", {"", "", "X"}, {"", "", "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        for (bool join : {false, true}) {
            const check::LineMap map = check::LineMap::ofBytes(c.bytes, check::ReadingRules{join, false});
            const std::vector<std::string>& expected = join ? c.joined : c.lines;
            ASSERT_EQ(map.lineCount(), expected.size());
            for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(map.lineText(k + 1), expected[k]);
        }
    }
}

// Lines of the bytes, numbered by the rules, are the lines of the text the
// reader makes of them; also with the Windows runtime's CR LF join in front.
TEST(Lines, ByteLinesMatchTheReadersText) {
    std::mt19937 random(7);
    const char pieces[] = {'a', 'b', '\r', '\n', '\r', '\n', '7'};
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) bytes += pieces[random() % sizeof pieces];
        SCOPED_TRACE(testing::PrintToString(bytes));
        for (bool join : {false, true}) {
            std::string delivered = bytes;
            if (join) {
                std::string out;
                for (size_t i = 0; i < delivered.size(); ++i) {
                    if (delivered[i] == '\r' && i + 1 < delivered.size() && delivered[i + 1] == '\n') continue;
                    out += delivered[i];
                }
                delivered = out;
            }
            TempFile file(delivered);
            std::FILE* in = std::fopen(file.path().c_str(), "rb");
            ASSERT_NE(in, nullptr);
            const std::string text = subtitles::ReadUniformText(in, 5);
            std::fclose(in);
            const check::LineMap byBytes = check::LineMap::ofBytes(bytes, check::ReadingRules{join, false});
            const check::LineMap byText = check::LineMap::ofText(text);
            // The text has one empty line more: the reader's final LF.
            ASSERT_EQ(byText.lineCount(), byBytes.lineCount() + 1);
            for (size_t k = 1; k <= byBytes.lineCount(); ++k) EXPECT_EQ(byBytes.lineText(k), byText.lineText(k));
            // Walked forward, the lines start where the map has them, lines
            // asked again or skipped, and past the last at the end.
            check::ByteLineWalk walk(bytes, check::ReadingRules{join, false});
            for (size_t k = 1, asked = 0; k <= byBytes.lineCount() + 2 && asked < 64; k += random() % 3, ++asked) {
                EXPECT_EQ(walk.startOf(k), byBytes.lineStart(k)) << "line " << k;
            }
        }
    }
}

TEST(Lines, CaptionLinesAndByteOrderMark) {
    const Checked checked = Check(
        "\xEF\xBB\xBF"
        "1\r\n00:00:01,000 --> 00:00:02,000\r\nA.\r\n\r\n2\r00:00:03,000 --> 00:00:04,000\rB.\r");
    ASSERT_EQ(checked.diagnosis.captions.size(), 2u);
    EXPECT_EQ(checked.diagnosis.captions[0].indexLine, 1u);
    EXPECT_EQ(checked.diagnosis.captions[0].timingLine, 2u);
    EXPECT_EQ(checked.diagnosis.captions[0].lastLine, 3u);
    EXPECT_EQ(checked.diagnosis.captions[1].indexLine, 5u);
    EXPECT_EQ(checked.diagnosis.captions[1].timingLine, 6u);
    EXPECT_EQ(checked.diagnosis.captions[1].lastLine, 7u);
    const auto bom = Of(checked.diagnosis, Kind::Utf8ByteOrderMark);
    ASSERT_EQ(bom.size(), 1u);
    EXPECT_EQ(bom[0]->severity, Severity::Note);
    EXPECT_TRUE(Of(checked.diagnosis, Kind::TextBeforeFirstCaption).empty());
    EXPECT_TRUE(Of(checked.diagnosis, Kind::InvalidUtf8).empty());
}

// --- Encoding -----------------------------------------------------------------

std::string Utf16(const std::string& ascii, bool little, bool mark) {
    std::string out = mark ? (little ? "\xFF\xFE"s : "\xFE\xFF"s) : ""s;
    for (char c : ascii) {
        out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

std::string Utf32(const std::string& ascii, bool little, bool mark) {
    std::string out = mark ? (little ? "\xFF\xFE\0\0"s : "\0\0\xFE\xFF"s) : ""s;
    for (char c : ascii) out += little ? std::string{c, '\0', '\0', '\0'} : std::string{'\0', '\0', '\0', c};
    return out;
}

TEST(Encoding, WideEncodingsLoadNothing) {
    const std::string ascii = kGood1 + kGood3;
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
        check::Encoding encoding;
        bool mark;
    } cases[] = {
        {"utf-16le bom", Utf16(ascii, true, true), Kind::Utf16, check::Encoding::Utf16LE, true},
        {"utf-16be bom", Utf16(ascii, false, true), Kind::Utf16, check::Encoding::Utf16BE, true},
        {"utf-16le", Utf16(ascii, true, false), Kind::Utf16, check::Encoding::Utf16LE, false},
        {"utf-16be", Utf16(ascii, false, false), Kind::Utf16, check::Encoding::Utf16BE, false},
        {"utf-32le bom", Utf32(ascii, true, true), Kind::Utf32, check::Encoding::Utf32LE, true},
        {"utf-32be", Utf32(ascii, false, false), Kind::Utf32, check::Encoding::Utf32BE, false},
        // FF FE 00 00: the reading that holds a caption block.
        {"utf-16le bom, then U+0000", Utf16("\0"s + ascii, true, true), Kind::Utf16, check::Encoding::Utf16LE, true},
        {"ff fe 00 00, no caption either way", Utf32("Hello there\n", true, true), Kind::Utf32,
         check::Encoding::Utf16OrUtf32LE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked checked = Check(c.bytes);
        EXPECT_TRUE(checked.diagnosis.captions.empty());
        const auto wide = Of(checked.diagnosis, c.kind);
        ASSERT_EQ(wide.size(), 1u);
        EXPECT_EQ(wide[0]->severity, Severity::Error);
        EXPECT_EQ(wide[0]->as<check::WideText>().encoding, c.encoding);
        EXPECT_EQ(wide[0]->as<check::WideText>().byteOrderMark, c.mark);
        // Neither NUL bytes nor the bytes of the mark are reported on top.
        EXPECT_TRUE(Of(checked.diagnosis, Kind::NulBytes).empty());
        EXPECT_TRUE(Of(checked.diagnosis, Kind::InvalidUtf8).empty());
        EXPECT_EQ(Of(checked.diagnosis, Kind::NoCaptions).size(), 1u);
    }
}

TEST(Encoding, InvalidUtf8IsFoundByLine) {
    const std::string file =
        "1\n00:00:01,000 --> 00:00:02,000\n"
        "ok \xE2\x82\xAC \xF0\x9F\x8E\xAD\n"  // line 3: euro sign, 4-byte: valid
        "caf\xE9\n"                           // line 4: Latin-1
        "\n2\n00:00:03,000 --> 00:00:04,000\n"
        "\xC0\x80 \xED\xA0\x80\n"  // line 8: overlong, surrogate
        "cut \xE2\x82\n";          // line 9: truncated
    const Checked checked = Check(file);
    const auto bad = Of(checked.diagnosis, Kind::InvalidUtf8);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0]->severity, Severity::Warning);
    EXPECT_EQ(bad[0]->lines, (std::vector<size_t>{4, 8, 9}));
    EXPECT_EQ(bad[0]->line, 4u);
    EXPECT_EQ(bad[0]->captions, (std::vector<size_t>{1, 2}));
    // C0, 80 | ED, A0, 80 count by pieces; E9 and the cut E2 82 once each.
    EXPECT_EQ(bad[0]->as<check::Undecoded>().occurrences, 7u);
}

// The scan over plain ASCII stops at the first NUL or byte above 127
// wherever it lies: inside a word of eight, at its edges, or in the tail.
TEST(Encoding, PlainAsciiRunEndsAtTheFirstNulOrHighByte) {
    const std::string plain(21, 'a');
    EXPECT_EQ(PastPlainAscii(plain, 0), plain.size());
    EXPECT_EQ(PastPlainAscii(plain, 5), plain.size());
    for (const char stop : {'\0', '\x80', '\xC3', '\xFF'}) {
        for (std::size_t at = 0; at < plain.size(); ++at) {
            std::string s = plain;
            s[at] = stop;
            s[plain.size() - 1] = stop;  // a later one must not be taken instead
            for (std::size_t from : {std::size_t(0), at / 2, at}) {
                EXPECT_EQ(PastPlainAscii(s, from), at)
                    << "byte " << int(static_cast<unsigned char>(stop)) << " at " << at << ", from " << from;
            }
        }
    }
    EXPECT_EQ(PastPlainAscii(std::string_view("\x7F\x01 ~"), 0), 4u);  // DEL and control bytes are plain
}

TEST(Encoding, NulBytesAndWhatTheCaptionShows) {
    const Checked checked = Check("1\n00:00:01,000 --> 00:00:02,000\nBefore\nAf\0ter\n\n"s + kGood3);
    const auto nul = Of(checked.diagnosis, Kind::NulBytes);
    ASSERT_EQ(nul.size(), 1u);
    EXPECT_EQ(nul[0]->lines, std::vector<size_t>{4});
    const auto inCaption = Of(checked.diagnosis, Kind::NulInCaption);
    ASSERT_EQ(inCaption.size(), 1u);
    EXPECT_EQ(inCaption[0]->caption, 1u);
    EXPECT_EQ(inCaption[0]->line, 4u);
    // The text ends at the NUL, and the part after the last LF goes too.
    EXPECT_EQ(inCaption[0]->as<check::ShownText>().shown, "Before");
}

TEST(Encoding, CtrlZStopsTheWindowsReader) {
    const std::string file = kGood1 + "\x1A\n" + kGood3;
    {
        const Checked checked = Check(file, check::ReadingRules{false, false});
        const auto z = Of(checked.diagnosis, Kind::CtrlZ);
        ASSERT_EQ(z.size(), 1u);
        EXPECT_EQ(z[0]->line, 5u);
        EXPECT_EQ(z[0]->severity, Severity::Note);
        // Where the reader goes on, the captions a Windows reader loses.
        if (!check::ReadingRules::native().endsAtCtrlZ) {
            EXPECT_EQ(z[0]->captions, std::vector<size_t>{2});
        }
    }
    {
        const Checked checked = Check(file, check::ReadingRules{true, true});
        const auto z = Of(checked.diagnosis, Kind::CtrlZ);
        ASSERT_EQ(z.size(), 1u);
        EXPECT_EQ(z[0]->severity, Severity::Warning);
        EXPECT_TRUE(z[0]->captions.empty());
    }
    {
        // At the very end it costs nothing.
        const Checked checked = Check(kGood1 + "\x1A", check::ReadingRules{true, true});
        const auto z = Of(checked.diagnosis, Kind::CtrlZ);
        ASSERT_EQ(z.size(), 1u);
        EXPECT_EQ(z[0]->severity, Severity::Note);
    }
}

TEST(Encoding, EightBitGuessNamesTheCodePage) {
    // "Café crème, naïve façade" in Windows-1252 and a Russian line in
    // Windows-1251.
    const std::string latin =
        "1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9 cr\xE8me, na\xEFve fa\xE7"
        "ade \x93quoted\x94.\n";
    const std::string cyrillic =
        "1\n00:00:01,000 --> 00:00:02,000\n\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? "
        "\xDD\xF2\xEE \xEF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xF4\xE0\xE9\xEB\xE0.\n";
    struct Case {
        const std::string* bytes;
        const char* name;
    } cases[] = {{&latin, "WINDOWS-1252"}, {&cyrillic, "WINDOWS-1251"}};
    for (const Case& c : cases) {
        for (bool detector : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (detector ? " with the detector" : " without it"));
            // Sure only of the right page; the right page among the three named.
            const check::EncodingGuess guess = check::GuessEncoding(*c.bytes, detector);
            ASSERT_FALSE(guess.candidates.empty());
            if (guess.sure) {
                EXPECT_EQ(guess.candidates.front().name, c.name);
            }
            bool named = false;
            for (const check::EncodingCandidate& candidate : guess.candidates) named |= candidate.name == c.name;
            EXPECT_TRUE(named);
            EXPECT_EQ(guess.candidates.front().sampleLine, 3u);
        }
    }
    // Plain ASCII is UTF-8 already.
    EXPECT_TRUE(check::GuessEncoding(kGood1, false).utf8);
}

// With the detector or without it (the Windows build has none), a guess
// that is sure reads the text exactly; one that is not names candidates.
TEST(Encoding, ASureGuessIsNeverWrong) {
    const struct {
        const char* page;
        std::string bytes;
        std::string text;  // UTF-8
    } cases[] = {
        {"WINDOWS-1250",
         "Dobr\xFD den, jak se m\xE1te? D\xECkuji, m\xE1m se dob\xF8"
         "e.",
         "Dobrý den, jak se máte? Děkuji, mám se dobře."},
        {"WINDOWS-1253",
         "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xF3\xE1\xF2, \xE1\xF5\xF4\xDE \xE5\xDF\xED\xE1\xE9 \xEC\xE9\xE1 "
         "\xE4\xEF\xEA\xE9\xEC\xDE.",
         "Καλημέρα σας, αυτή είναι μια δοκιμή."},
        {"WINDOWS-1254", "G\xFCnayd\xFDn, nas\xFDls\xFDn\xFDz? \xDEimdi \xE7\xFDk\xFDyoruz.",
         "Günaydın, nasılsınız? Şimdi çıkıyoruz."},
        {"WINDOWS-1255",
         "\xF9\xEC\xE5\xED, \xEE\xE4 \xF9\xEC\xE5\xEE\xEA? \xE6\xE5 \xE1\xE3\xE9\xF7\xE4 \xF9\xEC "
         "\xE4\xF7\xE5\xE1\xF5.",
         "שלום, מה שלומך? זו בדיקה של הקובץ."},
        {"WINDOWS-1256",
         "\xE3\xD1\xCD\xC8\xC7\xA1 \xDF\xED\xDD \xCD\xC7\xE1\xDF\xBF \xE5\xD0\xC7 \xC7\xCE\xCA\xC8\xC7\xD1 "
         "\xE1\xE1\xE3\xE1\xDD.",
         "مرحبا، كيف حالك؟ هذا اختبار للملف."},
        {"KOI8-R",
         "\xF0\xD2\xC9\xD7\xC5\xD4, \xCB\xC1\xCB \xC4\xC5\xCC\xC1? \xFC\xD4\xCF \xD0\xD2\xCF\xD7\xC5\xD2\xCB\xC1 "
         "\xC6\xC1\xCA\xCC\xC1.",
         "Привет, как дела? Это проверка файла."},
    };
    for (const auto& c : cases) {
        for (bool detector : {false, true}) {
            SCOPED_TRACE(std::string(c.page) + (detector ? " with the detector" : " without it"));
            const std::string head = "1\n00:00:01,000 --> 00:00:02,000\n";
            const check::EncodingGuess guess = check::GuessEncoding(head + c.bytes + "\n", detector);
            ASSERT_FALSE(guess.candidates.empty());
            EXPECT_LE(guess.candidates.size(), 3u);
            if (!guess.sure) continue;
            std::string decoded, problem;
            ASSERT_TRUE(check::EightBitToUtf8(c.bytes, guess.candidates.front().name, decoded, problem)) << problem;
            EXPECT_EQ(decoded, c.text);
        }
    }
}

// --- Index lines ----------------------------------------------------------------

TEST(Index, CaptionDigitsTakenAsTheNextIndex) {
    const std::string file =
        "1\n00:00:01,000 --> 00:00:02,000\nThe code is\n4711\n00:00:03,000 --> 00:00:04,000\nNext.\n\n"
        "3\n00:00:05,000 --> 00:00:06,000\nCall 911\n00:00:07,000 --> 00:00:08,000\nHelp.\n\n"
        "5\n00:00:09,000 --> 00:00:10,000\nNo blank line.\n6\n00:00:11,000 --> 00:00:12,000\nEnd.\n";
    const Checked checked = Check(file);
    ASSERT_EQ(checked.diagnosis.captions.size(), 6u);
    const auto taken = Of(checked.diagnosis, Kind::DigitsTakenAsIndex);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]->line, 4u);
    EXPECT_EQ(taken[0]->as<check::IndexDigits>().digits, "4711");
    EXPECT_EQ(taken[0]->excerpt, "4711");
    EXPECT_EQ(taken[0]->caption, 1u);
    EXPECT_EQ(taken[0]->other, 2u);
    EXPECT_EQ(taken[1]->line, 10u);
    EXPECT_EQ(taken[1]->as<check::IndexDigits>().digits, "911");
    EXPECT_EQ(taken[1]->excerpt, "Call 911");
    EXPECT_EQ(taken[1]->caption, 3u);
    // Which lines were meant as the index is not known: nothing is repaired.
    EXPECT_TRUE(taken[0]->edits.empty());
    EXPECT_TRUE(taken[1]->edits.empty());
    // The loader agrees: caption 1 shows only its first line, caption 3
    // nothing at all.
    EXPECT_EQ(Published(std::string(checked.diagnosis.captions[0].text)), "The code is");
    EXPECT_EQ(Published(std::string(checked.diagnosis.captions[2].text)), "");
    const auto sequential = Of(checked.diagnosis, Kind::MissingBlankLine);
    ASSERT_EQ(sequential.size(), 1u);
    EXPECT_EQ(sequential[0]->severity, Severity::Note);
    EXPECT_EQ(sequential[0]->line, 17u);
    EXPECT_EQ(sequential[0]->other, 6u);
    // The one repair: the blank line inserted before the index line "6".
    ASSERT_EQ(sequential[0]->edits.size(), 1u);
    EXPECT_EQ(sequential[0]->edits[0].firstLine, 17u);
    EXPECT_EQ(sequential[0]->edits[0].lastLine, 16u);
    EXPECT_EQ(sequential[0]->edits[0].lines, std::vector<std::string>{""});
}

// --- Times ------------------------------------------------------------------------

TEST(Times, OrderEndAndOverlaps) {
    const std::string file =
        "1\n00:00:01,000 --> 00:00:09,000\nLong.\n\n"
        "2\n00:00:02,000 --> 00:00:03,000\nInside.\n\n"
        "3\n00:00:09,000 --> 00:00:10,000\nTouching.\n\n"
        "4\n00:00:08,000 --> 00:00:08,500\nBack in time.\n\n"
        "5\n00:00:12,000 --> 00:00:11,000\nReversed.\n";
    const Checked checked = Check(file);
    const Diagnosis& d = checked.diagnosis;
    const auto ends = Of(d, Kind::EndNotAfterStart);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->caption, 5u);
    EXPECT_EQ(ends[0]->line, 18u);
    const auto order = Of(d, Kind::StartBeforePrevious);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0]->caption, 4u);
    EXPECT_EQ(order[0]->other, 3u);
    // 1 with 2 and with 4: one run; 3 touches 1 without sharing a millisecond.
    const auto runs = Of(d, Kind::Overlap);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->captions, (std::vector<size_t>{1, 2, 4}));
    EXPECT_EQ(runs[0]->as<check::OverlapRun>().from, 2000);
    EXPECT_EQ(runs[0]->as<check::OverlapRun>().to, 8500);
    EXPECT_EQ(runs[0]->as<check::OverlapRun>().spanFrom, 1000);
    EXPECT_EQ(runs[0]->as<check::OverlapRun>().spanTo, 9000);
    EXPECT_FALSE(runs[0]->as<check::OverlapRun>().sameTimes);
}

// Captions as "start end" pairs in seconds, one block each.
std::string Timed(const std::vector<std::pair<int, int>>& times) {
    std::string file;
    char stamp[64];
    for (size_t k = 0; k < times.size(); ++k) {
        const int a = times[k].first, b = times[k].second;
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d,000 --> %02d:%02d:%02d,000", a / 3600, a / 60 % 60, a % 60,
                      b / 3600, b / 60 % 60, b % 60);
        file += std::to_string(k + 1) + "\n" + stamp + "\nCaption " + std::to_string(k + 1) + ".\n\n";
    }
    return file;
}

struct OverlapRun {
    std::vector<size_t> captions;
    long from, to;  // shared time, ms
    bool sameTimes;
};

TEST(Times, OverlapsAreReportedAsRuns) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> times;
        std::vector<OverlapRun> runs;
    } cases[] = {
        {"none, touching", {{1, 2}, {2, 3}, {3, 4}}, {}},
        {"a chain", {{1, 3}, {2, 5}, {4, 6}, {7, 8}}, {{{1, 2, 3}, 2000, 5000, false}}},
        {"two runs",
         {{1, 3}, {2, 4}, {10, 12}, {11, 12}},
         {{{1, 2}, 2000, 3000, false}, {{3, 4}, 11000, 12000, false}}},
        {"same times", {{5, 6}, {5, 6}, {5, 6}}, {{{1, 2, 3}, 5000, 6000, true}}},
        {"out of file order", {{10, 20}, {1, 2}, {15, 16}, {19, 25}}, {{{1, 3, 4}, 15000, 20000, false}}},
        {"nested long caption", {{0, 100}, {10, 11}, {50, 51}, {99, 200}}, {{{1, 2, 3, 4}, 10000, 100000, false}}},
        {"reversed caption takes no part", {{1, 5}, {4, 2}, {6, 7}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked checked = Check(Timed(c.times));
        const auto runs = Of(checked.diagnosis, Kind::Overlap);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t k = 0; k < runs.size(); ++k) {
            EXPECT_EQ(runs[k]->captions, c.runs[k].captions);
            EXPECT_EQ(runs[k]->as<check::OverlapRun>().from, c.runs[k].from);
            EXPECT_EQ(runs[k]->as<check::OverlapRun>().to, c.runs[k].to);
            EXPECT_EQ(runs[k]->as<check::OverlapRun>().sameTimes, c.runs[k].sameTimes);
            EXPECT_EQ(runs[k]->caption, c.runs[k].captions.front());
        }
    }
}

// Thousands of captions at the same time are one finding naming them all,
// and a long chain of overlaps is one run too.
TEST(Times, ThousandsOfOverlappingCaptionsAreOneRun) {
    std::vector<std::pair<int, int>> same(3000, {60, 62});
    const Checked identical = Check(Timed(same));
    const auto runs = Of(identical.diagnosis, Kind::Overlap);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->captions.size(), 3000u);
    EXPECT_TRUE(runs[0]->as<check::OverlapRun>().sameTimes);
    EXPECT_EQ(identical.diagnosis.findings.size(), 1u);

    std::vector<std::pair<int, int>> chain;
    chain.reserve(3000);
    for (int k = 0; k < 3000; ++k) chain.emplace_back(k, k + 2);
    const Checked chained = Check(Timed(chain));
    const auto chainRuns = Of(chained.diagnosis, Kind::Overlap);
    ASSERT_EQ(chainRuns.size(), 1u);
    EXPECT_EQ(chainRuns[0]->captions.size(), 3000u);
    EXPECT_EQ(chainRuns[0]->as<check::OverlapRun>().from, 1000);
    EXPECT_EQ(chainRuns[0]->as<check::OverlapRun>().to, 3000 * 1000);
}

// Beyond the findings kept of a kind, the rest are counted, with their
// severity; every caption they concern is still accounted for.
// One wrong start stamp is one finding at the root, whichever way the order
// breaks; a start too late names the captions it hides, a start too early
// the caption above it.
TEST(Times, AStampThatBreaksTheOrderIsNamedOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> times;
        std::vector<std::pair<size_t, size_t>> roots;  // caption, captions after it that start earlier
    } cases[] = {
        {"in order", {{1, 2}, {3, 4}, {5, 6}}, {}},
        {"first too late", {{190, 191}, {21, 22}, {23, 24}, {25, 26}, {200, 201}}, {{1, 3}}},
        {"last of the hidden is the end", {{190, 191}, {21, 22}, {23, 24}}, {{1, 2}}},
        {"one too early", {{10, 11}, {20, 21}, {5, 6}, {30, 31}}, {{3, 0}}},
        {"a swapped pair names the later", {{10, 11}, {30, 31}, {20, 21}, {40, 41}}, {{3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked checked = Check(Timed(c.times));
        std::vector<std::pair<size_t, size_t>> roots;
        for (const Finding* f : Of(checked.diagnosis, Kind::StartBeforePrevious))
            roots.emplace_back(f->caption, f->as<check::OutOfOrder>().earlierAfter);
        EXPECT_EQ(roots, c.roots);
    }
    // The captions a late stamp hides are accounted for by it.
    std::vector<std::pair<int, int>> times{{190, 191}};
    for (int k = 0; k < 40; ++k) times.emplace_back(21 + 2 * k, 22 + 2 * k);
    const Checked late = Check(Timed(times));
    ASSERT_EQ(Of(late.diagnosis, Kind::StartBeforePrevious).size(), 1u);
    EXPECT_EQ(Of(late.diagnosis, Kind::StartBeforePrevious)[0]->as<check::OutOfOrder>().earlierAfter, 40u);
    for (size_t k = 0; k < 41; ++k) EXPECT_TRUE(late.diagnosis.accountedFor[k]) << k;
}

TEST(Bounds, FindingsBeyondTheKeptOnesAreCounted) {
    std::string file = kGood1;
    const size_t misses = 5000;
    for (size_t k = 0; k < misses; ++k) {
        file += std::to_string(k + 2) + "\n00:01:00.000 --> 00:01:01,000\nMissed.\n\n";
    }
    std::vector<std::pair<int, int>> reversed(50, {9, 8});
    file += Timed(reversed);
    TempFile disk(file);
    std::string bytes;
    ASSERT_EQ(check::ReadFileBytes(disk.path(), bytes), check::ReadOutcome::Read);
    const std::string text = check::LoaderText(bytes, check::ReadingRules::native());
    for (size_t keep : {size_t(0), size_t(20)}) {
        SCOPED_TRACE(keep);
        check::DiagnosisInput input;
        input.text = text;
        input.bytes = bytes;
        input.keepPerKind = keep;
        const Diagnosis d = check::Diagnose(input);
        const auto kept = Of(d, Kind::NearMissTiming);
        EXPECT_EQ(kept.size(), keep == 0 ? misses : keep);
        size_t counted = 0;
        for (const check::Beyond& b : d.beyond) {
            if (b.kind == Kind::NearMissTiming) {
                EXPECT_EQ(b.severity, Severity::Error);
                counted += b.count;
            }
        }
        EXPECT_EQ(kept.size() + counted, misses);
        // The near misses' blocks end at their own blank line, and explain
        // the lines after blank lines of caption 1, which absorbs them all.
        EXPECT_EQ(kept.back()->lastLine, kept.back()->line + 1);
        EXPECT_TRUE(Of(d, Kind::TextAfterBlankLine).empty());
        // The reversed captions: 50 findings, each caption accounted for.
        ASSERT_EQ(d.captions.size(), 51u);
        size_t reversedFound = Of(d, Kind::EndNotAfterStart).size();
        for (const check::Beyond& b : d.beyond) reversedFound += b.kind == Kind::EndNotAfterStart ? b.count : 0;
        EXPECT_EQ(reversedFound, 50u);
        for (size_t k = 1; k < d.captions.size(); ++k) EXPECT_TRUE(d.accountedFor[k]) << k;
        EXPECT_FALSE(d.accountedFor[0]);
    }
}

// The file is read once: the loader's text made of the bytes is the text
// the parser reads from the file.
TEST(Bounds, LoaderTextOfTheBytesIsTheParsersText) {
    std::mt19937 random(11);
    const char pieces[] = {'a', '1', '\r', '\n', '\r', '\n', '\x1A', ' '};
    bool sharedSome = false, besideSome = false;
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) bytes += pieces[random() % sizeof pieces];
        SCOPED_TRACE(testing::PrintToString(bytes));
        TempFile file(bytes);
        const std::string parsers = check::LoaderTextOf(file.path());
        EXPECT_EQ(check::LoaderText(bytes, check::ReadingRules::native()), parsers);
        // The same text where it is made after the bytes as they were read,
        // with the bytes left as they are.
        std::string read, beside;
        ASSERT_EQ(check::ReadFileBytes(file.path(), read), check::ReadOutcome::Read);
        const check::FileTexts shared = check::ShareLoaderText(read, beside, check::ReadingRules::native());
        EXPECT_EQ(shared.bytes, bytes);
        EXPECT_EQ(shared.text, parsers);
        sharedSome = sharedSome || shared.text.data() == read.data();
        besideSome = besideSome || shared.text.data() == beside.data();
    }
    // Both ways were taken.
    EXPECT_TRUE(sharedSome);
    EXPECT_TRUE(besideSome);
}

TEST(Bounds, AFileAboveTheLimitIsRefusedUnread) {
    testsupport::TempDir folder;
    const std::string path = folder.write("huge.srt", kGood1);
    std::filesystem::resize_file(path, check::kMaxFileBytes + 1);
    std::string bytes = "left over";
    EXPECT_EQ(check::ReadFileBytes(path, bytes), check::ReadOutcome::TooLarge);
    EXPECT_TRUE(bytes.empty());
    std::filesystem::resize_file(path, kGood1.size());
    EXPECT_EQ(check::ReadFileBytes(path, bytes), check::ReadOutcome::Read);
    EXPECT_EQ(bytes, kGood1);
    EXPECT_EQ(check::ReadFileBytes(folder.missing("missing.srt"), bytes), check::ReadOutcome::Missing);
}

// --- Text ---------------------------------------------------------------------------

TEST(Text, WhatNeverReachesTheOutput) {
    const std::string file =
        "Title of the show\n\n"
        "1\n00:00:01,000 --> 00:00:02,000\n<i></i>\n\n"
        "2\n00:00:03,000 --> 00:00:04,000 Spoken here\n\n"
        "3\n00:00:05,000 --> 00:00:06,000 X1:100 X2:600 Y1:10 Y2:50\nShown.\n\nStray note\n";
    const Checked checked = Check(file);
    const Diagnosis& d = checked.diagnosis;
    const auto before = Of(d, Kind::TextBeforeFirstCaption);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0]->lines, std::vector<size_t>{1});
    const auto empty = Of(d, Kind::EmptyCaption);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0]->caption, 1u);
    EXPECT_EQ(empty[1]->caption, 2u);
    const auto onTiming = Of(d, Kind::TextOnTimingLine);
    ASSERT_EQ(onTiming.size(), 1u);  // position data is not text
    EXPECT_EQ(onTiming[0]->caption, 2u);
    EXPECT_EQ(onTiming[0]->as<check::ShownText>().shown, "Spoken here");
    const auto after = Of(d, Kind::TextAfterBlankLine);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->caption, 3u);
    EXPECT_EQ(after[0]->line, 14u);
    EXPECT_NE(Published(std::string(d.captions[2].text)).find("Stray note"), std::string::npos);
}

TEST(Text, CleanFileHasNoFindings) {
    const Checked checked = Check("1\r\n00:00:01,000 --> 00:00:02,000\r\n<b>Bold</b> and caf\xC3\xA9\r\n\r\n" + kGood3);
    EXPECT_EQ(checked.diagnosis.captions.size(), 2u);
    for (const Finding& f : checked.diagnosis.findings)
        ADD_FAILURE() << "kind " << static_cast<int>(f.kind) << " line " << f.line;
}

// --- On stage -------------------------------------------------------------------

TEST(Stage, EachFamilyIsRepairedOnItsLine) {
    using check::StageFault;
    struct Case {
        std::string line;
        StageFault fault;
        std::vector<std::string> repaired;  // {"="}: no fault of the family
    } cases[] = {
        {"{\\an8}Up top", StageFault::BraceCode, {"Up top"}},
        {"A {\\i1}word{\\i0} and {\\pos(10,20)}more", StageFault::BraceCode, {"A word and more"}},
        {"{\\an8}", StageFault::BraceCode, {}},
        {"{b}bold{/b} {not a code}", StageFault::BraceCode, {"="}},
        {"Tom &amp; Jerry &lt;3 &quot;hi&quot; &apos;x&apos;",
         StageFault::CharacterReference,
         {"Tom & Jerry <3 \"hi\" 'x'"}},
        {"a&nbsp;b &#233; &#x263A; &#X41;",
         StageFault::CharacterReference,
         {"a\xC2\xA0"
          "b \xC3\xA9 \xE2\x98\xBA A"}},
        {"&#0; &#xD800; &#1114112; & alone &amp", StageFault::CharacterReference, {"="}},
        {"<s>gone</s> <FONT color=red>red</FONT> <i>kept</i> <b>kept</b>",
         StageFault::TagShown,
         {"gone red <i>kept</i> <b>kept</b>"}},
        {"<font color=red>removed by the actor</font> a < b > c", StageFault::TagShown, {"="}},
        {"One<br>Two<BR/>Three", StageFault::LineBreakCode, {"One", "Two", "Three"}},
        {"One\\NTwo\\nThree\\hfour", StageFault::LineBreakCode, {"One", "Two\\nThree four"}},
        // Only \N breaks a line; \n is text.
        {"C:\\new\\notes", StageFault::LineBreakCode, {"="}},
        // Only the tags players know go, in any case; any other tag the
        // actor shows is found and left as it stands.
        {"<B>Bold</B> <U>u</U> </S>", StageFault::TagShown, {"Bold u"}},
        {"Press <Enter> to continue", StageFault::TagShown, {"Press <Enter> to continue"}},
        {"Mail <john@example.com> now", StageFault::TagShown, {"Mail <john@example.com> now"}},
        {"<Speaker 1> <s>Hello</s>", StageFault::TagShown, {"<Speaker 1> Hello"}},
        {"<span>x</span> <sup>2</sup>", StageFault::TagShown, {"<span>x</span> <sup>2</sup>"}},
        // One space where a code is cut out between words, none at the ends.
        {"This is {\\an1} the first", StageFault::BraceCode, {"This is the first"}},
        {"{\\an8} Up {\\i1}", StageFault::BraceCode, {"Up"}},
        {"<br>Lead", StageFault::LineBreakCode, {"Lead"}},
        {"C:\\path\\x", StageFault::LineBreakCode, {"="}},
        // The fault after a byte that only looked like the start of one.
        {"x {b} {\\an8}", StageFault::BraceCode, {"x {b}"}},
        {"a & bc &amp;", StageFault::CharacterReference, {"a & bc &"}},
        {"a < b\\Nc", StageFault::LineBreakCode, {"a < b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> out{"untouched"};
        const bool found = check::RepairStageFault(c.line, c.fault, Published, out);
        if (c.repaired == std::vector<std::string>{"="}) {
            EXPECT_FALSE(found);
            EXPECT_EQ(out, std::vector<std::string>{"untouched"});
        } else {
            EXPECT_TRUE(found);
            EXPECT_EQ(out, c.repaired);
        }
    }
}

// A caption is looked at line by line only when it may hold a fault: a code
// of any family is seen wherever it stands in a text of any length, and a
// text without one is passed over.
TEST(Stage, ACaptionMayHoldAFaultWhereverItStands) {
    for (const std::string fault : {"{\\an8}", "&amp;", "<s>", "<br>", "\\N"}) {
        for (std::size_t before = 0; before <= 40; ++before) {
            for (const std::size_t after : {0, 1, 17}) {
                const std::string text = std::string(before, 'x') + fault + std::string(after, 'y');
                SCOPED_TRACE(text);
                std::vector<std::string> repaired;
                ASSERT_TRUE(check::RepairStageFault(text,
                                                    fault[0] == '&'   ? check::StageFault::CharacterReference
                                                    : fault[0] == '{' ? check::StageFault::BraceCode
                                                    : fault == "<s>"  ? check::StageFault::TagShown
                                                                      : check::StageFault::LineBreakCode,
                                                    Published, repaired));
                EXPECT_TRUE(check::MayHoldStageFault(text));
            }
        }
    }
    for (std::size_t length = 0; length <= 40; ++length) {
        EXPECT_FALSE(check::MayHoldStageFault(std::string(length, 'x') + "caf\xC3\xA9 -> 1:2 #;")) << length;
        // A byte a fault begins with, even as the text's last.
        for (const char start : {'{', '&', '<', '\\'}) {
            EXPECT_TRUE(check::MayHoldStageFault(std::string(length, 'x') + start)) << length << start;
        }
    }
}

// The findings name the caption and carry one edit per line; lines of only
// white space, shown as blank caption lines, are emptied.
TEST(Stage, FindingsPerCaptionWithTheirEdits) {
    const Checked checked = Check("1\n00:00:01,000 --> 00:00:02,000\n{\\an8}Top\nPlain\n{\\an2}Low\n \t\n\n" + kGood3);
    const Diagnosis& d = checked.diagnosis;
    const auto braces = Of(d, Kind::BraceCode);
    ASSERT_EQ(braces.size(), 1u);
    EXPECT_EQ(braces[0]->caption, 1u);
    EXPECT_EQ(braces[0]->lines, (std::vector<size_t>{3, 5}));
    ASSERT_EQ(braces[0]->edits.size(), 2u);
    EXPECT_EQ(braces[0]->edits[1].firstLine, 5u);
    EXPECT_EQ(braces[0]->edits[1].lines, std::vector<std::string>{"Low"});
    EXPECT_EQ(braces[0]->as<check::ShownText>().shown, "{\\an8}Top");
    const auto blank = Of(d, Kind::WhitespaceLine);
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(blank[0]->line, 6u);
    ASSERT_EQ(blank[0]->edits.size(), 1u);
    EXPECT_EQ(blank[0]->edits[0].lines, std::vector<std::string>{""});
    // Nothing of the kind in a plain file.
    const Checked plain = Check(kGood1 + kGood3);
    for (Kind kind :
         {Kind::BraceCode, Kind::CharacterReference, Kind::TagShown, Kind::LineBreakCode, Kind::WhitespaceLine}) {
        EXPECT_TRUE(Of(plain.diagnosis, kind).empty());
    }
}

// A finding carries its kind's payload only: another family's is no fact of
// it, and reading one is an error, also when the kind was set afterwards.
TEST(Findings, OnlyTheKindsPayloadCanBeRead) {
    Finding overlap(Kind::Overlap, Severity::Warning);
    overlap.as<check::OverlapRun>().from = 2000;
    EXPECT_EQ(std::as_const(overlap).as<check::OverlapRun>().from, 2000);
    EXPECT_THROW(overlap.as<check::NearMiss>(), std::logic_error);
    EXPECT_THROW(std::as_const(overlap).as<check::CaptionTimes>(), std::logic_error);

    Finding stage(Kind::WhitespaceLine, Severity::Note);
    stage.kind = Kind::NearMissTiming;  // the payload stays a ShownText
    EXPECT_THROW(stage.as<check::ShownText>(), std::logic_error);
    EXPECT_THROW(stage.as<check::NearMiss>(), std::logic_error);

    // A kind with nothing beyond the common part has no payload to read.
    EXPECT_THROW(Finding(Kind::TextBeforeFirstCaption).as<check::ShownText>(), std::logic_error);
    EXPECT_EQ(Finding(Kind::TagShown).as<check::ShownText>().shown, "");
}

}  // namespace
