// The cover in the player (covers/cover.hpp, screens/player.hpp): the picture and artist read at each load,
// and read in the background.
#include "audio/playback.hpp"
#include "covers/cover.hpp"
#include "gfx/picture_load.hpp"
#include "library/collection.hpp"
#include "library/mp3_tags.hpp"
#include "library/music_scan.hpp"
#include "screens/player.hpp"
#include "screens/song_selector.hpp"
#include "support/format_fixtures.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/picture_fixtures.hpp"
#include "support/player_fixtures.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orro {
namespace {

using fixtures::ByteVec;
using fixtures::Rgb;

// An empty corner pixel has zero colour as well as zero alpha, so the corner checks cover all four
// channels.
constexpr Color CLEAR { 0, 0, 0, 0 };
// The placeholder's fill. Cases without a cover look for it at window pixel (126, 136), the middle
// of a 192-pixel square placed at (30, 40): 30 + 96 and 40 + 96.
constexpr Color GREY { 200, 200, 200, 255 };

// One colour throughout, so that scaling 40 by 40 up to 192 by 192 cannot blend it, and a test can
// compare the middle pixel with the exact colour it asked for.
ByteVec solid_png(Rgb c, int w = 40, int h = 40)
{
    return fixtures::png_solid(w, h, c);
}

// An MP3 of silence behind a 2.4 tag with these frames.
ByteVec mp3_with_frames(std::vector<fixtures::Id3Frame> frames)
{
    fixtures::TagParams tag;
    tag.frames = std::move(frames);
    fixtures::StreamParams audio;
    audio.frames = 40;
    return fixtures::concat({ fixtures::id3v2_tag(tag), fixtures::mpeg_stream(audio) });
}

class CoverTest : public test::PlayerFixture {
protected:
    // A track over a file holding these bytes.
    std::string add_file(const std::string& name, const ByteVec& bytes, const std::string& title = "Song")
    {
        // The file exists before its record is added. The record's title comes from the argument
        // and not from the tag, so a test can draw "Song" whatever the bytes hold. The returned
        // path is for building an expected error message.
        const auto path = dir / name;
        fixtures::write_file(path, bytes);
        add_track(title, path.string(), 1.0);
        return path.string();
    }
};

TEST_F(CoverTest, APictureIsStretchedToTheSquareWithTransparentCornersBeyondRadius8)
{
    // 300 by 200: the first 30 columns green, then the top 20 rows blue, the rest red. Stretched, the green
    // band keeps a tenth of the width and the blue band a tenth of the height; a centred crop would lose the
    // green.
    const ByteVec picture = fixtures::png_image(300, 200, [](int x, int y) {
        // Green is tested before blue, so it owns the top left block too and runs the full height.
        // Scaled to 192, both bands end at 19.2: 30 * 192 / 300 columns and 20 * 192 / 200 rows. A
        // centred 200-pixel crop would start at column 50, past all the green.
        if (x < 30)
            return Rgb { 0, 200, 0 };
        if (y < 20)
            return Rgb { 0, 0, 200 };
        return Rgb { 200, 0, 0 };
    });
    add_file("cover.mp3", fixtures::tagged_mp3("Song", "Someone", "Album", picture));
    auto player = make_player(0);
    ASSERT_TRUE(player->art.has_value());
    EXPECT_EQ(player->art->size(), (Point { 300, 200 })) << "kept at its own size";
    ASSERT_TRUE(player->album_art_ready.has_value());
    const DrawSurface& cover = *player->album_art_ready;
    ASSERT_EQ(cover.size(), (Point { 192, 192 }));
    const Color green { 0, 200, 0, 255 }, blue { 0, 0, 200, 255 }, red { 200, 0, 0, 255 };
    // Colour samples keep clear of the band edges at 19.2, where smoothing mixes neighbours: 15
    // lies before them, 30 after. For the corners, take an arc centre at (8, 8) and measure to
    // pixel centres: (1, 1) is 9.19 away and is cut, (2, 2) is 7.78 away and stays. On the far
    // side 190 and 189 mirror 1 and 2.
    test::expect_pixels(cover,
        {
            { 0, 0, CLEAR },
            { 1, 1, CLEAR },
            { 191, 0, CLEAR },
            { 0, 191, CLEAR },
            { 191, 191, CLEAR },
            { 190, 190, CLEAR }, // the four corners, cut
            { 2, 2, green },
            { 8, 0, green },
            { 0, 100, green },
            { 15, 100, green }, // inside the radius
            { 100, 0, blue },
            { 100, 15, blue },
            { 189, 189, red },
            { 100, 100, red },
            { 30, 100, red },
        },
        "cover_300x200");
    // Inside the rounded shape the picture is as scaled: minimum blending with white changes nothing.
    const DrawSurface scaled = smooth_scale(*player->art, 192, 192);
    // This region spans columns 8 to 183 and the next one rows 8 to 183. Together they compare
    // everything except the four 8 by 8 corner blocks.
    test::expect_region(cover, scaled, { 8, 0, 176, 192 }, "cover_inside");
    test::expect_region(cover, scaled, { 0, 8, 192, 176 }, "cover_inside_sides");

    // The cover lands at (30, 40), so window x = 32 is its column 2, the first one inside the
    // 2-pixel dark outline. The corner pixel (30, 40) must show the background through the cut.
    player->draw_at(0.0);
    test::expect_pixels(window,
        { { 30, 40, palette.background }, { 30, 130, { 10, 10, 10, 255 } }, { 32, 130, green },
            { 126, 136, red } },
        "cover_on_screen");
    EXPECT_EQ(*player->artist, "Someone");
}

TEST_F(CoverTest, TheFirstPictureAndTheFirstArtistValueWin)
{
    // The picture types run against the frame order: type 0 comes first and type 3 second. Red in
    // the middle therefore shows that position in the tag decides, not the type. Both artist
    // values sit in one frame, and only the first is kept, not a joined text.
    add_file("two.mp3",
        mp3_with_frames({ fixtures::text_frame("TPE1", { "First Artist", "Second Artist" }),
            fixtures::apic_frame(solid_png({ 250, 0, 0 }), "image/png", 0), // "other"
            fixtures::apic_frame(solid_png({ 0, 0, 250 }), "image/png", 3) })); // "front cover"
    auto player = make_player(0);
    ASSERT_TRUE(player->album_art_ready.has_value());
    EXPECT_EQ(player->album_art_ready->get_pixel(96, 96), (Color { 250, 0, 0, 255 }));
    EXPECT_EQ(player->artist, std::optional<std::string>("First Artist"));
}

TEST_F(CoverTest, ACompressedPictureAndArtistShow)
{
    // The version goes to the tag and to each compressed frame alike, because the two tag versions
    // lay out a compressed frame differently; a mismatch would build an unreadable file.
    for (const int version : { 3, 4 }) {
        SCOPED_TRACE(version);
        fixtures::TagParams tag;
        tag.version = version;
        tag.frames = { fixtures::compressed(fixtures::apic_frame(solid_png({ 0, 250, 0 })), version),
            fixtures::compressed(fixtures::text_frame("TPE1", { "Zipped Artist" }), version) };
        fixtures::StreamParams audio;
        audio.frames = 40;
        // Emptied each round so that the file just added is record 0, the one make_player(0)
        // opens.
        records.clear();
        add_file("zipped" + std::to_string(version) + ".mp3",
            fixtures::concat({ fixtures::id3v2_tag(tag), fixtures::mpeg_stream(audio) }));
        auto player = make_player(0);
        ASSERT_TRUE(player->album_art_ready.has_value());
        EXPECT_EQ(player->album_art_ready->get_pixel(96, 96), (Color { 0, 250, 0, 255 }));
        EXPECT_EQ(player->artist, std::optional<std::string>("Zipped Artist"));
    }
}

// The player and orro-scan --covers read a track through one call: a large picture comes reduced while
// decoding, with its own size beside it.
TEST_F(CoverTest, OneReadGivesThePictureReducedItsOwnSizeAndTheArtist)
{
    const std::string path = add_file(
        "big.mp3", fixtures::tagged_mp3("Song", "Someone", "Album", solid_png({ 0, 90, 0 }, 1000, 500)));
    const TrackCover cover = read_track_cover(path);
    ASSERT_TRUE(cover.picture.has_value());
    EXPECT_EQ(cover.picture_size, (Point { 1000, 500 }));
    EXPECT_EQ(cover.picture->size(), (Point { 200, 250 })) << "at least the cover on each side";
    EXPECT_EQ(cover.artist, std::optional<std::string>("Someone"));
    auto player = make_player(0);
    ASSERT_TRUE(player->art.has_value());
    EXPECT_EQ(player->art->size(), cover.picture->size());
    EXPECT_EQ(player->art->get_pixel(100, 100), (Color { 0, 90, 0, 255 }));
    EXPECT_EQ(player->artist, cover.artist);
}

// With library.folder_cover, a track without a picture takes its folder's cover file, decoded and rounded as
// an embedded one; an embedded picture still wins, and a broken or oversized file leaves the grey square.
TEST_F(CoverTest, AFolderCoverStandsInForAMissingPicture)
{
    const std::string bare = add_file("bare.mp3", fixtures::tagged_mp3("Song", "Someone", "Album"));
    const std::string own
        = add_file("own.mp3", fixtures::tagged_mp3("Song", "Someone", "Album", solid_png({ 0, 0, 200 })));
    fixtures::write_file(dir / "Folder.PNG", solid_png({ 0, 200, 0 }, 300, 300));
    fixtures::write_file(dir / "front.png", solid_png({ 200, 0, 0 }));

    EXPECT_FALSE(read_track_cover(bare).picture) << "without the key, no folder cover";
    const TrackCover taken = read_track_cover(bare, true);
    ASSERT_TRUE(taken.picture);
    EXPECT_EQ(taken.picture_file, (dir / "Folder.PNG").string()) << "folder.png comes before front.png";
    EXPECT_EQ(taken.picture_size, (Point { 300, 300 }));
    EXPECT_EQ(taken.artist, std::optional<std::string>("Someone"));
    const DrawSurface rounded = make_rounded_cover(*taken.picture);
    EXPECT_EQ(rounded.get_pixel(96, 96), (Color { 0, 200, 0, 255 }));
    EXPECT_EQ(rounded.get_pixel(0, 0), CLEAR);
    const TrackCover embedded = read_track_cover(own, true);
    ASSERT_TRUE(embedded.picture);
    EXPECT_EQ(embedded.picture->get_pixel(5, 5), (Color { 0, 0, 200, 255 }));
    EXPECT_FALSE(embedded.picture_file);

    // A broken cover.jpg comes first and is taken: no picture, the grey square.
    fixtures::write_file(dir / "cover.jpg", fixtures::bytes_of("\xff\xd8 not a JPEG at all"));
    const TrackCover broken = read_track_cover(bare, true);
    EXPECT_EQ(broken.picture_file, (dir / "cover.jpg").string());
    EXPECT_FALSE(broken.picture);
    // One over the size bound is not read.
    std::filesystem::resize_file(dir / "cover.jpg", MAX_FOLDER_COVER_BYTES + 1);
    EXPECT_FALSE(read_track_cover(bare, true).picture);
}

// FLAC's PICTURE block, the METADATA_BLOCK_PICTURE comment of Vorbis and Opus and MP4's covr item show as
// an MP3's attached picture does, with the file's first artist.
TEST_F(CoverTest, EveryFormatsCoverAndArtistShow)
{
    test::TagSet tags;
    tags.title = "Song";
    tags.artist = "Someone";
    // Small: Vorbis's picture goes to oggenc on its command line, in base64, and one argument holds 128 KiB.
    tags.cover = solid_png({ 0, 90, 0 }, 100, 60);
    for (const test::Codec codec :
        { test::Codec::Flac, test::Codec::Vorbis, test::Codec::Opus, test::Codec::Aac, test::Codec::Alac }) {
        SCOPED_TRACE(test::name_of(codec));
        std::string name = test::name_of(codec);
        name += test::suffix_of(codec);
        const auto path = dir / name;
        ASSERT_TRUE(test::encode(path, codec, { 8000, 1, 4000, 440, 16 }, tags));
        const TrackCover cover = read_track_cover(path.string());
        ASSERT_TRUE(cover.picture.has_value());
        EXPECT_EQ(cover.picture_size, (Point { 100, 60 }));
        EXPECT_EQ(cover.picture->get_pixel(10, 10), (Color { 0, 90, 0, 255 }));
        EXPECT_EQ(cover.artist, std::optional<std::string>("Someone"));
    }
}

// One length limit for the texts: the scan's records and the player's artist agree, cut on a character.
TEST_F(CoverTest, LongTextsAreCutAlikeInTheScanAndThePlayer)
{
    std::string long_text;
    for (int i = 0; i < 3000; ++i)
        long_text += "é";
    std::string expected;
    for (std::size_t i = 0; i < MAX_TEXT_CHARS; ++i)
        expected += "é";
    add_file("long.mp3", fixtures::tagged_mp3(long_text, long_text, long_text));
    const std::vector<Track> scanned = scan_music_dir(dir.path().string());
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(scanned[0].title(), expected);
    EXPECT_EQ(scanned[0].album(), expected);
    EXPECT_EQ(scanned[0].artist(), expected);
    auto player = make_player(0);
    EXPECT_EQ(player->artist, std::optional<std::string>(expected));
}

TEST_F(CoverTest, WhatABadPictureOrAMissingTagDrops)
{
    const ByteVec good = solid_png({ 0, 120, 0 });
    // The first half keeps the start of a valid PNG and loses the rest, so it is recognised as a
    // picture but cannot be decoded in full.
    ByteVec truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    // The header claims 3.6 billion pixels with only 64 bytes behind it, so the refusal has to
    // come from the claimed size, before room is made for the pixels.
    const ByteVec huge = fixtures::concat({ test::png_header(60000, 60000), ByteVec(64, 0) });
    const ByteVec junk = fixtures::bytes_of("this is no picture at all");
    const auto artist = [] { return fixtures::text_frame("TPE1", { "Someone" }); };
    // A picture that is broken or empty takes the artist down with it, even when the artist frame
    // comes first, and a good second picture does not rescue either. A picture refused for its
    // size costs only the cover. The last row alone overrides `plays`, since it has no audio.
    const struct {
        const char* name;
        ByteVec file;
        bool art;
        std::optional<std::string> artist;
        bool plays = true;
    } cases[] = {
        { "corrupt first picture, good second",
            mp3_with_frames({ artist(), fixtures::apic_frame(junk), fixtures::apic_frame(good) }), false,
            std::nullopt },
        { "truncated picture", mp3_with_frames({ artist(), fixtures::apic_frame(truncated) }), false,
            std::nullopt },
        // Refused by a limit, not broken: the grey square shows, and the artist with it.
        { "picture claiming 60000 x 60000", mp3_with_frames({ artist(), fixtures::apic_frame(huge) }), false,
            "Someone" },
        { "empty picture", mp3_with_frames({ artist(), fixtures::apic_frame({}) }), false, std::nullopt },
        { "artist without picture", mp3_with_frames({ artist() }), false, "Someone" },
        { "picture without artist", mp3_with_frames({ fixtures::apic_frame(good) }), true, std::nullopt },
        { "no tag", fixtures::mpeg_stream({}), false, std::nullopt },
        { "not even audio", fixtures::bytes_of("plain text"), false, std::nullopt, false },
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        records.clear();
        add_file("case" + std::to_string(i++) + ".mp3", c.file);
        auto player = make_player(0);
        EXPECT_EQ(player->art.has_value(), c.art);
        EXPECT_EQ(player->album_art_ready.has_value(), c.art);
        EXPECT_EQ(player->artist, c.artist);
        // Each construction prints four lines, and a failed load adds a fifth. A bad picture must
        // add none.
        EXPECT_EQ(output_lines().size(), c.plays ? 4u : 5u) << "nothing said but a load error\n" << output;
        EXPECT_EQ(player->playing, c.plays);

        player->update();
        player->draw_at(0.0);
        if (!c.art) {
            EXPECT_EQ(window.get_pixel(126, 136), GREY) << "the grey placeholder";
        }
        // The artist line starts 2 pixels below the rendered title, whose top is at 40. Any mark
        // in that strip means an artist was drawn, so it must agree with the expected optional.
        const int artist_y = 40 + fonts().title.render("Song", palette.text).height() + 2;
        EXPECT_EQ(
            test::has_marks(window, { 242, artist_y, 218, 26 }, palette.background), c.artist.has_value());
    }
}

TEST_F(CoverTest, ATrackThatCannotPlayStillShowsItsCoverAndArtist)
{
    fixtures::TagParams tag;
    tag.frames
        = { fixtures::text_frame("TPE1", { "Someone" }), fixtures::apic_frame(solid_png({ 0, 0, 180 })) };
    // The tag is valid and only the audio after it is not, so the tag's contents must survive a
    // load that fails in the engine.
    const std::string path = add_file("noaudio.mp3",
        fixtures::concat({ fixtures::id3v2_tag(tag), fixtures::bytes_of("no audio follows") }));
    auto player = make_player(0);
    const auto lines = output_lines();
    ASSERT_EQ(lines.size(), 5u) << output;
    // rfind with position 0 is a prefix test. The reason after the colon is left open.
    EXPECT_EQ(lines[4].rfind("Error loading track " + path + ": ", 0), 0u) << lines[4];
    EXPECT_FALSE(player->playing);
    ASSERT_TRUE(player->album_art_ready.has_value());
    EXPECT_EQ(player->album_art_ready->get_pixel(96, 96), (Color { 0, 0, 180, 255 }));
    EXPECT_EQ(player->artist, std::optional<std::string>("Someone"));
}

TEST_F(CoverTest, APictureIsDecodedOncePerLoadAndNeverPerFrame)
{
    add_file("a.mp3", fixtures::tagged_mp3("A", "Someone", "Album", solid_png({ 10, 20, 30 })));
    add_file("b.mp3", fixtures::tagged_mp3("B", "Someone", "Album"));
    // The counter is cumulative, so the checks use differences from a starting value.
    std::uint64_t before = images_decoded();
    auto player = make_player(0);
    EXPECT_EQ(images_decoded(), before + 4 + 1) << "the four icons and the cover";
    // Moves the base past the icons, which load once with the player, so that the later
    // differences count covers alone.
    before += 4;
    for (int frame = 0; frame < 5; ++frame) {
        player->update();
        player->draw();
    }
    EXPECT_EQ(images_decoded(), before + 1);
    player->next_track(); // no picture
    EXPECT_EQ(images_decoded(), before + 1);
    EXPECT_FALSE(player->art.has_value()) << "the earlier picture is gone";
    // With two tracks the step wraps from 1 to 0. The second decode shows that no cover is kept
    // from the earlier visit.
    player->next_track(); // back to the first: decoded anew
    EXPECT_EQ(images_decoded(), before + 2);
}

// ---- Covers read on a thread of their own
// ------------------------------------------------------------------

// Readers that hold each cover until the test lets it through, so that a read still under way (a share that
// hangs) is a state the test sees for certain, not a race it might lose. A read lets itself through after
// HOLD_LIMIT, so that a player that waits for the read fails the test rather than hangs it. The state is
// shared with the readers' threads, which may outlive the test.
class HeldCovers {
public:
    static constexpr std::chrono::seconds HOLD_LIMIT { 10 };

    CoverReader reader()
    {
        return [state = state_](const std::string& path) {
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                state->asked.push_back(path);
                state->changed.notify_all();
                state->changed.wait_for(lock, HOLD_LIMIT, [&] { return state->released; });
            }
            return load_shown_cover(path);
        };
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }
    std::vector<std::string> asked()
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->asked;
    }
    ~HeldCovers() { release(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> asked;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST_F(CoverTest, ACoverReadThatHangsHoldsNoFrameAndTheCoverAndArtistAppearWhenItComes)
{
    add_file(
        "cover.mp3", fixtures::tagged_mp3("Song", "Someone", "Album", solid_png({ 250, 0, 0 }, 600, 600)));
    // Waited for up to COVER_WAIT at the change, or not at all in the background: either way the player goes
    // on without it.
    for (const bool background : { false, true }) {
        SCOPED_TRACE(background);
        HeldCovers held;
        settings.background_covers = background;
        settings.read_cover = held.reader();
        auto player = make_player(0);
        ASSERT_TRUE(test::eventually([&] { return held.asked().size() == 1; }));

        // The read is held: frames are drawn all the same, with the grey square and no artist line.
        for (int frame = 0; frame < 5; ++frame) {
            player->update();
            player->draw_at(0.0);
            EXPECT_EQ(window.get_pixel(30 + 96, 40 + 96), GREY);
            EXPECT_FALSE(player->artist.has_value());
        }
        const std::optional<std::uint64_t> before = player->look();

        held.release();
        ASSERT_TRUE(test::eventually([&] {
            player->update();
            return player->album_art_ready.has_value();
        }));
        player->draw_at(0.0);
        EXPECT_EQ(window.get_pixel(30 + 96, 40 + 96), (Color { 250, 0, 0, 255 }));
        EXPECT_EQ(player->artist, std::optional<std::string>("Someone"));
        EXPECT_NE(player->look(), before) << "the cover's arrival draws a frame";
    }
}

TEST_F(CoverTest, ACoverThatComesForATrackNoLongerShownIsDropped)
{
    add_file("a.mp3", fixtures::tagged_mp3("A", "Ann", "Album", solid_png({ 250, 0, 0 })));
    add_file("b.mp3", fixtures::tagged_mp3("B", "Bob", "Album", solid_png({ 0, 250, 0 })));
    add_file("c.mp3", fixtures::tagged_mp3("C", "Cy", "Album", solid_png({ 0, 0, 250 })));
    for (const bool background : { false, true }) {
        SCOPED_TRACE(background);
        HeldCovers held;
        settings.background_covers = background;
        settings.read_cover = held.reader();
        auto player = make_player(0);
        player->next_track(); // while a's cover is held
        held.release();
        ASSERT_TRUE(test::eventually([&] {
            player->update();
            return player->album_art_ready.has_value();
        }));
        // a's cover comes back too, before or after b's.
        ASSERT_TRUE(test::eventually([] { return works_out() == 0; }));
        player->update();
        EXPECT_EQ(player->artist, std::optional<std::string>("Bob"))
            << "the shown track's, not the dropped one's";
        player->draw_at(0.0);
        EXPECT_EQ(window.get_pixel(30 + 96, 40 + 96), (Color { 0, 250, 0, 255 }));
    }
}

TEST_F(CoverTest, InTheBackgroundPlayingThroughReadsTheNextCoverAhead)
{
    const std::string a
        = add_file("a.mp3", fixtures::tagged_mp3("A", "Ann", "Album", solid_png({ 250, 0, 0 })));
    const std::string b
        = add_file("b.mp3", fixtures::tagged_mp3("B", "Bob", "Album", solid_png({ 0, 250, 0 })));
    HeldCovers ahead;
    settings.background_covers = true;
    // Playing through needs the audio output (the dummy driver's).
    if (!playback().is_initialised())
        playback().initialise();
    if (!playback().is_initialised())
        GTEST_SKIP() << "no audio output";
    settings.continue_list = true;
    settings.read_cover = ahead.reader();
    ahead.release();
    auto player = make_player(0);
    ASSERT_TRUE(session.queued().has_value());
    // Each is read on a thread of its own: in either order.
    EXPECT_TRUE(test::eventually([&] {
        player->update();
        std::vector<std::string> asked = ahead.asked();
        std::sort(asked.begin(), asked.end());
        return asked == std::vector<std::string> { a, b };
    })) << "the queued track's cover is read while the first one plays";
}

} // namespace
} // namespace orro
