// The decoder seam (audio/decoder.hpp): each format has its row; an MP3 file opened through its row gives its
// samples, form and length and seeks; what cannot be decoded fails on opening with the decoder's cause.
#include "audio/decoder.hpp"
#include "audio/mp3_decoder.hpp"
#include "audio/playback.hpp"
#include "support/audio_fixtures.hpp"
#include "support/files.hpp"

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

} // namespace
} // namespace orro
