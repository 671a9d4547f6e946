#include "ui_elements/button.hpp"

#include "config.hpp"
#include "ui_elements/widget_support.hpp"

#include <utility>

namespace orro {

Button::Button(std::string text_, Rect rect_, Callback callback_)
    : text(std::move(text_))
    , rect(rect_)
    , callback(std::move(callback_))
    , font(ui::widget_font())
{
}

void Button::handle_event(const InputEvent& event)
{
    if (event.kind == InputEvent::Kind::Motion) {
        hovered = rect.contains(event.pos);
    } else if (event.is_press(1) && rect.contains(event.pos)) {
        if (callback)
            callback();
    }
}

void Button::draw(DrawSurface& surface) const
{
    const ConfigDict& cfg = config();
    const Color fill
        = hovered ? cfg.require_color("colors.button_hover") : cfg.require_color("colors.button");
    const int radius = cfg.require_int32("radius.button");
    const Color text_color = cfg.require_color("colors.text_light");
    draw_rect(surface, fill, rect, 0, radius);
    ui::blit_centered(surface, ui::render_text(font, text, text_color), rect.center());
}

} // namespace orro
