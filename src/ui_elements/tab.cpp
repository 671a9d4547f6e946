#include "ui_elements/tab.hpp"

#include "ui_elements/widget_support.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace orro {

Tab::Tab(std::string name_, int index_, const TabStyle& style)
    : name(std::move(name_))
    , index(index_)
    , font(ui::open_font(style.font))
    , fill_(style.fill)
    , active_fill_(style.active_fill)
    , text_(style.text)
    , radius_(style.radius)
{
    const int margin = style.margin;
    // In 64 bits: a tab far down a long list lies far below the screen, never at a wrapped-around place.
    base_y = clamp_coord(
        std::int64_t { margin } + std::int64_t { index } * (std::int64_t { style.height } + margin));
    rect = { margin, base_y, style.width, style.height };
}

void Tab::draw(DrawSurface& surface, int y_offset, bool active) const
{
    const Rect r = rect.with_y(y_offset);
    draw_rect(surface, active ? active_fill_ : fill_, r, 0, radius_);
    ui::blit_centered(surface, render_or_blank(font, name, text_), r.center());
}

TabManager::TabManager(
    const std::vector<std::string>& tab_names, const TabStyle& tab_style, const TabPagesStyle& pages)
    : pages_(pages)
{
    tabs.reserve(tab_names.size());
    for (const std::string& name : tab_names)
        tabs.emplace_back(name, static_cast<int>(tabs.size()), tab_style);
    // A pitch of zero fits no whole number of tabs: the window then holds one.
    const int pitch = pages_.tab_height + pages_.tab_margin;
    visible_count = pitch == 0 ? 1 : std::max(1, floor_div(pages_.screen_height, pitch));
}

int TabManager::window_end() const
{
    return std::min(tab_count(), first_visible + visible_count);
}

int TabManager::tab_screen_y(int index) const
{
    // Place k of the window is where tab k stands unscrolled: margin + k * (height + margin).
    const Tab& tab = tabs.at(static_cast<std::size_t>(index));
    // at() throws std::out_of_range for a bad index, and here also when there are no tabs.
    const Tab& first = tabs.at(static_cast<std::size_t>(first_visible));
    // With margin 10, a step of 50 and first_visible 3, tab 5 lands at 10 + (260 - 160) = 110, the
    // unscrolled place of tab 2.
    return clamp_coord(std::int64_t { tabs.front().base_y } + (std::int64_t { tab.base_y } - first.base_y));
}

Rect TabManager::tab_screen_rect(int index) const
{
    return tabs.at(static_cast<std::size_t>(index)).rect.with_y(tab_screen_y(index));
}

void TabManager::_scroll(int steps)
{
    // k steps up (button 4) or down (button 5) act as k single steps, each clamped; counted in 64 bits so
    // that no step count can overflow.
    const std::int64_t first = first_visible;
    // The furthest start that still fills the window: 20 tabs with 14 visible give 6. When all
    // tabs fit it is 0, and the window cannot move down.
    const std::int64_t last_first = std::max(0, tab_count() - visible_count);
    if (steps > 0)
        first_visible = static_cast<int>(std::max<std::int64_t>(0, first - steps));
    else if (steps < 0)
        first_visible = static_cast<int>(std::min<std::int64_t>(last_first, first - std::int64_t { steps }));
}

void TabManager::handle_event(const InputEvent& event)
{
    if (event.is_press(1)) {
        // Tests only the tabs in the window, since the formula also gives places to tabs outside
        // it. With no tabs window_end() is 0, so the loop never reaches the throwing lookups.
        for (int i = first_visible; i < window_end(); ++i) {
            if (tab_screen_rect(i).contains(event.pos)) {
                active = i;
                return;
            }
        }
    } else if (event.is_press(4)) {
        _scroll(1);
    } else if (event.is_press(5)) {
        _scroll(-1);
    } else if (event.kind == InputEvent::Kind::Wheel) {
        // Away from the user is button 4 (up), towards is button 5 (down).
        _scroll(event.wheel);
    }
}

void TabManager::update_visible()
{
    // Moves by the least amount that brings the active tab in, placing it first or last in the
    // window. With 4 visible from 2 and tab 9 active, the start becomes 6 and the window holds 6
    // to 9.
    if (active < first_visible)
        first_visible = active;
    else if (active >= first_visible + visible_count)
        first_visible = active - visible_count + 1;
}

std::vector<Point> TabManager::dot_centers() const
{
    const int screen_width = pages_.screen_width;
    const int screen_height = pages_.screen_height;
    const int margin = pages_.tab_margin;
    const int r = pages_.dot_radius;
    const int s = pages_.dot_spacing;
    const int n = tab_count();
    std::vector<Point> centers;
    if (n == 0)
        return centers;
    const double total_h = static_cast<double>(n) * 2.0 * r + static_cast<double>(n - 1) * s;
    const double start_y = screen_height / 2.0 - total_h / 2.0;
    const int x = screen_width - margin - r - 5;
    centers.reserve(tabs.size());
    for (int i = 0; i < n; ++i)
        centers.push_back({ x, clamp_coord(std::trunc(start_y + i * (2.0 * r + s))) });
    return centers;
}

void TabManager::draw(DrawSurface& surface)
{
    update_visible();
    const std::vector<Point> centers = dot_centers();
    for (std::size_t i = 0; i < centers.size(); ++i)
        draw_circle(surface, static_cast<int>(i) == active ? pages_.dot_active : pages_.dot, centers[i],
            pages_.dot_radius);
}

} // namespace orro
