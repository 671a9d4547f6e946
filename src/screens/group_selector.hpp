// The screen that the album and artist screens share: the tracks grouped by one of their texts, one row per
// group with its number of tracks; choosing a row answers the group's tracks.
#pragma once

#include "library/track.hpp"
#include "screens/screen.hpp"
#include "ui_elements/back_control.hpp"
#include "ui_elements/scrollable_list.hpp"
#include "ui_elements/text_cache.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orro {

// The tracks grouped by name, sorted by name. Texts order their characters as unsigned bytes, so the UTF-8
// names are in code point order: upper-case letters before lower-case ones, a name before the longer names
// that begin with it. A group's name is a view of the tracks' own text: no copy of it is made. All the groups
// share one list that holds every grouped track once, group after group, each group's tracks in list order.
class TrackGroups {
public:
    TrackGroups() = default;
    // `names` in order, and where each group's run of `members` begins: group g holds the members from
    // starts[g] up to starts[g + 1] (or the end of `members` for the last group).
    TrackGroups(std::vector<const Track*> members, std::vector<std::string_view> names,
        std::vector<std::size_t> starts)
        : members_(std::move(members))
        , names_(std::move(names))
        , starts_(std::move(starts))
    {
    }

    std::size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }
    std::string_view name(std::size_t group) const { return names_[group]; }
    // Every group's name, in order.
    const std::vector<std::string_view>& names() const { return names_; }
    std::size_t count(std::size_t group) const { return end_of(group) - starts_[group]; }
    // A list of the group's tracks, made when asked for.
    TrackList tracks(std::size_t group) const;
    // The tracks of the group of that name; raises std::out_of_range when there is none.
    TrackList at(std::string_view name) const;

    // Walks the groups in name order as (name, tracks) pairs, each list made as it is reached.
    class const_iterator {
    public:
        const_iterator(const TrackGroups* groups, std::size_t i)
            : groups_(groups)
            , i_(i)
        {
        }
        std::pair<std::string_view, TrackList> operator*() const
        {
            return { groups_->name(i_), groups_->tracks(i_) };
        }
        const_iterator& operator++() { return ++i_, *this; }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const TrackGroups* groups_;
        std::size_t i_;
    };
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, names_.size() }; }

private:
    std::size_t end_of(std::size_t group) const
    {
        return group + 1 < starts_.size() ? starts_[group + 1] : members_.size();
    }

    // One name and one start per group (16 bytes), one pointer per track.
    std::vector<const Track*> members_;
    std::vector<std::string_view> names_;
    std::vector<std::size_t> starts_;
};

// What one kind of group screen takes from a track, calls a group without a name, and answers.
struct Grouping {
    std::string_view (Track::*field)() const;
    std::string_view unknown_name; // a text that outlives every screen (a literal)
    ScreenResult (*answer)(TrackList tracks);
};

// Each track, in list order, joins the group named by its field; an empty field gives the unknown name.
// Names are compared as exact texts.
TrackGroups group_tracks(const TrackList& tracks, const Grouping& grouping);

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
        const Palette& colors, DrawSurface& screen, Rect area, int line_height, Touch touch = Touch::Off);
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
