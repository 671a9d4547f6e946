// The push button (ui_elements/button.hpp): presses, hover, drawing, and the keys its style requires.
#include "support/test_support.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/button.hpp"
#include "ui_elements/widget_styles.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::Probe;

// Four different colours, so a pixel shows whether it came from the background, the idle fill, the
// hover fill or the label.
constexpr Color BG { 7, 8, 9, 255 };
constexpr Color BUTTON { 60, 61, 62, 255 };
constexpr Color BUTTON_HOVER { 90, 91, 92, 255 };
constexpr Color LABEL { 210, 211, 212, 255 };

// Radii of 0, so that corners can be probed.
const ButtonStyle STYLE {
    .font = {}, .fill = BUTTON, .hover_fill = BUTTON_HOVER, .text = LABEL, .radius = 0
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }
};

TEST_F(ButtonTest, LeftPressInsideCallsBackOnceWithoutMotionBefore)
{
    int calls = 0;
    // Covers x 10 to 109 and y 20 to 59, so the two presses below hit its first and last pixel.
    // The press is judged by its own position, not by hovered, which is still false.
    Button b("OK", { 10, 20, 100, 40 }, STYLE, [&] { ++calls; });
    b.handle_event(test::press_at(10, 20));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(b.hovered) << "a press does not change hovered";
    b.handle_event(test::press_at(109, 59));
    EXPECT_EQ(calls, 2);
}

TEST_F(ButtonTest, OtherEventsAndPressesOutsideLeaveItUnchanged)
{
    int calls = 0;
    Button b("OK", { 10, 20, 100, 40 }, STYLE, [&] { ++calls; });
    // The first four presses miss by one pixel: right, bottom, left and top. The next four are
    // inside but use buttons 2 to 5, and the rest are not mouse presses.
    const std::vector<InputEvent> ignored
        = { test::press_at(110, 30), test::press_at(50, 60), test::press_at(9, 30), test::press_at(50, 19),
              test::press_at(50, 30, 2), test::press_at(50, 30, 3), test::press_at(50, 30, 4),
              test::press_at(50, 30, 5), test::release_at(50, 30), test::release_at(50, 30, 3),
              test::key(Key::Enter), test::key(Key::Space, " "), test::wheel(1), InputEvent::quit() };
    for (const InputEvent& e : ignored)
        b.handle_event(e);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(b.hovered);
}

TEST_F(ButtonTest, HoverFollowsMotionHalfOpen)
{
    Button b("OK", { 10, 20, 100, 40 }, STYLE, {});
    // One button takes the cases in turn, so hovered has to switch both on and off. The right and
    // bottom edges are exclusive: 10 + 100 = 110 and 20 + 40 = 60 are outside.
    struct Case {
        int x, y;
        bool hovered;
    } cases[] = { { 10, 20, true }, { 109, 59, true }, { 110, 30, false }, { 50, 60, false },
        { 60, 40, true }, { 9, 40, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "motion to (" << c.x << ", " << c.y << ")");
        b.handle_event(test::motion(c.x, c.y));
        EXPECT_EQ(b.hovered, c.hovered);
    }
    // A button without a callback ignores its press.
    b.handle_event(test::press_at(50, 30));
}

TEST_F(ButtonTest, DrawsFillByHoverAndCentresLabel)
{
    Button b("Yes", { 20, 10, 80, 40 }, STYLE, {});
    DrawSurface s(120, 60);
    fill(s, BG);
    b.draw(s);
    test::expect_pixels(s,
        { { 20, 10, BUTTON }, { 99, 49, BUTTON }, { 100, 10, BG }, { 20, 50, BG }, { 19, 10, BG } },
        "button_idle");

    // The label: text-coloured pixels only inside the image centred on (60, 30), rounding down.
    const Point size = b.font.size("Yes");
    const Rect label = Rect { 0, 0, size.x, size.y }.centered_on({ 60, 30 });
    EXPECT_TRUE(test::has_marks(s, label, BUTTON));
    // Counts pixels of the button beyond the label's rectangle that are not plain fill; a single
    // one would mean misplaced text.
    int outside = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 20; x < 100; ++x)
            outside += !label.contains(x, y) && s.get_pixel(x, y) != BUTTON;
    EXPECT_EQ(outside, 0);
    bool has_label_colour = false;
    for (int y = label.y; y < label.bottom(); ++y)
        for (int x = label.x; x < label.right(); ++x)
            has_label_colour = has_label_colour || s.get_pixel(x, y) == LABEL;
    EXPECT_TRUE(has_label_colour);

    b.handle_event(test::motion(21, 11));
    // The surface is not cleared first, so the corners change colour only if the button paints
    // over its earlier fill.
    b.draw(s);
    test::expect_pixels(s, { { 20, 10, BUTTON_HOVER }, { 99, 49, BUTTON_HOVER } }, "button_hover");
}

TEST_F(ButtonTest, AbsentRequiredKeyIsNamedWhenTheStyleIsBuilt)
{
    // Unlike the tile's accent colours, these keys have no fallback: without one the style cannot
    // be built, and the error must contain the full dotted key.
    for (const char* key : { "colors.button", "colors.button_hover", "radius.button", "colors.text_light" }) {
        SCOPED_TRACE(key);
        const ConfigDict partial = test::without_key(test::parse_test_config(), key);
        try {
            (void)button_style(partial);
            ADD_FAILURE() << "no error";
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
    // The style of the test configuration is the one the other tests give.
    const ButtonStyle built = button_style(test::parse_test_config());
    EXPECT_EQ(built.fill, STYLE.fill);
    EXPECT_EQ(built.hover_fill, STYLE.hover_fill);
    EXPECT_EQ(built.text, STYLE.text);
    EXPECT_EQ(built.radius, STYLE.radius);
    // The font is checked by its parts, against literals, because STYLE leaves its own font at the
    // default.
    EXPECT_EQ(built.font.family, "Arial");
    EXPECT_EQ(built.font.size, 20);
}

} // namespace
} // namespace orro
