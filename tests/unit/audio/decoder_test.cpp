// The decoder seam (audio/decoder.hpp): each format has its row; an MP3 file opened through its row gives its
// samples, form and length and seeks; what cannot be decoded fails on opening with the decoder's cause.
#include "audio/decoder.hpp"
#include "audio/mp3_decoder.hpp"
#include "audio/playback.hpp"
#include "library/mp3_tags.hpp"
#include "support/audio_fixtures.hpp"
#include "support/files.hpp"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace orro {
namespace {

TEST(DecoderTest, EveryFormatHasOneRowAndOnlyMp3IsTheMixers)
{
    const struct {
        const char* name;
        AudioFormat format;
        bool mixer_plays;
    } cases[] = {
        { "a.mp3", AudioFormat::Mp3, true }, { "b.FLAC", AudioFormat::Flac, false },
        { "c.oga", AudioFormat::Ogg, false }, { "d.opus", AudioFormat::Opus, false },
        { "e.mp4", AudioFormat::M4a, false },
        { "f.wav", AudioFormat::Mp3, true }, // a name of no known format plays as MP3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecoderRow& row = decoder_row(c.name);
        EXPECT_EQ(row.format, c.format);
        EXPECT_EQ(row.mixer_plays, c.mixer_plays);
    }
    std::size_t rows = 0;
    for (const AudioFormat f :
        { AudioFormat::Mp3, AudioFormat::Flac, AudioFormat::Ogg, AudioFormat::Opus, AudioFormat::M4a }) {
        for (const DecoderRow& row : decoder_rows())
            rows += row.format == f ? 1 : 0;
    }
    EXPECT_EQ(rows, decoder_rows().size()) << "one row per format";
}

TEST(DecoderTest, AnMp3FileGivesItsSamplesLengthAndSeeks)
{
    test::TempDir dir;
    const auto path = dir / "one.mp3";
    test::write_silent_mp3(path, 1.0);
    std::unique_ptr<PcmSource> source = open_decoder(path.string());
    ASSERT_NE(dynamic_cast<Mp3Decoder*>(source.get()), nullptr);
    EXPECT_EQ(source->format(), (PcmFormat { 44100, 2 }));
    const auto length = source->length_frames();
    ASSERT_TRUE(length);
    EXPECT_GE(*length, 44100u);
    EXPECT_LT(*length, 44100u + 2 * 1152u);

    std::vector<std::uint8_t> buffer(4096);
    EXPECT_GT(source->read(buffer.data(), static_cast<int>(buffer.size())), 0);
    EXPECT_EQ(source->seek(*length - 100), *length - 100);
    std::uint64_t frames = 0;
    for (int got; (got = source->read(buffer.data(), static_cast<int>(buffer.size()))) > 0;)
        frames += static_cast<std::uint64_t>(got / source->format().frame_bytes());
    EXPECT_EQ(frames, 100u) << "the seek lands on the frame asked for";

    test::write_file(dir / "text.mp3", "no audio in here\n");
    EXPECT_THROW((void)open_decoder((dir / "text.mp3").string()), PlaybackError);
    EXPECT_THROW((void)open_decoder((dir / "missing.mp3").string()), PlaybackError);
}

// A track that cannot be opened says why once, in the same words whatever its format and whichever way it
// plays: the line that reports the failure names the track itself.
TEST(DecoderTest, ATrackThatCannotBeOpenedSaysWhyInOneWording)
{
    test::TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const char* names[] = { "a.mp3", "b.flac", "c.ogg", "d.opus", "e.m4a" };
    for (const char* name : names) {
        test::write_file(dir / name, "x");
        std::filesystem::permissions(dir / name, std::filesystem::perms::none);
    }
    const std::string report = test::as_nobody([&] {
        std::string out;
        for (const char* name : names) {
            try {
                (void)open_decoder((dir / name).string());
                out += std::string(name) + " opened\n";
            } catch (const PlaybackError& e) {
                out += std::string(name) + ": " + e.what() + "\n";
            }
        }
        // The mixer's own stream reads where an MP3's audio lies first; the engine gives its words on.
        try {
            (void)find_audio_range((dir / "a.mp3").string());
            out += "range read\n";
        } catch (const Mp3Error& e) {
            out += std::string("range: ") + e.what() + "\n";
        }
        return out;
    });
    const std::string why = std::string("cannot open: ") + std::strerror(EACCES) + "\n";
    EXPECT_EQ(report,
        "a.mp3: " + why + "b.flac: " + why + "c.ogg: " + why + "d.opus: " + why + "e.m4a: " + why
            + "range: " + why);
}

} // namespace
} // namespace orro
