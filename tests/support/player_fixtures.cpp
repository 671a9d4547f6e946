/*
 * Gives each player test its world and checks what the player draws and prints. A test first fills
 * the track records, then builds a screen whose list points into them, and afterwards compares the
 * shared window with a reference picture or with single pixels. SetUp puts the clock on manual
 * time and TearDown gives real time back.
 */
#include "support/player_fixtures.hpp"

#include "support/audio_fixtures.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace orro::test {

void PlayerFixture::SetUp()
{
    ensure_platform();
    (void)fonts(); // loaded from the project root, before any test changes the working directory
    clock_ = std::make_unique<ManualClock>(0, 1024.0);
}

void PlayerFixture::TearDown()
{
    // A list played through goes on in the audio thread over this fixture's track records, which go with the
    // fixture: the engine stops it first and is left in the mixer's own mode for the next test.
    playback().set_gapless(false);
    clock_.reset();
}

const FontSet& PlayerFixture::fonts()
{
    static const FontSet set { Font::from_file("assets/fonts/Inter/Inter_28pt-SemiBold.ttf", 28),
        Font::from_file("assets/fonts/Inter/Inter_24pt-Regular.ttf", 22),
        Font::from_file("assets/fonts/Inter/Inter_18pt-Regular.ttf", 16) };
    return set;
}

void PlayerFixture::add_tracks(int count, double seconds)
{
    // Numbers go on from the records already there: with two present the next file is track2.mp3,
    // titled "Track 2", so a second call does not overwrite the files of the first.
    for (int i = 0; i < count; ++i) {
        const std::string name = "track" + std::to_string(records.size()) + ".mp3";
        add_track("Track " + std::to_string(records.size()), silent_file(name, seconds), seconds);
    }
}

void PlayerFixture::add_track(const std::string& title, const std::string& file, double length)
{
    records.push_back({ title, file, length, "Album", "Artist" });
}

std::string PlayerFixture::silent_file(const std::string& name, double seconds)
{
    const auto path = dir / name;
    write_silent_mp3(path, seconds);
    return path.string();
}

// The list holds the addresses of the records as they stand now, so tracks added later are not in
// it, and the records must stay in place while the player uses them.
std::unique_ptr<PlayerScreen> PlayerFixture::make_player(std::size_t index, Touch touch)
{
    TrackList list;
    for (const Track& t : records)
        list.push_back(&t);
    // Only the construction is captured, and its text replaces whatever `output` held from an
    // earlier call.
    testing::internal::CaptureStdout();
    auto player
        = std::make_unique<PlayerScreen>(list, index, fonts(), palette, window, session, settings, touch);
    output = testing::internal::GetCapturedStdout();
    return player;
}

std::vector<std::string> PlayerFixture::output_lines() const
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // A final newline adds no empty line: "a\nb\n" gives two lines, and empty output gives none.
    return lines;
}

void PlayerFixture::expect_icon(const DrawSurface& icon, Point pos, const std::string& name)
{
    DrawSurface expected(window.width(), window.height());
    fill(expected, palette.background);
    blit(expected, icon, pos);
    expect_region(window, expected, { pos.x, pos.y, icon.width(), icon.height() }, name);
}

// The bar covers x 48 to 431, 384 pixels. A width of 100 expects accent at 48 and 147 and the
// track colour at 148. An empty bar has no accent pixel to probe, and a full one has no track
// pixel after its end, so both have their own branch.
void PlayerFixture::expect_bar_fill(int width, const std::string& name)
{
    const Color accent = palette.accent;
    const Color track { 200, 200, 200, 255 };
    if (width <= 0) {
        expect_pixels(window, { { 48, 254, track }, { 52, 254, track } }, name);
    } else if (width >= 384) {
        expect_pixels(window, { { 48, 254, accent }, { 431, 254, accent } }, name);
    } else {
        expect_pixels(window,
            { { 48, 254, accent }, { 48 + width - 1, 254, accent }, { 48 + width, 254, track } }, name);
    }
}

void PlayerFixture::expect_text(const Font& font, const std::string& text, Point pos, const std::string& name)
{
    const DrawSurface image = font.render(text, palette.text);
    DrawSurface expected(window.width(), window.height());
    fill(expected, palette.background);
    blit(expected, image, pos);
    // A margin to the right catches a longer text than expected.
    expect_region(window, expected, { pos.x, pos.y, image.width() + 12, image.height() }, name);
}

} // namespace orro::test
