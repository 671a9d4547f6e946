// The hostile folder (support/hostile_files.hpp) written into a test's folder and scanned: for the scan's own
// tests over a bare folder, and for the player's over its fixture.
#pragma once

#include "library/music_scan.hpp"
#include "support/files.hpp"
#include "support/hostile_files.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro::test {

inline std::string stem_of(const std::string& name)
{
    return file_stem(name);
}

// A test with a temporary folder of its own.
class FolderTest : public ::testing::Test {
protected:
    TempDir dir;
};

// `Base` has the folder as `dir`.
template <class Base = FolderTest> class HostileFolder : public Base {
protected:
    // Writes the hostile folder and returns what was put there, in the scan's (sorted) order.
    std::vector<HostileFile> write_folder() { return write_hostile_folder(this->dir.path()); }

    std::string folder() const { return this->dir.path().string(); }
    // The hostile folder scanned with every format taken.
    std::vector<ScannedTrack> scan_folder(unsigned threads = SCAN_THREADS) const
    {
        ScanOptions options;
        options.formats = FormatSet::all();
        return scan_music_dir_detailed(folder(), threads, options);
    }
};

} // namespace orro::test
