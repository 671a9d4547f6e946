// The screen protocol: what every screen is given (the fonts and colours), how it answers an event, and the
// factory that the frame loop builds screens with. Screens include this header, never the start-up unit.
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "library/track.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orro {

// The three fonts every screen draws with.
struct FontSet {
    Font title; // the player's track title
    Font item; // the menu, the lists and the player's artist line
    Font small; // the player's time line
};

struct Palette {
    Color background;
    Color text;
    Color accent;
    Color list_background;
    // The text of the screens that paint white (the menu, the album and artist lists): the plain text
    // colour unless the configuration gives one for white.
    Color text_dark = text;
};

class ConfigDict;
// The palette that the configuration gives: its colours, each with its default.
Palette make_palette(const ConfigDict& cfg);

// Whether the screens are laid out and driven for a touchscreen (`input.touch`): a tap chooses, a drag
// scrolls, a back control stands in the top-left corner. Off, they are exactly as without the key.
enum class Touch { Off, On };

// Ways to find a song among thousands (`browse.*`), each off unless the configuration turns it on.
struct BrowseSettings {
    bool history = false; // `browse.history`: Escape and Back go back one screen
    bool jump = false; // `browse.jump`: page, end and letter keys in the song, album and artist lists
    bool search = false; // `browse.search`: the menu's "Search", a screen that finds songs as they are typed
};
BrowseSettings browse_settings(const ConfigDict& cfg);

// The main menu's entries in their order, here so that the menu's answer can name one; MainMenu takes them
// over (MainMenu::SONGS) with their labels (MainMenu::OPTIONS).
struct MenuOptions {
    enum Option : std::size_t { SONGS, ALBUMS, ARTISTS, NOW_PLAYING, PLAYLISTS, SEARCH };
};

// A screen's answer to one event.
namespace result {
struct Back {
    bool operator==(const Back&) const = default;
};
struct MenuEntry {
    MenuOptions::Option option = MenuOptions::SONGS;
    bool operator==(const MenuEntry&) const = default;
};
struct PlaySong {
    std::size_t index = 0;
    bool operator==(const PlaySong&) const = default;
};
// A track of a list that the answering screen gives (a search's matches): the player plays that list.
struct PlayList {
    TrackList tracks;
    std::size_t index = 0;
    bool operator==(const PlayList&) const = default;
};
struct SelectAlbum {
    TrackList tracks;
    bool operator==(const SelectAlbum&) const = default;
};
struct SelectArtist {
    TrackList tracks;
    bool operator==(const SelectArtist&) const = default;
};
// A song of the answering list to put on the play queue (`player.queue`).
struct Enqueue {
    std::size_t index = 0;
    bool operator==(const Enqueue&) const = default;
};
struct SelectPlaylist {
    TrackList tracks;
    bool operator==(const SelectPlaylist&) const = default;
};
} // namespace result

using ScreenResult = std::variant<std::monostate, result::Back, result::MenuEntry, result::PlaySong,
    result::SelectAlbum, result::SelectArtist, result::SelectPlaylist, result::Enqueue, result::PlayList>;

// The screen protocol: every screen takes events, advances once a frame and draws the whole screen on the
// window it was given. Screens never present the frame themselves.
class Screen {
public:
    virtual ~Screen() = default;
    virtual ScreenResult handle_event(const InputEvent& event) = 0;
    virtual void update() = 0;
    virtual void draw() = 0;
    // Everything that the screen's drawing reads and that can change between frames (scroll position,
    // selection, hover, the step of a crawl or a slide, the playing position as drawn), folded into one
    // value. With no event in between, two frames of equal looks draw the same pixels: the frame loop draws
    // and presents neither the second nor any after it until the look changes. None: the screen cannot
    // tell, and every frame is drawn.
    virtual std::optional<std::uint64_t> look() const { return std::nullopt; }
    // A screen whose frames mostly change in a few small parts (the player's bar and time as a track plays,
    // its sliding title) can draw those parts alone over the last frame: `look_apart()` is its look without
    // them, and when it is the same as at the last frame drawn (with no event in between), draw_part() draws
    // the parts that changed as draw() would and answers their areas, the only pixels that differ. None:
    // the screen is drawn whole.
    virtual std::optional<std::uint64_t> look_apart() const { return std::nullopt; }
    virtual std::vector<Rect> draw_part() { return {}; }
    // Whether draw() sets every pixel of the window; if not, the loop fills the window with the
    // background first.
    virtual bool covers_window() const { return false; }
    // The screen is shown again after another: a press that began before ends here without acting (its
    // release chooses nothing, no row stays marked, no motion drags).
    virtual void cancel_gesture() { }
};

// Builds the screens that the frame loop owns; the real one makes the music screens, tests make fakes.
class ScreenFactory {
public:
    virtual ~ScreenFactory() = default;
    virtual std::unique_ptr<Screen> make_menu() = 0;
    virtual std::unique_ptr<Screen> make_songs(const TrackList& tracks) = 0;
    // The same over a list that the caller keeps, unchanged and at its place, for as long as the screen
    // lives, so that the screen may read it there rather than hold a copy.
    virtual std::unique_ptr<Screen> make_songs_over(const TrackList& tracks) { return make_songs(tracks); }
    // May start building the album and artist screens over `tracks` ahead, for the next make_albums and
    // make_artists over the same list, which the caller keeps unchanged and at its place until then.
    virtual void build_groups_ahead_over(const TrackList& tracks) { (void)tracks; }
    virtual std::unique_ptr<Screen> make_albums(const TrackList& tracks) = 0;
    virtual std::unique_ptr<Screen> make_artists(const TrackList& tracks) = 0;
    virtual std::unique_ptr<Screen> make_player(const TrackList& tracks, std::size_t index) = 0;
    // The playlist screen, when the library has its playlists listed (`library.playlists`); else none.
    virtual std::unique_ptr<Screen> make_playlists() { return nullptr; }
    // Whether there is a search screen (`browse.search`), and the search screen over every track.
    virtual bool makes_search() const { return false; }
    virtual std::unique_ptr<Screen> make_search(const TrackList& tracks)
    {
        (void)tracks;
        return nullptr;
    }
    // A player over what the play session plays already (a state restored at start); none where the factory
    // makes no such player.
    virtual std::unique_ptr<Screen> make_player_view() { return nullptr; }
};

} // namespace orro
