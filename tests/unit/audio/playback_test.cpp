// The playback engine over the real mixer (dummy audio driver, which consumes sound in real time): its
// contract (loading, the position while playing, paused and ended, seeks, failed loads) as one table run in
// both of its modes, then what each mode adds, and an output that cannot open.
#include "audio/mp3_decoder.hpp"
#include "audio/playback.hpp"
#include "library/mp3_tags.hpp"
#include "support/audio_fixtures.hpp"
#include "support/files.hpp"
#include "support/format_fixtures.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/sound.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace orro {
namespace {

using test::eventually;

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensure_sound();
        if (!engine.is_initialised())
            engine.initialise();
    }
    void TearDown() override
    {
        // Leave nothing playing for the next test, and the engine as a test finds it: the mixer's own stream
        // at full volume, also after a test that stopped at a failed assertion.
        try {
            engine.load("/nonexistent/none.mp3");
        } catch (const PlaybackError&) {
        }
        engine.set_gapless(false);
        engine.set_volume(100);
    }

    PlaybackEngine& engine = playback();
    test::TempDir dir;
};

// ---- The engine's contract, which holds in both of its modes
// ------------------------------------------------

// The engine's two modes: the mixer's own stream (the default) and playing through, decoded by our own
// decoders.
enum class Mode { MixersStream, PlayingThrough };

void PrintTo(Mode mode, std::ostream* os)
{
    *os << (mode == Mode::MixersStream ? "the mixer's stream" : "playing through");
}

// One clause of the contract, checked on the engine in either mode over a folder of its own.
struct Clause {
    const char* name;
    void (*check)(PlaybackEngine& engine, const test::TempDir& dir);
};

// The mixer's output device: the one that plays.
SDL_AudioDeviceID mixer_device()
{
    for (SDL_AudioDeviceID id = 1; id < 16; ++id)
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING)
            return id;
    return 0;
}

// The device's lock, held on a thread of its own as the audio callback holds it while it reads the track
// (on a share that hangs, for as long as the read does).
class HeldAudioLock {
public:
    explicit HeldAudioLock(SDL_AudioDeviceID device)
    {
        std::promise<void> locked;
        std::future<void> is_locked = locked.get_future();
        thread_ = std::thread([device, &locked, let_go = release_.get_future()] {
            SDL_LockAudioDevice(device);
            locked.set_value();
            let_go.wait();
            SDL_UnlockAudioDevice(device);
        });
        is_locked.wait();
    }
    ~HeldAudioLock() { release(); }
    HeldAudioLock(const HeldAudioLock&) = delete;
    HeldAudioLock& operator=(const HeldAudioLock&) = delete;
    void release()
    {
        if (thread_.joinable()) {
            release_.set_value();
            thread_.join();
        }
    }

private:
    std::promise<void> release_;
    std::thread thread_;
};

// Counts the opens of one file from the moment it is made (the kernel's own count, through inotify).
class OpenCounter {
public:
    explicit OpenCounter(const std::string& path)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            // Closes too: the kernel folds an event into the one before it when they are alike.
            (void)inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~OpenCounter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;
    bool works() const { return fd_ >= 0; }
    // The opens seen since the last call.
    int take()
    {
        alignas(inotify_event) char buffer[4096];
        int opens = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return opens;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                opens += (e->mask & IN_OPEN) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_;
};

const Clause CONTRACT[] = {
    { "PositionCountsHoldsWhilePausedAndEndsAtTheFullLength",
        [](PlaybackEngine& engine, const test::TempDir& dir) {
            const auto path = dir / "short.mp3";
            test::write_silent_mp3(path, 0.6);
            engine.load(path.string(), 0.6);
            EXPECT_TRUE(engine.loaded());
            EXPECT_EQ(engine.position_ms(), 0.0) << "loaded but not started";
            engine.play();
            ASSERT_TRUE(eventually([&] { return engine.position_ms() > 100.0; }));

            engine.pause();
            const double held = engine.position_ms();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(engine.position_ms(), held) << "a paused track holds its position";
            EXPECT_LT(held, 600.0);

            engine.resume();
            ASSERT_TRUE(eventually([&] { return engine.position_ms() != held; })) << "resumed";
            // At the end the mixer's own stream answers -1; in either mode the engine reads the length it was
            // given.
            ASSERT_TRUE(eventually([&] { return engine.ended(); }));
            EXPECT_EQ(engine.position_ms(), 600.0);
            // Pausing and resuming an ended track changes nothing.
            engine.pause();
            engine.resume();
            EXPECT_EQ(engine.position_ms(), 600.0);
        } },
    { "WithoutAKnownLengthTheEndReadsTheDecodersDuration",
        [](PlaybackEngine& engine, const test::TempDir& dir) {
            const auto path = dir / "short.mp3";
            test::write_silent_mp3(path, 0.3);
            const double stream_ms = 12 * test::MP3_FRAME_SECONDS * 1000.0; // ceil(0.3 s / 26.1 ms) frames
            engine.load(path.string());
            engine.play();
            EXPECT_FALSE(engine.ended());
            ASSERT_TRUE(eventually([&] { return engine.ended(); }));
            EXPECT_NEAR(engine.position_ms(), stream_ms, 60.0);
        } },
    { "PlayingAgainStartsFromTheBeginning",
        [](PlaybackEngine& engine, const test::TempDir& dir) {
            const auto path = dir / "tone.mp3";
            test::write_silent_mp3(path, 3.0);
            engine.load(path.string(), 3.0);
            engine.play();
            ASSERT_TRUE(eventually([&] { return engine.position_ms() >= 300.0; }));
            engine.pause();
            const double before = engine.position_ms();
            engine.load(path.string(), 3.0);
            engine.play();
            EXPECT_LT(engine.position_ms(), before);
            EXPECT_TRUE(engine.started());
        } },
    { "AFailedLoadLeavesNothingLoadedAndPositionZero",
        [](PlaybackEngine& engine, const test::TempDir& dir) {
            const auto good = dir / "good.mp3";
            test::write_silent_mp3(good, 2.0);
            const auto text = dir / "text.mp3";
            test::write_file(text, "this is not audio, only a text that ends in .mp3\n");
            const auto empty = dir / "empty.mp3";
            test::write_file(empty, "");

            const auto fifo = dir / "fifo.mp3";
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

            // What is not a regular file is never opened (a FIFO would hold the load), and says so; a file
            // without audio gives its decoder's words (pinned below).
            const std::string missing = std::strerror(ENOENT);
            const std::pair<std::filesystem::path, std::string> cases[] = {
                { dir / "missing.mp3", missing },
                { text, "" },
                { empty, "" },
                { dir.path(), "not a regular file" },
                { fifo, "not a regular file" },
                { "/dev/null", "not a regular file" },
            };
            for (const auto& [bad, why] : cases) {
                SCOPED_TRACE(bad.string());
                engine.load(good.string(), 2.0);
                engine.play();
                try {
                    engine.load(bad.string(), 2.0);
                    ADD_FAILURE() << "no failure";
                } catch (const PlaybackError& e) {
                    EXPECT_STRNE(e.what(), "");
                    if (!why.empty()) {
                        EXPECT_EQ(std::string(e.what()), why);
                    }
                }
                // The earlier track is gone: silence, position 0, and the commands are harmless.
                EXPECT_FALSE(engine.loaded());
                EXPECT_EQ(engine.position_ms(), 0.0);
                engine.pause();
                engine.resume();
                EXPECT_EQ(engine.position_ms(), 0.0);
                EXPECT_THROW(engine.play(), PlaybackError);
            }
        } },
    // A file without audio of its suffix's format says what is wrong with it, in the same words in both
    // modes.
    { "AFileWithoutAudioOfItsFormatSaysWhatIsWrong",
        [](PlaybackEngine& engine, const test::TempDir& dir) {
            // Noise, as a file that was never audio holds (a fixed sequence, the same each run).
            std::string noise(50000, '\0');
            std::uint32_t seed = 12345;
            for (char& c : noise) {
                seed = seed * 1103515245U + 12345U;
                c = static_cast<char>(seed >> 24);
            }
            const fixtures::ByteVec head = fixtures::concat({ fixtures::bytes_of("fLaC"),
                test::flac_block(0, test::flac_streaminfo(44100, 2, 44100), false) });
            const struct {
                const char* name;
                std::string bytes;
                const char* why;
            } cases[] = {
                { "noise.mp3", noise, NO_MP3_AUDIO },
                { "text.mp3", "this is not audio, only a text that ends in .mp3\n", NO_MP3_AUDIO },
                { "noise.flac", noise, "not a FLAC stream" },
                // A FLAC file cut after its STREAMINFO, and one cut inside it.
                { "cut.flac", std::string(head.begin(), head.end()),
                    "the FLAC file is cut short before its audio" },
                { "cut-header.flac", std::string(head.begin(), head.begin() + 20),
                    "the FLAC file is cut short before its audio" },
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                test::write_file(dir / c.name, c.bytes);
                try {
                    engine.load((dir / c.name).string(), 2.0);
                    ADD_FAILURE() << "no failure";
                } catch (const PlaybackError& e) {
                    EXPECT_EQ(std::string(e.what()), c.why);
                }
            }
        } },
    // A seek moves the position at once and the track plays on from there, paused or not; one after the end
    // plays the track again from the new place.
    { "ASeekMovesThePositionAndPlaysOnFromThere",
        [](PlaybackEngine& engine, const test::TempDir& dir) {
            const auto path = dir / "seek.mp3";
            test::write_silent_mp3(path, 3.0);
            engine.load(path.string(), 3.0);
            engine.seek_ms(1000.0);
            EXPECT_EQ(engine.position_ms(), 0.0) << "nothing happens before the track is started";
            engine.play();
            engine.seek_ms(2000.0);
            EXPECT_NEAR(engine.position_ms(), 2000.0, 60.0);
            ASSERT_TRUE(eventually([&] { return engine.position_ms() > 2150.0; })) << "it plays on";

            engine.pause();
            engine.seek_ms(500.0);
            const double held = engine.position_ms();
            EXPECT_NEAR(held, 500.0, 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            EXPECT_EQ(engine.position_ms(), held) << "still paused";
            engine.resume();
            ASSERT_TRUE(eventually([&] { return engine.position_ms() > held + 100.0; }));

            engine.seek_ms(-50.0);
            EXPECT_LT(engine.position_ms(), 100.0) << "clamped to the start";
            engine.seek_ms(1e9);
            ASSERT_TRUE(eventually([&] { return engine.ended(); })) << "clamped to the end";
            EXPECT_EQ(engine.position_ms(), 3000.0);
            engine.seek_ms(2500.0);
            EXPECT_FALSE(engine.ended()) << "a track that ended plays again";
            EXPECT_NEAR(engine.position_ms(), 2500.0, 60.0);
            ASSERT_TRUE(eventually([&] { return engine.ended(); }));
        } },
    // While the audio callback holds its lock (reading the track, in either mode), what the frame loop polls
    // answers with where the track stood after the last buffer, and so do pause, resume and the volume: the
    // mixer takes them once the read has returned.
    { "ThePolledStateAnswersWhileTheAudioCallbackHoldsItsLock",
        [](PlaybackEngine& engine, const test::TempDir& dir) {
            const auto path = dir / "long.mp3";
            test::write_silent_mp3(path, 3.0);
            engine.load(path.string(), 3.0);
            engine.play();
            ASSERT_TRUE(eventually([&] { return engine.position_ms() > 100.0; }));
            const SDL_AudioDeviceID device = mixer_device();
            ASSERT_NE(device, 0u);
            HeldAudioLock held(device);
            // Once the callback is seen held, pause, resume and the volume answer too; the mixer gets them
            // once it has come back.
            ASSERT_TRUE(eventually([&] { return engine.callback_held(); }));
            auto polled = std::async(std::launch::async, [&] {
                const double at = engine.position_ms();
                const bool ended = engine.ended() || engine.through_state().ended;
                engine.pause();
                engine.resume();
                engine.set_volume(50);
                engine.pause();
                return std::pair(at, ended);
            });
            const bool answered = polled.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
            held.release();
            ASSERT_TRUE(answered) << "a poll or a command waited for the audio callback's lock";
            const auto [at, ended] = polled.get();
            EXPECT_GT(at, 100.0);
            EXPECT_LT(at, 3000.0);
            EXPECT_FALSE(ended);
            ASSERT_TRUE(eventually([&] {
                (void)engine.finish_load();
                return !engine.callback_held();
            }));
            (void)engine.finish_load();
            const double paused_at = engine.position_ms();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_NEAR(engine.position_ms(), paused_at, 50.0) << "the last command, a pause, holds";
            engine.resume();
            EXPECT_TRUE(eventually([&] { return engine.position_ms() > paused_at + 100.0; }))
                << "it plays on once resumed";
            engine.set_volume(100);
        } },
    // Loading a track opens its file once: its tags are skipped and its audio read through that one open (on
    // a share every open is a round trip, and each can hang).
    { "ALoadOpensTheTrackOnce",
        [](PlaybackEngine& engine, const test::TempDir& dir) {
            const auto path = dir / "tagged.mp3";
            test::write_silent_mp3(path, 0.5);
            OpenCounter opens(path.string());
            ASSERT_TRUE(opens.works());
            engine.load(path.string(), 0.5);
            engine.play();
            ASSERT_TRUE(eventually([&] { return engine.position_ms() > 50.0; }));
            EXPECT_EQ(opens.take(), 1);
        } },
};

class EngineContractTest : public PlaybackTest,
                           public ::testing::WithParamInterface<std::tuple<std::size_t, Mode>> {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        engine.set_gapless(std::get<1>(GetParam()) == Mode::PlayingThrough);
    }
};

TEST_P(EngineContractTest, Holds)
{
    ASSERT_EQ(engine.gapless(), std::get<1>(GetParam()) == Mode::PlayingThrough);
    CONTRACT[std::get<0>(GetParam())].check(engine, dir);
}

INSTANTIATE_TEST_SUITE_P(BothModes, EngineContractTest,
    ::testing::Combine(::testing::Range<std::size_t>(0, std::size(CONTRACT)),
        ::testing::Values(Mode::MixersStream, Mode::PlayingThrough)),
    [](const ::testing::TestParamInfo<EngineContractTest::ParamType>& param_info) {
        return std::string(CONTRACT[std::get<0>(param_info.param)].name)
            + (std::get<1>(param_info.param) == Mode::MixersStream ? "_MixersStream" : "_PlayingThrough");
    });

// ---- Each mode on its own --------------------------------------------------------------------------------

// The mixer reads only the audio: none of the tags around it reaches its own tag parsers (they crash on some
// valid tags: a UTF-8 text of some 4,900 characters in an ID3v2.3 tag makes them copy past their buffer).
// Whatever title the mixer finds would show that a tag reached it. The track still plays from 0 to its end.
TEST_F(PlaybackTest, TheMixerGetsTheAudioWithoutAnyTag)
{
    using namespace fixtures;
    StreamParams params;
    params.frames = 12;
    params.header = StreamHeader::Info;
    params.lame = true;
    const ByteVec audio = mpeg_stream(params);
    const auto v23 = [](std::vector<Id3Frame> frames) {
        TagParams t;
        t.version = 3;
        t.frames = std::move(frames);
        return id3v2_tag(t);
    };
    std::string long_title;
    for (int i = 0; i < 6000; ++i)
        long_title += "é";
    const ByteVec crash_tag = v23({ text_frame("TIT2", { long_title }), text_frame("TPE1", { long_title }) });
    const ByteVec title_tag = v23({ text_frame("TIT2", { "In the tag" }) });
    TagParams v24;
    v24.frames = { text_frame("TIT2", { "Appended" }) };
    v24.footer = true;
    struct Case {
        std::string name;
        ByteVec bytes;
    };
    const std::vector<Case> cases = {
        { "ID3v2.3 with 6,000 UTF-8 characters", concat({ crash_tag, audio }) },
        { "stacked ID3v2 tags", concat({ title_tag, crash_tag, title_tag, audio }) },
        { "ID3v1 at the end", concat({ audio, id3v1_tag("In ID3v1", "A", "B") }) },
        { "APE, Lyrics3 and ID3v1 at the end",
            concat({ audio, ape_tag("In APE"), lyrics3_v2("la"), id3v1_tag("In ID3v1", "A", "B") }) },
        { "appended ID3v2", concat({ audio, id3v2_tag(v24) }) },
        { "APE, MusicMatch and ID3v1 at the end",
            concat({ audio, ape_tag("In APE"), musicmatch_tag(ByteVec(500, 0xD8), false),
                id3v1_tag("In ID3v1", "A", "B") }) },
        { "Lyrics3 v2 whose size is one over, then ID3v1",
            concat({ audio, lyrics3_v2("la", 1), id3v1_tag("In ID3v1", "A", "B") }) },
        { "Lyrics3 v1 over 5,100 bytes, then ID3v1",
            concat({ audio, lyrics3_v1(std::string(6000, 'l')), id3v1_tag("In ID3v1", "A", "B") }) },
        { "audio ending like an ID3v2 footer",
            ending_with(audio, { '3', 'D', 'I', 4, 0, 0x10, 0, 0, 0x20, 0 }) },

    };
    const double seconds = stream_seconds(params);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "tagged.mp3";
        write_file(path, c.bytes);
        engine.load(path.string());
        EXPECT_EQ(engine.mixer_title_tag(), "");
        engine.play();
        ASSERT_TRUE(eventually([&] { return engine.ended(); }));
        // The position is the audio's: the decoder's duration of the frames alone.
        EXPECT_NEAR(engine.position_ms(), seconds * 1000.0, 60.0);
    }
    // Audio whose last 32 bytes pass the mixer's check for an APE footer (version 2000, reserved bytes
    // zero), its size pointing 3,000 bytes back, with no item there for a tag reader to take: all of it is
    // audio, and the mixer plays all of it. Without a Xing header the mixer's duration is its bytes'.
    StreamParams plain;
    plain.frames = 24;
    const ByteVec ape_like = ending_with(mpeg_stream(plain),
        concat({ bytes_of("APETAGEX"), { 0xD0, 0x07, 0, 0, 0xB8, 0x0B, 0, 0, 1, 0, 0, 0 }, ByteVec(12, 0) }));
    const auto path = dir / "ape_like.mp3";
    write_file(path, ape_like);
    EXPECT_EQ(find_audio_range(path.string()).end, ape_like.size()) << "to the tag reader, audio";
    engine.load(path.string());
    engine.play();
    ASSERT_TRUE(eventually([&] { return engine.ended(); }));
    EXPECT_NEAR(engine.position_ms(), stream_seconds(plain) * 1000.0, 30.0) << "every frame played";
}

// Playing through adds the queued track to the contract: it takes over when the current one ends, its
// position counting from 0 again, and only then does the end come. Switching back leaves the mixer's own
// stream playing as before.
TEST_F(PlaybackTest, PlayingThroughTheQueuedTrackTakesOver)
{
    struct Off {
        ~Off() { playback().set_gapless(false); }
    } off;
    const auto first = dir / "first.mp3";
    const auto second = dir / "second.mp3";
    test::write_silent_mp3(first, 0.6);
    test::write_silent_mp3(second, 0.4);
    const auto text = dir / "text.mp3";
    test::write_file(text, "this is not audio, only a text that ends in .mp3\n");

    EXPECT_THROW(engine.queue_next(second.string(), 0.4), PlaybackError) << "gapless playing is off";
    engine.set_gapless(true);
    EXPECT_TRUE(engine.gapless());
    engine.load(first.string(), 0.6);
    engine.play();
    ASSERT_TRUE(eventually([&] { return engine.position_ms() > 100.0; }));

    for (const auto& bad : { text, dir / "missing.mp3", dir.path() }) {
        SCOPED_TRACE(bad.string());
        EXPECT_THROW(engine.queue_next(bad.string(), 1.0), PlaybackError);
    }
    const std::uint64_t changes = engine.track_changes();
    engine.queue_next(second.string(), 0.4);
    ASSERT_TRUE(eventually([&] { return engine.track_changes() == changes + 1; }));
    EXPECT_FALSE(engine.ended()) << "the queued track plays on";
    EXPECT_LT(engine.position_ms(), 450.0) << "counted from the second track's start";
    ASSERT_TRUE(eventually([&] { return engine.ended(); }));
    EXPECT_EQ(engine.position_ms(), 400.0) << "the second track's given length";
    EXPECT_EQ(engine.track_changes(), changes + 1) << "nothing was queued after it";

    // A load drops the queued track: the loaded one ends by itself.
    engine.load(first.string(), 0.6);
    engine.queue_next(second.string(), 0.4);
    engine.load(second.string(), 0.4);
    engine.play();
    ASSERT_TRUE(eventually([&] { return engine.ended(); }));
    EXPECT_EQ(engine.track_changes(), changes + 1);

    // Back to the mixer's stream.
    engine.set_gapless(false);
    engine.load(first.string(), 0.6);
    engine.play();
    ASSERT_TRUE(eventually([&] { return engine.position_ms() > 100.0; }));
    ASSERT_TRUE(eventually([&] { return engine.ended(); }));
    EXPECT_EQ(engine.position_ms(), 600.0);
}

// The mixer is asked for MP3 alone: a file without MPEG frames fails with the MP3 decoder's reason (never
// another decoder's, which sniffing the content would pick), and failed loads leak nothing (the sanitizer
// build checks the repeated loads).
TEST_F(PlaybackTest, AFileWithoutMpegFramesFailsAsMp3)
{
    ASSERT_FALSE(engine.gapless()) << "the mixer's own stream, not our decoding, is what this test reaches";
    using namespace fixtures;
    ByteVec flac = bytes_of("fLaC");
    flac.insert(flac.end(), { 0x80, 0, 0, 0x22, 0x10, 0, 0x10, 0 });
    flac.resize(4096, 0x11);
    ByteVec ogg = bytes_of("OggS");
    ogg.resize(4096, 0);
    ByteVec mod(2000, 0);
    const ByteVec mk = bytes_of("M.K.");
    std::copy(mk.begin(), mk.end(), mod.begin() + 1080);
    TagParams tag;
    tag.frames = { text_frame("TIT2", { "Tag only" }) };
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, ByteVec>> { { "FLAC", flac },
             { "Ogg", ogg }, { "MOD", mod }, { "a tag and FLAC", concat({ id3v2_tag(tag), flac }) } }) {
        SCOPED_TRACE(name);
        const auto path = dir / "no-frames.mp3";
        write_file(path, bytes);
        for (int i = 0; i < 20; ++i) {
            try {
                engine.load(path.string());
                ADD_FAILURE() << "loaded";
            } catch (const PlaybackError& e) {
                const std::string text = e.what();
                // The MP3 decoder's failure (libmpg123 found no frame), in plain words.
                EXPECT_EQ(text, NO_MP3_AUDIO);
                for (const char* other : { "FLAC", "ModPlug", "Ogg", "Opus", "MIDI", "WAV" })
                    EXPECT_EQ(text.find(other), std::string::npos) << text;
            }
            EXPECT_FALSE(engine.loaded());
        }
    }
}

// The window over the file: positions count from its start, seeks are clamped to it, reads end at its end.
TEST_F(PlaybackTest, TheReadWindowIsBounded)
{
    const auto path = dir / "bytes.bin";
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>(i);
    test::write_file(path, bytes);
    SDL_RWops* rw = open_audio_window(path.string(), 10, 30);
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(SDL_RWsize(rw), 20);
    char buf[64] = {};
    EXPECT_EQ(SDL_RWread(rw, buf, 1, 64), 20u);
    EXPECT_EQ(buf[0], 10);
    EXPECT_EQ(buf[19], 29);
    EXPECT_EQ(SDL_RWread(rw, buf, 1, 1), 0u) << "nothing past the end";
    EXPECT_EQ(SDL_RWseek(rw, 1000, RW_SEEK_SET), 20) << "a seek past the end stops at it";
    EXPECT_EQ(SDL_RWseek(rw, -5, RW_SEEK_END), 15);
    EXPECT_EQ(SDL_RWread(rw, buf, 4, 2), 1u) << "whole items only";
    EXPECT_EQ(buf[0], 25);
    EXPECT_LT(SDL_RWseek(rw, -100, RW_SEEK_CUR), 0) << "nothing before the start";
    EXPECT_EQ(SDL_RWtell(rw), 19);
    EXPECT_EQ(SDL_RWwrite(rw, buf, 1, 1), 0u);
    EXPECT_EQ(SDL_RWclose(rw), 0);
    EXPECT_THROW(open_audio_window((dir / "missing").string(), 0, 1), PlaybackError);
}

TEST_F(PlaybackTest, AnOutputThatCannotOpenFailsWithATextAndCanBeRetried)
{
    engine.shutdown();
    EXPECT_FALSE(engine.is_initialised());
    {
        test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        try {
            engine.initialise();
            ADD_FAILURE() << "opened an output through a driver that does not exist";
        } catch (const PlaybackError& e) {
            EXPECT_STRNE(e.what(), "");
        }
        EXPECT_FALSE(engine.is_initialised());
        const auto path = dir / "a.mp3";
        test::write_silent_mp3(path, 0.2);
        EXPECT_THROW(engine.load(path.string()), PlaybackError);
        EXPECT_EQ(engine.position_ms(), 0.0);
        engine.pause();
        engine.resume();
    }
    engine.initialise();
    EXPECT_TRUE(engine.is_initialised());
}

// FLAC, Vorbis, Opus, AAC and ALAC play through our own decoding whether the list plays through or not (the
// mixer plays MP3 alone); an MP3 loaded after one of them plays through the mixer's stream again.
TEST_F(PlaybackTest, EveryFormatPlaysPausesSeeksAndEnds)
{
    using test::Codec;
    const test::Tone tone { 44100, 2, 44100, 440, 16 };
    for (const bool through : { false, true }) {
        engine.set_gapless(through);
        for (const Codec codec : { Codec::Flac, Codec::Vorbis, Codec::Opus, Codec::Aac, Codec::Alac }) {
            SCOPED_TRACE(std::string(test::name_of(codec)) + (through ? ", playing through" : ""));
            const auto path = dir / (std::string(test::name_of(codec)) + test::suffix_of(codec));
            if (!std::filesystem::exists(path)) {
                ASSERT_TRUE(test::encode(path, codec, tone, {}));
            }
            engine.load(path.string(), 1.0);
            engine.play();
            ASSERT_TRUE(eventually([&] { return engine.position_ms() > 100.0; }));
            engine.pause();
            const double held = engine.position_ms();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(engine.position_ms(), held) << "a paused track holds its position";
            engine.resume();
            engine.seek_ms(800.0);
            EXPECT_NEAR(engine.position_ms(), 800.0, 60.0);
            ASSERT_TRUE(eventually([&] { return engine.ended(); }));
            EXPECT_EQ(engine.position_ms(), 1000.0);
        }
    }
    engine.set_gapless(false);
    const auto mp3 = dir / "after.mp3";
    test::write_silent_mp3(mp3, 1.0);
    engine.load((dir / "FLAC.flac").string(), 1.0);
    engine.play();
    engine.load(mp3.string(), 1.0);
    engine.play();
    ASSERT_TRUE(eventually([&] { return engine.position_ms() > 100.0; }));
    EXPECT_EQ(Mix_PlayingMusic(), 1) << "the mixer's own stream plays the MP3";
}

TEST_F(PlaybackTest, TheVolumeIsTheMixersMusicVolumeAndStaysAcrossLoads)
{
    const auto path = dir / "vol.mp3";
    test::write_silent_mp3(path, 0.5);
    for (const auto& [percent, kept, mixer] :
        { std::tuple { 50, 50, 64 }, std::tuple { 0, 0, 0 }, std::tuple { 130, 100, MIX_MAX_VOLUME },
            std::tuple { -5, 0, 0 }, std::tuple { 100, 100, 128 } }) {
        SCOPED_TRACE(percent);
        engine.set_volume(percent);
        engine.load(path.string(), 0.5);
        engine.play();
        EXPECT_EQ(engine.volume(), kept);
        EXPECT_EQ(Mix_VolumeMusic(-1), mixer);
    }
}

} // namespace
} // namespace orro
