/*
 * Sorts tracks into groups by one text field and shows the group names as a selectable list with
 * track counts. group_tracks lays all members out in one array, group after group, and each group
 * records its stretch of it. Groups are sorted by name, and a row's index is also its group's
 * index, so the selection leads straight to the tracks that Enter answers with.
 */
#include "group_selector.hpp"

#include "list_screen.hpp"

#include <algorithm>
#include <stdexcept>

namespace orro {

namespace {

std::vector<SharedText> names_of(const TrackGroups& groups)
{
    std::vector<SharedText> names;
    names.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        names.push_back(groups.name(g));
    return names;
}

} // namespace

TrackList TrackGroups::tracks(std::size_t group) const
{
    // The index is not checked, so it must be below size(). A group with first 3 and count 2
    // yields members 3 and 4.
    const Group& g = groups_[group];
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(g.first);
    return TrackList(first, first + static_cast<std::ptrdiff_t>(g.count));
}

TrackList TrackGroups::at(const std::string& name) const
{
    // The binary search relies on group_tracks leaving the groups in ascending order of name. It
    // stops at the first name not below the wanted one, which may be another name, hence the check
    // after it.
    const auto it = std::lower_bound(groups_.begin(), groups_.end(), name,
        [](const Group& g, const std::string& n) { return g.name.str() < n; });
    if (it == groups_.end() || it->name != name)
        throw std::out_of_range("no group named " + name);
    return tracks(static_cast<std::size_t>(it - groups_.begin()));
}

TrackGroups group_tracks(const TrackList& tracks, const Grouping& grouping)
{
    // Returns a reference, not a copy, because the addresses of these texts are kept and compared
    // below. Tracks without a value all get the address of unknown_name and so fall together. The
    // track must not be null.
    const auto name_of = [&](std::size_t i) -> const SharedText& {
        const SharedText& value = tracks[i]->*grouping.field;
        return value.empty() ? grouping.unknown_name : value;
    };
    // The tracks by the copy of the text that names them (the scan keeps one copy of each name, so these are
    // nearly the groups already), in list order within each copy: a sort of plain numbers.
    std::vector<std::pair<const std::string*, std::size_t>> by_copy;
    by_copy.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // Null entries are left out, but `i` stays the position in `tracks`, so list order is
        // kept.
        if (tracks[i])
            by_copy.emplace_back(&name_of(i).str(), i);
    }
    std::sort(by_copy.begin(), by_copy.end());

    // Each copy's run, then the runs in the order of their texts; runs of equal texts (separate copies) make
    // one group, named by the copy of its first track.
    struct Run {
        std::size_t begin, end;
    };
    std::vector<Run> runs;
    // Entries (P,0), (P,3), (Q,1) give the runs [0,2) and [2,3).
    for (std::size_t b = 0; b < by_copy.size();) {
        std::size_t e = b + 1;
        while (e < by_copy.size() && by_copy[e].first == by_copy[b].first)
            ++e;
        runs.push_back({ b, e });
        b = e;
    }
    // Texts are compared per run here, not per track. Among equal texts the run with the earliest
    // track comes first, so the group takes its name from that track.
    std::sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) {
        const int order = by_copy[a.begin].first->compare(*by_copy[b.begin].first);
        return order != 0 ? order < 0 : by_copy[a.begin].second < by_copy[b.begin].second;
    });

    std::vector<const Track*> members;
    members.reserve(by_copy.size());
    std::vector<TrackGroups::Group> groups;
    std::vector<std::size_t> merged;
    for (std::size_t r = 0; r < runs.size();) {
        std::size_t end = r + 1;
        while (end < runs.size() && *by_copy[runs[end].begin].first == *by_copy[runs[r].begin].first)
            ++end;
        // The count is 0 until the members are appended, then becomes the growth of `members`:
        // from 5 to 8 makes 3.
        groups.push_back({ name_of(by_copy[runs[r].begin].second), members.size(), 0 });
        // A single run is already in list order and needs no sorting.
        if (end == r + 1) {
            for (std::size_t k = runs[r].begin; k < runs[r].end; ++k)
                members.push_back(tracks[by_copy[k].second]);
        } else {
            // Runs joined end to end are not in list order: positions 0, 3 and then 1 have to
            // become 0, 1, 3.
            merged.clear();
            for (std::size_t q = r; q < end; ++q) {
                for (std::size_t k = runs[q].begin; k < runs[q].end; ++k)
                    merged.push_back(by_copy[k].second);
            }
            std::sort(merged.begin(), merged.end());
            for (const std::size_t i : merged)
                members.push_back(tracks[i]);
        }
        groups.back().count = members.size() - groups.back().first;
        r = end;
    }
    groups.shrink_to_fit();
    return TrackGroups(std::move(members), std::move(groups));
}

// `names` is built from `groups`, and `list` reads `names` and the fields before it, so the class
// has to declare them in this order. Both lambdas hold `this`, so they work only while the
// selector stays at its address. A line height below 1 is raised to 1.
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
    // A name that is not among the rows leaves the selection as it was.
    if (it != list.items.end() && *it == name)
        selected_index = static_cast<std::size_t>(it - list.items.begin());
}

ScreenResult GroupSelector::handle_event(const InputEvent& event)
{
    switch (route_list_event(list, selected_index, event)) {
    case Key::Enter:
        // Enter with nothing selected, or with an index past the rows, gives an empty result.
        if (selected_index && *selected_index < names.size())
            return grouping_.answer(groups.tracks(*selected_index));
        return {};
    case Key::Escape:
        return result::Back {};
    default:
        return {};
    }
}

void GroupSelector::update()
{
    list.update();
    follow_selection(list, selected_index);
}

void GroupSelector::draw()
{
    const Rect saved_clip = screen.clip();
    // fill keeps to the clip, so the clip is lifted to clear the whole surface, then set to the
    // list's area for the rows. The caller's clip is put back at the end.
    screen.set_clip(std::nullopt);
    fill(screen, BACKGROUND);
    screen.set_clip(rect);
    // A name runs on under the count to the area's edge: rows have no clip of their own.
    for_each_shown_row(rect, line_height, list.offset_y, names.size(), [&](std::size_t i, int y) {
        // The mark goes first so that the texts lie on top of it.
        draw_row_mark(screen, list, selected_index, i, { rect.x, y, rect.w, line_height }, sel_color);
        const DrawSurface& name = texts_.get(font, names[i], text_color);
        // Centres the text in its row: a line height of 30 and a text 21 high put it 4 pixels
        // down.
        blit(screen, name, { rect.x + NAME_INSET, y + floor_div(line_height - name.height(), 2) });
        // Fetched after the name is drawn, so the reference to the name's image need not outlast
        // this second call.
        const DrawSurface& count = texts_.get(font, std::to_string(groups.count(i)), text_color);
        blit(screen, count,
            { rect.right() - COUNT_FROM_RIGHT, y + floor_div(line_height - count.height(), 2) });
    });
    screen.set_clip(saved_clip);
}

} // namespace orro
