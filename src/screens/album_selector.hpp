// The album screen: the tracks grouped by album, one row per group with its number of tracks; choosing a
// row opens a song list of that album's tracks.
#pragma once

#include "screens/group_selector.hpp"

#include <string>
#include <vector>

namespace orro {

class AlbumSelector final : public GroupSelector {
public:
    static const Grouping GROUPING;

    AlbumSelector(const TrackList& tracks, const FontSet& fonts, const Palette& colors, DrawSurface& screen,
        Rect area = DEFAULT_AREA, int line_height = DEFAULT_LINE_HEIGHT, Touch touch = Touch::Off,
        const CollectionRules& rules = {});

    const TrackGroups& albums = groups;
    const std::vector<std::string_view>& album_names = names;
};

} // namespace orro
