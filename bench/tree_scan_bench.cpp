// The scan of a collection kept in folders (library.recursive): 100,000 files in 10,000 folders (1,000
// artists, 10 albums each, 10 tracks an album), warm, against a floor of 4 threads that walks the same tree
// and reads the same bytes of each file (its first 64 KiB and last 128 bytes). Prints both times and the
// ratio (medians of interleaved rounds).
//
//   tree_scan_bench [--root DIR] [--artists N] [--rounds N]
//
// The tree is made once under DIR (default /tmp/orro-tree-bench), about 250 MB for the default size.
#include "io_floor.hpp"
#include "library/music_scan.hpp"
#include "support/mp3_fixtures.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace orro::fixtures;

constexpr int ALBUMS = 10;
constexpr int TRACKS = 10;

// A small tagged file: title, artist, album, album artist, track and disc numbers, then a few frames.
ByteVec track_file(int artist, int album, int track)
{
    TagParams tag;
    tag.version = 3;
    const std::string a = "Artist " + std::to_string(artist);
    tag.frames = { text_frame("TIT2", { "Song " + std::to_string(track) }, Enc::Latin1),
        text_frame("TPE1", { a }, Enc::Latin1),
        text_frame("TALB", { "Album " + std::to_string(album) }, Enc::Latin1),
        text_frame("TPE2", { a }, Enc::Latin1),
        text_frame("TRCK", { std::to_string(track) + "/10" }, Enc::Latin1),
        text_frame("TPOS", { "1/1" }, Enc::Latin1) };
    StreamParams s;
    s.frames = 12;
    s.bitrates = { 32 };
    s.header = StreamHeader::Info;
    return concat({ id3v2_tag(tag), mpeg_stream(s) });
}

fs::path make_tree(const fs::path& root, int artists)
{
    const fs::path dir = root / ("tree-" + std::to_string(artists));
    const fs::path done = dir / ".complete";
    if (fs::exists(done))
        return dir;
    fs::remove_all(dir);
    std::cerr << "making " << dir << " ..." << std::endl;
    for (int ar = 0; ar < artists; ++ar) {
        for (int al = 0; al < ALBUMS; ++al) {
            char folder[64];
            std::snprintf(folder, sizeof folder, "Artist %04d/Album %02d", ar, al);
            fs::create_directories(dir / folder);
            for (int t = 1; t <= TRACKS; ++t) {
                char name[32];
                std::snprintf(name, sizeof name, "%02d Song %d.mp3", t, t);
                write_file(dir / folder / name, track_file(ar, al, t));
            }
        }
    }
    std::ofstream(done) << artists << "\n";
    return dir;
}

// The floor: the same walk (every folder listed, the ".mp3" names kept, the sub-folders descended into), the
// paths sorted, then `threads` threads reading each file's first 64 KiB and last 128 bytes in path order.
std::size_t floor_scan(const std::string& root, unsigned threads)
{
    std::vector<std::string> paths;
    std::vector<std::string> pending { root + "/" };
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        DIR* d = ::opendir(folder.c_str());
        if (!d)
            continue;
        while (const dirent* e = ::readdir(d)) {
            const std::string_view n(e->d_name);
            if (n == "." || n == "..")
                continue;
            if (e->d_type == DT_DIR)
                pending.push_back(folder + std::string(n) + "/");
            else if (orro::has_mp3_suffix(n))
                paths.push_back(folder + std::string(n));
        }
        ::closedir(d);
    }
    std::sort(paths.begin(), paths.end());
    return orro::bench::read_heads_and_tails(
               paths.size(), [&](std::size_t i) -> const std::string& { return paths[i]; }, threads)
        + paths.size();
}

template <typename F> double time_ms(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    fs::path root = "/tmp/orro-tree-bench";
    int artists = 1000;
    int rounds = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--root")
            root = argv[i + 1];
        else if (a == "--artists")
            artists = std::max(1, std::stoi(argv[i + 1]));
        else if (a == "--rounds")
            rounds = std::max(1, std::stoi(argv[i + 1]));
    }
    const std::string dir = make_tree(root, artists).string();
    orro::ScanOptions options;
    options.recursive = true;
    options.collection = true; // what library.order: tags and library.grouping: album_artist read
    std::size_t tracks = 0;
    const auto ours
        = [&] { tracks = orro::scan_music_dir(dir, orro::SCAN_THREADS, nullptr, options).size(); };
    // Warm: each once before the timed rounds, then interleaved so that both see the same machine.
    ours();
    (void)floor_scan(dir, 4);
    std::vector<double> ours_ms, floor_ms;
    for (int r = 0; r < rounds; ++r) {
        floor_ms.push_back(time_ms([&] { (void)floor_scan(dir, 4); }));
        ours_ms.push_back(time_ms(ours));
    }
    const double o = median(ours_ms);
    const double f = median(floor_ms);
    std::printf(
        "tree of %zu tracks in %d folders (warm, median of %d rounds): floor-4t %.1f ms, scan %.1f ms "
        "(%u threads), %.2fx the floor\n",
        tracks, artists * ALBUMS, rounds, f, o, orro::SCAN_THREADS, o / f);
    return 0;
}
