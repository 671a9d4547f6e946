// The artist screen: the tracks grouped by artist, one row per group with its number of tracks; choosing a
// row opens a song list of that artist's tracks.
#pragma once

#include "screens/group_selector.hpp"

#include <string>
#include <vector>

namespace orro {

class ArtistSelector final : public GroupSelector {
public:
    static const Grouping GROUPING;

    ArtistSelector(const TrackList& tracks, const FontSet& fonts, const Palette& colors, DrawSurface& screen,
        Rect area = DEFAULT_AREA, int line_height = DEFAULT_LINE_HEIGHT, Touch touch = Touch::Off,
        const CollectionRules& rules = {});

    const TrackGroups& artists = groups;
    const std::vector<std::string_view>& artist_names = names;
};

} // namespace orro
