// The player's costs: one frame (update and draw, with a cover and a sliding title and artist), and one
// track load (start the track, read the tag, decode, scale and round a 600x600 cover).
#include "audio/play_session.hpp"
#include "audio/playback.hpp"
#include "screens/player.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/test_support.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace orro {
namespace {

struct Setup {
    Setup()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        test::ensure_platform();
        const fixtures::ByteVec cover = fixtures::png_image(600, 600, [](int x, int y) {
            return fixtures::Rgb { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90 };
        });
        fixtures::write_file(dir / "cover.mp3",
            fixtures::tagged_mp3("A title long enough to slide back and forth across its column",
                "An artist whose name is also rather long", "Album", cover, 5.0));
        track = { "A title long enough to slide back and forth across its column",
            (dir / "cover.mp3").string(), 5.0, "Album", "Artist" };
        std::string long_title;
        while (long_title.size() < 1000)
            long_title += "A title of a thousand characters slides too. ";
        long_title.resize(1000);
        long_track = { long_title, track.file().str(), track.length, track.album(), track.artist() };
        tracks = { &track };
        long_tracks = { &long_track };
    }

    test::TempDir dir;
    Track track;
    Track long_track;
    TrackList tracks;
    TrackList long_tracks;
    FontSet fonts { Font::from_file("assets/fonts/Inter/Inter_28pt-SemiBold.ttf", 28),
        Font::from_file("assets/fonts/Inter/Inter_24pt-Regular.ttf", 22),
        Font::from_file("assets/fonts/Inter/Inter_18pt-Regular.ttf", 16) };
    Palette palette { { 28, 32, 40 }, { 210, 210, 210 }, { 100, 150, 255 }, { 200, 200, 200 } };
    DrawSurface window { 480, 320 };
};

Setup& setup()
{
    static Setup s;
    return s;
}

// Argument: the title's length class, 0 for a 62-character title and 1 for a 1,000-character one. The
// rendered texts are kept between frames, so the long title should cost what the short one does.
void BM_PlayerFrame(benchmark::State& state)
{
    Setup& s = setup();
    PlaySession session(playback());
    PlayerScreen player(state.range(0) == 0 ? s.tracks : s.long_tracks, 0, s.fonts, s.palette, s.window,
        session, PlayerSettings {});
    for (auto _ : state) {
        player.update();
        player.draw();
        benchmark::DoNotOptimize(s.window.get_pixel(100, 100));
    }
}
BENCHMARK(BM_PlayerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlayerLoadTrackWith600x600Cover(benchmark::State& state)
{
    Setup& s = setup();
    PlaySession session(playback());
    PlayerScreen player(s.tracks, 0, s.fonts, s.palette, s.window, session, PlayerSettings {});
    for (auto _ : state) {
        player.load_track(0);
        benchmark::DoNotOptimize(player.album_art_ready.has_value());
    }
}
BENCHMARK(BM_PlayerLoadTrackWith600x600Cover)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orro

BENCHMARK_MAIN();
