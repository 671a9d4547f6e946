// The scan cache (library/scan_cache.hpp): a real scan written and read back, and every file that is no
// cache of the folder refused with its reason.
#include "library/scan_cache.hpp"
#include "support/files.hpp"
#include "support/mp3_fixtures.hpp"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orro {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;

// These tests scan a small music tree, write the result as a cache file and read it back, then
// damage or replace that file and check the reason given for refusing it. The fixture derives a
// key from the folder and the options, and the path of the cache file from that key, so the
// options must be final before the key is made. A refused read returns nothing and puts its reason
// in a string that the caller passes in. The last test checks that a failed write leaves the
// earlier cache untouched.
ByteVec tagged(const std::string& title, const std::string& album, const std::string& number)
{
    TagParams t;
    t.frames = { text_frame("TIT2", { title }), text_frame("TALB", { album }), text_frame("TPE1", { "Ann" }),
        text_frame("TPE2", { "Band" }), text_frame("TRCK", { number }), text_frame("TCMP", { "1" }) };
    StreamParams s;
    s.frames = 20;
    // The tag goes before the audio, since an ID3v2 tag is looked for at the start of a file.
    return concat({ id3v2_tag(t), mpeg_stream(s) });
}

std::string bytes_of(const fs::path& path)
{
    return test::read_file(path);
}

void put_bytes(const fs::path& path, const std::string& bytes)
{
    test::write_file(path, bytes);
}

// A tree of tagged tracks, an unreadable one and a playlist, scanned as the player does with library.cache.
class ScanCacheTest : public ::testing::Test {
protected:
    ScanCacheTest()
    {
        fs::create_directories(music / "Album" / "Disc 2");
        write_file(music / "Album" / "1 one.mp3", tagged("One", "First", "1/2"));
        write_file(music / "Album" / "Disc 2" / "2 two.mp3", tagged("Two", "First", "2/2"));
        write_file(music / "Ünïcode ☃.mp3", tagged("Snow", "Second", "7"));
        // 64 space characters hold neither a tag nor an MPEG frame. The file still gets a record,
        // marked as a fallback in its stamp.
        write_file(music / "broken.mp3", ByteVec(64, 0x20));
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before a test scans the folder. Of its three entries missing.mp3 alone has no record.
        std::ofstream(music / "mix.m3u") << "Album/1 one.mp3\nmissing.mp3\nbroken.mp3\n";
        options.scan.recursive = true;
        options.scan.collection = true;
        options.playlists = true;
        options.stamps = true;
        // Made after the options are set: the key depends on them, and a key taken earlier would
        // describe another scan.
        key = scan_cache_key(music.string(), options);
        file = scan_cache_file(dir / "cache", key);
    }
    // Reads with the fixture's own key and path, so a refusal comes from the state of the file and
    // not from a mismatch of the key.
    std::optional<LibraryRecords> read(std::string& why) const
    {
        return read_scan_cache(file, key, music.string(), why);
    }

    test::TempDir dir;
    const fs::path music = dir / "music";
    LibraryOptions options;
    ScanCacheKey key;
    fs::path file;
};

TEST_F(ScanCacheTest, WhatIsWrittenReadsBackAsTheScanMadeIt)
{
    const LibraryRecords scanned = scan_library(music.string(), options);
    // The three tagged files and broken.mp3. Their order is Album/1 one, Album/Disc 2/2 two,
    // broken, Ünïcode, which is what the indexes below rely on.
    ASSERT_EQ(scanned.tracks.size(), 4u);
    ASSERT_EQ(scanned.playlists.size(), 1u);
    write_scan_cache(file, key, scanned);
    EXPECT_EQ(file.parent_path(), dir / "cache");
    EXPECT_EQ(file.filename().string().substr(0, 5), "scan-");

    std::string why;
    const std::optional<LibraryRecords> read_back = read(why);
    ASSERT_TRUE(read_back) << why;
    EXPECT_EQ(read_back->tracks, scanned.tracks) << "texts, paths, lengths and numbers";
    for (std::size_t i = 0; i < scanned.tracks.size(); ++i) {
        EXPECT_EQ(read_back->tracks[i].file().str(), scanned.tracks[i].file().str());
        EXPECT_EQ(read_back->tracks[i].length, scanned.tracks[i].length) << "the same double, bit for bit";
    }
    EXPECT_EQ(read_back->stamps, scanned.stamps);
    EXPECT_TRUE(read_back->stamps[2].fallback) << "broken.mp3";
    EXPECT_EQ(read_back->playlist_files, scanned.playlist_files);
    EXPECT_EQ(read_back->playlist_stamps, scanned.playlist_stamps);
    ASSERT_EQ(read_back->playlists.size(), 1u);
    const Playlist& list = read_back->playlists[0];
    EXPECT_EQ(list.name, scanned.playlists[0].name);
    EXPECT_EQ(list.file, scanned.playlists[0].file);
    EXPECT_EQ(list.messages, scanned.playlists[0].messages);
    // The entries for 1 one and broken; missing.mp3 left a message instead of a track.
    ASSERT_EQ(list.tracks.size(), 2u);
    EXPECT_EQ(list.tracks[0], &read_back->tracks[0]) << "entries point into the records read";
    EXPECT_EQ(list.tracks[1], &read_back->tracks[2]);

    // Started from the cache and looked at again, the folder gives what a scan gives.
    write_file(music / "Album" / "0 zero.mp3", tagged("Zero", "First", "0"));
    // With one file added and another removed, the second look has to find new files and also drop
    // records whose file is gone.
    fs::remove(music / "broken.mp3");
    const LibraryLook look = look_again(music.string(), *read_back, options);
    const LibraryRecords fresh = scan_library(music.string(), options);
    EXPECT_TRUE(look.changed);
    EXPECT_EQ(look.records.tracks, fresh.tracks);
    EXPECT_EQ(look.records.stamps, fresh.stamps);
    ASSERT_EQ(look.records.playlists.size(), 1u);
    EXPECT_EQ(look.records.playlists[0].messages, fresh.playlists[0].messages);
    EXPECT_EQ(look.records.playlists[0].tracks.size(), 1u) << "broken.mp3 is gone from the playlist too";
}

TEST_F(ScanCacheTest, EveryFileThatIsNotThisFoldersCacheIsRefusedWithItsReason)
{
    std::string why;
    // The constructor works out the path but writes nothing there, so the first read meets no file
    // at all.
    EXPECT_FALSE(read(why));
    EXPECT_EQ(why, "there is none");

    write_scan_cache(file, key, scan_library(music.string(), options));
    // Kept as the valid original: the damaged variants and the cut ones are made from it, and it
    // is put back later.
    const std::string good = bytes_of(file);
    struct Case {
        const char* what;
        std::string bytes;
        std::string why;
    };
    std::string flipped = good;
    // One bit in the middle of the file, far from the header, so the refusal has to come from a
    // check over the content.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x01);
    std::string version = good;
    // The version follows the first eight bytes. Nothing else is adjusted to fit the change, yet
    // the reason expected is the version, so that has to be judged before the check for changed
    // bytes.
    version[8] = 2;
    const Case cases[] = {
        { "a changed byte", flipped, "its bytes are not as written" },
        { "another version", version, "it is of another version (2)" },
        { "bytes after the end", good + "x", "it holds more than was written" },
        { "not ours", "#EXTM3U\nsong.mp3\n", "it is not a scan cache" },
        { "empty", "", "it is cut short" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_bytes(file, c.bytes);
        EXPECT_FALSE(read(why));
        // The same string is used throughout, so each refusal must replace the reason left by the
        // one before.
        EXPECT_EQ(why, c.why);
    }

    // Cut short anywhere: refused, whatever the last whole field was.
    for (std::size_t size = 0; size < good.size(); ++size) {
        put_bytes(file, good.substr(0, size));
        ASSERT_FALSE(read(why)) << size;
        ASSERT_FALSE(why.empty());
    }

    // Another folder, other settings.
    put_bytes(file, good);
    // Shows that the file is accepted again with its own key, so the two refusals that follow are
    // due to the key alone.
    ASSERT_TRUE(read(why)) << why;
    ScanCacheKey other = key;
    other.folder += "-other";
    EXPECT_FALSE(read_scan_cache(file, other, music.string(), why));
    EXPECT_EQ(why, "it is for another folder");
    LibraryOptions flat = options;
    flat.scan.recursive = false;
    // The new key is used with the old path on purpose. Normally other settings lead to another
    // file, as checked below, so this reaches the comparison with the settings stored inside the
    // file.
    EXPECT_FALSE(read_scan_cache(file, scan_cache_key(music.string(), flat), music.string(), why));
    EXPECT_EQ(why, "it is for other settings");
    EXPECT_NE(scan_cache_file(dir / "cache", scan_cache_key(music.string(), flat)), file)
        << "each folder and settings has a file of its own";

    // Too large: refused by its size, unread (a sparse file takes no room).
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        // O_TRUNC has emptied the file, and this extends it to one byte over the limit without
        // writing any data.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(MAX_SCAN_CACHE_BYTES + 1)), 0);
        ::close(fd);
    }
    EXPECT_FALSE(read(why));
    EXPECT_EQ(why, "it holds more than " + std::to_string(MAX_SCAN_CACHE_BYTES) + " bytes");

    // A FIFO (no writer: an open for reading would wait for ever) and a folder.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(read(why));
    EXPECT_EQ(why, "it is not a regular file");
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_FALSE(read(why));
    EXPECT_EQ(why, "it is not a regular file");
}

TEST_F(ScanCacheTest, AFailedWriteLeavesTheCacheThatWasThere)
{
    // Not const, unlike in the first test, because one record is spoiled after the good cache has
    // been written.
    LibraryRecords scanned = scan_library(music.string(), options);
    write_scan_cache(file, key, scanned);
    const std::string before = bytes_of(file);
    // A title over the text limit cannot be written: the old file stays, no temporary one is left.
    scanned.tracks[0] = Track(
        std::string(MAX_SCAN_CACHE_TEXT + 1, 'x'), (music / "Album" / "1 one.mp3").string(), 1, "", "");
    EXPECT_THROW(write_scan_cache(file, key, scanned), std::length_error);
    EXPECT_EQ(bytes_of(file), before);
    // Counts the entries of the cache folder: one, the old cache, so the failed write left nothing
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace orro
