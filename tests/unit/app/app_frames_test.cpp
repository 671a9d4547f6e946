// The music screens' frames: a frame is drawn and presented only when something it shows changed (time, an
// event, playback, a slide), and the window then holds what a full redraw would show.
#include "app/app_frames.hpp"
#include "app/music_screens.hpp"
#include "audio/play_session.hpp"
#include "audio/playback.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/player_fixtures.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::key;

class AppFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensure_platform();
        fixtures::write_file(dir / "a.mp3", fixtures::tagged_mp3("Short", "Artist", "Album", {}, 2.0));
        const std::string mp3 = (dir / "a.mp3").string();
        for (int i = 0; i < 30; ++i)
            tracks.push_back({ "Track " + std::to_string(i), mp3, 2.0, "Album " + std::to_string(i % 3),
                "Artist " + std::to_string(i % 4) });
        for (const Track& t : tracks)
            all.push_back(&t);
    }
    void TearDown() override { playback().shutdown(); }

    // One frame as the loop runs it, 50 ms after the one before; true when it was drawn.
    bool frame(AppFrames& frames, const std::vector<InputEvent>& events = {})
    {
        orro::clock().advance(50);
        for (const InputEvent& e : events)
            frames.handle_event(e);
        frames.update();
        if (frames.skip())
            return false;
        frames.draw(window);
        return true;
    }
    int frames_drawn(AppFrames& frames, int count)
    {
        int drawn = 0;
        for (int i = 0; i < count; ++i)
            drawn += frame(frames) ? 1 : 0;
        return drawn;
    }

    test::ManualClock clock_ { 0 };
    test::ScopedPointer pointer_ { 470, 315 }; // over no row
    test::TempDir dir;
    std::vector<Track> tracks;
    TrackList all;
    DrawSurface window { 480, 320 };
    PlaySession session { playback() };
    Palette palette = test::default_palette();
};

TEST_F(AppFramesTest, AStillScreenIsDrawnOnceAndTheWindowKeepsWhatAFullRedrawShows)
{
    struct Case {
        const char* name;
        std::vector<InputEvent> to_screen;
    };
    const std::vector<Case> cases { { "menu", {} }, { "songs", { key(Key::Enter) } },
        { "albums", { key(Key::Down), key(Key::Enter) } },
        { "artists", { key(Key::Down), key(Key::Down), key(Key::Enter) } },
        { "player, paused", { key(Key::Enter), key(Key::Down), key(Key::Enter), key(Key::Space) } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicScreens factory(test::default_fonts(), palette, window, session, PlayerSettings {}, Touch::Off,
            BrowseSettings {});
        App app(factory, factory.make_menu(), all, &session);
        AppFrames frames(app, palette.background, 0, orro::clock().ticks());
        EXPECT_TRUE(frame(frames, c.to_screen));
        EXPECT_EQ(frames_drawn(frames, 40), 0);

        // What the window holds is what drawing the frame now would draw.
        DrawSurface kept = window.copy();
        app.draw(window, palette.background);
        test::expect_same_region(window, kept, { 0, 0, 480, 320 }, std::string("still_") + c.name);
    }
}

TEST_F(AppFramesTest, InputTimePlaybackAndASlideEachDrawAFrame)
{
    MusicScreens factory(
        test::default_fonts(), palette, window, session, PlayerSettings {}, Touch::Off, BrowseSettings {});
    tracks[1] = { "A title far too long to stand in the column of its row, so it crawls along",
        tracks[1].file().str(), 2.0, "Album", "Artist" };
    App app(factory, factory.make_menu(), all, &session);
    AppFrames frames(app, palette.background, 0, orro::clock().ticks());
    ASSERT_TRUE(frame(frames));
    EXPECT_FALSE(frame(frames));

    // Input: a key moves the menu's selection; the pointer moving over an entry marks it.
    EXPECT_TRUE(frame(frames, { key(Key::Down) }));
    EXPECT_FALSE(frame(frames));
    {
        test::ScopedPointer over_entry(100, 5 + 40 + 10);
        EXPECT_TRUE(frame(frames));
        EXPECT_FALSE(frame(frames));
    }
    EXPECT_TRUE(frame(frames));

    // Time: the crawling title moves a pixel every 150 ms, so one frame in three is drawn.
    EXPECT_TRUE(frame(frames, { key(Key::Up), key(Key::Enter) }));
    EXPECT_EQ(frames_drawn(frames, 30), 10);

    // A slide: once it has rested, the player's long title moves every frame.
    EXPECT_TRUE(frame(frames, { key(Key::Down), key(Key::Enter) }));
    ASSERT_EQ(app.state(), AppState::PLAYER);
    frames_drawn(frames, 25); // the slide's rest at its start (the engine's position may move meanwhile)
    EXPECT_EQ(frames_drawn(frames, 10), 10);
}

TEST_F(AppFramesTest, ThePlayingPositionDrawsAFrameWhenTheBarOrTheTimeMoves)
{
    MusicScreens factory(
        test::default_fonts(), palette, window, session, PlayerSettings {}, Touch::Off, BrowseSettings {});
    App app(factory, factory.make_menu(), all, &session);
    AppFrames frames(app, palette.background, 0, orro::clock().ticks());
    frame(frames, { key(Key::Enter), key(Key::Enter) });
    ASSERT_EQ(app.state(), AppState::PLAYER);
    if (!playback().is_initialised())
        GTEST_SKIP() << "no audio output";
    frame(frames);
    // The engine plays in real time: the still screen is drawn again as its position moves on.
    EXPECT_TRUE(test::eventually([&] { return frame(frames); }, 5.0));
    frame(frames, { key(Key::Space) });
    EXPECT_EQ(frames_drawn(frames, 10), 0);
}

TEST_F(AppFramesTest, WakingFromTheBlankDrawsTheScreenAgain)
{
    MusicScreens factory(
        test::default_fonts(), palette, window, session, PlayerSettings {}, Touch::Off, BrowseSettings {});
    App app(factory, factory.make_menu(), all, &session);
    AppFrames frames(app, palette.background, 1000, orro::clock().ticks());
    EXPECT_TRUE(frame(frames));
    EXPECT_EQ(frames_drawn(frames, 25), 1); // the black frame once 1 s has passed
    EXPECT_EQ(window.get_pixel(240, 160), (Color { 0, 0, 0 }));
    EXPECT_EQ(frames_drawn(frames, 10), 0);
    EXPECT_TRUE(frame(frames, { key(Key::Down) })); // wakes only
    EXPECT_EQ(window.get_pixel(240, 310), MainMenu::BACKGROUND);
}

} // namespace
} // namespace orro
