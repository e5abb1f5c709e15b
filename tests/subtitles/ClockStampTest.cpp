/*
 * Checks how a count of milliseconds is written as a clock stamp, with the separator passed in.
 * Each row goes through both the ClockStamp value and AppendClockStamp, so the two must agree on
 * one text.
 */
#include "subtitles/ClockStamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ClockStamp, EachFieldInItsPlace) {
    const struct {
        std::int64_t ms;
        // Put before the milliseconds only; the colons stay the same.
        char separator;
        const char* stamp;
    } cases[] = {
        {0, ',', "00:00:00,000"},
        {7, ',', "00:00:00,007"},
        {1050, '.', "00:00:01.050"},
        {59999, ',', "00:00:59,999"},
        {61001, '.', "00:01:01.001"},
        {3599999, ',', "00:59:59,999"},
        {45296789, '.', "12:34:56.789"},
        {359999999, ',', "99:59:59,999"},
        // More hours than two digits hold, as the reports show such a time.
        {360000000, '.', "100:00:00.000"},
        {12345 * 3600000LL + 1, ',', "12345:00:00,001"},
        // Below zero: zero.
        {-1, ',', "00:00:00,000"},
        {-3600000, '.', "00:00:00.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(subtitles::ClockStamp(c.ms, c.separator), c.stamp);
        // Starts with text, so an append that replaced the string would fail.
        std::string out = "at ";
        subtitles::AppendClockStamp(c.ms, c.separator, out);
        EXPECT_EQ(out, std::string("at ") + c.stamp);
    }
}

}  // namespace
