/*
 * Keeps the track list and position it is given; Escape answers Back and every other event an
 * empty result.
 */
#include "player.hpp"

namespace orro {

PlayerScreen::PlayerScreen(
    TrackList tracks_, std::size_t current_idx, const FontSet&, const Palette&, DrawSurface&)
    : tracks(std::move(tracks_))
    , current(current_idx)
{
}

ScreenResult PlayerScreen::handle_event(const InputEvent& event)
{
    if (event.is_key(Key::Escape))
        return result::Back {};
    return {};
}

} // namespace orro
