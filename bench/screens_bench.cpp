// The cost of one frame (update + draw, after the frame loop's background fill) of each browsing screen over
// 100,000 tracks at 480x320 on an off-screen surface, of a finger's drag and fling over 10,000, and the cost
// of building the screens. At 20 frames a second a frame may take 50 ms; the target for these screens is
// under 2 ms.
#include "gfx/platform.hpp"
#include "screens/album_selector.hpp"
#include "screens/artist_selector.hpp"
#include "screens/menu.hpp"
#include "screens/song_selector.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace orro {
namespace {

constexpr int TRACKS = 100000;

// 100,000 tracks over 8,000 albums and 2,500 artists; every seventh title is too long for its column and
// crawls.
const test::TrackStore& library()
{
    static const test::TrackStore store([] {
        std::vector<Track> tracks;
        tracks.reserve(TRACKS);
        for (int i = 0; i < TRACKS; ++i) {
            std::string title = "Track number " + std::to_string(i);
            if (i % 7 == 0)
                title += " with a title far too long to stand in the column of its row";
            tracks.push_back({ title, "/music/" + std::to_string(i) + ".mp3", 30.0 + (i * 37) % 600,
                "Album " + std::to_string(i % 8000), "Artist " + std::to_string((i * 13) % 2500) });
        }
        return tracks;
    }());
    return store;
}

struct Frame {
    DrawSurface window { 480, 320 };
    Palette palette = test::default_palette();
    const FontSet& fonts = test::default_fonts();

    // One frame as the loop makes it: background fill, update, draw.
    void run(Screen& screen)
    {
        fill(window, palette.background);
        screen.update();
        screen.draw();
        benchmark::DoNotOptimize(window.get_pixel(240, 160));
    }
};

// Frames of a screen standing still, with the pointer over a row and the clock moving 50 ms a frame.
template <class S> void steady_frames(benchmark::State& state, S& screen, Frame& frame)
{
    test::ManualClock clock(0);
    test::ScopedPointer pointer(200, 16 + 3 * 40 + 10);
    for (auto _ : state) {
        orro::clock().advance(50);
        frame.run(screen);
    }
}

void BM_MenuFrame(benchmark::State& state)
{
    Frame frame;
    MainMenu menu(frame.fonts, frame.palette, frame.window);
    menu.handle_event(test::key(Key::Down));
    steady_frames(state, menu, frame);
}

void BM_SongListFrame(benchmark::State& state)
{
    Frame frame;
    SongSelector songs(library().list(), frame.fonts, frame.palette, frame.window);
    // Half way down, with a crawling title in view.
    songs.handle_event(test::press_at(100, 20));
    songs.selected_index = TRACKS / 2;
    steady_frames(state, songs, frame);
}

// The worst case while browsing: the selection moves down one row every frame, so a new row enters the view
// (its title and duration rendered for the first time) on most frames.
void BM_SongListScrollingFrame(benchmark::State& state)
{
    Frame frame;
    SongSelector songs(library().list(), frame.fonts, frame.palette, frame.window);
    test::ManualClock clock(0);
    for (auto _ : state) {
        orro::clock().advance(50);
        if (songs.handle_event(test::key(Key::Down)) != ScreenResult {})
            state.SkipWithError("unexpected answer");
        if (songs.selected_index == TRACKS - 1)
            songs.selected_index = 0;
        frame.run(songs);
    }
}

// The costliest answer of the song list: Enter on the last row, whose title is found by its text from the
// top. One event and the frame after it.
void BM_SongListEnterOnLastRowFrame(benchmark::State& state)
{
    Frame frame;
    SongSelector songs(library().list(), frame.fonts, frame.palette, frame.window);
    test::ManualClock clock(0);
    for (auto _ : state) {
        orro::clock().advance(50);
        songs.list.selected_index = TRACKS - 1;
        if (songs.handle_event(test::key(Key::Enter)) != ScreenResult { result::PlaySong { TRACKS - 1 } })
            state.SkipWithError("unexpected answer");
        frame.run(songs);
    }
}

// A wheel step every frame, down to the end and back, before any selection.
void BM_SongListWheelFrame(benchmark::State& state)
{
    Frame frame;
    SongSelector songs(library().list(), frame.fonts, frame.palette, frame.window);
    test::ManualClock clock(0);
    int direction = -1;
    for (auto _ : state) {
        orro::clock().advance(50);
        songs.handle_event(test::wheel(direction * 50));
        if (songs.list.offset_y == songs.list.max_offset || songs.list.offset_y == 0)
            direction = -direction;
        frame.run(songs);
    }
}

// Enter on the album screen (the answer carries the group's tracks) and the frame after it.
void BM_AlbumListEnterFrame(benchmark::State& state)
{
    Frame frame;
    AlbumSelector albums(library().list(), frame.fonts, frame.palette, frame.window);
    test::ManualClock clock(0);
    albums.list.selected_index = albums.album_names.size() - 1;
    for (auto _ : state) {
        orro::clock().advance(50);
        if (std::holds_alternative<std::monostate>(albums.handle_event(test::key(Key::Enter))))
            state.SkipWithError("no answer");
        frame.run(albums);
    }
}

void BM_AlbumListFrame(benchmark::State& state)
{
    Frame frame;
    AlbumSelector albums(library().list(), frame.fonts, frame.palette, frame.window);
    albums.selected_index = albums.album_names.size() / 2;
    steady_frames(state, albums, frame);
}

void BM_ArtistListFrame(benchmark::State& state)
{
    Frame frame;
    ArtistSelector artists(library().list(), frame.fonts, frame.palette, frame.window);
    artists.selected_index = artists.artist_names.size() / 2;
    steady_frames(state, artists, frame);
}

// ---- Touch: frames of a finger on the song list of 10,000 tracks ----

TrackList touch_library()
{
    TrackList all = library().list();
    all.resize(10000);
    return all;
}

SongSelector touch_songs(Frame& frame, const TrackList& tracks)
{
    return SongSelector(tracks, frame.fonts, frame.palette, frame.window, SongSelector::TOUCH_AREA,
        SongSelector::DEFAULT_LINE_HEIGHT, Touch::On);
}

// A finger held on the list, moving 37 pixels a frame, back and forth between the list's ends: every frame
// shows content moved by the finger, and new rows enter the view.
void BM_SongListTouchDragFrame(benchmark::State& state)
{
    Frame frame;
    const TrackList tracks = touch_library();
    SongSelector songs = touch_songs(frame, tracks);
    test::ManualClock clock(0);
    int y = 300;
    int step = -37;
    (void)songs.handle_event(test::press_at(200, y));
    for (auto _ : state) {
        orro::clock().advance(50);
        y += step;
        if (songs.handle_event(test::motion(200, y)) != ScreenResult {})
            state.SkipWithError("unexpected answer");
        if (songs.list.offset_y == songs.list.max_offset || songs.list.offset_y == 0) {
            // At an end: the finger lifts and starts again, the other way.
            (void)songs.handle_event(test::release_at(200, y));
            step = -step;
            (void)songs.handle_event(test::press_at(200, y));
        }
        frame.run(songs);
    }
}

// Flings one after the other: while the list glides each frame moves it by the glide's decaying speed; when
// it stops, a quick flick (4,000 pixels a second) starts the next one, toward the end and then back.
void BM_SongListTouchFlingFrame(benchmark::State& state)
{
    Frame frame;
    const TrackList tracks = touch_library();
    SongSelector songs = touch_songs(frame, tracks);
    test::ManualClock clock(0);
    int direction = 1;
    long flings = 0;
    for (auto _ : state) {
        orro::clock().advance(50);
        if (!songs.list.gliding()) {
            if (songs.list.offset_y == songs.list.max_offset)
                direction = -1;
            else if (songs.list.offset_y == 0)
                direction = 1;
            const int from = direction > 0 ? 280 : 120;
            (void)songs.handle_event(test::press_at(200, from));
            orro::clock().advance(20);
            (void)songs.handle_event(test::motion(200, from - direction * 80));
            orro::clock().advance(20);
            (void)songs.handle_event(test::release_at(200, from - direction * 160));
            ++flings;
        }
        frame.run(songs);
    }
    state.counters["flings"] = static_cast<double>(flings);
}

// A motion storm: 1,000 motions of a jittering finger in every frame, the list dragged by them.
void BM_SongListTouchMotionStormFrame(benchmark::State& state)
{
    Frame frame;
    const TrackList tracks = touch_library();
    SongSelector songs = touch_songs(frame, tracks);
    test::ManualClock clock(0);
    (void)songs.handle_event(test::press_at(200, 200));
    int base = 180;
    for (auto _ : state) {
        orro::clock().advance(50);
        base = base == 180 ? 120 : 180;
        for (int i = 0; i < 1000; ++i)
            (void)songs.handle_event(test::motion(200 + i % 3, base + i % 5));
        frame.run(songs);
    }
}

// Building the three list screens over all tracks, as start-up does.
void BM_BuildListScreens(benchmark::State& state)
{
    Frame frame;
    const TrackList all = library().list();
    for (auto _ : state) {
        SongSelector songs(all, frame.fonts, frame.palette, frame.window);
        AlbumSelector albums(all, frame.fonts, frame.palette, frame.window);
        ArtistSelector artists(all, frame.fonts, frame.palette, frame.window);
        benchmark::DoNotOptimize(albums.album_names.data());
    }
}

BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongListFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongListScrollingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongListEnterOnLastRowFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongListWheelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlbumListEnterFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlbumListFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArtistListFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongListTouchDragFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongListTouchFlingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongListTouchMotionStormFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildListScreens)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orro

BENCHMARK_MAIN();
