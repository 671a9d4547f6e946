// The drawing surface (gfx/surface.hpp): each image's identity of its own, and the limit that confines
// every clip.
#include "gfx/surface.hpp"

#include <gtest/gtest.h>
#include <utility>

namespace orro {
namespace {

TEST(SurfaceTest, EachImageHasAnIdentityOfItsOwnThatAMoveCarries)
{
    EXPECT_EQ(DrawSurface {}.id(), 0u);
    DrawSurface first(2, 2);
    const std::uint64_t id = first.id();
    EXPECT_NE(id, 0u);
    const DrawSurface moved = std::move(first);
    EXPECT_EQ(moved.id(), id);
    EXPECT_EQ(first.id(), 0u); // NOLINT(bugprone-use-after-move): a moved-from image is none
    EXPECT_NE(moved.copy().id(), id);
    EXPECT_NE(DrawSurface(2, 2).id(), id);
}

// Under a limit every clip set is cut to it, and a fill reaches only the limit's pixels; without it the clip
// last asked for stands again, whole.
TEST(SurfaceTest, ALimitCutsEveryClipUntilItIsLifted)
{
    DrawSurface s(10, 10);
    const Rect limit { 2, 2, 4, 4 };
    s.set_clip(Rect { 0, 0, 5, 10 });
    s.set_limit(limit);
    EXPECT_EQ(s.clip(), (Rect { 2, 2, 3, 4 }));
    s.set_clip(std::nullopt);
    EXPECT_EQ(s.clip(), limit);
    s.set_clip(Rect { 7, 7, 2, 2 });
    EXPECT_TRUE(s.clip().empty()) << "a clip outside the limit holds nothing";
    s.set_clip(std::nullopt);
    fill(s, { 255, 0, 0 });
    int filled = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            filled += s.get_pixel(x, y) == Color { 255, 0, 0 } ? 1 : 0;
    EXPECT_EQ(filled, 16);
    EXPECT_EQ(s.get_pixel(2, 2), (Color { 255, 0, 0 }));
    s.set_clip(Rect { 1, 1, 3, 3 });
    s.set_limit(std::nullopt);
    EXPECT_EQ(s.clip(), (Rect { 1, 1, 3, 3 }));
    s.set_clip(std::nullopt);
    EXPECT_EQ(s.clip(), s.bounds());
}

} // namespace
} // namespace orro
