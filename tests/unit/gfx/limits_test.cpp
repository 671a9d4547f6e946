// Values at the edges of what the programs meet: shapes far larger than any surface, layout arithmetic that
// would overflow, files that are not regular files, a display that cannot be reached, and the full Unicode
// lower-case mapping of command names.
#include "base/utf8.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "support/test_support.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/ui_elements.hpp"
#include "ui_elements/widget_styles.hpp"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace orro {
namespace {

constexpr Color CLEAR { 0, 0, 0, 0 };
constexpr Color RED { 255, 0, 0, 255 };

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
                draw_rect(s, RED, { -1000000, -1000000, 2000040, 2000030 }, 10, 0);
            },
            0 },
        { "line across the int range",
            [](DrawSurface& s) {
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
                draw_line(s, RED, { 5, 5 }, { 5, 5 }, INT_MAX);
            },
            40 * 30 },
        { "darkening far larger than the surface",
            [](DrawSurface& s) {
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
    std::uniform_int_distribution<int> coord(-10, 50);
    std::uniform_int_distribution<int> widths(1, 9);
    for (int round = 0; round < 400; ++round) {
        const Point a { coord(rng), coord(rng) };
        const Point b = round % 5 == 0 ? Point { a.x, coord(rng) }
                                       : Point { coord(rng), round % 7 == 0 ? a.y : coord(rng) };
        const int width = widths(rng);
        DrawSurface s(40, 40);
        draw_line(s, RED, a, b, width);
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                bool on = false;
                if (len == 0.0) {
                    on = x >= a.x - width / 2 && x < a.x - width / 2 + width && y >= a.y - width / 2
                        && y < a.y - width / 2 + width;
                } else {
                    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
                    const double qx = x + 0.5 - (a.x + 0.5), qy = y + 0.5 - (a.y + 0.5);
                    const double along = qx * ux + qy * uy, across = ux * qy - uy * qx;
                    on = along >= 0.0 && along <= len && across >= -width / 2.0 && across < width / 2.0;
                }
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
            const Color c { std::uint8_t(x * 12), std::uint8_t(y * 25), 77,
                std::uint8_t(x < 10 ? 255 : x * 10) };
            a.set_pixel(x, y, c);
            b.set_pixel(x, y, c);
        }
    DrawSurface shade(15, 8);
    fill(shade, { 0, 0, 0, 128 });
    blit(a, shade, { 3, 1 });
    fill_blended(b, { 0, 0, 0, 128 }, { 3, 1, 15, 8 });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(a.get_pixel(x, y), b.get_pixel(x, y)) << x << ", " << y;
}

TEST(LayoutLimits, TabsFarDownTheListStayBelowTheScreen)
{
    test::ensure_platform();
    const ConfigDict cfg = test::with_value(
        test::with_value(test::parse_test_config(), "tab.height", 8192), "tab.margin", 8192);
    const TabStyle style = tab_style(cfg);
    const Tab far("far", 2'000'000'000, style);
    EXPECT_GT(far.base_y, 100000);
    EXPECT_GT(far.rect.bottom(), far.rect.y);
    // The manager places the window's tabs by the same arithmetic.
    TabManager tabs({ "a", "b", "c" }, style, tab_pages_style(cfg));
    EXPECT_EQ(tabs.tab_screen_y(2), 8192 + 2 * (8192 + 8192));
}

TEST(FileLimits, FontFilesThatAreNotRegularFilesAreRefusedWithoutWaiting)
{
    test::ensure_platform();
    const test::TempDir dir;
    const auto fifo = dir / "font.ttf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string cause;
        std::string shown = path;
    };
    const Case cases[] = {
        { fifo.string(), "not a regular file" },
        { "/dev/zero", "not a regular file" },
        { dir.path().string(), "a folder, not a file" },
        { std::string("assets/fonts/Inter/Inter_18pt-Regular.ttf\0x", 43), "the path holds a NUL character",
            "assets/fonts/Inter/Inter_18pt-Regular.ttf" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            (void)Font::from_file(c.path, 20);
            ADD_FAILURE() << "no error";
        } catch (const GfxError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot load font " + c.shown + ": " + c.cause);
        }
    }
    EXPECT_TRUE(Font::from_file("assets/fonts/Inter/Inter_18pt-Regular.ttf", 20).valid());
}

TEST(DisplayLimits, AFallBackToADriverThatShowsNothingIsRefusedUnlessItWasNamed)
{
    struct Case {
        const char* current;
        const char* requested;
        bool refused;
    };
    const Case cases[] = {
        { "offscreen", "", true }, // no display answered: SDL fell back
        { "dummy", "", true },
        { "evdev", "", true },
        { "offscreen", "offscreen", false },
        { "offscreen", "OFFSCREEN", false },
        { "dummy", "x11,dummy", false },
        { "offscreen", "x11,wayland", true },
        { "offscreen", "offscreen2", true },
        { "x11", "", false },
        { "wayland", "", false },
        { "kmsdrm", "kmsdrm", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " / " + c.requested);
        EXPECT_EQ(is_unrequested_invisible_driver(c.current, c.requested), c.refused);
    }
}

TEST(CommandSorting, FullLowerCaseMappingWithTheFinalSigma)
{
    struct Case {
        const char* name;
        std::u32string key;
    };
    const Case cases[] = {
        { "x\u03A3", U"x\u03C2" }, // a capital sigma that ends a word is the final sigma
        { "\u03A3", U"\u03C3" }, // alone it follows no letter
        { "\u039F\u0394\u039F\u03A3", U"\u03BF\u03B4\u03BF\u03C2" },
        { "\u03A3\u0391\u03A3", U"\u03C3\u03B1\u03C2" }, { "x\u03A3y", U"x\u03C3y" }, // inside a word
        { "x\u03A3.", U"x\u03C2." }, { "x.\u03A3", U"x.\u03C2" }, // a full stop between is case-ignorable
        { "x\u03A3'y", U"x\u03C3'y" }, // so is an apostrophe: a letter still follows
        { "x\u03A3-y", U"x\u03C2-y" }, // a hyphen ends the word
        { "x\u0301\u03A3", U"x\u0301\u03C2" }, // a combining mark is case-ignorable
        { "1\u03A3", U"1\u03C3" }, // a digit is not cased
        { "\u00AA\u03A3", U"\u00AA\u03C2" }, // the ordinal indicator is cased (Other_Lowercase)
        { "\u2160\u03A3", U"\u2170\u03C2" }, // Roman numeral one is cased (Other_Uppercase)
        { "\u03A3\u2160", U"\u03C3\u2170" }, { "\u0130", U"i\u0307" }, { "AbC", U"abc" },
        { "\xFF\xCE\xA3", U"\xDCFF\u03C3" }, // an escaped byte is not a letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(command_sort_key(c.name), c.key);
    }
    // So "xΣ" sorts before "xσ" rather than tying with it.
    EXPECT_LT(command_sort_key("x\u03A3"), command_sort_key("x\u03C3"));
    EXPECT_TRUE(utf8::is_cased(U'\u01C5')); // a title-case letter
    EXPECT_FALSE(utf8::is_cased(U'\u05D0'));
    EXPECT_TRUE(utf8::is_case_ignorable(U'\u00AD'));
    EXPECT_FALSE(utf8::is_case_ignorable(U'-'));
}

} // namespace
} // namespace orro
