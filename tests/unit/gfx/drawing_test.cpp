// The rasteriser (gfx/drawing.hpp), probed pixel by pixel: shapes, blending, fills and scaling, and shapes
// far larger than any surface.
#include "gfx/drawing.hpp"
#include "gfx/surface.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace orro {
namespace {

// Each test draws on a small fresh surface, which starts out as CLEAR, and reads pixels back to
// compare them with hand-picked points, a count or a formula worked out in the test. Rectangles
// are half-open: x runs from the left edge up to, but not including, left plus width. Blending is
// anchored in reference_over: blit is compared with it pixel for pixel, and fill_blended is then
// compared with blit. The random tests use fixed seeds, so the round number printed on a failure
// leads back to the same input.
constexpr Color CLEAR { 0, 0, 0, 0 };
constexpr Color RED { 255, 0, 0, 255 };
constexpr Color BLUE { 0, 0, 255, 255 };
constexpr Color WHITE { 255, 255, 255, 255 };

TEST(ShapesTest, FilledRectangleCoversExactlyItsArea)
{
    DrawSurface s(40, 30);
    // Columns 5 to 14 and rows 6 to 13 are covered, since 5 + 10 = 15 and 6 + 8 = 14 are already
    // outside. The probes sit on both sides of these edges.
    draw_rect(s, RED, { 5, 6, 10, 8 });
    test::expect_pixels(s,
        { { 5, 6, RED }, { 14, 13, RED }, { 15, 6, CLEAR }, { 5, 14, CLEAR }, { 4, 6, CLEAR },
            { 5, 5, CLEAR } },
        "filled_rect");
}

TEST(ShapesTest, EmptyRectangleDrawsNothing)
{
    DrawSurface s(10, 10);
    draw_rect(s, RED, { 2, 2, 0, 5 });
    // A negative height counts as empty; it is not flipped into a rectangle reaching upwards.
    draw_rect(s, RED, { 2, 2, 5, -1 });
    EXPECT_FALSE(test::has_marks(s, s.bounds(), CLEAR));
}

TEST(ShapesTest, RoundedCornersAreCutAtTheRadius)
{
    DrawSurface s(192, 192);
    // An outline width of 0 means filled, and the last argument is the corner radius. Measured
    // from the corner's centre (8, 8), the centre of pixel (1, 1) is 6.5 * 1.41 = 9.2 away and is
    // cut, while that of (2, 2) is 7.8 away and stays. The top edge is straight from column 8 to
    // column 192 - 8 - 1 = 183.
    draw_rect(s, WHITE, { 0, 0, 192, 192 }, 0, 8);
    test::expect_pixels(s,
        {
            { 0, 0, CLEAR }, { 1, 1, CLEAR }, { 191, 0, CLEAR }, { 0, 191, CLEAR },
            { 191, 191, CLEAR }, // corners
            { 2, 2, WHITE }, { 189, 189, WHITE }, { 8, 0, WHITE }, { 0, 8, WHITE },
            { 96, 96, WHITE }, // inside
            { 183, 0, WHITE }, { 191, 183, WHITE }, // where the straight edges end
        },
        "rounded_rect");
}

TEST(ShapesTest, OutlineIsDrawnInsideTheRectangle)
{
    DrawSurface s(60, 60);
    // The rectangle spans columns 10 to 49 and rows 10 to 39. A width of 2 takes columns 10, 11,
    // 48 and 49, so the hollow starts at 12 and ends at 47; nothing is added outside.
    draw_rect(s, BLUE, { 10, 10, 40, 30 }, 2);
    test::expect_pixels(s,
        { { 10, 10, BLUE }, { 11, 11, BLUE }, { 12, 12, CLEAR }, { 49, 39, BLUE }, { 48, 38, BLUE },
            { 47, 37, CLEAR }, { 50, 40, CLEAR }, { 9, 10, CLEAR }, { 30, 10, BLUE }, { 30, 12, CLEAR } },
        "outline");
}

TEST(ShapesTest, RoundedOutlineFollowsTheCorner)
{
    DrawSurface s(50, 50);
    // Pixel (3, 3) is past the 3-pixel straight bands but still blue: it lies 6.5 * 1.41 = 9.2
    // from the corner's centre (10, 10), between the inner radius 7 and the outer radius 10.
    draw_rect(s, BLUE, { 0, 0, 50, 50 }, 3, 10);
    test::expect_pixels(s,
        { { 0, 0, CLEAR }, { 25, 0, BLUE }, { 25, 2, BLUE }, { 25, 3, CLEAR }, { 3, 3, BLUE },
            { 25, 25, CLEAR }, { 49, 25, BLUE }, { 46, 25, CLEAR } },
        "rounded_outline");
}

TEST(ShapesTest, DrawingStaysInsideTheClip)
{
    DrawSurface s(30, 30);
    s.set_clip(Rect { 5, 5, 10, 10 });
    draw_rect(s, RED, { 0, 0, 30, 30 });
    // The clip holds columns and rows 5 to 14, so this line and the disc below lie wholly outside
    // it. Pixel (20, 20) would turn red if the line ignored the clip.
    draw_line(s, RED, { 0, 20 }, { 29, 20 }, 3);
    draw_circle(s, RED, { 25, 25 }, 4);
    test::expect_pixels(
        s, { { 4, 4, CLEAR }, { 5, 5, RED }, { 14, 14, RED }, { 15, 15, CLEAR }, { 20, 20, CLEAR } }, "clip");
    // Drawing must leave the caller's clip as it was, and removing the clip makes it the whole
    // surface again.
    EXPECT_EQ(s.clip(), (Rect { 5, 5, 10, 10 }));
    s.set_clip(std::nullopt);
    EXPECT_EQ(s.clip(), s.bounds());

    // An empty clip confines drawing to nothing (SDL alone would read it as "no clip").
    s.set_clip(Rect { 40, 40, 5, 5 });
    draw_rect(s, BLUE, { 0, 0, 30, 30 });
    s.set_clip(std::nullopt);
    // The earlier red rectangle was clipped away from (0, 0) as well, so this pixel is still
    // untouched unless the blue one leaked.
    EXPECT_EQ(s.get_pixel(0, 0), CLEAR);
}

TEST(ShapesTest, DiscCoversPixelsWithinTheRadius)
{
    DrawSurface s(40, 40);
    // The radius is inclusive and measured between pixel positions: (20, 15) at distance 5 is in,
    // (20, 14) at 6 is out. On the diagonal (23, 23) is 4.24 away and in, (24, 24) is 5.66 away
    // and out. The disc is therefore 2 * 5 + 1 = 11 pixels across.
    draw_circle(s, RED, { 20, 20 }, 5);
    test::expect_pixels(s,
        { { 20, 20, RED }, { 20, 15, RED }, { 20, 14, CLEAR }, { 25, 20, RED }, { 26, 20, CLEAR },
            { 15, 20, RED }, { 23, 23, RED }, { 24, 24, CLEAR }, { 20, 25, RED }, { 20, 26, CLEAR } },
        "disc");
}

TEST(ShapesTest, LineHasItsWidth)
{
    DrawSurface s(20, 20);
    draw_line(s, BLUE, { 10, 2 }, { 10, 15 }, 2);
    // An even width cannot be centred on a column, so this counts the pixels in a row without
    // saying on which side the second one falls.
    int covered_in_row = 0;
    for (int x = 0; x < 20; ++x)
        covered_in_row += s.get_pixel(x, 8) == BLUE ? 1 : 0;
    EXPECT_EQ(covered_in_row, 2);
    EXPECT_EQ(s.get_pixel(10, 2), BLUE);
    // Both end points belong to the line, but it does not run on beyond them by its width.
    EXPECT_EQ(s.get_pixel(10, 15), BLUE);
    EXPECT_EQ(s.get_pixel(10, 17), CLEAR);

    DrawSurface d(20, 20);
    draw_line(d, BLUE, { 0, 0 }, { 19, 19 }, 1);
    EXPECT_EQ(d.get_pixel(0, 0), BLUE);
    EXPECT_EQ(d.get_pixel(10, 10), BLUE);
    EXPECT_EQ(d.get_pixel(19, 19), BLUE);
    EXPECT_EQ(d.get_pixel(19, 0), CLEAR);
}

TEST(BlendTest, BlitBlendsByAlphaAndMinimumTakesTheSmallerChannel)
{
    DrawSurface target(4, 1);
    fill(target, { 100, 200, 50, 255 });
    DrawSurface half(1, 1);
    fill(half, { 0, 0, 0, 128 });
    blit(target, half, { 0, 0 });
    const Color darkened = target.get_pixel(0, 0);
    // Black at alpha 128 leaves 127/255 of the target: 100 becomes 49.8 and 200 becomes 99.6,
    // hence the tolerance of 1. The opaque target stays opaque.
    EXPECT_NEAR(darkened.r, 50, 1);
    EXPECT_NEAR(darkened.g, 100, 1);
    EXPECT_EQ(darkened.a, 255);

    // Pixels 0 and 3 of the mask are left at zero in all four channels, so the minimum erases the
    // target there. White at pixel 1 changes nothing, and pixel 2 takes min(100, 10), min(200,
    // 250), min(50, 60) and min(255, 128).
    DrawSurface mask(4, 1);
    mask.set_pixel(1, 0, { 255, 255, 255, 255 });
    mask.set_pixel(2, 0, { 10, 250, 60, 128 });
    blit_minimum(target, mask, { 0, 0 });
    EXPECT_EQ(target.get_pixel(0, 0), CLEAR);
    EXPECT_EQ(target.get_pixel(1, 0), (Color { 100, 200, 50, 255 }));
    EXPECT_EQ(target.get_pixel(2, 0), (Color { 10, 200, 50, 128 }));
    EXPECT_EQ(target.get_pixel(3, 0), CLEAR);
}

// "Over" with exact rounding, written out for one pixel: the reference every blit must match.
Color reference_over(Color d, Color s)
{
    // A transparent source returns the target unchanged, including the colour of a fully
    // transparent target. It also keeps the divisor below from being zero when both alphas are 0.
    if (s.a == 0)
        return d;
    // The resulting alpha is kept multiplied by 255, so that each channel is rounded once, at its
    // final division. For black at alpha 128 over an opaque 100 it is 128 * 255 + 255 * 127 =
    // 65025, and the channel gives (3238500 + 32512) / 65025 = 50. The products stay well within
    // int.
    const int oa255 = s.a * 255 + d.a * (255 - s.a);
    const auto channel = [&](int sc, int dc) {
        return static_cast<std::uint8_t>(
            std::min(255, (sc * s.a * 255 + dc * d.a * (255 - s.a) + oa255 / 2) / oa255));
    };
    return { channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b),
        static_cast<std::uint8_t>((oa255 + 127) / 255) };
}

TEST(BlendTest, BlitMatchesExactOverCompositingPixelForPixel)
{
    // Images made of runs of transparent, opaque and partly transparent pixels (as texts and rounded pictures
    // are), blitted at odd offsets onto opaque and translucent targets, clipped and not.
    std::mt19937 rng(7);
    // The order of the calls decides the images. The calls inside braces run left to right, so the
    // sequence is the same with each compiler.
    const auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    for (int round = 0; round < 60; ++round) {
        const int w = 1 + static_cast<int>(rng() % 23), h = 1 + static_cast<int>(rng() % 5);
        DrawSurface image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w;) {
                // A run is 1 to 9 pixels of one kind and is cut at the end of the row. The inner
                // loop advances x, which is why the outer one has no step.
                const int run = 1 + static_cast<int>(rng() % 9);
                const auto kind = rng() % 3;
                for (int k = 0; k < run && x < w; ++k, ++x) {
                    const std::uint8_t a = kind == 0 ? 0 : kind == 1 ? 255 : byte();
                    image.set_pixel(x, y, { byte(), byte(), byte(), a });
                }
            }
        const bool opaque_target = round % 3 != 0;
        DrawSurface target(30, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 30; ++x)
                target.set_pixel(
                    x, y, { byte(), byte(), byte(), opaque_target ? std::uint8_t { 255 } : byte() });
        // These rounds include both opaque and translucent targets, because the cycles of 4 and 3
        // fall differently.
        if (round % 4 == 1)
            target.set_clip(Rect { 3, 1, 17, 5 });
        const DrawSurface before = target.copy();
        // The offset runs from -4 to 7 across and from -2 to 3 down, so images can hang over the
        // left and top edges. On the other sides the largest image just fits: 7 + 23 = 30 and 3 +
        // 5 = 8.
        const Point pos { static_cast<int>(rng() % 12) - 4, static_cast<int>(rng() % 6) - 2 };
        blit(target, image, pos);
        // Without a clip set, clip() is the whole surface, so one intersection serves both sorts
        // of round. It also keeps the image coordinates below inside the image.
        const Rect covered = Rect { pos.x, pos.y, w, h }.intersection(target.clip());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 30; ++x) {
                const Color expected = covered.contains(x, y)
                    ? reference_over(before.get_pixel(x, y), image.get_pixel(x - pos.x, y - pos.y))
                    : before.get_pixel(x, y);
                ASSERT_EQ(target.get_pixel(x, y), expected) << "round " << round << " at " << Point { x, y };
            }
    }
}

TEST(BlendTest, FillSetsAlphaTooAndStaysInsideTheClip)
{
    DrawSurface s(3, 3);
    // The given alpha of 160 is stored as it is, not forced to 255.
    fill(s, { 255, 0, 0, 160 });
    EXPECT_EQ(s.get_pixel(2, 2), (Color { 255, 0, 0, 160 }));

    // Clips of widths around the fill's eight-pixel steps: every pixel inside set, none outside.
    for (const Rect clip : { Rect { 0, 0, 21, 4 }, Rect { 3, 1, 1, 2 }, Rect { 2, 0, 7, 3 },
             Rect { 5, 2, 8, 1 }, Rect { 1, 1, 9, 2 }, Rect { 4, 0, 17, 4 } }) {
        DrawSurface t(21, 4);
        // The blue ground has to cover the whole surface before the clip is set, so that a pixel
        // missed inside and one written outside both show. The widths leave remainders of 0, 1, 5
        // and 7 after whole steps of eight.
        fill(t, BLUE);
        t.set_clip(clip);
        fill(t, RED);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 21; ++x)
                ASSERT_EQ(t.get_pixel(x, y), clip.contains(x, y) ? RED : BLUE)
                    << clip << " at " << Point { x, y };
    }
}

TEST(ScaleTest, ScalesToTheExactSizeAndKeepsUniformColour)
{
    DrawSurface src(300, 200);
    fill(src, { 10, 120, 240, 255 });
    // Width and height are scaled independently, so 300 x 200 becomes square. Even the corner
    // pixels must keep the exact colour, which they would lose if the filter mixed in anything
    // from beyond the edge.
    const DrawSurface out = smooth_scale(src, 192, 192);
    ASSERT_EQ(out.size(), (Point { 192, 192 }));
    for (Point p : { Point { 0, 0 }, Point { 191, 191 }, Point { 96, 50 } })
        EXPECT_EQ(out.get_pixel(p.x, p.y), (Color { 10, 120, 240, 255 }));
    // A zero target size gives an empty surface, not an error.
    EXPECT_EQ(smooth_scale(src, 0, 10).width(), 0);
}

TEST(ScaleTest, LargeReductionAveragesInsteadOfAliasing)
{
    // A one-pixel checkerboard shrunk 600 -> 192 must come out grey, not as a moire of black and white.
    DrawSurface src(600, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            src.set_pixel(x, y, (x + y) % 2 ? Color { 255, 255, 255, 255 } : Color { 0, 0, 0, 255 });
    const DrawSurface out = smooth_scale(src, 192, 192);
    for (Point p : { Point { 10, 10 }, Point { 100, 57 }, Point { 191, 3 } }) {
        const Color c = out.get_pixel(p.x, p.y);
        // One target pixel stands for 600 / 192 = 3.125 source pixels each way. A block of 3 x 3
        // already gives 4/9 or 5/9 white, about 113 or 142, so the tolerance allows for the uneven
        // share.
        EXPECT_NEAR(c.r, 128, 24) << p;
    }
}

TEST(ScaleTest, EnlargesSmoothly)
{
    DrawSurface src(2, 1);
    src.set_pixel(0, 0, { 0, 0, 0, 255 });
    src.set_pixel(1, 0, { 255, 255, 255, 255 });
    const DrawSurface out = smooth_scale(src, 36, 36);
    // The middle of the result falls where the black and white source pixels meet. Copying the
    // nearest pixel would give 0 or 255, both outside the bounds.
    const Color mid = out.get_pixel(18, 18);
    EXPECT_GT(mid.r, 40);
    EXPECT_LT(mid.r, 215);
}

int count_colour(const DrawSurface& s, Color c)
{
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            n += s.get_pixel(x, y) == c ? 1 : 0;
    return n;
}

// Shapes whose size or place lies far outside the surface draw what falls inside the clip and return at once
// (a disc of radius 2147483647 once looped for ever).
TEST(DrawingLimits, HugeShapesDrawOnlyWhatTheClipHolds)
{
    struct Case {
        const char* name;
        std::function<void(DrawSurface&)> draw;
        // A value of -1 leaves the count unchecked; such a case still has to return and to pass
        // the clip check.
        int covered; // pixels of the 40x30 surface in RED
    };
    const Case cases[] = {
        { "disc of the largest radius around the surface",
            [](DrawSurface& s) {
                draw_circle(s, RED, { 20, 15 }, INT_MAX);
            },
            40 * 30 },
        { "disc of the largest radius far away",
            [](DrawSurface& s) {
                // The disc reaches column -1 only at the height of its centre. The surface lies
                // diagonally from that centre, about 1.41 times the radius away.
                draw_circle(s, RED, { INT_MIN, INT_MIN }, INT_MAX);
            },
            0 },
        { "disc centred at the int limit",
            [](DrawSurface& s) {
                draw_circle(s, RED, { INT_MAX, INT_MAX }, 1000);
            },
            0 },
        { "rectangle reaching past the int range",
            [](DrawSurface& s) {
                draw_rect(s, RED, { -5, -5, INT_MAX, INT_MAX }, 0, INT_MAX);
            },
            -1 },
        { "rectangle at the int limit",
            [](DrawSurface& s) {
                // Left plus width exceeds the int range here; a sum that wrapped round could place
                // the right edge wrongly.
                draw_rect(s, RED, { INT_MAX - 3, 0, INT_MAX, 10 }, 2, 5);
            },
            0 },
        { "outline of the largest width",
            [](DrawSurface& s) {
                draw_rect(s, RED, { 0, 0, 40, 30 }, INT_MAX, 3);
            },
            -1 },
        { "outline of a huge rectangle",
            [](DrawSurface& s) {
                // The edges lie a million pixels away on each side, so the surface is entirely
                // within the hollow.
                draw_rect(s, RED, { -1000000, -1000000, 2000040, 2000030 }, 10, 0);
            },
            0 },
        { "line across the int range",
            [](DrawSurface& s) {
                // The length, 4294967295, does not fit in an int. The width of 3 covers rows 14 to
                // 16.
                draw_line(s, RED, { INT_MIN, 15 }, { INT_MAX, 15 }, 3);
            },
            40 * 3 },
        { "line of the largest width",
            [](DrawSurface& s) {
                draw_line(s, RED, { 0, 0 }, { 10, 0 }, INT_MAX);
            },
            -1 },
        { "dot of the largest width",
            [](DrawSurface& s) {
                // A line of no length is a square with the width as its side, here large enough to
                // cover the surface.
                draw_line(s, RED, { 5, 5 }, { 5, 5 }, INT_MAX);
            },
            40 * 30 },
        { "darkening far larger than the surface",
            [](DrawSurface& s) {
                // INT_MIN + INT_MAX is -1, so the area ends just left of and above the surface.
                fill_blended(s, RED, { INT_MIN, INT_MIN, INT_MAX, INT_MAX });
            },
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawSurface s(40, 30);
        c.draw(s);
        if (c.covered >= 0) {
            EXPECT_EQ(count_colour(s, RED), c.covered);
        }
        // Inside a clip nothing lands outside it.
        DrawSurface clipped(40, 30);
        clipped.set_clip(Rect { 10, 10, 5, 5 });
        c.draw(clipped);
        clipped.set_clip(std::nullopt);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (!Rect { 10, 10, 5, 5 }.contains(x, y)) {
                    ASSERT_EQ(clipped.get_pixel(x, y), CLEAR) << x << ", " << y;
                }
    }
}

// The line visits only the columns near the band on each row; the pixels it sets are those whose centres lie
// on the band, as a test of every pixel of its box finds them.
TEST(DrawingLimits, LinesSetExactlyThePixelsOnTheirBand)
{
    std::mt19937 rng(7);
    // The range goes 10 beyond the 40-pixel surface both ways, so lines also start, end or pass
    // outside it.
    std::uniform_int_distribution<int> coord(-10, 50);
    std::uniform_int_distribution<int> widths(1, 9);
    for (int round = 0; round < 400; ++round) {
        const Point a { coord(rng), coord(rng) };
        // Every fifth round gives a vertical line, and among the others every seventh a horizontal
        // one; the rest are free.
        const Point b = round % 5 == 0 ? Point { a.x, coord(rng) }
                                       : Point { coord(rng), round % 7 == 0 ? a.y : coord(rng) };
        const int width = widths(rng);
        DrawSurface s(40, 40);
        draw_line(s, RED, a, b, width);
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                bool on = false;
                // With no direction to project on, the expected shape is a square starting width /
                // 2 before the point: width 3 at 10 covers 9 to 11, width 4 covers 8 to 11.
                if (len == 0.0) {
                    on = x >= a.x - width / 2 && x < a.x - width / 2 + width && y >= a.y - width / 2
                        && y < a.y - width / 2 + width;
                } else {
                    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
                    const double qx = x + 0.5 - (a.x + 0.5), qy = y + 0.5 - (a.y + 0.5);
                    // These are the distances along the line and sideways from it. One side of the
                    // band is open, so a line on whole pixels gets exactly its width: going down
                    // from (10, 2) with width 2, column 10 gives 0 and column 11 gives -1, both
                    // on, while column 9 gives 1 and is off.
                    const double along = qx * ux + qy * uy, across = ux * qy - uy * qx;
                    on = along >= 0.0 && along <= len && across >= -width / 2.0 && across < width / 2.0;
                }
                // There is no tolerance, so draw_line must decide pixels on the very edge of the
                // band as this double arithmetic does; regrouping the terms on either side can
                // make them disagree.
                ASSERT_EQ(s.get_pixel(x, y) == RED, on)
                    << "line " << a << " to " << b << " width " << width << " at " << x << ", " << y;
            }
        }
    }
}

TEST(DrawingLimits, BlendedFillMatchesBlittingAnImageOfTheColour)
{
    DrawSurface a(20, 10), b(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // Columns 0 to 9 are opaque and columns 10 to 19 have alphas from 100 to 190, so the
            // shade crosses both kinds of target.
            const Color c { std::uint8_t(x * 12), std::uint8_t(y * 25), 77,
                std::uint8_t(x < 10 ? 255 : x * 10) };
            a.set_pixel(x, y, c);
            b.set_pixel(x, y, c);
        }
    DrawSurface shade(15, 8);
    fill(shade, { 0, 0, 0, 128 });
    blit(a, shade, { 3, 1 });
    // The area covers columns 3 to 17 and rows 1 to 8, leaving a border that must stay equal too.
    fill_blended(b, { 0, 0, 0, 128 }, { 3, 1, 15, 8 });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(a.get_pixel(x, y), b.get_pixel(x, y)) << x << ", " << y;
}

} // namespace
} // namespace orro
