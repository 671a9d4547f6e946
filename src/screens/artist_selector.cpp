/*
 * Binds GroupSelector to a track's artist text: a chosen group's tracks are moved into a
 * SelectArtist result, and the rest of the behaviour is the base class's.
 */
#include "screens/artist_selector.hpp"

namespace orro {

const Grouping ArtistSelector::GROUPING { &Track::artist, "Unknown Artist",
    [](TrackList tracks) -> ScreenResult { return result::SelectArtist { std::move(tracks) }; },
    Grouping::Kind::Artist };

ArtistSelector::ArtistSelector(const TrackList& tracks, const FontSet& fonts, const Palette& colors,
    DrawSurface& window, Rect area, int row_height, Touch touch, const CollectionRules& rules)
    : GroupSelector(GROUPING, tracks, fonts, colors, window, area, row_height, touch, rules)
{
}

} // namespace orro
