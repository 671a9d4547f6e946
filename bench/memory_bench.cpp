// The memory of a library of 100,000 tracks with realistic names, as the program holds it: the scan (on its
// threads, as the program runs it), the lists of all tracks and the song, album and artist screens, each
// drawn once. Each library runs in a process of its own, so that its peak (VmHWM) is its own; the bytes a
// track are the resident memory over that of an empty folder's run, divided by the tracks.
//
//   memory_bench [TRACKS]      (default 100,000)
//
// The library is made once under $ORRO_BENCH_LIBRARIES (default /tmp/orro-bench-libraries), in
// names62-TRACKS: file names of 62 bytes and titles of 33, over 3,000 albums and 800 artists, each file a
// short tagged MP3.
#include "app/allocator.hpp"
#include "app/app.hpp"
#include "app/app_frames.hpp"
#include "app/music_screens.hpp"
#include "audio/play_session.hpp"
#include "audio/playback.hpp"
#include "library/music_scan.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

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

// A text of exactly `n` bytes from a stem and a number.
std::string sized(std::string stem, long number, std::size_t n)
{
    std::string s = std::move(stem);
    s += std::to_string(number);
    while (s.size() < n)
        s += s.size() % 7 == 0 ? ' ' : static_cast<char>('a' + s.size() % 26);
    s.resize(n);
    return s;
}

fs::path library(long tracks)
{
    const char* root = std::getenv("ORRO_BENCH_LIBRARIES");
    const fs::path dir = fs::path(root && *root ? root : "/tmp/orro-bench-libraries")
        / ("names62-" + std::to_string(tracks));
    if (fs::exists(dir / ".complete"))
        return dir;
    fs::create_directories(dir);
    std::fprintf(stderr, "memory_bench: making %s\n", dir.c_str());
    for (long i = 0; i < tracks; ++i) {
        const std::string name
            = sized(std::to_string(100000 + i) + " - The Artist Of This Song - ", i, 58) + ".mp3";
        const std::string title = sized("Song Title ", i, 33);
        fixtures::write_file(dir / name,
            fixtures::tagged_mp3(
                title, sized("Artist ", i % 800, 18), sized("Album ", i % 3000, 24), {}, 0.2));
    }
    std::ofstream(dir / ".complete") << "done\n";
    return dir;
}

struct Figures {
    long rss_kib = 0;
    long peak_kib = 0;
};

double mb(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

// In a child: the program's start-up over the folder, then one frame of each screen.
Figures measure(const fs::path& folder)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        prepare_allocator();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        test::ensure_platform();
        std::vector<Track> scanned = scan_music_dir(folder.string());
        give_back_free_memory();
        DrawSurface window(480, 320);
        const Palette palette = test::default_palette();
        PlaySession session(playback());
        MusicScreens factory(test::default_fonts(), palette, window, session, PlayerSettings {}, Touch::Off,
            BrowseSettings {});
        TrackList all;
        all.reserve(scanned.size());
        for (const Track& t : scanned)
            all.push_back(&t);
        factory.build_groups_ahead(all);
        App app(factory, factory.make_menu(), std::move(all));
        AppFrames frames(app, palette.background, 0, 0);
        const auto frame = [&](std::vector<InputEvent> events) {
            for (const InputEvent& e : events)
                frames.handle_event(e);
            frames.update();
            if (!frames.skip())
                frames.draw(window);
        };
        using test::key;
        frame({});
        frame({ key(Key::Enter) }); // songs
        frame({ key(Key::Escape), key(Key::Down), key(Key::Enter) }); // albums
        frame({ key(Key::Escape), key(Key::Down), key(Key::Enter) }); // artists
        frame({ key(Key::Escape) });
        const Figures f { status_kib("VmRSS"), status_kib("VmHWM") };
        if (::write(pipe_fds[1], &f, sizeof f) != sizeof f)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    Figures f;
    if (::read(pipe_fds[0], &f, sizeof f) != sizeof f)
        f = {};
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return f;
}

} // namespace
} // namespace orro

int main(int argc, char** argv)
{
    using namespace orro;
    const long tracks = argc > 1 ? std::max(1L, std::atol(argv[1])) : 100000;
    const fs::path folder = library(tracks);
    test::TempDir empty;
    const Figures none = measure(empty.path());
    const Figures full = measure(folder);
    std::printf("%-28s %12s %12s\n", "library", "VmRSS (MB)", "peak (MB)");
    std::printf("%-28s %12.1f %12.1f\n", "empty folder", mb(none.rss_kib), mb(none.peak_kib));
    std::printf("%-28s %12.1f %12.1f\n", (std::to_string(tracks) + " tracks, 62-byte names").c_str(),
        mb(full.rss_kib), mb(full.peak_kib));
    std::printf("bytes a track (VmRSS over the empty folder's): %.0f\n",
        mb(full.rss_kib - none.rss_kib) * 1048576.0 / static_cast<double>(tracks));
    std::printf("peak over the empty folder's, a track: %.0f\n",
        mb(full.peak_kib - none.peak_kib) * 1048576.0 / static_cast<double>(tracks));
    return 0;
}
