// The back control of a touchscreen: a small square with a left-pointing chevron in the window's top-left
// corner that a press of the left button (a finger) takes as a step back.
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"

namespace orro {

// The control's look, handed in by the screen that shows it (from its palette).
struct BackControlStyle {
    Color face;
    Color mark; // the chevron
};

class BackControl {
public:
    // The hit area: a finger's width, from the window's corner (so a press at the very edge still hits).
    static constexpr Rect HIT { 0, 0, 48, 48 };
    // What is drawn, inside the hit area.
    static constexpr Rect FACE { 6, 6, 34, 34 };
    static constexpr int FACE_RADIUS = 6;
    static constexpr int MARK_WIDTH = 3;

    explicit BackControl(const BackControlStyle& style)
        : face_(style.face)
        , mark_(style.mark)
    {
    }

    // Whether the event is a left press inside the hit area: the owner then steps back, on the press.
    bool pressed(const InputEvent& event) const { return event.is_press(1) && HIT.contains(event.pos); }
    void draw(DrawSurface& surface) const;

private:
    Color face_;
    Color mark_;
};

} // namespace orro
