// Helpers for the player's tests: a fixture with the real fonts, an off-screen window and track files, and
// checks of what the player drew.
#pragma once

#include "audio/play_session.hpp"
#include "audio/playback.hpp"
#include "config/config.hpp"
#include "screens/player.hpp"
#include "screens/screen.hpp"
#include "support/test_support.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orro::test {

// A player over tracks written to a temporary folder, drawing on a 480 by 320 off-screen window, with the
// wall clock standing at 1024 s and the default configuration.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static const FontSet& fonts();

    // Silent MP3 files "track<i>.mp3" titled "Track <i>".
    void add_tracks(int count, double seconds = 2.0);
    void add_track(const std::string& title, const std::string& file, double length = 2.0);
    std::string silent_file(const std::string& name, double seconds);

    // Builds a player over all records; what it wrote to standard output goes to `output`.
    std::unique_ptr<PlayerScreen> make_player(std::size_t index, Touch touch = Touch::Off);
    std::vector<std::string> output_lines() const;

    // The icon drawn at `pos` over the background, pixel for pixel.
    void expect_icon(const DrawSurface& icon, Point pos, const std::string& name);
    // The bar's accent fill is `width` pixels wide (probed along its middle row).
    void expect_bar_fill(int width, const std::string& name);
    // The text as the font renders it, at `pos` over the background.
    void expect_text(const Font& font, const std::string& text, Point pos, const std::string& name);

    Palette palette { { 28, 32, 40 }, { 210, 210, 210 }, { 100, 150, 255 }, { 200, 200, 200 } };
    PlayerSettings settings; // the defaults: screen.height 320, player.continue off
    PlaySession session { playback() }; // what the players made here show
    DrawSurface window { 480, 320 };
    TempDir dir;
    std::deque<Track> records; // stable addresses for the track lists
    std::string output;

private:
    std::unique_ptr<ManualClock> clock_;
};

// The player playing its list through (`player.continue`).
class PlayerContinueTest : public PlayerFixture {
protected:
    void TearDown() override
    {
        // The next test's engine plays through the mixer's own stream unless it asks otherwise.
        playback().set_gapless(false);
        PlayerFixture::TearDown();
    }

    // Calls the loop's per-frame step until the condition holds; what the player wrote meanwhile is in
    // `output`.
    bool follow_until(const std::function<bool()>& condition)
    {
        testing::internal::CaptureStdout();
        const bool held = test::eventually([&] {
            session.follow();
            return condition();
        });
        output = testing::internal::GetCapturedStdout();
        return held;
    }

    std::string error_line(std::size_t index) const
    {
        return "Error loading track " + records[index].file().str() + ": ";
    }
};

} // namespace orro::test
