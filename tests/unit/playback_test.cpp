// The playback engine over the real mixer (dummy audio driver, which consumes sound in real time): loading,
// the position while playing, paused and ended, failed loads, and an output that cannot open.
#include "gfx/playback.hpp"
#include "support/audio_fixtures.hpp"
#include "support/player_fixtures.hpp"
#include "support/test_support.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace orro {
namespace {

using test::eventually;

// Drives the one engine that playback() hands out through loading, playing, pausing, ending and
// failing. Because the tests share that engine, its state carries over: SetUp opens the output
// only if it is closed, and TearDown unloads whatever a test left behind. Sound runs in real time,
// so the tests wait with eventually for a position or an end instead of assuming one. A test must
// load before it plays, and one that shuts the engine down must open it again.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensure_platform();
        if (!engine.is_initialised())
            engine.initialise();
    }
    void TearDown() override
    {
        // Leave nothing playing for the next test.
        try {
            // A failed load drops the current track, so asking for a missing file works as a stop,
            // and its exception is expected.
            engine.load("/nonexistent/none.mp3");
        } catch (const PlaybackError&) {
        }
    }

    PlaybackEngine& engine = playback();
    test::TempDir dir;
};

TEST_F(PlaybackTest, PositionCountsHoldsWhilePausedAndEndsAtTheFullLength)
{
    const auto path = dir / "short.mp3";
    test::write_silent_mp3(path, 0.6);
    // The length is passed in seconds while positions are in milliseconds, so 0.6 here is 600.0
    // below.
    engine.load(path.string(), 0.6);
    EXPECT_EQ(engine.position_ms(), 0.0) << "loaded but not started";
    engine.play();
    ASSERT_TRUE(eventually([&] { return engine.position_ms() > 100.0; }));

    engine.pause();
    // Read after pause, not before, or sound consumed between the two calls would make the later
    // comparison fail.
    const double held = engine.position_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(engine.position_ms(), held) << "a paused track holds its position";
    EXPECT_LT(held, 600.0);

    engine.resume();
    ASSERT_TRUE(eventually([&] { return engine.position_ms() != held; })) << "resumed";
    // At the end the mixer itself answers -1; the engine reads the length it was given.
    ASSERT_TRUE(eventually([&] { return engine.ended(); }));
    EXPECT_EQ(engine.position_ms(), 600.0);
    // Pausing and resuming an ended track changes nothing.
    engine.pause();
    engine.resume();
    EXPECT_EQ(engine.position_ms(), 600.0);
}

TEST_F(PlaybackTest, WithoutAKnownLengthTheEndReadsTheDecodersDuration)
{
    const auto path = dir / "short.mp3";
    test::write_silent_mp3(path, 0.3);
    const double stream_ms = 12 * test::MP3_FRAME_SECONDS * 1000.0; // ceil(0.3 s / 26.1 ms) frames
    engine.load(path.string());
    engine.play();
    EXPECT_FALSE(engine.ended());
    ASSERT_TRUE(eventually([&] { return engine.ended(); }));
    // Twelve frames of about 26.1 ms make about 313 ms, not the 300 asked for; the tolerance of 60
    // ms is a little over two frames.
    EXPECT_NEAR(engine.position_ms(), stream_ms, 60.0);
}

TEST_F(PlaybackTest, PlayingAgainStartsFromTheBeginning)
{
    const auto path = dir / "tone.mp3";
    test::write_silent_mp3(path, 3.0);
    engine.load(path.string(), 3.0);
    engine.play();
    ASSERT_TRUE(eventually([&] { return engine.position_ms() >= 300.0; }));
    engine.pause();
    const double before = engine.position_ms();
    engine.load(path.string(), 3.0);
    engine.play();
    // `before` is at least 300 ms, so a position carried over from the earlier load would fail
    // here.
    EXPECT_LT(engine.position_ms(), before);
    EXPECT_TRUE(engine.started());
}

TEST_F(PlaybackTest, AFailedLoadLeavesNothingLoadedAndPositionZero)
{
    const auto good = dir / "good.mp3";
    test::write_silent_mp3(good, 2.0);
    const auto text = dir / "text.mp3";
    test::write_file(text, "this is not audio, only a text that ends in .mp3\n");
    const auto empty = dir / "empty.mp3";
    test::write_file(empty, "");

    // A good track is playing at the start of each round, so every kind of bad path, the directory
    // included, has to displace it.
    for (const auto& bad : { dir / "missing.mp3", text, empty, dir.path() }) {
        SCOPED_TRACE(bad.string());
        engine.load(good.string(), 2.0);
        engine.play();
        try {
            engine.load(bad.string(), 2.0);
            ADD_FAILURE() << "no failure";
        } catch (const PlaybackError& e) {
            EXPECT_STRNE(e.what(), "");
        }
        // The earlier track is gone: silence, position 0, and the commands are harmless.
        EXPECT_FALSE(engine.loaded());
        EXPECT_EQ(engine.position_ms(), 0.0);
        engine.pause();
        engine.resume();
        EXPECT_EQ(engine.position_ms(), 0.0);
        // Unlike pause and resume, play reports that there is nothing to play.
        EXPECT_THROW(engine.play(), PlaybackError);
    }
}

TEST_F(PlaybackTest, AnOutputThatCannotOpenFailsWithATextAndCanBeRetried)
{
    engine.shutdown();
    EXPECT_FALSE(engine.is_initialised());
    {
        // The unknown driver name is needed only inside this block; the retry comes after the
        // block closes.
        test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        try {
            engine.initialise();
            ADD_FAILURE() << "opened an output through a driver that does not exist";
        } catch (const PlaybackError& e) {
            EXPECT_STRNE(e.what(), "");
        }
        EXPECT_FALSE(engine.is_initialised());
        const auto path = dir / "a.mp3";
        test::write_silent_mp3(path, 0.2);
        // The file itself is a good one, so the failure comes from the closed output.
        EXPECT_THROW(engine.load(path.string()), PlaybackError);
        EXPECT_EQ(engine.position_ms(), 0.0);
        engine.pause();
        engine.resume();
    }
    // Besides proving the retry, this gives the shared engine its output back.
    engine.initialise();
    EXPECT_TRUE(engine.is_initialised());
}

} // namespace
} // namespace orro
