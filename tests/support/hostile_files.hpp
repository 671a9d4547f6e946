// Hostile files in a music folder, for the tests of the scan and of the player: cut, lying, oversized,
// bit-flipped and blocking ones, each named for what is wrong with it, and the record the scan must give it.
#pragma once

#include "library/music_scan.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/player_fixtures.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace orro::test {

enum class Expect {
    Fallback, // the stem as title, length 0, "Unknown" album and artist
    Tagged, // the title from the tag
    Any, // some record: what survives of the file is the reader's call
};

struct HostileFile {
    std::string name;
    fixtures::ByteVec bytes; // ignored for a FIFO
    Expect expect;
    bool fifo = false;
};

// A stream of MPEG audio `frames` long, and a 2.3 tag of these frames.
fixtures::ByteVec audio(int frames);
fixtures::ByteVec tag_with(std::vector<fixtures::Id3Frame> frames);

// The files of the hostile folder, each named for what is wrong with it.
std::vector<HostileFile> hostile_files();

inline std::string stem_of(const std::string& name)
{
    return file_stem(name);
}

class HostileFilesTest : public test::PlayerFixture {
protected:
    // Writes the hostile folder and returns what was put there, in the scan's (sorted) order.
    std::vector<HostileFile> write_folder()
    {
        std::vector<HostileFile> files = hostile_files();
        for (const HostileFile& f : files) {
            const std::filesystem::path path = dir / f.name;
            if (f.fifo)
                EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
            else
                fixtures::write_file(path, f.bytes);
        }
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return files;
    }

    std::string folder() const { return dir.path().string(); }
    // The hostile folder scanned with every format taken.
    std::vector<ScannedTrack> scan_folder(unsigned threads = SCAN_THREADS) const
    {
        ScanOptions options;
        options.formats = FormatSet::all();
        return scan_music_dir_detailed(folder(), threads, options);
    }
};

} // namespace orro::test
