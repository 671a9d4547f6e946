// The folder watch (library.watch) on a collection in folders: how long each poll of the frame loop takes
// while a tree of 11,001 folders (1,000 artists, 10 albums each) is being watched, how many polls that takes,
// what an idle poll costs, and a poll that reads the events of an album of 20 files copied in. Warm.
//
//   folder_watch_bench [--root DIR] [--artists N]
//
// The folders are made once under DIR (default /tmp/orro-watch-bench).
#include "library/folder_watch.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ALBUMS = 10;

fs::path make_tree(const fs::path& root, int artists)
{
    const fs::path dir = root / ("folders-" + std::to_string(artists));
    const fs::path done = dir / ".complete";
    if (fs::exists(done))
        return dir;
    fs::remove_all(dir);
    for (int ar = 0; ar < artists; ++ar)
        for (int al = 0; al < ALBUMS; ++al) {
            char folder[64];
            std::snprintf(folder, sizeof folder, "Artist %04d/Album %02d", ar, al);
            fs::create_directories(dir / folder);
        }
    std::ofstream(done) << artists << "\n";
    return dir;
}

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    fs::path root = "/tmp/orro-watch-bench";
    int artists = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--root")
            root = argv[i + 1];
        else if (arg == "--artists")
            artists = std::stoi(argv[i + 1]);
    }
    const fs::path tree = make_tree(root, artists);

    orro::FolderWatch::Options options;
    options.tree = true;
    const auto started = Clock::now();
    orro::FolderWatch watch(tree.string(), options);
    std::vector<double> polls;
    std::uint64_t now = 0;
    while (true) {
        const auto t0 = Clock::now();
        const auto answer = watch.poll(now);
        polls.push_back(micros(Clock::now() - t0));
        if (answer == orro::FolderWatch::Poll::GaveUp) {
            std::cout << "gave up: " << watch.why() << "\n";
            return 1;
        }
        if (!watch.settling_tree())
            break;
        now += 50;
    }
    const double whole = micros(Clock::now() - started);
    std::printf(
        "tree of %zu folders watched in %zu polls (%.1f s of frames at 20 a second), %.1f ms of work\n",
        watch.folders(), polls.size(), static_cast<double>(polls.size()) / 20.0, whole / 1000.0);
    std::printf("a poll while the tree is listed: median %.0f us, longest %.0f us\n", median(polls),
        *std::max_element(polls.begin(), polls.end()));

    std::vector<double> idle;
    for (int i = 0; i < 2000; ++i) {
        const auto t0 = Clock::now();
        watch.poll(now);
        idle.push_back(micros(Clock::now() - t0));
    }
    std::printf("an idle poll: median %.2f us\n", median(idle));

    const fs::path album = tree / "Artist 0000" / "Copied";
    fs::remove_all(album);
    fs::create_directory(album);
    for (int i = 0; i < 20; ++i)
        std::ofstream(album / ("track" + std::to_string(i) + ".mp3")) << std::string(64 * 1024, 'x');
    const auto t0 = Clock::now();
    watch.poll(now);
    std::printf("the poll that reads an album of 20 files copied in: %.0f us\n", micros(Clock::now() - t0));
    fs::remove_all(album);
    return 0;
}
