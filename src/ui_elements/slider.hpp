// The slider: a rounded bar filled from its left end up to a knob that stands at the place of the value
// between a minimum and a maximum. Dragging the knob with the left button changes the value; each change is
// reported to the owner's callback.
//
// A slider whose range is empty (min_val >= max_val) or whose bar has no width cannot place a value: its knob
// stands at rect x and dragging leaves the value as it is (no division by zero, no callback). Its look is a
// `SliderStyle` that the owner hands in (built once by `slider_style` in widget_styles.hpp).
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"

#include <functional>

namespace orro {

struct SliderStyle {
    Color bar;
    Color fill; // the bar up to the knob
    Color knob;
    Color knob_active; // while dragged
    int bar_radius = 4;
    int knob_radius = 6;
};

class Slider {
public:
    using Callback = std::function<void(double)>;

    Slider(Rect rect, const SliderStyle& style, double min_val, double max_val, double init_val,
        Callback callback = {});

    // Places the knob for the current value.
    void _update_knob_x();
    // A left press on the knob starts dragging, a left release anywhere ends it; motion while dragging sets
    // the value from the pointer's x.
    void handle_event(const InputEvent& event);
    void draw(DrawSurface& surface) const;

    Rect rect;
    double min_val = 0.0;
    double max_val = 1.0;
    Callback callback;
    int knob_w = 12;
    int knob_h = 0;
    double value = 0.0;
    int knob_x = 0;
    Rect knob_rect;
    bool dragging = false;
    Color slider_bg;
    Color slider_fill;
    Color knob_col;
    Color knob_active;
    int bar_radius = 4;
    int knob_radius = 6;

private:
    bool _can_place() const { return min_val < max_val && rect.w > 0; }
};

} // namespace orro
