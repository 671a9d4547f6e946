#include "app/app.hpp"

#include <algorithm>
#include <cassert>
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
    case AppState::PLAYLISTS:
        return "PLAYLISTS";
    case AppState::SEARCH:
        return "SEARCH";
    }
    return "?";
}

App::App(ScreenFactory& factory, std::unique_ptr<Screen> menu, TrackList all_tracks, PlaySession* session,
    History history)
    : factory_(factory)
    , history_(history)
    , menu_(std::move(menu))
    , song_tracks_(std::move(all_tracks))
    , session_(session)
{
    visits_.push_back({ AppState::MENU, nullptr, {} });
    // The list of all tracks is this one, read where it lies by its screen and by the groupings, which run
    // meanwhile.
    factory_.build_groups_ahead_over(song_tracks_);
    try {
        songs_ = factory_.make_songs_over(song_tracks_);
    } catch (...) {
        // The groupings read the list: they end before it goes.
        for (const auto make : { &ScreenFactory::make_albums, &ScreenFactory::make_artists }) {
            try {
                (factory_.*make)(song_tracks_);
            } catch (...) {
            }
        }
        throw;
    }
    albums_ = factory_.make_albums(song_tracks_);
    artists_ = factory_.make_artists(song_tracks_);
    playlists_ = factory_.make_playlists();
}

void App::replace_tracks(TrackList all_tracks)
{
    assert(visits_.size() == 1 && state() == AppState::MENU);
    song_tracks_ = std::move(all_tracks);
    all_tracks_ = {};
    songs_replaced_ = false;
    songs_ = factory_.make_songs_over(song_tracks_);
    albums_ = factory_.make_albums(song_tracks_);
    artists_ = factory_.make_artists(song_tracks_);
    playlists_ = factory_.make_playlists();
    search_.reset();
}

Screen* App::screen_of(const Visit& visit) const
{
    if (visit.own)
        return visit.own.get();
    switch (visit.state) {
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
    case AppState::PLAYLISTS:
        return playlists_.get();
    case AppState::SEARCH:
        return search_.get();
    }
    return nullptr;
}

Screen* App::current_screen() const
{
    return screen_of(visits_.back());
}

const TrackList& App::song_list_tracks() const
{
    for (auto it = visits_.rbegin(); it != visits_.rend(); ++it)
        if (it->state == AppState::SONGS && it->own)
            return it->tracks;
    return song_tracks_;
}

std::vector<AppState> App::history() const
{
    std::vector<AppState> states;
    for (const Visit& visit : visits_)
        states.push_back(visit.state);
    return states;
}

bool App::handle_event(const InputEvent& event)
{
    if (event.kind == InputEvent::Kind::Quit)
        return false;
    changed_ = true;
    // A press belongs to the screen it began on: the screen shown after the event, when another than
    // before (maybe one left earlier with a finger down), starts with none.
    const Screen* shown = current_screen();
    const auto forget_stale_press = [&] {
        if (Screen* now = current_screen(); now && now != shown)
            now->cancel_gesture();
    };
    // Ctrl+F or a typed "/" opens the search from every other screen, as its menu entry does (over the menu).
    // In the search they are the screen's own: "/" goes into the query.
    if (state() != AppState::SEARCH && factory_.makes_search()
        && (event.is_key(Key::Find) || (event.kind == InputEvent::Kind::KeyPress && event.text == "/"))) {
        visits_.resize(1);
        open_search();
        forget_stale_press();
        return true;
    }
    if (event.is_key(Key::Escape)) {
        if (state() == AppState::MENU)
            return false;
        if (history_ == History::On) {
            // Back one screen, and no further: the screen shown now does not see this Escape.
            back();
            forget_stale_press();
            return true;
        }
        visits_.resize(1);
    }
    if (Screen* screen = current_screen())
        act_on(screen->handle_event(event));
    forget_stale_press();
    return true;
}

void App::open(Visit visit)
{
    if (history_ == History::Off)
        visits_.resize(1);
    visits_.push_back(std::move(visit));
    assert(visits_.size() <= MAX_HISTORY);
}

void App::back()
{
    if (history_ == History::Off)
        visits_.resize(1);
    else if (visits_.size() > 1)
        visits_.pop_back();
}

void App::act_on(const ScreenResult& answer)
{
    if (std::holds_alternative<result::Back>(answer)) {
        back();
        return;
    }
    switch (state()) {
    case AppState::MENU:
        if (const auto* entry = std::get_if<result::MenuEntry>(&answer)) {
            switch (entry->option) {
            case MenuOptions::SONGS:
                open({ AppState::SONGS, nullptr, {} });
                break;
            case MenuOptions::ALBUMS:
                open({ AppState::ALBUMS, nullptr, {} });
                break;
            case MenuOptions::ARTISTS:
                open({ AppState::ARTISTS, nullptr, {} });
                break;
            case MenuOptions::NOW_PLAYING:
                if (player_)
                    open({ AppState::PLAYER, nullptr, {} });
                break;
            case MenuOptions::PLAYLISTS:
                if (playlists_)
                    open({ AppState::PLAYLISTS, nullptr, {} });
                break;
            case MenuOptions::SEARCH:
                open_search();
                break;
            }
        }
        break;
    case AppState::SONGS:
        if (const auto* queued = std::get_if<result::Enqueue>(&answer)) {
            const TrackList& tracks = visits_.back().own ? visits_.back().tracks : song_tracks_;
            if (!session_ || queued->index >= tracks.size() || !tracks[queued->index])
                break;
            if (player_) {
                session_->enqueue(*tracks[queued->index]);
            } else {
                // Nothing has played yet: the queue starts with this song, playing while the list stays shown
                // ("Now Playing" leads to it).
                player_ = factory_.make_player({ tracks[queued->index] }, 0);
            }
            break;
        }
        if (const auto* chosen = std::get_if<result::PlaySong>(&answer)) {
            if (visits_.back().own) {
                // A copy: the visit that holds the list may leave the history when the player's goes on.
                const TrackList tracks = visits_.back().tracks;
                play(tracks, chosen->index);
            } else {
                play(song_tracks_, chosen->index);
            }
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
    case AppState::PLAYLISTS:
        if (const auto* playlist = std::get_if<result::SelectPlaylist>(&answer))
            show_songs(playlist->tracks);
        break;
    case AppState::SEARCH:
        if (const auto* chosen = std::get_if<result::PlayList>(&answer)) {
            const TrackList tracks = chosen->tracks;
            play(tracks, chosen->index);
        } else if (const auto* album = std::get_if<result::SelectAlbum>(&answer)) {
            show_songs(album->tracks);
        } else if (const auto* artist = std::get_if<result::SelectArtist>(&answer)) {
            show_songs(artist->tracks);
        }
        break;
    case AppState::PLAYER:
        break;
    }
}

void App::open_search()
{
    if (!search_)
        search_ = factory_.make_search(songs_replaced_ ? all_tracks_ : song_tracks_);
    if (search_)
        open({ AppState::SEARCH, nullptr, {} });
}

void App::play(const TrackList& tracks, std::size_t index)
{
    // The old player leaves the history and goes first: the engine plays one track at a time and the new one
    // takes it over.
    std::erase_if(visits_, [](const Visit& v) { return v.state == AppState::PLAYER; });
    player_.reset();
    player_ = factory_.make_player(tracks, index);
    open({ AppState::PLAYER, nullptr, {} });
}

void App::show_songs(const TrackList& tracks)
{
    // A new list rather than an assignment, which would keep the old one's room: after the list of all
    // tracks, that is a pointer's worth of memory for every track of the library, held for a group's few.
    TrackList group(tracks.begin(), tracks.end());
    if (history_ == History::On) {
        auto screen = factory_.make_songs(group);
        open({ AppState::SONGS, std::move(screen), std::move(group) });
        return;
    }
    // The search, which may open later, is over every track: they are kept only for it.
    if (!songs_replaced_ && factory_.makes_search())
        all_tracks_ = std::move(song_tracks_);
    songs_replaced_ = true;
    song_tracks_ = std::move(group);
    // The old screen, which read the list that this one replaced, is only dropped from here on.
    songs_ = factory_.make_songs_over(song_tracks_);
    open({ AppState::SONGS, nullptr, {} });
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

std::optional<std::vector<Rect>> App::draw(DrawSurface& window, Color background, bool may_draw_part)
{
    Screen* screen = current_screen();
    if (may_draw_part && !changed_ && screen != nullptr && screen == drawn_screen_ && drawn_look_apart_
        && screen->look_apart() == drawn_look_apart_) {
        window.set_clip(std::nullopt);
        std::vector<Rect> parts = screen->draw_part();
        drawn_look_ = screen->look();
        return parts;
    }
    window.set_clip(std::nullopt);
    if (screen == nullptr || !screen->covers_window())
        fill(window, background);
    if (screen)
        screen->draw();
    changed_ = false;
    drawn_screen_ = screen;
    drawn_look_ = screen ? screen->look() : std::nullopt;
    drawn_look_apart_ = screen ? screen->look_apart() : std::nullopt;
    return std::nullopt;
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
