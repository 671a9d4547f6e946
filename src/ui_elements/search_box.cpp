#include "ui_elements/search_box.hpp"

#include "base/utf8.hpp"
#include "ui_elements/widget_support.hpp"

#include <algorithm>
#include <utility>

namespace orro {

namespace {

// The blink period is compared with a little slack, so that a clock stepped in 50 ms hops (whose real-number
// sums are not exact) does not flip at exactly half a second.
constexpr double BLINK_SECONDS = 0.5;
constexpr double CLOCK_SLACK = 1e-6;

} // namespace

SearchBox::SearchBox(Rect rect_, const SearchBoxStyle& style, std::string placeholder_, Callback callback_)
    : rect(rect_)
    , placeholder(std::move(placeholder_))
    , callback(std::move(callback_))
    , font(ui::open_font(style.font))
    , last_toggle(clock().wall_time())
    , style_(style)
{
}

void SearchBox::handle_event(const InputEvent& event)
{
    if (event.kind == InputEvent::Kind::ButtonPress)
        active = rect.contains(event.pos);
    if (!active || event.kind != InputEvent::Kind::KeyPress)
        return;
    // The cursor moves and deletes by graphemes (a letter with its marks, an emoji sequence, a flag), in the
    // text's logical order whatever its direction.
    cursor_pos = std::min(cursor_pos, text.size());
    switch (event.key) {
    case Key::Backspace:
        if (cursor_pos > 0) {
            const std::size_t start = utf8::grapheme_start(text, cursor_pos);
            text.erase(start, cursor_pos - start);
            cursor_pos = start;
        }
        return;
    case Key::Delete:
        if (cursor_pos < text.size())
            text.erase(cursor_pos, utf8::grapheme_end(text, cursor_pos) - cursor_pos);
        return;
    case Key::Enter:
        if (callback)
            callback(text_utf8());
        return;
    case Key::Left:
        cursor_pos = cursor_pos > 0 ? utf8::grapheme_start(text, cursor_pos) : 0;
        return;
    case Key::Right:
        cursor_pos = cursor_pos < text.size() ? utf8::grapheme_end(text, cursor_pos) : text.size();
        return;
    default:
        break;
    }
    // Any other key: what it typed. Normally one character; a text of several (an input method's) goes in
    // whole when every character of it is printable, and invalid UTF-8 is refused.
    bool valid = false;
    std::u32string typed = utf8::decode(event.text, &valid);
    if (typed.empty() || !valid || !std::all_of(typed.begin(), typed.end(), utf8::is_printable))
        return;
    if (max_length > 0)
        typed.resize(std::min(typed.size(), max_length - std::min(max_length, text.size())));
    text.insert(cursor_pos, typed);
    cursor_pos += typed.size();
}

void SearchBox::update()
{
    const double now = clock().wall_time();
    if (now - last_toggle > BLINK_SECONDS + CLOCK_SLACK) {
        cursor_visible = !cursor_visible;
        // Restarts from now rather than adding a period, so a long gap between updates causes one
        // flip, not a burst of them.
        last_toggle = now;
    }
}

std::string SearchBox::text_utf8() const
{
    return utf8::encode(text);
}

int SearchBox::cursor_x() const
{
    const std::size_t n = std::min(cursor_pos, text.size());
    return rect.x + 8 + font.caret_x(text_utf8(), n);
}

void SearchBox::draw(DrawSurface& surface) const
{
    const SearchBoxStyle& p = style_;
    draw_rect(surface, p.fill, rect, 0, p.radius);
    draw_rect(surface, active ? p.border_active : p.border_inactive, rect, 2, p.radius);

    const DrawSurface shown = text.empty() ? render_or_blank(font, placeholder, p.placeholder)
                                           : render_or_blank(font, text_utf8(), p.text);
    blit(surface, shown, { rect.x + 8, rect.y + floor_div(rect.h - shown.height(), 2) });

    if (active && cursor_visible) {
        const int cx = cursor_x();
        const int font_height = font.height();
        const int top = rect.y + floor_div(rect.h - font_height, 2);
        draw_line(surface, p.text, { cx, top }, { cx, top + font_height }, 2);
    }
}

} // namespace orro
