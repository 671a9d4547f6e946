#include "app/app.hpp"

#include <optional>
#include <utility>
#include <variant>

namespace orro {

const char* to_string(AppState s)
{
    switch (s) {
    case AppState::MENU:
        return "MENU";
    case AppState::SONGS:
        return "SONGS";
    case AppState::ALBUMS:
        return "ALBUMS";
    case AppState::ARTISTS:
        return "ARTISTS";
    case AppState::PLAYER:
        return "PLAYER";
    }
    return "?";
}

App::App(ScreenFactory& factory, std::unique_ptr<Screen> menu, TrackList all_tracks, PlaySession* session)
    : factory_(factory)
    , menu_(std::move(menu))
    , song_tracks_(std::move(all_tracks))
    , session_(session)
{
    songs_ = factory_.make_songs(song_tracks_);
    albums_ = factory_.make_albums(song_tracks_);
    artists_ = factory_.make_artists(song_tracks_);
}

Screen* App::current_screen() const
{
    switch (state_) {
    case AppState::MENU:
        return menu_.get();
    case AppState::SONGS:
        return songs_.get();
    case AppState::ALBUMS:
        return albums_.get();
    case AppState::ARTISTS:
        return artists_.get();
    case AppState::PLAYER:
        return player_.get();
    }
    return nullptr;
}

bool App::handle_event(const InputEvent& event)
{
    if (event.kind == InputEvent::Kind::Quit)
        return false;
    changed_ = true;
    if (event.is_key(Key::Escape)) {
        if (state_ == AppState::MENU)
            return false;
        state_ = AppState::MENU;
    }
    if (Screen* screen = current_screen())
        act_on(screen->handle_event(event));
    return true;
}

void App::act_on(const ScreenResult& answer)
{
    if (std::holds_alternative<result::Back>(answer)) {
        if (state_ != AppState::MENU)
            state_ = AppState::MENU;
        return;
    }
    switch (state_) {
    case AppState::MENU:
        if (const auto* entry = std::get_if<result::MenuEntry>(&answer)) {
            switch (entry->option) {
            case MenuOptions::SONGS:
                state_ = AppState::SONGS;
                break;
            case MenuOptions::ALBUMS:
                state_ = AppState::ALBUMS;
                break;
            case MenuOptions::ARTISTS:
                state_ = AppState::ARTISTS;
                break;
            case MenuOptions::NOW_PLAYING:
                if (player_)
                    state_ = AppState::PLAYER;
                break;
            }
        }
        break;
    case AppState::SONGS:
        if (const auto* play = std::get_if<result::PlaySong>(&answer)) {
            // The old player goes first: the engine plays one track at a time and the new one takes it over.
            player_.reset();
            player_ = factory_.make_player(song_tracks_, play->index);
            state_ = AppState::PLAYER;
        }
        break;
    case AppState::ALBUMS:
        if (const auto* album = std::get_if<result::SelectAlbum>(&answer))
            show_songs(album->tracks);
        break;
    case AppState::ARTISTS:
        if (const auto* artist = std::get_if<result::SelectArtist>(&answer))
            show_songs(artist->tracks);
        break;
    case AppState::PLAYER:
        break;
    }
}

void App::show_songs(const TrackList& tracks)
{
    // A new list rather than an assignment, which would keep the old one's room: after the list of all
    // tracks, that is a pointer's worth of memory for every track of the library, held for a group's few.
    song_tracks_ = TrackList(tracks.begin(), tracks.end());
    songs_ = factory_.make_songs(song_tracks_);
    state_ = AppState::SONGS;
}

void App::update()
{
    // The loop, not the player's own update, notices a track's end: the list plays through while the menu or
    // a list is shown too.
    if (session_)
        session_->follow();
    if (Screen* screen = current_screen())
        screen->update();
}

void App::draw(DrawSurface& window, Color background)
{
    Screen* screen = current_screen();
    window.set_clip(std::nullopt);
    if (screen == nullptr || !screen->covers_window())
        fill(window, background);
    if (screen)
        screen->draw();
    changed_ = false;
    drawn_screen_ = screen;
    drawn_look_ = screen ? screen->look() : std::nullopt;
}

bool App::needs_draw() const
{
    if (changed_)
        return true;
    const Screen* screen = current_screen();
    if (screen != drawn_screen_ || screen == nullptr)
        return true;
    const std::optional<std::uint64_t> look = screen->look();
    return !look || look != drawn_look_;
}

} // namespace orro
