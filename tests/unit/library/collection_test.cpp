// The collection's rules (library/collection.hpp): numbers as tags write them, folded names, the tag order
// and the cover file beside a track.
#include "library/collection.hpp"
#include "support/mp3_fixtures.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orro;
using namespace orro::fixtures;

namespace {

// Pins down how tag text and file names turn into collection data: track and disc numbers,
// compilation flags, comparable and sortable names, the artist an album is grouped under, the
// order of tracks, and the cover picture. The first four tests work on strings and Track values in
// memory, while the last two build a temporary folder on disk. In those two the order of steps
// matters, because files pile up and a later expectation relies on what earlier steps left behind.
TEST(Collection, PositionsAndCompilationFlags)
{
    // Only the part before the slash counts, with spaces around it ignored. Zero doubles as "no
    // number", so text that is not a plain number, or is above 65535, gives 0 and not a clipped
    // value.
    const std::pair<const char*, unsigned> positions[] = {
        { "3", 3 },
        { "03", 3 },
        { "3/12", 3 },
        { " 3 / 12 ", 3 },
        { "65535", 65535 },
        { "65536", 0 },
        { "1000000000000000000000000000000", 0 },
        { "A", 0 },
        { "3a", 0 },
        { "-3", 0 },
        { "/12", 0 },
        { "", 0 },
        { "0", 0 },
        { "0/0", 0 },
    };
    for (const auto& [text, number] : positions) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_position(text), number);
    }
    // A flag is read as a number and any non-zero one means yes, so "2" and "01" count while "yes"
    // and "1a" do not.
    for (const char* yes : { "1", " 1", "01", "2" })
        EXPECT_TRUE(parse_compilation(yes)) << yes;
    for (const char* no : { "", "0", "00", "yes", "1a" })
        EXPECT_FALSE(parse_compilation(no)) << no;
}

TEST(Collection, FoldedNamesCompareAndSort)
{
    EXPECT_EQ(fold_name("Clara Vance"), fold_name("clara vance "));
    EXPECT_EQ(fold_name("  THE BAND\t"), "the band");
    EXPECT_EQ(fold_name("Straße"), fold_name("STRASSE")) << "full case folding";
    EXPECT_NE(fold_name("Émile"), fold_name("Emile")) << "accents count when names are compared";
    // Unlike fold_name, sort_key drops accents, so it suits ordering but not telling two names
    // apart.
    EXPECT_EQ(sort_key("Émile"), "emile");
    EXPECT_EQ(sort_key("Dvořák"), "dvorak");
    // The space after \xff ends the hex escape; a B directly behind it would be read as another
    // hex digit.
    EXPECT_EQ(fold_name("bad \xff BYTE"), "bad \xff byte") << "not UTF-8: ASCII letters only";

    // Sorted by the key, ties by code point: the accented names stand among the plain ones, not after "Z".
    std::vector<std::string> names = { "Zoo", "Émile", "electric", "Electric", "Dvořák", "abba", "Emile" };
    // Without the tie-break, std::sort could leave equal keys in either order. "Electric" and
    // "electric" share a key, and E (0x45) sorts before e (0x65).
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ka = sort_key(a), kb = sort_key(b);
        return ka != kb ? ka < kb : a < b;
    });
    EXPECT_EQ(names,
        (std::vector<std::string> { "abba", "Dvořák", "Electric", "electric", "Emile", "Émile", "Zoo" }));
}

TEST(Collection, GroupingAlbumArtist)
{
    // The album artist wins if present, then "Various Artists" for a compilation, then the track's
    // artist. An album artist of spaces alone counts as absent.
    const Track own("t", "/m/a.mp3", 1, "Hits", "Clara", "The Vances", {});
    const Track compilation("t", "/m/b.mp3", 1, "Hits", "Clara", "", { 0, 0, true });
    const Track compilation_with_own("t", "/m/c.mp3", 1, "Hits", "Clara", "DJ Mix", { 0, 0, true });
    const Track plain("t", "/m/d.mp3", 1, "Hits", "Clara");
    const Track blank("t", "/m/e.mp3", 1, "Hits", "Clara", "   ", {});
    EXPECT_EQ(grouping_album_artist(own), "The Vances");
    EXPECT_EQ(grouping_album_artist(compilation), "Various Artists");
    EXPECT_EQ(grouping_album_artist(compilation_with_own), "DJ Mix");
    EXPECT_EQ(grouping_album_artist(plain), "Clara");
    EXPECT_EQ(grouping_album_artist(blank), "Clara");
}

TEST(Collection, TagOrderByDiscThenTrackWithUnnumberedLast)
{
    // Two albums interleaved in the list; in each, discs then tracks, the unnumbered ones after in list
    // order.
    const auto t = [](const char* title, const char* album, unsigned disc, unsigned track) {
        // The braces take the track before the disc, the reverse of the lambda's parameters.
        return Track(title, std::string("/m/") + title + ".mp3", 1, album, "X", "",
            { static_cast<std::uint16_t>(track), static_cast<std::uint16_t>(disc), false });
    };
    // A missing track number outweighs the disc: a-none, with no disc, still lands behind a-d2t1.
    const std::vector<Track> tracks = {
        t("a-none", "A", 0, 0),
        t("a-d2t1", "A", 2, 1),
        t("b-t2", "B", 0, 2),
        t("a-d1t10", "A", 1, 10),
        t("a-t2", "A", 0, 2),
        t("b-t1", "B", 0, 1),
        t("a-d1t2", "A", 1, 2),
        t("a-none2", "A", 2, 0),
    };
    TrackList list;
    // The loop variable must be a reference, since the list keeps pointers to the vector's
    // elements, which have to outlive it.
    for (const Track& track : tracks)
        list.push_back(&track);
    order_by_tags(list, [](const Track& track) { return track.album(); });
    std::vector<std::string> got;
    for (const Track* track : list)
        got.emplace_back(track->title());
    // No disc counts as disc 1; the two disc-1 track-2s keep their list order.
    EXPECT_EQ(got,
        (std::vector<std::string> {
            "a-t2", "a-d1t2", "a-d1t10", "a-d2t1", "a-none", "a-none2", "b-t1", "b-t2" }));
}

TEST(Collection, FolderCoverByPrecedenceAndAnyCase)
{
    TempDir dir;
    const std::string track = (dir / "01 Song.mp3").string();
    // One byte is enough for every file here, as the lookup goes by name and kind of file, not by
    // content.
    write_file(track, bytes_of("x"));
    EXPECT_EQ(find_folder_cover(track), std::nullopt);

    write_file(dir / "FRONT.PNG", bytes_of("x"));
    EXPECT_EQ(find_folder_cover(track), (dir / "FRONT.PNG").string());
    write_file(dir / "Folder.jpg", bytes_of("x"));
    EXPECT_EQ(find_folder_cover(track), (dir / "Folder.jpg").string());
    // A folder and a FIFO of the first name are passed over; a link to a picture counts.
    std::filesystem::create_directory(dir / "cover.jpg");
    // Asserted because the next check would prove nothing about FIFOs if none had been made.
    ASSERT_EQ(::mkfifo((dir / "Cover.png").c_str(), 0600), 0);
    EXPECT_EQ(find_folder_cover(track), (dir / "Folder.jpg").string());
    // Needs a file system that tells case apart, as the folder cover.jpg already exists. The path
    // returned is the link's own, not its target's.
    std::filesystem::create_symlink(dir / "Folder.jpg", dir / "COVER.JPG");
    EXPECT_EQ(find_folder_cover(track), (dir / "COVER.JPG").string());
    // Not found in a folder that is not there.
    EXPECT_EQ(find_folder_cover((dir / "gone" / "a.mp3").string()), std::nullopt);
    EXPECT_EQ(find_folder_cover("a.mp3"), std::nullopt) << "the working folder has no cover file";
}

TEST(Collection, ADiscFolderWithoutACoverTakesTheAlbumFolders)
{
    TempDir dir;
    // An empty name gives the album folder itself.
    const auto folder = [&](const std::string& name) {
        std::filesystem::create_directories(dir / "Album" / name);
        return dir / "Album" / name;
    };
    write_file(folder("") / "cover.jpg", bytes_of("x"));
    for (const char* disc : { "Disc 1", "CD2", "disc_03", "DISK 4", "Disc 2 - Live", "cd-1" }) {
        SCOPED_TRACE(disc);
        EXPECT_TRUE(is_disc_folder(disc));
        const std::string track = (folder(disc) / "01 Song.mp3").string();
        write_file(track, bytes_of("x"));
        EXPECT_EQ(find_folder_cover(track), (folder("") / "cover.jpg").string());
    }
    // The disc's own cover comes first.
    write_file(dir / "Album" / "CD2" / "Front.png", bytes_of("x"));
    // The nearer folder beats the better name: cover.jpg outranks a front picture only within one
    // folder.
    EXPECT_EQ(find_folder_cover((dir / "Album" / "CD2" / "01 Song.mp3").string()),
        (dir / "Album" / "CD2" / "Front.png").string());
    // Other folders are not discs: their tracks have no cover from above.
    for (const char* other : { "Extras", "Discography", "CDs", "Disc", "cdrom1", "Disc One", "Disc 1a" }) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(is_disc_folder(other));
        const std::string track = (folder(other) / "01 Song.mp3").string();
        write_file(track, bytes_of("x"));
        EXPECT_EQ(find_folder_cover(track), std::nullopt);
    }
}

} // namespace
