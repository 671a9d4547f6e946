// What makes the running program look at the music folder again: a settled burst of changes on a watched
// local folder; the screen waking and the period on a share, or where the watch could not be kept.
#include "app/library_watch.hpp"
#include "support/files.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace orro {
namespace {

using test::TempDir;

// A timeline of frames: at a time, whether the screen has woken from its blank since the frame before, and
// how many refreshes were asked for in all once that frame has run.
struct Frame {
    std::uint64_t at;
    bool woke;
    int refreshes;
};

void run(LibraryWatch& watch, const int& refreshes, const std::vector<Frame>& frames)
{
    for (const Frame& f : frames) {
        SCOPED_TRACE(::testing::Message() << "at " << f.at << " ms" << (f.woke ? ", woken" : ""));
        watch.tick(f.at, f.woke);
        EXPECT_EQ(refreshes, f.refreshes);
    }
}

TEST(LibraryWatchTest, AShareIsLookedAtWhenTheScreenWakesAndEveryPeriod)
{
    struct Case {
        const char* what;
        WatchSettings settings;
        std::string line; // on standard output at the start
        std::vector<Frame> frames;
    };
    const std::vector<Case> cases {
        { "watch and a period of 60 s", { true, 60000, true },
            "The music folder is on a share: it is looked at again when the screen wakes and every 60 s\n",
            {
                { 1000, false, 0 }, { 59999, false, 0 }, { 60000, false, 1 }, // 60 s after the start
                { 70000, false, 1 }, { 80050, true, 2 }, // the screen wakes
                { 139999, false, 2 }, { 140050, false, 3 }, // the period counts from the wake
            } },
        { "watch without a period", { true, 0, false },
            "The music folder is on a share: it is looked at again when the screen wakes\n",
            {
                { 1000, false, 0 },
                { 100000000, false, 0 },
                { 100000100, true, 1 },
                { 100000150, false, 1 },
            } },
        { "a period alone: the screen's waking is not asked for", { false, 5000, false }, "",
            {
                { 2000, true, 0 },
                { 5000, false, 1 },
                { 9999, false, 1 },
                { 10000, false, 2 },
            } },
        { "neither key: nothing, ever", { false, 0, false }, "",
            { { 2000, true, 0 }, { 100000000, false, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int refreshes = 0;
        testing::internal::CaptureStdout();
        LibraryWatch watch(
            "/nowhere", FolderKind::Share, c.settings, [&] { ++refreshes; }, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_FALSE(watch.watching());
        run(watch, refreshes, c.frames);
    }
}

TEST(LibraryWatchTest, ALocalFolderIsLookedAtOnceABurstHasSettledAndNotOnWaking)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "Artist");
    int refreshes = 0;
    testing::internal::CaptureStdout();
    LibraryWatch watch(
        dir.path().string(), FolderKind::Local, { true, 5000, true }, [&] { ++refreshes; }, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(watch.watching());
    run(watch, refreshes, { { 50, false, 0 }, { 100, false, 0 } }); // the tree is watched
    for (int i = 0; i < 20; ++i)
        std::ofstream(dir / "Artist" / ("track" + std::to_string(i) + ".mp3")) << "data";
    run(watch, refreshes,
        {
            { 1000, false, 0 },
            { 2999, false, 0 },
            { 3000, false, 1 },
            { 3050, false, 1 },
            // Watched: neither the period nor the screen's waking asks again.
            { 20050, true, 1 },
            { 30000, false, 1 },
        });
}

TEST(LibraryWatchTest, ALocalTreeWithASharePassedOverFollowsTheShareRulesToo)
{
    TempDir dir;
    int refreshes = 0;
    testing::internal::CaptureStdout();
    LibraryWatch watch(
        dir.path().string(), FolderKind::Local, { true, 60000, true }, [&] { ++refreshes; }, 0,
        std::vector<std::string> { "/home/u/Music/NAS" });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Part of the music folder is on a share (/home/u/Music/NAS): it is looked at again when the screen "
        "wakes and every 60 s\n");
    ASSERT_TRUE(watch.watching());
    run(watch, refreshes, { { 50, false, 0 } });
    std::ofstream(dir / "new.mp3") << "data";
    run(watch, refreshes,
        {
            { 1000, false, 0 }, { 3000, false, 1 }, // the local part's change
            { 4050, true, 2 }, // the screen wakes
            { 64049, false, 2 }, { 64050, false, 3 }, // the period
        });
}

TEST(LibraryWatchTest, AWatchThatCannotBeKeptFallsBackToTheShareRulesWithOneLine)
{
    TempDir dir;
    int refreshes = 0;
    LibraryWatch watch(
        (dir / "missing").string(), FolderKind::Local, { true, 10000, false }, [&] { ++refreshes; }, 0);
    testing::internal::CaptureStdout();
    run(watch, refreshes, { { 50, false, 0 }, { 150, true, 1 }, { 10150, false, 2 } });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Not watching the music folder for changes: the folder cannot be watched; it is looked at again when "
        "the "
        "screen wakes and every 10 s\n");
    EXPECT_FALSE(watch.watching());
}

TEST(FolderKindProbeTest, TheKindIsToldOnceTheSystemHasAnswered)
{
    TempDir dir;
    const FolderKindProbe local(dir.path().string());
    const FolderKindProbe missing((dir / "missing").string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!local.kind() || !missing.kind()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(local.kind(), FolderKind::Local);
    EXPECT_EQ(missing.kind(), FolderKind::Share);
}

} // namespace
} // namespace orro
