// The music folder scan (library/music_scan.hpp) over real folders of fixture files, hostile ones among them.
#include "library/music_scan.hpp"
#include "support/format_fixtures.hpp"
#include "support/hostile_folder.hpp"
#include "support/mp3_fixtures.hpp"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orro;
using namespace orro::fixtures;

namespace {

namespace fs = std::filesystem;

// One set of parameters serves both audio() and audio_seconds(), so the length a test expects is
// worked out from the stream it wrote. Changing it here changes both sides together. 77 frames of
// 1152 samples are 88704 samples, which at 44100 Hz give the length noted below.
StreamParams two_seconds()
{
    StreamParams s;
    s.frames = 77; // 2.011 s at 44.1 kHz
    s.header = StreamHeader::Info;
    s.lame = true;
    return s;
}

ByteVec audio()
{
    return mpeg_stream(two_seconds());
}
double audio_seconds()
{
    return stream_seconds(two_seconds());
}

// Puts the ID3v2 tag in front of the audio, where a reader looks for it. The tag version stays at
// the default of TagParams, so a test that needs another version builds its own tag.
ByteVec with_tag(std::vector<Id3Frame> frames)
{
    TagParams t;
    t.frames = std::move(frames);
    return concat({ id3v2_tag(t), audio() });
}

// GoogleTest makes a new fixture object for each test, so each starts with its own empty folder
// and cannot see the files of another.
class MusicScanTest : public ::testing::Test {
protected:
    // The name may hold slashes, as in "A/z.mp3"; the tests create such subfolders before they put
    // files in them.
    void put(const std::string& name, const ByteVec& bytes) { write_file(dir / name, bytes); }
    std::string folder() const { return dir.path().string(); }

    TempDir dir;
};

// Copies the titles out in scan order, so that one comparison checks the number of records, their
// order and their titles together.
std::vector<std::string> titles(const std::vector<Track>& tracks)
{
    std::vector<std::string> out;
    for (const Track& t : tracks)
        out.emplace_back(t.title());
    return out;
}

TEST(MusicScanNames, SuffixStemAndPath)
{
    struct Case {
        const char* name;
        bool mp3;
        const char* stem;
    };
    // The suffix is matched without regard to case and needs its dot. The stem is the name without
    // the suffix, unless nothing but dots would be left: "..mp3" stays whole, while "x..mp3" gives
    // "x." and " .mp3" gives a single space.
    const Case cases[] = {
        { "song.mp3", true, "song" },
        { "a.b.MP3", true, "a.b" },
        { "c.Mp3", true, "c" },
        { "d.mP3", true, "d" },
        { ".mp3", true, ".mp3" },
        { "..mp3", true, "..mp3" },
        { "...MP3", true, "...MP3" },
        { "x..mp3", true, "x." },
        { " .mp3", true, " " },
        { "notes.txt", false, "" },
        { "song.mp3.txt", false, "" },
        { "song.mp4", false, "" },
        { "song.mp", false, "" },
        { "mp3", false, "" },
        { "song_mp3", false, "" },
        { "Ünïcode ☃.mp3", true, "Ünïcode ☃" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(has_mp3_suffix(c.name), c.mp3);
        // The stem is compared just for names that have the suffix; the empty stems in the other
        // rows are placeholders.
        if (c.mp3) {
            EXPECT_EQ(file_stem(c.name), c.stem);
        }
    }
    // A slash is put between folder and name unless the folder already ends with one, which also
    // keeps the root folder from becoming "//a.mp3".
    EXPECT_EQ(join_path("music", "a.mp3"), "music/a.mp3");
    EXPECT_EQ(join_path("music/", "a.mp3"), "music/a.mp3");
    EXPECT_EQ(join_path("/", "a.mp3"), "/a.mp3");
    EXPECT_EQ(join_path("./Music", "a.mp3"), "./Music/a.mp3");
}

// ---- Formats beside MP3 (library.formats)

TEST_F(MusicScanTest, EveryFormatIsScannedWhenTakenAndOnlyThen)
{
    // These tags go into each encoded file unchanged except for the title, so one loop further
    // down can check them for all the formats.
    test::TagSet tags;
    tags.album = "Mixed";
    tags.artist = "Band";
    tags.album_artist = "Various";
    tags.track = 4;
    tags.disc = 2;
    tags.compilation = true;
    // 22050 samples at 44100 Hz make the 0.5 s that the length check below expects.
    const test::Tone tone { 44100, 2, 22050, 440, 16 };
    struct File {
        const char* name;
        test::Codec codec;
    };
    // The leading digits fix the scan order. Two rows test more than a codec: "5.ogg" holds Opus
    // under the suffix shared with Vorbis, and "7.M4A" has its suffix in upper case.
    const File files[] = { { "2.flac", test::Codec::Flac }, { "3.ogg", test::Codec::Vorbis },
        { "4.opus", test::Codec::Opus }, { "5.ogg", test::Codec::Opus }, { "6.m4a", test::Codec::Aac },
        { "7.M4A", test::Codec::Alac } };
    for (const File& f : files) {
        tags.title = std::string("T") + f.name;
        ASSERT_TRUE(test::encode(dir / f.name, f.codec, tone, tags)) << f.name;
    }
    put("1.mp3", with_tag({ text_frame("TIT2", { "MP3" }) }));
    put("8.flac", audio()); // an MP3 named .flac
    // A hundred bytes of plain text under an .m4a name: the file is listed for its suffix, but its
    // content cannot be read as that format.
    put("9.m4a", ByteVec(100, 'x'));

    // Without the key: MP3 alone, as ever.
    EXPECT_EQ(titles(scan_music_dir(folder())), (std::vector<std::string> { "MP3" }));

    ScanOptions options;
    options.formats = FormatSet::all();
    // Needed for the album artist, track, disc and compilation checks below; without this option
    // those fields stay at their empty values.
    options.collection = true;
    const std::vector<Track> all = scan_music_dir(folder(), SCAN_THREADS, nullptr, options);
    EXPECT_EQ(titles(all),
        (std::vector<std::string> {
            "MP3", "T2.flac", "T3.ogg", "T4.opus", "T5.ogg", "T6.m4a", "T7.M4A", "8", "9" }));
    ASSERT_EQ(all.size(), 9u);
    // Records 1 to 6 are the encoded files. Record 0 is the MP3, and 7 and 8 are the two files
    // whose content does not fit their suffix.
    for (std::size_t i = 1; i < 7; ++i) {
        SCOPED_TRACE(titles(all)[i]);
        EXPECT_EQ(all[i].album(), "Mixed");
        EXPECT_EQ(all[i].artist(), "Band");
        EXPECT_NEAR(all[i].length, 0.5, 0.002);
        EXPECT_EQ(all[i].album_artist(), "Various");
        EXPECT_EQ(all[i].track_number(), 4u);
        EXPECT_EQ(all[i].disc_number(), 2u);
        EXPECT_TRUE(all[i].compilation());
    }
    EXPECT_EQ(all[7].album(), "Unknown"); // content not of its suffix's format: the fallback record
    EXPECT_EQ(all[7].length, 0.0);
    EXPECT_EQ(all[8].length, 0.0);

    // Opus in an Ogg file counts as Opus: with Ogg (Vorbis) alone it is a failed record.
    options.formats = FormatSet().with(AudioFormat::Ogg);
    // The set is built from an empty one, so even MP3 is left out and just the two .ogg names are
    // listed. The choice by suffix comes first and the codec is checked after it, which is why
    // "5.ogg" still gets a record, titled with its stem.
    const std::vector<ScannedTrack> vorbis_only = scan_music_dir_detailed(folder(), 1, options);
    ASSERT_EQ(vorbis_only.size(), 2u);
    EXPECT_EQ(vorbis_only[0].track.title(), "T3.ogg");
    EXPECT_FALSE(vorbis_only[0].fallback);
    EXPECT_EQ(vorbis_only[1].track.title(), "5");
    EXPECT_TRUE(vorbis_only[1].fallback);
}

// The files carry no tags, so each title is the stem and shows which file the record came from.
// The names "A.MP3" and "a.mp3", like "Z.mp3" and "z.mp3", differ in case alone, so the test needs
// a file system that tells case apart.
TEST_F(MusicScanTest, OrderAndSuffixes)
{
    for (const char* name :
        { "b.mp3", "A.MP3", "a.mp3", "notes.txt", "c.Mp3", "é.mp3", "z.mp3", "Z.mp3", "_.mp3" })
        put(name, audio());
    const std::vector<Track> tracks = scan_music_dir(folder());
    // By code point: upper case before "_", before lower case, before anything beyond ASCII.
    EXPECT_EQ(titles(tracks), (std::vector<std::string> { "A", "Z", "_", "a", "b", "c", "z", "é" }));
    ASSERT_EQ(tracks.size(), 8u);
    // The path keeps the name as it is on disk, upper-case suffix included.
    EXPECT_EQ(tracks[0].file(), folder() + "/A.MP3");
    EXPECT_EQ(tracks[5].file(), folder() + "/c.Mp3");
}

TEST_F(MusicScanTest, RecordsFromTags)
{
    put("01 no tag.mp3", audio());
    put("02 title only.mp3", with_tag({ text_frame("TIT2", { "Only a title" }) }));
    // A frame with several values counts as its first one: "First", "Album A" and "Ann", the last
    // of them in UTF-16.
    put("03 two values.mp3",
        with_tag({ text_frame("TIT2", { "First", "Second" }), text_frame("TALB", { "Album A", "Album B" }),
            text_frame("TPE1", { "Ann", "Bob" }, Enc::Utf16) }));
    // An empty value is still a value. It gives an empty title, album and artist, where a missing
    // frame would give the stem or "Unknown".
    put("04 empty values.mp3",
        with_tag({ text_frame("TIT2", { "" }), text_frame("TALB", { "" }), text_frame("TPE1", { "" }) }));
    // ID3v2.2 has frame names of three letters, TT2 and TP1 here, and must be read into the same
    // fields. There is no album frame, so the album is "Unknown". The tag is built by hand because
    // with_tag() does not set a version.
    put("05 v2.2.mp3", [] {
        TagParams t;
        t.version = 2;
        t.frames
            = { text_frame("TT2", { "Old" }, Enc::Latin1), text_frame("TP1", { "Player" }, Enc::Latin1) };
        return concat({ id3v2_tag(t), audio() });
    }());

    const std::vector<Track> tracks = scan_music_dir(folder());
    const double len = audio_seconds();
    // The fields are title, file, length, album and artist, in the order in which the files sort
    // by name.
    const std::vector<Track> expected = {
        { "01 no tag", folder() + "/01 no tag.mp3", len, "Unknown", "Unknown" },
        { "Only a title", folder() + "/02 title only.mp3", len, "Unknown", "Unknown" },
        { "First", folder() + "/03 two values.mp3", len, "Album A", "Ann" },
        { "", folder() + "/04 empty values.mp3", len, "", "" },
        { "Old", folder() + "/05 v2.2.mp3", len, "Unknown", "Player" },
    };
    ASSERT_EQ(tracks.size(), expected.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(expected[i].file());
        EXPECT_EQ(tracks[i].title(), expected[i].title());
        EXPECT_EQ(tracks[i].file(), expected[i].file());
        EXPECT_NEAR(tracks[i].length, expected[i].length, 1e-9);
        EXPECT_EQ(tracks[i].album(), expected[i].album());
        EXPECT_EQ(tracks[i].artist(), expected[i].artist());
    }
}

// When a file cannot be read as a track, the whole record is replaced: title from the stem, length
// 0, album and artist "Unknown". Nothing that was read successfully before the failure is kept.
TEST_F(MusicScanTest, FallbackRecords)
{
    const ByteVec full_tag = id3v2_tag(TagParams { 4,
        { text_frame("TIT2", { "Tagged" }), text_frame("TALB", { "Album" }),
            text_frame("TPE1", { "Artist" }) } });
    put(".mp3", bytes_of("a text file, not audio\n"));
    put("empty.mp3", {});
    // The tag is complete, yet the record does not take "Tagged" as its title, because without
    // audio there is no length and the whole record falls back.
    put("tag without audio.mp3", full_tag);
    // The frame's body is one byte, the place of the text encoding in an ID3v2 text frame, and no
    // text follows. That differs from the empty value in RecordsFromTags: here the whole record
    // falls back, although the audio and the album frame are good.
    put("title with no value.mp3", with_tag({ raw_frame("TIT2", { 3 }), text_frame("TALB", { "Album" }) }));
    put("album with no value.mp3", with_tag({ text_frame("TIT2", { "T" }), raw_frame("TALB", { 1 }) }));
    put("artist with no value.mp3", with_tag({ text_frame("TIT2", { "T" }), raw_frame("TPE1", { 0 }) }));
    // In a scan without recursion a folder whose name ends in ".mp3" is an entry like the others
    // and gets a fallback record.
    fs::create_directory(dir / "live.mp3");
    fs::create_symlink(dir / "nowhere.mp3", dir / "dangling.mp3");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0); // opening it would block the scan

    const std::vector<ScannedTrack> scanned = scan_music_dir_detailed(folder());
    // The stems in scan order, one for each entry created above. None is dropped, whatever the
    // reason it could not be read.
    const std::vector<std::string> stems { ".mp3", "album with no value", "artist with no value", "dangling",
        "empty", "live", "pipe", "tag without audio", "title with no value" };
    ASSERT_EQ(scanned.size(), stems.size());
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        const Track& t = scanned[i].track;
        SCOPED_TRACE(t.file());
        EXPECT_TRUE(scanned[i].fallback);
        EXPECT_EQ(t.title(), stems[i]);
        EXPECT_EQ(t.length, 0.0);
        EXPECT_EQ(t.album(), "Unknown");
        EXPECT_EQ(t.artist(), "Unknown");
    }
}

TEST_F(MusicScanTest, LinksToFilesAreRead)
{
    // The scan here does not go into subfolders, and "real.bin" has no suffix it takes, so the one
    // record can come from the link alone. The link's name decides that it is listed, and the
    // target's content gives title and length.
    fs::create_directory(dir / "elsewhere");
    write_file(dir / "elsewhere" / "real.bin", with_tag({ text_frame("TIT2", { "Linked" }) }));
    fs::create_symlink(dir / "elsewhere" / "real.bin", dir / "link.mp3");
    const std::vector<Track> tracks = scan_music_dir(folder());
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].title(), "Linked");
    EXPECT_NEAR(tracks[0].length, audio_seconds(), 1e-9);
}

TEST_F(MusicScanTest, UnreadableFileFallsBack)
{
    put("locked.mp3", with_tag({ text_frame("TIT2", { "Locked" }) }));
    fs::permissions(dir / "locked.mp3", fs::perms::none);
    // Permission bits do not stop root from reading, so the scan can run in this process just when
    // the user is not root.
    if (::geteuid() != 0) {
        const std::vector<ScannedTrack> scanned = scan_music_dir_detailed(folder());
        ASSERT_EQ(scanned.size(), 1u);
        EXPECT_TRUE(scanned[0].fallback);
        EXPECT_EQ(scanned[0].track.title(), "locked");
        return;
    }
    // Root reads every file: the scan runs in a child process that has given up root for "nobody", which
    // may list the folder but not read the file. It reports "<count> <fallback> <title>" through a pipe.
    fs::permissions(dir.path(),
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    // Each folder above must let other users pass. Otherwise the child would fail to reach the
    // music folder at all, and the test would not show what happens with a single unreadable file.
    for (fs::path up = dir.path().parent_path(); !up.empty() && up != up.root_path(); up = up.parent_path())
        ASSERT_TRUE((fs::status(up).permissions() & fs::perms::others_exec) != fs::perms::none)
            << up << " cannot be entered by other users";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // This text is what the parent sees if the child could not drop its rights, so that case
        // does not look like a wrong scan result.
        std::string report = "setuid failed";
        // The group has to go first: once the user id is no longer 0, the process may not change
        // its group.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const std::vector<ScannedTrack> scanned = scan_music_dir_detailed(folder());
            report = std::to_string(scanned.size());
            if (!scanned.empty()) {
                report += scanned[0].fallback ? " 1 " : " 0 ";
                report += scanned[0].track.title();
            }
        }
        // The child leaves through _exit, so it neither returns into the test runner nor runs the
        // exit handlers and buffer flushes copied from the parent. Its status tells whether the
        // whole report was written.
        const ssize_t written = ::write(fds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[256];
    // Reads until the end of the pipe. That end comes only after each copy of the write end is
    // closed, which is why the parent closed its own copy above; otherwise this loop would wait
    // for ever.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One record, the fallback flag set, and the stem as the title instead of the tag's "Locked".
    EXPECT_EQ(report, "1 1 locked");
}

TEST_F(MusicScanTest, FolderPathsAsGiven)
{
    put("a.mp3", audio());
    // The folder's text is used as given: a slash at its end is not doubled, and two slashes are
    // not reduced to one.
    EXPECT_EQ(scan_music_dir(folder() + "/").at(0).file(), folder() + "/a.mp3");
    EXPECT_EQ(scan_music_dir(folder() + "//").at(0).file(), folder() + "//a.mp3");

    // A relative folder gives relative file paths.
    const fs::path cwd = fs::current_path();
    // The working directory belongs to the whole process. It is put back before the ASSERT lines
    // below, because a failing ASSERT leaves the test at once and would leave later tests in this
    // folder.
    fs::current_path(dir.path());
    fs::create_directory("sub");
    write_file("sub/b.mp3", audio());
    const std::vector<Track> tracks = scan_music_dir("sub");
    const std::vector<Track> dotted = scan_music_dir("./sub/");
    fs::current_path(cwd);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].file(), "sub/b.mp3");
    EXPECT_NEAR(tracks[0].length, audio_seconds(), 1e-9);
    ASSERT_EQ(dotted.size(), 1u);
    EXPECT_EQ(dotted[0].file(), "./sub/b.mp3");
}

// A folder with nothing to take is a normal result, an empty list and no exception. The suffix
// must be at the very end, so "notes.mp3.txt" is not listed even though it holds audio.
TEST_F(MusicScanTest, EmptyFolderAndFolderWithoutMp3s)
{
    EXPECT_TRUE(scan_music_dir(folder()).empty());
    put("cover.jpg", {});
    put("notes.mp3.txt", audio());
    EXPECT_TRUE(scan_music_dir(folder()).empty());
}

// A bad entry inside the folder costs one record, but if the folder itself cannot be listed there
// is no result to give, so the scan throws. A missing path, a path to a file and an empty path are
// all such cases.
TEST_F(MusicScanTest, FolderThatCannotBeListedRaises)
{
    put("file.mp3", audio());
    EXPECT_THROW(scan_music_dir(folder() + "/missing"), fs::filesystem_error);
    EXPECT_THROW(scan_music_dir(folder() + "/file.mp3"), fs::filesystem_error);
    EXPECT_THROW(scan_music_dir(""), fs::filesystem_error);
    // EXPECT_THROW checks just the type. This second call catches the exception to see that it
    // carries the path as the caller gave it and the system's error code.
    try {
        scan_music_dir(folder() + "/missing");
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.path1(), folder() + "/missing");
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
}

} // namespace

namespace {

// A scan that reports its progress makes the same records, and counts every ".mp3" entry of the listing as
// read, with any number of threads; a stop asked for before it starts reads no file.
TEST_F(MusicScanTest, ProgressCountsEveryEntryAndStopReadsNoMore)
{
    for (int i = 0; i < 40; ++i) {
        // Built with += (GCC 12 at -O3 warns falsely of overlapping copies in "t" + std::to_string(...)).
        std::string name = "t";
        name += std::to_string(100 + i);
        name += ".mp3";
        std::string title = "T";
        title += std::to_string(i);
        put(name, with_tag({ text_frame("TIT2", { title }) }));
    }
    put("notes.txt", { 1, 2, 3 });
    // Counted like a file because the scan is not recursive: 40 tagged files and this folder make
    // 41, while "notes.txt" is in neither the total nor the records.
    fs::create_directory(dir / "folder.mp3");
    const std::vector<Track> plain = scan_music_dir(folder(), 1);
    ASSERT_EQ(plain.size(), 41u);
    for (unsigned threads : { 1u, 4u, 16u }) {
        SCOPED_TRACE(threads);
        ScanProgress progress;
        // The comparison is with the whole list from the plain one-thread scan, so it covers order
        // as well as content.
        EXPECT_EQ(scan_music_dir(folder(), threads, &progress), plain);
        EXPECT_TRUE(progress.listed);
        EXPECT_EQ(progress.total, 41u);
        EXPECT_EQ(progress.done, 41u);
    }
    for (unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        ScanProgress stopped;
        // The flag is set before the call, so the scan must look at it before it reads its first
        // file. The returned records are not checked here; what counts is that no entry was
        // counted as read.
        stopped.stop = true;
        (void)scan_music_dir(folder(), threads, &stopped);
        EXPECT_EQ(stopped.done, 0u);
    }
}

// ---- Hostile files --------------------------------------------------------------------------------------

using test::audio;
using test::Expect;
using test::hostile_files;
using test::HostileFile;
using HostileFilesTest = test::HostileFolder<>;
using test::stem_of;
using test::tag_with;

TEST_F(HostileFilesTest, EachGetsARecordAndTheScanFinishes)
{
    // files[i] is paired with scanned[i] by position, so the list must be in the scan's name
    // order. The path check in the loop shows at once where the two part.
    const std::vector<HostileFile> files = write_folder();
    const std::vector<ScannedTrack> scanned = scan_folder();
    ASSERT_EQ(scanned.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const HostileFile& f = files[i];
        const ScannedTrack& s = scanned[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(s.track.file(), join_path(folder(), f.name));
        // isfinite turns away NaN and infinity, which a damaged header could bring about through a
        // division.
        EXPECT_TRUE(std::isfinite(s.track.length) && s.track.length >= 0.0) << s.track.length;
        EXPECT_FALSE(s.track.title().empty());
        EXPECT_LE(s.track.title().size(), 4096u);
        // Fallback demands the complete fallback record. Tagged demands a title that is not the
        // stem and a length above zero. Any accepts both outcomes, but a record marked as fallback
        // must still have the stem and length 0.
        switch (f.expect) {
        case Expect::Fallback:
            EXPECT_TRUE(s.fallback);
            EXPECT_EQ(s.track.title(), stem_of(f.name));
            EXPECT_EQ(s.track.length, 0.0);
            EXPECT_EQ(s.track.album(), "Unknown");
            EXPECT_EQ(s.track.artist(), "Unknown");
            break;
        case Expect::Tagged:
            EXPECT_FALSE(s.fallback);
            EXPECT_NE(s.track.title(), stem_of(f.name));
            EXPECT_GT(s.track.length, 0.0);
            break;
        case Expect::Any:
            if (s.fallback) {
                EXPECT_EQ(s.track.title(), stem_of(f.name));
                EXPECT_EQ(s.track.length, 0.0);
            }
            break;
        }
    }
}

TEST_F(HostileFilesTest, ThreadsReadTheFilesButTheRecordsAreThoseOfOneThread)
{
    // The hostile folder, and enough tagged files beside it that the threads take turns: albums and artists
    // repeated across files, empty values, frames present without a value, files without a tag.
    write_folder();
    const char* albums[] = { "Zoo", "alpha", "", "Ωραία", "Beta" };
    const char* artists[] = { "Ann", "Bob", "Cy" };
    // The divisors 7, 11, 3 and 13 mix the cases. For i = 8 the album is albums[3] and the artist
    // artists[2], "Cy". For i = 22 the album is empty and the artist frame has no value, so the
    // record falls back. For i = 26 the file is written without its tag.
    for (int i = 0; i < 300; ++i) {
        std::vector<fixtures::Id3Frame> frames { fixtures::text_frame(
            "TIT2", { "Song " + std::to_string(i) }) };
        if (i % 7 != 0)
            frames.push_back(fixtures::text_frame("TALB", { albums[i % 5] }));
        if (i % 11 == 0)
            frames.push_back(fixtures::raw_frame("TPE1", { 0 })); // present, no value: the fallback record
        else if (i % 3 != 0)
            frames.push_back(fixtures::text_frame("TPE1", { artists[i % 3], "second value" }));
        char name[32];
        std::snprintf(name, sizeof name, "%03d tagged.mp3", i);
        fixtures::write_file(
            dir / name, i % 13 == 0 ? audio(20 + i) : fixtures::concat({ tag_with(frames), audio(20 + i) }));
    }

    // The scan on one thread is the reference for all the others, both for the records and for
    // their fallback flags.
    const std::vector<ScannedTrack> one = scan_folder(1);
    ASSERT_EQ(one.size(), hostile_files().size() + 300);
    for (const unsigned threads : { 2u, 4u, 16u }) {
        // Which thread reads which file may differ from run to run, so each thread count is tried
        // three times to give an error in the merging more chances to show.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, round " << round);
            const std::vector<ScannedTrack> many = scan_folder(threads);
            ASSERT_EQ(many.size(), one.size());
            for (std::size_t i = 0; i < one.size(); ++i) {
                SCOPED_TRACE(one[i].track.file());
                EXPECT_EQ(many[i].track, one[i].track);
                EXPECT_EQ(many[i].fallback, one[i].fallback);
            }
            // One copy of each name, whichever thread read which file.
            for (std::size_t i = 1; i < many.size(); ++i) {
                // Each record is compared with the first and with the one before it; for i = 1
                // both are record 0.
                for (std::size_t j : { std::size_t { 0 }, i - 1 }) {
                    if (many[i].track.album() == many[j].track.album()) {
                        // Equal data() pointers mean the two records point at the same characters
                        // in memory, not at two equal copies. Comparing the text alone would not
                        // notice a second copy made by another thread.
                        EXPECT_EQ(many[i].track.album().data(), many[j].track.album().data())
                            << many[i].track.album();
                    }
                    if (many[i].track.artist() == many[j].track.artist()) {
                        EXPECT_EQ(many[i].track.artist().data(), many[j].track.artist().data());
                    }
                }
            }
        }
    }
    // Guards against a comparison that proves nothing because all the files fell back. Of the 300,
    // 28 numbers are divisible by 11 and 3 of those files are written without a tag, so 25 fall
    // back for a frame without a value, which leaves the count well above 200.
    std::size_t tagged = 0;
    for (const ScannedTrack& s : one)
        tagged += s.fallback ? 0 : 1;
    EXPECT_GT(tagged, 200u) << "the tagged files were read as such";
}

TEST_F(HostileFilesTest, AFolderOfTenThousandNames)
{
    // Empty files under every kind of name: the scan lists, sorts and records them all.
    constexpr int count = 10000;
    for (int i = 0; i < count; ++i) {
        char name[64];
        // The number runs backwards: the first file written is 09999 and the last 00000. The order
        // of creation is thus the reverse of the order expected, and the scan has to sort.
        std::snprintf(name, sizeof name, "%05d %s.mp3", count - 1 - i, i % 2 ? "Ünïcödé" : "....");
        fixtures::write_file(dir / name, {});
    }
    fixtures::write_file(dir / "not music.txt", { 1, 2, 3 });
    const std::vector<ScannedTrack> scanned = scan_music_dir_detailed(folder());
    ASSERT_EQ(scanned.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        // ASSERT instead of EXPECT stops at the first wrong record, so a failure does not print
        // thousands of messages.
        ASSERT_TRUE(scanned[i].fallback) << scanned[i].track.file();
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "%05zu", i);
        // rfind with position 0 can match at the start alone, so this asks whether the title
        // begins with the number i.
        ASSERT_EQ(scanned[i].track.title().rfind(prefix, 0), 0u)
            << "sorted by name: " << scanned[i].track.title();
    }
}

} // namespace

// ---- Collections: the tree walk, ID3v1, the collection's frames ------------------------------------------

namespace {

// Cuts the root and the slash after it: with root "/m", "/m/A/z.mp3" becomes "A/z.mp3". The root
// must come without a slash at its end. The min keeps substr from throwing when a path is shorter
// than the root.
std::vector<std::string> relative_files(const std::vector<Track>& tracks, const std::string& root)
{
    std::vector<std::string> out;
    for (const Track& t : tracks) {
        const std::string file = t.file();
        out.push_back(file.substr(std::min(file.size(), root.size() + 1)));
    }
    return out;
}

TEST_F(MusicScanTest, TreeWalkInPathOrderReadingEachFolderOnce)
{
    for (const char* folder_name : { "A", "A b", "B", "Disc 1", "Disc 2", ".hidden", "A/._sub" })
        fs::create_directories(dir / folder_name);
    // A walk leaves out names that begin with "._" and does not go into ".hidden", but it does
    // take the file ".h.mp3", whose name begins with a single dot.
    for (const char* name : { "a.mp3", ".h.mp3", "._junk.mp3", "A/z.mp3", "A/._z.mp3", "A b/y.mp3", "B/x.mp3",
             "Disc 1/01 Intro.mp3", "Disc 2/01 Intro.mp3", ".hidden/h.mp3", "A/._sub/s.mp3", "B/notes.txt" })
        put(name, audio());
    fs::create_directory_symlink(dir.path(), dir / "A" / "loop"); // back to the top: read once
    fs::create_directory_symlink(dir / "A", dir / "again"); // a second path to A: read under "A" only
    fs::create_directory_symlink(dir / "gone", dir / "dangling"); // leads nowhere: passed over
    fs::create_directory(dir / "named.mp3"); // a folder, not a track, in a walk

    ScanOptions tree;
    tree.recursive = true;
    std::vector<std::string> notes;
    const std::vector<ScannedTrack> scanned = scan_music_dir_detailed(folder(), 4, tree, &notes);
    std::vector<Track> tracks;
    for (const ScannedTrack& s : scanned)
        tracks.push_back(s.track);
    // Paths are ordered folder by folder, not as plain text. "A/z.mp3" comes before "A b/y.mp3"
    // because "A" sorts before "A b"; as plain strings the space would sort before the slash and
    // turn the two round.
    EXPECT_EQ(relative_files(tracks, folder()),
        (std::vector<std::string> { ".h.mp3", "A/z.mp3", "A b/y.mp3", "B/x.mp3", "Disc 1/01 Intro.mp3",
            "Disc 2/01 Intro.mp3", "a.mp3" }));
    EXPECT_EQ(
        titles(tracks), (std::vector<std::string> { ".h", "z", "y", "x", "01 Intro", "01 Intro", "a" }));
    // Folders reached twice and the dangling link are passed over silently; the notes are for
    // folders that could not be walked.
    EXPECT_EQ(notes, std::vector<std::string> {});
    EXPECT_EQ(scan_music_dir(folder(), 1, nullptr, tree), tracks) << "the same records on one thread";

    // Without the key, the folder alone, "._" names and the folder named like a track as the Part has them.
    EXPECT_EQ(relative_files(scan_music_dir(folder()), folder()),
        (std::vector<std::string> { "._junk.mp3", ".h.mp3", "a.mp3", "named.mp3" }));
}

TEST_F(MusicScanTest, TreeWalkBoundsDepthAndLongPathsWithALineEach)
{
    // A chain of 20 folders, a file in each: the files down to depth 16 are taken, and one line tells.
    fs::path deep = dir.path();
    // Depth 0 is the music folder itself, so 21 files are written, d0 to d20. Those at depths 0 to
    // 16 are taken, 17 in all, which is MAX_SCAN_DEPTH + 1.
    for (int depth = 0; depth <= 20; ++depth) {
        fs::create_directories(deep);
        std::string file = "d"; // by appends: GCC 12 at -O3 warns falsely of overlaps in a chain of +
        file += std::to_string(depth);
        file += ".mp3";
        write_file(deep / file, audio());
        deep /= "sub";
    }
    ScanOptions tree;
    tree.recursive = true;
    std::vector<std::string> notes;
    EXPECT_EQ(scan_music_dir_detailed(folder(), 4, tree, &notes).size(), MAX_SCAN_DEPTH + 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("deeper than 16 folders"), std::string::npos) << notes[0];

    // Names of 255 bytes, 15 deep, and 25 folders below the last: their paths pass the longest path the
    // system opens, so each is passed over, with no more than MAX_SCAN_NOTES lines and one that counts the
    // rest.
    TempDir long_dir;
    // The chain is built by stepping into each new folder and using short relative names, because
    // the full path becomes too long to pass to the system in one piece.
    const fs::path cwd = fs::current_path();
    fs::current_path(long_dir.path());
    const std::string long_name(255, 'n');
    // Each level adds 256 bytes, a slash and a name of 255. The file at depth 15 therefore lies 16
    // × 256 = 4096 bytes beyond the root's own path, which is over the limit on Linux, while the
    // one at depth 14 still fits.
    for (int depth = 0; depth < 16; ++depth) {
        write_file(long_name.substr(0, 251) + ".mp3", audio());
        if (depth == 15) {
            // The number replaces three characters of the long name, so the 25 names differ and
            // stay within the 255 bytes a name may have.
            for (int twin = 0; twin < 25; ++twin)
                fs::create_directory(std::to_string(twin) + long_name.substr(3));
            break;
        }
        fs::create_directory(long_name);
        fs::current_path(long_name);
    }
    fs::current_path(cwd);
    // Drops the line about depth from the first scan, so that the count below covers this scan
    // alone.
    notes.clear();
    const auto scanned = scan_music_dir_detailed(long_dir.path().string(), 4, tree, &notes);
    EXPECT_EQ(scanned.size(), 16u) << "every file is listed; those past the longest path fall back";
    // 25 folders are passed over: 20 get a line each and the last line counts the other 5.
    ASSERT_EQ(notes.size(), MAX_SCAN_NOTES + 1);
    EXPECT_NE(notes[0].find(": File name too long"), std::string::npos) << notes[0];
    EXPECT_EQ(notes.back(), "Passed over 5 more folders");
}

TEST_F(MusicScanTest, TreeWalkPassesOverAnUnreadableFolderWithALine)
{
    fs::create_directories(dir / "open");
    fs::create_directories(dir / "shut");
    put("open/a.mp3", audio());
    put("shut/b.mp3", audio());
    // Other users must be able to list the music folder and enter it, so that "shut" is the one
    // folder that fails.
    fs::permissions(dir.path(),
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    fs::permissions(dir / "open", fs::perms::all);
    fs::permissions(dir / "shut", fs::perms::none);
    // The count and the notes come back joined in one string, so a single comparison after the
    // call covers both.
    const std::string report = test::as_nobody([&] {
        ScanOptions tree;
        tree.recursive = true;
        std::vector<std::string> notes;
        const auto scanned = scan_music_dir_detailed(folder(), 4, tree, &notes);
        std::string out = std::to_string(scanned.size());
        for (const std::string& n : notes)
            out += "|" + n;
        return out;
    });
    // Opened again before the check, so the folder can be entered and emptied whatever the result
    // is.
    fs::permissions(dir / "shut", fs::perms::owner_all);
    // One record, from "open", and one note. A subfolder that cannot be read does not throw,
    // unlike the music folder itself.
    EXPECT_EQ(report, "1|Cannot read the folder " + folder() + "/shut/: Permission denied");
}

TEST_F(MusicScanTest, CollectionFramesAndId3v1)
{
    // Track and disc may come with a total, and the number before the slash is taken: "3/12" gives
    // track 3 and "2/2" gives disc 2.
    put("1 full.mp3",
        with_tag({ text_frame("TIT2", { "Full" }), text_frame("TPE2", { "Clara Vance" }),
            text_frame("TCMP", { "1" }), text_frame("TRCK", { "3/12" }), text_frame("TPOS", { "2/2" }) }));
    put("2 v1 only.mp3", concat({ audio(), id3v1_tag("Old Title", "Old Artist", "Old Album", 7) }));
    // The two tags are merged field by field. The title comes from ID3v2; the album, and the track
    // in place of the malformed TRCK, come from ID3v1; the artist is in neither, since its ID3v1
    // field holds just spaces.
    put("3 both.mp3",
        concat({ with_tag({ text_frame("TIT2", { "New Title" }), text_frame("TRCK", { "A" }) }),
            id3v1_tag("Old Title", "   ", "Old Album", 9) }));
    put("4 v1.0.mp3", concat({ audio(), id3v1_tag("Plain", "", "", 0) }));
    // The number has 31 digits and fits no ordinary integer. It must count as no number, which is
    // 0, and not wrap round to some other value.
    put("5 huge.mp3", with_tag({ text_frame("TRCK", { "1000000000000000000000000000000" }) }));

    ScanOptions all;
    all.id3v1 = true;
    all.collection = true;
    const std::vector<Track> on = scan_music_dir(folder(), 4, nullptr, all);
    ASSERT_EQ(on.size(), 5u);
    EXPECT_EQ(on[0].album_artist(), "Clara Vance");
    EXPECT_TRUE(on[0].compilation());
    EXPECT_EQ(on[0].track_number(), 3u);
    EXPECT_EQ(on[0].disc_number(), 2u);
    EXPECT_EQ(on[1].title(), "Old Title");
    EXPECT_EQ(on[1].artist(), "Old Artist");
    EXPECT_EQ(on[1].album(), "Old Album");
    EXPECT_EQ(on[1].track_number(), 7u) << "ID3v1.1";
    EXPECT_EQ(on[2].title(), "New Title") << "an ID3v2 frame wins";
    EXPECT_EQ(on[2].album(), "Old Album");
    EXPECT_EQ(on[2].artist(), "Unknown") << "a field of spaces is none";
    EXPECT_EQ(on[2].track_number(), 9u) << "a malformed TRCK is no number: ID3v1.1 gives it";
    EXPECT_EQ(on[3].title(), "Plain");
    EXPECT_EQ(on[3].track_number(), 0u) << "ID3v1.0 has no track";
    EXPECT_EQ(on[4].track_number(), 0u);
    // The tolerance of 0.03 s is slightly more than one frame, 1152 / 44100 = 0.026 s, where other
    // tests ask for 1e-9.
    for (const Track& t : on)
        EXPECT_NEAR(t.length, audio_seconds(), 0.03) << t.file();

    // Without the keys the Part's records: no collection fields, ID3v1 unread.
    const std::vector<Track> off = scan_music_dir(folder());
    EXPECT_EQ(off[0].album_artist(), "");
    EXPECT_FALSE(off[0].compilation());
    EXPECT_EQ(off[0].track_number(), 0u);
    EXPECT_EQ(off[1].title(), "2 v1 only");
    EXPECT_EQ(off[1].album(), "Unknown");
    EXPECT_EQ(off[2].album(), "Unknown");
}

} // namespace

// ---- Looking at the folder again (library.cache, library.watch)

namespace {

ByteVec titled(const std::string& title)
{
    return with_tag({ text_frame("TIT2", { title }) });
}

// Sets a file's modification time to `seconds` after the epoch, so that a rewrite is told apart (or not)
// whatever the file system's clock resolution.
void set_mtime(const fs::path& path, long seconds)
{
    // The first entry is the access time and the second the modification time. Both are set to the
    // whole second, with no nanoseconds.
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    // A failing ASSERT in a helper leaves the helper alone; the test that called it is marked as
    // failed but goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

} // namespace

TEST_F(MusicScanTest, LookingAgainReadsOnlyWhatChangedAndGivesWhatAScanGives)
{
    fs::create_directories(dir / "A");
    fs::create_directories(dir / "B");
    for (const char* name : { "A/1.mp3", "A/3.mp3", "B/4.mp3", "top.mp3", "still.mp3" }) {
        // The title holds the old text and the path, so the lists below show both which file a
        // record belongs to and whether it was read again.
        put(name, titled(std::string("old ") + name));
        set_mtime(dir / name, 1000);
    }
    ScanOptions tree;
    tree.recursive = true;
    std::vector<FileStamp> stamps;
    // The scan fills this vector with one stamp for each track, at the same index. Revalidation
    // needs the pair in step: tracks[i] belongs to stamps[i].
    tree.stamps = &stamps;
    const std::vector<Track> first = scan_music_dir(folder(), 4, nullptr, tree);
    ASSERT_EQ(stamps.size(), first.size());
    // 1000 s are 10^12 ns.
    EXPECT_EQ(stamps[0].mtime_ns, 1000'000'000'000);
    EXPECT_EQ(stamps[0].size, fs::file_size(dir / "A/1.mp3"));
    // The stamps now become an input, passed as an argument of their own. Left set, the option
    // would still point to the same vector as the place for output.
    tree.stamps = nullptr;

    const Revalidation same = revalidate_music_dir(folder(), first, stamps, 4, nullptr, tree);
    EXPECT_FALSE(same.changed);
    EXPECT_FALSE(same.restamped);
    EXPECT_EQ(same.tracks, first);
    EXPECT_EQ(same.stamps, stamps);

    put("A/2.mp3", titled("added")); // new, between two others
    put("A/3.mp3", titled("changed, longer than before")); // another size
    fs::remove(dir / "B/4.mp3"); // gone, its folder listed without error
    put("top.mp3", titled("old top.mp3"));
    set_mtime(dir / "top.mp3", 2000); // the same bytes, touched: read again to the same record
    put("B/broken.mp3", ByteVec(100, 0x20)); // new, and its record the fallback one
    const Revalidation after = revalidate_music_dir(folder(), first, stamps, 4, nullptr, tree);
    EXPECT_TRUE(after.changed);
    EXPECT_TRUE(after.restamped);
    EXPECT_TRUE(after.unlisted.empty());
    std::vector<FileStamp> fresh_stamps;
    tree.stamps = &fresh_stamps;
    // A full scan of the changed folder is the measure: looking again must give the same tracks
    // and stamps in the same order, though it started from the old records.
    const std::vector<ScannedTrack> fresh = scan_music_dir_detailed(folder(), 4, tree);
    std::vector<Track> fresh_tracks;
    for (const ScannedTrack& s : fresh)
        fresh_tracks.push_back(s.track);
    EXPECT_EQ(after.tracks, fresh_tracks) << "the same records in the same order as a scan";
    EXPECT_EQ(after.stamps, fresh_stamps);
    EXPECT_EQ(titles(after.tracks),
        (std::vector<std::string> { "old A/1.mp3", "added", "changed, longer than before", "broken",
            "old still.mp3", "old top.mp3" }));
    // In path order record 3 is "B/broken.mp3" and record 2 is "A/3.mp3". The stamp keeps the
    // fallback flag, which a list of plain tracks does not show.
    EXPECT_TRUE(after.stamps[3].fallback);
    EXPECT_FALSE(after.stamps[2].fallback);

    // A file rewritten to the same size with its time put back is taken as unchanged: not read again.
    put("still.mp3", titled("new still.mp3"));
    set_mtime(dir / "still.mp3", 1000);
    const Revalidation kept = revalidate_music_dir(folder(), after.tracks, after.stamps, 4, nullptr, tree);
    EXPECT_FALSE(kept.changed);
    EXPECT_EQ(kept.tracks[4].title(), "old still.mp3");
}

TEST_F(MusicScanTest, LookingAgainKeepsTheTracksOfAFolderThatCannotBeListed)
{
    fs::create_directories(dir / "open");
    fs::create_directories(dir / "shut/deeper");
    // Each title is the file's own path, so the report below shows which tracks were kept and in
    // which order.
    for (const char* name : { "open/a.mp3", "shut/b.mp3", "shut/deeper/c.mp3", "z.mp3" })
        put(name, titled(name));
    ScanOptions tree;
    tree.recursive = true;
    std::vector<FileStamp> stamps;
    tree.stamps = &stamps;
    const std::vector<Track> first = scan_music_dir(folder(), 4, nullptr, tree);
    tree.stamps = nullptr;
    ASSERT_EQ(first.size(), 4u);
    put("open/new.mp3", titled("open/new.mp3"));
    // The counterpart to the shut folder: the top folder can be listed, so a missing file there is
    // known to be gone and its track must go.
    fs::remove(dir / "z.mp3");
    fs::permissions(dir.path(),
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    fs::permissions(dir / "open", fs::perms::all);
    fs::permissions(dir / "open/a.mp3", fs::perms::all);
    fs::permissions(dir / "open/new.mp3", fs::perms::all);
    fs::permissions(dir / "shut", fs::perms::none);
    const std::string report = test::as_nobody([&] {
        std::vector<std::string> notes;
        // This runs without the right to list "shut", starting from the records and stamps taken
        // while the folder was still open.
        const Revalidation look = revalidate_music_dir(folder(), first, stamps, 4, nullptr, tree, &notes);
        std::string out = look.changed ? "changed" : "same";
        for (const std::string& t : titles(look.tracks))
            out += "|" + t;
        // The unlisted folders are given relative to the music folder, with a slash at the end.
        // "shut/deeper" has no entry of its own, as "shut/" stands for all that lies below it.
        for (const std::string& f : look.unlisted)
            out += "|unlisted " + f;
        return out;
    });
    fs::permissions(dir / "shut", fs::perms::owner_all);
    EXPECT_EQ(report, "changed|open/a.mp3|open/new.mp3|shut/b.mp3|shut/deeper/c.mp3|unlisted shut/")
        << "the shut folder's tracks stay, at their places; z.mp3, gone from a listed folder, goes";

    // The music folder itself gone: nothing to look at, the caller keeps what it has.
    EXPECT_THROW(revalidate_music_dir(folder() + "/missing", first, stamps, 4, nullptr, tree),
        std::filesystem::filesystem_error);
}
