#include "screens/list_screen.hpp"

namespace orro {

Key route_list_event(ScrollableList& list, std::optional<std::size_t>& selected, const InputEvent& event)
{
    list.handle_event(event);
    // A tap chose a row: the list called the screen's callback, and the screen answers as for Enter.
    if (list.take_tap())
        return Key::Enter;
    // A page, an end or a letter moved the list's selection: the screen's follows, as after Down and Up.
    if (list.take_jump()) {
        selected = list.selected_index;
        return Key::None;
    }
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
        // A finger scrolls freely: the view is not pulled back to the selection.
        if (!list.touch)
            list._ensure_visible();
    }
}

void draw_row_mark(DrawSurface& target, const ScrollableList& list,
    const std::optional<std::size_t>& selected, std::size_t row, Rect row_rect, Color color)
{
    if (selected == row)
        draw_rect(target, color, row_rect, ScrollableList::OUTLINE_WIDTH, ScrollableList::CORNER_RADIUS);
    else if (row_is_filled(list, selected, row))
        draw_rect(target, color, row_rect, 0, ScrollableList::CORNER_RADIUS);
}

} // namespace orro
