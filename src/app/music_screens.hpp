// The factory of the music screens: the menu, the lists and the player over the shared fonts, palette and
// window, with the album and artist screens built ahead on threads of their own.
#pragma once

#include "screens/screens.hpp"

#include <cassert>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

namespace orro {

// Builds the music screens over the shared fonts, palette and window.
class MusicScreens final : public ScreenFactory {
public:
    // The players it makes are views of `session`; the search screen's box has the look `search_box`.
    MusicScreens(const FontSet& fonts, const Palette& palette, DrawSurface& window, PlaySession& session,
        const PlayerSettings& player, Touch touch, const BrowseSettings& browse,
        const CollectionRules& collection = {}, const SearchBoxStyle& search_box = {})
        : fonts_(fonts)
        , palette_(palette)
        , window_(window)
        , session_(session)
        , player_(player)
        , touch_(touch)
        , browse_(browse)
        , collection_(collection)
        , search_box_(search_box)
    {
    }

    std::unique_ptr<Screen> make_menu() override
    {
        return std::make_unique<MainMenu>(fonts_, palette_, window_, touch_, with_playlists_, browse_.search);
    }
    std::unique_ptr<Screen> make_songs(const TrackList& tracks) override
    {
        return with_song_keys(std::make_unique<SongSelector>(tracks, fonts_, palette_, window_,
            area(SongSelector::DEFAULT_AREA), SongSelector::DEFAULT_LINE_HEIGHT, touch_));
    }
    std::unique_ptr<Screen> make_songs_over(const TrackList& tracks) override
    {
        return with_song_keys(std::make_unique<SongSelector>(SongSelector::Borrowed { tracks }, fonts_,
            palette_, window_, area(SongSelector::DEFAULT_AREA), SongSelector::DEFAULT_LINE_HEIGHT, touch_));
    }
    std::unique_ptr<Screen> make_albums(const TrackList& tracks) override
    {
        return take_ahead(albums_ahead_, tracks, [this](const TrackList& t) { return make_album_screen(t); });
    }
    std::unique_ptr<Screen> make_artists(const TrackList& tracks) override
    {
        return take_ahead(
            artists_ahead_, tracks, [this](const TrackList& t) { return make_artist_screen(t); });
    }

    // Starts building the album and artist screens over `tracks` on threads of their own: their groupings
    // are most of the work between the scan and the first frame, and they then overlap each other and the
    // song screen, built on this thread meanwhile. The next make_albums and make_artists, over the same
    // tracks, take them, waiting for them if need be. The two constructors only group and lay out: they
    // draw nothing, call no SDL function and only read the fonts and the window's size, which nothing
    // changes before the frame loop. Where no thread can be made, a screen is built when asked for. The
    // threads read one copy of the list.
    void build_groups_ahead(const TrackList& tracks)
    {
        auto copy = std::make_shared<const TrackList>(tracks);
        start_ahead(*copy, copy);
    }
    // The same over the caller's list where it lies, kept until the screens are taken: no copy of it.
    void build_groups_ahead_over(const TrackList& tracks) override { start_ahead(tracks, nullptr); }
    // Whether the menu has its "Playlists" entry (`library.playlists`): known before the scan.
    void show_playlists(bool on) { with_playlists_ = on; }
    // The playlists that the playlist screen shows (they outlive the factory's screens); none: no screen.
    void set_playlists(const std::vector<Playlist>* playlists) { playlists_ = playlists; }
    std::unique_ptr<Screen> make_playlists() override
    {
        if (!playlists_)
            return nullptr;
        auto lists = std::make_unique<PlaylistSelector>(*playlists_, fonts_, palette_, window_,
            area(GroupSelector::DEFAULT_AREA), GroupSelector::DEFAULT_LINE_HEIGHT, touch_);
        lists->list.jumps = browse_.jump;
        return lists;
    }
    std::unique_ptr<Screen> make_player(const TrackList& tracks, std::size_t index) override
    {
        return std::make_unique<PlayerScreen>(
            tracks, index, fonts_, palette_, window_, session_, player_, touch_);
    }
    bool makes_search() const override { return browse_.search; }
    std::unique_ptr<Screen> make_search(const TrackList& tracks) override
    {
        if (!browse_.search)
            return nullptr;
        return std::make_unique<SearchScreen>(
            tracks, fonts_, palette_, window_, search_box_, touch_, collection_);
    }
    std::unique_ptr<Screen> make_player_view() override
    {
        return std::make_unique<PlayerScreen>(fonts_, palette_, window_, session_, player_, touch_);
    }
    const PlayerSettings& player_settings() const { return player_; }

private:
    using Ahead = std::future<std::unique_ptr<Screen>>;

    std::unique_ptr<Screen> with_song_keys(std::unique_ptr<SongSelector> songs) const
    {
        songs->list.jumps = browse_.jump;
        songs->queueing = player_.queue;
        if (player_.queue)
            songs->list.long_press_ms = SongSelector::LONG_PRESS_MS;
        return songs;
    }
    // The lists' area: with touch on, below the back control and clear of the strip.
    Rect area(Rect keys) const { return touch_ == Touch::On ? SongSelector::TOUCH_AREA : keys; }

    std::unique_ptr<Screen> make_album_screen(const TrackList& tracks) const
    {
        auto albums = std::make_unique<AlbumSelector>(tracks, fonts_, palette_, window_,
            area(GroupSelector::DEFAULT_AREA), GroupSelector::DEFAULT_LINE_HEIGHT, touch_, collection_);
        albums->list.jumps = browse_.jump;
        return albums;
    }
    std::unique_ptr<Screen> make_artist_screen(const TrackList& tracks) const
    {
        auto artists = std::make_unique<ArtistSelector>(tracks, fonts_, palette_, window_,
            area(GroupSelector::DEFAULT_AREA), GroupSelector::DEFAULT_LINE_HEIGHT, touch_, collection_);
        artists->list.jumps = browse_.jump;
        return artists;
    }
    void start_ahead(const TrackList& tracks, const std::shared_ptr<const TrackList>& keep)
    {
        const TrackList* list = &tracks;
        albums_ahead_ = ahead([this, list, keep] { return make_album_screen(*list); });
        artists_ahead_ = ahead([this, list, keep] { return make_artist_screen(*list); });
        ahead_tracks_ = tracks.size();
    }
    template <typename Build> static Ahead ahead(Build build)
    {
        try {
            return std::async(std::launch::async, std::move(build));
        } catch (const std::system_error&) {
            return {};
        }
    }
    // The screen built ahead, if it was, else one built now.
    template <typename Build>
    std::unique_ptr<Screen> take_ahead(Ahead& built, const TrackList& tracks, Build build) const
    {
        if (!built.valid())
            return build(tracks);
        assert(tracks.size() == ahead_tracks_);
        return built.get();
    }

    const FontSet& fonts_;
    const Palette& palette_;
    DrawSurface& window_;
    PlaySession& session_;
    PlayerSettings player_;
    Touch touch_;
    BrowseSettings browse_;
    const std::vector<Playlist>* playlists_ = nullptr;
    bool with_playlists_ = false;
    CollectionRules collection_;
    SearchBoxStyle search_box_; // the search screen's entry box
    Ahead albums_ahead_;
    Ahead artists_ahead_;
    std::size_t ahead_tracks_ = 0;
};

} // namespace orro
