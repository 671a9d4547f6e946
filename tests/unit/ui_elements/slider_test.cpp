// The slider (ui_elements/slider.hpp): the clamped start, dragging only after a press on the knob, the value
// and knob from the pointer's x, the callbacks, drawing, and ranges or bars where no value can be placed.
#include "support/test_support.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/slider.hpp"
#include "ui_elements/widget_styles.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace orro {
namespace {

constexpr Color BG { 7, 8, 9, 255 };
constexpr Color BAR { 80, 81, 82, 255 };
constexpr Color FILLED { 50, 150, 250, 255 };
constexpr Color KNOB { 200, 201, 202, 255 };
constexpr Color KNOB_DRAGGED { 255, 255, 250, 255 };

constexpr Rect BAR_RECT { 10, 0, 200, 8 };

// Square corners, so that the ends can be probed.
constexpr SliderStyle STYLE {
    .bar = BAR, .fill = FILLED, .knob = KNOB, .knob_active = KNOB_DRAGGED, .bar_radius = 0, .knob_radius = 0
};

class SliderTest : public ::testing::Test {
protected:
    std::vector<double> calls_;
    Slider::Callback record()
    {
        return [this](double v) { calls_.push_back(v); };
    }
};

TEST_F(SliderTest, InitialValueIsClamped)
{
    struct Case {
        double init, value;
        int knob_x;
    } cases[] = { { -5, 0, 10 }, { 0, 0, 10 }, { 50, 50, 110 }, { 100, 100, 210 }, { 150, 100, 210 },
        { 12.5, 12.5, 35 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.init);
        const Slider s(BAR_RECT, STYLE, 0, 100, c.init);
        EXPECT_DOUBLE_EQ(s.value, c.value);
        EXPECT_EQ(s.knob_x, c.knob_x);
        EXPECT_EQ(s.knob_rect, (Rect { c.knob_x - 6, -2, 12, 12 }));
        EXPECT_FALSE(s.dragging);
    }
}

TEST_F(SliderTest, DraggingTheKnobSetsTheValueFromThePointerX)
{
    Slider s(BAR_RECT, STYLE, 0, 100, 0, record());
    // The knob is (4, -2, 12, 12): a press on its bottom-right pixel starts dragging.
    s.handle_event(test::press_at(15, 9));
    ASSERT_TRUE(s.dragging);
    s.handle_event(test::motion(60, 300)); // y plays no part
    EXPECT_DOUBLE_EQ(s.value, 25.0);
    EXPECT_EQ(s.knob_x, 60);
    EXPECT_EQ(s.knob_rect, (Rect { 54, -2, 12, 12 }));
    EXPECT_EQ(calls_, (std::vector<double> { 25.0 }));

    // Past the ends: the limits, then no further callback.
    s.handle_event(test::motion(-50, 0));
    s.handle_event(test::motion(-80, 0));
    s.handle_event(test::motion(400, 0));
    s.handle_event(test::motion(500, 0));
    EXPECT_EQ(calls_, (std::vector<double> { 25.0, 0.0, 100.0 }));
    EXPECT_EQ(s.knob_x, 210);
    EXPECT_EQ(s.knob_rect.right(), 216) << "6 pixels beyond the bar's right end";

    // A release anywhere ends dragging; motion then changes nothing.
    s.handle_event(test::release_at(900, 900));
    EXPECT_FALSE(s.dragging);
    s.handle_event(test::motion(60, 0));
    EXPECT_DOUBLE_EQ(s.value, 100.0);
    EXPECT_EQ(calls_.size(), 3u);
}

TEST_F(SliderTest, OnlyALeftPressOnTheKnobStartsDragging)
{
    Slider s(BAR_RECT, STYLE, 0, 100, 50, record()); // knob (104, -2, 12, 12)
    const std::vector<InputEvent> misses
        = { test::press_at(60, 4), test::press_at(116, 4), test::press_at(110, 10), test::press_at(110, 4, 3),
              test::press_at(110, 4, 4), test::wheel(1), test::key(Key::Right) };
    for (const InputEvent& e : misses) {
        s.handle_event(e);
        s.handle_event(test::motion(30, 4));
    }
    EXPECT_FALSE(s.dragging);
    EXPECT_DOUBLE_EQ(s.value, 50.0);
    EXPECT_TRUE(calls_.empty());

    // Released by another button: still dragging.
    s.handle_event(test::press_at(104, -2));
    s.handle_event(test::release_at(104, -2, 3));
    EXPECT_TRUE(s.dragging);
    // A motion that lands exactly on the value makes no callback; one pixel beside it does.
    s.handle_event(test::motion(110, 4));
    EXPECT_TRUE(calls_.empty());
    s.handle_event(test::motion(111, 4));
    EXPECT_EQ(calls_, (std::vector<double> { 50.5 }));
}

TEST_F(SliderTest, NoPlaceForAValueWithAnEmptyRangeOrBar)
{
    struct Case {
        const char* name;
        Rect rect;
        double min, max, init;
    } cases[] = {
        { "equal limits", BAR_RECT, 5, 5, 7 },
        { "reversed limits", BAR_RECT, 10, 0, 5 },
        { "no width", { 10, 0, 0, 8 }, 0, 100, 40 },
        { "negative width", { 10, 0, -20, 8 }, 0, 100, 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls_.clear();
        Slider s(c.rect, STYLE, c.min, c.max, c.init, record());
        const double start = s.value;
        EXPECT_EQ(s.knob_x, 10);
        s.handle_event(test::press_at(10, 0));
        EXPECT_TRUE(s.dragging);
        s.handle_event(test::motion(100, 0));
        EXPECT_EQ(s.value, start);
        EXPECT_TRUE(calls_.empty());
        DrawSurface surface(50, 20);
        s.draw(surface);
    }
}

TEST_F(SliderTest, DrawsBarFillAndKnob)
{
    test::ensure_platform();
    Slider s({ 10, 10, 200, 8 }, STYLE, 0, 100, 25); // knob at 60: (54, 8, 12, 12)
    DrawSurface surface(240, 30);
    fill(surface, BG);
    s.draw(surface);
    test::expect_pixels(surface,
        { { 10, 10, FILLED }, { 53, 17, FILLED }, { 54, 8, KNOB }, { 65, 19, KNOB }, { 66, 10, BAR },
            { 209, 17, BAR }, { 210, 10, BG }, { 9, 10, BG }, { 30, 9, BG }, { 54, 7, BG }, { 54, 20, BG } },
        "slider");
    s.handle_event(test::press_at(60, 12));
    s.draw(surface);
    test::expect_pixels(surface, { { 54, 8, KNOB_DRAGGED } }, "slider_dragged");

    // At the minimum the filled part is empty and the knob reaches 6 pixels left of the bar.
    Slider low({ 10, 10, 200, 8 }, STYLE, 0, 100, 0);
    fill(surface, BG);
    low.draw(surface);
    test::expect_pixels(surface, { { 4, 12, KNOB }, { 3, 12, BG }, { 16, 12, BAR } }, "slider_min");
}

TEST_F(SliderTest, KeysComeFromTheStyleBuiltFromTheConfiguration)
{
    {
        const Slider s(BAR_RECT, slider_style(ConfigDict {}), 0, 1, 0);
        EXPECT_EQ(s.slider_bg, (Color { 80, 80, 80 }));
        EXPECT_EQ(s.slider_fill, (Color { 50, 150, 250 }));
        EXPECT_EQ(s.knob_col, (Color { 200, 200, 200 }));
        EXPECT_EQ(s.knob_active, (Color { 255, 255, 255 }));
        EXPECT_EQ(s.bar_radius, 4);
        EXPECT_EQ(s.knob_radius, 6);
    }
    const Slider s(BAR_RECT, slider_style(test::parse_test_config()), 0, 1, 0);
    EXPECT_EQ(s.knob_col, KNOB);
    EXPECT_EQ(s.bar_radius, 0);
}

} // namespace
} // namespace orro
