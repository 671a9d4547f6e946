// The frame loop's state table: which music screen is shown, and where the screens' answers lead (the menu to
// a list, a list to the player or to the songs of a group, Back and Escape to the menu).
#pragma once

#include "audio/play_session.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "library/track.hpp"
#include "screens/screen.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace orro {

enum class AppState { MENU, SONGS, ALBUMS, ARTISTS, PLAYER };
const char* to_string(AppState s);

// The frame loop's state and screens. The menu is built first (before the scan), the lists over all tracks.
class App {
public:
    // `session`, when given, is what the player screens show; the loop follows it each frame.
    App(ScreenFactory& factory, std::unique_ptr<Screen> menu, TrackList all_tracks,
        PlaySession* session = nullptr);

    // Routes one event; answers false when the process is to end (a window close, Escape in the menu).
    bool handle_event(const InputEvent& event);
    // One frame after the events: the play session follows the engine (whatever is shown), the shown
    // screen updates; then fill with the background and draw.
    void update();
    void draw(DrawSurface& window, Color background);
    // Whether a frame drawn now could differ from the last one drawn: an event reached a screen since, the
    // shown screen is another one, or its look (Screen::look) changed or cannot be told.
    bool needs_draw() const;

    AppState state() const { return state_; }
    Screen* current_screen() const;
    bool has_player() const { return player_ != nullptr; }
    const TrackList& song_list_tracks() const { return song_tracks_; }

private:
    void act_on(const ScreenResult& answer);
    // The song list over a chosen group's tracks replaces the one before it, and is shown.
    void show_songs(const TrackList& tracks);

    ScreenFactory& factory_;
    AppState state_ = AppState::MENU;
    std::unique_ptr<Screen> menu_;
    TrackList song_tracks_;
    std::unique_ptr<Screen> songs_;
    std::unique_ptr<Screen> albums_;
    std::unique_ptr<Screen> artists_;
    std::unique_ptr<Screen> player_;
    PlaySession* session_ = nullptr;
    // What the last frame drew: the screen and its look; `changed_` once an event came after it.
    bool changed_ = true;
    const Screen* drawn_screen_ = nullptr;
    std::optional<std::uint64_t> drawn_look_;
};

} // namespace orro
