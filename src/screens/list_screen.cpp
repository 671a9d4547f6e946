#include "screens/list_screen.hpp"

namespace orro {

namespace {
constexpr int RADIUS = 4;
constexpr int OUTLINE = 2;
} // namespace

Key route_list_event(ScrollableList& list, std::optional<std::size_t>& selected, const InputEvent& event)
{
    list.handle_event(event);
    if (event.kind != InputEvent::Kind::KeyPress)
        return Key::None;
    switch (event.key) {
    case Key::Down:
    case Key::Up:
        selected = list.selected_index;
        return Key::None;
    case Key::Enter:
    case Key::Escape:
        return event.key;
    default:
        return Key::None;
    }
}

void follow_selection(ScrollableList& list, const std::optional<std::size_t>& selected)
{
    if (selected) {
        list.selected_index = *selected;
        list._ensure_visible();
    }
}

void draw_row_mark(DrawSurface& target, const ScrollableList& list,
    const std::optional<std::size_t>& selected, std::size_t row, Rect row_rect, Color color)
{
    if (selected == row)
        draw_rect(target, color, row_rect, OUTLINE, RADIUS);
    else if (list.enabled && list.hover_index == row)
        draw_rect(target, color, row_rect, 0, RADIUS);
}

} // namespace orro
