/*
 * Paints its screen plain white at each draw and answers every event with the empty result.
 */
#include "artist_selector.hpp"

namespace orro {

ArtistSelector::ArtistSelector(const TrackList&, const FontSet&, const Palette&, DrawSurface& screen)
    : screen_(screen)
{
}

ScreenResult ArtistSelector::handle_event(const InputEvent&)
{
    return {};
}

void ArtistSelector::draw()
{
    fill(screen_, { 255, 255, 255 });
}

} // namespace orro
