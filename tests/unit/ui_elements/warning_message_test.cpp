// The warning banner (ui_elements/warning_message.hpp): its timing on a settable clock, where its box stands,
// and the keys it requires.
#include "support/test_support.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/warning_message.hpp"
#include "ui_elements/widget_styles.hpp"

#include <gtest/gtest.h>
#include <string>

namespace orro {
namespace {

constexpr Color BG { 7, 8, 9, 255 };
constexpr Color BANNER { 200, 60, 50, 255 };
constexpr Color TEXT { 250, 251, 252, 255 };

// Shown for 100 ms, square corners, on a screen 480 wide.
const WarningStyle STYLE {
    .font = {}, .text = TEXT, .background = BANNER, .radius = 0, .screen_width = 480, .duration_ms = 100
};

// Each test gets a fresh fixture, so time starts again at 0 and no test depends on where another
// left the clock.
class WarningMessageTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }
    test::ManualClock clock_ { 0 };
};

TEST_F(WarningMessageTest, HidesAtTheFirstUpdateStrictlyPastTheDuration)
{
    WarningMessage w("Careful", STYLE);
    EXPECT_FALSE(w.visible);
    w.update(); // hidden: nothing happens
    // The banner is shown at 50, not 0, so that time counted from the showing differs from the
    // clock's own reading. At tick 150 only 100 ms have gone, and a banner that measured from 0
    // would already be hidden.
    clock().set_ticks(50);
    w.show();
    EXPECT_EQ(w.start_time, 50u);
    clock().set_ticks(150);
    w.update();
    EXPECT_TRUE(w.visible) << "100 ms gone is not more than 100";
    clock().set_ticks(151);
    w.update();
    EXPECT_FALSE(w.visible);
}

TEST_F(WarningMessageTest, ShowingAgainRestartsTheTime)
{
    WarningMessage w("Careful", STYLE);
    clock().set_ticks(1000);
    w.show();
    clock().set_ticks(1090);
    w.show();
    // Tick 1150 is 150 ms after the first showing but 60 ms after the second, so the banner stays
    // only if the second show() moved the start. From 1090 the first hiding tick is 1191, 101 ms
    // later.
    clock().set_ticks(1150);
    w.update();
    EXPECT_TRUE(w.visible);
    clock().set_ticks(1191);
    w.update();
    EXPECT_FALSE(w.visible);
}

TEST_F(WarningMessageTest, ZeroDurationHidesOneMillisecondLaterAndNoUpdateKeepsItShown)
{
    WarningStyle zero = STYLE;
    zero.duration_ms = 0;
    WarningMessage w("Careful", zero);
    clock().set_ticks(500);
    w.show();
    // The clock still stands at the tick of show(), and 0 ms gone is not more than a duration of
    // 0.
    w.update();
    EXPECT_TRUE(w.visible);
    clock().set_ticks(100000);
    EXPECT_TRUE(w.visible) << "only update hides";
    w.update();
    EXPECT_FALSE(w.visible);
}

// The box adds 10 pixels on each side of the text, stands at y = 10 and is centred: x = (screen
// width - box width) / 2. For the text 600 wide this gives (480 - 620) / 2 = -70.
TEST_F(WarningMessageTest, BoxGeometry)
{
    // A text image 100 wide on a screen 480 wide: the box runs from 180 to 300.
    EXPECT_EQ(WarningMessage::box_for({ 100, 24 }, 480), (Rect { 180, 10, 120, 44 }));
    EXPECT_EQ(WarningMessage::box_for({ 0, 23 }, 480), (Rect { 230, 10, 20, 43 }));
    EXPECT_EQ(WarningMessage::box_for({ 101, 24 }, 481), (Rect { 180, 10, 121, 44 }));
    // Wider than the screen: past both edges, not clipped.
    EXPECT_EQ(WarningMessage::box_for({ 600, 24 }, 480), (Rect { -70, 10, 620, 44 }));
}

TEST_F(WarningMessageTest, DrawsTheBoxAroundTheRenderedText)
{
    WarningMessage w("Low battery", STYLE);
    DrawSurface s(480, 80);
    fill(s, BG);
    w.draw(s);
    EXPECT_FALSE(test::has_marks(s, s.bounds(), BG)) << "hidden banners draw nothing";

    w.show();
    w.draw(s);
    // Measured with the banner's own font, so the expected box follows the font in use instead of
    // fixed glyph sizes.
    const Point size = w.font.size(w.text);
    const Rect box = WarningMessage::box_for(size, 480);
    // right() and bottom() lie one past the box, so the last banner pixel is at right() - 1 and
    // the background starts at right(). The corner pixels have the banner's colour only because
    // the radius is 0.
    test::expect_pixels(s,
        { { box.x, 10, BANNER }, { box.right() - 1, box.bottom() - 1, BANNER }, { box.x - 1, 10, BG },
            { box.right(), 10, BG }, { box.x, 9, BG }, { box.x, box.bottom(), BG } },
        "banner");
    // The text lies inside the 10-pixel margin: its top at y = 20, its left at box x + 10.
    const Rect text { box.x + 10, 20, size.x, size.y };
    EXPECT_TRUE(test::has_marks(s, text, BANNER));
    EXPECT_FALSE(test::has_marks(s, { box.x, 10, box.w, 10 }, BANNER));
    EXPECT_FALSE(test::has_marks(s, { box.x, 10, 10, box.h }, BANNER));
}

TEST_F(WarningMessageTest, EmptyTextGivesABoxTwentyWide)
{
    WarningMessage w("", STYLE);
    w.show();
    DrawSurface s(480, 80);
    fill(s, BG);
    w.draw(s);
    // With no text the width is the two margins alone, x 230 to 249, while the height still comes
    // from the font.
    const int h = w.font.size("").y + 20;
    test::expect_pixels(s,
        { { 230, 10, BANNER }, { 249, 10 + h - 1, BANNER }, { 229, 10, BG }, { 250, 10, BG },
            { 230, 10 + h, BG } },
        "banner_empty");
}

TEST_F(WarningMessageTest, TextWiderThanTheScreenIsDrawnPastBothEdges)
{
    // To reach both edges, 200 letters need an average width of only 2.3 pixels: 460 plus the
    // margins is 480. The row checked, y = 10, is in the top margin, where no glyph can hide the
    // banner colour.
    WarningMessage w(std::string(200, 'W'), STYLE);
    w.show();
    DrawSurface s(480, 80);
    fill(s, BG);
    w.draw(s);
    test::expect_pixels(s, { { 0, 10, BANNER }, { 479, 10, BANNER } }, "banner_wide");
}

TEST_F(WarningMessageTest, AbsentRequiredKeysAreNamedWhenTheStyleIsBuilt)
{
    for (const char* key : { "colors.warning_text", "colors.warning_bg", "radius.warning", "screen.width",
             "warning_duration" }) {
        SCOPED_TRACE(key);
        // One key is taken out at a time from an otherwise complete configuration, so the error
        // can only be about that key.
        const ConfigDict partial = test::without_key(test::parse_test_config(), key);
        try {
            (void)warning_style(partial);
            ADD_FAILURE() << "no error";
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
    // The constants at the top repeat the values of the test configuration and must change
    // together with it.
    const WarningStyle built = warning_style(test::parse_test_config());
    EXPECT_EQ(built.duration_ms, 100);
    EXPECT_EQ(built.background, BANNER);
    EXPECT_EQ(built.text, TEXT);
    EXPECT_EQ(built.screen_width, 480);
}

} // namespace
} // namespace orro
