#include "support/player_fixtures.hpp"

#include "support/audio_fixtures.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace orro::test {

bool eventually(const std::function<bool()>& condition, double bound_seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound_seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D',
        'R' };
    for (const std::uint32_t v : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    for (const int b : { 8, 6, 0, 0, 0, 0, 0, 0, 0 })
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream content;
    content << f.rdbuf();
    return content.str();
}

void expect_region(const DrawSurface& actual, const DrawSurface& expected, Rect area, const std::string& name)
{
    int wrong = 0;
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x)
            if (actual.get_pixel(x, y) != expected.get_pixel(x, y) && ++wrong <= 3)
                ADD_FAILURE() << name << " at (" << x << ", " << y << "): " << actual.get_pixel(x, y)
                              << " instead of " << expected.get_pixel(x, y);
    if (wrong == 0)
        return;
    const char* env = std::getenv("ORRO_TEST_OUTPUT");
    std::filesystem::path out = env ? env : "/tmp";
    std::filesystem::create_directories(out);
    actual.save_png((out / (name + ".png")).string());
    expected.save_png((out / (name + "-expected.png")).string());
    ADD_FAILURE() << name << ": " << wrong << " pixels differ in " << area << "; pictures saved to " << out;
}

ScopedCwd::ScopedCwd(const std::filesystem::path& dir)
    : old_(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd()
{
    std::filesystem::current_path(old_);
}

void PlayerFixture::SetUp()
{
    ensure_platform();
    (void)fonts(); // loaded from the project root, before any test changes the working directory
    clock_ = std::make_unique<ManualClock>(0, 1024.0);
}

void PlayerFixture::TearDown()
{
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

std::unique_ptr<PlayerScreen> PlayerFixture::make_player(std::size_t index, Touch touch)
{
    TrackList list;
    for (const Track& t : records)
        list.push_back(&t);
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
    return lines;
}

void PlayerFixture::expect_icon(const DrawSurface& icon, Point pos, const std::string& name)
{
    DrawSurface expected(window.width(), window.height());
    fill(expected, palette.background);
    blit(expected, icon, pos);
    expect_region(window, expected, { pos.x, pos.y, icon.width(), icon.height() }, name);
}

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
