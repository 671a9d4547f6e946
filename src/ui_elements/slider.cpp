/*
 * Turns pointer motion into a value and the value into a knob place. Presses are tested against
 * the cached knob_rect, and draw reads the cached knob_x, so code that changes value, rect or the
 * range directly must call _update_knob_x afterwards.
 */
#include "ui_elements/slider.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orro {

Slider::Slider(Rect rect_, const SliderStyle& style, double min_val_, double max_val_, double init_val,
    Callback callback_)
    : rect(rect_)
    , min_val(min_val_)
    , max_val(max_val_)
    , callback(std::move(callback_))
    , knob_h(rect_.h + 4)
    , value(std::max(min_val_, std::min(max_val_, init_val)))
    , slider_bg(style.bar)
    , slider_fill(style.fill)
    , knob_col(style.knob)
    , knob_active(style.knob_active)
    , bar_radius(style.bar_radius)
    , knob_radius(style.knob_radius)
{
    _update_knob_x();
}

void Slider::_update_knob_x()
{
    const double pct = _can_place() ? (value - min_val) / (max_val - min_val) : 0.0;
    const double x = rect.x + pct * rect.w;
    // A value that is not a number has no place either.
    knob_x = std::isfinite(x) ? static_cast<int>(std::trunc(x)) : rect.x;
    // Centred on knob_x and on the bar: with a bar height of 10, knob_h is 14 and the knob starts
    // 2 pixels above the bar.
    knob_rect = { knob_x - floor_div(knob_w, 2), rect.y - floor_div(knob_h - rect.h, 2), knob_w, knob_h };
}

void Slider::handle_event(const InputEvent& event)
{
    if (event.is_press(1)) {
        if (knob_rect.contains(event.pos))
            dragging = true;
    } else if (event.kind == InputEvent::Kind::ButtonRelease && event.button == 1) {
        dragging = false;
    } else if (event.kind == InputEvent::Kind::Motion && dragging && _can_place()) {
        // The grab point within the knob is not kept, so the first motion centres the knob on the
        // pointer. With rect.x 100, width 200 and range 0 to 10, x 150 gives 2.5.
        const double pct = std::clamp(static_cast<double>(event.pos.x - rect.x) / rect.w, 0.0, 1.0);
        const double new_value = min_val + pct * (max_val - min_val);
        if (new_value != value) {
            value = new_value;
            _update_knob_x();
            if (callback)
                callback(value);
        }
    }
}

void Slider::draw(DrawSurface& surface) const
{
    draw_rect(surface, slider_bg, rect, 0, bar_radius);
    draw_rect(surface, slider_fill, { rect.x, rect.y, knob_x - rect.x, rect.h }, 0, bar_radius);
    draw_rect(surface, dragging ? knob_active : knob_col, knob_rect, 0, knob_radius);
}

} // namespace orro
