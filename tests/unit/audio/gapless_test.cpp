// The play-through stream driven buffer by buffer as the audio thread drives it: a tone cut into tracks at
// every common rate comes out whole (frames out against frames in, no step at a change), tracks shorter than
// a buffer follow each other without a gap, and real MP3 files at those rates give every frame they hold.
#include "audio/gapless.hpp"
#include "audio/mp3_decoder.hpp"
#include "support/files.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/sound.hpp"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::eventually;

constexpr int OUT_RATE = 44100;
constexpr int BUFFER_FRAMES = 2048;
constexpr double TONE_HZ = 441.0;
constexpr double AMPLITUDE = 12000.0;

// Frames [begin, end) of one long stereo tone at `rate`, handed out in reads of at most `chunk` frames:
// cut into tracks, the parts join up sample for sample.
class ToneSource final : public PcmSource {
public:
    ToneSource(long rate, std::uint64_t begin, std::uint64_t end, int chunk = 997)
        : rate_(rate)
        , pos_(begin)
        , end_(end)
        , chunk_(chunk)
    {
    }
    PcmFormat format() const override { return { rate_, 2 }; }
    int read(std::uint8_t* dst, int bytes) override
    {
        const auto frames = std::min<std::uint64_t>(
            { static_cast<std::uint64_t>(bytes / 4), end_ - pos_, static_cast<std::uint64_t>(chunk_) });
        // The engine hands over bytes, at any place of its buffer: the samples are copied in, not stored
        // through a cast pointer.
        for (std::uint64_t i = 0; i < frames; ++i, ++pos_) {
            const double t = static_cast<double>(pos_) / static_cast<double>(rate_);
            const auto v
                = static_cast<std::int16_t>(std::lround(AMPLITUDE * std::sin(2.0 * M_PI * TONE_HZ * t)));
            const std::int16_t frame[2] = { v, v };
            std::memcpy(dst + 4 * i, frame, sizeof frame);
        }
        return static_cast<int>(frames * 4);
    }

private:
    long rate_;
    std::uint64_t pos_;
    std::uint64_t end_;
    int chunk_;
};

// The stream's opener for the tests' lists: "tone:RATE:BEGIN:END" is a part of the tone, a real path an MP3
// file, anything else a track that fails to open.
std::unique_ptr<PcmSource> open_test_track(const std::string& path)
{
    long rate = 0;
    unsigned long long begin = 0, end = 0;
    if (std::sscanf(path.c_str(), "/t/tone:%ld:%llu:%llu", &rate, &begin, &end) == 3)
        return std::make_unique<ToneSource>(rate, begin, end);
    if (path.rfind("/t/", 0) == 0)
        throw PlaybackError("no such test track");
    return std::make_unique<Mp3Decoder>(path);
}

std::string tone_path(long rate, std::uint64_t begin, std::uint64_t end)
{
    return "/t/tone:" + std::to_string(rate) + ":" + std::to_string(begin) + ":" + std::to_string(end);
}

// Records freed while a track of theirs opens, as when the folder is looked at again and the player moves on
// to the new records while an open waits for a share: opening `g_free_at` frees `g_records` first.
std::unique_ptr<std::vector<Track>> g_records;
std::string g_free_at;

std::unique_ptr<PcmSource> open_freeing_records(const std::string& path)
{
    if (path == g_free_at)
        g_records.reset();
    return open_test_track(path);
}

// What the output received, and at which output frame each change of track came.
struct Played {
    std::vector<std::int16_t> left;
    std::vector<std::uint64_t> changes_at; // where a buffer held one change
    std::uint64_t changes = 0;
};

// Plays the stream to its end in buffers of BUFFER_FRAMES, as the audio thread would.
Played play_out(GaplessStream& stream)
{
    Played p;
    std::vector<std::uint8_t> buffer(BUFFER_FRAMES * 4);
    const std::uint64_t first = stream.status().changes;
    std::uint64_t changes = first;
    for (int guard = 0; guard < 100000 && !stream.status().finished; ++guard) {
        std::fill(buffer.begin(), buffer.end(), std::uint8_t { 0 });
        const int filled = stream.mix(buffer.data(), static_cast<int>(buffer.size()));
        const auto* samples = reinterpret_cast<const std::int16_t*>(buffer.data());
        for (int i = 0; i < filled / 4; ++i)
            p.left.push_back(samples[2 * i]);
        const GaplessStream::Status s = stream.status();
        // With one change in the buffer, the new track's frames came after it.
        if (s.changes == changes + 1)
            p.changes_at.push_back(p.left.size() - s.frames);
        changes = s.changes;
        if (filled == 0 && !s.finished) {
            ADD_FAILURE() << "a buffer without a sample before the end";
            break;
        }
    }
    p.changes = changes - first;
    return p;
}

std::uint64_t out_frames(std::uint64_t in_frames, long rate)
{
    return (in_frames * OUT_RATE + static_cast<std::uint64_t>(rate) - 1) / static_cast<std::uint64_t>(rate);
}

class GaplessStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensure_sound();
        stream.set_output({ OUT_RATE, AUDIO_S16SYS, 2 });
    }

    // Plays the list through from its first track.
    Played play_list(const std::vector<std::string>& paths)
    {
        records.clear();
        for (const std::string& p : paths)
            records.emplace_back("t", p, 0.0, "", "");
        auto list = std::make_shared<TrackList>();
        for (const Track& t : records)
            list->push_back(&t);
        stream.start(QueuedTrack { open_test_track(paths[0]), 0.0, 0 });
        stream.play_through(list, 1, open_test_track);
        return play_out(stream);
    }

    GaplessStream stream;
    std::vector<Track> records;
};

// A share that hangs on command: while the gate is shut, every read of a gated track waits (as a read of a
// file whose share does not answer), and so does the open of a track named "/t/hang...".
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool shut = false;
    int waiting = 0; // calls waiting now
    std::map<std::string, int> opens; // each gated path, how often opened

    void set_shut(bool s)
    {
        std::lock_guard lock(mutex);
        shut = s;
        changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return !shut; });
        --waiting;
    }
    bool someone_waits()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return waiting > 0; });
    }
};
Gate gate;

class GatedSource final : public PcmSource {
public:
    explicit GatedSource(std::unique_ptr<PcmSource> inner)
        : inner_(std::move(inner))
    {
    }
    PcmFormat format() const override { return inner_->format(); }
    int read(std::uint8_t* dst, int bytes) override
    {
        gate.pass();
        return inner_->read(dst, bytes);
    }

private:
    std::unique_ptr<PcmSource> inner_;
};

// The tests' opener, with "/t/hang" before a tone's path: its open passes the gate, and it is counted.
std::unique_ptr<PcmSource> open_gated_track(const std::string& path)
{
    if (path.rfind("/t/hang", 0) != 0)
        return open_test_track(path);
    {
        std::lock_guard lock(gate.mutex);
        ++gate.opens[path];
    }
    gate.pass();
    return open_test_track("/t/" + path.substr(7));
}

// Whether `f` is done within the time a call that does not wait takes, with plenty of room.
template <typename T> bool answers(std::future<T>& f)
{
    return f.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
}

// A 0.5 s tone cut into three tracks at 7,001 and 15,013 frames of its own rate plays as the same tone
// uncut: as many frames as the whole holds at 44,100 Hz (within 3), each change where the tracks' lengths
// put it, and no sample that differs from the uncut tone's by more than rounding.
TEST_F(GaplessStreamTest, AToneCutIntoTracksPlaysWholeAtEveryRate)
{
    for (const long rate : { 48000L, 44100L, 32000L, 22050L, 8000L }) {
        SCOPED_TRACE(rate);
        const std::uint64_t total = static_cast<std::uint64_t>(rate) / 2;
        const std::uint64_t cut1 = std::min<std::uint64_t>(7001, total / 3);
        const std::uint64_t cut2 = std::min<std::uint64_t>(15013, 2 * total / 3);
        const Played whole = play_list({ tone_path(rate, 0, total) });
        const Played cut = play_list(
            { tone_path(rate, 0, cut1), tone_path(rate, cut1, cut2), tone_path(rate, cut2, total) });

        const auto expected = static_cast<long long>(out_frames(total, rate));
        EXPECT_LE(std::llabs(static_cast<long long>(whole.left.size()) - expected), 3);
        ASSERT_EQ(cut.left.size(), whole.left.size()) << "no frame lost or added at a change";
        ASSERT_EQ(cut.changes, 2u);
        ASSERT_EQ(cut.changes_at.size(), 2u);
        EXPECT_EQ(cut.changes_at[0], out_frames(cut1, rate));
        EXPECT_EQ(cut.changes_at[1], out_frames(cut2, rate));
        int worst = 0;
        for (std::size_t i = 0; i < cut.left.size(); ++i)
            worst = std::max(worst, std::abs(cut.left[i] - whole.left[i]));
        EXPECT_EQ(worst, 0) << "a step at a change";
        // The tone itself, away from the silence before its start and after its end.
        double error = 0.0;
        for (std::size_t i = 1000; i + 1000 < whole.left.size(); ++i) {
            const double t = static_cast<double>(i) / OUT_RATE;
            error
                = std::max(error, std::fabs(whole.left[i] - AMPLITUDE * std::sin(2.0 * M_PI * TONE_HZ * t)));
        }
        EXPECT_LT(error, AMPLITUDE / 500) << "the tone at 44,100 Hz";
        // The uncut tone itself keeps its last samples: its final 10 ms are as loud as the rest.
        int tail_peak = 0;
        for (std::size_t i = whole.left.size() - OUT_RATE / 100; i < whole.left.size(); ++i)
            tail_peak = std::max(tail_peak, std::abs(static_cast<int>(whole.left[i])));
        EXPECT_GT(tail_peak, AMPLITUDE * 0.9);
    }
}

// Tracks of one frame and of 1,152 frames between longer ones: the stream opens each next one itself in the
// buffer in which the one before ends, so the tone plays on without a gap; a track that fails to open is
// passed over.
TEST_F(GaplessStreamTest, TracksShorterThanABufferFollowEachOtherWithoutAGap)
{
    for (const long rate : { 44100L, 48000L }) {
        SCOPED_TRACE(rate);
        const std::vector<std::uint64_t> cuts { 3000, 3001, 3002, 4154, 4155, 9000 };
        std::vector<std::string> paths;
        std::uint64_t from = 0;
        for (const std::uint64_t c : cuts) {
            paths.push_back(tone_path(rate, from, c));
            from = c;
        }
        paths.insert(paths.begin() + 3, "/t/broken");
        const Played whole = play_list({ tone_path(rate, 0, from) });
        const Played cut = play_list(paths);
        ASSERT_EQ(cut.left.size(), whole.left.size()) << "no gap and nothing lost";
        EXPECT_EQ(cut.changes, 5u) << "the six tracks that open";
        int worst = 0;
        for (std::size_t i = 0; i < cut.left.size(); ++i)
            worst = std::max(worst, std::abs(cut.left[i] - whole.left[i]));
        EXPECT_EQ(worst, 0);
        const std::vector<PassedOverTrack> passed = stream.take_passed_over();
        ASSERT_EQ(passed.size(), 1u);
        EXPECT_EQ(passed[0].index, 3u);
        EXPECT_EQ(passed[0].path, "/t/broken");
    }
}

// Real MP3 files at those rates, decoded by libmpg123 without their encoder delay and padding: each gives
// every frame it holds, and the list as many frames as the three hold together.
TEST_F(GaplessStreamTest, Mp3FilesAtEveryRateGiveEveryFrame)
{
    using namespace fixtures;
    const struct {
        Mpeg version;
        int rate;
    } formats[] = { { Mpeg::V1, 48000 }, { Mpeg::V1, 32000 }, { Mpeg::V2, 22050 }, { Mpeg::V25, 8000 } };
    test::TempDir dir;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.rate);
        StreamParams params;
        params.format = { f.version, 3, f.rate, false };
        params.frames = 20;
        params.bitrates = { 64 };
        params.header = StreamHeader::Info;
        params.lame = true;
        const auto samples = static_cast<std::uint64_t>(std::llround(stream_seconds(params) * f.rate));
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) {
            paths.push_back((dir / ("track" + std::to_string(i) + ".mp3")).string());
            write_file(paths.back(), mpeg_stream(params));
        }
        const Played played = play_list(paths);
        ASSERT_EQ(played.changes_at.size(), 2u);
        EXPECT_NEAR(
            static_cast<double>(played.changes_at[0]), static_cast<double>(out_frames(samples, f.rate)), 3);
        EXPECT_NEAR(static_cast<double>(played.changes_at[1]),
            static_cast<double>(out_frames(2 * samples, f.rate)), 3);
        EXPECT_NEAR(
            static_cast<double>(played.left.size()), static_cast<double>(out_frames(3 * samples, f.rate)), 3);
    }
}

// While the hook is held in a read of the playing track (a share that hangs), what the frame loop polls
// answers at once, with where the stream stood after its last buffer: the status, the tracks passed over,
// pause and volume; a list to play through is taken too, and its first track follows once the read returns.
TEST_F(GaplessStreamTest, WhatTheFrameLoopPollsAnswersWhileTheHookWaitsForARead)
{
    stream.start(
        QueuedTrack { std::make_unique<GatedSource>(open_test_track(tone_path(44100, 0, 40000))), 0.0, 0 });
    std::vector<std::uint8_t> buffer(BUFFER_FRAMES * 4);
    ASSERT_EQ(stream.mix(buffer.data(), static_cast<int>(buffer.size())), BUFFER_FRAMES * 4);
    gate.set_shut(true);
    auto hook = std::async(std::launch::async, [&] {
        std::vector<std::uint8_t> out(BUFFER_FRAMES * 4);
        // The converter holds some frames from the first buffer's reads; it reads again within a few buffers.
        for (int i = 0; i < 8; ++i)
            (void)stream.mix(out.data(), static_cast<int>(out.size()));
    });
    ASSERT_TRUE(gate.someone_waits());
    records.clear();
    records.emplace_back("t", tone_path(44100, 40000, 41000), 0.0, "", "");
    auto list = std::make_shared<TrackList>();
    list->push_back(&records.front());
    auto polled = std::async(std::launch::async, [&] {
        const GaplessStream::Status s = stream.status();
        (void)stream.take_passed_over();
        stream.set_paused(false);
        stream.set_volume(GaplessStream::MAX_VOLUME);
        stream.play_through(list, 0, open_test_track);
        return s;
    });
    const bool answered = answers(polled);
    gate.set_shut(false);
    hook.wait();
    ASSERT_TRUE(answered) << "a poll waited for the hook's read";
    const GaplessStream::Status held = polled.get();
    EXPECT_TRUE(held.has_track);
    EXPECT_FALSE(held.finished);
    EXPECT_GE(held.frames, static_cast<std::uint64_t>(BUFFER_FRAMES)) << "the frames of the buffers before";
    EXPECT_EQ(held.frames % BUFFER_FRAMES, 0u) << "where a buffer ended, not inside the one held";
    EXPECT_FALSE(held.has_next) << "the list's track follows once the hook has let go";
    EXPECT_TRUE(eventually([&] { return stream.status().has_next; }));
    EXPECT_EQ(stream.status().next_index, 0u);
}

// The first track of a list to play through, whose open hangs, is opened on the stream's own thread: the
// call returns, the current track plays on meanwhile, and once the open returns the track follows, opened
// that one time.
TEST_F(GaplessStreamTest, AFirstTrackWhoseOpenHangsIsOpenedOnceOffTheCallersThread)
{
    stream.start(QueuedTrack { open_test_track(tone_path(44100, 0, 30000)), 0.0, 0 });
    records.clear();
    records.emplace_back("t", "/t/hangtone:44100:30000:31000", 0.0, "", "");
    records.emplace_back("t", tone_path(44100, 31000, 32000), 0.0, "", "");
    auto list = std::make_shared<TrackList>();
    for (const Track& t : records)
        list->push_back(&t);
    {
        std::lock_guard lock(gate.mutex);
        gate.opens.clear();
    }
    gate.set_shut(true);
    auto call = std::async(std::launch::async, [&] { stream.play_through(list, 0, open_gated_track); });
    const bool returned = answers(call);
    ASSERT_TRUE(gate.someone_waits());
    EXPECT_TRUE(stream.opens_a_list()) << "the open that waits reads the list's records when it returns";
    std::vector<std::uint8_t> buffer(BUFFER_FRAMES * 4);
    const int played = stream.mix(buffer.data(), static_cast<int>(buffer.size()));
    gate.set_shut(false);
    call.wait();
    ASSERT_TRUE(returned) << "play_through waited for the open";
    EXPECT_EQ(played, BUFFER_FRAMES * 4) << "the current track plays on while the next one opens";
    ASSERT_TRUE(eventually([&] { return stream.status().has_next; }));
    EXPECT_TRUE(eventually([&] { return !stream.opens_a_list(); }))
        << "once served, the list's records are free";
    const Played rest = play_out(stream);
    EXPECT_EQ(rest.changes, 2u);
    EXPECT_EQ(rest.left.size() + BUFFER_FRAMES, 32000u) << "every track played whole";
    EXPECT_EQ(gate.opens["/t/hangtone:44100:30000:31000"], 1);
}

// No record is read once its track's open has begun (the sanitizer build sees a read of freed records): the
// records of the list's last track are freed while that track opens, both when it is the first of the list
// (opened on the stream's own thread) and when it follows another (opened while playing).
TEST_F(GaplessStreamTest, RecordsFreedWhileTheirLastTrackOpensAreNotReadAfterTheOpen)
{
    for (const std::size_t tracks : { 1U, 2U }) {
        SCOPED_TRACE(tracks == 1 ? "the first track's open" : "the open of the one after it");
        stream.start(QueuedTrack { open_test_track(tone_path(44100, 0, 10000)), 0.0, 0 });
        g_records = std::make_unique<std::vector<Track>>();
        for (std::size_t i = 0; i < tracks; ++i)
            g_records->emplace_back("t", tone_path(44100, 10000 + 1000 * i, 11000 + 1000 * i), 0.0, "", "");
        auto list = std::make_shared<TrackList>();
        for (const Track& t : *g_records)
            list->push_back(&t);
        g_free_at = g_records->back().file().str();
        stream.play_through(list, 0, open_freeing_records);
        ASSERT_TRUE(eventually([&] { return stream.status().has_next; }));
        const Played played = play_out(stream);
        EXPECT_EQ(played.changes, tracks);
        EXPECT_EQ(played.left.size(), 10000 + 1000 * tracks) << "every track played whole";
        EXPECT_EQ(g_records, nullptr) << "the records were freed during an open";
    }
}

// The volume scales what the stream hands out, sample for sample; at full volume the samples are untouched.
TEST_F(GaplessStreamTest, TheVolumeScalesTheOutput)
{
    const Played full = play_list({ tone_path(44100, 0, 20000) });
    stream.set_volume(GaplessStream::MAX_VOLUME / 4);
    const Played quiet = play_list({ tone_path(44100, 0, 20000) });
    stream.set_volume(GaplessStream::MAX_VOLUME);
    ASSERT_EQ(quiet.left.size(), full.left.size());
    int peak = 0;
    for (std::size_t i = 0; i < full.left.size(); ++i) {
        ASSERT_EQ(quiet.left[i], full.left[i] / 4) << i;
        peak = std::max(peak, std::abs(static_cast<int>(full.left[i])));
    }
    EXPECT_GT(peak, AMPLITUDE * 0.9);
    stream.set_volume(0);
    const Played silent = play_list({ tone_path(44100, 0, 20000) });
    stream.set_volume(GaplessStream::MAX_VOLUME);
    EXPECT_TRUE(std::all_of(silent.left.begin(), silent.left.end(), [](std::int16_t v) { return v == 0; }));
}

// A decoder goes to the frame asked for and gives the rest of the track from there, to its last frame; a
// frame beyond the end gives nothing more.
TEST_F(GaplessStreamTest, ADecoderSeeksToTheFrameAndGivesTheRest)
{
    using namespace fixtures;
    test::TempDir dir;
    StreamParams params;
    params.format = { Mpeg::V1, 3, 44100, false };
    params.frames = 40;
    params.bitrates = { 128 };
    params.header = StreamHeader::Info;
    params.lame = true;
    const auto total = static_cast<std::uint64_t>(std::llround(stream_seconds(params) * 44100));
    const auto path = dir / "seek.mp3";
    write_file(path, mpeg_stream(params));
    const auto frames_after = [&](std::uint64_t seek_to) {
        Mp3Decoder decoder(path.string());
        EXPECT_EQ(decoder.seek(seek_to), std::min(seek_to, total));
        std::vector<std::uint8_t> buffer(8192);
        std::uint64_t got = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            const int n = decoder.read(buffer.data(), static_cast<int>(buffer.size()));
            if (n == 0)
                break;
            got += static_cast<std::uint64_t>(n / 4);
        }
        return got;
    };
    EXPECT_EQ(frames_after(0), total);
    EXPECT_EQ(frames_after(10000), total - 10000);
    EXPECT_EQ(frames_after(total - 1), 1U);
    EXPECT_EQ(frames_after(total + 5000), 0U);
}

} // namespace
} // namespace orro
