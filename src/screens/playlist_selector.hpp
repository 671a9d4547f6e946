// The playlist screen: the collection's playlists, one row per playlist with its number of tracks; choosing
// a row opens a song list of its tracks in the playlist's order.
#pragma once

#include "library/playlist.hpp"
#include "screens/group_selector.hpp"

#include <vector>

namespace orro {

class PlaylistSelector final : public GroupSelector {
public:
    static const Grouping GROUPING;

    // `playlists` sorted by name, as the scan's reading gives them; they outlive the screen.
    PlaylistSelector(const std::vector<Playlist>& playlists, const FontSet& fonts, const Palette& colors,
        DrawSurface& screen, Rect area = DEFAULT_AREA, int line_height = DEFAULT_LINE_HEIGHT,
        Touch touch = Touch::Off);
};

// The playlists as groups: each playlist's tracks, in its order, under its name.
TrackGroups playlist_groups(const std::vector<Playlist>& playlists);

} // namespace orro
