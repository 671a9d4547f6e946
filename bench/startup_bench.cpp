// The start-up phases over a library, in the program's order from the scan on, each with its time and the
// memory it adds: the scan's records and their texts (with SCAN_THREADS threads), the freed memory given
// back, the list of all tracks, the song, album and artist screens, the menu's first frame over them; then
// the text caches of the three lists once each has been drawn and scrolled as a visit does (three rows down,
// five wheel steps). Prints milliseconds, heap bytes, bytes per track and the resident memory of each. The
// three screens are also timed once as the program builds them, the album and artist ones on threads of their
// own beside the song list's (then dropped: each screen's own figures follow, built one after the other).
//
//   startup_bench FOLDER       one folder per run, so that the heap holds only this library
//
// The folder is scanned once untimed first (a warm cache). The heap is counted by the allocator (mallinfo2:
// bytes in use in every arena, and blocks taken from the system), so the per-track figures include each
// block's own overhead.
#include "gfx/platform.hpp"
#include "library/music_scan.hpp"
#include "screens/album_selector.hpp"
#include "screens/artist_selector.hpp"
#include "screens/menu.hpp"
#include "screens/song_selector.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <malloc.h>
#include <string>
#include <vector>

namespace orro {
namespace {

long status_kib(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string want = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(want, 0) == 0)
            return std::strtol(line.c_str() + want.size(), nullptr, 10);
    }
    return -1;
}

std::size_t heap_in_use()
{
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}

class Stages {
public:
    using Clock = std::chrono::steady_clock;

    explicit Stages(std::size_t tracks)
        : tracks_(tracks)
        , last_(heap_in_use())
        , first_(last_)
        , started_(Clock::now())
        , since_(started_)
    {
        std::printf("%-52s %9s %12s %10s %9s\n", "phase", "ms", "heap bytes", "per track", "RSS KiB");
    }
    void mark(const char* what)
    {
        const std::size_t now = heap_in_use();
        const Clock::time_point t = Clock::now();
        print(what, ms(since_, t), static_cast<long long>(now) - static_cast<long long>(last_));
        last_ = now;
        since_ = Clock::now(); // the printing is not counted
    }
    void total(const char* what)
    {
        print(what, -1.0, static_cast<long long>(last_) - static_cast<long long>(first_));
        std::printf("peak RSS %ld KiB\n", status_kib("VmHWM"));
    }
    void restart_clock() { since_ = Clock::now(); }
    // Prints the time since the last mark alone, and counts the heap from here on (what the phase made is
    // gone by now).
    void mark_time(const char* what)
    {
        const Clock::time_point t = Clock::now();
        char time[32];
        std::snprintf(time, sizeof time, "%.1f", ms(since_, t));
        std::printf("%-52s %9s\n", what, time);
        std::fflush(stdout);
        last_ = heap_in_use();
        since_ = Clock::now();
    }

private:
    static double ms(Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }
    void print(const char* what, double milliseconds, long long bytes) const
    {
        char time[32] = "";
        if (milliseconds >= 0)
            std::snprintf(time, sizeof time, "%.1f", milliseconds);
        std::printf("%-52s %9s %12lld %10.1f %9ld\n", what, time, bytes,
            tracks_ ? static_cast<double>(bytes) / static_cast<double>(tracks_) : 0.0, status_kib("VmRSS"));
        std::fflush(stdout);
    }
    std::size_t tracks_;
    std::size_t last_;
    std::size_t first_;
    Clock::time_point started_;
    Clock::time_point since_;
};

// Draws the screen, then three rows down and five wheel steps with a frame after each, as a visit does.
void visit(Screen& screen, DrawSurface& window, const Palette& palette)
{
    const auto frame = [&] {
        fill(window, palette.background);
        screen.update();
        screen.draw();
    };
    frame();
    for (int i = 0; i < 3; ++i) {
        screen.handle_event(test::key(Key::Down));
        frame();
    }
    for (int i = 0; i < 5; ++i) {
        screen.handle_event(test::wheel(-1));
        frame();
    }
}

int run(const std::string& folder)
{
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); // as the program does
    DrawSurface window(480, 320);
    const Palette palette = test::default_palette();
    const FontSet& fonts = test::default_fonts();
    ::malloc_trim(0);

    const std::size_t count = scan_music_dir(folder, 1).size();
    ::malloc_trim(0);
    std::printf("%s: %zu tracks; a record is %zu bytes\n", folder.c_str(), count, sizeof(Track));
    Stages stages(count);
    const std::vector<Track> tracks = scan_music_dir(folder);
    stages.mark("scan: records and their texts");
    ::malloc_trim(0);
    stages.mark("the scan's freed memory given back (malloc_trim)");
    TrackList all;
    all.reserve(tracks.size());
    for (const Track& t : tracks)
        all.push_back(&t);
    stages.mark("the list of all tracks");
    {
        // As the program builds them: the album and artist screens on threads of their own while this one
        // builds the song list screen.
        auto albums = std::async(
            std::launch::async, [&] { return AlbumSelector(all, fonts, palette, window).groups.size(); });
        auto artists = std::async(
            std::launch::async, [&] { return ArtistSelector(all, fonts, palette, window).groups.size(); });
        const SongSelector songs(all, fonts, palette, window);
        albums.get();
        artists.get();
    }
    stages.mark_time("the three screens, the groups on two more threads");
    ::malloc_trim(0);
    stages.restart_clock();
    SongSelector songs(all, fonts, palette, window);
    stages.mark("song list screen");
    AlbumSelector albums(all, fonts, palette, window);
    stages.mark("album screen");
    ArtistSelector artists(all, fonts, palette, window);
    stages.mark("artist screen");
    MainMenu menu(fonts, palette, window);
    stages.restart_clock();
    fill(window, palette.background);
    menu.update();
    menu.draw();
    stages.mark("the menu's first frame");
    stages.total("start-up from the scan on");
    visit(songs, window, palette);
    stages.mark("song list drawn and scrolled (its text cache)");
    visit(albums, window, palette);
    stages.mark("album list drawn and scrolled");
    visit(artists, window, palette);
    stages.mark("artist list drawn and scrolled");
    stages.total("all of the above");
    return 0;
}

} // namespace
} // namespace orro

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return orro::run(argv[1]);
}
