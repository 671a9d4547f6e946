// Resume over the play session: what was saved plays on over the scan's tracks (those gone left out), a state
// whose track is gone or that is damaged is passed over with one line, and saves follow changes and time.
#include "app/resume_keeper.hpp"
#include "audio/playback.hpp"
#include "support/audio_fixtures.hpp"
#include "support/player_fixtures.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

namespace orro {
namespace {

// Each test acts out runs of the program: a run is a PlaySession over the process-wide playback()
// with a ResumeKeeper on top, and the next run is a new pair whose store opens the same folder
// under state_dir. The scans hand both runs real silent MP3 files, so what is restored can be
// compared with what was played before.
class ResumeKeeperTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }
    // playback() outlives the test, and one test sets the volume to 35; without this the next test
    // would start with it.
    void TearDown() override { playback().set_volume(100); }

    // A file is written only when absent, so a second scan finds the same paths but gives new
    // Track objects: nothing can be restored by a pointer from the first scan.
    std::vector<Track> scan_of(const std::vector<std::string>& names)
    {
        std::vector<Track> out;
        for (const std::string& n : names) {
            const auto path = dir / n;
            if (!std::filesystem::exists(path))
                test::write_silent_mp3(path, 3.0);
            out.push_back({ n, path.string(), 3.0, "A", "B" });
        }
        return out;
    }
    // The list points into `all`, which must neither go nor grow while a session holds the list;
    // the tests declare the vector before the session, so it is destroyed after it.
    TrackList list_of(const std::vector<Track>& all)
    {
        TrackList l;
        for (const Track& t : all)
            l.push_back(&t);
        return l;
    }
    std::string restore_output(ResumeKeeper& keeper, const std::vector<Track>& all, bool& restored)
    {
        testing::internal::CaptureStdout();
        restored = keeper.restore(all, false);
        return testing::internal::GetCapturedStdout();
    }

    test::TempDir dir;
    test::TempDir state_dir;
};

TEST_F(ResumeKeeperTest, PlaysOnWhatWasSavedAndLeavesOutTracksThatAreGone)
{
    const std::vector<Track> before = scan_of({ "a.mp3", "b.mp3", "c.mp3" });
    {
        // The block ends this run: its session and keeper are gone before the second pair is made.
        PlaySession session(playback());
        ResumeKeeper keeper(session, ResumeStore(state_dir / "orro"));
        session.ready(false);
        session.set_volume(35);
        session.set_repeat(Repeat::All);
        // Index 2 is c.mp3; with b.mp3 gone it is index 1 of two, so the check below goes by path,
        // not by index.
        session.play(list_of(before), 2);
        session.seek_to(1500.0);
        session.toggle_pause();
        keeper.save_now();
    }
    // The next run's scan lacks b.mp3: the list plays on without it.
    const std::vector<Track> after = scan_of({ "a.mp3", "c.mp3" });
    PlaySession session(playback());
    ResumeKeeper keeper(session, ResumeStore(state_dir / "orro"));
    bool restored = false;
    EXPECT_EQ(restore_output(keeper, after, restored), "");
    ASSERT_TRUE(restored);
    ASSERT_EQ(session.tracks().size(), 2u);
    EXPECT_EQ(session.current_track().file().str(), (dir / "c.mp3").string());
    EXPECT_FALSE(session.playing()) << "it was paused";
    EXPECT_NEAR(session.position_ms(), 1500.0, 60.0);
    EXPECT_EQ(session.volume(), 35);
    EXPECT_EQ(session.repeat(), Repeat::All);
}

TEST_F(ResumeKeeperTest, AStateFromAnotherLibraryOrDamagedIsPassedOverWithOneLine)
{
    const std::vector<Track> before = scan_of({ "a.mp3", "gone.mp3" });
    {
        PlaySession session(playback());
        ResumeKeeper keeper(session, ResumeStore(state_dir / "orro"));
        session.ready(false);
        // Here the track that was playing is the one missing from the next scan, so a.mp3 is not
        // played in its place.
        session.play(list_of(before), 1);
        keeper.save_now();
    }
    const std::vector<Track> other = scan_of({ "a.mp3" });
    PlaySession session(playback());
    ResumeKeeper keeper(session, ResumeStore(state_dir / "orro"));
    // Starts as true, so that the false below can only come from restore().
    bool restored = true;
    const std::string line = restore_output(keeper, other, restored);
    EXPECT_FALSE(restored);
    EXPECT_EQ(line.find("Saved state "), 0u) << line;
    EXPECT_NE(line.find("gone.mp3 is not in the music folder"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_TRUE(session.tracks().empty()) << "nothing plays";

    // Only a first line, with no state after it; the same keeper reads the disk anew at each
    // restore.
    test::write_file(state_dir / "orro" / "state", "orro-state 1\n");
    EXPECT_NE(restore_output(keeper, other, restored).find("ignored: it is cut short"), std::string::npos);
    EXPECT_FALSE(restored);
    std::filesystem::remove_all(state_dir / "orro");
    EXPECT_EQ(restore_output(keeper, other, restored), "") << "no state: no line";
}

TEST_F(ResumeKeeperTest, SavesWithinASecondOfAChangeAndEveryTenSecondsWhilePlaying)
{
    const std::vector<Track> all = scan_of({ "a.mp3", "b.mp3" });
    PlaySession session(playback());
    ResumeKeeper keeper(session, ResumeStore(state_dir / "orro"));
    // Reads through a store of its own, so the checks see the file and not what the keeper
    // remembers.
    const auto saved = [&] {
        keeper.flush(); // what was handed to the writer is on the disk
        std::string why;
        return ResumeStore(state_dir / "orro").load(why);
    };
    session.ready(false);
    session.play(list_of(all), 0);
    keeper.tick(1000);
    ASSERT_TRUE(saved()) << "the first track is saved at once";
    EXPECT_EQ(saved()->index, 0u);
    session.next();
    // This tick is the first to see the change, and the delay is counted from it: due at 1100 +
    // CHANGE_DELAY_MS, that very millisecond included.
    keeper.tick(1100);
    EXPECT_EQ(saved()->index, 0u) << "a change waits a moment, for the next ones";
    keeper.tick(1100 + ResumeKeeper::CHANGE_DELAY_MS);
    EXPECT_EQ(saved()->index, 1u);
    const std::uint64_t position = saved()->position_ms;
    keeper.tick(1100 + ResumeKeeper::CHANGE_DELAY_MS + ResumeKeeper::PLAYING_PERIOD_MS / 2);
    EXPECT_EQ(saved()->position_ms, position) << "no change: nothing written before the period";
    // The ticks are only numbers; the audio moves in real time, so the test waits until the
    // position has truly passed the one saved just after next().
    ASSERT_TRUE(test::eventually([&] { return session.position_ms() > 200.0; }));
    keeper.tick(1100 + ResumeKeeper::CHANGE_DELAY_MS + ResumeKeeper::PLAYING_PERIOD_MS);
    EXPECT_GT(saved()->position_ms, position) << "the position every ten seconds while playing";
}

} // namespace
} // namespace orro
