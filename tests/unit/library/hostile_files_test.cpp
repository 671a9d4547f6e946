// Hostile files in the music folder: cut, lying, oversized, bit-flipped and blocking ones. The scan gives
// each a record (the fallback where it cannot be read as tagged audio) and finishes; the player steps through
// all of them and keeps drawing.
#include "audio/playback.hpp"
#include "gfx/surface.hpp"
#include "library/music_scan.hpp"
#include "screens/cover.hpp"
#include "screens/player.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/player_fixtures.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace orro {
namespace {

namespace fs = std::filesystem;
using fixtures::ByteVec;

enum class Expect {
    Fallback, // the stem as title, length 0, "Unknown" album and artist
    Tagged, // the title from the tag
    Any, // some record: what survives of the file is the reader's call
};

struct HostileFile {
    std::string name;
    ByteVec bytes; // ignored for a FIFO
    Expect expect;
    bool fifo = false;
};

ByteVec audio(int frames)
{
    fixtures::StreamParams p;
    p.frames = frames;
    return fixtures::mpeg_stream(p);
}

ByteVec tag_with(std::vector<fixtures::Id3Frame> frames)
{
    fixtures::TagParams t;
    t.version = 3;
    t.frames = std::move(frames);
    return fixtures::id3v2_tag(t);
}

ByteVec cut(const ByteVec& bytes, std::size_t n)
{
    return ByteVec(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

// The files of the hostile folder, each named for what is wrong with it.
std::vector<HostileFile> hostile_files()
{
    const ByteVec picture = fixtures::png_solid(64, 64, { 10, 200, 10 });
    const ByteVec whole = fixtures::tagged_mp3("Whole", "Artist", "Album", picture, 0.5);

    // A tag whose header announces the largest size a tag can have (256 MB) over a few hundred bytes.
    ByteVec tag_too_big = tag_with({ fixtures::text_frame("TIT2", { "Liar" }) });
    tag_too_big[6] = tag_too_big[7] = tag_too_big[8] = tag_too_big[9] = 0x7F;

    // A title frame whose size field claims 2 GB.
    fixtures::Id3Frame absurd = fixtures::text_frame("TIT2", { "Absurd" });
    absurd.size = 0x7FFFFFF0u;

    // A 2.4 frame size that is no syncsafe number at all (high bits set).
    fixtures::Id3Frame unsafe = fixtures::text_frame("TALB", { "Album" });
    unsafe.size = 0xFFFFFFFFu;

    // A picture of 8 MB behind the title: the scan need not read it.
    ByteVec big_picture = fixtures::concat({ picture, ByteVec(8u << 20, 0xA5) });
    const ByteVec huge_picture = fixtures::concat(
        { tag_with({ fixtures::text_frame("TIT2", { "Huge" }), fixtures::apic_frame(big_picture) }),
            audio(20) });

    // A picture whose header claims 60000 by 60000 pixels.
    const ByteVec giant_header
        = fixtures::concat({ tag_with({ fixtures::text_frame("TIT2", { "Giant" }),
                                 fixtures::apic_frame(test::png_header(60000, 60000)) }),
            audio(20) });

    // One bit in 200 flipped all through a whole file, tag included, from a fixed seed.
    ByteVec flipped = whole;
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < flipped.size() * 8 / 200; ++i) {
        const std::size_t bit = rng() % (flipped.size() * 8);
        flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1u << (bit % 8)));
    }
    // Only the audio flipped: the tag stays readable.
    const ByteVec tag_part = tag_with({ fixtures::text_frame("TIT2", { "Flipped" }) });
    ByteVec audio_flipped = audio(60);
    for (std::size_t i = 0; i < audio_flipped.size(); i += 37)
        audio_flipped[i] = static_cast<std::uint8_t>(audio_flipped[i] ^ 0x5A);

    // A Xing header that counts 0xFFFFFFFF frames.
    fixtures::StreamParams xing;
    xing.frames = 10;
    xing.header = fixtures::StreamHeader::Xing;
    xing.xing_frames = 0xFFFFFFFFu;

    // Frame headers alone, claiming frames that never come: each sync word followed by the next one.
    ByteVec headers_only;
    for (int i = 0; i < 2000; ++i) {
        const ByteVec h { 0xFF, 0xFB, 0x90, 0x00 };
        headers_only.insert(headers_only.end(), h.begin(), h.end());
    }

    ByteVec noise(256 * 1024);
    std::mt19937 noise_rng(11);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(noise_rng());

    return {
        { "cut in the tag header.mp3", cut(whole, 5), Expect::Fallback },
        { "cut in the tag.mp3", cut(whole, 40), Expect::Fallback },
        { "cut in the audio.mp3", cut(whole, whole.size() - 700), Expect::Tagged },
        { "tag claims 256 MB.mp3", tag_too_big, Expect::Fallback },
        { "tag claims 256 MB then audio.mp3", fixtures::concat({ tag_too_big, audio(30) }), Expect::Any },
        { "frame claims 2 GB.mp3",
            fixtures::concat({ tag_with({ absurd, fixtures::text_frame("TPE1", { "A" }) }), audio(20) }),
            Expect::Any },
        { "frame size not syncsafe.mp3",
            fixtures::concat({ [&] {
                                  fixtures::TagParams t;
                                  t.frames = { fixtures::text_frame("TIT2", { "Unsafe" }), unsafe };
                                  return fixtures::id3v2_tag(t);
                              }(),
                audio(20) }),
            Expect::Any },
        { "huge picture.mp3", huge_picture, Expect::Tagged },
        { "picture claims 60000 square.mp3", giant_header, Expect::Tagged },
        { "bits flipped everywhere.mp3", flipped, Expect::Any },
        { "bits flipped in the audio.mp3", fixtures::concat({ tag_part, audio_flipped }), Expect::Tagged },
        { "xing counts 4 billion frames.mp3", fixtures::mpeg_stream(xing), Expect::Any },
        { "frame headers only.mp3", headers_only, Expect::Any },
        { "noise.mp3", noise, Expect::Any },
        { ".mp3", {}, Expect::Fallback, true },
        { "x.mp3", {}, Expect::Fallback, true },
    };
}

std::string stem_of(const std::string& name)
{
    return file_stem(name);
}

class HostileFilesTest : public test::PlayerFixture {
protected:
    // Writes the hostile folder and returns what was put there, in the scan's (sorted) order.
    std::vector<HostileFile> write_folder()
    {
        std::vector<HostileFile> files = hostile_files();
        for (const HostileFile& f : files) {
            const fs::path path = dir / f.name;
            if (f.fifo)
                EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
            else
                fixtures::write_file(path, f.bytes);
        }
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return files;
    }

    std::string folder() const { return dir.path().string(); }
};

TEST_F(HostileFilesTest, EachGetsARecordAndTheScanFinishes)
{
    const std::vector<HostileFile> files = write_folder();
    const std::vector<ScannedTrack> scanned = scan_music_dir_detailed(folder());
    ASSERT_EQ(scanned.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const HostileFile& f = files[i];
        const ScannedTrack& s = scanned[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(s.track.file, join_path(folder(), f.name));
        EXPECT_TRUE(std::isfinite(s.track.length) && s.track.length >= 0.0) << s.track.length;
        EXPECT_FALSE(s.track.title.empty());
        EXPECT_LE(s.track.title.size(), 4096u);
        switch (f.expect) {
        case Expect::Fallback:
            EXPECT_TRUE(s.fallback);
            EXPECT_EQ(s.track.title, stem_of(f.name));
            EXPECT_EQ(s.track.length, 0.0);
            EXPECT_EQ(s.track.album, "Unknown");
            EXPECT_EQ(s.track.artist, "Unknown");
            break;
        case Expect::Tagged:
            EXPECT_FALSE(s.fallback);
            EXPECT_NE(s.track.title, stem_of(f.name));
            EXPECT_GT(s.track.length, 0.0);
            break;
        case Expect::Any:
            if (s.fallback) {
                EXPECT_EQ(s.track.title, stem_of(f.name));
                EXPECT_EQ(s.track.length, 0.0);
            }
            break;
        }
    }
}

TEST_F(HostileFilesTest, TheFifosAreNeverOpened)
{
    // Opened for reading, a FIFO waits for a writer for ever: the scan and the player must finish instead.
    write_folder();
    const std::vector<ScannedTrack> scanned = scan_music_dir_detailed(folder());
    ASSERT_EQ(scanned.size(), hostile_files().size());
    records.clear();
    add_track("x", (dir / "x.mp3").string(), 0.0);
    auto player = make_player(0);
    EXPECT_FALSE(player->playing) << "a FIFO is no track";
    EXPECT_NE(output.find("Error loading track " + (dir / "x.mp3").string()), std::string::npos) << output;
}

TEST_F(HostileFilesTest, ThePlayerStepsThroughThemAllAndKeepsDrawing)
{
    write_folder();
    for (const ScannedTrack& s : scan_music_dir_detailed(folder()))
        records.push_back(s.track);
    auto player = make_player(0);
    for (std::size_t step = 0; step < 2 * records.size(); ++step) {
        SCOPED_TRACE(records[player->current].file);
        player->update();
        player->draw();
        if (player->album_art_ready) {
            EXPECT_EQ(player->album_art_ready->width(), COVER_SIZE);
            EXPECT_EQ(player->album_art_ready->height(), COVER_SIZE);
        }
        if (step % 2 == 0)
            player->toggle_play();
        player->next_track();
        EXPECT_EQ(player->current, (step + 1) % records.size());
    }
    for (std::size_t step = 0; step < records.size(); ++step)
        player->prev_track();
    EXPECT_EQ(player->current, 0u);
}

// Playing through decodes with our own decoder, in the audio thread, and opens each next track ahead: every
// hostile file is loaded, queued behind another and played for a moment, and the loop's step follows.
TEST_F(HostileFilesTest, PlayingThroughLoadsQueuesAndDecodesThemAll)
{
    struct Off {
        ~Off() { playback().set_gapless(false); }
    } off;
    write_folder();
    for (const ScannedTrack& s : scan_music_dir_detailed(folder()))
        records.push_back(s.track);
    test::ScopedConfig cfg(ConfigMapping { { "player", ConfigMapping { { "continue", true } } } });
    auto player = make_player(0);
    testing::internal::CaptureStdout();
    for (std::size_t step = 0; step < records.size(); ++step) {
        SCOPED_TRACE(records[player->current].file);
        for (int frame = 0; frame < 3; ++frame) {
            player->follow_playback();
            player->draw();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        if (player->queued()) {
            EXPECT_GT(*player->queued(), player->current);
        }
        player->load_track(step);
        EXPECT_EQ(player->current, step);
    }
    // The last files play out, and the list ends.
    EXPECT_TRUE(test::eventually([&] {
        player->follow_playback();
        return player->list_ended() || !player->playing;
    }));
    (void)testing::internal::GetCapturedStdout();
}

TEST_F(HostileFilesTest, ThreadsReadTheFilesButTheRecordsAreThoseOfOneThread)
{
    // The hostile folder, and enough tagged files beside it that the threads take turns: albums and artists
    // repeated across files, empty values, frames present without a value, files without a tag.
    write_folder();
    const char* albums[] = { "Zoo", "alpha", "", "Ωραία", "Beta" };
    const char* artists[] = { "Ann", "Bob", "Cy" };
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

    const std::vector<ScannedTrack> one = scan_music_dir_detailed(folder(), 1);
    ASSERT_EQ(one.size(), hostile_files().size() + 300);
    for (const unsigned threads : { 2u, 4u, 16u }) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, round " << round);
            const std::vector<ScannedTrack> many = scan_music_dir_detailed(folder(), threads);
            ASSERT_EQ(many.size(), one.size());
            for (std::size_t i = 0; i < one.size(); ++i) {
                SCOPED_TRACE(one[i].track.file);
                EXPECT_EQ(many[i].track, one[i].track);
                EXPECT_EQ(many[i].fallback, one[i].fallback);
            }
            // One copy of each name, whichever thread read which file.
            for (std::size_t i = 1; i < many.size(); ++i) {
                for (std::size_t j : { std::size_t { 0 }, i - 1 }) {
                    if (many[i].track.album == many[j].track.album) {
                        EXPECT_TRUE(many[i].track.album.same_copy(many[j].track.album))
                            << many[i].track.album;
                    }
                    if (many[i].track.artist == many[j].track.artist) {
                        EXPECT_TRUE(many[i].track.artist.same_copy(many[j].track.artist));
                    }
                }
            }
        }
    }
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
        std::snprintf(name, sizeof name, "%05d %s.mp3", count - 1 - i, i % 2 ? "Ünïcödé" : "....");
        fixtures::write_file(dir / name, {});
    }
    fixtures::write_file(dir / "not music.txt", { 1, 2, 3 });
    const std::vector<ScannedTrack> scanned = scan_music_dir_detailed(folder());
    ASSERT_EQ(scanned.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        ASSERT_TRUE(scanned[i].fallback) << scanned[i].track.file;
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "%05zu", i);
        ASSERT_EQ(scanned[i].track.title.rfind(prefix, 0), 0u)
            << "sorted by name: " << scanned[i].track.title;
    }
}

} // namespace
} // namespace orro
