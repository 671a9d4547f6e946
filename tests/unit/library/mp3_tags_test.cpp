// The MP3 reader on files that cannot be opened and on malformed ones: what can be read is read, and
// nothing crashes, hangs or reads past its budget.
#include "library/mp3_tags.hpp"
#include "library/tag_reader.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/mp3_reader_test.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace orro;
using namespace orro::fixtures;

namespace {

// Feeds broken MP3 files to the two readers, `read_mp3_metadata` and `read_cover_and_artist`, and
// checks what still comes back. Paths that cannot be read as a file must raise `Mp3Error`, while
// damaged content must yield a result without an exception. The hand-made cases state the exact
// tag, title and audio flags expected. The truncated, altered and random files have no known right
// answer, so they are held to bounds instead: a finite, non-negative length and, where it is
// checked, a picture no larger than the file.
class Mp3TagsTest : public Mp3ReaderTest { };

// ---------------------------------------------------------------------------------------------------------
// Malformed files: one for each way the reader can fail

TEST_F(Mp3TagsTest, FilesThatCannotBeOpenedRaise)
{
    EXPECT_THROW(read_mp3_metadata((dir / "missing.mp3").string()), Mp3Error);
    // On Linux a directory can be opened for reading and fails only when it is read, so a
    // successful open alone does not prove there is a file.
    std::filesystem::create_directory(dir / "folder.mp3");
    EXPECT_THROW(read_mp3_metadata((dir / "folder.mp3").string()), Mp3Error);
    EXPECT_THROW(read_cover_and_artist((dir / "folder.mp3").string()), Mp3Error);
}

TEST_F(Mp3TagsTest, MalformedFilesGiveWhatCanBeRead)
{
    const ByteVec audio = small_audio();
    const ByteVec good_tag = id3v2_tag(tag_of(3, three_frames()));
    struct Case {
        const char* name;
        ByteVec bytes;
        bool has_tag;
        TextValues title;
        bool has_audio;
    };
    ByteVec bad_size = good_tag;
    // Bytes 6 to 9 of the header hold the size, seven bits each. A set top bit makes the header
    // invalid, so no tag is reported, yet the audio behind it is still found.
    bad_size[6] = 0x80; // not synchsafe
    ByteVec huge_tag = good_tag;
    // 0x7F is a valid size byte, worth 127 << 21, or about 266 million bytes. The title is still
    // read, but the claimed tag covers the whole file and leaves no room for audio.
    huge_tag[6] = 0x7F; // a tag larger than the file
    const Values title { "Tÿàtle" };
    ByteVec lying_frame_tag;
    {
        std::vector<Id3Frame> frames = three_frames();
        // Only the frame's size lies, not the tag's: the title before it survives, and the audio
        // is still found after the tag.
        frames[1].size = 100000; // the album claims more than the tag holds
        lying_frame_tag = id3v2_tag(tag_of(3, frames));
    }
    ByteVec lone_frame = silent_frame(MPEG1, 128);
    lone_frame.resize(lone_frame.size() + 10, 0x20); // a frame header followed by no second frame
    std::vector<Case> cases = {
        { "empty file", {}, false, std::nullopt, false },
        { "text file", bytes_of("just some text, not audio\n"), false, std::nullopt, false },
        { "tag and no audio", good_tag, true, title, false },
        { "tag size not synchsafe", concat({ bad_size, audio }), false, std::nullopt, true },
        { "tag larger than the file", concat({ huge_tag, audio }), true, title, false },
        { "frame larger than the tag", concat({ lying_frame_tag, audio }), true, title, true },
        { "garbage frame id ends the frames",
            concat({ id3v2_tag(tag_of(3,
                         { text_frame("TIT2", title, Enc::Latin1), raw_frame("t!t2", { 0, 'x' }),
                             text_frame("TPE1", { "Never" }, Enc::Latin1) })),
                audio }),
            true, title, true },
        { "text frame of an unknown encoding",
            concat({ id3v2_tag(tag_of(4, { raw_frame("TIT2", { 9, 'x' }) })), audio }), true, std::nullopt,
            true },
        { "extended header larger than the tag",
            [&] {
                TagParams t = tag_of(3, three_frames());
                t.extended_header = true;
                ByteVec b = id3v2_tag(t);
                // Byte 10 is the first after the ten-byte tag header. The frames can no longer be
                // located, so the title is lost, but the intact tag size still leads to the audio.
                b[10] = 0x7F; // extended header size
                return concat({ b, audio });
            }(),
            true, std::nullopt, true },
        { "frame sync without a second frame", lone_frame, false, std::nullopt, false },
        { "audio beyond the search limit", concat({ good_tag, ByteVec(70000, 0), audio }), true, title,
            false },
        { "frame cut short at the end",
            [&] {
                ByteVec b = concat({ good_tag, audio });
                b.resize(b.size() - 100);
                return b;
            }(),
            true, title, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mp3Metadata m = read(c.bytes);
        EXPECT_EQ(m.has_tag, c.has_tag);
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.has_audio, c.has_audio);
        if (!m.has_audio) {
            EXPECT_EQ(m.length, 0.0);
        }
    }
}

TEST_F(Mp3TagsTest, HeaderFrameCountsThatTheFileCannotHoldAreIgnored)
{
    // The stream really has 200 frames: the counts are the largest 32-bit value, zero, and 5,000
    // times too many.
    for (const std::uint32_t count : { 0xFFFFFFFFu, 0u, 1000000u }) {
        SCOPED_TRACE(count);
        StreamParams s = stream(MPEG1, { 128 }, 200, StreamHeader::Xing, true);
        s.xing_frames = count;
        const Mp3Metadata m = read(mpeg_stream(s));
        ASSERT_TRUE(m.has_audio);
        // The length then comes from the stream itself.
        EXPECT_NEAR(m.length, 200 * frame_seconds(MPEG1), frame_seconds(MPEG1));
    }
}

TEST_F(Mp3TagsTest, EveryTruncationAndRandomBytesAreSafe)
{
    TagParams t = tag_of(4, three_frames(Enc::Utf16));
    t.frames.push_back(apic_frame(png_solid(8, 8, { 255, 0, 0 })));
    t.unsync = true;
    const ByteVec whole
        = concat({ id3v2_tag(t), mpeg_stream(stream(MPEG1, { 64, 128 }, 30, StreamHeader::Xing, true)) });
    // Every cut in the tag and the first frames, then every 61st byte.
    for (std::size_t n = 0; n <= whole.size(); n += n < 1200 ? 3 : 61) {
        // The first cut is an empty file, which must give a result too.
        const ByteVec part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const std::string path = write("cut.mp3", part);
        const Mp3Metadata m = read_mp3_metadata(path);
        const CoverAndArtist ca = read_cover_and_artist(path);
        ASSERT_TRUE(std::isfinite(m.length) && m.length >= 0.0) << n;
        // A cut may shorten the playing time but must not lengthen it past the 30 frames written.
        ASSERT_LE(m.length, 30 * frame_seconds(MPEG1)) << n;
        if (ca.picture) {
            ASSERT_LE(ca.picture->size(), n);
        }
    }
    // The fixed seed makes every run draw the same bytes, so the round printed by a failure can be
    // replayed.
    std::mt19937 rng(1234);
    // A few bytes changed in the tag and the first frames: sizes, flags and headers that lie.
    const std::size_t tag_size = id3v2_tag(t).size();
    for (int round = 0; round < 300; ++round) {
        ByteVec mutant = whole;
        for (int k = 0; k < 1 + round % 4; ++k) {
            const std::size_t at = rng() % (tag_size + 1500);
            // The value cycles with period 3 and the number of changes with period 4, so 12 rounds
            // cover each pairing. Round 5, for example, makes two changes to 0x7F, the largest
            // valid synchsafe byte.
            mutant[at] = round % 3 == 0 ? static_cast<std::uint8_t>(rng()) : (round % 3 == 1 ? 0xFF : 0x7F);
        }
        const std::string path = write("mutant.mp3", mutant);
        const Mp3Metadata m = read_mp3_metadata(path);
        const CoverAndArtist ca = read_cover_and_artist(path);
        // The bound is looser than for the cuts, since an altered header can change the frame
        // count or bitrate that the length rests on.
        ASSERT_TRUE(std::isfinite(m.length) && m.length >= 0.0 && m.length < 60.0) << round;
        if (ca.picture) {
            ASSERT_LE(ca.picture->size(), mutant.size()) << round;
        }
    }
    for (int round = 0; round < 10; ++round) {
        ByteVec noise(static_cast<std::size_t>(rng() % 200000));
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(rng());
        // The size check keeps the ten-byte copy inside the buffer, as the noise may be shorter or
        // even empty.
        if (round % 2 == 0 && noise.size() > 10) // a plausible tag header over the noise
            std::copy_n(id3v2_tag(t).begin(), 10, noise.begin());
        const std::string path = write("noise.mp3", noise);
        const Mp3Metadata m = read_mp3_metadata(path);
        EXPECT_TRUE(std::isfinite(m.length) && m.length >= 0.0);
        (void)read_cover_and_artist(path);
    }
}

} // namespace
