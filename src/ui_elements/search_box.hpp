// The one-line text entry box: a press inside gives it the focus, a press anywhere else takes it away; with
// the focus it edits its text (typed characters, Backspace, Delete, Left, Right), hands the text to the
// owner's callback on Return, and shows a blinking cursor. An empty box shows its placeholder in a paler
// colour.
//
// The text is held as Unicode code points, so positions count characters; it comes in and goes out as UTF-8.
// Its look is a `SearchBoxStyle` that the owner hands in (built once by `search_box_style` in
// widget_styles.hpp).
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/widget_support.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace orro {

struct SearchBoxStyle {
    FontSpec font;
    Color fill;
    Color border_active; // with the focus
    Color border_inactive;
    Color text; // the typed text and the cursor
    Color placeholder;
    int radius = 6;
};

class SearchBox {
public:
    using Callback = std::function<void(const std::string&)>;

    SearchBox(Rect rect, const SearchBoxStyle& style, std::string placeholder = {}, Callback callback = {});

    // A press of any button sets the focus from its position (a wheel event is not a press and leaves the
    // focus alone). With the focus, keys edit the text; Return calls the callback with it.
    void handle_event(const InputEvent& event);
    // Flips the cursor's blink phase when more than half a second has passed since the last flip.
    void update();
    void draw(DrawSurface& surface) const;

    // The text as UTF-8.
    [[nodiscard]] std::string text_utf8() const;
    // Where the cursor is drawn: rect x + 8 + where the caret stands in the drawn text (Font::caret_x): the
    // width of the text before the cursor, and for right-to-left text the far edge of the character before
    // the cursor in its direction (at the text's logical end, its left edge).
    [[nodiscard]] int cursor_x() const;

    Rect rect;
    std::string placeholder;
    Callback callback;
    Font font;
    std::u32string text;
    bool active = false;
    bool cursor_visible = true;
    double last_toggle = 0.0;
    std::size_t cursor_pos = 0;
    // The most characters the text holds (0: no limit, as the toolkit's box has by default). Typing at the
    // limit, or a paste past it, keeps what fits.
    std::size_t max_length = 0;

private:
    SearchBoxStyle style_;
};

} // namespace orro
