// Exact time arithmetic: frame rates, rounding to the nearest millisecond
// (halves upward), offsets, rate changes and the line through two points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/Rational.h"
#include "convert/Retiming.h"

namespace {

using convert::Rational;
using convert::Span;

// Near decimals of the video rates stand for the exact fractions, with or without a trailing zero.
// 23.98 isn't one of them and stays 1199/50, and 48000/2002 counts as equal to 24000/1001.
TEST(FrameRate, DecimalsRationalsAndTheVideoRates) {
    struct Case {
        const char* text;
        Rational rate;
    } good[] = {
        {"25", {25, 1}},
        {"12.5", {25, 2}},
        {"23.976", {24000, 1001}},
        {"23.9760", {24000, 1001}},
        {"29.97", {30000, 1001}},
        {"59.94", {60000, 1001}},
        {"24000/1001", {24000, 1001}},
        {"48000/2002", {24000, 1001}},
        {"23.98", {1199, 50}},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        std::string problem;
        const auto rate = convert::ParseFrameRate(c.text, problem);
        // ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(rate.has_value()) << problem;
        EXPECT_EQ(*rate, c.rate);
    }
    // Zero, negative and malformed rates are refused, and so are a zero denominator, a decimal
    // inside a fraction and a rate as large as 2000000.
    for (const char* bad : {"0", "0.0", "-25", "0/1001", "25/0", "abc", "", "25/", "1.5/2", "2000000"}) {
        SCOPED_TRACE(bad);
        std::string problem;
        EXPECT_FALSE(convert::ParseFrameRate(bad, problem).has_value());
        // A refusal must come with a reason to show the user.
        EXPECT_FALSE(problem.empty());
    }
}

// Upward means towards positive infinity, so -1/2 gives 0 and -3/2 gives -1. C++ division
// truncates towards zero: adding half and dividing would turn -6/10 into 0 where -1 is due.
TEST(Rounding, NearestHalvesUpward) {
    struct Case {
        long long num, den, result;
    } cases[] = {
        {1, 2, 1}, {3, 2, 2}, {-1, 2, 0}, {-3, 2, -1}, {5, 10, 1}, {4, 10, 0}, {-6, 10, -1}, {1001, 2, 501}, {7, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        EXPECT_EQ(convert::RoundDiv(c.num, c.den), c.result);
    }
}

// A frame's time is frame × 1000 × den / num, rounded once at the end. Frame 12 at 24000/1001 is
// 500.5 ms and goes up to 501.
TEST(FrameTimes, ExactAtTheVideoRates) {
    struct Case {
        long long frame;
        Rational rate;
        long long ms;
    } cases[] = {
        {1, {24000, 1001}, 42},    // 41.708...
        {12, {24000, 1001}, 501},  // 500.5 exactly
        {24, {24000, 1001}, 1001},
        {172800, {24000, 1001}, 7207200},  // two hours of frames at 24 come 7.2 s later
        {172800, {2997, 125}, 7207207},    // 23.976 taken as the decimal would be 7 ms off
        {3, {25, 1}, 120},
        {1, {30000, 1001}, 33},  // 33.366...
        {1, {60000, 1001}, 17},  // 16.683...
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(convert::FrameToMSec(c.frame, c.rate), c.ms);
    }
}

// A time is multiplied by from/to, so the caption keeps its frame while the frame's length
// changes: 13 ms from 24 to 25 is 12.48, so 12. Equal rates leave times as they are.
TEST(Retiming, RateChangeTable) {
    struct Case {
        Rational from, to;
        long long t, result;
    } cases[] = {
        {{25, 1}, {24000, 1001}, 960, 1001},   // exact
        {{25, 1}, {24000, 1001}, 480, 501},    // 500.5: the half goes up
        {{25, 1}, {24000, 1001}, 1000, 1043},  // 1042.708...
        {{25, 1}, {24000, 1001}, 7200000, 7507500},
        {{24000, 1001}, {25, 1}, 7507500, 7200000},
        {{25, 1}, {24, 1}, 12, 13},  // 12.5
        {{24, 1}, {25, 1}, 13, 12},  // 12.48
        {{30000, 1001}, {30000, 1001}, 123456, 123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.t));
        EXPECT_EQ(convert::RateChange(c.from, c.to).apply(c.t), c.result);
    }
}

// A sync point is a caption's number, counted from 1 in list order and not by start, and the time
// it should start at. Points 2 and 4 take 2000 to 4000 and 8000 to 16000, a slope of 2, so 5000
// becomes 4000 + 2 × 3000 = 10000.
TEST(Retiming, SyncTable) {
    const std::vector<Span> spans = {{0, 500}, {2000, 2500}, {1000, 1200}, {8000, 9000}};
    struct Case {
        std::vector<convert::SyncPoint> points;
        long long t, result;
    } cases[] = {
        {{{2, 3000}}, 1000, 2000},                                                  // one point: an offset of +1000
        {{{4, 5000}}, 9000, 6000},                                                  // of -3000
        {{{1, 0}, {2, 2001}}, 1000, 1001},                                          // 1000.5: the half goes up
        {{{1, 0}, {2, 2001}}, 500, 500},                                            // 500.25
        {{{1, 0}, {2, 2001}}, 2000, 2001}, {{{2, 4000}, {4, 16000}}, 5000, 10000},  // slope 2 through (2000, 4000)
        {{{2, 4000}, {4, 16000}}, 0, 0},   {{{2, 4000}, {4, 16000}}, 1000, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.t));
        EXPECT_EQ(convert::Sync(spans, c.points).apply(c.t), c.result);
    }
}

TEST(Retiming, SyncRefusesPointsItCannotUse) {
    const std::vector<Span> spans = {{0, 500}, {2000, 2500}, {2000, 2600}, {1000, 1200}};
    // Two points need different starts, or the slope would divide by zero. The points in the wrong
    // order would still give a rising line, yet they are refused, and so is an empty list.
    const std::vector<std::vector<convert::SyncPoint>> bad = {
        {{0, 100}},             // no caption 0
        {{5, 100}},             // out of range
        {{2, 100}, {2, 900}},   // the same caption
        {{3, 9000}, {1, 100}},  // in the wrong order
        {{2, 100}, {3, 900}},   // captions that start together
        {{2, 100}, {4, 900}},   // caption 4 starts before caption 2
        {{1, 900}, {2, 100}},   // times in the wrong order
        {},
    };
    for (const auto& points : bad) {
        SCOPED_TRACE(points.size());
        EXPECT_THROW(convert::Sync(spans, points), convert::RetimeError);
    }
}

// An offset is seconds or a clock time, with '.' or ',' before the fraction. Here -0.0005 gives
// -1, the mirror of +0.0005, unlike RoundDiv, which takes -1/2 to 0. Minutes or seconds of 61 are
// refused.
TEST(Retiming, OffsetsAndTimesAsWritten) {
    struct Case {
        const char* text;
        std::optional<long long> ms;
    } cases[] = {
        {"-1.5", -1500},
        {"+00:00:02,250", 2250},
        {"-00:00:02.250", -2250},
        {"2", 2000},
        {"0.0005", 1},
        {"0.0004", 0},
        {"-0.0005", -1},
        {"01:02:03.5", 3723500},
        {"1:05,25", 65250},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"00:61:00,000", std::nullopt},
        {"00:00:61,000", std::nullopt},
        {"1:2:3", std::nullopt},
        {"+-1", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(convert::ParseOffset(c.text), c.ms);
    }
    EXPECT_EQ(convert::ParseTimePoint("00:01:03,400"), 63400);
    // A time point, unlike an offset, can't be negative.
    EXPECT_EQ(convert::ParseTimePoint("-1"), std::nullopt);
}

// Ranges count from 1 and include both ends, and a single number is a range of one. An end past
// the caption count is refused, not cut back, and "2-" doesn't mean up to the last.
TEST(Retiming, CaptionRanges) {
    EXPECT_EQ(convert::ParseCaptionRange("2-3", 5), (std::pair<std::size_t, std::size_t>{2, 3}));
    EXPECT_EQ(convert::ParseCaptionRange("4", 5), (std::pair<std::size_t, std::size_t>{4, 4}));
    for (const char* bad : {"0-2", "3-2", "2-6", "a-b", "-3", "2-", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(convert::ParseCaptionRange(bad, 5), convert::RetimeError);
    }
}

// Moved by -1500, the captions become -1000 to -500, -500 to 1500 and 2500 to 3500: one wholly
// below zero, one partly and one not at all.
TEST(Retiming, BelowZeroRefusedOrClipped) {
    const std::vector<Span> spans = {{500, 1000}, {1000, 3000}, {4000, 5000}};
    try {
        convert::Retime(spans, convert::Offset(-1500), std::nullopt, false);
        ADD_FAILURE() << "no RetimeError";
    } catch (const convert::RetimeError& e) {
        // The space after the 2 matters: a list that went on to caption 3 would have a comma there
        // and not match.
        EXPECT_NE(std::string(e.what()).find("captions 1, 2 "), std::string::npos) << e.what();
    }
    const convert::RetimeResult clipped = convert::Retime(spans, convert::Offset(-1500), std::nullopt, true);
    // The flags run parallel to the spans, and a removed caption keeps its place, so indices still
    // match the input.
    EXPECT_EQ(clipped.removed, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(clipped.removedCount, 1u);
    // A removed caption isn't counted as cut; this is the second one, whose start was raised to 0.
    EXPECT_EQ(clipped.cutCount, 1u);
    EXPECT_EQ(clipped.spans[1].start, 0);
    EXPECT_EQ(clipped.spans[1].end, 1500);
    EXPECT_EQ(clipped.spans[2].start, 2500);
    EXPECT_EQ(clipped.spans[2].end, 3500);
    // The other end of the range is guarded too: this offset pushes the captions past the largest
    // time that can be written.
    EXPECT_THROW(convert::Retime(spans, convert::Offset(convert::kMaxWritableMSec), std::nullopt, false),
                 convert::RetimeError);
}

// Captions outside the range keep their times. Caption 3 now ends at 6500, after caption 4 starts
// at 6000, and the pair is reported by caption numbers counted from 1.
TEST(Retiming, OnlyTheRangeMovesAndNewOverlapsAreReported) {
    const std::vector<Span> spans = {{0, 1000}, {2000, 3000}, {4000, 5000}, {6000, 7000}};
    const convert::RetimeResult r =
        convert::Retime(spans, convert::Offset(1500), std::pair<std::size_t, std::size_t>{2, 3}, false);
    EXPECT_EQ(r.spans[0].start, 0);
    EXPECT_EQ(r.spans[1].start, 3500);
    EXPECT_EQ(r.spans[2].end, 6500);
    EXPECT_EQ(r.spans[3].start, 6000);
    // 2 and 3 moved together; 3 now runs into 4.
    EXPECT_EQ(r.overlaps, (std::vector<std::pair<std::size_t, std::size_t>>{{3, 4}}));
}

}  // namespace
