/*
 * Binds GroupSelector to the artist field and wraps the chosen group's tracks in SelectArtist.
 */
#include "screens/artist_selector.hpp"

namespace orro {

// The list is built afresh for each answer, so it is moved on, not copied.
const Grouping ArtistSelector::GROUPING { &Track::artist, "Unknown Artist",
    [](TrackList tracks) -> ScreenResult { return result::SelectArtist { std::move(tracks) }; } };

ArtistSelector::ArtistSelector(const TrackList& tracks, const FontSet& fonts, const Palette& colors,
    DrawSurface& window, Rect area, int row_height, Touch touch)
    : GroupSelector(GROUPING, tracks, fonts, colors, window, area, row_height, touch)
{
}

} // namespace orro
