// Finding a song among 100,000: a typed letter's walk through the song list for the next row that starts with
// it, at its longest (the only such row is the one before the selection, so every row is looked at); and the
// search screen's update of its matches at a keystroke, from every track (a first letter, a Backspace) and
// narrowing as one types on, with the index built when the screen is first opened. A keystroke is handled
// within its frame of 50 ms; the goal is under 10 ms.
#include "screens/search_screen.hpp"
#include "screens/song_search.hpp"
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

// 100,000 tracks over 8,000 albums and 2,500 artists, as the screens' benchmark has them.
const test::TrackStore& big_library()
{
    static const test::TrackStore store([] {
        std::vector<Track> tracks;
        tracks.reserve(TRACKS);
        for (int i = 0; i < TRACKS; ++i)
            tracks.push_back({ "Track number " + std::to_string(i), "/music/" + std::to_string(i) + ".mp3",
                200.0, "Album " + std::to_string(i % 8000), "Artist " + std::to_string((i * 13) % 2500) });
        return tracks;
    }());
    return store;
}

// The index, as the search screen builds it when first opened.
void BM_SearchIndexBuild(benchmark::State& state)
{
    for (auto _ : state) {
        SongSearch search(big_library().list());
        benchmark::DoNotOptimize(search.size());
    }
}

// A query that every track matches by its title alone, from every track: the longest pass there is (a letter
// of "Album" or "Artist" would match by the group, which is cheaper).
void BM_SearchEveryTrackMatches(benchmark::State& state)
{
    SongSearch search(big_library().list());
    bool flip = false;
    for (auto _ : state) {
        flip = !flip; // "k" and "n" in turn: neither narrows the other, so each starts from every track
        benchmark::DoNotOptimize(search.find(flip ? "k" : "n").songs.size());
    }
}

// The screen at a keystroke, box to matches to list: "9" after "track 1" (narrowing), and Backspace back to
// "track 1" (from every track again, two words, "track" found in each title).
void BM_SearchScreenKeystroke(benchmark::State& state)
{
    DrawSurface window(480, 320);
    SearchScreen screen(
        big_library().list(), test::default_fonts(), test::default_palette(), window, SearchBoxStyle {});
    for (const char c : std::string("track 1"))
        screen.handle_event(test::key(c == ' ' ? Key::Space : Key::None, std::string(1, c)));
    for (auto _ : state) {
        screen.handle_event(test::key(Key::None, "9"));
        screen.handle_event(test::key(Key::Backspace));
        benchmark::DoNotOptimize(screen.matches().size());
    }
    state.counters["matches"] = static_cast<double>(screen.matches().size());
    state.SetLabel("2 keystrokes an iteration");
}

// A first letter on the screen: every track matches by its title, and the list is made over 100,000 rows.
void BM_SearchScreenFirstLetter(benchmark::State& state)
{
    DrawSurface window(480, 320);
    SearchScreen screen(
        big_library().list(), test::default_fonts(), test::default_palette(), window, SearchBoxStyle {});
    for (auto _ : state) {
        screen.handle_event(test::key(Key::None, "k"));
        benchmark::DoNotOptimize(screen.matches().size());
        screen.handle_event(test::key(Key::Backspace)); // back to nothing typed: no match, no pass
    }
    state.SetLabel("the letter and its Backspace");
}

BENCHMARK(BM_LetterJumpLatinTitles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndexBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEveryTrackMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchScreenKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchScreenFirstLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterJumpCjkTitles)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orro

BENCHMARK_MAIN();
