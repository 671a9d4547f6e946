// The Yes/No confirmation box: while shown it darkens the whole screen and draws a box in the middle with one
// line of message and the buttons "Yes" and "No". Answering hides the box, then calls the owner's callback.
//
// Its look is a `MessageBoxStyle` and, for its two buttons, a `ButtonStyle`, both handed in by the owner
// (built once by `message_box_style` and `button_style` in widget_styles.hpp).
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/button.hpp"
#include "ui_elements/widget_support.hpp"

#include <functional>
#include <string>

namespace orro {

struct MessageBoxStyle {
    FontSpec font;
    int screen_width = 480; // the darkened area, and what the box is centred in
    int screen_height = 320;
    int margin = 5; // between the two buttons
    Color box;
    int box_radius = 6;
    Color text;
};

class MessageBox {
public:
    using Callback = std::function<void()>;

    // The values that drawing uses, fixed at construction.
    struct DrawParams {
        int screen_width = 480;
        int screen_height = 320;
        Color box_color;
        int box_radius = 6;
        Color text_color;
    };

    // The buttons call back into the box, so a box stays where it was built.
    MessageBox(std::string text, const MessageBoxStyle& style, const ButtonStyle& buttons,
        Callback yes_callback, Callback no_callback);
    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    void show() { visible = true; }
    // While visible, the event goes to "Yes" and then to "No", both always. Nothing happens while hidden.
    void handle_event(const InputEvent& event);
    // Draws the darkening, the box, the message and the buttons, only while visible.
    void draw(DrawSurface& surface) const;

    // The box's rectangle on screen: ((sw - width) // 2, (sh - height) // 2, width, height), each cut to
    // whole pixels.
    [[nodiscard]] Rect box_rect() const;

    void _on_yes();
    void _on_no();

    std::string text;
    Callback yes_callback;
    Callback no_callback;
    Font font;
    bool visible = false;
    double width = 0.0;
    double height = 0.0;
    Button btn_yes;
    Button btn_no;
    DrawParams _draw_params;

private:
    struct Layout;
    MessageBox(std::string text, const MessageBoxStyle& style, const ButtonStyle& buttons,
        Callback yes_callback, Callback no_callback, const Layout& layout);
};

} // namespace orro
