/*
 * Flattens the playlists into one run of track pointers with a start and a name per group, and
 * hands it to GroupSelector, whose rows answer with SelectPlaylist.
 */
#include "screens/playlist_selector.hpp"

#include <string_view>
#include <utility>

namespace orro {

const Grouping PlaylistSelector::GROUPING { &Track::title, "",
    [](TrackList tracks) -> ScreenResult { return result::SelectPlaylist { std::move(tracks) }; },
    Grouping::Kind::Other };

TrackGroups playlist_groups(const std::vector<Playlist>& playlists)
{
    std::vector<const Track*> members;
    std::vector<std::string_view> names;
    std::vector<std::size_t> starts;
    names.reserve(playlists.size());
    starts.reserve(playlists.size());
    for (const Playlist& list : playlists) {
        // A view of the playlist's own name, not a copy.
        names.emplace_back(list.name);
        // Taken before this playlist's tracks go in: lists of 3, 0 and 2 tracks give starts 0, 3
        // and 3.
        starts.push_back(members.size());
        members.insert(members.end(), list.tracks.begin(), list.tracks.end());
    }
    return { std::move(members), std::move(names), std::move(starts) };
}

PlaylistSelector::PlaylistSelector(const std::vector<Playlist>& playlists, const FontSet& fonts,
    const Palette& colors, DrawSurface& window, Rect area, int row_height, Touch touch)
    : GroupSelector(GROUPING, playlist_groups(playlists), fonts, colors, window, area, row_height, touch)
{
}

} // namespace orro
