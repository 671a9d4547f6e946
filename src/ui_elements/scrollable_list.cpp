#include "ui_elements/scrollable_list.hpp"

#include <algorithm>
#include <climits>

namespace orro {

namespace {

int clamp_to_int(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

ScrollableList::ScrollableList(ListItems items_, Rect rect_, const Font& font_, int line_height,
    Color text_color_, Color bg_color_, Color sel_color_, Callback callback_, Icons icons_, Point icon_size_,
    int icon_padding_)
    : items(std::move(items_))
    , rect(rect_)
    , font(font_)
    , line_h(std::max(line_height, 1))
    , text_color(text_color_)
    , bg_color(bg_color_)
    , sel_color(sel_color_)
    , callback(std::move(callback_))
    , icons(std::move(icons_))
    , icon_size(icon_size_)
    , icon_padding(icon_padding_)
{
    if (icons.empty())
        icons.resize(items.size());
    const long long content = static_cast<long long>(items.size()) * line_h;
    max_offset = clamp_to_int(std::max(0LL, content - rect.h));
}

void ScrollableList::set_enabled(bool flag)
{
    enabled = flag;
    if (!flag)
        hover_index.reset();
}

void ScrollableList::clamp_offset(long long offset)
{
    offset_y = clamp_to_int(std::max(0LL, std::min(offset, static_cast<long long>(max_offset))));
}

void ScrollableList::_ensure_visible()
{
    const long long top = static_cast<long long>(std::min<std::size_t>(selected_index, INT_MAX)) * line_h;
    const long long bottom = top + line_h;
    long long offset = offset_y;
    if (top < offset)
        offset = top;
    else if (bottom > offset + rect.h)
        offset = bottom - rect.h;
    clamp_offset(offset);
}

std::optional<std::size_t> ScrollableList::row_at(Point p) const
{
    if (!rect.contains(p))
        return std::nullopt;
    const long long row = (static_cast<long long>(p.y) - rect.y + offset_y) / line_h;
    if (row < 0 || static_cast<unsigned long long>(row) >= items.size())
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

void ScrollableList::handle_event(const InputEvent& event)
{
    if (!enabled)
        return;
    switch (event.kind) {
    case InputEvent::Kind::ButtonPress:
        // Any button: the wheel never arrives here, it is an event of its own.
        if (const auto row = row_at(event.pos)) {
            selected_index = *row;
            _ensure_visible();
            if (callback)
                callback(items[*row]);
        }
        break;
    case InputEvent::Kind::Wheel:
        clamp_offset(static_cast<long long>(offset_y) - static_cast<long long>(event.wheel) * line_h);
        break;
    case InputEvent::Kind::KeyPress:
        if (event.key == Key::Down) {
            if (selected_index + 1 < items.size()) {
                ++selected_index;
                _ensure_visible();
            }
        } else if (event.key == Key::Up) {
            if (selected_index > 0) {
                --selected_index;
                _ensure_visible();
            }
        } else if (event.key == Key::Enter || event.key == Key::KeypadEnter) {
            if (selected_index < items.size() && callback)
                callback(items[selected_index]);
        }
        break;
    default:
        break;
    }
}

void ScrollableList::update()
{
    if (!enabled)
        return;
    hover_index = row_at(pointer_position());
}

void ScrollableList::draw(DrawSurface& surface)
{
    texts_.new_frame(); // the page's texts stay rendered, however long they are
    draw_rect(surface, bg_color, rect, 0, CORNER_RADIUS);
    const Rect saved_clip = surface.clip();
    surface.set_clip(rect);

    scaled_icons_.resize(icons.size());
    const bool show_icons = icon_size.x > 0 && icon_size.y > 0;

    // Every row has its place, but only rows that can leave a pixel inside the area are drawn: a row's text
    // or picture reaches at most `reach` pixels beyond its band.
    const int reach = std::max({ font.height() + 2, show_icons ? icon_size.y : 0, line_h });
    const std::size_t first = static_cast<std::size_t>(std::max(0, offset_y - reach) / line_h);
    for (std::size_t i = first; i < items.size(); ++i) {
        const long long y_long
            = static_cast<long long>(rect.y) + static_cast<long long>(i) * line_h - offset_y;
        if (y_long - reach >= rect.bottom())
            break;
        const int y = static_cast<int>(y_long);
        const Rect row { rect.x, y, rect.w, line_h };
        if (enabled && hover_index == i)
            draw_rect(surface, sel_color, row, 0, CORNER_RADIUS);

        const DrawSurface& text = texts_.get(font, items[i], text_color);
        blit(surface, text, { rect.x + TEXT_INSET, y + floor_div(line_h - text.height(), 2) });

        if (show_icons && i < icons.size() && icons[i] && icons[i]->valid()) {
            ScaledIcon& scaled = scaled_icons_[i];
            if (scaled.source != icons[i]->id() || scaled.image.size() != icon_size) {
                scaled.image = smooth_scale(*icons[i], icon_size.x, icon_size.y);
                scaled.source = icons[i]->id();
            }
            blit(surface, scaled.image,
                { rect.right() - icon_size.x - icon_padding, y + floor_div(line_h - icon_size.y, 2) });
        }

        if (i == selected_index)
            draw_rect(surface, sel_color, row, OUTLINE_WIDTH, CORNER_RADIUS);
    }
    surface.set_clip(saved_clip);
}

} // namespace orro
