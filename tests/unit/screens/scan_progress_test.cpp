// The start-up display of a slow scan: its line of text, and the bar's read part against its whole width.
#include "screens/scan_progress.hpp"
#include "support/screen_support.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace orro {
namespace {

// Checks ScanProgressView first through its static functions, where tables of counts give the
// caption and the filled width, and then through pixels. An empty total means the number of files
// is not known yet, which gives a caption without numbers and an empty bar. The drawing tests
// share a fixture that owns a 480 by 320 surface: they draw, then read the surface back at places
// taken from bar_rect and text_rect, and text_rect is asked only after a draw.
TEST(ScanProgressCaption, CountsOfTheTotalOnceListed)
{
    struct Case {
        std::size_t done;
        std::optional<std::size_t> total;
        const char* text;
    } cases[] = {
        { 0, std::nullopt, "Reading the music folder" }, { 7, std::nullopt, "Reading the music folder" },
        { 0, 100000, "0 of 100000 files read" }, { 1234, 100000, "1234 of 100000 files read" },
        { 1, 1, "1 of 1 file read" }, { 9, 5, "5 of 5 files read" }, // never more than the total
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScanProgressView::caption(c.done, c.total), c.text);
    }
}

TEST(ScanProgressBar, FilledWidthIsTheShareReadRoundedDown)
{
    struct Case {
        int bar;
        std::size_t done;
        std::optional<std::size_t> total;
        // The width is bar * done / total with the fraction dropped: 400 * 1 / 3 is 133, and 99999
        // of 100000 gives 399, so the bar is full only when everything is read. A total of 0 must
        // not be divided by, and a count above the total stops at the bar's width.
        int filled;
    } cases[] = {
        { 400, 0, std::nullopt, 0 },
        { 400, 5, std::nullopt, 0 },
        { 400, 0, 0, 0 }, // an empty folder
        { 400, 0, 10, 0 },
        { 400, 1, 3, 133 },
        { 400, 2, 3, 266 },
        { 400, 3, 3, 400 },
        { 400, 99999, 100000, 399 },
        { 400, 100001, 100000, 400 },
        { 0, 5, 10, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + (c.total ? std::to_string(*c.total) : "?"));
        EXPECT_EQ(ScanProgressView::filled_width(c.bar, c.done, c.total), c.filled);
    }
}

class ScanProgressDraw : public ::testing::Test {
protected:
    DrawSurface window { 480, 320 };
    Palette palette = test::default_palette();
    // Built from palette and window, so both have to be declared above it: members are initialised
    // in the order they stand.
    ScanProgressView view { test::default_fonts(), palette, window };

    int count_in(Rect area, Color color) const
    {
        int n = 0;
        for (int y = area.y; y < area.bottom(); ++y)
            for (int x = area.x; x < area.right(); ++x)
                n += window.get_pixel(x, y) == color ? 1 : 0;
        return n;
    }
};

TEST_F(ScanProgressDraw, BarSplitsAtTheShareReadInThePalettesColours)
{
    const Rect bar = view.bar_rect();
    EXPECT_EQ(bar, (Rect { 40, 166, 400, 12 }));
    struct Case {
        std::size_t done;
        std::optional<std::size_t> total;
        int filled;
    } cases[] = { { 0, std::nullopt, 0 }, { 0, 8, 0 }, { 2, 8, 100 }, { 4, 8, 200 }, { 8, 8, 400 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(ScanProgressView::caption(c.done, c.total));
        window.set_clip(Rect { 0, 0, 10, 10 }); // a clip left by someone else does not cut the drawing
        view.draw(c.done, c.total);
        for (int y : { bar.y, bar.bottom() - 1 }) {
            // With nothing filled, bar.x + filled - 1 would be a pixel left of the bar; with all
            // of it filled, bar.x + filled would be right of it. The two conditions skip those
            // probes.
            if (c.filled > 0) {
                EXPECT_EQ(window.get_pixel(bar.x, y), palette.accent);
                EXPECT_EQ(window.get_pixel(bar.x + c.filled - 1, y), palette.accent);
            }
            if (c.filled < bar.w) {
                EXPECT_EQ(window.get_pixel(bar.x + c.filled, y), palette.list_background);
                EXPECT_EQ(window.get_pixel(bar.right() - 1, y), palette.list_background);
            }
            EXPECT_EQ(window.get_pixel(bar.x - 1, y), palette.background);
            EXPECT_EQ(window.get_pixel(bar.right(), y), palette.background);
        }
        EXPECT_EQ(window.get_pixel(bar.x, bar.y - 1), palette.background);
        EXPECT_EQ(window.get_pixel(bar.x, bar.bottom()), palette.background);
        // The probes see only the ends of each part, the count covers the rest: 2 of 8 must give
        // 100 * 12 = 1200 pixels.
        EXPECT_EQ(count_in(bar, palette.accent), c.filled * bar.h);
        EXPECT_EQ(window.clip(), (Rect { 0, 0, 10, 10 }));
        window.set_clip(std::nullopt);
    }
}

TEST_F(ScanProgressDraw, TextStandsCentredAboveTheBarAndFollowsTheCount)
{
    view.draw(3, 10);
    // A copy, so the first line's width is still there to compare after the second draw.
    const Rect text = view.text_rect();
    const Rect bar = view.bar_rect();
    EXPECT_GT(text.w, 0);
    EXPECT_LE(text.bottom(), bar.y);
    // 240 is the middle of the window; one pixel is allowed because halving an odd width drops a
    // half.
    EXPECT_LE(std::abs((text.x + text.w / 2) - 240), 1);
    // Text pixels inside the text's box, none of the text colour elsewhere above the bar.
    EXPECT_GT(count_in(text, palette.text), 0);
    EXPECT_EQ(count_in({ 0, 0, 480, text.y }, palette.text), 0);
    EXPECT_EQ(count_in({ 0, text.y, text.x, text.h }, palette.text), 0);
    EXPECT_EQ(count_in({ text.right(), text.y, 480 - text.right(), text.h }, palette.text), 0);

    // A longer count is a wider line: the text is rendered again when it changes.
    view.draw(3000, 10000);
    EXPECT_GT(view.text_rect().w, text.w);
}

} // namespace
} // namespace orro
