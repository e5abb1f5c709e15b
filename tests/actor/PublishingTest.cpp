// What the receiver publishes on each message: the caption for the time held,
// found by a search that moves on from where it stopped last time, and the
// count and error code whenever they change.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SessionFixture.h"

namespace actortest {
namespace {

using simhost::Instance;
using simhost::Service;

// A from 1 to 2 s, B from 2 to 3 s, a gap, C from 4 to 5 s.
const char kABC[] =
    "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
    "2\n00:00:02,000 --> 00:00:03,000\nB\n\n"
    "3\n00:00:04,000 --> 00:00:05,000\nC\n\n";

// P from 1 to 3 s and Q from 2 to 4 s share the second from 2 to 3 s.
const char kOverlap[] =
    "1\n00:00:01,000 --> 00:00:03,000\nP\n\n"
    "2\n00:00:02,000 --> 00:00:04,000\nQ\n\n";

// X ends before it starts: from A, the search decides its direction by X's
// start, not its end, and only a time past that start sends it on to C.
const char kEndBeforeStart[] =
    "1\n00:00:01,000 --> 00:00:01,500\nA\n\n"
    "2\n00:00:05,000 --> 00:00:02,000\nX\n\n"
    "3\n00:00:02,500 --> 00:00:06,000\nC\n\n";

const char kFrom699[] = "1\n00:00:00,699 --> 00:00:00,800\nEarly\n\n";
// Q takes the single millisecond 699, R starts at 700.
const char kQR[] =
    "1\n00:00:00,699 --> 00:00:00,700\nQ\n\n"
    "2\n00:00:00,700 --> 00:00:01,000\nR\n\n";
// Z takes no time at all, where A ends and B starts.
const char kZeroLength[] =
    "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
    "2\n00:00:02,000 --> 00:00:02,000\nZ\n\n"
    "3\n00:00:02,000 --> 00:00:03,000\nB\n\n";
const char kFrom700[] = "1\n00:00:00,700 --> 00:00:00,800\nLate\n\n";
const char kFromZero[] = "1\n00:00:00,000 --> 00:00:01,000\nZero\n\n";

// Captions that clean up to nothing: only tags; only text on the timing
// line; no text at all.
const char kNothingLeft[] =
    "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n"
    "2\n00:00:02,000 --> 00:00:03,000\n<b></b><i>\n\n"
    "3\n00:00:04,000 --> 00:00:05,000 X1:100 X2:200\n\n"
    "4\n00:00:06,000 --> 00:00:07,000\n\n";

const char kFormatted[] =
    "1\n00:00:01,000 --> 00:00:02,000\n<i>Hello</i>\n<font color=\"red\">big</font> {b}world{/b}\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\n<font\ncolor=red>x</font>\n\n";

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// 2.5 s after a time that left the search on Q gives Q; after a time that
// converted to the smallest millisecond value (NaN, out of range) the search
// went back to P, and 2.5 s gives P.
#if defined(_WIN32)
// 32-bit milliseconds: from 2,147,483.648 s on, and for 9.2e15 s, the
// conversion is out of range.
const char kAfterTimeInRangeOnlyOn64Bit[] = "P";
#else
const char kAfterTimeInRangeOnlyOn64Bit[] = "Q";
#endif

struct Step {
    double seconds;
    std::string text;  // what 'text' shows after the message
};

struct Walk {
    const char* name;
    const char* srt;
    std::vector<Step> steps;
};

void PrintTo(const Walk& c, std::ostream* os) { *os << c.name; }

using PublishingTest = SessionTest;

class CaptionWalk : public PublishingTest, public ::testing::WithParamInterface<Walk> {};

// One time after the other, each followed by a message: the text shown after
// each, and a write of 'text' exactly when it changes.
TEST_P(CaptionWalk, ShowsTheCaptionForEachTime) {
    const Walk& c = GetParam();
    Instance& a = actor();
    a.setFile(writeFile("walk.srt", c.srt));
    a.message();
    ASSERT_EQ(a.error(), 0);
    std::string shown;

    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + std::to_string(step.seconds) + " s");
        host.clearLog();
        a.setTime(step.seconds);
        a.message();

        std::vector<simhost::OutputWrite> texts = WritesTo(a.writes(), 1);
        if (step.text != shown) {
            ExpectWrites(texts, {TextWrite(step.text)});
        } else {
            EXPECT_TRUE(texts.empty()) << "an unchanged text is written again:\n" << WritesText(texts);
        }
        EXPECT_EQ(a.text().value_or(""), step.text);
        EXPECT_EQ(host.liveStringValues(), 0u);
        EXPECT_EQ(a.writes().size(), texts.size()) << "only 'text' changes";
        shown = step.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Times, CaptionWalk,
    ::testing::Values(
        Walk{"BeforeTheFirst", kABC, {{0.5, ""}}},
        Walk{"StartBelongsToTheCaption", kABC, {{1.0, "A"}}},
        // A's end is not A's: at 2.0 s the search moves on to B, which starts
        // there, and shows it at once (it used to stay on A and show nothing
        // for that message). 2.001 s converts to 2000 ms.
        Walk{"EndOfAReachedFromA", kABC, {{1.5, "A"}, {2.0, "B"}, {2.001, "B"}, {2.002, "B"}}},
        Walk{"EndOfAReachedRightAfterLoading", kABC, {{2.0, "B"}}},
        // At B's end the search moves on to C, which starts later: nothing.
        Walk{"EndOfBBeforeAGap", kABC, {{2.5, "B"}, {3.0, ""}, {4.0, "C"}}},
        Walk{"EndOfTheLast", kABC, {{4.5, "C"}, {5.0, ""}, {4.999, "C"}}},
        // A caption of no length never shows; the search steps over it.
        Walk{"ZeroLengthCaptionAtTheTime", kZeroLength, {{1.5, "A"}, {2.0, "B"}, {2.5, "B"}}},
        Walk{"BackwardFromCStopsAtB", kABC, {{4.5, "C"}, {2.0, "B"}}},
        Walk{"BetweenCaptions", kABC, {{3.5, ""}, {2.5, "B"}, {3.5, ""}}},
        Walk{"AfterTheLast", kABC, {{5.0, ""}, {9.0, ""}, {4.5, "C"}}},
        Walk{"BackOverBToA", kABC, {{4.5, "C"}, {1.5, "A"}}},
        Walk{"TwoTimesInOneCaption", kABC, {{1.2, "A"}, {1.8, "A"}, {1.2, "A"}}},
        Walk{"OverlapForwardKeepsTheEarlier", kOverlap, {{1.5, "P"}, {2.5, "P"}, {3.5, "Q"}}},
        // At P's end Q, which covers that time, shows at once.
        Walk{"OverlapForwardAtTheEarlierEnd", kOverlap, {{2.5, "P"}, {3.0, "Q"}}},
        Walk{"OverlapBackwardKeepsTheLater", kOverlap, {{3.5, "Q"}, {2.5, "Q"}, {1.5, "P"}}},
        // 1.8 s leaves the search on X; 3.0 s lies before X's start, so the
        // search goes back to A (deciding by X's end would go on to C).
        Walk{"DirectionByTheStartOfACaptionEndingBeforeIt", kEndBeforeStart, {{1.8, ""}, {3.0, ""}, {5.5, "C"}}},
        // 0.7 as a float lies just below 0.7: 699 ms, truncated.
        Walk{"PointSevenIs699Milliseconds", kFrom699, {{0.7, "Early"}}},
        // Rounding 0.7 s to 700 ms would show R here; 0.7005 s is 700 ms.
        Walk{"PointSevenIsTheLastMillisecondOfQ", kQR, {{0.7, "Q"}, {0.7005, "R"}}},
        Walk{"PointSevenIsBefore700Milliseconds", kFrom700, {{0.7, ""}, {0.71, "Late"}}},
        Walk{"SmallNegativeTimeIsZero", kFromZero, {{-0.0005, "Zero"}, {-0.5, ""}, {-0.0009, "Zero"}}},
        // NaN is the smallest millisecond value, not 0 ms, which would show Zero.
        Walk{"NaNIsBeforeTimeZero", kFromZero, {{0.5, "Zero"}, {kNaN, ""}}},
        Walk{"NaN", kOverlap, {{3.5, "Q"}, {kNaN, ""}, {2.5, "P"}}},
        Walk{"PlusInfinity", kOverlap, {{3.5, "Q"}, {kInfinity, ""}, {2.5, "P"}}},
        Walk{"MinusInfinity", kOverlap, {{3.5, "Q"}, {-kInfinity, ""}, {2.5, "P"}}},
        Walk{"HugeTime", kOverlap, {{3.5, "Q"}, {1e30, ""}, {2.5, "P"}}},
        Walk{"HugeNegativeTime", kOverlap, {{3.5, "Q"}, {-1e30, ""}, {2.5, "P"}}},
        Walk{"TimeWithin64BitMilliseconds", kOverlap, {{3.5, "Q"}, {9.2e15, ""}, {2.5, kAfterTimeInRangeOnlyOn64Bit}}},
        Walk{"TimeBeyond64BitMilliseconds", kOverlap, {{3.5, "Q"}, {9.3e15, ""}, {2.5, "P"}}},
        Walk{"TimeFromThe32BitLimit", kOverlap, {{3.5, "Q"}, {2147483.648, ""}, {2.5, kAfterTimeInRangeOnlyOn64Bit}}},
        Walk{"TimeBelowThe32BitLimit", kOverlap, {{3.5, "Q"}, {2147483.5, ""}, {2.5, "Q"}}},
        Walk{"CaptionsThatCleanUpToNothing",
             kNothingLeft,
             {{1.5, "Hello"}, {2.5, ""}, {1.5, "Hello"}, {4.5, ""}, {1.5, "Hello"}, {6.5, ""}}},
        Walk{"TextIsCleaned",
             kFormatted,
             {{1.5, "Hello" + kLineSeparator + "big world"}, {3.5, "x"}}}),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// The first message after a load and a time: text, count and code, in that
// order, the string value released right after its write.
TEST_F(PublishingTest, FirstMessagePublishesTextCountAndCode) {
    Instance& a = actor();
    a.setFile(writeFile("abc.srt", kABC));
    a.setTime(1.5);
    host.clearLog();

    EXPECT_EQ(a.message(), 0);

    EXPECT_EQ(host.serviceCalls(),
              (std::vector<Service>{Service::MakeStringValue, Service::SetOutputPropertyValue, Service::ReleaseValue,
                                    Service::SetOutputPropertyValue, Service::SetOutputPropertyValue}));
    ExpectWrites(a.writes(), {TextWrite("A"), IntegerWrite(2, 3), IntegerWrite(3, 0)});
    for (const simhost::OutputWrite& write : a.writes()) EXPECT_EQ(write.actor, a.ref());
}

TEST_F(PublishingTest, WithoutAFileTheFirstMessagePublishesCountAndCodeOnce) {
    Instance& a = actor();
    host.clearLog();

    EXPECT_EQ(a.message(), 0);
    ExpectWrites(a.writes(), {IntegerWrite(2, 0), IntegerWrite(3, 0)});

    a.setTime(1.5);
    host.clearLog();
    EXPECT_EQ(a.message(), 0);
    EXPECT_TRUE(host.serviceCalls().empty());
    EXPECT_EQ(Record(a)->mLastTime, -1.0f) << "with nothing loaded the time is not evaluated";
}

// Once everything is published, a message with nothing new calls no host
// service at all; a new time inside the same caption calls none either.
TEST_F(PublishingTest, MessagesWithNothingNewCallNoHostService) {
    Instance& a = actor();
    a.setFile(writeFile("abc.srt", kABC));
    a.setTime(1.5);
    a.message();
    host.clearLog();

    a.message();
    a.message();
    EXPECT_TRUE(host.serviceCalls().empty());

    a.setTime(1.5);
    host.clearLog();
    a.message();
    EXPECT_TRUE(host.serviceCalls().empty()) << "the same time again";

    a.setTime(1.7);
    host.clearLog();
    a.message();
    EXPECT_TRUE(host.serviceCalls().empty()) << "another time inside A";
    EXPECT_EQ(Record(a)->mLastTime, 1.7f);
    EXPECT_EQ(a.text(), "A");
}

// A NaN time never equals the time last evaluated, so every message
// evaluates it again (the Walk row "NaN" shows where that search goes): the
// record keeps the NaN it last evaluated, and as the text stays empty no
// message writes it again.
TEST_F(PublishingTest, NaNTimeIsEvaluatedOnEveryMessage) {
    Instance& a = actor();
    a.setFile(writeFile("abc.srt", kABC));
    a.setTime(1.5);
    a.message();
    ASSERT_EQ(a.text(), "A");

    a.setTime(kNaN);
    a.message();
    EXPECT_EQ(a.text(), "");
    for (int message = 0; message < 3; ++message) {
        SCOPED_TRACE(message);
        host.clearLog();
        a.message();
        EXPECT_TRUE(std::isnan(Record(a)->mLastTime)) << "the NaN was evaluated";
        EXPECT_TRUE(host.serviceCalls().empty()) << "the text stays empty and is not written again";
    }
    EXPECT_EQ(a.text().value_or(""), "");
}

// A load leaves the time unevaluated: the next message searches from the
// first caption. From A, 2.0 s shows nothing, where the search that had
// stopped on B would have shown B.
TEST_F(PublishingTest, LoadRestartsTheSearchAtTheFirstCaption) {
    Instance& a = actor();
    // At 2.5 s the search shows Q coming back from 3.5 s, P coming from P.
    const std::string path = writeFile("overlap.srt", kOverlap);
    a.setFile(path);
    a.setTime(3.5);
    a.message();
    a.setTime(2.5);
    a.message();
    ASSERT_EQ(a.text(), "Q");

    a.setFile(path);
    host.clearLog();
    a.message();

    ExpectWrites(a.writes(), {TextWrite("P")});
}

// The text the output held at activation stays while no time has arrived:
// -1.0 s is the value the time starts with, so it counts as none.
TEST_F(PublishingTest, TextHeldAtActivationStaysUntilATimeArrives) {
    Instance a(host, module());
    a.presetText("Stale");
    a.activate();
    a.setFile(writeFile("abc.srt", kABC));
    host.clearLog();

    a.message();
    ExpectWrites(a.writes(), {IntegerWrite(2, 3), IntegerWrite(3, 0)});
    EXPECT_EQ(a.text(), "Stale");

    a.setTime(-1.0);
    host.clearLog();
    a.message();
    EXPECT_TRUE(a.writes().empty());
    EXPECT_EQ(a.text(), "Stale");

    a.setTime(0.5);
    host.clearLog();
    a.message();
    ExpectWrites(a.writes(), {TextWrite("")});
}

// A host that deactivates or disposes of the instance from inside one of
// its own services while a message publishes: nothing more is published,
// nothing is remembered for the instance that is gone, and nothing is left
// behind. Each row interrupts the first write of a message that would also
// write the outputs after it.
enum class Gone { Deactivated, Disposed };

struct Interrupted {
    const char* name;
    uint32_t output;  // the output whose write is interrupted
    Service service;
    Gone gone;
};

class InterruptedMessage : public PublishingTest, public ::testing::WithParamInterface<Interrupted> {};

TEST_P(InterruptedMessage, PublishesNothingMore) {
    const Interrupted& c = GetParam();
    Instance a(host, module());
    a.activate();
    a.setFile(writeFile("two.srt", kTwoCaptions));
    if (c.output == cuewright::kOutputText) a.setTime(1.5);  // else the time is not new: count comes first
    host.clearLog();
    host.duringNextCall(c.service, [&] { c.gone == Gone::Deactivated ? a.deactivate() : a.dispose(); });

    a.message();

    for (const simhost::OutputWrite& write : host.outputWrites()) {
        EXPECT_LE(write.index, c.output) << "output " << write.index << " written after the instance was gone";
    }
    if (c.gone == Gone::Deactivated) {
        EXPECT_EQ(Record(a)->mLastText, nullptr);
        // Deactivation released the file: loaded again, it plays.
        a.activate();
        a.setFile(writeFile("two.srt", kTwoCaptions));
        a.setTime(3.5);
        a.message();
        EXPECT_EQ(a.text(), "World");
        a.deactivate();
        a.dispose();
    }
    EXPECT_EQ(host.liveReceivers(), 0u);
    EXPECT_EQ(host.liveStringValues(), 0u);
    EXPECT_EQ(host.memory().liveBlocks, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Services, InterruptedMessage,
    ::testing::Values(
        Interrupted{"TextDeactivatedInMakeStringValue", cuewright::kOutputText, Service::MakeStringValue, Gone::Deactivated},
        Interrupted{"TextDeactivatedInSetOutput", cuewright::kOutputText, Service::SetOutputPropertyValue, Gone::Deactivated},
        Interrupted{"TextDeactivatedInReleaseValue", cuewright::kOutputText, Service::ReleaseValue, Gone::Deactivated},
        Interrupted{"TextDisposedInSetOutput", cuewright::kOutputText, Service::SetOutputPropertyValue, Gone::Disposed},
        Interrupted{"CountDeactivatedInSetOutput", cuewright::kOutputCount, Service::SetOutputPropertyValue, Gone::Deactivated},
        Interrupted{"CountDisposedInSetOutput", cuewright::kOutputCount, Service::SetOutputPropertyValue, Gone::Disposed}),
    [](const ::testing::TestParamInfo<Interrupted>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace actortest
