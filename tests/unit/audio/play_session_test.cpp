// The play session (audio/play_session.hpp) over the real engine (dummy audio), with no screen: the commands,
// what listeners and a poller of the generation see, and playing a list through.
#include "audio/play_session.hpp"
#include "audio/playback.hpp"
#include "support/audio_fixtures.hpp"
#include "support/files.hpp"
#include "support/sound.hpp"

#include <SDL.h>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace orro {
namespace {

using test::eventually;

// Records what the session made current, each time it told.
class Recorder final : public PlaySessionListener {
public:
    explicit Recorder(const PlaySession& session)
        : session_(session)
    {
    }
    // Asks the session for its current track during the call itself. The recorded index is the new
    // one just when the session changes its state before it tells its listeners, so the tests
    // check that order too.
    void track_changed() override { shown.push_back(session_.current()); }
    std::vector<std::size_t> shown;

private:
    const PlaySession& session_;
};

class PlaySessionTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_sound(); }
    // The engine is shared with the tests that run later, while the session is made anew for each
    // test, so the mode set on the engine has to be put back here.
    void TearDown() override { playback().set_gapless(false); }

    // Adds count silent files to records and returns the whole list, tracks from earlier calls
    // included. Names come from the size of records: after two tracks the next is 2.mp3, and after
    // records.clear() they begin at 0.mp3 again and the old files are overwritten.
    TrackList tracks(int count, double seconds)
    {
        for (int i = 0; i < count; ++i) {
            // Named by appending: GCC 12 at -O3 sees a false overlap in "t" + number + ".mp3".
            std::string name = std::to_string(records.size());
            name += ".mp3";
            const auto path = dir / name;
            test::write_silent_mp3(path, seconds);
            records.push_back({ "T", path.string(), seconds, "A", "B" });
        }
        return list();
    }
    // The list holds pointers into records, not copies. They stay good while tracks are appended,
    // but records.clear() ends them, so a new list has to be built after it.
    TrackList list()
    {
        TrackList out;
        for (const Track& t : records)
            out.push_back(&t);
        return out;
    }

    test::TempDir dir;
    // A deque, because push_back leaves its existing elements where they are. A vector could move
    // them as it grows and break the pointers in lists handed out earlier.
    std::deque<Track> records;
    PlaySession session { playback() };
    Recorder recorder { session };
};

TEST_F(PlaySessionTest, CommandsStepWrapAndTellListenersOfEachTrackMadeCurrent)
{
    session.ready(false);
    session.add_listener(recorder);
    session.play(tracks(3, 2.0), 1);
    EXPECT_TRUE(session.playing());
    EXPECT_TRUE(playback().started());
    std::uint64_t generation = session.generation();

    struct Step {
        const char* what;
        void (PlaySession::*command)();
        std::size_t current;
        bool playing;
        bool told;
    };
    // The rows build on each other and start from track 1 of three: next gives 2, then wraps to 0,
    // and previous wraps back to 2. Pausing and resuming stay on 2 without telling listeners, and
    // the last previous gives 1. A row put in the middle changes what the later ones must expect.
    const Step steps[] = {
        { "next", &PlaySession::next, 2, true, true },
        { "next wraps to the first", &PlaySession::next, 0, true, true },
        { "previous wraps to the last", &PlaySession::previous, 2, true, true },
        { "pause", &PlaySession::toggle_pause, 2, false, false },
        { "resume", &PlaySession::toggle_pause, 2, true, false },
        { "previous", &PlaySession::previous, 1, true, true },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::size_t told_before = recorder.shown.size();
        (session.*s.command)();
        EXPECT_EQ(session.current(), s.current);
        EXPECT_EQ(session.playing(), s.playing);
        ASSERT_EQ(recorder.shown.size(), told_before + (s.told ? 1u : 0u));
        if (s.told) {
            EXPECT_EQ(recorder.shown.back(), s.current) << "told after the change";
        }
        // Asks for growth and not for a step of exactly one, so a command may raise the number
        // more than once. A poller needs no more than to see that it differs.
        EXPECT_GT(session.generation(), generation) << "every command counts";
        generation = session.generation();
    }
    session.remove_listener(recorder);
    session.next();
    // Five: one from play, since the recorder was added before it, and four from the rows marked
    // as told.
    EXPECT_EQ(recorder.shown.size(), 5u) << "a removed listener is not told";
}

TEST_F(PlaySessionTest, AFailedLoadWritesItsLineAndThePauseFlagAloneFlips)
{
    session.ready(false);
    records.push_back({ "Missing", (dir / "missing.mp3").string(), 2.0, "A", "B" });
    testing::internal::CaptureStdout();
    session.play(list(), 0);
    const std::string output = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match at the very start alone, so this is a test for a prefix. The
    // reason that follows is left open.
    EXPECT_EQ(output.rfind("Error loading track " + records[0].file().str() + ": ", 0), 0u) << output;
    EXPECT_FALSE(session.playing());
    EXPECT_FALSE(playback().loaded());
    EXPECT_EQ(session.position_ms(), 0.0);
    // playing() gives what the session was told to do, not whether sound comes out, so it can turn
    // true while the engine has nothing loaded.
    session.toggle_pause();
    EXPECT_TRUE(session.playing()) << "told to resume, with nothing to play";
}

// The line names the track once, whatever the format: the failure's text says what went wrong, not where.
TEST_F(PlaySessionTest, AFailedLoadNamesTheFileOnceInEachFormat)
{
    session.ready(false);
    const std::string junk(4096, '\x5a');
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        { "missing.mp3", false },
        { "missing.flac", false },
        { "missing.ogg", false },
        { "junk.flac", true },
        { "junk.ogg", true },
        { "junk.opus", true },
        { "junk.m4a", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        // The missing files fail when they are looked up, the junk ones when their content is
        // read. Both ways have to end in the same form of line.
        if (c.exists)
            test::write_file(path, junk);
        records.clear();
        records.push_back({ "T", path, 2.0, "A", "B" });
        testing::internal::CaptureStdout();
        session.play(list(), 0);
        const std::string output = testing::internal::GetCapturedStdout();
        const std::string head = "Error loading track " + path + ": ";
        ASSERT_EQ(output.rfind(head, 0), 0u) << output;
        // The search begins after the head, which already holds the path once, so a hit here means
        // that the reason repeats it.
        EXPECT_EQ(output.find(path, head.size()), std::string::npos) << output;
        // More than one character has to follow the head, so a bare line end does not pass as a
        // reason.
        EXPECT_GT(output.size(), head.size() + 1) << "a failure's text follows";
        EXPECT_FALSE(session.playing());
    }
}

TEST_F(PlaySessionTest, PlayingThroughIsFollowedWithoutAnyScreen)
{
    session.ready(true);
    ASSERT_TRUE(session.plays_through());
    session.add_listener(recorder);
    session.play(tracks(2, 0.3), 0);
    EXPECT_EQ(session.queued(), 1u);
    // The engine goes over to the queued track by itself, but the session learns of it in
    // follow(), which a frame loop would call again and again. Without these calls current() would
    // stay at 0.
    ASSERT_TRUE(eventually([&] {
        session.follow();
        return session.current() == 1u;
    }));
    EXPECT_EQ(recorder.shown, (std::vector<std::size_t> { 0, 1 }));
    EXPECT_TRUE(session.playing());
    const std::uint64_t generation = session.generation();
    ASSERT_TRUE(eventually([&] {
        session.follow();
        return session.list_ended();
    }));
    EXPECT_FALSE(session.playing());
    EXPECT_GT(session.generation(), generation) << "the end counts";

    // The list has ended and nothing was queued since, so this starts it over. Elsewhere the same
    // command carries on with the track in hand.
    session.toggle_pause();
    EXPECT_EQ(session.current(), 0u) << "the list again from its first track";
    EXPECT_TRUE(session.playing());
    EXPECT_FALSE(session.list_ended());

    session.ready(false);
    session.play(list(), 0);
    ASSERT_TRUE(eventually([] { return playback().ended(); }));
    // The track is already over, so several calls give the session every chance to advance
    // wrongly. playing() stays true here, unlike at the end of a list that plays through.
    for (int frame = 0; frame < 5; ++frame)
        session.follow();
    EXPECT_EQ(session.current(), 0u) << "one track at a time: nothing follows";
    EXPECT_TRUE(session.playing());
}

// The output goes away (SDL says so as it does when a USB DAC is unplugged): one line, the session paused
// with nothing playing on unheard, in both modes; the next play opens the output again and the track goes
// on from where it stood.
TEST_F(PlaySessionTest, ALostOutputPausesAndTheNextPlayOpensItAgain)
{
    for (const bool through : { false, true }) {
        SCOPED_TRACE(through ? "playing through" : "one track at a time");
        session.ready(through);
        session.play(tracks(2, 3.0), 0);
        // The track has to be well past its start before the output goes. The position is later
        // compared within 150 ms, so with more than 300 ms held, a track that started again from 0
        // would be noticed.
        ASSERT_TRUE(eventually([] { return playback().position_ms() > 300.0; }));
        SDL_Event removed {};
        removed.type = SDL_AUDIODEVICEREMOVED;
        // Zero marks the event as being about an output device; SDL sends the same event type for
        // recording devices, with a nonzero value.
        removed.adevice.iscapture = 0;
        ASSERT_EQ(SDL_PushEvent(&removed), 1);
        testing::internal::CaptureStdout();
        session.follow();
        const std::string lines = testing::internal::GetCapturedStdout();
        EXPECT_EQ(lines.rfind("Audio output lost", 0), 0u) << lines;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_FALSE(session.playing()) << "shown paused";
        EXPECT_FALSE(playback().is_initialised()) << "the lost output is closed";
        const double held = playback().held_position_ms();
        EXPECT_GT(held, 300.0);
        for (int frame = 0; frame < 5; ++frame)
            session.follow();
        EXPECT_EQ(session.current(), 0u) << "nothing advances";

        session.toggle_pause();
        EXPECT_TRUE(session.playing());
        EXPECT_TRUE(playback().is_initialised()) << "opened again";
        EXPECT_EQ(session.current(), 0u);
        EXPECT_NEAR(playback().position_ms(), held, 150.0) << "from where it stood";
        // Closing and opening the output may leave further removal events in SDL's queue. One left
        // over would pause the second round before its own event is pushed.
        SDL_FlushEvent(SDL_AUDIODEVICEREMOVED);
        // Without this the second round's list would hold four tracks instead of two.
        records.clear();
    }
}

// Compares by file name alone, because the temporary folder in front of it is not known to the
// test.
std::vector<std::string> files_of(const TrackList& tracks)
{
    std::vector<std::string> out;
    for (const Track* t : tracks)
        out.push_back(std::filesystem::path(t->file().str()).filename().string());
    return out;
}

TEST_F(PlaySessionTest, QueuedTracksPlayNextInTheirOrderThenTheListGoesOn)
{
    session.ready(false);
    const TrackList list = tracks(5, 2.0); // 0..2 the list, 3 and 4 queued from elsewhere
    session.play({ list[0], list[1], list[2] }, 0);
    EXPECT_TRUE(session.enqueue(*list[3]));
    EXPECT_TRUE(session.enqueue(*list[4]));
    EXPECT_EQ(session.queued_count(), 2u);
    EXPECT_EQ(files_of(session.tracks()),
        (std::vector<std::string> { "0.mp3", "3.mp3", "4.mp3", "1.mp3", "2.mp3" }));
    session.next();
    // Compared by file and not by index, since queued tracks are inserted into the list and shift
    // the ones behind them.
    EXPECT_EQ(session.current_track().file(), list[3]->file());
    // Queued while the queue plays: after the ones still waiting.
    EXPECT_TRUE(session.enqueue(*list[0]));
    EXPECT_EQ(files_of(session.tracks()),
        (std::vector<std::string> { "0.mp3", "3.mp3", "4.mp3", "0.mp3", "1.mp3", "2.mp3" }));
    // From 3.mp3 at index 1 the three steps pass 4.mp3 and the second 0.mp3, both queued, and land
    // on 1.mp3 at index 4.
    session.next();
    session.next();
    session.next();
    EXPECT_EQ(session.current_track().file(), list[1]->file())
        << "the list goes on after the track that played";
    EXPECT_EQ(session.queued_count(), 0u);
    EXPECT_TRUE(session.enqueue(*list[4]));
    EXPECT_EQ(files_of(session.tracks())[5], "4.mp3")
        << "right after the current track once the queue is done";
}

TEST_F(PlaySessionTest, AQueueWithoutAListStartsOneAndIsBounded)
{
    session.ready(false);
    const TrackList list = tracks(1, 2.0);
    EXPECT_TRUE(session.enqueue(*list[0]));
    EXPECT_EQ(session.tracks().size(), 1u);
    EXPECT_TRUE(session.playing());
    // The first track started the list and does not count as queued, so MAX_QUEUED more fit and
    // the list ends up one longer than the bound. The same track may be queued many times over.
    for (std::size_t i = 0; i < PlaySession::MAX_QUEUED; ++i)
        ASSERT_TRUE(session.enqueue(*list[0]));
    EXPECT_FALSE(session.enqueue(*list[0])) << "a full queue refuses";
    EXPECT_EQ(session.tracks().size(), PlaySession::MAX_QUEUED + 1);
}

TEST_F(PlaySessionTest, PlayingThroughTakesTheQueueWithoutAGapAndAfterTheEndPlaysWhatWasQueued)
{
    session.ready(true);
    session.add_listener(recorder);
    const TrackList list = tracks(4, 0.3);
    session.play({ list[0], list[1] }, 0);
    ASSERT_TRUE(session.enqueue(*list[2]));
    // Index 1 was next before the insertion as well, but now 2.mp3 stands there in place of 1.mp3.
    // The order of files checked after the end shows which one it was.
    EXPECT_EQ(session.queued(), 1u) << "the engine has the queued track ready";
    ASSERT_TRUE(eventually([&] {
        session.follow();
        return session.list_ended();
    }));
    EXPECT_EQ(recorder.shown, (std::vector<std::size_t> { 0, 1, 2 }));
    EXPECT_EQ(files_of(session.tracks()), (std::vector<std::string> { "0.mp3", "2.mp3", "1.mp3" }));

    // Queueing after the end puts the track behind the last one but does not start it. The next
    // resume goes to it and not back to the first track.
    ASSERT_TRUE(session.enqueue(*list[3]));
    EXPECT_FALSE(session.playing());
    session.toggle_pause();
    EXPECT_EQ(session.current_track().file(), list[3]->file()) << "after the end, the track queued then";
    EXPECT_TRUE(session.playing());
}

// Shuffle: Next goes through a shuffled pass (each track once), Previous walks back through it; turned off,
// the list's own order goes on from the track that plays.
TEST_F(PlaySessionTest, ShuffleFollowsAPassWithNextAndPrevious)
{
    session.ready(false);
    session.set_shuffle(true);
    session.play(tracks(6, 2.0), 2);
    const std::vector<std::size_t> pass = session.order().pass();
    ASSERT_EQ(pass.front(), 2u) << "the chosen track first";
    std::vector<std::size_t> heard { session.current() };
    for (int i = 0; i < 5; ++i) {
        session.next();
        heard.push_back(session.current());
    }
    EXPECT_EQ(heard, pass);
    EXPECT_EQ(std::set<std::size_t>(heard.begin(), heard.end()).size(), 6u);
    session.previous();
    EXPECT_EQ(session.current(), pass[4]);
    // Loading by index moves the place within the pass without drawing a new one, so the step
    // after it gives pass[2].
    session.load(pass[1]);
    session.next();
    EXPECT_EQ(session.current(), pass[2]) << "a track chosen directly: the pass goes on from it";
    session.set_shuffle(false);
    const std::size_t now = session.current();
    session.next();
    EXPECT_EQ(session.current(), (now + 1) % 6);
}

// Repeat one plays the track again at its end on the mixer's stream; the list's end is never reached.
TEST_F(PlaySessionTest, RepeatOneStartsTheTrackAgainWithoutPlayingThrough)
{
    session.ready(false);
    session.set_repeat(Repeat::One);
    session.add_listener(recorder);
    // Starts on the last track, where moving on would either wrap to 0 or stop. Neither could pass
    // for the same track starting again.
    session.play(tracks(2, 0.3), 1);
    ASSERT_TRUE(eventually([&] {
        session.follow();
        return recorder.shown.size() >= 3;
    })) << "started again twice";
    EXPECT_EQ(recorder.shown, (std::vector<std::size_t> { 1, 1, 1 }));
    EXPECT_TRUE(session.playing());
    session.set_repeat(Repeat::Off);
    ASSERT_TRUE(eventually([] { return playback().ended(); }));
    for (int frame = 0; frame < 5; ++frame)
        session.follow();
    EXPECT_EQ(recorder.shown.size(), 3u) << "off: a track that ends stays ended";
}

// Playing through: repeat all starts the list again after its last track, repeat one stays on its track,
// shuffle plays the pass's order; off, the list ends after its last track.
TEST_F(PlaySessionTest, PlayingThroughFollowsRepeatAndShuffle)
{
    session.ready(true);
    session.add_listener(recorder);
    session.set_repeat(Repeat::All);
    session.play(tracks(3, 0.25), 1);
    ASSERT_TRUE(eventually([&] {
        session.follow();
        return recorder.shown.size() >= 5;
    }));
    // More tracks may have started by the time the wait returns, so just the first five are
    // compared.
    EXPECT_EQ(std::vector<std::size_t>(recorder.shown.begin(), recorder.shown.begin() + 5),
        (std::vector<std::size_t> { 1, 2, 0, 1, 2 }));
    EXPECT_FALSE(session.list_ended());

    recorder.shown.clear();
    session.set_repeat(Repeat::One);
    ASSERT_TRUE(eventually([&] {
        session.follow();
        return recorder.shown.size() >= 3;
    }));
    // The first entry after the change is left out of the comparison, which leaves room for a
    // track that was already under way when the mode changed.
    const std::size_t kept = recorder.shown[1];
    EXPECT_EQ(recorder.shown[2], kept) << "repeat one: the same track again";

    recorder.shown.clear();
    session.set_repeat(Repeat::Off);
    session.set_shuffle(true);
    const std::vector<std::size_t> pass = session.order().pass();
    const std::size_t from = session.current();
    ASSERT_TRUE(eventually([&] {
        session.follow();
        return session.list_ended();
    }));
    // The current track was started before shuffle came on, so what is still to come begins one
    // place after it: with a pass of 2, 0, 1 and track 2 playing, 0 and 1 are expected.
    std::vector<std::size_t> expected(std::find(pass.begin(), pass.end(), from) + 1, pass.end());
    EXPECT_EQ(recorder.shown, expected) << "the rest of the shuffled pass, then the end";
}

TEST_F(PlaySessionTest, VolumeStepsByFiveWithinItsBoundsAndSeeksCount)
{
    session.ready(false);
    session.play(tracks(1, 2.0), 0);
    session.set_volume(50);
    const std::uint64_t generation = session.generation();
    session.step_volume(+1);
    EXPECT_EQ(session.volume(), 55);
    EXPECT_GT(session.generation(), generation);
    // The argument counts steps of five, so -3 takes 55 down to 40. The loops below ask for 30
    // steps, 150 in all, which overshoots the range from either side.
    session.step_volume(-3);
    EXPECT_EQ(session.volume(), 40);
    for (int i = 0; i < 30; ++i)
        session.step_volume(+1);
    EXPECT_EQ(session.volume(), 100);
    // A step that is stopped by the bound leaves the generation alone, so a poller is not told of
    // a change that did not happen.
    const std::uint64_t at_top = session.generation();
    session.step_volume(+1);
    EXPECT_EQ(session.generation(), at_top) << "no change at the top";
    for (int i = 0; i < 30; ++i)
        session.step_volume(-1);
    EXPECT_EQ(session.volume(), 0);
    session.set_volume(100);

    const std::uint64_t seeks = session.seeks();
    session.seek_to(1500.0);
    EXPECT_NEAR(session.position_ms(), 1500.0, 60.0);
    // Ten seconds back from about 1500 ms would be negative and is held at the start. The seek
    // still counts, which makes two in all.
    session.seek_by(-10000.0);
    EXPECT_LT(session.position_ms(), 100.0) << "not before the start";
    EXPECT_EQ(session.seeks(), seeks + 2);
}

// A track queued while shuffle is on plays next, then the shuffled pass goes on; the order holds every
// track once.
TEST_F(PlaySessionTest, AQueuedTrackPlaysNextInAShuffledPass)
{
    session.ready(false);
    session.set_shuffle(true);
    const TrackList list = tracks(6, 2.0);
    session.play({ list[0], list[1], list[2], list[3], list[4] }, 0);
    session.next();
    ASSERT_TRUE(session.enqueue(*list[5]));
    // The queued track has to enter the pass as well as the list. If it were missing there, Next
    // would never come to it while shuffle is on.
    EXPECT_EQ(session.order().pass().size(), 6u);
    session.next();
    EXPECT_EQ(session.current_track().file(), list[5]->file()) << "the queued track next";
    // Three tracks played of six: the rest of the pass holds the other three, each once.
    std::set<std::string> heard { session.tracks()[session.order().pass()[0]]->file().str(),
        session.tracks()[session.order().pass()[1]]->file().str(), list[5]->file().str() };
    // Three steps use up the pass of six. Since the set drops repeats, six names at the end mean
    // that no track was heard twice and none was left out.
    for (int i = 0; i < 3; ++i) {
        session.next();
        heard.insert(session.current_track().file().str());
    }
    EXPECT_EQ(heard.size(), 6u) << "then the rest of the pass, each once";
    EXPECT_TRUE(session.order().at_last());
    EXPECT_EQ(session.queued_count(), 0u);
}

} // namespace
} // namespace orro
