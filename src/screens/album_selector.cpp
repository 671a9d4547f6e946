/*
 * Supplies the album field, the fallback name and the answer that GroupSelector needs; the base
 * class does the grouping, the drawing and the event handling.
 */
#include "screens/album_selector.hpp"

namespace orro {

const Grouping AlbumSelector::GROUPING { &Track::album, "Unknown Album",
    [](TrackList tracks) -> ScreenResult { return result::SelectAlbum { std::move(tracks) }; },
    Grouping::Kind::Album };

AlbumSelector::AlbumSelector(const TrackList& tracks, const FontSet& fonts, const Palette& colors,
    DrawSurface& window, Rect area, int row_height, Touch touch, const CollectionRules& rules)
    : GroupSelector(GROUPING, tracks, fonts, colors, window, area, row_height, touch, rules)
{
}

} // namespace orro
