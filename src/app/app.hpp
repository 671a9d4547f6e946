// The frame loop's state table: which music screen is shown, and where the screens' answers lead (the menu to
// a list, a list to the player or to the songs of a group, Back and Escape to the menu, or with the history
// on, back one screen).
#pragma once

#include "audio/play_session.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "library/track.hpp"
#include "screens/screen.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orro {

enum class AppState { MENU, SONGS, ALBUMS, ARTISTS, PLAYER, PLAYLISTS, SEARCH };
const char* to_string(AppState s);

// How Escape and Back go back (`browse.history`).
enum class History {
    Off, // to the menu; a chosen group's songs replace the song list that "Songs" shows
    On, // back one screen, to each screen as it was left; a group's songs are a screen of their own
};

// The frame loop's state and screens. The menu is built first (before the scan), the lists over all tracks.
//
// The screens shown are a history: the menu at the bottom, the screen shown on top. Without the history it is
// the menu and at most one screen over it. With it, every screen opened goes on top (a group's songs over
// the group list, the player over the list it was chosen from) and Escape or Back takes the top one off.
// The menu, the song list of all tracks, the album and artist lists and the player are kept whole while
// they are under another screen or off the history, so each shows again as it was left; a group's song list
// lives while it is in the history. The player stands only on top (it opens nothing), and a new player
// replaces the old one wherever the old one stood.
class App {
public:
    // The most screens the history holds, the menu included: the screens open one another in one direction
    // only (the menu, a list, the playlists or the search, a group's songs, the player), so no walk goes
    // deeper, however long.
    static constexpr std::size_t MAX_HISTORY = 4;

    // `session`, when given, is what the player screens show; the loop follows it each frame.
    App(ScreenFactory& factory, std::unique_ptr<Screen> menu, TrackList all_tracks,
        PlaySession* session = nullptr, History history = History::Off);

    // Routes one event; answers false when the process is to end (a window close, Escape in the menu). With
    // the search (ScreenFactory::makes_search), Ctrl+F and "/" open it from every other screen.
    bool handle_event(const InputEvent& event);
    // One frame after the events: the play session follows the engine (whatever is shown), the shown
    // screen updates; then fill with the background and draw.
    void update();
    // With `may_draw_part` (the window still shows the last frame drawn here, and nothing else was drawn
    // over it), a frame that differs from the last one only in the screen's parts (Screen::look_apart)
    // draws those parts alone and answers their areas; otherwise the whole frame is drawn and the answer is
    // none.
    std::optional<std::vector<Rect>> draw(DrawSurface& window, Color background, bool may_draw_part = false);
    // Whether a frame drawn now could differ from the last one drawn: an event reached a screen since, the
    // shown screen is another one, or its look (Screen::look) changed or cannot be told.
    bool needs_draw() const;

    AppState state() const { return visits_.back().state; }
    Screen* current_screen() const;
    bool has_player() const { return player_ != nullptr; }
    // The tracks of the song list shown, or of the one nearest the top of the history (else all tracks).
    const TrackList& song_list_tracks() const;
    // The states in the history, from the menu up.
    std::vector<AppState> history() const;
    // A player over what the session plays already (a state restored at start), for "Now Playing"; the
    // state stays as it is.
    void show_session_player() { player_ = factory_.make_player_view(); }
    // The lists made anew over another library's tracks, while the menu is shown (no list is on the screen):
    // the song, album, artist and playlist screens are rebuilt, the search is made again when next opened,
    // and the player plays on with its own list.
    void replace_tracks(TrackList all_tracks);

private:
    // One screen in the history: its state, and the screen itself when the visit owns it (a group's songs,
    // with their tracks); the other states show the screens that the loop keeps.
    struct Visit {
        AppState state;
        std::unique_ptr<Screen> own;
        TrackList tracks;
    };

    void act_on(const ScreenResult& answer);
    void open(Visit visit);
    void back();
    void play(const TrackList& tracks, std::size_t index);
    // The search over every track, made when first opened, on top.
    void open_search();
    // A chosen group's tracks: without the history they replace the song list, which is shown; with it, a
    // song list of their own goes on top.
    void show_songs(const TrackList& tracks);
    Screen* screen_of(const Visit& visit) const;

    ScreenFactory& factory_;
    History history_;
    std::vector<Visit> visits_;
    std::unique_ptr<Screen> menu_;
    TrackList song_tracks_;
    std::unique_ptr<Screen> songs_;
    std::unique_ptr<Screen> albums_;
    std::unique_ptr<Screen> artists_;
    std::unique_ptr<Screen> playlists_; // none without `library.playlists`
    std::unique_ptr<Screen> player_;
    std::unique_ptr<Screen> search_; // made when first opened, and kept
    // Every track, for the search, once a chosen group has taken the song list's place (without the
    // history); before that, the song list's tracks are every track.
    TrackList all_tracks_;
    bool songs_replaced_ = false;
    PlaySession* session_ = nullptr;
    // What the last frame drew: the screen and its look; `changed_` once an event came after it.
    bool changed_ = true;
    const Screen* drawn_screen_ = nullptr;
    std::optional<std::uint64_t> drawn_look_;
    std::optional<std::uint64_t> drawn_look_apart_;
};

} // namespace orro
