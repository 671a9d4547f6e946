// Rectangle and point arithmetic (base/geometry.hpp): the half-open contains, and centres, edges and moves
// that round down.
#include "base/geometry.hpp"

#include <gtest/gtest.h>

namespace orro {
namespace {

// With an origin of 265, 190 and sides of 36, the last points inside are x 300 and y 225; 301 and
// 226 are the first outside.
TEST(RectTest, ContainsIsHalfOpen)
{
    const Rect r { 265, 190, 36, 36 };
    struct Case {
        int x, y;
        bool inside;
    } cases[] = { { 265, 190, true }, { 300, 225, true }, { 301, 190, false }, { 265, 226, false },
        { 264, 200, false }, { 280, 189, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(r.contains(c.x, c.y), c.inside);
    }
    // A zero width leaves no x that fits, so not even the rectangle's own corner is inside.
    EXPECT_FALSE((Rect { 0, 0, 0, 10 }).contains(0, 0));
}

TEST(RectTest, ArithmeticRoundsDown)
{
    EXPECT_EQ((Rect { 0, 0, 5, 5 }).center(), (Point { 2, 2 }));
    // The exact centre is -2.5, which rounds down to -3; truncation would give -2.
    EXPECT_EQ((Rect { -5, -5, 5, 5 }).center(), (Point { -3, -3 }));
    EXPECT_EQ((Rect { 10, 10, 100, 40 }).right(), 110);
    EXPECT_EQ((Rect { 10, 10, 100, 40 }).bottom(), 50);
    EXPECT_EQ((Rect { 0, 0, 10, 10 }).intersection({ 5, 5, 10, 10 }), (Rect { 5, 5, 5, 5 }));
    EXPECT_TRUE((Rect { 0, 0, 10, 10 }).intersection({ 20, 20, 5, 5 }).empty());
    // The amounts are the total growth, half on each side: 10 - 3 = 7 and 100 + 6 = 106.
    EXPECT_EQ((Rect { 10, 10, 100, 100 }).inflated(6, 6), (Rect { 7, 7, 106, 106 }));
    EXPECT_EQ((Rect { 10, 10, 4, 4 }).moved(-3, 2), (Rect { 7, 12, 4, 4 }));
    EXPECT_EQ((Rect { 0, 0, 101, 21 }).centered_on({ 240, 126 }), (Rect { 190, 116, 101, 21 }));
    EXPECT_EQ((Rect { 0, 0, 20, 10 }).with_mid_top({ 50, 5 }), (Rect { 40, 5, 20, 10 }));
    // Plain integer division would truncate -3.5 to -3.
    EXPECT_EQ(floor_div(-7, 2), -4);
    EXPECT_EQ(floor_div(7, 2), 3);
}

} // namespace
} // namespace orro
