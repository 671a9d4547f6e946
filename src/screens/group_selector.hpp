// The screen that the album and artist screens share: the tracks grouped by one of their texts, one row per
// group with its number of tracks; choosing a row answers the group's tracks.
#pragma once

#include "library/collection.hpp"
#include "library/track.hpp"
#include "library/track_groups.hpp"
#include "screens/screen.hpp"
#include "ui_elements/back_control.hpp"
#include "ui_elements/scrollable_list.hpp"
#include "ui_elements/text_cache.hpp"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orro {

// What one kind of group screen takes from a track, calls a group without a name, and answers.
struct Grouping {
    using Kind = GroupBy::Kind;
    std::string_view (Track::*field)() const;
    std::string_view unknown_name; // a text that outlives every screen (a literal)
    ScreenResult (*answer)(TrackList tracks);
    Kind kind;

    GroupBy by() const { return { field, unknown_name, kind }; }
};

// The screen's grouping of a list (group_tracks by what it takes).
inline TrackGroups group_tracks(
    const TrackList& tracks, const Grouping& grouping, const CollectionRules& rules = {})
{
    return group_tracks(tracks, grouping.by(), rules);
}

class GroupSelector : public Screen {
public:
    static constexpr Rect DEFAULT_AREA { 16, 16, 448, 288 };
    static constexpr int DEFAULT_LINE_HEIGHT = 40;
    static constexpr Color BACKGROUND { 255, 255, 255 };
    static constexpr int NAME_INSET = 8;
    static constexpr int COUNT_FROM_RIGHT = 40;
    // The area with touch on: below the back control, and clear of the scroll strip at the right edge.
    static constexpr Rect TOUCH_AREA { 16, 52, 424, 252 };
    static constexpr Color STRIP_TRACK { 215, 215, 215 };
    static constexpr Color STRIP_LABEL { 255, 255, 255 };

    GroupSelector(const Grouping& grouping, const TrackList& tracks, const FontSet& fonts,
        const Palette& colors, DrawSurface& screen, Rect area, int line_height, Touch touch = Touch::Off,
        const CollectionRules& rules = {});
    // Over groups made elsewhere (their names sorted), answered as `grouping` says.
    GroupSelector(const Grouping& grouping, TrackGroups groups, const FontSet& fonts, const Palette& colors,
        DrawSurface& screen, Rect area, int line_height, Touch touch = Touch::Off);
    GroupSelector(const GroupSelector&) = delete;
    GroupSelector& operator=(const GroupSelector&) = delete;

    // The list's callback: selects the row of that name.
    void on_select(const std::string& name);

    // Answers nothing, BACK (Escape, or a press on the back control) or the selected group's tracks (Enter,
    // or a tap on a row).
    ScreenResult handle_event(const InputEvent& event) override;
    // Hover, and once the screen has a selection, keeps the list on it and the view showing it.
    void update() override;
    void cancel_gesture() override { list.cancel_gesture(); }
    void draw() override;
    std::optional<std::uint64_t> look() const override;
    bool covers_window() const override { return true; }

    DrawSurface& screen;
    const Font& font;
    Color text_color; // the palette's text colour for white
    Color sel_color;
    Color bg_color;
    Rect rect;
    int line_height;
    TrackGroups groups;
    const std::vector<std::string_view>& names; // the groups' own names, sorted; one row per name
    ScrollableList list;
    std::optional<std::size_t> selected_index;
    std::optional<BackControl> back; // with touch on

private:
    Grouping grouping_;
    TextCache texts_;
};

} // namespace orro
