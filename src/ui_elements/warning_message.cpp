/*
 * Runs a timed notice: show stamps the clock and raises the visible flag, update lowers the flag
 * once the time is over, and draw paints only while it is raised. The owner therefore has to go on
 * calling update, since draw itself checks no time.
 */
#include "ui_elements/warning_message.hpp"

#include "gfx/platform.hpp"
#include "ui_elements/widget_support.hpp"

#include <utility>

namespace orro {

WarningMessage::WarningMessage(std::string text_, const WarningStyle& style)
    : text(std::move(text_))
    , font(ui::open_font(style.font))
    , style_(style)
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
    const std::int64_t duration = style_.duration_ms;
    // Signed, so that a clock set back by a test cannot wrap around.
    const std::int64_t elapsed
        = static_cast<std::int64_t>(clock().ticks()) - static_cast<std::int64_t>(start_time);
    if (elapsed > duration)
        visible = false;
}

Rect WarningMessage::box_for(Point text_size, int screen_width)
{
    // A text of 100 by 20 on a screen 480 wide gives a box of 120 by 40 at x = 240 - 60 = 180.
    const int w = text_size.x + 20;
    const int h = text_size.y + 20;
    return { floor_div(screen_width, 2) - floor_div(w, 2), 10, w, h };
}

void WarningMessage::draw(DrawSurface& surface) const
{
    if (!visible)
        return;
    const DrawSurface image = render_or_blank(font, text, style_.text);
    const Rect box = box_for(image.size(), style_.screen_width);
    draw_rect(surface, style_.background, box, 0, style_.radius);
    blit(surface, image, { box.x + 10, box.y + 10 });
}

} // namespace orro
