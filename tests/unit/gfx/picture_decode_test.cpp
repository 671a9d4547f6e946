// Our own picture readers (gfx/picture_decode.hpp), here the GIF decoder: every pixel of a well-formed
// picture, the first image the lenient readers show, and hostile LZW data.
#include "gfx/picture_load.hpp"
#include "gfx/surface.hpp"
#include "support/picture_fixtures.hpp"
#include "support/test_support.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <random>

namespace orro {
namespace {

using fixtures::ByteVec;
using fixtures::GifParams;

std::vector<std::array<std::uint8_t, 3>> spread_colours(int n)
{
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int i = 0; i < n; ++i)
        colours.push_back({ static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
            static_cast<std::uint8_t>((i * 91) ^ 0x5A) });
    return colours;
}

// Noise over `colours` with runs in it: the LZW table fills up on a large picture.
std::function<std::uint8_t(int, int)> noisy(int colours, unsigned seed)
{
    auto table = std::make_shared<std::vector<std::uint8_t>>();
    std::mt19937 random(seed);
    for (int i = 0; i < 1 << 16; ++i)
        table->push_back(static_cast<std::uint8_t>(random() % static_cast<unsigned>(colours)));
    return [table](int x, int y) { return (*table)[static_cast<std::size_t>(x / 3 * 7 + y * 131) & 0xFFFF]; };
}

// The same picture as SDL_image reads it (a well-formed GIF; its reader is never given anything else by
// the program), as ARGB.
DrawSurface sdl_image_reading(const ByteVec& bytes)
{
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* read = IMG_Load_RW(rw, 1);
    if (!read)
        throw GfxError(IMG_GetError());
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(read);
    return DrawSurface::adopt(argb);
}

TEST(GifTest, EveryPixelIsItsColour)
{
    test::ensure_platform();
    const auto stripes = [](int x, int y) { return static_cast<std::uint8_t>((x + 2 * y) % 4); };
    struct Case {
        const char* name;
        GifParams params;
    };
    const Case cases[] = {
        { "four colours", { 13, 7, spread_colours(4), stripes } },
        { "two colours, one pixel",
            { 1, 1, spread_colours(2), [](int, int) { return std::uint8_t { 1 }; } } },
        { "interlaced", { 37, 21, spread_colours(4), stripes, true } },
        { "interlaced, 3 rows", { 5, 3, spread_colours(4), stripes, true } },
        { "interlaced, 1 row", { 6, 1, spread_colours(4), stripes, true } },
        { "its own colour table, a transparent colour",
            { 20, 10, spread_colours(4), stripes, false, 2, true } },
        { "256 colours, the table full and cleared", { 300, 200, spread_colours(256), noisy(256, 1) } },
        { "256 colours, the full table kept",
            { 300, 200, spread_colours(256), noisy(256, 2), false, -1, false, false } },
        { "5 colours of a table of 8, interlaced", { 64, 48, spread_colours(5), noisy(5, 3), true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GifParams& params = c.params;
        const ByteVec bytes = fixtures::gif_picture(params);
        const DrawSurface image = load_image(std::span<const std::uint8_t>(bytes));
        ASSERT_EQ(image.size(), (Point { params.width, params.height }));
        int wrong = 0;
        for (int y = 0; y < params.height; ++y)
            for (int x = 0; x < params.width; ++x) {
                const std::uint8_t index = params.index(x, y);
                const auto& rgb = params.colours[index];
                const Color want { rgb[0], rgb[1], rgb[2],
                    static_cast<std::uint8_t>(index == params.transparent ? 0 : 255) };
                if (!(image.get_pixel(x, y) == want) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        if (params.height >= 8) { // SDL_image's reader writes past a shorter interlaced picture
            const DrawSurface theirs = sdl_image_reading(bytes);
            for (int y = 0; y < params.height; ++y)
                for (int x = 0; x < params.width; ++x) {
                    const Color a = image.get_pixel(x, y), b = theirs.get_pixel(x, y);
                    ASSERT_EQ(a.a, b.a) << x << "," << y;
                    if (a.a > 0) {
                        ASSERT_EQ(a, b) << x << "," << y;
                    }
                }
        }
        // As a cover, the same picture reduced while it is decoded.
        const DrawSurface cover = load_picture(std::span<const std::uint8_t>(bytes), { 8, 8 });
        EXPECT_GE(cover.width(), std::min(8, params.width));
        EXPECT_LE(cover.width(), std::max(16, params.width / 8 + 1));
    }
}

TEST(GifTest, LzwCodesThatTheTableDoesNotHoldEndThePicture)
{
    // Two-bit colours: clear is 4, end 5, and the first free entry 6. A first code of 7 and then codes that
    // name entries as they are being made would link entries 6 and 7 to each other in a reader that takes
    // any code past its table as the entry being made; walking them back then never ends.
    test::ensure_platform();
    const std::vector<std::pair<int, int>> cycle
        = { { 4, 3 }, { 7, 3 }, { 6, 3 }, { 7, 3 }, { 6, 4 }, { 6, 4 }, { 7, 4 }, { 5, 4 } };
    // A code past the entry being made, after some good pixels.
    const std::vector<std::pair<int, int>> beyond = { { 4, 3 }, { 1, 3 }, { 1, 3 }, { 7, 3 }, { 1, 3 } };
    // Data that ends after two pixels, and a first code above clear.
    const std::vector<std::pair<int, int>> short_data = { { 4, 3 }, { 1, 3 }, { 1, 3 } };
    const std::vector<std::pair<int, int>> first_too_big = { { 4, 3 }, { 6, 3 }, { 1, 3 } };
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> codes;
        int white; // pixels in colour 1 before the rest, in colour 0
    } cases[] = {
        { "entries linked in a cycle", cycle, 0 },
        { "a code past the table", beyond, 3 },
        { "data that ends early", short_data, 2 },
        { "a first code that is no colour", first_too_big, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteVec bytes = fixtures::gif_with_codes(40, 30, 2, c.codes);
        const DrawSurface image = load_image(std::span<const std::uint8_t>(bytes));
        ASSERT_EQ(image.size(), (Point { 40, 30 }));
        for (int i = 0; i < 40 * 30; i += 7)
            ASSERT_EQ(image.get_pixel(i % 40, i / 40),
                (i < c.white ? Color { 255, 255, 255, 255 } : Color { 0, 0, 0, 255 }))
                << i;
        EXPECT_EQ(load_picture(std::span<const std::uint8_t>(bytes), { 8, 8 }).get_pixel(5, 5),
            (Color { 0, 0, 0, 255 }));
    }
    // Code size 12 (beyond the standard's 8): 13-bit codes, clear 4096, and no room for a table at all, so
    // the code that would be its first entry (4098) ends the data.
    const ByteVec wide
        = fixtures::gif_with_codes(4, 1, 12, { { 4096, 13 }, { 1, 13 }, { 1, 13 }, { 4098, 13 } });
    const DrawSurface image = load_image(std::span<const std::uint8_t>(wide));
    EXPECT_EQ(image.get_pixel(1, 0), (Color { 255, 255, 255, 255 }));
    EXPECT_EQ(image.get_pixel(2, 0), (Color { 0, 0, 0, 255 }));
}

TEST(GifTest, AGifWithoutAnImageFailsAndOneBeyondTheLimitIsRefused)
{
    test::ensure_platform();
    ByteVec screen_only = fixtures::gif_with_codes(4, 4, 2, {});
    screen_only.resize(13 + 12); // the screen and its colours, no image
    EXPECT_THROW((void)load_image(std::span<const std::uint8_t>(screen_only)), GfxError);
    try {
        (void)load_picture(std::span<const std::uint8_t>(screen_only), { 8, 8 });
        ADD_FAILURE() << "a GIF without an image decoded";
    } catch (const ImageRefused&) {
        ADD_FAILURE() << "a GIF without an image was refused, not failed";
    } catch (const GfxError&) {
    }
    // 10000 x 6000 is over the cover limit; its data need not be there.
    const ByteVec huge = fixtures::gif_with_codes(10000, 6000, 2, { { 4, 3 } });
    const std::uint64_t decoded = images_decoded();
    EXPECT_THROW((void)load_picture(std::span<const std::uint8_t>(huge), { 192, 192 }), ImageRefused);
    EXPECT_EQ(images_decoded(), decoded);
    // 6000 x 5000 is within it: one code of data, the rest colour 0.
    const ByteVec large = fixtures::gif_with_codes(6000, 5000, 2, { { 4, 3 }, { 1, 3 } });
    const DrawSurface cover = load_picture(std::span<const std::uint8_t>(large), { 192, 192 });
    EXPECT_EQ(cover.get_pixel(100, 100), (Color { 0, 0, 0, 255 }));
}

} // namespace
} // namespace orro
