// The decoders of FLAC, Ogg Vorbis, Opus and MP4 audio through the format table: tones from the real
// encoders decode to every frame of the tone and no more (the encoder's delay and padding dropped), at their
// pitch, and seek to the frame; a file whose content is not its format fails with its reason.
#include "audio/pcm_source.hpp"
#include "audio/playback.hpp"
#include "support/format_fixtures.hpp"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace orro {
namespace {

using test::Codec;

// Every frame of the source, its channels averaged.
std::vector<double> decode_all(PcmSource& source)
{
    const PcmFormat f = source.format();
    std::vector<std::uint8_t> buf(4096 * static_cast<std::size_t>(f.frame_bytes()));
    std::vector<double> out;
    for (int got; (got = source.read(buf.data(), static_cast<int>(buf.size()))) > 0;) {
        for (int i = 0; i < got / f.frame_bytes(); ++i) {
            double sum = 0;
            for (int c = 0; c < f.channels; ++c) {
                std::int16_t v;
                std::memcpy(&v, &buf[static_cast<std::size_t>((i * f.channels + c) * 2)], 2);
                sum += v;
            }
            out.push_back(sum / f.channels);
        }
    }
    return out;
}

// The tone's frequency from its upward zero crossings between the first and the last.
double pitch(const std::vector<double>& s, long rate)
{
    std::size_t first = 0, last = 0, count = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (count == 0)
                first = i;
            last = i;
            ++count;
        }
    }
    return count < 2
        ? 0.0
        : static_cast<double>(count - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

TEST(PcmSourceTest, EveryFormatDecodesTheWholeToneAtItsPitchAndSeeks)
{
    struct Case {
        Codec codec;
        test::Tone tone;
        long rate; // what the decoder gives
        double tolerance_frames; // of the frame count
    };
    const Case cases[] = {
        { Codec::Flac, { 44100, 2, 44100, 440, 16 }, 44100, 0 },
        { Codec::Flac, { 96000, 2, 48000, 1000, 24 }, 96000, 0 },
        { Codec::Flac, { 22050, 1, 11025, 300, 16 }, 22050, 0 },
        { Codec::Vorbis, { 44100, 2, 44100 + 333, 440, 16 }, 44100, 0 },
        { Codec::Vorbis, { 8000, 1, 8000, 440, 16 }, 8000, 0 },
        { Codec::Opus, { 48000, 2, 48000, 440, 16 }, 48000, 0 },
        { Codec::Opus, { 44100, 1, 44100, 660, 16 }, 48000, 2 },
        { Codec::Aac, { 44100, 2, 44100, 440, 16 }, 44100, 0.002 * 44100 },
        { Codec::Aac, { 48000, 1, 24000, 880, 16 }, 48000, 0.002 * 48000 },
        { Codec::Alac, { 44100, 2, 44100 + 7, 440, 16 }, 44100, 0 },
    };
    test::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        // Built with += (GCC 12 at -O3 warns falsely of overlapping copies in a chain of +).
        std::string name = test::name_of(c.codec);
        name += " at ";
        name += std::to_string(c.tone.rate);
        SCOPED_TRACE(name);
        std::string file = "t";
        file += std::to_string(n++);
        file += test::suffix_of(c.codec);
        const auto path = dir / file;
        ASSERT_TRUE(test::encode(path, c.codec, c.tone, {}));
        const std::unique_ptr<PcmSource> source = open_decoder(path.string());
        ASSERT_TRUE(source);
        EXPECT_EQ(source->format().rate, c.rate);
        const std::optional<std::uint64_t> declared = source->length_frames();
        const std::vector<double> s = decode_all(*source);
        ASSERT_TRUE(declared);
        EXPECT_EQ(*declared, s.size()) << "the length the decoder tells is what it gives";
        const double expected
            = static_cast<double>(c.tone.samples) * static_cast<double>(c.rate) / c.tone.rate;
        EXPECT_NEAR(static_cast<double>(s.size()), expected, c.tolerance_frames + 0.5);
        EXPECT_NEAR(pitch(s, c.rate), c.tone.freq, c.tone.freq * 0.005);
        // No silence in front: the encoder's delay is dropped (the tone rises from its first sample).
        std::size_t first_loud = 0;
        while (first_loud < s.size() && std::abs(s[first_loud]) < 1000)
            ++first_loud;
        EXPECT_LT(static_cast<double>(first_loud), 0.001 * static_cast<double>(c.rate))
            << "frames of silence in front";

        // A seek to the middle: the rest of the tone follows.
        const std::unique_ptr<PcmSource> again = open_decoder(path.string());
        const auto half = static_cast<std::uint64_t>(s.size() / 2);
        EXPECT_EQ(again->seek(half), half);
        const std::vector<double> rest = decode_all(*again);
        EXPECT_NEAR(static_cast<double>(rest.size()), static_cast<double>(s.size() - half), 1.0);
        EXPECT_NEAR(pitch(rest, c.rate), c.tone.freq, c.tone.freq * 0.01);
    }
}

TEST(PcmSourceTest, AFileOfAnotherFormatFailsWithItsReason)
{
    test::TempDir dir;
    const auto mp3_bytes = fixtures::concat(
        { fixtures::bytes_of("ID3"), std::vector<std::uint8_t>(7, 0), std::vector<std::uint8_t>(400, 0xFF) });
    for (const char* name : { "x.flac", "x.ogg", "x.opus", "x.m4a" }) {
        SCOPED_TRACE(name);
        fixtures::write_file(dir / name, mp3_bytes);
        EXPECT_THROW((void)open_decoder((dir / name).string()), PlaybackError);
    }
    // A Vorbis file named .opus is not Opus.
    ASSERT_TRUE(test::encode(dir / "v.ogg", Codec::Vorbis, { 8000, 1, 800, 440, 16 }, {}));
    std::filesystem::copy_file(dir / "v.ogg", dir / "v.opus");
    EXPECT_THROW((void)open_decoder((dir / "v.opus").string()), PlaybackError);
    EXPECT_NO_THROW((void)open_decoder((dir / "v.ogg").string()));
}

} // namespace
} // namespace orro
