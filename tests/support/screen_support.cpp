/*
 * Turns screen answers into short words and supplies the fonts, palette and track lists the screen
 * tests share. GoogleTest and describe() both end in the same PrintTo overloads, so a failure
 * message and a compared string read alike. The answers that carry tracks add them as a bracketed
 * list of files.
 */
#include "support/screen_support.hpp"

#include "screens/menu.hpp"

#include <sstream>
#include <type_traits>
#include <variant>

namespace orro::result {

namespace {

void print_tracks(const TrackList& tracks, std::ostream* os)
{
    *os << " [";
    for (std::size_t i = 0; i < tracks.size(); ++i)
        *os << (i ? ", " : "") << (tracks[i] ? tracks[i]->file() : "null");
    *os << "]";
}

} // namespace

void PrintTo(const Back&, std::ostream* os)
{
    *os << "BACK";
}

// The range check comes first because the option is used as an index; the playlists entry is
// tested separately, and a value that is neither prints as its number.
void PrintTo(const MenuEntry& answer, std::ostream* os)
{
    if (answer.option < MainMenu::OPTIONS.size())
        *os << '"' << MainMenu::OPTIONS[answer.option] << '"';
    else if (answer.option == MenuOptions::PLAYLISTS)
        *os << '"' << MainMenu::PLAYLISTS_LABEL << '"';
    else
        *os << "MENU_ENTRY " << static_cast<std::size_t>(answer.option);
}

void PrintTo(const PlaySong& answer, std::ostream* os)
{
    *os << "PLAY_SONG " << answer.index;
}

void PrintTo(const PlayList& answer, std::ostream* os)
{
    *os << "PLAY_LIST " << answer.index;
    print_tracks(answer.tracks, os);
}

void PrintTo(const SelectAlbum& answer, std::ostream* os)
{
    *os << "SELECT_ALBUM";
    print_tracks(answer.tracks, os);
}

void PrintTo(const SelectArtist& answer, std::ostream* os)
{
    *os << "SELECT_ARTIST";
    print_tracks(answer.tracks, os);
}

void PrintTo(const Enqueue& answer, std::ostream* os)
{
    *os << "ENQUEUE " << answer.index;
}

void PrintTo(const SelectPlaylist& answer, std::ostream* os)
{
    *os << "SELECT_PLAYLIST";
    print_tracks(answer.tracks, os);
}

} // namespace orro::result

namespace orro::test {

std::string describe(const ScreenResult& answer)
{
    std::ostringstream out;
    std::visit(
        [&](const auto& a) {
            // No PrintTo here takes std::monostate, so the empty answer must be sorted out at
            // compile time for the visitor to build.
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::monostate>)
                out << "nothing";
            else
                result::PrintTo(a, &out);
        },
        answer);
    return out.str();
}

const FontSet& default_fonts()
{
    // The platform must run before the first font is loaded; the paths are relative, so that first
    // call needs the project root as working directory.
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

// The pointers lead into this store, so a list is valid only as long as the store lives.
TrackList TrackStore::list() const
{
    TrackList list;
    list.reserve(tracks_.size());
    for (const Track& t : tracks_)
        list.push_back(&t);
    return list;
}

} // namespace orro::test
