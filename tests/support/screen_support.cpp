#include "support/screen_support.hpp"

#include "screens/menu.hpp"

namespace orro {

namespace {

void print_tracks(const TrackList& tracks, std::ostream* os)
{
    *os << " [";
    for (std::size_t i = 0; i < tracks.size(); ++i)
        *os << (i ? ", " : "") << (tracks[i] ? tracks[i]->file() : "null");
    *os << "]";
}

} // namespace

void PrintTo(const ScreenResult& answer, std::ostream* os)
{
    if (std::holds_alternative<std::monostate>(answer))
        *os << "nothing";
    else if (std::holds_alternative<result::Back>(answer))
        *os << "BACK";
    else if (const auto* entry = std::get_if<result::MenuEntry>(&answer)) {
        if (entry->option < MainMenu::OPTIONS.size())
            *os << '"' << MainMenu::OPTIONS[entry->option] << '"';
        else if (entry->option == MenuOptions::PLAYLISTS)
            *os << '"' << MainMenu::PLAYLISTS_LABEL << '"';
        else
            *os << "MENU_ENTRY " << static_cast<std::size_t>(entry->option);
    } else if (const auto* play = std::get_if<result::PlaySong>(&answer))
        *os << "PLAY_SONG " << play->index;
    else if (const auto* album = std::get_if<result::SelectAlbum>(&answer)) {
        *os << "SELECT_ALBUM";
        print_tracks(album->tracks, os);
    } else if (const auto* artist = std::get_if<result::SelectArtist>(&answer)) {
        *os << "SELECT_ARTIST";
        print_tracks(artist->tracks, os);
    } else if (const auto* queued = std::get_if<result::Enqueue>(&answer)) {
        *os << "ENQUEUE " << queued->index;
    } else if (const auto* playlist = std::get_if<result::SelectPlaylist>(&answer)) {
        *os << "SELECT_PLAYLIST";
        print_tracks(playlist->tracks, os);
    } else if (const auto* list = std::get_if<result::PlayList>(&answer)) {
        *os << "PLAY_LIST " << list->index;
        print_tracks(list->tracks, os);
    }
}

} // namespace orro

namespace orro::test {

const FontSet& default_fonts()
{
    ensure_platform();
    static const FontSet fonts { Font::from_file("assets/fonts/Inter/Inter_28pt-SemiBold.ttf", 28),
        Font::from_file("assets/fonts/Inter/Inter_24pt-Regular.ttf", 22),
        Font::from_file("assets/fonts/Inter/Inter_18pt-Regular.ttf", 16) };
    return fonts;
}

Palette default_palette()
{
    return { { 28, 32, 40 }, { 210, 210, 210 }, { 100, 150, 255 }, { 200, 200, 200 } };
}

TrackList TrackStore::list() const
{
    TrackList list;
    list.reserve(tracks_.size());
    for (const Track& t : tracks_)
        list.push_back(&t);
    return list;
}

} // namespace orro::test
