/*
 * Tracks whether the pointer is over the button, runs the callback on a left press and paints the
 * button according to that state.
 */
#include "ui_elements/button.hpp"

#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "ui_elements/widget_support.hpp"

#include <utility>

namespace orro {

Button::Button(std::string text_, Rect rect_, Callback callback_)
    : text(std::move(text_))
    , rect(rect_)
    , callback(std::move(callback_))
    , font(ui::widget_font(Reader::Button))
{
}

void Button::handle_event(const InputEvent& event)
{
    if (event.kind == InputEvent::Kind::Motion) {
        // Only motion changes this flag, so the press below tests its own position and works
        // without any motion before it.
        hovered = rect.contains(event.pos);
    } else if (event.is_press(1) && rect.contains(event.pos)) {
        // Calling an empty std::function throws, so a button without a callback ignores the press.
        if (callback)
            callback();
    }
}

void Button::draw(DrawSurface& surface) const
{
    const Settings cfg(config(), Reader::Button);
    const Color fill = hovered ? cfg.colour("colors.button_hover") : cfg.colour("colors.button");
    const int radius = cfg.integer("radius.button");
    const Color text_color = cfg.colour("colors.text_light");
    draw_rect(surface, fill, rect, 0, radius);
    ui::blit_centered(surface, ui::render_text(font, text, text_color), rect.center());
}

} // namespace orro
