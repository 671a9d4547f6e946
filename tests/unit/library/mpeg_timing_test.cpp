// The playing time and the extent of the MPEG audio, judged by libmpg123's full gapless decode.
#include "library/mp3_tags.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/mp3_reader_test.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mpg123.h>
#include <random>

using namespace orro;
using namespace orro::fixtures;

namespace {

class MpegTimingTest : public Mp3ReaderTest { };

// The playing time of a file as libmpg123 decodes it whole, gapless: the judge of our lengths.
double decoded_seconds(const std::string& path)
{
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh)
        throw std::runtime_error("mpg123_new failed");
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        mpg123_delete(mh);
        throw std::runtime_error("mpg123_open failed: " + path);
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    std::vector<unsigned char> buf(1 << 16);
    double seconds = 0.0;
    for (;;) {
        std::size_t done = 0;
        const int r = mpg123_read(mh, buf.data(), buf.size(), &done);
        if (r == MPG123_NEW_FORMAT || rate == 0)
            mpg123_getformat(mh, &rate, &channels, &encoding);
        if (done > 0 && rate > 0)
            seconds += static_cast<double>(done)
                / (static_cast<double>(channels) * mpg123_encsize(encoding) * static_cast<double>(rate));
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
            break;
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return seconds;
}

// ---------------------------------------------------------------------------------------------------------
// Playing time, judged by libmpg123

struct LengthCase {
    const char* name;
    StreamParams params;
    ByteVec before = {}; // tag or junk before the audio
    ByteVec after = {}; // tags after it
};

std::vector<LengthCase> length_cases()
{
    const FrameFormat mono { Mpeg::V1, 3, 48000, true };
    const FrameFormat v25 { Mpeg::V25, 3, 8000, false };
    const FrameFormat layer2 { Mpeg::V1, 2, 48000, false };
    const FrameFormat layer1 { Mpeg::V1, 1, 32000, false };
    const FrameFormat v2_layer2 { Mpeg::V2, 2, 24000, false };
    const ByteVec tag = id3v2_tag(tag_of(3, three_frames()));
    std::vector<LengthCase> c;
    c.push_back({ "MPEG-1 layer III constant bitrate", stream(MPEG1, { 128 }, 300) });
    c.push_back(
        { "MPEG-1 layer III Info and LAME header", stream(MPEG1, { 192 }, 300, StreamHeader::Info, true) });
    c.push_back({ "Info header without LAME extension", stream(MPEG1, { 160 }, 200, StreamHeader::Info) });
    c.push_back({ "Xing and LAME, variable bitrate",
        stream(MPEG1, { 32, 320, 128, 64 }, 400, StreamHeader::Xing, true) });
    c.push_back({ "variable bitrate without header", stream(MPEG1, { 32, 320, 128, 64, 256 }, 400) });
    for (const int quiet : { 150, 330, 390 }) {
        // A quiet start at the lowest bitrate, then the music: the quiet part holds most of the bytes in the
        // last two.
        StreamParams s = stream(MPEG1, {}, 400);
        for (int i = 0; i < 400; ++i)
            s.bitrates.push_back(i < quiet ? 32 : 320);
        c.push_back({ quiet == 150 ? "variable bitrate, quiet start"
                                   : (quiet == 330 ? "variable bitrate, long quiet start"
                                                   : "variable bitrate, quiet until the end"),
            s });
    }
    c.push_back({ "VBRI header", stream(MPEG1, { 96, 224 }, 300, StreamHeader::Vbri) });
    c.push_back({ "MPEG-2 layer III", stream(MPEG2, { 64 }, 300, StreamHeader::Xing, true) });
    c.push_back({ "MPEG-2 layer III without header", stream(MPEG2, { 64 }, 300) });
    c.push_back({ "MPEG-2.5 layer III", stream(v25, { 16 }, 100) });
    c.push_back({ "mono at 48 kHz", stream(mono, { 96 }, 200, StreamHeader::Info, true) });
    c.push_back({ "MPEG-1 layer II", stream(layer2, { 192 }, 200) });
    c.push_back({ "MPEG-2 layer II", stream(v2_layer2, { 64 }, 200) });
    c.push_back({ "MPEG-1 layer I", stream(layer1, { 384 }, 300) });
    c.push_back({ "tag before, ID3v1 after", stream(MPEG1, { 32 }, 300), tag, id3v1_tag("T", "A", "B") });
    c.push_back({ "junk between the tag and the audio", stream(MPEG1, { 128 }, 100),
        concat({ tag, ByteVec(3000, 0), { 0xFF, 0xFB, 0x90 }, ByteVec(500, 0x55) }) });
    c.push_back({ "two tags in a row", stream(MPEG1, { 128 }, 100), concat({ tag, tag }) });
    {
        StreamParams s = stream(MPEG1, { 128 }, 100);
        c.push_back({ "APE tag and ID3v1 at the end", s, {},
            concat({ bytes_of("APETAGEX"), { 0xD0, 0x07, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
                ByteVec(8, 0), id3v1_tag("T", "A", "B") }) });
    }
    return c;
}

TEST_F(MpegTimingTest, PlayingTimeWithinOneFrameOfGaplessDecode)
{
    for (const LengthCase& c : length_cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = write("len.mp3", concat({ c.before, mpeg_stream(c.params), c.after }));
        const Mp3Metadata m = read_mp3_metadata(path);
        ASSERT_TRUE(m.has_audio);
        const double decoded = decoded_seconds(path);
        const double frame = frame_seconds(c.params.format);
        // A VBRI frame holds no audio but libmpg123 plays it, as one frame of silence.
        EXPECT_NEAR(m.length, decoded, frame * 1.0001) << "decoded " << decoded;
        if (std::getenv("ORRO_SHOW"))
            std::printf("%-45s ours %.5f decoded %.5f fixture %.5f\n", c.name, m.length, decoded,
                stream_seconds(c.params));
        EXPECT_NEAR(m.length, stream_seconds(c.params), frame);
    }
}

TEST_F(MpegTimingTest, WalkFindsTheStreamAgainAfterDamage)
{
    StreamParams first = stream(MPEG1, { 32, 320, 128, 64 }, 150);
    StreamParams second = stream(MPEG1, { 256, 40, 96 }, 150);
    ByteVec damage(777, 0);
    damage[100] = 0xFF; // a false sync among the zeros
    damage[101] = 0xFB;
    const std::string path
        = write("damaged.mp3", concat({ mpeg_stream(first), damage, mpeg_stream(second) }));
    const Mp3Metadata m = read_mp3_metadata(path);
    ASSERT_TRUE(m.has_audio);
    EXPECT_NEAR(m.length, decoded_seconds(path), frame_seconds(MPEG1));
    EXPECT_NEAR(m.length, 300 * frame_seconds(MPEG1), 1e-9);
}

// A real encoder's output: a 440 Hz tone through Debian's lame, when it is installed.
TEST_F(MpegTimingTest, PlayingTimeOfLameEncodedFiles)
{
    if (std::system("command -v lame >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lame is not installed";
    struct Encoding {
        const char* name;
        const char* options;
        int rate;
        double seconds;
    };
    const Encoding encodings[] = {
        { "CBR 128", "-b 128", 44100, 3.0 },
        { "VBR V2", "-V 2", 44100, 2.5 },
        { "ABR 96 at 22.05 kHz", "--abr 96", 22050, 2.0 },
        { "CBR 32 at 8 kHz", "-b 32", 8000, 1.7 },
        { "free format 400", "--freeformat -b 400", 44100, 2.0 },
    };
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.name);
        const auto samples = static_cast<std::uint32_t>(e.seconds * e.rate);
        ByteVec wav = bytes_of("RIFF");
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto put16 = [&](std::uint32_t v) {
            wav.push_back(static_cast<std::uint8_t>(v));
            wav.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        put32(36 + samples * 2);
        wav.insert(wav.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
        put32(16);
        put16(1);
        put16(1);
        put32(static_cast<std::uint32_t>(e.rate));
        put32(static_cast<std::uint32_t>(e.rate) * 2);
        put16(2);
        put16(16);
        wav.insert(wav.end(), { 'd', 'a', 't', 'a' });
        put32(samples * 2);
        for (std::uint32_t i = 0; i < samples; ++i)
            put16(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / e.rate))));
        const auto wav_path = dir / "tone.wav";
        const auto mp3_path = dir / "tone.mp3";
        write_file(wav_path, wav);
        const std::string cmd = std::string("lame --quiet ") + e.options + " '" + wav_path.string() + "' '"
            + mp3_path.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const Mp3Metadata m = read_mp3_metadata(mp3_path.string());
        ASSERT_TRUE(m.has_audio);
        const double decoded = decoded_seconds(mp3_path.string());
        EXPECT_NEAR(m.length, decoded, 1152.0 / e.rate) << "decoded " << decoded;
        if (std::getenv("ORRO_SHOW"))
            std::printf("%-45s ours %.5f decoded %.5f\n", e.name, m.length, decoded);
        EXPECT_NEAR(m.length, e.seconds, 1152.0 / e.rate);
    }
}

// A free-format stream (bitrate index 0) takes its frame size from the distance between two sync words.
TEST_F(MpegTimingTest, FreeFormatStreams)
{
    struct Case {
        std::string name;
        FrameFormat format;
        int frame_bytes;
        int frames;
    };
    const std::vector<Case> cases = {
        { "MPEG 1 layer III, about 400 kbit/s", MPEG1, 1306, 120 },
        { "MPEG 2 layer III", MPEG2, 500, 90 },
        { "MPEG 1 layer II", FrameFormat { Mpeg::V1, 2, 48000, false }, 1700, 60 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("free.mp3",
            concat({ id3v2_tag(tag_of(3, three_frames())),
                free_format_stream(c.format, c.frame_bytes, c.frames), id3v1_tag("v1", "v1", "v1") }));
        const Mp3Metadata m = read_mp3_metadata(path);
        EXPECT_EQ(m.title, Values { "Tÿàtle" });
        ASSERT_TRUE(m.has_audio);
        EXPECT_NEAR(m.length, c.frames * frame_seconds(c.format), 1e-6);
        EXPECT_NEAR(m.length, decoded_seconds(path), frame_seconds(c.format));
    }
}

// The frame-sync search reads each byte about once: data dense in 0xFF costs no more than other data.
TEST_F(MpegTimingTest, SyncSearchStaysWithinItsReadBudget)
{
    ByteVec headers; // sync words whose successors never come, every four bytes
    for (int i = 0; i < 16384; ++i)
        headers.insert(headers.end(), { 0xFF, 0xFB, 0x90, 0x00 });
    ByteVec ff_then_audio = concat({ ByteVec(60000, 0xFF), small_audio() });
    const ByteVec tag = id3v2_tag(tag_of(3, three_frames()));
    struct Case {
        std::string name;
        ByteVec bytes;
        bool audio;
    };
    const std::vector<Case> cases = {
        { "64 KiB of 0xFF", ByteVec(64 * 1024, 0xFF), false },
        { "tag, then 200 KiB of 0xFF", concat({ tag, ByteVec(200 * 1024, 0xFF) }), false },
        { "sync words without frames", headers, false },
        { "0xFF before the audio", ff_then_audio, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mp3Metadata m = read(c.bytes);
        EXPECT_EQ(m.has_audio, c.audio);
        // The head, the search window and its look-ahead, the first frames and the tail: never the
        // search window again for every 0xFF.
        EXPECT_LE(m.bytes_read, 16 * 1024 + 2 * SYNC_SEARCH_LIMIT + 64 * 1024) << m.bytes_read;
    }
}

// The audio range that the engine hands the mixer: after every leading tag, before every trailing one.
TEST_F(MpegTimingTest, AudioRangeLeavesOutEveryTag)
{
    const ByteVec audio = small_audio();
    const ByteVec tag3 = id3v2_tag(tag_of(3, three_frames()));
    TagParams footer = tag_of(4, three_frames());
    footer.footer = true;
    const ByteVec tag4 = id3v2_tag(footer);
    const ByteVec v1 = id3v1_tag("T", "A", "B");
    const ByteVec ape = ape_tag("Ape title");
    struct Case {
        std::string name;
        ByteVec head;
        ByteVec tail;
    };
    const std::vector<Case> cases = {
        { "no tags", {}, {} },
        { "one ID3v2 tag", tag3, {} },
        { "three stacked ID3v2 tags", concat({ tag3, tag4, tag3 }), {} },
        { "ID3v1", tag3, v1 },
        { "APE with header, then ID3v1", tag3, concat({ ape, v1 }) },
        { "APE alone", {}, ape },
        { "Lyrics3 v2, then ID3v1", tag3, concat({ lyrics3_v2("la la"), v1 }) },
        { "Lyrics3 v1, then ID3v1", {}, concat({ lyrics3_v1("la la la"), v1 }) },
        { "appended ID3v2 with footer", {}, tag4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioRange r = find_audio_range(write("r.mp3", concat({ c.head, audio, c.tail })));
        EXPECT_TRUE(r.has_audio);
        EXPECT_EQ(r.begin, c.head.size());
        EXPECT_EQ(r.end, c.head.size() + audio.size());
    }
    // Without audio the range begins after the tags.
    const AudioRange none = find_audio_range(write("t.mp3", concat({ tag3, tag3, bytes_of("text") })));
    EXPECT_FALSE(none.has_audio);
    EXPECT_EQ(none.begin, 2 * tag3.size());
    EXPECT_EQ(none.end, 2 * tag3.size() + 4);
}

// The tags at the end, in any order and number, each taken only when its own header confirms it; what merely
// looks like a tag's end is audio when the frames run through it, and bytes that are neither tag nor audio
// are left out. The range that the mixer gets and the scan's length agree: three seconds of audio play and
// are reported, whatever follows them.
TEST_F(MpegTimingTest, TrailingTagsAreConfirmedByTheirOwnHeaders)
{
    StreamParams params;
    params.frames = 115; // 3.004 s at 44.1 kHz
    params.bitrates = { 128 };
    const ByteVec audio = mpeg_stream(params);
    const double seconds = stream_seconds(params);
    const ByteVec v1 = id3v1_tag("T", "A", "B");
    TagParams appended;
    appended.frames = { text_frame("TIT2", { "Appended" }) };
    appended.footer = true;
    const ByteVec id3 = id3v2_tag(appended);
    const ByteVec image(3000, 0xD8);
    // Bytes at the end of the last frame that look like an appended ID3v2 footer (its size pointing 1.2 s
    // back) or an APE footer (its size pointing 1.9 s back), without the header or items that would make
    // them one.
    ByteVec fake_id3 = bytes_of("3DI");
    fake_id3.insert(fake_id3.end(), { 4, 0, 0x10, 0, 1, 0x2C, 0x00 }); // 2.4, footer flag, 19,968 bytes
    ByteVec fake_ape = bytes_of("APETAGEX");
    fake_ape.insert(fake_ape.end(), { 0x10, 0x27, 0, 0, 0x00, 0x7D, 0, 0, 1, 0, 0, 0 }); // 32,000 bytes
    fake_ape.resize(32, 0);
    ByteVec headless_ape = ape_tag("Lost header");
    headless_ape.erase(headless_ape.begin(), headless_ape.begin() + 32);
    std::string long_lyrics(6000, 'l');
    struct Case {
        const char* name;
        ByteVec audio;
        ByteVec tail;
        bool audio_to_the_end = false; // the tail is audio: the range runs to the end of the file
    };
    const std::vector<Case> cases = {
        { "APE, MusicMatch, ID3v1", audio, concat({ ape_tag("Ape"), musicmatch_tag(image, false), v1 }) },
        { "APE without header, MusicMatch with header, ID3v1", audio,
            concat(
                { ape_tag("Ape", ApeForm::FooterOnly), musicmatch_tag(image, true, 8132, 1'000'000), v1 }) },
        { "APE version 1, Lyrics3 v2, ID3v1", audio,
            concat({ ape_tag("Ape", ApeForm::Version1), lyrics3_v2("la la"), v1 }) },
        { "Lyrics3 v2 whose size is one over, ID3v1", audio, concat({ lyrics3_v2("la la", 1), v1 }) },
        { "Lyrics3 v2 whose size is two under, ID3v1", audio, concat({ lyrics3_v2("la la", -2), v1 }) },
        { "Lyrics3 v1 of 5,100 bytes, ID3v1", audio, concat({ lyrics3_v1(std::string(5100, 'l')), v1 }) },
        { "Lyrics3 v1 over 5,100 bytes, ID3v1", audio, concat({ lyrics3_v1(long_lyrics), v1 }) },
        { "ID3v2, Lyrics3 v1, MusicMatch, APE, ID3v1, ID3v1", audio,
            concat({ id3, lyrics3_v1("la"), musicmatch_tag(image, false, 7936), ape_tag("Ape"), v1, v1 }) },
        { "MusicMatch after ID3v1", audio, concat({ v1, musicmatch_tag(image, true) }) },
        { "appended ID3v2 after APE", audio, concat({ ape_tag("Ape"), id3 }) },
        { "an APE footer whose header is missing", audio, concat({ headless_ape, v1 }) },
        { "audio ending like an ID3v2 footer", ending_with(audio, fake_id3), {}, true },
        { "audio ending like an APE footer", ending_with(audio, fake_ape), {}, true },
        { "audio ending like an ID3v2 footer, then ID3v1", ending_with(audio, fake_id3), v1 },
        { "audio ending like Lyrics3 v1", ending_with(audio, bytes_of("LYRICSEND")), {}, true },
        { "audio ending like Lyrics3 v2", ending_with(audio, bytes_of("000500LYRICS200")), {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteVec file = concat({ c.audio, c.tail });
        const std::string path = write("tail.mp3", file);
        const AudioRange r = find_audio_range(path);
        EXPECT_TRUE(r.has_audio);
        EXPECT_EQ(r.begin, 0u);
        EXPECT_EQ(r.end, c.audio_to_the_end ? c.audio.size() + c.tail.size() : c.audio.size());
        const Mp3Metadata m = read_mp3_metadata(path);
        EXPECT_NEAR(m.length, seconds, 1e-3); // bytes over the bitrate: within a few samples
        // What the window holds decodes to the same three seconds.
        const std::string window = write("window.mp3",
            ByteVec(file.begin() + static_cast<std::ptrdiff_t>(r.begin),
                file.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(r.end, file.size()))));
        EXPECT_NEAR(decoded_seconds(window), seconds, frame_seconds(params.format));
    }
}

} // namespace
