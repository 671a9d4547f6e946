// Playlists (library/playlist.hpp): the lines of a playlist turned into paths, and the paths matched against
// the library, over real files.
#include "library/music_scan.hpp"
#include "library/playlist.hpp"
#include "support/files.hpp"
#include "support/mp3_fixtures.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orro;

namespace {

namespace fs = std::filesystem;

// These tests follow a playlist from its text to the library tracks it plays. Suffixes, shown
// names and line parsing are checked on plain strings, with no files behind them. The fixture then
// builds a small library by hand, so that reading a playlist is tested without a scan, and the
// last tests run a real scan and pass the playlists it finds on to be read. Track lists hold
// pointers into a vector of records, so the records must be complete before the pointers are taken
// and must outlive the lists.
void write_file(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(PlaylistNames, SuffixesInAnyCaseAndTheShownName)
{
    for (const char* name : { "a.m3u", "b.M3U", "c.m3u8", "d.M3u8" })
        EXPECT_TRUE(has_playlist_suffix(name)) << name;
    // The near misses: a name without the dot, a playlist suffix that is not the last one, and a
    // suffix one character off.
    for (const char* name : { "a.mp3", "m3u", "a.m3u.txt", "a.m3u9" })
        EXPECT_FALSE(has_playlist_suffix(name)) << name;
    EXPECT_EQ(playlist_name("Music/Road Trip.m3u8"), "Road Trip");
    EXPECT_EQ(playlist_name("Music/sub/Best.M3U"), "Best");
    // The name is all suffix, so nothing remains to show; the result is empty and the suffix is
    // not kept as a name.
    EXPECT_EQ(playlist_name(".m3u"), "");
}

TEST(PlaylistParse, LinesBecomeNormalPathsInTheFilesOrder)
{
    struct Case {
        const char* what;
        std::string text;
        // Decides what happens to bytes that are not valid UTF-8. The same line with the byte E9
        // becomes C3 A9 when this is false and stays E9 when it is true.
        bool utf8_only;
        std::vector<std::string> paths;
    };
    // Relative entries are resolved against /music/list, the folder passed below. For example
    // ../a.mp3 climbs one level to /music/a.mp3, while .//sub//./d.mp3 loses its dots and doubled
    // slashes and becomes /music/list/sub/d.mp3. Several cases end with an ordinary b.mp3, to show
    // that a line passed over does not stop the lines after it.
    const std::vector<Case> cases {
        { "relative and absolute", "b.mp3\n/abs/x.mp3\nsub/c.mp3\n", false,
            { "/music/list/b.mp3", "/abs/x.mp3", "/music/list/sub/c.mp3" } },
        { "dot-dot and doubled slashes", "../a.mp3\n.//sub//./d.mp3\n", false,
            { "/music/a.mp3", "/music/list/sub/d.mp3" } },
        { "extended directives, comments and blank lines",
            "#EXTM3U\n#EXTINF:123,Artist - Title\nb.mp3\n\n   \n# a comment\nc.mp3", false,
            { "/music/list/b.mp3", "/music/list/c.mp3" } },
        { "CR LF and a byte order mark", "\xEF\xBB\xBF#EXTM3U\r\nb.mp3\r\n c.mp3 \r\n", false,
            { "/music/list/b.mp3", "/music/list/c.mp3" } },
        { "Latin-1 in a .m3u", "Caf\xE9.mp3\n", false, { "/music/list/Caf\xC3\xA9.mp3" } },
        { "UTF-8 in a .m3u", "Caf\xC3\xA9.mp3\n", false, { "/music/list/Caf\xC3\xA9.mp3" } },
        { "a .m3u8 is UTF-8 even when invalid", "Caf\xE9.mp3\n", true, { "/music/list/Caf\xE9.mp3" } },
        { "Windows separators", "Album\\01 Song.mp3\n", false, { "/music/list/Album/01 Song.mp3" } },
        { "file addresses", "file:///music/My%20Song.mp3\nfile://localhost/music/b.mp3\n", false,
            { "/music/My Song.mp3", "/music/b.mp3" } },
        { "web addresses and other hosts name no file",
            "http://radio.example/stream\nsmb://nas/a.mp3\nfile://nas/a.mp3\nb.mp3\n", false,
            { "/music/list/b.mp3" } },
        { "an over-long line is no path", std::string(PLAYLIST_MAX_LINE + 1, 'x') + "\nb.mp3\n", false,
            { "/music/list/b.mp3" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> skipped;
        EXPECT_EQ(parse_playlist(c.text, "/music/list", c.utf8_only, &skipped), c.paths);
    }
}

TEST(PlaylistParse, TheEntriesAreBounded)
{
    std::string text;
    // Ten lines more than the limit, all alike: repeated entries count one by one, so the result
    // stops at exactly the limit and is not folded into a single path.
    for (std::size_t i = 0; i < PLAYLIST_MAX_ENTRIES + 10; ++i)
        text += "a.mp3\n";
    EXPECT_EQ(parse_playlist(text, "/m", false).size(), PLAYLIST_MAX_ENTRIES);
}

class PlaylistRead : public ::testing::Test {
protected:
    PlaylistRead()
        : music(dir.path() / "Music")
    {
        fs::create_directories(music / "Album");
        for (const char* name : { "Album/01 Intro.mp3", "Album/02 Song.mp3", "top.mp3" }) {
            // One byte is enough content, because the records are made by hand on the next line
            // and no test of this fixture scans these files as audio.
            write_file(music / name, "x");
            records.emplace_back(name, (music / name).string(), 1.0, "Album", "Artist");
        }
        // A second loop, because emplace_back may move the records as the vector grows. Pointers
        // taken in the first loop could be left dangling.
        for (const Track& t : records)
            tracks.push_back(&t);
    }

    // Declared before music, whose initializer calls dir.path(); members are built in the order of
    // their declaration.
    test::TempDir dir;
    fs::path music;
    // The lists compared in the tests point at these elements, so nothing may be added or removed
    // once the constructor has run.
    std::vector<Track> records;
    TrackList tracks;
};

TEST_F(PlaylistRead, EntriesThatAreLibraryTracksInTheFilesOrder)
{
    const fs::path file = music / "Road Trip.m3u";
    // The entries mix the ways of naming a file: relative, absolute with a CR before the line
    // feed, and through a dot-dot detour. The second song is named twice.
    write_file(file,
        "#EXTM3U\n#EXTINF:1,Song\nAlbum/02 Song.mp3\n" + (music / "top.mp3").string()
            + "\r\nAlbum/../Album/01 Intro.mp3\nAlbum/02 Song.mp3\n");
    const Playlist list = read_playlist(file.string(), TrackPaths(tracks));
    EXPECT_EQ(list.name, "Road Trip");
    EXPECT_EQ(list.file, file.string());
    // Compared by pointer, in the order of the entries: 02 Song, top, 01 Intro, 02 Song again. The
    // repeat is kept, and the order is not that of the library.
    EXPECT_EQ(list.tracks, (TrackList { tracks[1], tracks[2], tracks[0], tracks[1] }));
    EXPECT_TRUE(list.messages.empty());
}

TEST_F(PlaylistRead, ARelativeLibraryPathMeetsAnAbsoluteEntry)
{
    // The library scanned as a relative folder, the playlist naming the files absolutely.
    const fs::path cwd = fs::current_path();
    // The working directory belongs to the whole process. It has to stay changed while the track
    // paths are built and the playlist is read, since both use relative paths, and it is put back
    // before the temporary folder is removed.
    fs::current_path(dir.path());
    // Written with a leading dot and a doubled slash, so that comparing the raw text with the
    // absolute entry would not match; both sides have to be brought to one form first.
    Track relative("Song", "./Music//Album/02 Song.mp3", 1.0, "", "");
    const TrackPaths library(TrackList { &relative });
    write_file(music / "abs.m3u8", (music / "Album/02 Song.mp3").string() + "\n");
    const Playlist list = read_playlist("Music/abs.m3u8", library);
    fs::current_path(cwd);
    EXPECT_EQ(list.tracks, TrackList { &relative });
}

TEST_F(PlaylistRead, EntriesOutsideTheLibraryArePassedOverWithALineEach)
{
    fs::create_directories(dir.path() / "outside");
    write_file(dir.path() / "outside/other.mp3", "x");
    // A FIFO with an audio suffix and no writer: opening it for reading in the ordinary way would
    // block the test.
    ASSERT_EQ(::mkfifo((music / "fifo.mp3").c_str(), 0600), 0);
    const fs::path file = music / "list.m3u";
    // Eight entries, of which top.mp3 alone is a track. Most of the others exist or may exist on
    // disk, even the playlist itself, so being a file is not enough: an entry has to be in the
    // library.
    write_file(file,
        "../outside/other.mp3\n/etc/passwd\n/dev/zero\nfifo.mp3\nlist.m3u\nmissing.mp3\ntop.mp3\n"
        "http://example.com/a.mp3\n");
    const Playlist list = read_playlist(file.string(), TrackPaths(tracks));
    EXPECT_EQ(list.tracks, TrackList { tracks[2] });
    // Eight entries less the one that matched.
    ASSERT_EQ(list.messages.size(), 7u);
    // The web address is the last line of the file but the first message: lines that name no file
    // are reported before the paths that were looked up in the library. The lookups follow in file
    // order, so other.mp3 is at 1, /etc/passwd at 2 and list.m3u at 5.
    EXPECT_NE(list.messages[0].find("http://example.com/a.mp3 (not a file)"), std::string::npos);
    EXPECT_NE(list.messages[1].find("other.mp3 (not a track of the music folder)"), std::string::npos);
    EXPECT_NE(list.messages[2].find("/etc/passwd"), std::string::npos);
    EXPECT_NE(list.messages[5].find("list.m3u"), std::string::npos);
}

TEST_F(PlaylistRead, BadFilesAreBoundedAndNeverHang)
{
    const TrackPaths library(tracks);
    {
        SCOPED_TRACE("a FIFO named as a playlist is not opened for reading");
        const fs::path fifo = music / "fifo.m3u";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const Playlist list = read_playlist(fifo.string(), library);
        EXPECT_TRUE(list.tracks.empty());
        ASSERT_EQ(list.messages.size(), 1u);
        EXPECT_NE(list.messages[0].find("not a regular file"), std::string::npos);
    }
    {
        SCOPED_TRACE("a folder");
        fs::create_directories(music / "dir.m3u");
        const Playlist list = read_playlist((music / "dir.m3u").string(), library);
        ASSERT_EQ(list.messages.size(), 1u);
        EXPECT_NE(list.messages[0].find("it is a folder"), std::string::npos);
    }
    {
        SCOPED_TRACE("a missing file");
        const Playlist list = read_playlist((music / "none.m3u").string(), library);
        ASSERT_EQ(list.messages.size(), 1u);
    }
    {
        SCOPED_TRACE("a file far larger than the read budget: only its start is read");
        const fs::path big = music / "big.m3u";
        write_file(big, "top.mp3\n");
        // Growing the file appends zero bytes right after the first line, so top.mp3 is still a
        // whole line of its own.
        fs::resize_file(big, 100 * 1024 * 1024); // the rest a hole of zero bytes
        const Playlist list = read_playlist(big.string(), library);
        EXPECT_EQ(list.tracks, TrackList { tracks[2] });
        // The notice about the cut comes first, ahead of any line about an entry.
        EXPECT_NE(list.messages.front().find("only its first"), std::string::npos);
    }
    {
        SCOPED_TRACE("a million lines of missing files: the entries and the lines written are bounded");
        std::string text;
        // The names m0 to m999999 with their line feeds come to 7,888,890 bytes, enough to pass
        // the byte budget as well as the entry budget.
        for (int i = 0; i < 1'000'000; ++i)
            text.append("m").append(std::to_string(i)).append("\n");
        text += "top.mp3\n";
        write_file(music / "many.m3u", text);
        const Playlist list = read_playlist((music / "many.m3u").string(), library);
        EXPECT_TRUE(list.tracks.empty()); // past the entry budget
        // The byte budget's line, the first passed-over entries, and one line for the rest.
        EXPECT_EQ(list.messages.size(), PLAYLIST_MAX_MESSAGES + 2);
        EXPECT_NE(list.messages.back().find("more entries"), std::string::npos);
    }
    {
        SCOPED_TRACE("a binary file and a line of 1 MB");
        std::string bytes(1 << 20, 'a');
        bytes += "\n";
        // 37 and 256 share no factor, so each run of 256 steps gives every byte value once, and
        // 4096 steps give each of them 16 times, NUL, CR and line feed included.
        for (int i = 0; i < 4096; ++i)
            bytes.push_back(char(i * 37 % 256));
        // The leading line feed ends the binary part; without it top.mp3 would be joined to the
        // last of those bytes and would not be found.
        bytes += "\ntop.mp3\n";
        write_file(music / "binary.m3u", bytes);
        const Playlist list = read_playlist((music / "binary.m3u").string(), library);
        EXPECT_EQ(list.tracks, TrackList { tracks[2] });
    }
}

TEST(PlaylistScan, TheScanListsThePlaylistsOfTheFolderAndItsTreeAndTheyPlayItsTracks)
{
    test::TempDir dir;
    const fs::path music = dir.path() / "Music";
    fs::create_directories(music / "Album");
    fs::create_directories(music / ".hidden");
    // Real MPEG frames this time, because the scan itself has to accept these files as tracks.
    const fixtures::ByteVec mp3 = fixtures::mpeg_stream(fixtures::StreamParams {});
    for (const char* name : { "Album/01 a.mp3", "Album/02 b.mp3", "top.mp3" })
        fixtures::write_file(music / name, mp3);
    write_file(music / "zz.m3u", "Album/02 b.mp3\ntop.mp3\n");
    // Entries count from the folder of the playlist and not from the music folder: 02 b.mp3 means
    // Album/02 b.mp3, and ../top.mp3 climbs back out. The suffix in capitals has to be recognized
    // by the scan too.
    write_file(music / "Album/Album.M3U8", "02 b.mp3\n01 a.mp3\n../top.mp3\n");
    // This file and the next two must stay out of the list in both kinds of scan: one lies in a
    // folder whose name starts with a dot, one has such a name itself, and one has no playlist
    // suffix.
    write_file(music / ".hidden/secret.m3u", "top.mp3\n");
    write_file(music / "._junk.m3u", "top.mp3\n");
    write_file(music / "notes.txt", "");

    struct Case {
        bool recursive;
        std::vector<std::string> files;
    };
    // The expected names are relative to the music folder and in order, with zz.m3u last in both
    // cases; the checks below rely on that when they take the last list.
    for (const Case& c : { Case { false, { "zz.m3u" } }, Case { true, { "Album/Album.M3U8", "zz.m3u" } } }) {
        SCOPED_TRACE(c.recursive ? "a tree" : "a flat folder");
        std::vector<std::string> found;
        ScanOptions options;
        options.recursive = c.recursive;
        // The scan writes the names it finds through this pointer, so the vector has to live until
        // the scan returns.
        options.playlists = &found;
        const std::vector<Track> records = scan_music_dir(music.string(), 2, nullptr, options);
        EXPECT_EQ(found, c.files);
        TrackList tracks;
        for (const Track& t : records)
            tracks.push_back(&t);
        const std::vector<Playlist> lists = read_playlists(music.string(), found, tracks);
        ASSERT_EQ(lists.size(), c.files.size());
        const Playlist& zz = lists.back();
        EXPECT_EQ(zz.name, "zz");
        ASSERT_EQ(zz.tracks.size(), c.recursive ? 2u : 1u); // a flat scan has no Album/02 b.mp3
        // top.mp3 is the last entry whether or not the one before it was found, so one check
        // serves both scans.
        EXPECT_EQ(zz.tracks.back()->file(), (music / "top.mp3").string());
        if (c.recursive) {
            EXPECT_EQ(lists.front().name, "Album");
            ASSERT_EQ(lists.front().tracks.size(), 3u);
            EXPECT_EQ(lists.front().tracks[0]->file(), (music / "Album/02 b.mp3").string());
        }
    }
}

TEST(PlaylistScan, APlaylistIsNeverATrack)
{
    test::TempDir dir;
    write_file(dir.path() / "a.m3u", "");
    std::vector<std::string> found;
    ScanOptions options;
    options.playlists = &found;
    // Scanned once without a place for playlists and once with one: asking for them must not
    // change which files count as tracks.
    EXPECT_TRUE(scan_music_dir(dir.path().string(), 1).empty());
    EXPECT_TRUE(scan_music_dir(dir.path().string(), 1, nullptr, options).empty());
    // The file is empty and still listed, so the scan goes by the name and leaves the content to
    // the reading.
    EXPECT_EQ(found, std::vector<std::string> { "a.m3u" });
}

} // namespace
