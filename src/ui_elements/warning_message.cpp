/*
 * Shows, times out and draws a notice using two shared fields: show stamps the start time and sets
 * the visible flag, update clears the flag, and draw only reads it, so the banner stays up until
 * update is called.
 */
#include "ui_elements/warning_message.hpp"

#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "gfx/platform.hpp"
#include "ui_elements/widget_support.hpp"

#include <utility>

namespace orro {

WarningMessage::WarningMessage(std::string text_)
    : text(std::move(text_))
    , font(ui::widget_font(Reader::WarningBanner))
{
}

void WarningMessage::show()
{
    start_time = clock().ticks();
    visible = true;
}

void WarningMessage::update()
{
    if (!visible)
        return;
    const std::int64_t duration = Settings(config(), Reader::WarningBanner).integer("warning_duration");
    // Signed, so that a clock set back by a test cannot wrap around.
    const std::int64_t elapsed
        = static_cast<std::int64_t>(clock().ticks()) - static_cast<std::int64_t>(start_time);
    // Strictly greater: with a duration of 3000 ms the banner still stands at 3000 and goes at
    // 3001.
    if (elapsed > duration)
        visible = false;
}

Rect WarningMessage::box_for(Point text_size, int screen_width)
{
    const int w = text_size.x + 20;
    const int h = text_size.y + 20;
    // A text of 101 by 20 on a screen 800 wide gives a box of 121 by 40 at x = 400 - 60 = 340.
    return { floor_div(screen_width, 2) - floor_div(w, 2), 10, w, h };
}

void WarningMessage::draw(DrawSurface& surface) const
{
    if (!visible)
        return;
    const Settings cfg(config(), Reader::WarningBanner);
    const Color text_color = cfg.colour("colors.warning_text");
    const Color bg = cfg.colour("colors.warning_bg");
    const int radius = cfg.integer("radius.warning");
    const int screen_width = cfg.integer("screen.width");

    const DrawSurface image = ui::render_text(font, text, text_color);
    const Rect box = box_for(image.size(), screen_width);
    draw_rect(surface, bg, box, 0, radius);
    // Half of the 20 that box_for adds.
    blit(surface, image, { box.x + 10, box.y + 10 });
}

} // namespace orro
