// Instructions a frame of each music screen as the program runs it (the loop's whole frame: events, update,
// drawing and presenting into a window of SDL's off-screen driver), standing still and scrolling, counted by
// callgrind: unlike a time, the count is the same from run to run and from a busy machine to a quiet one.
//
//   frames_bench                 runs every case under valgrind and prints a table of instructions a frame
//   frames_bench CASE FRAMES     runs one case (under callgrind it counts only the frames, not the set-up)
//
// The library is 10,000 tracks of 3 minutes, every seventh with a title that crawls (and slides in the
// player); the player plays a silent track with a 600x600 cover. A playing player draws a frame whenever
// its bar or its time moves (every 0.47 s for a 3-minute track), which goes by the engine's real time: its
// frames are 50 ms apart in real time as well, and their count takes in the sound's decoding on its thread
// over those 10 s. With nothing else changing ("player, playing": a title that fits) such a frame draws
// only the bar and the time; a sliding title draws only its line (and the bar and the time when they move
// too).
#include "app/app.hpp"
#include "app/app_frames.hpp"
#include "app/music_screens.hpp"
#include "audio/playback.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <valgrind/callgrind.h>
#include <vector>

namespace orro {
namespace {

constexpr int TRACKS = 10000;
constexpr int WARM_FRAMES = 40;

struct Case {
    const char* name;
    std::vector<InputEvent> to_screen; // the events that lead from the menu to the screen
    std::optional<InputEvent> each_frame; // sent every frame (scrolling); none: the screen stands still
    // Frames 50 ms apart in real time too, as the program runs them: the engine's position, which the
    // player shows, goes by the real time.
    bool real_time = false;
};

const std::vector<Case>& cases()
{
    using test::key;
    static const std::vector<Case> all {
        { "menu, still", {}, std::nullopt },
        { "songs, still", { key(Key::Enter) }, std::nullopt },
        { "songs, scrolling (Down a frame)", { key(Key::Enter) }, key(Key::Down) },
        { "songs, scrolling (wheel a frame)", { key(Key::Enter) }, InputEvent::wheel_steps(-1) },
        { "albums, still", { key(Key::Down), key(Key::Enter) }, std::nullopt },
        { "albums, scrolling (Down a frame)", { key(Key::Down), key(Key::Enter) }, key(Key::Down) },
        { "artists, still", { key(Key::Down), key(Key::Down), key(Key::Enter) }, std::nullopt },
        { "artists, scrolling (Down a frame)", { key(Key::Down), key(Key::Down), key(Key::Enter) },
            key(Key::Down) },
        { "player, playing, title slides", { key(Key::Enter), key(Key::Enter) }, std::nullopt, true },
        { "player, playing", { key(Key::Enter), key(Key::Down), key(Key::Enter) }, std::nullopt, true },
        { "player, paused", { key(Key::Enter), key(Key::Down), key(Key::Enter), key(Key::Space) },
            std::nullopt },
    };
    return all;
}

std::vector<Track> make_library(const std::string& mp3)
{
    std::vector<Track> tracks;
    tracks.reserve(TRACKS);
    for (int i = 0; i < TRACKS; ++i) {
        std::string title = "A title long enough to slide back and forth " + std::to_string(i);
        if (i % 7 != 0)
            title = "Track number " + std::to_string(i);
        tracks.push_back({ title, mp3, 180.0, "Album " + std::to_string(i % 800),
            "Artist " + std::to_string((i * 13) % 250) });
    }
    return tracks;
}

int run_case(const Case& c, long frames)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test::ensure_platform();
    test::TempDir dir;
    const fixtures::ByteVec cover = fixtures::png_image(600, 600, [](int x, int y) {
        return fixtures::Rgb { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90 };
    });
    const std::string mp3 = (dir / "tone.mp3").string();
    fixtures::write_file(mp3, fixtures::tagged_mp3("A title", "An artist", "Album", cover, 200.0));
    const std::vector<Track> tracks = make_library(mp3);
    TrackList all;
    for (const Track& t : tracks)
        all.push_back(&t);

    test::ManualClock clock(0);
    test::ScopedPointer pointer(470, 310); // over no row
    Window window(480, 320, "frames");
    const Palette palette = test::default_palette();
    PlaySession session(playback());
    MusicScreens factory(test::default_fonts(), palette, window.surface(), session, PlayerSettings {},
        Touch::Off, BrowseSettings {});
    App app(factory, factory.make_menu(), all, &session);
    AppFrames loop(app, palette.background, 0, 0, &window);
    for (const InputEvent& e : c.to_screen)
        loop.handle_event(e);

    long drawn = 0;
    const auto frame = [&] {
        if (c.real_time)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        orro::clock().advance(50);
        if (c.each_frame)
            loop.handle_event(*c.each_frame);
        loop.update();
        if (!loop.skip()) {
            loop.draw(window.surface());
            window.present();
            ++drawn;
        }
    };
    for (int i = 0; i < WARM_FRAMES; ++i)
        frame();
    drawn = 0;
    CALLGRIND_TOGGLE_COLLECT;
    for (long i = 0; i < frames; ++i)
        frame();
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("%ld of %ld frames drawn\n", drawn, frames);
    playback().shutdown();
    return 0;
}

// The instructions counted in a callgrind output file (its "summary:" or "totals:" line).
long long counted(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    long long total = -1;
    while (std::getline(in, line)) {
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            total = std::atoll(line.substr(line.find(':') + 1).c_str());
    }
    return total;
}

int run_all(const char* self)
{
    constexpr long FRAMES = 200;
    std::printf("%-36s %14s %10s %18s\n", "case (10,000 tracks, 480x320)", "instr./frame", "drawn",
        "instr./drawn frame");
    for (std::size_t i = 0; i < cases().size(); ++i) {
        const std::string out = "/tmp/orro-frames-bench.callgrind." + std::to_string(i);
        const std::string log = out + ".log";
        const std::string command
            = "valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=" + out + " " + self + " "
            + std::to_string(i) + " " + std::to_string(FRAMES) + " >" + log + " 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "frames_bench: valgrind failed; see %s\n", log.c_str());
            return 1;
        }
        std::ifstream in(log);
        std::string line, drawn = "?";
        while (std::getline(in, line))
            if (line.find("frames drawn") != std::string::npos)
                drawn = line.substr(0, line.find(' '));
        const long long total = counted(out);
        const long long drawn_count = std::atoll(drawn.c_str());
        std::printf("%-36s %14lld %10s %18s\n", cases()[i].name, total < 0 ? -1 : total / FRAMES,
            (drawn + "/" + std::to_string(FRAMES)).c_str(),
            drawn_count > 0 ? std::to_string(total / drawn_count).c_str() : "-");
        std::remove(out.c_str());
        std::remove(log.c_str());
    }
    return 0;
}

} // namespace
} // namespace orro

int main(int argc, char** argv)
{
    if (argc == 3) {
        const auto i = static_cast<std::size_t>(std::atol(argv[1]));
        if (i >= orro::cases().size())
            return 2;
        return orro::run_case(orro::cases()[i], std::atol(argv[2]));
    }
    return orro::run_all(argv[0]);
}
