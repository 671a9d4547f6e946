#include "screens/group_selector.hpp"

#include "base/fingerprint.hpp"
#include "screens/list_screen.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace orro {

TrackList TrackGroups::tracks(std::size_t group) const
{
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(starts_[group]);
    return TrackList(first, members_.begin() + static_cast<std::ptrdiff_t>(end_of(group)));
}

TrackList TrackGroups::at(std::string_view name) const
{
    const auto it = std::lower_bound(names_.begin(), names_.end(), name);
    if (it == names_.end() || *it != name) {
        std::string what = "no group named ";
        what += name;
        throw std::out_of_range(what);
    }
    return tracks(static_cast<std::size_t>(it - names_.begin()));
}

namespace {

// The grouping, with group numbers and track places of type Index: 32 bits for any list that fits them, so
// that the working tables of a 100,000-track list take half the room.
template <typename Index> TrackGroups group_tracks_as(const TrackList& tracks, const Grouping& grouping)
{
    const auto name_of = [&](const Track& t) {
        const std::string_view value = (t.*grouping.field)();
        return value.empty() ? grouping.unknown_name : value;
    };
    // Each track's group, the groups numbered in the order they first appear and each named by the text of
    // its first track. They are found by their text in an open-addressing table of group numbers (one block
    // with at least twice as many slots as tracks, so probes stay short).
    constexpr Index NONE = std::numeric_limits<Index>::max();
    std::size_t slots = 16;
    while (slots < 2 * tracks.size())
        slots *= 2;
    std::vector<Index> table(slots, NONE);
    std::vector<std::string_view> first_names;
    std::vector<std::size_t> counts;
    std::vector<Index> group_of(tracks.size(), NONE);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i])
            continue;
        const std::string_view name = name_of(*tracks[i]);
        std::size_t slot = std::hash<std::string_view> {}(name) & (slots - 1);
        // The names of one scan are each one copy in its store: the same place is the same name, and the
        // texts are compared only when the places differ.
        while (table[slot] != NONE && first_names[table[slot]].data() != name.data()
            && first_names[table[slot]] != name)
            slot = (slot + 1) & (slots - 1);
        if (table[slot] == NONE) {
            table[slot] = static_cast<Index>(first_names.size());
            first_names.push_back(name);
            counts.push_back(0);
        }
        group_of[i] = table[slot];
        ++counts[table[slot]];
    }
    table = {};

    // The groups in the order of their names, each given its run of the shared list; then every track goes to
    // the next place of its group's run, so each run keeps the list's order.
    std::vector<std::size_t> order(first_names.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    std::sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return first_names[a] < first_names[b]; });
    std::vector<std::string_view> names;
    names.reserve(order.size());
    std::vector<std::size_t> starts;
    starts.reserve(order.size());
    std::vector<std::size_t> next_place(order.size());
    std::size_t place = 0;
    for (const std::size_t g : order) {
        names.push_back(first_names[g]);
        starts.push_back(place);
        next_place[g] = place;
        place += counts[g];
    }
    std::vector<const Track*> members(place);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (group_of[i] != NONE)
            members[next_place[group_of[i]]++] = tracks[i];
    }
    return TrackGroups(std::move(members), std::move(names), std::move(starts));
}

} // namespace

TrackGroups group_tracks(const TrackList& tracks, const Grouping& grouping)
{
    // Group numbers stay below the number of tracks, and one value is kept for "none".
    if (tracks.size() < std::numeric_limits<std::uint32_t>::max())
        return group_tracks_as<std::uint32_t>(tracks, grouping);
    return group_tracks_as<std::size_t>(tracks, grouping);
}

GroupSelector::GroupSelector(const Grouping& grouping, const TrackList& tracks, const FontSet& fonts,
    const Palette& colors, DrawSurface& screen_, Rect area, int line_height_, Touch touch)
    : GroupSelector(
        grouping, group_tracks(tracks, grouping), fonts, colors, screen_, area, line_height_, touch)
{
}

GroupSelector::GroupSelector(const Grouping& grouping, TrackGroups groups_, const FontSet& fonts,
    const Palette& colors, DrawSurface& screen_, Rect area, int line_height_, Touch touch)
    : screen(screen_)
    , font(fonts.item)
    , text_color(colors.text_dark)
    , sel_color(colors.accent)
    , bg_color(colors.list_background)
    , rect(area)
    , line_height(std::max(line_height_, 1))
    , groups(std::move(groups_))
    , names(groups.names())
    , list(ListItems(names.size(), [this](std::size_t i) -> std::string_view { return groups.name(i); }),
          rect, font, line_height, text_color, bg_color, sel_color,
          [this](const std::string& name) { on_select(name); })
    , grouping_(grouping)
    , texts_(texts_to_keep(rect, line_height))
{
    if (touch == Touch::On) {
        list.set_touch(touch_strip(screen.width(), rect), ScrollableList::StripLabel::Letter);
        back.emplace(BackControlStyle { sel_color, STRIP_LABEL });
    }
}

void GroupSelector::on_select(const std::string& name)
{
    // The row chosen (the list's selection at the choice), which tells apart two groups shown with the same
    // name.
    if (list.selected_index < list.items.size() && list.items[list.selected_index] == name) {
        selected_index = list.selected_index;
        return;
    }
    // The rows are sorted and every name is there once.
    const auto it = std::lower_bound(list.items.begin(), list.items.end(), name);
    if (it != list.items.end() && *it == name)
        selected_index = static_cast<std::size_t>(it - list.items.begin());
}

ScreenResult GroupSelector::handle_event(const InputEvent& event)
{
    if (back && back->pressed(event))
        return result::Back {};
    return answer_list_event(list, selected_index, event, names.size(),
        [this](std::size_t i) { return grouping_.answer(groups.tracks(i)); });
}

void GroupSelector::update()
{
    list.update();
    follow_selection(list, selected_index);
}

std::optional<std::uint64_t> GroupSelector::look() const
{
    return Fingerprint().add(list.look()).add(selected_index).value();
}

void GroupSelector::draw()
{
    texts_.new_frame(); // the page's texts stay rendered, however long they are
    const Rect saved_clip = screen.clip();
    screen.set_clip(std::nullopt);
    fill(screen, BACKGROUND);
    screen.set_clip(rect);
    // A name runs on under the count to the area's edge: rows have no clip of their own.
    for_each_shown_row(rect, line_height, list.offset_y, names.size(), [&](std::size_t i, int y) {
        const Rect row { rect.x, y, rect.w, line_height };
        draw_row_mark(screen, list, selected_index, i, row, sel_color);
        // The count, which a long name runs under, is blended over it.
        const Color under = row_is_filled(list, selected_index, i) ? sel_color : BACKGROUND;
        draw_row_text(screen, texts_, font, names[i], text_color, under, row, [&](const DrawSurface& name) {
            return Point { rect.x + NAME_INSET, y + floor_div(line_height - name.height(), 2) };
        });
        const DrawSurface& count = texts_.get(font, std::to_string(groups.count(i)), text_color);
        blit(screen, count,
            { rect.right() - COUNT_FROM_RIGHT, y + floor_div(line_height - count.height(), 2) });
    });
    screen.set_clip(saved_clip);
    if (back) {
        list.draw_touch(screen, STRIP_TRACK, sel_color, STRIP_LABEL);
        back->draw(screen);
    }
}

} // namespace orro
