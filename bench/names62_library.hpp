// The library of realistic names that the memory and scan cache benchmarks share: TRACKS tagged MP3 files
// (0.2 s each) with file names of 62 bytes and titles of 33, over 3,000 albums and 800 artists, in
// names62-TRACKS under $ORRO_BENCH_LIBRARIES (default /tmp/orro-bench-libraries), made once and kept.
#pragma once

#include "support/files.hpp"
#include "support/mp3_fixtures.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace orro::bench {

// A text of exactly `n` bytes from a stem and a number.
inline std::string sized(std::string stem, long number, std::size_t n)
{
    std::string s = std::move(stem);
    s += std::to_string(number);
    while (s.size() < n)
        s += s.size() % 7 == 0 ? ' ' : static_cast<char>('a' + s.size() % 26);
    s.resize(n);
    return s;
}

// The library's folder, made (with a line on standard error naming `who`) when it is not complete yet.
inline std::filesystem::path names62_library(long tracks, const char* who)
{
    namespace fs = std::filesystem;
    const char* root = std::getenv("ORRO_BENCH_LIBRARIES");
    const fs::path dir = fs::path(root && *root ? root : "/tmp/orro-bench-libraries")
        / ("names62-" + std::to_string(tracks));
    if (fs::exists(dir / ".complete"))
        return dir;
    fs::create_directories(dir);
    std::fprintf(stderr, "%s: making %s\n", who, dir.c_str());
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

} // namespace orro::bench
