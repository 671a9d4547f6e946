// The push button: a rounded rectangle with a centred label that takes its hover fill while the pointer rests
// over it and calls its owner's callback on a left press inside it.
//
// Configuration: `font.name` and `font.size` are read when the button is built; `colors.button`,
// `colors.button_hover`, `radius.button` and `colors.text_light` are required and read at every draw. A
// required key that is absent raises ConfigError naming the key from the draw that needs it.
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"

#include <functional>
#include <string>

namespace orro {

class Button {
public:
    using Callback = std::function<void()>;

    Button(std::string text, Rect rect, Callback callback);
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
};

} // namespace orro
