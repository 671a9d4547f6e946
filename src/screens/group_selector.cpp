#include "screens/group_selector.hpp"

#include "screens/list_screen.hpp"

#include <algorithm>

namespace orro {

namespace {

std::vector<SharedText> names_of(const TrackGroups& groups)
{
    std::vector<SharedText> names;
    names.reserve(groups.size());
    for (const auto& [name, tracks] : groups)
        names.push_back(name);
    return names;
}

} // namespace

TrackGroups group_tracks(const TrackList& tracks, const Grouping& grouping)
{
    TrackGroups groups;
    for (const Track* t : tracks) {
        if (!t)
            continue;
        const SharedText& value = t->*grouping.field;
        groups[value.empty() ? grouping.unknown_name : value].push_back(t);
    }
    // The lists stay as long as the screen: none keeps the spare room of its growth.
    for (auto& [name, members] : groups)
        members.shrink_to_fit();
    return groups;
}

GroupSelector::GroupSelector(const Grouping& grouping, const TrackList& tracks, const FontSet& fonts,
    const Palette& colors, DrawSurface& screen_, Rect area, int line_height_)
    : screen(screen_)
    , font(fonts.item)
    , text_color(colors.text_dark)
    , sel_color(colors.accent)
    , bg_color(colors.list_background)
    , rect(area)
    , line_height(std::max(line_height_, 1))
    , groups(group_tracks(tracks, grouping))
    , names(names_of(groups))
    , list(ListItems(names.size(), [this](std::size_t i) -> const std::string& { return names[i].str(); }),
          rect, font, line_height, text_color, bg_color, sel_color,
          [this](const std::string& name) { on_select(name); })
    , grouping_(grouping)
{
}

void GroupSelector::on_select(const std::string& name)
{
    // The rows are sorted and every name is there once.
    const auto it = std::lower_bound(list.items.begin(), list.items.end(), name);
    if (it != list.items.end() && *it == name)
        selected_index = static_cast<std::size_t>(it - list.items.begin());
}

ScreenResult GroupSelector::handle_event(const InputEvent& event)
{
    return answer_list_event(list, selected_index, event, names.size(),
        [this](std::size_t i) { return grouping_.answer(groups.at(names[i])); });
}

void GroupSelector::update()
{
    list.update();
    follow_selection(list, selected_index);
}

void GroupSelector::draw()
{
    const Rect saved_clip = screen.clip();
    screen.set_clip(std::nullopt);
    fill(screen, BACKGROUND);
    screen.set_clip(rect);
    // A name runs on under the count to the area's edge: rows have no clip of their own.
    for_each_shown_row(rect, line_height, list.offset_y, names.size(), [&](std::size_t i, int y) {
        draw_row_mark(screen, list, selected_index, i, { rect.x, y, rect.w, line_height }, sel_color);
        const DrawSurface& name = texts_.get(font, names[i], text_color);
        blit(screen, name, { rect.x + NAME_INSET, y + floor_div(line_height - name.height(), 2) });
        const DrawSurface& count = texts_.get(font, std::to_string(groups.at(names[i]).size()), text_color);
        blit(screen, count,
            { rect.right() - COUNT_FROM_RIGHT, y + floor_div(line_height - count.height(), 2) });
    });
    screen.set_clip(saved_clip);
}

} // namespace orro
