// The Yes/No confirmation box (ui_elements/message_box.hpp): its geometry and defaults, its answer-then-hide
// order, the darkened screen and the box drawn on it, and its style beside the buttons'.
#include "support/test_support.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/message_box.hpp"
#include "ui_elements/widget_styles.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

constexpr Color BUTTON { 60, 61, 62, 255 };
constexpr Color BUTTON_HOVER { 90, 91, 92, 255 };
constexpr Color LABEL { 210, 211, 212, 255 };
constexpr Color BOX { 50, 51, 52, 255 };
constexpr Color MESSAGE { 220, 221, 222, 255 };

// The box's buttons, with radii of 0 as in the button's tests.
const ButtonStyle STYLE {
    .font = {}, .fill = BUTTON, .hover_fill = BUTTON_HOVER, .text = LABEL, .radius = 0
};
const MessageBoxStyle BOX_STYLE { .font = {},
    .screen_width = 480,
    .screen_height = 320,
    .margin = 5,
    .box = BOX,
    .box_radius = 0,
    .text = MESSAGE };

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }
};

struct BoxGeometry {
    int screen_w, screen_h, margin;
    double width, height;
    Rect box, yes, no;
};

TEST_F(MessageBoxTest, Geometry)
{
    const BoxGeometry cases[] = {
        { 480, 320, 5, 288.0, 128.0, { 96, 96, 288, 128 }, { 157, 164, 80, 40 }, { 242, 164, 80, 40 } },
        { 800, 480, 10, 480.0, 192.0, { 160, 144, 480, 192 }, { 315, 276, 80, 40 }, { 405, 276, 80, 40 } },
        // Fractions: 288.6 x 128.4; (321 + 128.4) // 2 = 224; the box cut to whole pixels.
        { 481, 321, 4, 481 * 0.6, 321 * 0.4, { 96, 96, 288, 128 }, { 158, 164, 80, 40 },
            { 242, 164, 80, 40 } },
    };
    for (const BoxGeometry& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen_w << "x" << c.screen_h);
        ConfigDict d = test::with_value(test::parse_test_config(), "screen.width", c.screen_w);
        d = test::with_value(d, "screen.height", c.screen_h);
        d = test::with_value(d, "tab.margin", c.margin);
        MessageBox box("Sure?", message_box_style(d), STYLE, {}, {});
        EXPECT_DOUBLE_EQ(box.width, c.width);
        EXPECT_DOUBLE_EQ(box.height, c.height);
        EXPECT_EQ(box.box_rect(), c.box);
        EXPECT_EQ(box.btn_yes.rect, c.yes);
        EXPECT_EQ(box.btn_no.rect, c.no);
        EXPECT_EQ(box.btn_yes.text, "Yes");
        EXPECT_EQ(box.btn_no.text, "No");
        EXPECT_FALSE(box.visible);
    }
}

TEST_F(MessageBoxTest, DefaultsWhenKeysAreAbsent)
{
    MessageBox box("Sure?", message_box_style(ConfigDict {}), STYLE, {}, {});
    EXPECT_EQ(box.box_rect(), (Rect { 96, 96, 288, 128 }));
    EXPECT_EQ(box.btn_no.rect, (Rect { 242, 164, 80, 40 }));
    EXPECT_EQ(box._draw_params.box_color, (Color { 50, 50, 50 }));
    EXPECT_EQ(box._draw_params.text_color, (Color { 220, 220, 220 }));
    EXPECT_EQ(box._draw_params.box_radius, 6);
}

TEST_F(MessageBoxTest, HidesBeforeCallingBack)
{
    std::vector<std::string> log;
    MessageBox* self = nullptr;
    MessageBox box(
        "Sure?", BOX_STYLE, STYLE,
        [&] { log.push_back(std::string("yes, visible=") + (self->visible ? "1" : "0")); },
        [&] { log.push_back(std::string("no, visible=") + (self->visible ? "1" : "0")); });
    self = &box;

    // Hidden: a press on "Yes" does nothing, and motion does not reach the buttons.
    box.handle_event(test::motion(160, 170));
    box.handle_event(test::press_at(160, 170));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(box.btn_yes.hovered);

    box.show();
    box.show();
    EXPECT_TRUE(box.visible);
    box.handle_event(test::motion(160, 170));
    EXPECT_TRUE(box.btn_yes.hovered);
    // The press reaches "Yes" (answers, hides) and then "No", which ignores it: it lies outside "No".
    box.handle_event(test::press_at(160, 170));
    EXPECT_EQ(log, (std::vector<std::string> { "yes, visible=0" }));
    EXPECT_FALSE(box.visible);

    // Shown again, "Yes" keeps the hover of the last motion it saw.
    box.show();
    EXPECT_TRUE(box.btn_yes.hovered);
    box.handle_event(test::press_at(241, 170)); // the gap between the buttons
    EXPECT_TRUE(box.visible);
    box.handle_event(test::press_at(321, 203));
    EXPECT_EQ(log, (std::vector<std::string> { "yes, visible=0", "no, visible=0" }));
    EXPECT_FALSE(box.visible);
}

TEST_F(MessageBoxTest, DarkensTheConfiguredScreenAndDrawsTheBox)
{
    MessageBox box("Delete everything?", BOX_STYLE, STYLE, {}, {});
    // A target larger than the configured 480 x 320: only the configured area darkens.
    DrawSurface s(600, 400);
    fill(s, { 200, 200, 200, 255 });
    box.draw(s);
    test::expect_pixels(s, { { 10, 10, { 200, 200, 200, 255 } } }, "box_hidden");

    box.show();
    box.draw(s);
    const Color dark { 100, 100, 100, 255 }; // 200 under black at alpha 128
    test::expect_pixels(s,
        { { 0, 0, dark }, { 479, 319, dark }, { 95, 150, dark }, { 480, 10, { 200, 200, 200, 255 } },
            { 10, 320, { 200, 200, 200, 255 } }, { 96, 96, BOX }, { 383, 223, BOX }, { 384, 150, dark },
            { 150, 224, dark }, { 157, 164, BUTTON }, { 236, 203, BUTTON }, { 237, 170, BOX },
            { 242, 164, BUTTON }, { 321, 203, BUTTON } },
        "box_shown");
    // The message sits centred on (240, 126), inside the box above the buttons.
    const Point size = box.font.size(box.text);
    const Rect message = Rect { 0, 0, size.x, size.y }.centered_on({ 240, 126 });
    EXPECT_TRUE(test::has_marks(s, message, BOX));
    EXPECT_FALSE(test::has_marks(s, { 97, 97, 286, message.y - 97 }, BOX));
}

TEST_F(MessageBoxTest, StyleNeedsNoButtonKeyAndItsButtonsStyleNamesTheAbsentOne)
{
    const ConfigDict partial = test::without_key(test::parse_test_config(), "radius.button");
    const MessageBoxStyle box_style = message_box_style(partial);
    EXPECT_EQ(box_style.box, BOX);
    EXPECT_EQ(box_style.text, MESSAGE);
    EXPECT_THROW(
        {
            try {
                (void)button_style(partial);
            } catch (const ConfigError& e) {
                EXPECT_NE(std::string(e.what()).find("radius.button"), std::string::npos) << e.what();
                throw;
            }
        },
        ConfigError);
}

} // namespace
} // namespace orro
