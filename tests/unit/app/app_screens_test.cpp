// App, the screens' state table, over real screens: the real player among stand-ins for the others (the loop
// follows the engine whichever screen is shown), and the real menu and song list with touch on (a press
// belongs to the screen it began on).
#include "app/app.hpp"
#include "audio/playback.hpp"
#include "screens/menu.hpp"
#include "screens/player.hpp"
#include "screens/song_selector.hpp"
#include "support/player_fixtures.hpp"
#include "support/touch_screens.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace orro {
namespace {

using test::eventually;
using test::key;
using test::motion;
using test::PlayerContinueTest;
using test::press_at;
using test::release_at;
using test::touch_row_y;
using test::TouchScreenTest;

// ---- The real player among stand-ins ---------------------------------------------------------------------

// A screen that stands in for the menu and the lists: answers Enter as told and counts its updates.
class StandIn final : public Screen {
public:
    enum class OnEnter { Nothing, Songs, FirstSong };
    StandIn(int& updates, OnEnter on_enter)
        : updates_(updates)
        , on_enter_(on_enter)
    {
    }
    ScreenResult handle_event(const InputEvent& event) override
    {
        if (!event.is_key(Key::Enter))
            return {};
        switch (on_enter_) {
        case OnEnter::Songs:
            return result::MenuEntry { MainMenu::SONGS };
        case OnEnter::FirstSong:
            return result::PlaySong { 0 };
        case OnEnter::Nothing:
            break;
        }
        return {};
    }
    void update() override { ++updates_; }
    void draw() override { }

private:
    int& updates_;
    OnEnter on_enter_;
};

// The real player among stand-ins for the other screens.
class WithRealPlayer final : public ScreenFactory {
public:
    WithRealPlayer(const FontSet& fonts, const Palette& palette, DrawSurface& window, PlaySession& session,
        const PlayerSettings& settings)
        : fonts_(fonts)
        , palette_(palette)
        , window_(window)
        , session_(session)
        , settings_(settings)
    {
    }
    std::unique_ptr<Screen> make_menu() override
    {
        return std::make_unique<StandIn>(updates, StandIn::OnEnter::Songs);
    }
    std::unique_ptr<Screen> make_songs(const TrackList&) override
    {
        return std::make_unique<StandIn>(updates, StandIn::OnEnter::FirstSong);
    }
    std::unique_ptr<Screen> make_albums(const TrackList&) override
    {
        return std::make_unique<StandIn>(updates, StandIn::OnEnter::Nothing);
    }
    std::unique_ptr<Screen> make_artists(const TrackList&) override
    {
        return std::make_unique<StandIn>(updates, StandIn::OnEnter::Nothing);
    }
    std::unique_ptr<Screen> make_player(const TrackList& tracks, std::size_t index) override
    {
        auto player
            = std::make_unique<PlayerScreen>(tracks, index, fonts_, palette_, window_, session_, settings_);
        made = player.get();
        return player;
    }

    int updates = 0;
    PlayerScreen* made = nullptr;

private:
    const FontSet& fonts_;
    const Palette& palette_;
    DrawSurface& window_;
    PlaySession& session_;
    PlayerSettings settings_;
};

// The loop's update follows the engine whichever screen is shown; with the key absent nothing notices the
// end.
TEST_F(PlayerContinueTest, TheLoopFollowsAChangeWhileTheMenuIsShown)
{
    add_tracks(2, 0.3);
    TrackList all { &records[0], &records[1] };
    for (const bool continues : { true, false }) {
        SCOPED_TRACE(continues ? "player.continue: true" : "key absent");
        settings.continue_list = continues;
        WithRealPlayer factory(fonts(), palette, window, session, settings);
        App app(factory, factory.make_menu(), all, &session);
        app.handle_event(key(Key::Enter)); // "Songs"
        testing::internal::CaptureStdout();
        app.handle_event(key(Key::Enter)); // the first song
        (void)testing::internal::GetCapturedStdout();
        ASSERT_EQ(app.state(), AppState::PLAYER);
        PlayerScreen& player = *factory.made;
        app.handle_event(key(Key::Escape));
        ASSERT_EQ(app.state(), AppState::MENU);

        const int updates_before = factory.updates;
        const std::uint64_t changes = playback().track_changes();
        testing::internal::CaptureStdout();
        const bool moved = eventually(
            [&] {
                app.update();
                return player.current == 1u;
            },
            continues ? 10.0 : 1.5);
        (void)testing::internal::GetCapturedStdout();
        EXPECT_GT(factory.updates, updates_before) << "the menu is the screen that updates";
        EXPECT_EQ(app.state(), AppState::MENU);
        if (continues) {
            EXPECT_TRUE(moved);
            EXPECT_EQ(playback().track_changes(), changes + 1);
            EXPECT_TRUE(player.playing);
        } else {
            EXPECT_FALSE(moved);
            EXPECT_TRUE(playback().ended());
            EXPECT_EQ(player.current, 0u);
            EXPECT_TRUE(player.playing) << "the pause icon stays";
            EXPECT_FALSE(session.list_ended());
        }
    }
}

// ---- The real menu and song list with touch on -----------------------------------------------------------

// The real menu and song list with touch on, a player that only counts how often it is made.
class TouchScreens final : public ScreenFactory {
public:
    TouchScreens(const FontSet& fonts, const Palette& palette, DrawSurface& window)
        : fonts_(fonts)
        , palette_(palette)
        , window_(window)
    {
    }
    std::unique_ptr<Screen> make_menu() override
    {
        return std::make_unique<MainMenu>(fonts_, palette_, window_, Touch::On);
    }
    std::unique_ptr<Screen> make_songs(const TrackList& tracks) override
    {
        auto screen = make_list(tracks);
        songs = screen.get();
        return screen;
    }
    std::unique_ptr<Screen> make_albums(const TrackList& tracks) override { return make_list(tracks); }
    std::unique_ptr<Screen> make_artists(const TrackList& tracks) override { return make_list(tracks); }
    std::unique_ptr<Screen> make_player(const TrackList& tracks, std::size_t index) override
    {
        ++players;
        return make_list(TrackList { tracks[index] });
    }

    SongSelector* songs = nullptr;
    int players = 0;

private:
    std::unique_ptr<SongSelector> make_list(const TrackList& tracks)
    {
        return std::make_unique<SongSelector>(tracks, fonts_, palette_, window_, SongSelector::TOUCH_AREA,
            SongSelector::DEFAULT_LINE_HEIGHT, Touch::On);
    }

    const FontSet& fonts_;
    const Palette& palette_;
    DrawSurface& window_;
};

// A finger down on the song list, then a screen change (Escape from a key, say) before it lifts: back on the
// list, its release plays nothing, no row stays marked and a motion does not drag, whether the release came
// there or on the menu.
TEST_F(TouchScreenTest, APressBelongsToTheScreenItBeganOn)
{
    for (const int run : { 0, 1, 2, 3 }) {
        const bool release_on_menu = run % 2 == 1;
        const History history = run < 2 ? History::Off : History::On;
        SCOPED_TRACE(release_on_menu ? "released on the menu" : "released back on the list");
        SCOPED_TRACE(history == History::On ? "browse.history" : "no history");
        TouchScreens factory(fonts, palette, window);
        App app(factory, factory.make_menu(), store.list(), nullptr, history);
        SongSelector& list = *factory.songs;
        const auto frame = [&](const InputEvent& e) {
            EXPECT_TRUE(app.handle_event(e));
            app.update();
        };
        frame(key(Key::Enter)); // "Songs"
        ASSERT_EQ(app.state(), AppState::SONGS);
        frame(press_at(100, touch_row_y(2)));
        EXPECT_EQ(list.list.hover_index, 2u) << "the pressed row is marked";
        frame(key(Key::Escape));
        if (release_on_menu)
            frame(release_at(100, touch_row_y(2)));
        frame(key(Key::Enter));
        ASSERT_EQ(app.state(), AppState::SONGS);
        EXPECT_FALSE(list.list.hover_index) << "no row stays marked";
        frame(release_at(100, touch_row_y(2)));
        frame(motion(100, touch_row_y(2) - 120));
        EXPECT_EQ(factory.players, 0) << "no song played";
        EXPECT_EQ(app.state(), AppState::SONGS);
        EXPECT_EQ(list.list.offset_y, 0) << "a motion without a press moves nothing";
        EXPECT_FALSE(list.list.hover_index);
        // A new press on the list still plays its row.
        frame(press_at(100, touch_row_y(1)));
        frame(release_at(100, touch_row_y(1)));
        EXPECT_EQ(factory.players, 1);
    }
}

} // namespace
} // namespace orro
