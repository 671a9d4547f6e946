// Hostile files in a music folder, for the tests of the scan and of the player: cut, lying, oversized,
// bit-flipped and blocking ones, each named for what is wrong with it, and the record the scan must give it.
// Plain bytes: the fixture that scans them is in support/hostile_folder.hpp.
#pragma once

#include "support/mp3_fixtures.hpp"

#include <filesystem>
#include <string>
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

// Writes the hostile folder into `dir` and returns what was put there, in the scan's (sorted) order.
std::vector<HostileFile> write_hostile_folder(const std::filesystem::path& dir);

} // namespace orro::test
