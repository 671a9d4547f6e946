/*
 * Pointer events set a hover flag or run the callback, and drawing only reads that flag, so a
 * motion shows at the next draw.
 */
#include "ui_elements/button.hpp"

#include "ui_elements/widget_support.hpp"

#include <utility>

namespace orro {

Button::Button(std::string text_, Rect rect_, const ButtonStyle& style, Callback callback_)
    : text(std::move(text_))
    , rect(rect_)
    , callback(std::move(callback_))
    , font(ui::open_font(style.font))
    , style_(style)
{
}

Button::Button(std::string text_, Rect rect_, Font font_, Callback callback_)
    : text(std::move(text_))
    , rect(rect_)
    , callback(std::move(callback_))
    , font(std::move(font_))
{
}

void Button::handle_event(const InputEvent& event)
{
    if (event.kind == InputEvent::Kind::Motion) {
        // A press leaves this as it was, so a button appearing under a still pointer stays unlit
        // until a motion arrives.
        hovered = rect.contains(event.pos);
    } else if (event.is_press(1) && rect.contains(event.pos)) {
        // Calling an empty `std::function` throws `std::bad_function_call`.
        if (callback)
            callback();
    }
}

void Button::draw(DrawSurface& surface) const
{
    draw_rect(surface, hovered ? style_.hover_fill : style_.fill, rect, 0, style_.radius);
    ui::blit_centered(surface, render_or_blank(font, text, style_.text), rect.center());
}

} // namespace orro
