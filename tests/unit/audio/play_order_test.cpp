// The play order: the list's own order, or shuffled with each track once a pass, Next and Previous following
// the pass, and the pass after the last one drawn in advance.
#include "audio/play_order.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace orro {
namespace {

TEST(PlayOrderTest, UnshuffledIsTheListWrappingAtEitherEnd)
{
    PlayOrder order(1);
    order.reset(4, 2, false);
    EXPECT_EQ(order.pass(), (std::vector<std::size_t> { 0, 1, 2, 3 }));
    // The argument decides what happens past the last track. From track 2 of 4 there is a plain
    // successor, so false is enough; at track 3 false gives nothing and true gives track 0.
    EXPECT_EQ(order.after(false), 3U);
    EXPECT_EQ(order.before(), 1U);
    order.step_forward();
    EXPECT_EQ(order.current(), 3U);
    EXPECT_TRUE(order.at_last());
    EXPECT_EQ(order.after(false), std::nullopt) << "the list ends after its last track";
    EXPECT_EQ(order.after(true), 0U);
    // Stepping takes no such argument and wraps by itself, from 3 to 0. A caller that wants to
    // stop at the end has to ask after(false) before it steps.
    order.step_forward();
    EXPECT_EQ(order.current(), 0U);
    EXPECT_EQ(order.before(), 3U);
    order.step_back();
    EXPECT_EQ(order.current(), 3U);
    order.jump_to(1);
    EXPECT_EQ(order.current(), 1U);
    EXPECT_EQ(order.first(), 0U);

    // With a single track, the track is its own neighbour on both sides, so wrapping gives 0 again
    // and not an empty answer.
    order.reset(1, 0, false);
    EXPECT_EQ(order.after(true), 0U);
    EXPECT_EQ(order.before(), 0U);
}

TEST(PlayOrderTest, ShuffledPassesArePermutationsThatNextAndPreviousFollow)
{
    for (const std::size_t n : { 1U, 2U, 3U, 10U, 257U }) {
        SCOPED_TRACE(n);
        PlayOrder order(n * 7 + 1);
        const std::size_t start = n / 2;
        order.reset(n, start, true);
        std::vector<std::size_t> previous_pass;
        for (int pass = 0; pass < 6; ++pass) {
            const std::vector<std::size_t> p = order.pass();
            if (pass == 0) {
                EXPECT_EQ(p.front(), start) << "the track playing when shuffle came on comes first";
            } else if (n > 1) {
                EXPECT_NE(p.front(), previous_pass.back()) << "no track twice in a row across passes";
            }
            EXPECT_EQ(std::set<std::size_t>(p.begin(), p.end()).size(), n) << "each track once a pass";
            // Next goes through the pass in its order; after() always names where the step lands.
            ASSERT_EQ(order.current(), p.front());
            for (std::size_t i = 1; i < n; ++i) {
                const auto peek = order.after(false);
                ASSERT_TRUE(peek);
                order.step_forward();
                EXPECT_EQ(order.current(), p[i]);
                EXPECT_EQ(*peek, p[i]);
            }
            EXPECT_EQ(order.after(false), std::nullopt);
            // Read while the order stands on the last track, then kept through the walk back and
            // forward below. Stepping about inside a pass must not draw the following pass again,
            // or the answer given here would turn out wrong.
            const std::size_t next_first = *order.after(true);
            // Previous walks back through the same pass, then returns to its end.
            for (std::size_t i = n - 1; i > 0; --i) {
                EXPECT_EQ(order.before(), p[i - 1]);
                order.step_back();
            }
            for (std::size_t i = 1; i < n; ++i)
                order.step_forward();
            previous_pass = p;
            order.step_forward();
            EXPECT_EQ(order.current(), next_first) << "the next pass starts where after() said";
        }
        if (n >= 10) {
            // Passes differ: ten tracks give 3.6 million orders.
            const std::vector<std::size_t> a = order.pass();
            // From the first track, n - 1 steps reach the end of this pass and one more crosses
            // into the next, so pass() then gives a different drawing.
            for (std::size_t i = 0; i < n; ++i)
                order.step_forward();
            EXPECT_NE(order.pass(), a);
        }
    }
}

TEST(PlayOrderTest, TurningShuffleOffReturnsToTheListOrderAtTheCurrentTrack)
{
    PlayOrder order(3);
    order.reset(5, 4, true);
    order.step_forward();
    const std::size_t now = order.current();
    // Moves the order away from the saved track, so that the reset below is seen to start from its
    // argument and not from wherever the order stood.
    order.jump_to(2);
    EXPECT_EQ(order.current(), 2U);
    order.reset(5, now, false);
    EXPECT_EQ(order.current(), now);
    // The pass began at 4 and holds each track once, so now lies in 0 to 3 and the expected
    // successor in 1 to 4.
    EXPECT_EQ(order.after(true), (now + 1) % 5);
}

TEST(PlayOrderTest, RepeatModesReadAsWritten)
{
    for (const Repeat r : { Repeat::Off, Repeat::One, Repeat::All })
        EXPECT_EQ(repeat_from(to_string(r)), r);
    // Names are matched in their exact case, and an unknown one gives no value, not a default
    // mode.
    EXPECT_EQ(repeat_from("ALL"), std::nullopt);
    EXPECT_EQ(repeat_from(""), std::nullopt);
}

} // namespace
} // namespace orro
