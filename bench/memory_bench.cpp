// The memory of a library of 100,000 tracks with realistic names, as the program holds it: the scan (on its
// threads, as the program runs it), the lists of all tracks and the song, album and artist screens, each
// drawn once. Each library runs in a child process of its own, so that its peak (VmHWM) is its own; the bytes
// a track are the resident memory over that of an empty folder's run, divided by the tracks. The start-up is
// also shown step by step: resident memory, its peak, and the heap's bytes in use and held (taken from the
// system, in use or free) after each step.
//
//   memory_bench [TRACKS] [--config FILE]      (default 100,000 tracks; every opt-in key absent)
//
// With --config, the settings come from that configuration file as the program reads them (the scan's
// keys, the collection's grouping and order, the browse keys): `--config orro.yaml` measures the shipped
// settings.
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
#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "library/formats.hpp"
#include "library/music_scan.hpp"
#include "names62_library.hpp"
#include "screens/collection_keys.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"
#include "ui_elements/widget_styles.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

struct Figures {
    long rss_kib = 0;
    long peak_kib = 0;
};

// Where the memory stands after one step of the start-up.
struct Stage {
    char name[28] {};
    long rss_kib = 0;
    long peak_kib = 0;
    long used_kib = 0; // the heap's bytes in use
    long held_kib = 0; // the heap's bytes taken from the system, in use or free
};

struct Stages {
    static constexpr std::size_t MAX = 8;
    Figures end;
    std::size_t count = 0;
    Stage stage[MAX];

    void add(const char* name)
    {
        if (count == MAX)
            return;
        Stage& s = stage[count++];
        std::snprintf(s.name, sizeof s.name, "%s", name);
        s.rss_kib = status_kib("VmRSS");
        s.peak_kib = status_kib("VmHWM");
#if defined(__GLIBC__)
        const struct mallinfo2 m = ::mallinfo2();
        s.used_kib = static_cast<long>((m.uordblks + m.hblkhd) / 1024);
        s.held_kib = static_cast<long>((m.arena + m.hblkhd) / 1024);
#endif
    }
};

double mb(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

// The settings of a run: the keys' defaults, or those of a configuration file as the program reads them.
struct RunSettings {
    CollectionSettings collection;
    BrowseSettings browse;
    PlayerSettings player;
    SearchBoxStyle search_box;
};

RunSettings run_settings(const std::optional<std::string>& config_file)
{
    RunSettings run;
    if (!config_file)
        return run;
    set_config(load_config(fs::path(*config_file)));
    const Settings cfg(config(), Reader::MusicScreens);
    run.collection = collection_settings(config(), Reader::MusicScreens);
    run.collection.scan.formats = formats_named(cfg.choices("library.formats"));
    run.browse = browse_settings(config());
    run.player = player_settings(config());
    if (run.browse.search)
        run.search_box = search_box_style(config());
    return run;
}

// In the child: the program's start-up over the folder, then one frame of each screen; the figures
// go to standard output.
int measure_here(const fs::path& folder, const std::optional<std::string>& config_file)
{
    prepare_allocator();
    Stages stages;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const RunSettings run = run_settings(config_file);
    test::ensure_platform();
    stages.add("platform");
    std::vector<Track> scanned = scan_music_dir(folder.string(), SCAN_THREADS, nullptr, run.collection.scan);
    stages.add("scan");
    give_back_free_memory();
    stages.add("scan, memory given back");
    DrawSurface window(480, 320);
    const Palette palette = test::default_palette();
    PlaySession session(playback());
    MusicScreens factory(test::default_fonts(), palette, window, session, run.player, Touch::Off, run.browse,
        run.collection.rules, run.search_box);
    TrackList all;
    all.reserve(scanned.size());
    for (const Track& t : scanned)
        all.push_back(&t);
    App app(factory, factory.make_menu(), std::move(all), &session,
        run.browse.history ? History::On : History::Off);
    stages.add("screens built");
    give_back_free_memory();
    stages.add("screens, memory given back");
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
    stages.add("every screen drawn");
    stages.end = { status_kib("VmRSS"), status_kib("VmHWM") };
    return std::fwrite(&stages, sizeof stages, 1, stdout) == 1 && std::fflush(stdout) == 0 ? 0 : 1;
}

// Runs the measured start-up over `folder` in a child process and reads its figures.
Stages measure(const fs::path& folder, const std::optional<std::string>& config_file)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::_exit(measure_here(folder, config_file));
    }
    ::close(pipe_fds[1]);
    Stages stages;
    if (::read(pipe_fds[0], &stages, sizeof stages) != sizeof stages)
        stages = {};
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return stages;
}

} // namespace
} // namespace orro

int main(int argc, char** argv)
{
    using namespace orro;
    std::optional<std::string> config_file;
    long tracks = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--config" && i + 1 < argc)
            config_file = argv[++i];
        else
            tracks = std::max(1L, std::atol(argv[i]));
    }
    if (config_file)
        config_file = fs::absolute(*config_file).string();
    const fs::path folder = bench::names62_library(tracks, "memory_bench");
    test::TempDir empty;
    const Stages none = measure(empty.path(), config_file);
    const Stages full = measure(folder, config_file);
    std::printf("settings: %s\n", config_file ? config_file->c_str() : "every opt-in key absent");
    std::printf("%-28s %12s %12s\n", "library", "VmRSS (MB)", "peak (MB)");
    std::printf("%-28s %12.1f %12.1f\n", "empty folder", mb(none.end.rss_kib), mb(none.end.peak_kib));
    std::printf("%-28s %12.1f %12.1f\n", (std::to_string(tracks) + " tracks, 62-byte names").c_str(),
        mb(full.end.rss_kib), mb(full.end.peak_kib));
    std::printf("bytes a track (VmRSS over the empty folder's): %.0f\n",
        mb(full.end.rss_kib - none.end.rss_kib) * 1048576.0 / static_cast<double>(tracks));
    std::printf("peak over the empty folder's, a track: %.0f\n",
        mb(full.end.peak_kib - none.end.peak_kib) * 1048576.0 / static_cast<double>(tracks));
    std::printf("\nstep by step (MB): the library / the empty folder\n%-28s %13s %13s %13s %13s\n", "after",
        "VmRSS", "peak", "heap in use", "heap held");
    for (std::size_t i = 0; i < full.count && i < none.count; ++i) {
        const Stage& s = full.stage[i];
        const Stage& e = none.stage[i];
        std::printf("%-28s %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f\n", s.name, mb(s.rss_kib),
            mb(e.rss_kib), mb(s.peak_kib), mb(e.peak_kib), mb(s.used_kib), mb(e.used_kib), mb(s.held_kib),
            mb(e.held_kib));
    }
    return 0;
}
