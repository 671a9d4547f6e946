// The longest frame at a track change in the player, with a 3000x3000 JPEG cover on every track: the work of
// the frame in which Next is pressed (the event, the update, the drawing), and the frames after it until the
// cover shows, for covers read at the load and read in the background (`player.background_covers`). At 20
// frames a second the gap between two presented frames is 50 ms, or the frame's work when that is longer.
//
//   cover_change_bench [CHANGES]     (default 20 changes each way)
#include "audio/play_session.hpp"
#include "audio/playback.hpp"
#include "screens/player.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/picture_fixtures.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace orro {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double longest_change_frame = 0.0; // the frame of the Next press
    double longest_frame = 0.0; // every frame from the press until the cover shows
    double longest_wait = 0.0; // from the press until the cover shows
};

Figures run(const TrackList& tracks, bool background, int changes)
{
    DrawSurface window(480, 320);
    PlayerSettings settings;
    settings.background_covers = background;
    PlaySession session(playback());
    PlayerScreen player(tracks, 0, test::default_fonts(), test::default_palette(), window, session, settings);
    Figures f;
    for (int i = 0; i < changes; ++i) {
        const auto pressed = Clock::now();
        player.handle_event(test::key(Key::Right));
        player.update();
        player.draw();
        const double first = ms_since(pressed);
        f.longest_change_frame = std::max(f.longest_change_frame, first);
        f.longest_frame = std::max(f.longest_frame, first);
        while (!player.album_art_ready) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50) - (Clock::now() - pressed) % 50);
            const auto start = Clock::now();
            player.update();
            player.draw();
            f.longest_frame = std::max(f.longest_frame, ms_since(start));
        }
        f.longest_wait = std::max(f.longest_wait, ms_since(pressed));
    }
    return f;
}

} // namespace
} // namespace orro

int main(int argc, char** argv)
{
    using namespace orro;
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::ensure_platform();
    test::TempDir dir;
    const fixtures::ByteVec cover = fixtures::jpeg_picture(3000, 3000, fixtures::ramp_rows(3000, 3000));
    std::vector<Track> records;
    for (int i = 0; i < 2; ++i) {
        std::string name = "t";
        name += std::to_string(i);
        name += ".mp3";
        const std::string path = (dir / name).string();
        fixtures::write_file(path, fixtures::tagged_mp3("Title", "Artist", "Album", cover, 5.0));
        std::string title = "Title ";
        title += std::to_string(i);
        records.push_back({ title, path, 5.0, "Album", "Artist" });
    }
    const TrackList tracks { &records[0], &records[1] };
    std::printf("%d changes each, 3000x3000 JPEG covers\n", changes);
    std::printf(
        "%-24s %22s %22s %24s\n", "covers", "longest change frame", "longest frame", "press to cover shown");
    for (const bool background : { false, true }) {
        const Figures f = run(tracks, background, changes);
        std::printf("%-24s %19.1f ms %19.1f ms %21.1f ms\n",
            background ? "in the background" : "read at the load", f.longest_change_frame, f.longest_frame,
            f.longest_wait);
    }
    playback().shutdown();
    return 0;
}
