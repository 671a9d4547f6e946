// Playing a list through (`player.continue`), with the real engine (dummy audio, which consumes sound in real
// time) and short silent tracks: the order and the end of the list, tracks that fail in the middle, a change
// while another screen is shown, and Next or Previous while a change has not been followed yet.
#include "app/app.hpp"
#include "audio/playback.hpp"
#include "screens/menu.hpp"
#include "screens/player.hpp"
#include "support/player_fixtures.hpp"
#include "support/test_support.hpp"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace orro {
namespace {

using test::eventually;
using test::key;

class PlayerContinueTest : public test::PlayerFixture {
protected:
    void TearDown() override
    {
        // The next test's engine plays through the mixer's own stream unless it asks otherwise.
        playback().set_gapless(false);
        PlayerFixture::TearDown();
    }

    // Calls the loop's per-frame step until the condition holds; what the player wrote meanwhile is in
    // `output`.
    bool follow_until(PlayerScreen& player, const std::function<bool()>& condition)
    {
        testing::internal::CaptureStdout();
        const bool held = eventually([&] {
            player.follow_playback();
            return condition();
        });
        output = testing::internal::GetCapturedStdout();
        return held;
    }

    std::string error_line(std::size_t index) const
    {
        return "Error loading track " + records[index].file().str() + ": ";
    }

    ConfigMapping on { { "player", ConfigMapping { { "continue", true } } } };
};

TEST_F(PlayerContinueTest, TheListPlaysThroughInOrderAndStopsAfterItsLastTrack)
{
    add_tracks(3, 0.3);
    test::ScopedConfig cfg(on);
    auto player = make_player(0);
    ASSERT_TRUE(player->plays_through());
    EXPECT_EQ(player->queued(), 1u) << "the next track is ready from the start";
    const std::uint64_t changes = playback().track_changes();

    // The engine changes track by itself; the screen moves only when the loop's step follows it.
    ASSERT_TRUE(eventually([&] { return playback().track_changes() == changes + 1; }));
    EXPECT_EQ(player->current, 0u);
    ASSERT_TRUE(follow_until(*player, [&] { return player->current == 1u; }));
    EXPECT_EQ(output, "") << "a change writes what a load does: nothing, when it succeeds";
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->queued(), 2u);
    EXPECT_EQ(player->last_scroll_time, 1024.0) << "the slide starts anew";

    ASSERT_TRUE(follow_until(*player, [&] { return player->current == 2u; }));
    EXPECT_FALSE(player->queued()) << "nothing after the last track";
    ASSERT_TRUE(follow_until(*player, [&] { return player->list_ended(); }));
    EXPECT_EQ(player->current, 2u);
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(playback().track_changes(), changes + 2);
    EXPECT_EQ(playback().position_ms(), 300.0) << "the bar stays full";
    player->draw();
    expect_icon(player->ic_play, { 321, 190 }, "list_ended_play_icon");

    // Space starts the list again from its first track.
    player->handle_event(key(Key::Space, " "));
    EXPECT_EQ(player->current, 0u);
    EXPECT_TRUE(player->playing);
    EXPECT_FALSE(player->list_ended());
    EXPECT_EQ(player->queued(), 1u);
    EXPECT_LT(playback().position_ms(), 300.0);
}

TEST_F(PlayerContinueTest, TracksThatFailArePassedOverWithTheirLinesWhenTheChangeComes)
{
    add_tracks(1, 0.3); // 0
    const auto text = dir / "text.mp3";
    test::write_file(text, "no audio in here\n");
    add_track("Broken", text.string()); // 1
    add_track("Missing", (dir / "missing.mp3").string()); // 2
    add_tracks(1, 0.3); // 3
    add_track("Broken too", text.string()); // 4
    test::ScopedConfig cfg(on);

    auto player = make_player(0);
    EXPECT_EQ(output_lines().size(), 4u) << "no line before the change:\n" << output;
    EXPECT_EQ(player->queued(), 3u);

    ASSERT_TRUE(follow_until(*player, [&] { return player->current != 0u; }));
    EXPECT_EQ(player->current, 3u);
    EXPECT_TRUE(player->playing);
    const std::vector<std::string> lines = output_lines();
    ASSERT_EQ(lines.size(), 2u) << output;
    EXPECT_EQ(lines[0].rfind(error_line(1), 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(error_line(2), 0), 0u) << lines[1];
    EXPECT_GT(lines[1].size(), error_line(2).size()) << "with the cause";

    // The last track fails too: the list ends after track 3, with that track's line.
    ASSERT_TRUE(follow_until(*player, [&] { return player->list_ended(); }));
    EXPECT_EQ(player->current, 3u);
    ASSERT_EQ(output_lines().size(), 1u) << output;
    EXPECT_EQ(output_lines()[0].rfind(error_line(4), 0), 0u) << output;
}

TEST_F(PlayerContinueTest, SpaceAfterTheEndPassesOverAFailingFirstTrack)
{
    const auto text = dir / "text.mp3";
    test::write_file(text, "no audio in here\n");
    add_track("Broken", text.string()); // 0
    add_tracks(1, 0.3); // 1
    test::ScopedConfig cfg(on);
    auto player = make_player(1);
    ASSERT_TRUE(follow_until(*player, [&] { return player->list_ended(); }));

    testing::internal::CaptureStdout();
    player->handle_event(key(Key::Space, " "));
    output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(output_lines().size(), 1u) << output;
    EXPECT_EQ(output_lines()[0].rfind(error_line(0), 0), 0u) << output;
    EXPECT_EQ(player->current, 1u);
    EXPECT_TRUE(player->playing);
}

// Next and Previous step from the track that the screen shows; a change that the loop has not followed yet
// is dropped by their load, so the screen never jumps twice and always names what plays. A pause in that
// moment holds the new track, which the step then shows, paused.
TEST_F(PlayerContinueTest, KeysDuringAChangeActOnTheTrackShown)
{
    struct Case {
        const char* what;
        InputEvent event;
        std::size_t after_key;
        std::size_t after_follow;
        bool playing;
    };
    const Case cases[] = {
        { "Right", key(Key::Right), 1, 1, true },
        { "Left", key(Key::Left), 2, 2, true },
        { "Space", key(Key::Space, " "), 0, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records.clear();
        add_tracks(1, 0.3);
        add_tracks(2, 3.0);
        test::ScopedConfig cfg(on);
        auto player = make_player(0);
        const std::uint64_t changes = playback().track_changes();
        ASSERT_TRUE(eventually([&] { return playback().track_changes() == changes + 1; }));
        ASSERT_EQ(player->current, 0u) << "not followed yet";

        player->handle_event(c.event);
        EXPECT_EQ(player->current, c.after_key);
        EXPECT_EQ(player->playing, c.playing);
        EXPECT_LT(playback().position_ms(), 1000.0) << "the track that plays is at its beginning";
        for (int frame = 0; frame < 5; ++frame)
            player->follow_playback();
        EXPECT_EQ(player->current, c.after_follow) << "a stale change moves nothing";
        EXPECT_EQ(player->playing, c.playing);
        EXPECT_FALSE(player->list_ended());
        const double held = playback().position_ms();
        if (!c.playing) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(playback().position_ms(), held) << "paused";
        }
    }
}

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
    WithRealPlayer(const FontSet& fonts, const Palette& palette, DrawSurface& window)
        : fonts_(fonts)
        , palette_(palette)
        , window_(window)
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
        auto player = std::make_unique<PlayerScreen>(tracks, index, fonts_, palette_, window_);
        made = player.get();
        return player;
    }

    int updates = 0;
    PlayerScreen* made = nullptr;

private:
    const FontSet& fonts_;
    const Palette& palette_;
    DrawSurface& window_;
};

// The loop's update follows the engine whichever screen is shown; with the key absent nothing notices the
// end.
TEST_F(PlayerContinueTest, TheLoopFollowsAChangeWhileTheMenuIsShown)
{
    add_tracks(2, 0.3);
    TrackList all { &records[0], &records[1] };
    for (const bool continues : { true, false }) {
        SCOPED_TRACE(continues ? "player.continue: true" : "key absent");
        test::ScopedConfig cfg(continues ? on : ConfigMapping {});
        WithRealPlayer factory(fonts(), palette, window);
        App app(factory, factory.make_menu(), all);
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
            EXPECT_FALSE(player.list_ended());
        }
    }
}

} // namespace
} // namespace orro
