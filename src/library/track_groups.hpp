// Tracks grouped by one of their texts, as the album and artist screens and orro-scan show them: the groups
// in their order, each with its tracks; by exact texts in code point order, or by the collection's rules.
#pragma once

#include "library/collection.hpp"
#include "library/track.hpp"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orro {

// What a grouping takes from a track and calls a group without a name.
struct GroupBy {
    // Albums and artists are regrouped by the collection's rules; other groups (playlists) never are.
    enum class Kind { Album, Artist, Other };
    std::string_view (Track::*field)() const;
    std::string_view unknown_name; // a text that outlives every group (a literal)
    Kind kind;

    // The track's text that this grouping takes, or the unknown name where it is empty.
    std::string_view name_of(const Track& t) const
    {
        const std::string_view value = (t.*field)();
        return value.empty() ? unknown_name : value;
    }
};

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
    // The same with names that the groups hold themselves (`names` may view the texts of `owned`, which keep
    // their places when the groups are moved).
    TrackGroups(std::vector<const Track*> members, std::vector<std::string_view> names,
        std::vector<std::size_t> starts, std::deque<std::string> owned)
        : members_(std::move(members))
        , names_(std::move(names))
        , starts_(std::move(starts))
        , owned_(std::move(owned))
    {
    }
    TrackGroups(TrackGroups&&) = default;
    TrackGroups& operator=(TrackGroups&&) = default;

    std::size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }
    std::string_view name(std::size_t group) const { return names_[group]; }
    // Every group's name, in order.
    const std::vector<std::string_view>& names() const { return names_; }
    std::size_t count(std::size_t group) const { return end_of(group) - starts_[group]; }
    // A list of the group's tracks, made when asked for.
    TrackList tracks(std::size_t group) const;
    // The tracks of the first group of that name; raises std::out_of_range when there is none.
    TrackList at(std::string_view name) const;
    // Each group's tracks put in the order of their tags (order_by_tags).
    void order_by_tags();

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
    std::deque<std::string> owned_; // names made for the rows (an album shown with its album artist)
};

// Each track, in list order, joins the group named by its field; an empty field gives the unknown name.
// Names are compared as exact texts and sorted by code point. With the rules' grouping by album artist, an
// album is the pair (album artist, album), an artist group is an album artist's, and names are compared and
// sorted folded: see group_by_album_artist. With the rules' tag order, each group is then ordered by its
// tags.
TrackGroups group_tracks(const TrackList& tracks, const GroupBy& by, const CollectionRules& rules = {});

// The grouping by album artist (grouping_album_artist gives a track's). Albums: one group per folded (album
// artist, album) pair, named by its first track's album; where two groups would show one folded name, each
// row shows "album (album artist)". Artists: one group per folded album artist, and a track whose own artist
// folds to another name is also in that artist's group, so that a compilation's track artists find their
// songs under their own names as well as under "Various Artists". Groups sorted by their folded names (then
// by album artist), ties by code point; each group's tracks in list order.
TrackGroups group_by_album_artist(const TrackList& tracks, const GroupBy& by);

} // namespace orro
