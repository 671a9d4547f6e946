/*
 * Fills the borrowed surface, which must outlive this object, with white on each draw and answers
 * events with a default-constructed result.
 */
#include "album_selector.hpp"

namespace orro {

AlbumSelector::AlbumSelector(const TrackList&, const FontSet&, const Palette&, DrawSurface& screen)
    : screen_(screen)
{
}

ScreenResult AlbumSelector::handle_event(const InputEvent&)
{
    return {};
}

void AlbumSelector::draw()
{
    fill(screen_, { 255, 255, 255 });
}

} // namespace orro
