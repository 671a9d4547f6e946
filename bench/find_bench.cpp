// Finding a song among 100,000: a typed letter's walk through the song list for the next row that starts with
// it, at its longest (the only such row is the one before the selection, so every row is looked at). A
// keystroke is handled within its frame of 50 ms; the goal is under 10 ms.
#include "screens/song_selector.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace orro {
namespace {

constexpr int TRACKS = 100000;

// 100,000 titles that start with "T" (or, with `cjk`, with an ideograph, which folds by another path), but
// for the first one, which starts with "Z".
test::TrackStore make_library(bool cjk)
{
    std::vector<Track> tracks;
    tracks.reserve(TRACKS);
    for (int i = 0; i < TRACKS; ++i) {
        std::string title = (cjk ? "\xE6\x9D\xB1\xE4\xBA\xAC " : "Track number ") + std::to_string(i);
        if (i == 0)
            title = "Zebra";
        tracks.push_back({ title, "/music/" + std::to_string(i) + ".mp3", 200.0, "Album", "Artist" });
    }
    return test::TrackStore(std::move(tracks));
}

void letter_walk(benchmark::State& state, bool cjk)
{
    const test::TrackStore store = make_library(cjk);
    DrawSurface window(480, 320);
    SongSelector songs(store.list(), test::default_fonts(), test::default_palette(), window);
    songs.list.jumps = true;
    for (auto _ : state) {
        // From row 0 round to row 0 again: all 100,000 rows are looked at.
        songs.handle_event(test::key(Key::None, "z"));
        benchmark::DoNotOptimize(songs.selected_index);
    }
    state.counters["rows"] = TRACKS;
}

void BM_LetterJumpLatinTitles(benchmark::State& state)
{
    letter_walk(state, false);
}
void BM_LetterJumpCjkTitles(benchmark::State& state)
{
    letter_walk(state, true);
}

BENCHMARK(BM_LetterJumpLatinTitles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterJumpCjkTitles)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orro

BENCHMARK_MAIN();
