#include "library/track_groups.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace orro {

TrackList TrackGroups::tracks(std::size_t group) const
{
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(starts_[group]);
    return TrackList(first, members_.begin() + static_cast<std::ptrdiff_t>(end_of(group)));
}

TrackList TrackGroups::at(std::string_view name) const
{
    // Names sorted by code point are found by halving; folded ones (a grouping by album artist) by a walk.
    auto it = std::lower_bound(names_.begin(), names_.end(), name);
    if (it == names_.end() || *it != name)
        it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) {
        std::string what = "no group named ";
        what += name;
        throw std::out_of_range(what);
    }
    return tracks(static_cast<std::size_t>(it - names_.begin()));
}

void TrackGroups::order_by_tags()
{
    for (std::size_t g = 0; g < names_.size(); ++g) {
        TrackList group = tracks(g);
        orro::order_by_tags(group, [](const Track& t) { return t.album(); });
        std::copy(group.begin(), group.end(), members_.begin() + static_cast<std::ptrdiff_t>(starts_[g]));
    }
}

namespace {

// The grouping, with group numbers and track places of type Index: 32 bits for any list that fits them, so
// that the working tables of a 100,000-track list take half the room.
template <typename Index> TrackGroups group_tracks_as(const TrackList& tracks, const GroupBy& grouping)
{
    const auto name_of = [&](const Track& t) { return grouping.name_of(t); };
    // Each track's group, the groups numbered in the order they first appear and each named by the text of
    // its first track. They are found by their text in an open-addressing table of group numbers, kept at
    // least twice as large as the number of groups (so probes stay short) and grown with them: a library's
    // few thousand albums take a table of a few thousand slots, not one slot for every track.
    constexpr Index NONE = std::numeric_limits<Index>::max();
    const auto slot_of = [](std::string_view name) { return std::hash<std::string_view> {}(name); };
    std::vector<Index> table(16, NONE);
    std::vector<std::string_view> first_names;
    std::vector<std::size_t> counts;
    std::vector<Index> group_of(tracks.size(), NONE);
    const auto grow = [&] {
        table.assign(2 * table.size(), NONE);
        const std::size_t mask = table.size() - 1;
        for (std::size_t g = 0; g < first_names.size(); ++g) {
            std::size_t slot = slot_of(first_names[g]) & mask;
            while (table[slot] != NONE)
                slot = (slot + 1) & mask;
            table[slot] = static_cast<Index>(g);
        }
    };
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i])
            continue;
        const std::string_view name = name_of(*tracks[i]);
        const std::size_t mask = table.size() - 1;
        std::size_t slot = slot_of(name) & mask;
        // The names of one scan are each one copy in its store: the same place is the same name, and the
        // texts are compared only when the places differ.
        while (table[slot] != NONE && first_names[table[slot]].data() != name.data()
            && first_names[table[slot]] != name)
            slot = (slot + 1) & mask;
        Index group = table[slot];
        if (group == NONE) {
            group = static_cast<Index>(first_names.size());
            table[slot] = group;
            first_names.push_back(name);
            counts.push_back(0);
            if (2 * first_names.size() > table.size())
                grow();
        }
        group_of[i] = group;
        ++counts[group];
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

TrackGroups group_tracks(const TrackList& tracks, const GroupBy& grouping, const CollectionRules& rules)
{
    TrackGroups groups;
    if (rules.by_album_artist)
        groups = group_by_album_artist(tracks, grouping);
    else if (tracks.size() < std::numeric_limits<std::uint32_t>::max())
        // Group numbers stay below the number of tracks, and one value is kept for "none".
        groups = group_tracks_as<std::uint32_t>(tracks, grouping);
    else
        groups = group_tracks_as<std::size_t>(tracks, grouping);
    if (rules.tag_order)
        groups.order_by_tags();
    return groups;
}

namespace {

// Folds each distinct text once: the texts of one scan are each one copy, so a text's place stands for it.
class FoldCache {
public:
    const std::string& fold(std::string_view text) { return get(folded_, text, false); }
    const std::string& sort(std::string_view text) { return get(sorted_, text, true); }

private:
    struct Hash {
        std::size_t operator()(const std::pair<const char*, std::size_t>& k) const
        {
            return std::hash<const void*> {}(k.first) ^ (k.second * 0x9E3779B97F4A7C15ull);
        }
    };
    using Map = std::unordered_map<std::pair<const char*, std::size_t>, std::string, Hash>;
    static const std::string& get(Map& map, std::string_view text, bool sort)
    {
        const auto [it, added] = map.try_emplace({ text.data(), text.size() });
        if (added)
            it->second = sort ? sort_key(text) : fold_name(text);
        return it->second;
    }
    Map folded_;
    Map sorted_;
};

struct FoldedGroup {
    std::string_view name; // the first track's text
    std::string_view album_artist; // albums: the first track's album artist
    std::vector<const Track*> tracks;
};

} // namespace

TrackGroups group_by_album_artist(const TrackList& tracks, const GroupBy& grouping)
{
    constexpr std::string_view UNKNOWN_ARTIST = "Unknown Artist";
    const bool albums = grouping.kind == GroupBy::Kind::Album;
    FoldCache cache;
    std::vector<FoldedGroup> groups;
    std::unordered_map<std::string, std::size_t> by_key;
    const auto join
        = [&](std::string key, std::string_view name, std::string_view album_artist, const Track* t) {
              const auto [it, added] = by_key.try_emplace(std::move(key), groups.size());
              if (added)
                  groups.push_back({ name, album_artist, {} });
              std::vector<const Track*>& members = groups[it->second].tracks;
              if (members.empty() || members.back() != t)
                  members.push_back(t);
          };
    for (const Track* t : tracks) {
        if (!t)
            continue;
        std::string_view album_artist = grouping_album_artist(*t);
        if (fold_name(album_artist).empty())
            album_artist = UNKNOWN_ARTIST;
        if (albums) {
            const std::string_view album = grouping.name_of(*t);
            std::string key = cache.fold(album_artist);
            key += '\0';
            key += cache.fold(album);
            join(std::move(key), album, album_artist, t);
        } else {
            join(cache.fold(album_artist), album_artist, {}, t);
            std::string_view artist = t->artist();
            if (fold_name(artist).empty())
                artist = UNKNOWN_ARTIST;
            if (cache.fold(artist) != cache.fold(album_artist))
                join(cache.fold(artist), artist, {}, t);
        }
    }
    by_key = {};

    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const FoldedGroup& x = groups[a];
        const FoldedGroup& y = groups[b];
        const std::string& xs = cache.sort(x.name);
        const std::string& ys = cache.sort(y.name);
        if (xs != ys)
            return xs < ys;
        const std::string& xa = cache.sort(x.album_artist);
        const std::string& ya = cache.sort(y.album_artist);
        if (xa != ya)
            return xa < ya;
        return std::pair(x.name, x.album_artist) < std::pair(y.name, y.album_artist);
    });
    // Albums that would show one name show their album artists.
    std::unordered_map<std::string, std::size_t> shown;
    if (albums)
        for (const FoldedGroup& g : groups)
            ++shown[cache.fold(g.name)];

    std::vector<const Track*> members;
    std::vector<std::string_view> names;
    std::vector<std::size_t> starts;
    std::deque<std::string> owned;
    names.reserve(groups.size());
    starts.reserve(groups.size());
    for (const std::size_t i : order) {
        FoldedGroup& g = groups[i];
        starts.push_back(members.size());
        members.insert(members.end(), g.tracks.begin(), g.tracks.end());
        if (albums && shown[cache.fold(g.name)] > 1) {
            std::string label(g.name);
            label += " (";
            label += g.album_artist;
            label += ')';
            owned.push_back(std::move(label));
            names.push_back(owned.back());
        } else {
            names.push_back(g.name);
        }
    }
    return TrackGroups(std::move(members), std::move(names), std::move(starts), std::move(owned));
}

} // namespace orro
