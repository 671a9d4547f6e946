// Seeing the music folder change: the file system's kind, the debounce of a burst, and the watch on a real
// folder (the kernel queues a change's events before the call that made it returns, so no test sleeps).
#include "library/folder_watch.hpp"
#include "support/files.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <string>
#include <vector>

namespace orro {
namespace {

namespace fs = std::filesystem;
using Poll = FolderWatch::Poll;
using test::TempDir;

const char* name(Poll p)
{
    switch (p) {
    case Poll::Quiet:
        return "quiet";
    case Poll::Changed:
        return "changed";
    case Poll::GaveUp:
        return "gave up";
    }
    return "?";
}

TEST(FolderKindTest, NetworkAndUserSpaceFileSystemsAreShares)
{
    struct Case {
        std::uint64_t type;
        FolderKind kind;
    };
    for (const Case& c : {
             Case { NFS_SUPER_MAGIC, FolderKind::Share }, Case { CIFS_SUPER_MAGIC, FolderKind::Share },
             Case { SMB2_SUPER_MAGIC, FolderKind::Share }, Case { SMB_SUPER_MAGIC, FolderKind::Share },
             Case { FUSE_SUPER_MAGIC, FolderKind::Share }, Case { V9FS_MAGIC, FolderKind::Share },
             // CIFS's magic number has its top bit set: a signed f_type hands it over sign-extended.
             Case { 0xFFFFFFFFFF534D42ULL, FolderKind::Share }, Case { EXT4_SUPER_MAGIC, FolderKind::Local },
             Case { TMPFS_MAGIC, FolderKind::Local }, Case { BTRFS_SUPER_MAGIC, FolderKind::Local },
             Case { 0x58465342, FolderKind::Local }, // XFS
             Case { 0x4D44, FolderKind::Local }, // FAT on a card or stick
         }) {
        SCOPED_TRACE(::testing::Message() << std::hex << "type 0x" << c.type);
        EXPECT_EQ(folder_kind_of_type(c.type), c.kind);
    }
}

TEST(FolderKindTest, TheTemporaryFolderIsLocalAndAFolderThatCannotBeAskedIsAShare)
{
    // /tmp is ext4 or tmpfs wherever the tests run; the test folders live on the build's disk.
    EXPECT_EQ(folder_kind("/tmp"), FolderKind::Local);
    TempDir dir;
    EXPECT_EQ(folder_kind(dir.path().string()), FolderKind::Local);
    EXPECT_EQ(folder_kind((dir / "missing").string()), FolderKind::Share);
}

TEST(FolderKindTest, SharesMountedInsideAFolderComeFromTheMountTable)
{
    const std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "40 22 0:50 / /home/u/Music/NAS rw,relatime shared:30 - nfs4 nas:/music rw\n"
                              "41 22 0:51 / /home/u/Music/My\\040Share rw - fuse.sshfs me@host: rw\n"
                              "42 22 8:17 / /home/u/Music/Stick rw - vfat /dev/sdb1 rw\n" // local
                              "43 22 0:52 / /home/u/Musical rw - cifs //nas/x rw\n" // beside, not inside
                              "44 22 0:53 / /home/u/Music rw - cifs //nas/y rw\n" // the folder itself
                              "45 22 0:54 / /mnt/elsewhere rw - nfs nas:/z rw\n"
                              "46 22 0:55 / /home/u/Music/NAS/Deep rw - 9p share rw\n"
                              "a line cut short\n"
                              "47 22 0:56 / /home/u/Music/NAS rw - nfs4 nas:/music rw\n"; // mounted twice
    const std::vector<std::string> expected { "/home/u/Music/NAS", "/home/u/Music/My Share",
        "/home/u/Music/NAS/Deep" };
    EXPECT_EQ(share_mounts_inside("/home/u/Music", table), expected);
    EXPECT_EQ(share_mounts_inside("/home/u/Music/", table), expected);
    EXPECT_EQ(share_mounts_inside("/home/u/Music/Stick", table), std::vector<std::string> {});
    // This machine's own table: the test folders hold no share.
    TempDir dir;
    EXPECT_EQ(share_mounts_inside(dir.path().string()), std::vector<std::string> {});
}

TEST(DebounceTest, ABurstIsOneNotificationAfterItsLastEventAndBurstsApartAreTwo)
{
    // Each step: an event at a time, or a question at a time and its answer.
    struct Step {
        std::uint64_t at;
        bool event;
        bool due = false;
    };
    Debounce d(2000, 30000);
    int notified = 0;
    for (const Step& s : std::vector<Step> {
             { 100, true }, { 600, true }, { 1500, true }, // an album copied: events over 1.4 s
             { 1600, false, false }, { 3499, false, false }, { 3500, false, true }, // 2 s after the last
             { 3550, false, false }, { 9000, false, false }, // told once
             { 10000, true }, { 11999, false, false }, { 12000, false, true }, // a second burst, apart
         }) {
        SCOPED_TRACE(::testing::Message() << "at " << s.at << " ms");
        if (s.event) {
            d.event(s.at);
            EXPECT_TRUE(d.waiting());
            continue;
        }
        const bool due = d.due(s.at);
        EXPECT_EQ(due, s.due);
        notified += due ? 1 : 0;
    }
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(d.waiting());
}

TEST(DebounceTest, EventsThatGoOnAndOnAreToldAtTheLongestWait)
{
    Debounce d(2000, 30000);
    std::vector<std::uint64_t> told;
    // An event each second for 70 s: never 2 s of quiet, yet told every 30 s.
    for (std::uint64_t t = 0; t <= 70000; t += 500) {
        if (t % 1000 == 0)
            d.event(t);
        if (d.due(t))
            told.push_back(t);
    }
    EXPECT_EQ(told, (std::vector<std::uint64_t> { 30000, 61000 }));
}

void write_file(const fs::path& path, const std::string& text = "data")
{
    std::ofstream(path) << text;
}

// Polls at the given times and returns the answers.
std::vector<std::string> polls(FolderWatch& watch, const std::vector<std::uint64_t>& times)
{
    std::vector<std::string> answers;
    for (const std::uint64_t t : times)
        answers.emplace_back(name(watch.poll(t)));
    return answers;
}

// Polls until the tree is watched in full.
void settle_tree(FolderWatch& watch)
{
    for (int i = 0; i < 1000 && watch.settling_tree(); ++i)
        ASSERT_EQ(watch.poll(0), Poll::Quiet);
    ASSERT_FALSE(watch.settling_tree());
}

TEST(FolderWatchTest, FilesAddedWrittenRenamedAndRemovedAreOneNotificationABurst)
{
    TempDir dir;
    write_file(dir / "old.mp3");
    fs::create_directory(dir / "Album");
    FolderWatch watch(dir.path().string(), {});
    EXPECT_EQ(polls(watch, { 0, 5000 }), (std::vector<std::string> { "quiet", "quiet" }));

    // An album of 20 files copied in: one notification, 2 s after the burst.
    for (int i = 0; i < 20; ++i)
        write_file(dir / ("track" + std::to_string(i) + ".mp3"));
    EXPECT_EQ(polls(watch, { 10000, 11999, 12000, 12050, 20000 }),
        (std::vector<std::string> { "quiet", "quiet", "changed", "quiet", "quiet" }));

    // Each kind of change on its own.
    const std::vector<std::pair<std::string, std::function<void()>>> changes {
        { "renamed", [&] { fs::rename(dir / "old.mp3", dir / "new.mp3"); } },
        { "written", [&] { std::ofstream(dir / "new.mp3", std::ios::app) << "more"; } },
        { "removed", [&] { fs::remove(dir / "new.mp3"); } },
        { "moved out", [&] { fs::rename(dir / "track0.mp3", dir.path().parent_path() / "track0-out.mp3"); } },
        { "folder added", [&] { fs::create_directory(dir / "New Album"); } },
    };
    std::uint64_t t = 100000;
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        EXPECT_EQ(polls(watch, { t, t + 1999, t + 2000 }),
            (std::vector<std::string> { "quiet", "quiet", "changed" }));
        t += 10000;
    }
    fs::remove(dir.path().parent_path() / "track0-out.mp3");

    // Without the tree, a sub-folder's files are not watched.
    write_file(dir / "Album" / "inside.mp3");
    EXPECT_EQ(polls(watch, { t, t + 5000 }), (std::vector<std::string> { "quiet", "quiet" }));
    EXPECT_EQ(watch.folders(), 1U);
}

TEST(FolderWatchTest, TheTreeIsWatchedWithFoldersMadeOrMovedInButNotHiddenOnes)
{
    TempDir dir;
    TempDir outside;
    fs::create_directories(dir / "Artist" / "Album");
    fs::create_directories(dir / ".hidden" / "deep");
    fs::create_directories(outside / "Moved" / "Disc 1");
    fs::create_directory_symlink(dir / "Artist", dir / "Artist" / "Album" / "loop"); // read once
    FolderWatch::Options options;
    options.tree = true;
    FolderWatch watch(dir.path().string(), options);
    settle_tree(watch);
    EXPECT_EQ(watch.folders(), 3U); // the folder, Artist, Album

    struct Case {
        std::string what;
        std::function<void()> change;
        const char* answer; // 2 s after the change
    };
    const std::vector<Case> cases {
        { "a file deep in the tree", [&] { write_file(dir / "Artist" / "Album" / "01.mp3"); }, "changed" },
        { "a file in a hidden folder", [&] { write_file(dir / ".hidden" / "deep" / "x.mp3"); }, "quiet" },
        { "a file through the loop", [&] { write_file(dir / "Artist" / "Album" / "loop" / "a.mp3"); },
            "changed" },
        { "a folder made", [&] { fs::create_directories(dir / "Artist" / "Second"); }, "changed" },
        { "a file in the folder just made", [&] { write_file(dir / "Artist" / "Second" / "01.mp3"); },
            "changed" },
        { "a tree moved in", [&] { fs::rename(outside / "Moved", dir / "Moved"); }, "changed" },
        { "a file deep in the tree moved in", [&] { write_file(dir / "Moved" / "Disc 1" / "01.mp3"); },
            "changed" },
        { "a folder moved within the tree", [&] { fs::rename(dir / "Moved", dir / "Artist" / "Moved"); },
            "changed" },
        { "a folder made below it",
            [&] { fs::create_directory(dir / "Artist" / "Moved" / "Disc 1" / "Bonus"); }, "changed" },
        { "a file in the folder made below it",
            [&] { write_file(dir / "Artist" / "Moved" / "Disc 1" / "Bonus" / "01.mp3"); }, "changed" },
    };
    std::uint64_t t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(watch.poll(t), Poll::Quiet);
        settle_tree(watch);
        EXPECT_STREQ(name(watch.poll(t + 2000)), c.answer);
        t += 10000;
    }
    // The folder, Artist, Album, Second, Moved (now in Artist), Disc 1, Bonus.
    EXPECT_EQ(watch.folders(), 7U);

    // A folder removed takes its watch with it.
    fs::remove_all(dir / "Artist" / "Moved");
    EXPECT_EQ(watch.poll(t), Poll::Quiet);
    EXPECT_EQ(watch.poll(t + 2000), Poll::Changed);
    EXPECT_EQ(watch.folders(), 4U);
}

TEST(FolderWatchTest, ASharePassedOverIsNeitherWatchedNorListed)
{
    TempDir dir;
    fs::create_directories(dir / "NAS" / "Album");
    fs::create_directories(dir / "Local" / "Album");
    FolderWatch::Options options;
    options.tree = true;
    options.passed_over = { (fs::canonical(dir.path()) / "NAS").string() };
    // Given by a relative path, as music_dir may be.
    const fs::path relative = fs::relative(dir.path());
    FolderWatch watch(relative.string(), options);
    settle_tree(watch);
    EXPECT_EQ(watch.folders(), 3U); // the folder, Local, Local/Album
    watch.poll(5000); // the folders made just now may count as changed since the start
    write_file(dir / "NAS" / "Album" / "01.mp3");
    EXPECT_EQ(polls(watch, { 10000, 15000 }), (std::vector<std::string> { "quiet", "quiet" }));
    write_file(dir / "Local" / "Album" / "01.mp3");
    EXPECT_EQ(polls(watch, { 16000, 18000 }), (std::vector<std::string> { "quiet", "changed" }));
}

TEST(FolderWatchTest, ALargeTreeIsWatchedOverSeveralPollsAndOneTooLargeGivesUpOnce)
{
    TempDir dir;
    for (int i = 0; i < 150; ++i)
        fs::create_directory(dir / ("Album " + std::to_string(i)));
    FolderWatch::Options options;
    options.tree = true;
    {
        FolderWatch watch(dir.path().string(), options);
        EXPECT_EQ(watch.poll(0), Poll::Quiet);
        EXPECT_TRUE(watch.settling_tree()) << "a poll lists a bounded number of folders";
        settle_tree(watch);
        EXPECT_EQ(watch.folders(), 151U);
        write_file(dir / "Album 149" / "01.mp3");
        EXPECT_EQ(polls(watch, { 10, 2010 }), (std::vector<std::string> { "quiet", "changed" }));
    }
    {
        // Changes made while the tree is still being listed, in folders not watched yet, are not lost.
        FolderWatch watch(dir.path().string(), options);
        for (int i = 0; i < 150; ++i)
            write_file(dir / ("Album " + std::to_string(i)) / "02.mp3");
        settle_tree(watch);
        EXPECT_EQ(polls(watch, { 2000, 4000 }), (std::vector<std::string> { "changed", "quiet" }));
    }

    options.max_folders = 100;
    FolderWatch watch(dir.path().string(), options);
    std::vector<std::string> answers;
    for (int i = 0; i < 10; ++i)
        answers.emplace_back(name(watch.poll(0)));
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "gave up"), 1) << "told once";
    EXPECT_EQ(watch.why(), "more than 100 folders");
    EXPECT_EQ(watch.folders(), 0U) << "nothing stays watched";
    // Made later, within the bound: not watched either, the watch having stopped.
    fs::create_directory(dir / "Album 150");
    EXPECT_EQ(polls(watch, { 10, 5000 }), (std::vector<std::string> { "quiet", "quiet" }));
}

TEST(FolderWatchTest, AFolderThatCannotBeWatchedOrGoesAwayGivesUp)
{
    {
        // The music folder removed (or its stick pulled out): nothing more can be seen through its watch.
        TempDir dir;
        const fs::path music = dir / "music";
        fs::create_directory(music);
        FolderWatch watch(music.string(), {});
        EXPECT_EQ(watch.poll(0), Poll::Quiet);
        fs::remove(music);
        EXPECT_EQ(watch.poll(10), Poll::GaveUp);
        EXPECT_EQ(watch.why(), "the folder was removed or its disk unmounted");
    }
    TempDir dir;
    write_file(dir / "file.mp3");
    for (const fs::path& p : { dir / "missing", dir / "file.mp3" }) {
        SCOPED_TRACE(p.string());
        FolderWatch watch(p.string(), {});
        EXPECT_EQ(watch.poll(0), Poll::GaveUp);
        EXPECT_EQ(watch.why(), "the folder cannot be watched");
        EXPECT_EQ(watch.poll(5000), Poll::Quiet);
    }
}

} // namespace
} // namespace orro
