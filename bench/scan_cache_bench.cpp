// The scan cache (library.cache) against a local start: the time from nothing to the menu's first frame over
// a library of 100,000 tracks with realistic names, once scanned from its folder (warm, as a local start) and
// once read from its cache, which is what a start from the cache costs whatever the folder's file system (a
// start from the cache opens no file of the music folder). Also the cache's size and bytes a track, the time
// to write it, and the look at the unchanged folder again (one listing, one stat a file) that follows a start
// from the cache. Each start runs in a process of its own (a fresh heap), ROUNDS times; medians are printed.
//
//   scan_cache_bench [TRACKS]      (default 100,000)
//
// The library is the memory benchmark's (names62-TRACKS under $ORRO_BENCH_LIBRARIES, default
// /tmp/orro-bench-libraries: file names of 62 bytes and titles of 33, over 3,000 albums and 800 artists),
// made here when missing. The window, fonts and screens are made as the program makes them; SDL's own
// start-up (the same in both) is outside the times.
#include "app/allocator.hpp"
#include "app/app.hpp"
#include "app/app_frames.hpp"
#include "app/music_screens.hpp"
#include "audio/play_session.hpp"
#include "audio/playback.hpp"
#include "library/scan_cache.hpp"
#include "names62_library.hpp"
#include "support/files.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 5;

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// In a child: the records (scanned, or read from `cache`), the screens over them and the menu's first frame;
// answers the milliseconds that took.
double start_once(const fs::path& folder, const LibraryOptions& options, const fs::path& cache)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        prepare_allocator();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        test::ensure_platform();
        DrawSurface window(480, 320);
        const Palette palette = test::default_palette();
        const FontSet& fonts = test::default_fonts();
        PlaySession session(playback());
        const auto started = Clock::now();
        LibraryRecords records;
        if (cache.empty()) {
            records = scan_library(folder.string(), options);
        } else {
            std::string why;
            std::optional<LibraryRecords> read
                = read_scan_cache(cache, scan_cache_key(folder.string(), options), folder.string(), why);
            if (!read) {
                std::fprintf(stderr, "the cache is refused: %s\n", why.c_str());
                ::_exit(1);
            }
            records = std::move(*read);
        }
        give_back_free_memory();
        MusicScreens factory(
            fonts, palette, window, session, PlayerSettings {}, Touch::Off, BrowseSettings {});
        TrackList all = records.all();
        factory.build_groups_ahead(all);
        App app(factory, factory.make_menu(), std::move(all));
        AppFrames frames(app, palette.background, 0, 0);
        frames.update();
        frames.draw(window);
        const double ms = ms_since(started);
        if (::write(fds[1], &ms, sizeof ms) != sizeof ms)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    double ms = -1;
    if (::read(fds[0], &ms, sizeof ms) != sizeof ms)
        ms = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int run(long tracks)
{
    const fs::path folder = bench::names62_library(tracks, "scan_cache_bench");
    test::TempDir dir;
    LibraryOptions plain;
    LibraryOptions kept = plain;
    kept.stamps = true;

    // Warm: the folder read once, then the records kept as the program keeps them after a scan.
    const LibraryRecords records = scan_library(folder.string(), kept);
    const ScanCacheKey key = scan_cache_key(folder.string(), kept);
    const fs::path cache = scan_cache_file(dir.path(), key);
    std::vector<double> writes;
    for (int i = 0; i < ROUNDS; ++i) {
        const auto t = Clock::now();
        write_scan_cache(cache, key, records);
        writes.push_back(ms_since(t));
    }
    std::vector<double> looks;
    for (int i = 0; i < ROUNDS; ++i) {
        const auto t = Clock::now();
        const LibraryLook look = look_again(folder.string(), records, kept);
        looks.push_back(ms_since(t));
        if (look.changed || look.restamped)
            std::fprintf(stderr, "the unchanged folder was found changed\n");
    }

    std::vector<double> local;
    std::vector<double> stamped;
    std::vector<double> cached;
    for (int i = 0; i < ROUNDS; ++i) {
        local.push_back(start_once(folder, plain, {}));
        stamped.push_back(start_once(folder, kept, {}));
        cached.push_back(start_once(folder, kept, cache));
    }
    const auto bytes = static_cast<double>(fs::file_size(cache));
    std::printf("%ld tracks (file names of 62 bytes, titles of 33), medians of %d rounds\n", tracks, ROUNDS);
    std::printf("%-58s %10.1f ms\n", "first frame, local start (scan, warm)", median(local));
    std::printf(
        "%-58s %10.1f ms\n", "first frame, local start with library.cache (scan + stats)", median(stamped));
    std::printf("%-58s %10.1f ms  (%.2fx the local start; goal 1.5x)\n", "first frame from the cache",
        median(cached), median(cached) / median(local));
    std::printf("%-58s %10.1f ms\n", "writing the cache (on the refresh's thread)", median(writes));
    std::printf(
        "%-58s %10.1f ms\n", "looking at the unchanged folder again (listing + stats)", median(looks));
    std::printf(
        "%-58s %10.0f bytes, %.1f bytes a track\n", "cache file", bytes, bytes / static_cast<double>(tracks));
    return 0;
}

} // namespace
} // namespace orro

int main(int argc, char** argv)
{
    const long tracks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100'000;
    if (tracks <= 0) {
        std::fprintf(stderr, "usage: scan_cache_bench [TRACKS]\n");
        return 2;
    }
    return orro::run(tracks);
}
