/*
 * Answers Enter with index 0 of its track list; an empty list or other event gives an empty
 * result.
 */
#include "song_selector.hpp"

namespace orro {

SongSelector::SongSelector(TrackList tracks_, const FontSet&, const Palette&, DrawSurface&)
    : tracks(std::move(tracks_))
{
}

ScreenResult SongSelector::handle_event(const InputEvent& event)
{
    if (event.is_key(Key::Enter) && !tracks.empty())
        return result::PlaySong { 0 };
    return {};
}

} // namespace orro
