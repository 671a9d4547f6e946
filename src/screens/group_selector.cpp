/*
 * Runs a screen of grouped tracks around one ScrollableList. Events go to the back control first,
 * then through the list, and the row held in selected_index decides which group's tracks are
 * answered. update() pushes that row back onto the list, and draw() paints the rows itself, taking
 * the scroll offset and the hover mark from the list.
 */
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
#include <unordered_map>
#include <utility>

namespace orro {

GroupSelector::GroupSelector(const Grouping& grouping, const TrackList& tracks, const FontSet& fonts,
    const Palette& colors, DrawSurface& screen_, Rect area, int line_height_, Touch touch,
    const CollectionRules& rules)
    : GroupSelector(
        grouping, group_tracks(tracks, grouping, rules), fonts, colors, screen_, area, line_height_, touch)
{
}

// Members are initialised in the header's order: groups must be filled before names binds to it
// and before the list is built from both. A line height below 1 becomes 1, since the row walk
// divides by it.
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
    // Otherwise the first row of that name.
    const auto it = std::find(list.items.begin(), list.items.end(), name);
    // A name that no row has leaves the earlier selection as it was.
    if (it != list.items.end())
        selected_index = static_cast<std::size_t>(it - list.items.begin());
}

ScreenResult GroupSelector::handle_event(const InputEvent& event)
{
    if (back && back->pressed(event))
        return result::Back {};
    // The list handles the event before selected_index is read, so a tap's on_select has already
    // set the row answered here.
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
    // The outline follows selected_index, which is this screen's own state, so it is added beside
    // the list's fingerprint.
    return Fingerprint().add(list.look()).add(selected_index).value();
}

void GroupSelector::draw()
{
    texts_.new_frame(); // the page's texts stay rendered, however long they are
    const Rect saved_clip = screen.clip();
    screen.set_clip(std::nullopt);
    fill(screen, BACKGROUND);
    // The walk also visits rows that lie partly beyond the area; this clip cuts them at its edges.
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
        // The count's left edge is fixed: in the default area, whose right edge is 464, it starts
        // at x 424 however many digits it has.
        const DrawSurface& count = texts_.get(font, std::to_string(groups.count(i)), text_color);
        blit(screen, count,
            { rect.right() - COUNT_FROM_RIGHT, y + floor_div(line_height - count.height(), 2) });
    });
    // The scroll strip stands at the window's right edge, beyond the touch area, so the rows' clip
    // must be lifted before it is drawn.
    screen.set_clip(saved_clip);
    if (back) {
        list.draw_touch(screen, STRIP_TRACK, sel_color, STRIP_LABEL);
        back->draw(screen);
    }
}

} // namespace orro
