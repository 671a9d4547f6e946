// The two ways a playing time is written, side by side: the song list's durations and the player's time line.
#include "base/durations.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orro {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

TEST(DurationsTest, TheSongListWritesMinutesAndSecondsWithTwoDigitsAtLeast)
{
    struct Case {
        double seconds;
        const char* text;
    } cases[] = { { 0, "00:00" }, { 59.9, "00:59" }, { 60, "01:00" }, { 187.4, "03:07" },
        { 3599.99, "59:59" }, { 6000, "100:00" }, { 6039.5, "100:39" }, { -3, "00:00" },
        { std::nan(""), "00:00" }, { INF, "00:00" }, { 1e300, "1000000000:00" } };
    for (const auto& c : cases)
        EXPECT_EQ(format_duration(c.seconds), c.text) << c.seconds;
}

TEST(DurationsTest, ThePlayerWritesMinutesWithoutALeadingZeroAndSecondsCut)
{
    const struct {
        double secs;
        const char* text;
    } cases[] = {
        { 0.0, "0:00" },
        { 7.9, "0:07" },
        { 59.999, "0:59" },
        { 60.0, "1:00" },
        { 65.4, "1:05" },
        { 187.9, "3:07" },
        { 205.97, "3:25" },
        { 600.0, "10:00" },
        { 3600.0, "60:00" },
        { 6000.5, "100:00" },
        { -0.0, "0:00" },
        { -1.0, "-1:59" }, // minutes round down, seconds take the divisor's sign
        { std::nan(""), "0:00" },
        { INF, "0:00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secs);
        EXPECT_EQ(format_play_time(c.secs), c.text);
    }
}

} // namespace
} // namespace orro
