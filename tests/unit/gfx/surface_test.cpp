// The drawing surface (gfx/surface.hpp): each image's identity of its own.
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

} // namespace
} // namespace orro
