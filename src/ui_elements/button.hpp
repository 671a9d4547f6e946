// The push button: a rounded rectangle with a centred label that takes its hover fill while the pointer rests
// over it and calls its owner's callback on a left press inside it.
//
// Its look is a `ButtonStyle` that the owner hands in (built once by `button_style` in widget_styles.hpp).
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/widget_support.hpp"

#include <functional>
#include <string>

namespace orro {

struct ButtonStyle {
    FontSpec font;
    Color fill;
    Color hover_fill; // while the pointer rests over the button
    Color text;
    int radius = 0;
};

class Button {
public:
    using Callback = std::function<void()>;

    Button(std::string text, Rect rect, const ButtonStyle& style, Callback callback);
    virtual ~Button() = default;
    Button(Button&&) = default;
    Button& operator=(Button&&) = default;
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    // Motion sets `hovered` from the position (half-open); a press of button 1 inside `rect` calls
    // `callback`. Every other event is ignored.
    void handle_event(const InputEvent& event);
    virtual void draw(DrawSurface& surface) const;

    std::string text;
    Rect rect;
    Callback callback;
    Font font;
    bool hovered = false;

protected:
    // For a widget that is a button by its input but draws itself (its look is its own): its font, no style.
    Button(std::string text, Rect rect, Font font, Callback callback);

private:
    ButtonStyle style_;
};

} // namespace orro
